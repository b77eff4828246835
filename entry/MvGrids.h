#pragma once
// The program's own grid controls: MvCustomGrid (geometry, selection, scrolling, sizing,
// painting, the in-place editor), MvDrawGrid (owner events) and MvStringGrid (sparse
// string/object storage). The grid paints its viewport itself; cells are not widgets.
// MvCustomGrid is written in one file per concern: MvGrids.cpp (data model and layout),
// MvGridPaint.cpp, MvGridKeyboard.cpp (keys and focus), MvGridMouse.cpp, MvGridEditing.cpp and
// MvGridStream.cpp; MvGridInplace.cpp holds the in-place editor, MvDrawGrid.cpp the owner-event
// grid and MvGridStrings.cpp the sparse storage and the string grid.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QColor>
#include <QFlags>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include "entry/MvFmtEdit.h"

class QPainter;
class QTimer;
class QObject;

// Index faults of the grid.
class EInvalidGridOperation : public std::runtime_error {
public:
    explicit EInvalidGridOperation(const std::string& msg) : std::runtime_error(msg) {}
};

enum MvGridOption : std::uint16_t {
    xgoFixedVertLine = 1u << 0,
    xgoFixedHorzLine = 1u << 1,
    xgoVertLine = 1u << 2,
    xgoHorzLine = 1u << 3,
    xgoRangeSelect = 1u << 4,
    xgoDrawFocusSelected = 1u << 5,
    xgoRowSizing = 1u << 6,
    xgoColSizing = 1u << 7,
    xgoRowMoving = 1u << 8,
    xgoColMoving = 1u << 9,
    xgoEditing = 1u << 10,
    xgoTabs = 1u << 11,
    xgoRowSelect = 1u << 12,
    xgoAlwaysShowEditor = 1u << 13,
    xgoThumbTracking = 1u << 14,
};
Q_DECLARE_FLAGS(MvGridOptions, MvGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(MvGridOptions)

enum MvGridDrawStateFlag : std::uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
Q_DECLARE_FLAGS(MvGridDrawState, MvGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(MvGridDrawState)

enum class MvGridState : std::uint8_t {
    gsNormal = 0,
    gsSelecting = 1,
    gsRowSizing = 2,
    gsColSizing = 3,
    gsRowMoving = 4,
    gsColMoving = 5
};

enum class MvBorderStyle : std::uint8_t { bsNone, bsSingle };
enum class MvScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// (column, row)
struct MvGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const MvGridCoord&, const MvGridCoord&) = default;
};

// Inclusive cell rectangle.
struct MvGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const MvGridRect&, const MvGridRect&) = default;
};

// Layout of one axis, computed on demand.
struct MvGridAxisInfo {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;
    int GridBoundary = 0;
    int GridExtent = 0;
    int LastFullVisibleCell = 0;
    int FullVisBoundary = 0;
    int FixedCellCount = 0;
    int FirstGridCell = 0;
    int GridCellCount = 0;
    std::function<int(int)> GetExtent;
};

struct MvGridDrawInfo {
    MvGridAxisInfo Horz;
    MvGridAxisInfo Vert;
};

class MvCustomGrid;

// The in-place editor: a frameless formatted edit laid over the current cell.
class MvInplaceEdit : public MvCustomEdit {
    Q_OBJECT
public:
    explicit MvInplaceEdit(MvCustomGrid* grid);

    MvCustomGrid* Grid() const { return Grid_; }
    // Reloads the text from the grid's current cell (a load, not an edit).
    virtual void UpdateContents();
    // Lays the editor over the given viewport rectangle and shows it.
    void Move(const QRect& r);
    // Hides the editor without a repaint; gives the focus back to the grid when it had it.
    void Hide();
    bool EditCanModify() const override;
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;

protected:
    void Changed() override;
    void RefocusAfterError() override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;
    // The editor stands for its grid in the window's tab order.
    bool focusNextPrevChild(bool next) override;

private:
    MvCustomGrid* Grid_;
};

class MvCustomGrid : public QAbstractScrollArea {
    Q_OBJECT
    friend class MvInplaceEdit;

public:
    explicit MvCustomGrid(QWidget* parent = nullptr);
    ~MvCustomGrid() override;

    // --- extents ---
    int ColCount() const { return ColCount_; }
    virtual void SetColCount(int value);
    int RowCount() const { return RowCount_; }
    virtual void SetRowCount(int value);
    int FixedCols() const { return FixedCols_; }
    void SetFixedCols(int value);
    int FixedRows() const { return FixedRows_; }
    void SetFixedRows(int value);
    int DefaultColWidth() const { return DefaultColWidth_; }
    virtual void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return DefaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    int ColWidths(int index) const;
    void SetColWidths(int index, int value);
    int RowHeights(int index) const;
    void SetRowHeights(int index, int value);
    bool TabStops(int index) const;
    void SetTabStops(int index, bool value);

    // --- column formats (12 characters at most) ---
    QString ColFormatStr(int col) const;
    void SetColFormatStr(int col, const QString& value);
    QString DefaultColFormatStr() const { return DefaultColFormatStr_; }
    void SetDefaultColFormatStr(const QString& value);
    bool HasColFormats() const { return ColFormats_.has_value(); }

    // --- look ---
    QColor Color() const { return Color_; }
    void SetColor(const QColor& c);
    QColor FixedColor() const { return FixedColor_; }
    void SetFixedColor(const QColor& c);
    int GridLineWidth() const { return GridLineWidth_; }
    void SetGridLineWidth(int value);
    MvBorderStyle BorderStyle() const { return BorderStyle_; }
    void SetBorderStyle(MvBorderStyle value);
    MvScrollStyle ScrollBars() const { return ScrollBars_; }
    void SetScrollBars(MvScrollStyle value);
    bool DefaultDrawing() const { return DefaultDrawing_; }
    void SetDefaultDrawing(bool value) { DefaultDrawing_ = value; InvalidateGrid(); }
    bool Ctl3D() const { return Ctl3D_; }
    void SetCtl3D(bool value) { Ctl3D_ = value; InvalidateGrid(); }
    MvGridOptions Options() const { return Options_; }
    void SetOptions(MvGridOptions value);

    // --- current cell, selection, scrolling ---
    int Col() const { return Current_.X; }
    void SetCol(int value);
    int Row() const { return Current_.Y; }
    void SetRow(int value);
    MvGridCoord Anchor() const { return Anchor_; }
    int LeftCol() const { return TopLeft_.X; }
    void SetLeftCol(int value);
    int TopRow() const { return TopLeft_.Y; }
    void SetTopRow(int value);
    MvGridRect Selection() const;
    void SetSelection(const MvGridRect& r);
    int VisibleColCount() const;
    int VisibleRowCount() const;
    MvGridState GridState() const { return GridState_; }
    int ColOffset() const { return ColOffset_; }

    // --- geometry (viewport coordinates) ---
    QRect BoxRect(int aLeft, int aTop, int aRight, int aBottom) const;
    QRect CellRect(int aCol, int aRow) const;
    // Cell under a viewport point; (-1, -1) unless both are valid.
    MvGridCoord MouseCoord(int x, int y) const;
    void CalcDrawInfo(MvGridDrawInfo& info) const;
    MvGridCoord CalcMaxTopLeft(const MvGridCoord& coord, const MvGridDrawInfo& info) const;

    void InvalidateCell(int aCol, int aRow);
    void InvalidateRect(const MvGridRect& r);
    void InvalidateGrid();

    // --- editing ---
    bool EditorMode() const { return EditorMode_; }
    void SetEditorMode(bool value);
    MvInplaceEdit* InplaceEditor() const { return InplaceEdit_.get(); }
    int EditorCol() const { return InplaceCol_; }
    int EditorRow() const { return InplaceRow_; }
    void ShowEditor();
    void ShowEditorChar(QChar ch);
    void HideEditor();
    // Ends the edit without committing: the editor's text goes back to what it was at entry,
    // the editor closes, and no data event fires.
    void CancelEdit();
    // Commits an open in-place edit (fires the data event once); owners call it before reading
    // values when the command that reads them does not take the focus.
    void commitEdit();

    // --- moving and deleting ---
    void MoveColumn(int fromIndex, int toIndex);
    void MoveRow(int fromIndex, int toIndex);
    virtual void DeleteColumn(int aCol);
    virtual void DeleteRow(int aRow);
    // Size adjustment for descendants: count changes by amount at index.
    void ChangeSize(bool isColumn, int index, int amount);

    // --- focus and moves from the program ---
    void FocusCell(int aCol, int aRow, bool moveAnchor);
    void MoveCurrent(int aCol, int aRow, bool moveAnchor, bool show);
    void ScrollToCell(int aCol, int aRow);

    // --- streaming of ColWidths, ColFormatStr, RowHeights ---
    bool SaveCellExtents() const { return SaveCellExtents_; }
    void SetSaveCellExtents(bool v) { SaveCellExtents_ = v; }
    // Writes the tables that exist, in the order ColWidths, ColFormatStr, RowHeights.
    QByteArray WriteCellExtents() const;
    // Applies the lists in order; ColCount and RowCount must be set first.
    void ReadCellExtents(const QByteArray& data);

    // --- painting ---
    // Paints the grid into any painter (the viewport's paint event uses it; so can a benchmark).
    void PaintGrid(QPainter& painter, const QRect& updateRect);
    // The painter while a paint is running (for DrawCell), else null.
    QPainter* Canvas() const { return Canvas_; }

    bool IsActiveControl() const; // the grid or its editor has the focus
    QSize sizeHint() const override;

    // Key and mouse entry points (also used by the editor).
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // The owner's key events alone (MvDrawGrid fires OnKeyDown / OnKeyUp).
    virtual void DoKeyDownEvent(int& key, Qt::KeyboardModifiers shift) { (void)key; (void)shift; }
    virtual void DoKeyUpEvent(int& key, Qt::KeyboardModifiers shift) { (void)key; (void)shift; }
    // Returns true when handled.
    virtual bool MouseWheel(Qt::KeyboardModifiers shift, int delta, const QPoint& pos);

protected:
    // --- virtual steps ---
    virtual void UpdateEdit();
    virtual void UpdateText();
    virtual bool CalcSizingState(int x, int y, MvGridState& state, int& index, int& sizingPos,
                                 int& sizingOfs, const MvGridDrawInfo& fixedInfo);
    virtual std::unique_ptr<MvInplaceEdit> CreateEditor();
    virtual bool CanEditShow();
    virtual void InvalidateEditor();
    virtual void DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state) = 0;
    virtual bool SelectCell(int aCol, int aRow);
    virtual void DoSetData(int aCol, int aRow);

    // --- overridable notifications ---
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual bool CanEditAcceptKey(QChar key);
    virtual bool CanGridAcceptKey(int key, Qt::KeyboardModifiers shift);
    virtual bool CanEditModify();
    virtual QString GetEditText(int aCol, int aRow);
    virtual void SetEditText(int aCol, int aRow, const QString& value);
    virtual int GetEditLimit();
    virtual void ColumnMoved(int fromIndex, int toIndex);
    virtual void RowMoved(int fromIndex, int toIndex);
    virtual void TopLeftChanged();
    virtual void TimedScroll(unsigned direction);
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    virtual void Click();
    virtual void DblClick();
    virtual bool BeginColumnDrag(int& origin, int& destination, const QPoint& mousePt);
    virtual bool BeginRowDrag(int& origin, int& destination, const QPoint& mousePt);
    virtual bool CheckColumnDrag(int& origin, int& destination, const QPoint& mousePt);
    virtual bool CheckRowDrag(int& origin, int& destination, const QPoint& mousePt);
    virtual bool EndColumnDrag(int& origin, int& destination, const QPoint& mousePt);
    virtual bool EndRowDrag(int& origin, int& destination, const QPoint& mousePt);
    // Focus notifications (owner events in MvDrawGrid).
    virtual void DoEnter() {}
    virtual void DoExit() {}

    // Internal operations descendants may use.
    // Destroys the editor without committing (for destructors: nothing may fire any more).
    void DropEditor();
    bool Destroying() const { return Destroying_; }
    void HideEdit(); // the commit step: UpdateText, DoSetData, editor hidden
    void MoveAnchor(const MvGridCoord& newAnchor);
    void MoveTopLeft(int aLeft, int aTop);
    void UpdateScrollRange();
    void InitialPlacement();
    void DrawSizingLine(QPainter& p) const;
    void DrawMoveMarker(QPainter& p) const;

    // Qt event plumbing.
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;
    bool viewportEvent(QEvent* e) override;
    bool event(QEvent* e) override;

    // Cell the editor was filled from; -1 when no edit is pending.
    int InplaceCol_ = 0;
    int InplaceRow_ = 0;

private:
    void SizeChange(int newColCount, int newRowCount);
    void DoSizeChange(int oldColCount, int oldRowCount);
    void OnDragTimer();
    void StopDragTimer();
    void StartDragTimer();
    void CancelMode();
    void InvalidateSelectionDiff(const MvGridRect& oldSel);
    void TopLeftMoved(const MvGridCoord& oldTopLeft);
    void UpdateScrollPos();
    void UpdateCursorShape(int x, int y);
    void ScrollBarAction(Qt::Orientation o, int action);
    void DragTimerTick(const QPoint& pt, const MvGridDrawInfo& info);
    void LostFocus(Qt::FocusReason reason);
    bool SyncingScrollBars_ = false;
    int MoveAnchorPos_ = -1;
    int WheelAccum_ = 0;
    bool FocusFromEditor_ = false;
    bool Destroying_ = false;

    MvGridCoord Anchor_{1, 1};
    MvBorderStyle BorderStyle_ = MvBorderStyle::bsSingle;
    int ColCount_ = 5;
    std::optional<std::vector<int>> ColWidths_;
    std::optional<std::vector<QString>> ColFormats_;
    std::unique_ptr<MvInplaceEdit> InplaceEdit_;
    std::optional<std::vector<bool>> TabStops_;
    MvGridCoord Current_{1, 1};
    int DefaultColWidth_ = 64;
    QString DefaultColFormatStr_ = QStringLiteral("%S");
    int DefaultRowHeight_ = 16;
    int FixedCols_ = 1;
    int FixedRows_ = 1;
    QColor FixedColor_;
    QColor Color_;
    int GridLineWidth_ = 1;
    MvGridOptions Options_;
    int RowCount_ = 5;
    std::optional<std::vector<int>> RowHeights_;
    MvScrollStyle ScrollBars_ = MvScrollStyle::ssBoth;
    MvGridCoord TopLeft_{1, 1};
    int SizingIndex_ = 0;
    int SizingPos_ = 0;
    int SizingOfs_ = 0;
    int MoveIndex_ = 0;
    int MovePos_ = 0;
    QPoint HitTest_;
    int ColOffset_ = 0;
    bool DefaultDrawing_ = true;
    bool Ctl3D_ = true;
    bool EditorMode_ = false;
    MvGridState GridState_ = MvGridState::gsNormal;
    bool SaveCellExtents_ = true;
    bool CanEditModify_ = true;
    bool ShowSizingLine_ = false;
    bool ShowMoveMarker_ = false;
    QPoint LastMouse_;
    std::unique_ptr<QTimer> DragTimer_;
    QPainter* Canvas_ = nullptr;
    bool InHideEdit_ = false;
};

// Publishes the owner events.
class MvDrawGrid : public MvCustomGrid {
    Q_OBJECT
public:
    explicit MvDrawGrid(QWidget* parent = nullptr);

    void MouseToCell(int x, int y, int& aCol, int& aRow) const;

    using NotifyEvent = std::function<void(MvDrawGrid& sender)>;
    using MovedEvent = std::function<void(MvDrawGrid& sender, int fromIndex, int toIndex)>;
    using DrawCellEvent =
        std::function<void(MvDrawGrid& sender, int aCol, int aRow, const QRect& rect, MvGridDrawState state)>;
    using SelectCellEvent = std::function<void(MvDrawGrid& sender, int aCol, int aRow, bool& canSelect)>;
    using CanEditShowEvent = std::function<void(MvDrawGrid& sender, int aCol, int aRow, bool& canEditShow)>;
    using DoSetDataEvent = std::function<void(MvDrawGrid& sender, int aCol, int aRow)>;
    using GetEditEvent = std::function<void(MvDrawGrid& sender, int aCol, int aRow, QString& value)>;
    using SetEditEvent = std::function<void(MvDrawGrid& sender, int aCol, int aRow, const QString& value)>;
    using KeyEvent = std::function<void(MvDrawGrid& sender, int& key, Qt::KeyboardModifiers shift)>;
    using KeyPressEvent = std::function<void(MvDrawGrid& sender, QChar& key)>;
    using MouseEvent =
        std::function<void(MvDrawGrid& sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
    using MouseMoveEvent = std::function<void(MvDrawGrid& sender, Qt::KeyboardModifiers shift, int x, int y)>;
    using MouseWheelUpDownEvent =
        std::function<void(MvDrawGrid& sender, Qt::KeyboardModifiers shift, const QPoint& pos, bool& handled)>;

    NotifyEvent OnClick;
    MovedEvent OnColumnMoved;
    NotifyEvent OnColWidthsChanged;
    NotifyEvent OnDblClick;
    DrawCellEvent OnDrawCell;
    NotifyEvent OnEnter;
    NotifyEvent OnExit;
    GetEditEvent OnGetEditText;
    KeyEvent OnKeyDown;
    KeyPressEvent OnKeyPress;
    KeyEvent OnKeyUp;
    MouseEvent OnMouseDown;
    MouseMoveEvent OnMouseMove;
    MouseEvent OnMouseUp;
    MouseWheelUpDownEvent OnMouseWheelDown;
    MouseWheelUpDownEvent OnMouseWheelUp;
    MovedEvent OnRowMoved;
    SelectCellEvent OnSelectCell;
    SetEditEvent OnSetEditText;
    NotifyEvent OnTopLeftChanged;
    DoSetDataEvent OnDoSetData;
    CanEditShowEvent OnCanEditShow;

    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick) override;
    void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    bool MouseWheel(Qt::KeyboardModifiers shift, int delta, const QPoint& pos) override;

protected:
    bool CanEditShow() override;
    void DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state) override;
    bool SelectCell(int aCol, int aRow) override;
    void DoSetData(int aCol, int aRow) override;
    QString GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const QString& value) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;
    void TopLeftChanged() override;
    void ColWidthsChanged() override;
    void Click() override;
    void DblClick() override;
    void DoEnter() override;
    void DoExit() override;
    void keyReleaseEvent(QKeyEvent* e) override;

public:
    void DoKeyDownEvent(int& key, Qt::KeyboardModifiers shift) override;
    void DoKeyUpEvent(int& key, Qt::KeyboardModifiers shift) override;
};

// --- sparse storage ---

class EListError : public std::runtime_error {
public:
    explicit EListError(const std::string& msg) : std::runtime_error(msg) {}
};

enum class MvSparseQuantum : std::uint8_t { Small, Large }; // 16 or 256 slots per section

// Pointer slots in sections allocated on first write; reads of absent slots allocate nothing.
class TSparsePointerArray {
public:
    explicit TSparsePointerArray(MvSparseQuantum quantum);
    ~TSparsePointerArray();
    TSparsePointerArray(const TSparsePointerArray&) = delete;
    TSparsePointerArray& operator=(const TSparsePointerArray&) = delete;

    void* Get(int index) const;
    void Put(int index, void* item);
    int HighBound() const { return HighBound_; }
    MvSparseQuantum Quantum() const { return Quantum_; }
    // Visits the non-null slots in index order; stops when fn returns non-zero (and returns it).
    int ForAll(const std::function<int(int index, void* item)>& fn) const;
    // Number of sections allocated (for tests of the storage cost).
    int SectionCount() const;

private:
    void RecomputeHighBound();
    MvSparseQuantum Quantum_;
    int Shift_;
    int Mask_;
    std::vector<std::unique_ptr<void*[]>> Sections_;
    int HighBound_ = -1;
    mutable int CacheIndex_ = -1;
    mutable void* CacheValue_ = nullptr;
};

// A count plus a sparse pointer array. Items are not owned.
class TSparseList {
public:
    explicit TSparseList(MvSparseQuantum quantum);
    int Count() const { return Count_; }
    void* Get(int index) const;
    void Put(int index, void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Clear();
    int ForAll(const std::function<int(int index, void* item)>& fn) const;
    const TSparsePointerArray& Array() const { return *List_; }

private:
    static void CheckIndex(int index);
    std::unique_ptr<TSparsePointerArray> List_;
    int Count_ = 0;
};

// A string list over a sparse list: each present slot owns a (string, object) record.
class TStringSparseList {
public:
    explicit TStringSparseList(MvSparseQuantum quantum);
    ~TStringSparseList();
    TStringSparseList(const TStringSparseList&) = delete;
    TStringSparseList& operator=(const TStringSparseList&) = delete;

    int Count() const { return List_.Count(); }
    QString Get(int index) const;
    void Put(int index, const QString& s);
    QObject* GetObject(int index) const;
    void PutObject(int index, QObject* obj);
    void Insert(int index, const QString& s);
    void Delete(int index);
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Clear();
    // Number of records held.
    int RecordCount() const;
    const TSparseList& List() const { return List_; }
    std::function<void()> OnChange;

    // Stream of the property "List": count of present items, then index and string of each.
    QByteArray WriteList() const;
    void ReadList(const QByteArray& data);

private:
    struct Record;
    Record* Rec(int index) const;
    void Changed();
    TSparseList List_;
};

class MvStringGrid;

// A row (index r + 1) or a column (index -c - 1) of a string grid as a string list.
class TStringGridStrings {
public:
    TStringGridStrings(MvStringGrid* grid, int index);
    int Count() const;
    QString Get(int index) const;
    void Put(int index, const QString& s);
    QObject* GetObject(int index) const;
    void PutObject(int index, QObject* obj);
    void Clear();
    // Writes into the first empty item; returns its index or -1 when none is empty.
    int Add(const QString& s);
    // Copies items (at most Count()); cells beyond the source keep their contents.
    void Assign(const QStringList& source, const std::vector<QObject*>* objects = nullptr);
    void Assign(const TStringGridStrings& source);
    QStringList ToStringList() const;
    [[noreturn]] void Insert(int index, const QString& s);
    [[noreturn]] void Delete(int index);
    void BeginUpdate();
    void EndUpdate();

private:
    MvStringGrid* Grid_;
    int Index_;
};

class MvStringGrid : public MvDrawGrid {
    Q_OBJECT
    friend class TStringGridStrings;

public:
    explicit MvStringGrid(QWidget* parent = nullptr);
    ~MvStringGrid() override;

    QString GetCells(int aCol, int aRow) const;
    void SetCells(int aCol, int aRow, const QString& value);
    QObject* Objects(int aCol, int aRow) const;
    void SetObjects(int aCol, int aRow, QObject* obj);
    // Row and column views (created on first use; owned by the grid).
    TStringGridStrings& Rows(int aRow);
    TStringGridStrings& Cols(int aCol);
    void SetRows(int aRow, const QStringList& values);
    void SetCols(int aCol, const QStringList& values);

    void DeleteRow(int aRow) override;

    // Storage cost, for tests: rows that hold a cell list, and cell records held.
    int AllocatedRowCount() const;
    int AllocatedCellCount() const;

protected:
    void DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state) override;
    QString GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const QString& value) override;
    void ColumnMoved(int fromIndex, int toIndex) override;
    void RowMoved(int fromIndex, int toIndex) override;
    void SizeChanged(int oldColCount, int oldRowCount) override;

private:
    void Initialize();
    TStringSparseList* RowList(int aRow) const;
    TStringSparseList& EnsureRow(int aRow);
    void EnsureViews(int aCol, int aRow);
    TStringGridStrings* EnsureRowView(int aRow);
    TStringGridStrings* EnsureColView(int aCol);
    void Update(int aCol, int aRow);
    void SetUpdateState(bool updating);

    std::unique_ptr<TSparseList> Data_;
    std::unique_ptr<TSparseList> Rows_;
    std::unique_ptr<TSparseList> Cols_;
    bool Updating_ = false;
    bool NeedsUpdating_ = false;
    int EditUpdate_ = 0;
};
