#pragma once
// The editor control's headless core TCustomCodeEdit: its whole state, construction and properties,
// update lock and status changes, positions, caret, selection and scrolling, painting onto any
// QPainter, and (in their own sections) commands, editing, undo replay, input, options and
// plug-ins. The Qt widget TCodeEdit (editor/CodeEditView.h) derives from it and answers the host
// hooks; tests derive a small class that records them.
//
// Sections of the class (each engineer declares only inside their own):
//   state ........................ fields of the data model (shared; add fields in your section)
//   construction and properties .. CodeEdit.cpp
//   host hooks ................... what the core asks of its window (widget / test host)
//   positions and scrolling ...... CodeEditPositions.cpp
//   painting ..................... CodeEditPaint.cpp
//   commands ..................... CodeEditCommands.cpp
//   editing ...................... CodeEditEditing.cpp
//   undo replay .................. CodeEditUndoReplay.cpp
//   input ........................ CodeEditInput.cpp
//   mouse ........................ CodeEditMouse.cpp
//   options and bookmarks ........ CodeEditOptions.cpp
//   plug-ins ..................... CodeEditPlugins.cpp
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/CodeEditMiscClasses.h"
#include "editor/CodeEditMiscProcs.h"
#include "editor/CodeEditTextBuffer.h"
#include "editor/CodeEditTextDrawer.h"
#include "editor/CodeEditTypes.h"
#include "editor/CodeEditWordWrap.h"

class QPainter;
class TCustomCodeEdit;

// ---------------------------------------------------------------------------------------------
// Enumerations and sets
// ---------------------------------------------------------------------------------------------

// Options: bit i for the i-th value.
enum TCodeEditorOption : uint8_t {
    eoAltSetsColumnMode,      // 0
    eoAutoIndent,             // 1
    eoAutoSizeMaxScrollWidth, // 2
    eoDisableScrollArrows,    // 3
    eoDragDropEditing,        // 4
    eoDropFiles,              // 5
    eoEnhanceHomeKey,         // 6
    eoEnhanceEndKey,          // 7
    eoGroupUndo,              // 8
    eoHalfPageScroll,         // 9
    eoHideShowScrollbars,     // 10
    eoKeepCaretX,             // 11
    eoNoCaret,                // 12
    eoNoSelection,            // 13
    eoRightMouseMovesCursor,  // 14
    eoScrollByOneLess,        // 15
    eoScrollHintFollows,      // 16
    eoScrollPastEof,          // 17
    eoScrollPastEol,          // 18
    eoShowScrollHint,         // 19
    eoShowSpecialChars,       // 20
    eoSmartTabDelete,         // 21
    eoSmartTabs,              // 22
    eoSpecialLineDefaultFg,   // 23
    eoTabIndent,              // 24
    eoTabsToSpaces,           // 25
    eoTrimTrailingSpaces,     // 26
};
using TCodeEditorOptions = TSet<TCodeEditorOption, uint32_t>;

// eoAutoIndent, eoDragDropEditing, eoEnhanceEndKey, eoGroupUndo, eoScrollPastEol,
// eoShowScrollHint, eoSmartTabDelete, eoSmartTabs, eoTabsToSpaces.
inline constexpr uint32_t kCodeEditDefaultOptionBits = 0x026C0192u;
inline constexpr TCodeEditorOptions CodeEditDefaultOptions()
{
    return TCodeEditorOptions::FromBits(kCodeEditDefaultOptionBits);
}

// Status changes: scAll 1, scCaretX 2, scCaretY 4, scLeftChar 8, scTopLine 16, scInsertMode 32,
// scModified 64, scSelection 128, scReadOnly 256.
enum TCodeStatusChange : uint8_t {
    scAll, scCaretX, scCaretY, scLeftChar, scTopLine, scInsertMode, scModified, scSelection, scReadOnly
};
using TCodeStatusChanges = TSet<TCodeStatusChange, uint16_t>;

// State flags: CaretMoved 1, ScrollBarsStale 2, LinesChanging 4, IgnoreNextChar 8, CaretShown 16,
// DoubleClicked 32, GutterClickPending 64, DragPending 128, GutterDragging 256.
enum class TCodeStateFlag : uint8_t {
    CaretMoved,         // caret must be repositioned when the lock ends
    ScrollBarsStale,    // scroll bars must be updated when the lock ends
    LinesChanging,      // between the line store's changing and changed notices
    IgnoreNextChar,     // a key became a command: drop its character
    CaretShown,
    DoubleClicked,
    GutterClickPending,
    DragPending,        // a left press on the selection may start a drag
    GutterDragging,
};
using TCodeStateFlags = TSet<TCodeStateFlag, uint16_t>;

enum TCodeEditCaretType : uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum TScrollHintFormat : uint8_t { shfTopLineOnly, shfTopToBottom };
enum TCodeReplaceAction : uint8_t { raCancel, raSkip, raReplace, raReplaceAll };
enum TTransientType : uint8_t { ttBefore, ttAfter };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TBorderStyle : uint8_t { bsNone, bsSingle };
enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// Scroll-bar requests of the window (the codes of the scroll messages).
enum TScrollCode : uint8_t {
    SB_LINEUP = 0, SB_LINELEFT = 0,
    SB_LINEDOWN = 1, SB_LINERIGHT = 1,
    SB_PAGEUP = 2, SB_PAGELEFT = 2,
    SB_PAGEDOWN = 3, SB_PAGERIGHT = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6, SB_LEFT = 6,
    SB_BOTTOM = 7, SB_RIGHT = 7,
    SB_ENDSCROLL = 8,
};

// The largest scroll-bar range; longer ranges are scaled onto it.
inline constexpr int MAX_SCROLL = 32767;
// One notch of the mouse wheel.
inline constexpr int WHEEL_DELTA = 120;

// What one scroll bar shows (the scroll information handed to the window).
struct TCodeScrollBarInfo {
    int Min = 0;
    int Max = 0;
    int Page = 0;
    int Pos = 0;
    bool Visible = true;
    // Disable rather than hide when nothing can scroll (unless eoHideShowScrollbars).
    bool DisableNoScroll = true;
    bool EnableLow = true;  // up or left arrow
    bool EnableHigh = true; // down or right arrow
    friend bool operator==(const TCodeScrollBarInfo&, const TCodeScrollBarInfo&) = default;
};

// ---------------------------------------------------------------------------------------------
// Marks: a glyph in the gutter on a line; bookmarks are marks numbered 0..9. The data here is
// what painting needs; placing, clearing and the setters' repaints are with the options.
// ---------------------------------------------------------------------------------------------

class TCodeEditMark : public TObject {
public:
    explicit TCodeEditMark(TCustomCodeEdit* AOwner = nullptr) : FEdit(AOwner) {}

    int Line() const { return FLine; }
    // A visible mark of an editor repaints its old and its new line.
    virtual void SetLine(int Value);
    int Char() const { return FChar; }
    void SetChar(int Value) { FChar = Value; }
    int ImageIndex() const { return FImage; }
    // Image, internal-image flag and visibility repaint the mark's line when it is visible.
    virtual void SetImageIndex(int Value);
    // The owning editor; null once the mark is not in that editor's mark list.
    TCustomCodeEdit* Edit() const;
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    bool InternalImage() const { return FInternalImage; }
    virtual void SetInternalImage(bool Value);
    int BookmarkNumber() const { return FBookmarkNum; }
    void SetBookmarkNumber(int Value) { FBookmarkNum = Value; }
    bool IsBookmark() const { return FBookmarkNum >= 0; }

protected:
    // Repaints the mark's line in its editor while it is visible and in the editor's list.
    void Repaint(int Line) const;

    int FLine = 0;
    int FChar = 0;
    int FImage = 0;
    TCustomCodeEdit* FEdit;
    bool FVisible = false;
    bool FInternalImage = false;
    int FBookmarkNum = -1;
};

// Marks of one editor, owned by the list. Every change fires OnChange.
class TCodeEditMarkList : public TObject {
public:
    explicit TCodeEditMarkList(TCustomCodeEdit* AOwner) : FEdit(AOwner) {}
    TCodeEditMarkList(const TCodeEditMarkList&) = delete;
    TCodeEditMarkList& operator=(const TCodeEditMarkList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    TCodeEditMark* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    TCodeEditMark* operator[](int Index) const { return Items(Index); }
    bool Contains(const TCodeEditMark* Mark) const;
    // Takes ownership; returns the index.
    int Add(std::unique_ptr<TCodeEditMark> Item);
    // Deletes (frees) the mark at Index.
    void Delete(int Index);
    // Takes the mark out of the list without freeing it; nullptr when it is not there.
    std::unique_ptr<TCodeEditMark> Extract(TCodeEditMark* Item);
    // The same under the name of the list operation (the caller owns the mark afterwards).
    std::unique_ptr<TCodeEditMark> Remove(TCodeEditMark* Item) { return Extract(Item); }
    void Clear();
    // Deletes every mark on Line that is not a bookmark.
    void ClearLine(int Line);
    // Up to 16 marks on Line, in list order; the other places null.
    using TCodeEditMarks = std::array<TCodeEditMark*, 16>;
    void GetMarksForLine(int Line, TCodeEditMarks& Marks) const;
    TCustomCodeEdit* Edit() const { return FEdit; }

    TNotifyEvent OnChange;

private:
    void Changed();
    TCustomCodeEdit* FEdit;
    std::vector<std::unique_ptr<TCodeEditMark>> FItems;
};

// ---------------------------------------------------------------------------------------------
// Plug-ins as the control sees them (their management is with the plug-in units)
// ---------------------------------------------------------------------------------------------

// A paint-and-line plug-in: told after painting and after lines are inserted or deleted.
class TCodeEditPlugin : public TObject {
public:
    virtual void AfterPaint(QPainter& ACanvas, const QRect& AClip, int FirstLine, int LastLine) = 0;
    virtual void LinesInserted(int FirstLine, int Count) = 0;
    virtual void LinesDeleted(int FirstLine, int Count) = 0;
};

// A hooked command handler: called before and after the control executes a command.
using THookedCommandEvent = std::function<void(TObject* Sender, bool AfterProcessing, bool& Handled,
                                               TCodeEditorCommand& Command, char& AChar, void* Data,
                                               void* HandlerData)>;
struct THookedCommandHandlerEntry {
    // Identity of the handler (object and code), so that it can be removed again.
    TMethod<void(TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*)> Event;
    void* Data = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Event types
// ---------------------------------------------------------------------------------------------

using TStatusChangeEvent = std::function<void(TObject* Sender, TCodeStatusChanges Changes)>;
using TPaintEvent = std::function<void(TObject* Sender, QPainter& ACanvas)>;
using TPaintTransient = std::function<void(TObject* Sender, QPainter& Canvas, TTransientType TransientType)>;
using TSpecialLineColorsEvent =
    std::function<void(TObject* Sender, int Line, bool& Special, TColor& FG, TColor& BG)>;
using TGutterGetTextEvent = std::function<void(TObject* Sender, int aLine, std::string& aText)>;
using TGutterPaintEvent = std::function<void(TObject* Sender, int aLine, int X, int Y)>;
using TGutterClickEvent =
    std::function<void(TObject* Sender, TMouseButton Button, int X, int Y, int Line, TCodeEditMark* Mark)>;
using TScrollEvent = std::function<void(TObject* Sender, TScrollBarKind ScrollBar)>;
using TMouseCursorEvent =
    std::function<void(TObject* Sender, const TBufferCoord& aLineCharPos, Qt::CursorShape& aCursor)>;
using TDropFilesEvent =
    std::function<void(TObject* Sender, int X, int Y, const std::vector<std::string>& AFiles)>;
using TPlaceMarkEvent = std::function<void(TObject* Sender, TCodeEditMark*& Mark)>;
using TProcessCommandEvent =
    std::function<void(TObject* Sender, TCodeEditorCommand& Command, char& AChar, void* Data)>;
using TReplaceTextEvent = std::function<void(TObject* Sender, const std::string& ASearch,
                                             const std::string& AReplace, int Line, int Column,
                                             TCodeReplaceAction& Action)>;
using TContextHelpEvent = std::function<void(TObject* Sender, const std::string& word)>;

// ---------------------------------------------------------------------------------------------
// The control
// ---------------------------------------------------------------------------------------------

class TCustomCodeEdit : public TObject, public ICodeWordWrapHost {
protected:
    // A token of a highlighted line: bytes [Start, Start + Length) with their attribute.
    struct TTokenRun {
        int Start;
        int Length;
        TCodeHighlighterAttributes* Attr;
    };
    // One very long line's token runs and column checkpoints, kept until the text, the tab
    // width or the highlighter changes (CodeEditPaint.cpp).
    struct TLongLineCache {
        int Line = 0;
        uint64_t Revision = 0;
        // The token runs in slots with a gap where the line last changed: a run before the gap
        // holds its start, a run after it its start less the line's length, so that a change
        // moves no run after it.
        std::vector<TTokenRun> RunSlots;
        std::size_t GapStart = 0;
        std::size_t GapEnd = 0;
        std::size_t RunCount() const { return RunSlots.size() - (GapEnd - GapStart); }
        TTokenRun Run(std::size_t Index) const
        {
            if (Index < GapStart) return RunSlots[Index];
            TTokenRun run = RunSlots[Index + (GapEnd - GapStart)];
            run.Start += static_cast<int>(Text.size());
            return run;
        }
        // The runs that reach into bytes [B0, B1), in order.
        void VisibleRuns(std::size_t B0, std::size_t B1, std::vector<TTokenRun>& Out) const;
        // Runs [First, Last) replaced by With (whose storage it may take), the gap moved there.
        void ReplaceRuns(std::size_t First, std::size_t Last, std::vector<TTokenRun>& With);
        // (byte index, 0-based display column before it) every few kilobytes.
        std::vector<std::pair<int, int64_t>> Checkpoints;
        // The highlighter's state at the end of the line (with a highlighter).
        TCodeRangeState EndRange = 0;
        // What a change is compared with: the text and the state at the line's start.
        std::string Text;
        TCodeRangeState StartRange = 0;
        // Where the highlighter can resume, every few kilobytes: a token start, the state to
        // resume with, and the run that holds it (empty when it cannot resume).
        struct TResumePoint {
            int Pos;
            int Run;
            TCodeRangeState State;
        };
        std::vector<TResumePoint> ResumePoints;
    };
    // Lines longer than this keep their token runs and column checkpoints in the cache.
    static constexpr std::size_t kLongLine = 64 * 1024;

public:
    // =========================================================================================
    // Construction and properties (CodeEdit.cpp)
    // =========================================================================================
    TCustomCodeEdit();
    ~TCustomCodeEdit() override;
    TCustomCodeEdit(const TCustomCodeEdit&) = delete;
    TCustomCodeEdit& operator=(const TCustomCodeEdit&) = delete;

    // Line store (the shared one when the buffer is shared).
    TCodeEditStringList& Lines() override { return *FLines; }
    const TCodeEditStringList& Lines() const { return *FLines; }
    // Copies the given lines into the line store.
    void SetLines(const TCodeEditStringList& Value);
    void SetLines(const std::vector<std::string>& Value);
    TCodeEditUndoList& UndoList() { return *FUndoList; }
    TCodeEditUndoList& RedoList() { return *FRedoList; }

    const TFont& Font() const { return FFont; }
    // A proportional font is replaced by a fixed-pitch copy (name, size, style and colour kept).
    void SetFont(const TFont& Value);
    // The control's background colour (clWindow).
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);

    TColor ActiveLineColor() const { return FActiveLineColor; }
    void SetActiveLineColor(TColor Value);
    TCodeBookMarkOpt& BookMarkOptions() { return *FBookMarkOptions; }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    int ExtraLineSpacing() const { return FExtraLineSpacing; }
    void SetExtraLineSpacing(int Value);
    TCodeGutter& Gutter() { return *FGutter; }
    const TCodeGutter& Gutter() const { return *FGutter; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool Value);
    TCodeCustomHighlighter* Highlighter() const override { return FHighlighter; }
    // Hooks the highlighter's attribute changes and destruction; rescans and repaints.
    void SetHighlighter(TCodeCustomHighlighter* Value);
    TCodeEditCaretType InsertCaret() const { return FInsertCaret; }
    void SetInsertCaret(TCodeEditCaretType Value);
    bool InsertMode() const { return FInsertMode; }
    void SetInsertMode(bool Value);
    TCodeEditKeyStrokes& Keystrokes() { return *FKeystrokes; }
    TCodeEditKbdHandler& KbdHandler() { return *FKbdHandler; }
    int MaxScrollWidth() const { return FMaxScrollWidth; }
    // Clamped to 1 .. 2147483646; with eoScrollPastEol the scroll bars follow.
    void SetMaxScrollWidth(int Value);
    TCodeEditorOptions Options() const { return FOptions; }
    // Re-clamps caret, TopLine and LeftChar by the new rules; repaints or updates the bars as needed.
    void SetOptions(TCodeEditorOptions Value);
    TCodeEditCaretType OverwriteCaret() const { return FOverwriteCaret; }
    void SetOverwriteCaret(TCodeEditCaretType Value);
    bool ReadOnly() const { return GetReadOnly(); }
    // Stores and reports scReadOnly.
    virtual void SetReadOnly(bool Value);
    int RightEdge() const { return FRightEdge; }
    void SetRightEdge(int Value);
    TColor RightEdgeColor() const { return FRightEdgeColor; }
    TColor ScrollHintColor() const { return FScrollHintColor; }
    void SetScrollHintColor(TColor Value) { FScrollHintColor = Value; }
    TScrollHintFormat ScrollHintFormat() const { return FScrollHintFormat; }
    void SetScrollHintFormat(TScrollHintFormat Value) { FScrollHintFormat = Value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TCodeEditSearchCustom* SearchEngine() const { return FSearchEngine; }
    TCodeSelectedColor& SelectedColor() { return *FSelectedColor; }
    int TabWidth() const { return FTabWidth; }
    // Clamped to 1 .. 256; passed to the line store; repaints.
    void SetTabWidth(int Value);
    bool WantReturns() const { return FWantReturns; }
    bool WantTabs() const { return FWantTabs; }
    // True exactly while a word-wrap plug-in is held.
    bool WordWrap() const { return FWordWrapPlugin != nullptr; }
    void SetWordWrap(bool Value);
    TCodeGlyph& WordWrapGlyph() { return *FWordWrapGlyph; }
    TCodeEditMarkList& Marks() { return *FMarkList; }
    TCodeEditMark* BookMark(int Index) const;
    bool ShowCaretUnfocused() const { return FShowCaretUnfocused; }
    void SetShowCaretUnfocused(bool Value);

    // Text of the caret line: empty when CaretY is outside 1 .. line count (writing there does nothing).
    std::string LineText() const;
    void SetLineText(std::string_view Value);
    // The line store's whole text (window text).
    std::string Text() const;

    int CharWidth() const { return FCharWidth; }
    int LineHeight() const { return FLineHeight; }
    int CharsInWindow() const override { return FCharsInWindow; }
    int LinesInWindow() const { return FLinesInWindow; }
    int GutterWidth() const { return FGutterWidth; }
    int TextOffset() const { return FTextOffset; }
    int PaintLock() const { return FPaintLock; }
    TCodeStateFlags StateFlags() const { return FStateFlags; }
    TCodeStatusChanges PendingStatusChanges() const { return FStatusChanges; }
    TheTextDrawer& TextDrawer() { return *FTextDrawer; }

    // Update lock: scroll bars, caret and status reports wait until the outermost unlock.
    void IncPaintLock();
    void DecPaintLock();
    // Adds to the pending changes and reports them when not locked.
    void StatusChanged(TCodeStatusChanges AChanges);

    // Highlighter range states. ScanFrom rewrites the range of line Index (0-based) and of the
    // following lines until a line's end state is unchanged; returns the last line rewritten.
    // Ranges are kept lazily: lines from RangesValidThrough() on are scanned when first needed.
    int ScanFrom(int Index);
    // Marks every range unknown; they are scanned again as they are needed.
    void ScanRanges();
    // Makes the range states of lines 0 .. LastIndex valid (scanning from the watermark, up to
    // the end of the kept states once one of them agrees); nothing to do where no highlighter
    // state crosses a line.
    void EnsureRangesScanned(int LastIndex);
    int RangesValidThrough() const { return FRangesValidThrough; }

    // Measures the character cell over the styles in use (virtual so that a test can inject sizes).
    virtual void RecalcCharExtent();
    // Re-measures the gutter (digit count, width).
    void GutterChanged();
    void SetGutterWidth(int Value);

    // Text helpers of the editing commands.
    std::string TrimTrailingSpaces(std::string_view S) const;
    int LeftSpaces(std::string_view S, bool ExpandTabs = false) const;
    std::string GetLeftSpacing(int CharCount, bool WantTabs) const;

    // -- Published events
    TNotifyEvent OnChange;
    TPlaceMarkEvent OnClearBookmark;
    TProcessCommandEvent OnCommandProcessed;
    TContextHelpEvent OnContextHelp;
    TDropFilesEvent OnDropFiles;
    TGutterClickEvent OnGutterClick;
    TGutterGetTextEvent OnGutterGetText;
    TGutterPaintEvent OnGutterPaint;
    TMouseCursorEvent OnMouseCursor;
    TPaintEvent OnPaint;
    TPlaceMarkEvent OnPlaceBookmark;
    TProcessCommandEvent OnProcessCommand;
    TProcessCommandEvent OnProcessUserCommand;
    TReplaceTextEvent OnReplaceText;
    TScrollEvent OnScroll;
    TSpecialLineColorsEvent OnSpecialLineColors;
    TStatusChangeEvent OnStatusChange;
    TPaintTransient OnPaintTransient;

protected:
    virtual void DoChange();
    virtual bool GetReadOnly() const { return FReadOnly; }
    virtual void LinesChanged(TObject* Sender);
    virtual void DoOnStatusChange(TCodeStatusChanges Changes);
    virtual void SetDefaultKeystrokes();
    // Font change notice: character extent, then the window metrics.
    void FontChanged();
    // A highlighter attribute (or the whole highlighter) changed.
    void HighlighterAttrChanged(TObject* Sender);
    void HighlighterFreed(TObject* Sender);
    // Another highlighter (or none) took over: ranges, sizes and the window follow it.
    void HighlighterReplaced();
    // Line-store notices.
    void LinesChanging(TObject* Sender);
    void ListCleared(TObject* Sender);
    void ListDeleted(TObject* Sender, int Index, int Count);
    void ListInserted(TObject* Sender, int Index, int Count);
    void ListReplaced(TObject* Sender, int Index, int Count);
    void HookLines(TCodeEditStringList& List);
    void UnhookLines(TCodeEditStringList& List);
    // Highlights one line starting from the previous line's stored end state; returns the end state.
    TCodeRangeState HighlightLineRange(int Index);
    // The same from StartRange, the state of the line before (unused for the first line).
    TCodeRangeState HighlightLineRange(int Index, TCodeRangeState StartRange);
    // Puts the highlighter in the state line Index (0-based) starts in: StartRange, the state
    // the line before ended in, where states cross lines; the reset state otherwise.
    void StartHighlighterState(int Index, TCodeRangeState StartRange);
    bool HighlighterStateCrossesLines() const { return FHighlighter && FHighlighter->StateCrossesLines(); }
    // Keeps the block of kept states in step with lines inserted, deleted or changed past the
    // watermark; Index and Count are those of the notice.
    void KeptRangesInserted(int Index, int Count);
    void KeptRangesDeleted(int Index, int Count);
    void KeptRangesChanged(int Index, int Count);
    // The kept block split in two, [kept from, LowerEnd) and [UpperFrom, UpperTo): the larger
    // part stays.
    void KeepLargerPart(int LowerEnd, int UpperFrom, int UpperTo);
    // The eoAutoSizeMaxScrollWidth rule for line Index (0-based).
    void AutoSizeMaxScrollWidthFor(int Index);
    // Returns to the own line store and undo lists when the buffer is shared.
    void UnHookTextBuffer();
    // An undo or redo list added a record: modified state, redo list, change notice
    // (CodeEditEditing.cpp).
    virtual void UndoRedoAdded(TObject* Sender);

public:
    // =========================================================================================
    // Host hooks: what the core asks of its window. The widget overrides them; the defaults do
    // nothing (a core without a window). Tests override them to record.
    // =========================================================================================

    // Whether the window exists (metrics, invalidation and the caret need one).
    virtual bool HandleAllocated() const { return false; }
    virtual bool Visible() const { return true; }
    virtual int ClientWidth() const { return 0; }
    virtual int ClientHeight() const { return 0; }
    QRect ClientRect() const { return QRect(0, 0, ClientWidth(), ClientHeight()); }
    virtual bool Focused() const { return false; }
    // Design-time behaviour is not needed by the program.
    bool Designing() const { return false; }

protected:
    // Moves the pixels of Area by (DX, DY) and repaints the uncovered strip; the default repaints Area.
    virtual void HostScrollWindow(int DX, int DY, const QRect& Area);
    // Paint pending invalid areas at once.
    virtual void HostUpdate() {}
    virtual void HostSetScrollBar(TScrollBarKind, const TCodeScrollBarInfo&) {}
    // Caret: created with a size, moved, shown and hidden; the widget paints and blinks it.
    virtual void HostCreateCaret(int /*Width*/, int /*Height*/) {}
    virtual void HostDestroyCaret() {}
    virtual void HostSetCaretPos(int /*X*/, int /*Y*/) {}
    virtual void HostShowCaret() {}
    virtual void HostHideCaret() {}
    // Input-method composition window at a client point.
    virtual void HostSetImePos(int /*X*/, int /*Y*/) {}
    // Scroll hint: its size for a text (at most 200 pixels wide), shown at a client point.
    virtual QSize HostScrollHintSize(const std::string& Text) const;
    virtual void HostShowScrollHint(const std::string& /*Text*/, TColor /*Color*/, const QRect& /*ClientRect*/) {}
    virtual void HostHideScrollHint() {}
    // System metrics: wheel scroll lines (-1 = a page per notch) and the vertical arrow height.
    virtual int HostWheelScrollLines() const { return 3; }
    virtual int HostScrollArrowHeight() const { return 16; }
    // Auto-scroll timer of mouse selection (interval in ms).
    virtual void HostStartScrollTimer(int /*Interval*/) {}
    virtual void HostStopScrollTimer() {}
    virtual void HostSetCursor(Qt::CursorShape) {}

public:
    // =========================================================================================
    // Positions, caret, selection and scrolling (CodeEditPositions.cpp)
    // =========================================================================================

    // -- Conversions
    TDisplayCoord BufferToDisplayPos(const TBufferCoord& p) const;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord& p) const;
    int LineToRow(int aLine) const;
    int RowToLine(int aRow) const;
    int DisplayLineCount() const;
    TDisplayCoord PixelsToRowColumn(int aX, int aY) const;
    TDisplayCoord PixelsToNearestRowColumn(int aX, int aY) const;
    QPoint RowColumnToPixels(const TDisplayCoord& RowCol) const;
    // Pixel x of display column c.
    int ColumnToX(int Column) const { return (Column - 1) * FCharWidth + FTextOffset; }

    // -- Caret
    int CaretX() const { return FCaretX; }
    int CaretY() const { return FCaretY; }
    TBufferCoord CaretXY() const { return BufferCoord(FCaretX, FCaretY); }
    void SetCaretX(int Value);
    void SetCaretY(int Value);
    int LastCaretX() const { return FLastCaretX; }
    bool CaretAtEOL() const { return FCaretAtEOL; }
    TDisplayCoord DisplayXY() const;
    int DisplayX() const;
    int DisplayY() const;
    void SetInternalDisplayXY(const TDisplayCoord& aPos);
    void ComputeCaret(int X, int Y);
    void UpdateLastCaretX();
    bool CaretInView() const;
    void InitializeCaret();
    void UpdateCaret();
    void ShowCaret();
    void HideCaret();
    void EnsureCursorPosVisible();
    void EnsureCursorPosVisibleEx(bool ForceToMiddle);
    QRect CaretRect() const;

    // -- Selection
    // Read ordered (BlockBegin the earlier end); written through SetBlockBegin/SetBlockEnd.
    TBufferCoord BlockBegin() const;
    TBufferCoord BlockEnd() const;
    void SetBlockBegin(TBufferCoord Value);
    void SetBlockEnd(TBufferCoord Value);
    // The stored anchor and moving end, as written.
    TBufferCoord RawBlockBegin() const { return FBlockBegin; }
    TBufferCoord RawBlockEnd() const { return FBlockEnd; }
    bool SelAvail() const;
    bool SelTabBlock() const;
    bool SelTabLine() const;
    std::string SelText() const;
    // Character offset of the selection's start in Text() (lines joined by CR LF, 0-based) and
    // the selection's length counted the same way.
    int SelStart() const;
    void SetSelStart(int Value);
    int SelLength() const;
    void SetSelLength(int Value);
    // 0-based character offset of a position in Text() and back.
    int RowColToCharIndex(const TBufferCoord& RowCol) const;
    TBufferCoord CharIndexToRowCol(int Index) const;
    void SelectAll();
    void SetCaretAndSelection(const TBufferCoord& ptCaret, const TBufferCoord& ptBefore, const TBufferCoord& ptAfter);
    TCodeSelectionMode SelectionMode() const { return FSelectionMode; }
    void SetSelectionMode(TCodeSelectionMode Value);
    TCodeSelectionMode ActiveSelectionMode() const { return FActiveSelectionMode; }
    void SetActiveSelectionMode(TCodeSelectionMode Value);
    bool IsPointInSelection(const TBufferCoord& Value) const;

    // -- Scrolling
    int TopLine() const { return FTopLine; }
    void SetTopLine(int Value);
    int LeftChar() const { return FLeftChar; }
    void SetLeftChar(int Value);
    bool IsScrolling() const { return FIsScrolling; }
    void UpdateScrollBars();
    // Window metrics after a resize (False) or a font change (True).
    void SizeOrFontChanged(bool bFont);
    // The window was resized.
    void WMSize() { SizeOrFontChanged(false); }
    void WMHScroll(TScrollCode Code, int ThumbPos);
    void WMVScroll(TScrollCode Code, int ThumbPos);
    void WMMouseWheel(int Delta, TShiftState Shift);
    // The text of the scroll hint for the current TopLine.
    std::string ScrollHintText() const;
    // Display columns of the widest line (tab-expanded), at least 0.
    int MaxLineWidth() const;

    virtual void InternalCaretXY(const TBufferCoord& Value);
    virtual void SetCaretXY(const TBufferCoord& Value);
    virtual void SetCaretXYEx(bool CallEnsureCursorPos, TBufferCoord Value);

protected:
    void ShowScrollHint(int TrackPos, int RangeMax);
    // A selection end as SetBlockBegin and SetBlockEnd store it: inside the text, and in normal
    // mode not beyond its line's end.
    TBufferCoord ClampedBlockCorner(TBufferCoord Value) const;
    // 1-based char of display column Column in line Line (no word wrap), and the reverse.
    int ColumnToCharIndex(int Line, int Column) const;
    int CharIndexToDisplayColumn(int Line, int Char) const;

public:
    // =========================================================================================
    // Painting (CodeEditPaint.cpp)
    // =========================================================================================

    // Paints the area Clip of the client rectangle onto Canvas (the widget's paint event).
    void Paint(QPainter& Canvas, const QRect& Clip);
    virtual void InvalidateRect(const QRect& aRect, bool aErase = false);
    void Invalidate();
    void InvalidateLines(int FirstLine, int LastLine);
    void InvalidateGutterLines(int FirstLine, int LastLine);
    void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
    void InvalidateLine(int Line);
    void InvalidateSelection();
    void InvalidateGutterLine(int aLine) { InvalidateGutterLines(aLine, aLine); }
    // The background of a line (active line, highlighter white space, control colour).
    TColor EditorBackground(int Line) const;

protected:
    virtual void PaintGutter(QPainter& Canvas, const QRect& AClip, int aFirstRow, int aLastRow);
    virtual void PaintTextLines(QPainter& Canvas, QRect AClip, int aFirstRow, int aLastRow, int FirstCol, int LastCol);
    virtual void DoOnPaint(QPainter& Canvas);
    virtual void DoOnPaintTransientEx(TTransientType TransientType, bool Lock);
    virtual void DoOnPaintTransient(TTransientType TransientType);
    virtual bool DoOnSpecialLineColors(int Line, TColor& Foreground, TColor& Background);
    // Token runs of a line (1-based) from its stored start state; neighbours with one attribute merged.
    void HighlightTokens(int Line, std::vector<TTokenRun>& Tokens);
    // Line painting: every row of Line within the painted rows, and one row of it.
    void PaintLine(QPainter& Canvas, const QRect& AClip, int Line, int aFirstRow, int aLastRow, int FirstCol,
                   int LastCol, bool SelShown, const TDisplayCoord& SelStart, const TDisplayCoord& SelEnd,
                   int RightEdgeX);
    void PaintRow(QPainter& Canvas, const QRect& AClip, int Line, int Row, int64_t RowOffset, int RowLength,
                  bool LastRowOfLine, int FirstCol, int LastCol, bool Current, bool Special, TColor ColFG,
                  TColor ColBG, TColor SelFG, TColor SelBG, bool SelShown, const TDisplayCoord& SelStart,
                  const TDisplayCoord& SelEnd, const std::vector<TTokenRun>* Tokens,
                  const TLongLineCache* Cache);
    const TLongLineCache& LongLineCache(int Line);
    // The cache brought up to the line's text S from shortly before what changed.
    void UpdateLongLineCache(TLongLineCache& Cache, const std::string& S);

public:
    // =========================================================================================
    // Commands (CodeEditCommands.cpp)
    // =========================================================================================

    // The command of a key: first as the second key of a chord after the remembered first key,
    // then alone. An unbound key of 30..145 is remembered as the possible first key of a chord.
    TCodeEditorCommand TranslateKeyCode(uint16_t Code, TShiftState Shift, void*& Data);
    // The one entry of every command: OnProcessCommand (OnProcessUserCommand from ecUserFirst
    // on), the hooked handlers, ExecuteCommand (codes below ecUserFirst), the hooked handlers
    // again, OnCommandProcessed (always, also for a swallowed command).
    virtual void CommandProcessor(TCodeEditorCommand Command, char AChar, void* Data);
    // Performs one command inside one paint lock; an editing command also inside one undo block.
    virtual void ExecuteCommand(TCodeEditorCommand Command, char AChar, void* Data);

    // -- Moves. With no selection the anchor is the caret.
    void MoveCaretAndSelection(const TBufferCoord& ptBefore, const TBufferCoord& ptAfter, bool SelectionCommand);
    void MoveCaretHorz(int DX, bool SelectionCommand);
    void MoveCaretVert(int DY, bool SelectionCommand);

    // -- Words. Identifier characters: the highlighter's less its word-break characters, or
    // without one "_", digits, letters and 192..255 except 215 and 247. Separators: 1..255 less those.
    TCodeCharSet IdentChars() const;
    static TCodeCharSet DefaultIdentChars();
    virtual TBufferCoord NextWordPos();
    virtual TBufferCoord NextWordPosEx(const TBufferCoord& XY);
    virtual TBufferCoord WordStart();
    virtual TBufferCoord WordStartEx(const TBufferCoord& XY);
    virtual TBufferCoord WordEnd();
    virtual TBufferCoord WordEndEx(const TBufferCoord& XY);
    virtual TBufferCoord PrevWordPos();
    virtual TBufferCoord PrevWordPosEx(const TBufferCoord& XY);
    // The text from the word start to the word end around XY.
    std::string GetWordAtRowCol(const TBufferCoord& XY) const;
    // Selects the word at Value (double click, ecSelWord); without a highlighter the default
    // identifier characters are the word characters.
    void SetWordBlock(TBufferCoord Value);

    // -- Brackets "()[]{}<>": the partner of the bracket at a point, (0, 0) when there is none.
    // Brackets inside strings and comments of the highlighter are skipped.
    virtual TBufferCoord GetMatchingBracket();
    virtual TBufferCoord GetMatchingBracketEx(const TBufferCoord& APoint);
    virtual TBufferCoord GetMatchingBracketEx(const TBufferCoord& APoint, bool AdjustMBCS);
    // ecMatchBracket: to the partner; without one the caret stays.
    void FindMatchingBracket();

    // -- Bookmarks 0..9 (others ignored). Set only on an existing line (line 1 of an empty text).
    void SetBookMark(int BookMark, int X, int Y);
    void ClearBookMark(int BookMark);
    // To the mark's position, scrolled to the middle; nothing when it is not set.
    void GotoBookMark(int BookMark);
    bool GetBookMark(int BookMark, int& X, int& Y) const;
    bool IsBookmark(int BookMark) const;

    // -- Marks and plug-ins follow lines inserted (at FirstLine, 1-based) and deleted (the
    // Count lines after FirstLine join it: marks beyond move up, marks among them go to FirstLine).
    void DoLinesInserted(int FirstLine, int Count);
    void DoLinesDeleted(int FirstLine, int Count);

protected:
    virtual void DoOnProcessCommand(TCodeEditorCommand& Command, char& AChar, void* Data);
    virtual void DoOnCommandProcessed(TCodeEditorCommand Command, char AChar, void* Data);
    // Every hooked handler in registration order; Handled swallows the command (ecNone).
    virtual void NotifyHookedCommandHandlers(bool AfterProcessing, TCodeEditorCommand& Command, char& AChar,
                                             void* Data);
    void DoHomeKey(bool Selection);
    void DoEndKey(bool Selection);
    void DoPageMove(TCodeEditorCommand Command);
    void DoScrollLine(bool Up);
    void DoSetMarker(int BookMark, const void* Data);
    void DoContextHelp();

    // Clipboard hooks, answered by the widget over the system clipboard. Text is 8-bit (Latin-1);
    // Block is the private block of the selection mode (mode byte, text, zero byte), empty when
    // the clipboard holds none. Set returns false when the clipboard refused. Get returns false
    // when there is nothing to paste, or when the text cannot be stored in 8 bits (the widget
    // then beeps and refuses the paste whole).
    virtual bool HostSetClipboard(const std::string& /*Text*/, const std::string& /*Block*/) { return false; }
    virtual bool HostClipboardHasText() const { return false; }
    virtual bool HostGetClipboard(std::string& /*Text*/, std::string& /*Block*/) { return false; }

public:
    // =========================================================================================
    // Editing (CodeEditEditing.cpp)
    // =========================================================================================

    // Undo record reasons.
    static constexpr uint8_t crInsert = 0;          // typed or inserted text
    static constexpr uint8_t crPaste = 1;           // pasted text, a piece of a column insertion
    static constexpr uint8_t crDragDropInsert = 2;  // text dropped within the editor
    static constexpr uint8_t crDeleteSelBack = 3;   // selection deleted, made backwards
    static constexpr uint8_t crDeleteSel = 4;       // selection deleted
    static constexpr uint8_t crLineBreak = 5;       // line break (text: the part that moved down)
    static constexpr uint8_t crIndent = 6;          // block indent (text: the inserted units)
    static constexpr uint8_t crUnindent = 7;        // block unindent (text: the removed prefixes)
    static constexpr uint8_t crDeleteBefore = 8;    // deleted before the caret
    static constexpr uint8_t crDeleteAfter = 9;     // deleted after the caret
    static constexpr uint8_t crBlock1Begin = 10, crBlock1End = 11;
    static constexpr uint8_t crPasteBegin = 12, crPasteEnd = 13;
    static constexpr uint8_t crBlock2Begin = 14, crBlock2End = 15;
    static constexpr uint8_t crBlock3Begin = 16, crBlock3End = 17;
    static constexpr uint8_t crCaret = 18;          // caret position (swapped on replay)
    static constexpr uint8_t crSelection = 19;      // selection (swapped on replay)
    static constexpr uint8_t crDeleteAll = 22;      // the whole text deleted
    static constexpr uint8_t crPadding = 23;        // blanks added to reach a caret beyond the line end
    static constexpr uint8_t crTrimmedSpaces = 24;  // trailing white space trimmed from lines

    // Replaces the selection by Value in the active selection mode (a column insertion records
    // its pieces; nothing else is recorded).
    void SetSelText(std::string_view Value);
    // The same with undo records: the deletion of the selection and the insertion, one undo step.
    void SetSelTextExternal(std::string_view Value);
    // Deletes the selection by the active mode, then inserts Value at the caret by PasteMode.
    // AddToUndoList: the pieces of a column insertion are recorded.
    void SetSelTextPrimitive(TCodeSelectionMode PasteMode, std::string_view Value, bool AddToUndoList = true);
    // Deletes the selection with its undo record (3 when made backwards, else 4).
    void DeleteSelectionRecorded();
    // A selection that takes text (in normal mode, ends beyond the line's end select nothing).
    bool SelectionHoldsText() const;
    // Undo blocks: records written inside one block are undone together.
    void BeginUndoBlock();
    void EndUndoBlock();

    // -- Clipboard commands (through the clipboard hooks)
    bool CanPaste() const;
    // The selection as text and as the private block; a column block is copied padded.
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Text to the clipboard with the active selection mode; a refusal raises ECodeEditError.
    void SetClipboardText(const std::string& Text);
    // Inserts Text as a paste does: with a mode from a private block the text goes in as a block
    // of that mode (whole lines before the caret line for line mode), else in the selection mode;
    // one undo step framed by paste begin and end.
    void PasteText(std::string_view Text, bool HasMode = false, TCodeSelectionMode Mode = smNormal);
    // Reads a private clipboard block: at least the mode byte, a mode of 0..2; the text runs to
    // the first zero byte. False for a damaged block.
    static bool DecodeClipboardBlock(std::string_view Block, TCodeSelectionMode& Mode, std::string& Text);
    static std::string EncodeClipboardBlock(std::string_view Text, TCodeSelectionMode Mode);
    // The lines of a text split at CR LF, CR or LF (a text ending with a break ends with an
    // empty line).
    static std::vector<std::string_view> SplitTextLines(std::string_view Text);

    // RAII bracket of one command: one paint lock and, when asked, one undo block.
    class TCommandGuard {
    public:
        TCommandGuard(TCustomCodeEdit& Edit, bool UndoBlock);
        ~TCommandGuard();
        TCommandGuard(const TCommandGuard&) = delete;
        TCommandGuard& operator=(const TCommandGuard&) = delete;

    private:
        TCustomCodeEdit& FEdit;
        bool FUndoBlock;
    };

protected:
    // (UndoRedoAdded, declared with the construction, is defined with the editing commands.)
    // The editing commands (501..627, ecImeStr, ecCut, ecPaste); false for other commands.
    bool ExecuteEditCommand(TCodeEditorCommand Command, char AChar, void* Data);
    // The line store's line Index (0-based) set to Value, trimmed with eoTrimTrailingSpaces (the
    // trimmed tail is recorded by FlushTrims). Replays set lines as they are.
    void ProperSetLine(int Index, std::string_view Value);
    // Records the tails trimmed since the last flush (one record), after the records of the step.
    void FlushTrims();
    // RecordChange on the undo list, with a group break first when typing jumps elsewhere.
    void AddUndo(uint8_t Reason, const TBufferCoord& Start, const TBufferCoord& End, std::string_view Text,
                 TCodeSelectionMode Mode);
    // The two halves of SetSelTextPrimitive.
    void DeleteSelectionPrimitive();
    void InsertTextPrimitive(TCodeSelectionMode PasteMode, std::string_view Value, bool AddToUndoList);
    void InsertNormal(std::string_view Value);
    void InsertColumn(std::string_view Value, int Column, bool AddToUndoList);
    void InsertLines(std::string_view Value);
    // Typed or input-method text at the caret (padding, insert or overwrite, records).
    void InsertTypedText(std::string_view Text, bool ForceInsert = false);
    // A caret beyond its line's end: the line is padded with blanks up to it (recorded, 23), so
    // that text inserted there is undone with its padding.
    void PadLineToCaret();
    // Deletes the text between two positions of normal mode (From before To); returns it.
    std::string DeleteNormalRange(const TBufferCoord& From, const TBufferCoord& To);
    // Block begin and end collapsed onto the caret (the active selection mode kept).
    void CollapseSelection();
    // A command that edits beside a selection and drops it records the selection first, so that
    // undo gives it back.
    void RecordDroppedSelection();
    // Display column of a position in its line (tabs expanded, no wrapping).
    int ColumnOf(const TBufferCoord& P) const;
    // Column blocks take the characters that start at or right of the left column and left of
    // the right one: the first character of Line starting at or after Column (length + 1 when
    // none) is where a block's piece begins.
    int CharAtColumn(int Line, int Column) const;
    // The pieces of the column selection as its deletion removes them, joined by CR LF; Pad
    // fills each piece with blanks to the block's width.
    std::string ColumnBlockText(bool Pad) const;
    // The selected text as deleting the selection removes it (column blocks unpadded).
    std::string SelTextAsDeleted() const;
    // A block corner after its line received (Inserted) or lost the piece of a block command.
    TBufferCoord BlockShifted(TBufferCoord P, int FirstLine, std::string_view Pieces, bool Inserted,
                              TCodeSelectionMode Mode) const;
    void DoChar(char AChar);
    void DoImeStr(const char* Text);
    void DoDeleteLastChar();
    void DoDeleteChar();
    void DoDeleteWord(bool ToLineEnd);
    void DoDeleteLastWord(bool ToLineStart);
    void DoDeleteLine();
    void DoClearAll();
    void DoLineBreak(bool InsertLine);
    void DoTab();
    void DoShiftTab();
    void DoBlockIndent();
    void DoBlockUnindent();
    void DoCaseChange(TCodeEditorCommand Command);
    // Deletes [From, To) of the caret line (To may lie beyond its end) with one record from
    // (From, line) to (To, line); the caret goes to From.
    void DeleteInLine(int From, int To, uint8_t Reason);
    // Lines affected by a block command and the display column it works at.
    void BlockLines(int& FirstLine, int& LastLine, int& Column) const;
    // The display column of a block record's corners (1 outside column mode).
    int BlockColumn(const TBufferCoord& A, const TBufferCoord& B, TCodeSelectionMode Mode) const;
    // Prefix/indent units of a block: removes or inserts the pieces at a display column.
    void RemoveBlockPieces(int FirstLine, int Column, std::string_view Pieces);
    void InsertBlockPieces(int FirstLine, int Column, std::string_view Pieces);

public:
    // =========================================================================================
    // Undo replay (CodeEditUndoReplay.cpp)
    // =========================================================================================

    bool CanUndo() const;
    bool CanRedo() const;
    // Takes back one step: a group, a run of like records with eoGroupUndo, or a framed block.
    void Undo();
    void Redo();
    // Replays the newest record of one list, writing its inverse into the other.
    void UndoItem();
    void RedoItem();
    // Both lists emptied, locked and unlocked together.
    void ClearUndo();
    void LockUndo();
    void UnlockUndo();
    // Modified: False sets the saved-state mark (a group break first with eoGroupUndo).
    bool Modified() const { return FModified; }
    void SetModified(bool Value);
    // Modified := the undo list is not at its saved state.
    void UpdateModifiedStatus();

protected:
    // One replay bracket (paint lock, caret free beyond line ends, notices held back).
    class TReplay;
    // Limit, the largest char a position beyond line ends may take, raised to Line's end + 1
    // while an undo or redo is replayed.
    int ReplayLimit(int Limit, int Line) const;
    // Stores the modified flag and reports scModified when it changes.
    void StoreModified(bool Value);
    // Caret and selection as a record holds them: placed in the record's mode, whatever the
    // selection mode chosen since (which stays).
    void RestoreSelection(const TBufferCoord& Caret, const TBufferCoord& Anchor, const TBufferCoord& End,
                          TCodeSelectionMode Mode);
    // One undo (Redoing false) or redo: the group, run or framed block on top of its list.
    void Replay(bool Redoing);
    // The newest record of the undo (or redo) list replayed, its inverse written into the other.
    void ReplayItem(bool Redoing);
    // Replays of the record kinds.
    void ReplayPadding(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing);
    void ReplaceSpan(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing);
    void RestoreDeleted(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target);
    void DeleteRecorded(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target);
    void UndoLineBreak(const TCodeEditUndoItem& Item);
    void RedoLineBreak(const TCodeEditUndoItem& Item);
    void ReplayTrim(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Restore);
    void ReplayBlock(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Insert);
    void ReplayMarker(const TCodeEditUndoItem& Item, TCodeEditUndoList& Target, bool Redoing);

public:
    // =========================================================================================
    // Input: keyboard, focus, IME, edit-control methods, clipboard (CodeEditInput.cpp)
    // =========================================================================================

    // Standard control events that run before the editor's own handling of a key; a handler may
    // change the key (0 or #0: consumed).
    using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
    using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

    // -- Keyboard. Key is a virtual key (editor/CodeEditKeyTranslate.h), set to 0 when it became a
    // command; the character that the same key types is then dropped by KeyPress.
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    // A typed character (8-bit: the widget refuses characters above U+00FF with a beep).
    virtual void KeyPress(char& Key);

    // -- Focus gained and lost (commands 480 and 481 pass the command pipeline).
    void WMSetFocus();
    void WMKillFocus();

    // -- Input method: the composition's result as 8-bit text, inserted as one ecImeStr.
    // RepeatedChars: how many character messages repeating the result follow (they are dropped);
    // Qt repeats nothing, so the widget passes 0.
    void WMImeComposition(std::string_view Result, int RepeatedChars = 0);
    int ImeCount() const { return FImeCount; }

    // -- What an edit control answers, as plain methods.
    // Keys the editor takes from a dialog: arrows 1, Tab 2 (WantTabs), all keys 4 (WantReturns,
    // so that Enter reaches it), characters 128; Inherited is added.
    static constexpr int DLGC_WANTARROWS = 1;
    static constexpr int DLGC_WANTTAB = 2;
    static constexpr int DLGC_WANTALLKEYS = 4;
    static constexpr int DLGC_WANTCHARS = 128;
    int WMGetDlgCode(int Inherited = 0) const;
    // The whole text into Buffer: at most BufferSize - 1 characters and a zero; answers the count.
    int WMGetText(char* Buffer, int BufferSize) const;
    int WMGetTextLength() const;
    // Replaces the whole text by a zero-terminated string; answers -1 (a failure raises).
    int WMSetText(const char* Value);
    // Clipboard and undo messages; read-only editors ignore cut, paste and clear (answered 1).
    void WMClear();
    int WMCopy();
    int WMCut();
    int WMPaste();
    void WMUndo();

    // =========================================================================================
    // Mouse, word selection, drag and drop (CodeEditMouse.cpp)
    // =========================================================================================

    enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
    // Standard control events, run first by the mouse and drag handlers. Source of a drag: the
    // editor the text comes from (null for anything else).
    using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
    using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
    using TDragOverEvent =
        std::function<void(TObject* Sender, TCustomCodeEdit* Source, int X, int Y, TDragState State, bool& Accept)>;
    using TDragDropEvent = std::function<void(TObject* Sender, TCustomCodeEdit* Source, int X, int Y)>;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnDblClick;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;

    // -- Mouse in client pixels. Shift holds Shift/Ctrl/Alt, the buttons held (ssLeft, ssRight,
    // ssMiddle) and ssDouble on the second press of a double click, which follows DblClick.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DblClick(int X, int Y);
    // Auto-scroll of a mouse selection: the step per 100 ms tick from where the pointer is
    // outside the text area; the timer runs exactly while a step is not zero.
    void ComputeScroll(int X, int Y);
    void ScrollTimerHandler();
    int ScrollDeltaX() const { return FScrollDeltaX; }
    int ScrollDeltaY() const { return FScrollDeltaY; }
    bool ScrollTimerEnabled() const { return FScrollTimerEnabled; }
    // The pointer's shape for where it is (HostPointerPos).
    virtual void UpdateMouseCursor();
    virtual void DoOnGutterClick(TMouseButton Button, int X, int Y);
    // The control's pointer shape over the text (an I-beam by default).
    Qt::CursorShape Cursor() const { return FCursor; }
    void SetCursor(Qt::CursorShape Value) { FCursor = Value; }
    // The left button went down in the editor and has not come up (the mouse is the editor's).
    bool MouseCapture() const { return FMouseCapture; }
    void SetMouseCapture(bool Value) { FMouseCapture = Value; }

    // -- Drag and drop of text between editors.
    bool Dragging() const { return FDragging; }
    // Whether a drop of Source's selection here moves it (else copies): within one editor unless
    // Ctrl is held, from another editor when Shift is held; never out of a read-only editor.
    bool DropMovesText(const TCustomCodeEdit* Source, TShiftState Shift) const;
    // Accept: set when the drop would be taken; the caret shows where it would land.
    virtual void DragOver(TCustomCodeEdit* Source, int X, int Y, TDragState State, TShiftState Shift, bool& Accept);
    virtual void DragDrop(TCustomCodeEdit* Source, int X, int Y, TShiftState Shift);
    virtual void DragCanceled();
    // The host's drag of this editor's text ended (dropped anywhere or not).
    void EndDrag(bool Dropped);
    // Files dropped at a client point: OnDropFiles with their names.
    void WMDropFiles(const std::vector<std::string>& Files, int X, int Y);
    // The mouse was taken away (another window, a modal loop): no more auto-scroll.
    void WMCaptureChanged();

    // =========================================================================================
    // Options, property setters, marks and bookmarks (CodeEditOptions.cpp)
    // =========================================================================================

    // Undo actions kept by the undo and the redo list; a negative value changes nothing.
    int MaxUndo() const;
    void SetMaxUndo(int Value);
    // Stores; the window's frame follows (HostBorderStyleChanged).
    void SetBorderStyle(TBorderStyle Value);
    // Null clears the key bindings, otherwise they become a copy of Value's.
    void SetKeystrokes(const TCodeEditKeyStrokes* Value);
    // Copies the settings of Value.
    void SetGutter(const TCodeGutter& Value);
    void SetWordWrapGlyph(const TCodeGlyph& Value);
    void SetSelectedColor(const TCodeSelectedColor& Value);
    void SetBookMarkOptions(const TCodeBookMarkOpt& Value);
    // Referenced, not owned: the reference is cleared when the engine is destroyed.
    void SetSearchEngine(TCodeEditSearchCustom* Value);
    // Repaints the right edge's strip.
    void SetRightEdgeColor(TColor Value);
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }

    // -- Focus: controls registered here take the focus in place of the editor, the most
    // recently registered first (opaque to the core; the widget's are QWidgets).
    void AddFocusControl(void* Control);
    void RemoveFocusControl(void* Control);
    int FocusControlCount() const { return static_cast<int>(FFocusList.size()); }
    // The editor's focus request: the last registered focus control, or the editor itself.
    void SetFocus();

    // -- Key bindings stored as differences from the defaults: one binding a line in the form
    // of TCodeEditKeyStrokes::WriteBindings. Writing them is wanted only when the bindings
    // differ from the defaults.
    bool KeystrokesDifferFromDefaults() const;
    // The bindings the editor has and the defaults have not (same shortcuts and command).
    std::string AddedKeystrokes() const;
    // The default bindings the editor does not have.
    std::string RemovedKeystrokes() const;
    // Reading: added bindings are appended; for each removed binding the editor's binding with
    // the same two shortcuts is deleted when its command is the same. A stream that does not
    // read raises ECodeKeyError and changes nothing.
    void ReadAddedKeystrokes(std::string_view Data);
    void ReadRemovedKeystrokes(std::string_view Data);

    // -- Repaints a mark needs when it changes on its line (gutter and text).
    void InvalidateMarkLine(int Line);

protected:
    // The search engine is going: the reference is dropped.
    void SearchEngineFreed(TObject* Sender);
    // Host hooks of the options: the frame follows BorderStyle; a registered focus control
    // takes the focus.
    virtual void HostBorderStyleChanged() {}
    virtual void HostFocusControl(void* /*Control*/) {}

public:
    // =========================================================================================
    // Plug-ins and hooked command handlers (CodeEditPlugins.cpp)
    // =========================================================================================

    using THookedCommandHandler = TMethod<void(TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*)>;
    // Adds a handler called before and after every command (nothing for an empty reference or
    // one already registered).
    void RegisterCommandHandler(const THookedCommandHandler& AHandler, void* AHandlerData);
    // Removes the most recently registered entry of the handler.
    void UnregisterCommandHandler(const THookedCommandHandler& AHandler);
    int HookedCommandHandlerCount() const
    {
        return FHookedCommandHandlers ? static_cast<int>(FHookedCommandHandlers->size()) : 0;
    }
    // Paint-and-line plug-ins (not owned; a plug-in removes itself before it goes).
    void AddPlugin(TCodeEditPlugin* APlugin);
    void RemovePlugin(TCodeEditPlugin* APlugin);
    int PluginCount() const { return FPlugins ? static_cast<int>(FPlugins->size()) : 0; }
    // Whoever keeps a reference to the editor hears of its end through these, before it goes.
    void FreeNotification(const TMethod<void(TObject*)>& AHandler) { FFreeNotifier.Add(AHandler); }
    void RemoveFreeNotification(const TMethod<void(TObject*)>& AHandler) { FFreeNotifier.Remove(AHandler); }

    // =========================================================================================
    // Search and replace (CodeEditSearchReplace.cpp)
    // =========================================================================================

    // Walks the lines for the hits of ASearch through SearchEngine: from the caret (or the
    // scope's edge with soEntireScope), backwards with soBackwards, inside the selection with
    // soSelectedOnly. Without soReplace/soReplaceAll the first hit is selected; soReplace
    // replaces one hit, soReplaceAll every hit as one undo step; soPrompt asks OnReplaceText
    // before each. When the selection is a hit of ASearch, a replacement starts with it.
    // Answers the number of hits handled (0 for an empty ASearch). Raises ECodeEditError "No
    // search engine has been assigned", and refuses a replacement holding a line break.
    int SearchReplace(const std::string& ASearch, const std::string& AReplace, TCodeSearchOptions AOptions);

protected:
    virtual void DoOnReplaceText(const std::string& ASearch, const std::string& AReplace, int Line, int Column,
                                 TCodeReplaceAction& Action);
    // Whether the selection is exactly one hit of the engine's pattern (the engine set up).
    bool SelectionIsSearchHit();
    // Shows a hit the way the search does: its line centred, the hit selected, the caret at
    // its end (or at its start going backwards).
    void SelectSearchHit(const TBufferCoord& HitStart, const TBufferCoord& HitEnd, bool Backwards);

public:

protected:
    // =========================================================================================
    // State of the control, in the order of its data model
    // =========================================================================================
    bool FShowCaretUnfocused = false;
    TBufferCoord FBlockBegin{1, 1};
    TBufferCoord FBlockEnd{1, 1};
    int FCaretX = 1;
    int FLastCaretX = 1;
    int FCaretY = 1;
    int FCharsInWindow = 0;
    int FCharWidth = 0;
    TFont FInternalFont;
    int FImeCount = 0;
    bool FMBCSStepAside = false;
    bool FInsertMode = true;
    TCodeEditStringList* FLines = nullptr;
    std::unique_ptr<TCodeEditStringList> FOwnLines;
    std::unique_ptr<TCodeEditUndoList> FOwnUndoList;
    std::unique_ptr<TCodeEditUndoList> FOwnRedoList;
    int FLinesInWindow = 0;
    int FLeftChar = 1;
    int FMaxScrollWidth = 1024;
    int FPaintLock = 0;
    bool FReadOnly = false;
    int FRightEdge = 80;
    TColor FRightEdgeColor = clSilver;
    TColor FScrollHintColor = clInfoBk;
    TScrollHintFormat FScrollHintFormat = shfTopLineOnly;
    TScrollStyle FScrollBars = ssBoth;
    int FLineHeight = 0;
    int FTextOffset = 0;
    int FTopLine = 1;
    TCodeCustomHighlighter* FHighlighter = nullptr;
    std::unique_ptr<TCodeSelectedColor> FSelectedColor;
    TColor FActiveLineColor = clNone;
    TCodeEditUndoList* FUndoList = nullptr;
    TCodeEditUndoList* FRedoList = nullptr;
    TCodeEditMark* FBookMarks[10] = {};
    int FMouseDownX = 0;
    int FMouseDownY = 0;
    std::unique_ptr<TCodeBookMarkOpt> FBookMarkOptions;
    TBorderStyle FBorderStyle = bsSingle;
    bool FHideSelection = false;
    int FWheelAccumulator = 0;
    TCodeEditCaretType FOverwriteCaret = ctBlock;
    TCodeEditCaretType FInsertCaret = ctVerticalLine;
    QPoint FCaretOffset{0, 0};
    std::unique_ptr<TCodeEditKeyStrokes> FKeystrokes;
    std::unique_ptr<TCodeEditMarkList> FMarkList;
    int FExtraLineSpacing = 0;
    TCodeSelectionMode FSelectionMode = smNormal;
    TCodeSelectionMode FActiveSelectionMode = smNormal;
    bool FWantReturns = true;
    bool FWantTabs = false;
    std::unique_ptr<TCodeWordWrapPlugin> FWordWrapPlugin;
    std::unique_ptr<TCodeGlyph> FWordWrapGlyph;
    // Cleared when read back as a position that is not at a row start (see DisplayXY).
    mutable bool FCaretAtEOL = false;
    std::unique_ptr<TCodeGutter> FGutter;
    int FTabWidth = 8;
    std::unique_ptr<TheTextDrawer> FTextDrawer;
    QRect FPendingRect;
    TCodeStateFlags FStateFlags;
    TCodeEditorOptions FOptions = CodeEditDefaultOptions();
    TCodeStatusChanges FStatusChanges;
    TCodeEditSearchCustom* FSearchEngine = nullptr;
    std::unique_ptr<TCodeEditKbdHandler> FKbdHandler;
    // Controls that take the focus instead of the editor (opaque to the core).
    std::vector<void*> FFocusList;
    // Created on first registration.
    std::unique_ptr<std::vector<TCodeEditPlugin*>> FPlugins;
    std::unique_ptr<std::vector<THookedCommandHandlerEntry>> FHookedCommandHandlers;
    // Auto-scroll timer of a mouse selection: enabled flag and interval (the host runs it).
    bool FScrollTimerEnabled = false;
    int FScrollTimerInterval = 100;
    int FScrollDeltaX = 0;
    int FScrollDeltaY = 0;
    bool FShowSpecialChars = false;
    int FPaintTransientLock = 0;
    bool FIsScrolling = false;
    // The shared buffer's own handlers, kept while this editor shares it.
    struct TSavedBufferHandlers {
        TNotifyEvent OnChange, OnChanging, OnCleared;
        TStringListChangeEvent OnDeleted, OnInserted, OnReplaced;
        TNotifyEvent OnUndoAdded, OnRedoAdded;
    } FSavedHandlers;
    TCustomCodeEdit* FChainedEditor = nullptr;
    int FGutterWidth = 0;
    std::unique_ptr<TCodeInternalImage> FInternalImages;

    // Beyond the data model: the control's font and colour, the range watermark (ranges of
    // lines 0 .. FRangesValidThrough - 1 are valid), the edit revision (keys the long-line
    // cache) and the painter in use during Paint.
    TFont FFont;
    TColor FColor = clWindow;
    int FRangesValidThrough = 0;
    // Lines FRangesKeptFrom .. FRangesKeptTo - 1, past the watermark, whose stored states were
    // valid before lines above them changed; each still follows from the one before it, so a
    // scan that finds one of them unchanged needs to go no further than their end.
    int FRangesKeptFrom = 0;
    int FRangesKeptTo = 0;
    uint64_t FRevision = 0;
    QPainter* FPaintCanvas = nullptr;
    // Caret geometry as last created and placed.
    QSize FCaretSize;
    bool FScrollHintShown = false;

    // The last few long lines painted or scanned, the newest last.
    std::vector<std::unique_ptr<TLongLineCache>> FLongLines;
    bool FScanningRanges = false;
    class TRangeScan;
    // Scratch buffers of painting (kept to avoid allocations per row).
    std::vector<TTokenRun> FTokenScratch;
    std::string FCellScratch;
    std::vector<int64_t> FColScratch;

    // -- Commands state (commands engineer)
    // First key of a possible chord (0: none) and its shift state.
    uint16_t FLastKey = 0;
    TShiftState FLastShiftState;
    bool FModified = false;
    // Undo or redo replay in progress: no trimming, no recording, one change notice at the end.
    int FReplaying = 0;
    bool FReplayChanged = false;
    // Trailing white space trimmed by ProperSetLine and not yet recorded: line (0-based), the
    // length kept, the tail removed; in the order trimmed.
    struct TTrimmedTail {
        int Line;
        int Kept;
        std::string Tail;
    };
    std::vector<TTrimmedTail> FPendingTrims;
    // Where the last insertion of the selection-text primitive ended (the caret may have been
    // held back at a trimmed line's end).
    TBufferCoord FInsertEnd{1, 1};

    // -- Input state (input engineer)
    bool FMouseCapture = false;
    bool FDragging = false;
    Qt::CursorShape FCursor = Qt::IBeamCursor;

protected:
    // -- Host hooks of input (the widget answers them; a core without a window has no pointer).
    // The pointer in client pixels and the modifier keys held now.
    virtual QPoint HostPointerPos() const { return QPoint(); }
    virtual TShiftState HostShiftState() const { return TShiftState(); }
    // The distance in pixels the pointer must move with the button down before a drag begins.
    virtual int HostDragThreshold() const { return 4; }
    // Starts dragging the selected text; the host calls EndDrag when the drag is over.
    virtual void HostBeginDrag() {}
    // Gives the window the keyboard focus.
    virtual void HostSetFocus() {}

    // -- Options and plug-ins state
    // Runs when the editor goes: references it holds to other objects' notices are taken back.
    struct TOnDestroy {
        std::function<void()> Run;
        ~TOnDestroy()
        {
            if (Run) Run();
        }
    } FDropReferences{[this] { SetSearchEngine(nullptr); }};
    // Declared last, so it is destroyed first: holders hear of the editor's end while its
    // parts are all still there.
    TCodeFreeNotifier FFreeNotifier{this};

    friend class TCodeEditMark;
};
