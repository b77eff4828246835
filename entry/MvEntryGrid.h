#pragma once
// The entry grid: one row per quantity (label, value, units), described by text lines.
// Each line becomes a field object that converts, formats, range-checks and steps the row's
// value; owners read and write values in base units and hear of each change through
// OnDoSetData (always with column 1).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QListWidget>

#include "entry/MvFields.h"
#include "entry/MvGrids.h"
#include "entry/MvUnitsForm.h"

class QToolButton;

class TEntryGrid : public MvStringGrid {
    Q_OBJECT
public:
    explicit TEntryGrid(QWidget* parent = nullptr);
    ~TEntryGrid() override;

    // Row definitions; line 0 is the header row. Writing them rebuilds the grid.
    const std::vector<std::string>& Lines() const { return Lines_; }
    void SetLines(const std::vector<std::string>& lines);
    void SetLinesFromArray(const std::vector<std::string>& lines) { SetLines(lines); }
    void SetLinesFromArray(const QStringList& lines);
    char Delim() const { return Delim_; }
    void SetDelim(char d) { Delim_ = d; }

    // The field of a row (null beyond the definitions).
    TField* Fields(int row) const;
    int FieldCount() const { return static_cast<int>(Fields_.size()); }

    QColor ColorEditCol() const { return ColorEditCol_; }
    void SetColorEditCol(const QColor& c);
    QColor ColorEditMode() const { return ColorEditMode_; }
    void SetColorEditMode(const QColor& c) { ColorEditMode_ = c; }
    QColor ColorEditModeText() const { return ColorEditModeText_; }
    void SetColorEditModeText(const QColor& c) { ColorEditModeText_ = c; }

    // --- row operations (values in base units) ---
    void SetRowUnits(int row, int category, int baseIndex, int unitIndex, std::uint8_t displayMode,
                     double factor, double offset);
    void SetRowUnitIndex(int row, int index);
    int GetRowUnitIndex(int row);
    void SetRowEnumStrings(int row, const std::vector<std::string>& values);
    void SetRowEnumStrings(int row, const QStringList& values);
    QVariant GetRowValue(int col, int row);
    void SetRowValue(int col, int row, const QVariant& value);
    double GetRowRangeHi(int row);
    double GetRowRangeLo(int row);
    // Re-reads the field's unit and shows the row's value in it. Throws on failure.
    void ApplyRowUnits(int row, TNumField* field);

    void SetUnitsPopup(TUnitsPopupProc proc) { UnitsPopup_ = std::move(proc); }
    int UnitsColumn() const { return UnitsColumn_; }
    void SetUnitsColumn(int col) { UnitsColumn_ = col; }

    // --- what the selected row hands to the in-place editor ---
    QString EditFormat() const { return EditFormat_; }
    std::uint8_t EditDisplayMode() const { return EditDisplayMode_; }
    double EditRangeLo() const { return EditRangeLo_; }
    double EditRangeHi() const { return EditRangeHi_; }

    // --- row buttons and the value list of enumeration rows ---
    QToolButton* PropEditButton() const { return PropEdBtn_; }
    QToolButton* PullDownButton() const { return PullDnBtn_; }
    QToolButton* SpinUpButton() const { return SpinUpBtn_; }
    QToolButton* SpinDownButton() const { return SpinDnBtn_; }
    // Null until the list is first dropped down.
    QListWidget* ValueList() const { return ValueList_; }
    bool ValueListVisible() const;

    // The button actions on the selected row.
    void SpinUp() { SpinStep(true); }
    void SpinDown() { SpinStep(false); }
    void PropertyEdit();
    void TogglePullDown();

    // Whether the last commit of a typed value took it as typed: false when its range check
    // replaced it by a limit, it had to be cleaned ("1.2.5" read as 1.25) or it held no number
    // (the editor then beeped and left a note).
    bool LastCommitOk() const { return LastCommitOk_; }

    // Fired after the units popup changed a row's unit.
    std::function<void(TEntryGrid& sender, int row)> OnAfterRightClick;

    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick) override;

protected:
    bool SelectCell(int aCol, int aRow) override;
    bool CanEditShow() override;
    void UpdateEdit() override;
    void UpdateText() override;
    void DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state) override;
    void DoSetData(int aCol, int aRow) override;
    void TopLeftChanged() override;
    void ColWidthsChanged() override;
    void RowHeightsChanged() override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyRowUnitsOrFirst(int row, TNumField* num, const char* errorText);
    void RebuildFromLines();
    void ParseRowDefinition(int row);
    std::vector<std::string> SplitLine(const std::string& line) const;
    // The selection step for a cell: buttons, current fields, edit format and range.
    void SetupForCell(int aCol, int aRow);
    void EnsureSetup();
    void ClearCurrent();
    bool FieldAllowsEditor(int aCol, int aRow) const;
    void HideButtons();
    void PlaceButtons();
    void SpinStep(bool up);
    void StepEnum(int dir);
    void ShowValueList();
    void HideValueList(bool focusGrid);
    bool PlaceValueList();
    void FollowValueList();
    void TakeListChoice(bool hide);
    // Shows the unit picker of a row with its top-left corner at `screen`.
    void UnitsClick(int aCol, int aRow, const QPoint& screen);
    // Space, Enter, F4 or Alt+Down on a units cell: the keys that open a drop-down.
    bool IsUnitsPopupKey(int key, Qt::KeyboardModifiers shift) const;

    std::vector<std::string> Lines_;
    std::vector<std::unique_ptr<TField>> Fields_;
    char Delim_ = ';';
    QColor ColorEditCol_;
    QColor ColorEditMode_;
    QColor ColorEditModeText_;
    TUnitsPopupProc UnitsPopup_;
    QString EditFormat_ = QStringLiteral("%S");
    std::uint8_t EditDisplayMode_ = 1;
    double EditRangeLo_ = 0.0;
    double EditRangeHi_ = 0.0;
    TEnumField* CurEnum_ = nullptr;
    TNumField* CurNum_ = nullptr;
    TDelimNumField* CurPair_ = nullptr;
    TField* CurField_ = nullptr;
    MvGridCoord SetupFor_{-1, -1};
    QToolButton* PropEdBtn_ = nullptr;
    QToolButton* PullDnBtn_ = nullptr;
    QToolButton* SpinUpBtn_ = nullptr;
    QToolButton* SpinDnBtn_ = nullptr;
    bool PropEdShown_ = false;
    bool PullDnShown_ = false;
    bool SpinShown_ = false;
    void MakeValueList();
    bool ListMade_ = false;
    bool LastCommitOk_ = true;
    QPointer<QListWidget> ValueList_;
    QObject* ListObject_ = nullptr;
    QObject* ListViewport_ = nullptr;
    int ListRow_ = -1;
    int UnitsColumn_ = 2;
};
