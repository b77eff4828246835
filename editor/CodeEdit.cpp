// The editor control's state: construction and destruction, properties and their setters, the
// update lock with its deferred work, status changes, the line-store notices, the highlighter's
// range states (scanned lazily behind a watermark) and the marks' data.
#include "editor/CodeEdit.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <climits>

// ---- Marks

TCustomCodeEdit* TCodeEditMark::Edit() const
{
    // A mark reports its editor only while that editor's mark list still holds it. A mark that was
    // extracted, or never added, yields null even when FEdit is set.
    if (FEdit && FEdit->FMarkList && FEdit->FMarkList->Contains(this)) return FEdit;
    return nullptr;
}

bool TCodeEditMarkList::Contains(const TCodeEditMark* Mark) const
{
    // Matches by pointer identity and walks the whole list, so the cost grows with the number of
    // marks.
    return std::any_of(FItems.begin(), FItems.end(), [Mark](const auto& m) { return m.get() == Mark; });
}

// Takes ownership of the mark and returns its index, which is the last slot. A null item is
// rejected with -1 and sends no change notice.
int TCodeEditMarkList::Add(std::unique_ptr<TCodeEditMark> Item)
{
    if (!Item) return -1;
    FItems.push_back(std::move(Item));
    Changed();
    return Count() - 1;
}

void TCodeEditMarkList::Delete(int Index)
{
    // at() throws std::out_of_range for a bad index before anything changes. The item is moved out
    // first, so it is destroyed when this function returns, after the erase and the change notice.
    auto owned = std::move(FItems.at(static_cast<std::size_t>(Index)));
    FItems.erase(FItems.begin() + Index);
    Changed();
}

// Gives ownership back to the caller after a change notice. When the item is not in the list,
// returns null and sends no notice.
std::unique_ptr<TCodeEditMark> TCodeEditMarkList::Extract(TCodeEditMark* Item)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == Item) {
            auto owned = std::move(*it);
            FItems.erase(it);
            Changed();
            return owned;
        }
    return nullptr;
}

void TCodeEditMarkList::Clear()
{
    // Clearing an empty list sends no change notice.
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void TCodeEditMarkList::Changed()
{
    if (OnChange) OnChange(this);
}

// ---- Construction

TCustomCodeEdit::TCustomCodeEdit()
{
    // The editor starts on its own line store. FLines may later point at a shared store while
    // FOwnLines keeps this one alive; the rest of the code reads and writes through FLines.
    FOwnLines = std::make_unique<TCodeEditStringList>();
    FLines = FOwnLines.get();
    HookLines(*FLines);

    // Undo and redo follow the same split: FUndoList and FRedoList are used everywhere, while the
    // FOwn pointers own the lists.
    FOwnUndoList = std::make_unique<TCodeEditUndoList>();
    FOwnUndoList->OnItemAdded = [this](TObject* Sender) { UndoRedoAdded(Sender); };
    FUndoList = FOwnUndoList.get();
    FOwnRedoList = std::make_unique<TCodeEditUndoList>();
    FOwnRedoList->OnItemAdded = [this](TObject* Sender) { UndoRedoAdded(Sender); };
    FRedoList = FOwnRedoList.get();

    FActiveLineColor = clNone;
    FSelectedColor = std::make_unique<TCodeSelectedColor>();
    FSelectedColor->OnChange = [this](TObject*) { InvalidateSelection(); };
    FBookMarkOptions = std::make_unique<TCodeBookMarkOpt>(this);
    FBookMarkOptions->OnChange = [this](TObject*) { InvalidateGutter(); };
    FRightEdge = 80;
    FGutter = std::make_unique<TCodeGutter>();
    FGutter->OnChange = [this](TObject*) { GutterChanged(); };
    FGutterWidth = FGutter->Width();
    FWordWrapGlyph = std::make_unique<TCodeGlyph>("CodeEditWrapped", clLime);
    FWordWrapGlyph->OnChange = [this](TObject*) { InvalidateGutter(); };
    // Gutter width plus 2, the same offset SetGutterWidth gives when FLeftChar is 1.
    FTextOffset = FGutterWidth + 2;
    FColor = clWindow;

    QFont internal(QStringLiteral("Courier New"));
    internal.setPointSize(10);
    internal.setStyleHint(QFont::Monospace);
    internal.setFixedPitch(true);
    // Until SetFont is called, FFont and FInternalFont hold the same fixed-pitch font.
    FInternalFont = TFont(internal, clWindowText);
    FTextDrawer = std::make_unique<TheTextDrawer>(TFontStyles{fsBold}, FInternalFont);
    FFont = FInternalFont;

    FInsertMode = true;
    FMaxScrollWidth = 1024;
    FScrollBars = ssBoth;
    FBorderStyle = bsSingle;
    FInsertCaret = ctVerticalLine;
    FOverwriteCaret = ctBlock;
    FSelectionMode = smNormal;
    FActiveSelectionMode = smNormal;
    FKbdHandler = std::make_unique<TCodeEditKbdHandler>();
    FKeystrokes = std::make_unique<TCodeEditKeyStrokes>(this);
    FMarkList = std::make_unique<TCodeEditMarkList>(this);
    FMarkList->OnChange = [this](TObject*) { InvalidateGutter(); };
    SetDefaultKeystrokes();
    FRightEdgeColor = clSilver;
    FImeCount = 0;
    FWantReturns = true;
    FWantTabs = false;
    FTabWidth = 8;
    // The store gets the editor's tab width, so expanded line lengths agree with the view.
    FLines->SetTabWidth(FTabWidth);
    FLeftChar = 1;
    FTopLine = 1;
    FCaretX = FLastCaretX = FCaretY = 1;
    FBlockBegin = FBlockEnd = BufferCoord(1, 1);
    FOptions = CodeEditDefaultOptions();
    FShowSpecialChars = FOptions.Contains(eoShowSpecialChars);
    FScrollTimerEnabled = false;
    FScrollTimerInterval = 100;
    FScrollHintColor = clInfoBk;
    FScrollHintFormat = shfTopLineOnly;
    // Runs last, once the font, the drawer and the spacing are all set, because it measures the
    // character cell from them.
    FontChanged();
}

TCustomCodeEdit::~TCustomCodeEdit()
{
    // The highlighter is detached first, so its notices no longer reach the editor.
    // UnHookTextBuffer then gives a shared store back its own handlers, and only after that are
    // the own lines unhooked.
    SetHighlighter(nullptr);
    UnHookTextBuffer();
    UnhookLines(*FOwnLines);
    // These lambdas capture this, so each owned object's callback is cleared before the editor's
    // members are destroyed.
    FOwnUndoList->OnItemAdded = nullptr;
    FOwnRedoList->OnItemAdded = nullptr;
    FSelectedColor->OnChange = nullptr;
    FBookMarkOptions->OnChange = nullptr;
    FGutter->OnChange = nullptr;
    FWordWrapGlyph->OnChange = nullptr;
    FMarkList->OnChange = nullptr;
    // The word wrap plugin is released here, while the rest of the editor still exists.
    FWordWrapPlugin.reset();
}

void TCustomCodeEdit::SetDefaultKeystrokes()
{
    FKeystrokes->LoadDefaults();
}

void TCustomCodeEdit::HookLines(TCodeEditStringList& List)
{
    // Every handler forwards to this editor and captures this, so UnhookLines must run before the
    // editor goes.
    List.OnChange = [this](TObject* Sender) { LinesChanged(Sender); };
    List.OnChanging = [this](TObject* Sender) { LinesChanging(Sender); };
    List.OnLinesCleared = [this](TObject* Sender) { ListCleared(Sender); };
    List.OnLinesDeleted = [this](TObject* Sender, int Index, int Count) { ListDeleted(Sender, Index, Count); };
    List.OnLinesInserted = [this](TObject* Sender, int Index, int Count) { ListInserted(Sender, Index, Count); };
    List.OnLinesReplaced = [this](TObject* Sender, int Index, int Count) { ListReplaced(Sender, Index, Count); };
}

void TCustomCodeEdit::UnhookLines(TCodeEditStringList& List)
{
    List.OnChange = nullptr;
    List.OnChanging = nullptr;
    List.OnLinesCleared = nullptr;
    List.OnLinesDeleted = nullptr;
    List.OnLinesInserted = nullptr;
    List.OnLinesReplaced = nullptr;
}

void TCustomCodeEdit::UnHookTextBuffer()
{
    // The chained editor reference is cleared in every case; on the own store nothing else is
    // done.
    FChainedEditor = nullptr;
    if (FLines == FOwnLines.get()) return;
    const bool wrap = WordWrap();
    // Word wrap is turned off around the swap and back on at the end, so wrapping is rebuilt for
    // the own store.
    if (wrap) SetWordWrap(false);
    // Give the shared store and lists back their own handlers.
    FLines->OnChange = FSavedHandlers.OnChange;
    FLines->OnChanging = FSavedHandlers.OnChanging;
    FLines->OnLinesCleared = FSavedHandlers.OnCleared;
    FLines->OnLinesDeleted = FSavedHandlers.OnDeleted;
    FLines->OnLinesInserted = FSavedHandlers.OnInserted;
    FLines->OnLinesReplaced = FSavedHandlers.OnReplaced;
    FUndoList->OnItemAdded = FSavedHandlers.OnUndoAdded;
    FRedoList->OnItemAdded = FSavedHandlers.OnRedoAdded;
    // The saved handlers are copied back first and then emptied, so a later hook starts from
    // nothing.
    FSavedHandlers = {};
    FLines = FOwnLines.get();
    FUndoList = FOwnUndoList.get();
    FRedoList = FOwnRedoList.get();
    FRangesValidThrough = 0;
    FRangesKeptFrom = FRangesKeptTo = 0;
    ++FRevision;
    Invalidate();
    if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) {
        const int longest = FLines->MaxExpandedLength();
        // This can only raise the maximum scroll width, never lower it.
        if (longest > FMaxScrollWidth) SetMaxScrollWidth(longest);
    }
    UpdateScrollBars();
    if (wrap) SetWordWrap(true);
}

// ---- Properties

void TCustomCodeEdit::SetLines(const TCodeEditStringList& Value)
{
    // Assigning the current store to itself does nothing.
    if (&Value == FLines) return;
    FLines->Assign(Value);
}

void TCustomCodeEdit::SetLines(const std::vector<std::string>& Value)
{
    FLines->Assign(Value);
}

void TCustomCodeEdit::SetFont(const TFont& Value)
{
    // QFontInfo describes the font that was actually matched, so a fixed-pitch request that
    // resolves to a proportional face is also caught.
    const QFontInfo info(Value);
    if (!info.fixedPitch()) {
        // A proportional font: keep its name, size, style and colour, drawn in fixed cells.
        TFont fixed(Value, Value.Color);
        fixed.setFixedPitch(true);
        fixed.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        FInternalFont = fixed;
        FFont = FInternalFont;
    } else {
        FFont = Value;
    }
    FontChanged();
    // Gutter width depends on character width while line numbers are shown.
    if (FGutter->ShowLineNumbers()) GutterChanged();
}

void TCustomCodeEdit::SetColor(TColor Value)
{
    if (FColor == Value) return;
    FColor = Value;
    Invalidate();
}

void TCustomCodeEdit::FontChanged()
{
    RecalcCharExtent();
    SizeOrFontChanged(true);
}

void TCustomCodeEdit::SetActiveLineColor(TColor Value)
{
    if (FActiveLineColor == Value) return;
    FActiveLineColor = Value;
    InvalidateLine(FCaretY);
}

void TCustomCodeEdit::SetExtraLineSpacing(int Value)
{
    if (FExtraLineSpacing == Value) return;
    FExtraLineSpacing = Value;
    FontChanged();
}

void TCustomCodeEdit::SetHideSelection(bool Value)
{
    if (FHideSelection == Value) return;
    FHideSelection = Value;
    InvalidateSelection();
}

void TCustomCodeEdit::SetHighlighter(TCodeCustomHighlighter* Value)
{
    if (FHighlighter == Value) return;
    if (FHighlighter) {
        FHighlighter->RemoveChangeHandler({this, &TCustomCodeEdit::HighlighterAttrChanged});
        FHighlighter->RemoveFreeNotification({this, &TCustomCodeEdit::HighlighterFreed});
    }
    FHighlighter = Value;
    if (FHighlighter) {
        FHighlighter->FreeNotification({this, &TCustomCodeEdit::HighlighterFreed});
        FHighlighter->AddChangeHandler({this, &TCustomCodeEdit::HighlighterAttrChanged});
    }
    HighlighterReplaced();
}

void TCustomCodeEdit::HighlighterReplaced()
{
    // Long-line caches hold runs from the old highlighter, so they are dropped along with the
    // range states.
    FLongLines.clear();
    ++FRevision;
    ScanRanges();
    // Font-dependent sizes follow the styles the highlighter uses.
    RecalcCharExtent();
    SizeOrFontChanged(true);
    Invalidate();
}

void TCustomCodeEdit::HighlighterFreed(TObject* Sender)
{
    // Notices about any other object are ignored.
    if (Sender != FHighlighter) return;
    // The highlighter is going: drop the reference without touching it further.
    FHighlighter = nullptr;
    HighlighterReplaced();
}

void TCustomCodeEdit::HighlighterAttrChanged(TObject* Sender)
{
    RecalcCharExtent();
    ++FRevision;
    FLongLines.clear();
    // Ranges are scanned again lazily, so no update bracket of the line store is needed (it
    // would also collapse the selection).
    if (!Sender || dynamic_cast<TCodeCustomHighlighter*>(Sender))
        ScanRanges();
    else
        Invalidate();
    SizeOrFontChanged(true);
}

void TCustomCodeEdit::SetInsertCaret(TCodeEditCaretType Value)
{
    if (FInsertCaret == Value) return;
    FInsertCaret = Value;
    InitializeCaret();
}

void TCustomCodeEdit::SetOverwriteCaret(TCodeEditCaretType Value)
{
    if (FOverwriteCaret == Value) return;
    FOverwriteCaret = Value;
    InitializeCaret();
}

void TCustomCodeEdit::SetInsertMode(bool Value)
{
    if (FInsertMode == Value) return;
    FInsertMode = Value;
    InitializeCaret();
    StatusChanged({scInsertMode});
}

void TCustomCodeEdit::SetReadOnly(bool Value)
{
    if (FReadOnly == Value) return;
    FReadOnly = Value;
    StatusChanged({scReadOnly});
}

void TCustomCodeEdit::SetMaxScrollWidth(int Value)
{
    // Clamped to the range 1 to INT_MAX-1; for example, 0 becomes 1.
    Value = std::clamp(Value, 1, INT_MAX - 1);
    if (FMaxScrollWidth == Value) return;
    FMaxScrollWidth = Value;
    // The width only affects the scroll bars when scrolling past the line end is on.
    if (FOptions.Contains(eoScrollPastEol)) UpdateScrollBars();
}

void TCustomCodeEdit::SetOptions(TCodeEditorOptions Value)
{
    if (FOptions == Value) return;
    const TCodeEditorOptions old = FOptions;
    // The paint lock defers caret and status work until DecPaintLock at the end.
    IncPaintLock();
    // Re-clamp the view by the old rules before they change.
    if (!old.Contains(eoScrollPastEol)) SetLeftChar(FLeftChar);
    if (!old.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
    FOptions = Value;
    // The caret takes the new rules.
    const TBufferCoord caret = CaretXY();
    // Setting the caret to its own position makes it clamp under the new options.
    SetCaretXYEx(false, caret);
    if (FOptions.Contains(eoScrollPastEol)) {
        const TBufferCoord b = BlockBegin(), e = BlockEnd();
        SetBlockBegin(b);
        SetBlockEnd(e);
    }
    const bool special = FOptions.Contains(eoShowSpecialChars);
    if (special != old.Contains(eoShowSpecialChars)) {
        FShowSpecialChars = special;
        Invalidate();
    }
    // Only these four options affect the scroll bars. Toggling eoAutoIndent alone, for example,
    // leaves them untouched.
    const TCodeEditorOptions scrollOptions{eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEof, eoScrollPastEol};
    if (!((old * scrollOptions) == (FOptions * scrollOptions))) UpdateScrollBars();
    DecPaintLock();
}

void TCustomCodeEdit::SetRightEdge(int Value)
{
    if (FRightEdge == Value) return;
    FRightEdge = Value;
    Invalidate();
}

void TCustomCodeEdit::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    UpdateScrollBars();
    Invalidate();
}

void TCustomCodeEdit::SetTabWidth(int Value)
{
    // Clamped to the range 1 to 256; for example, 0 becomes 1 and 300 becomes 256.
    Value = std::clamp(Value, 1, 256);
    if (FTabWidth == Value) return;
    FTabWidth = Value;
    FLines->SetTabWidth(Value);
    FLongLines.clear();
    ++FRevision;
    // Tabs change each line's display width, so wrapping and the long-line caches are rebuilt.
    if (FWordWrapPlugin) FWordWrapPlugin->DisplayChanged();
    Invalidate();
    UpdateScrollBars();
}

void TCustomCodeEdit::SetShowCaretUnfocused(bool Value)
{
    if (FShowCaretUnfocused == Value) return;
    FShowCaretUnfocused = Value;
    InitializeCaret();
}

TCodeEditMark* TCustomCodeEdit::BookMark(int Index) const
{
    // Ten bookmark slots, 0 to 9; any other index yields null.
    if (Index < 0 || Index > 9) return nullptr;
    return FBookMarks[Index];
}

std::string TCustomCodeEdit::LineText() const
{
    // FCaretY is 1-based and the store is 0-based. A caret outside the text yields an empty
    // string.
    if (FCaretY >= 1 && FCaretY <= FLines->Count()) return FLines->Get(FCaretY - 1);
    return std::string();
}

void TCustomCodeEdit::SetLineText(std::string_view Value)
{
    // With the caret outside the text, nothing is written.
    if (FCaretY >= 1 && FCaretY <= FLines->Count()) FLines->Put(FCaretY - 1, Value);
}

std::string TCustomCodeEdit::Text() const
{
    return FLines->GetTextStr();
}

void TCustomCodeEdit::DoChange()
{
    if (OnChange) OnChange(this);
}

// ---- Update lock and status

void TCustomCodeEdit::IncPaintLock()
{
    ++FPaintLock;
}

void TCustomCodeEdit::DecPaintLock()
{
    // An unbalanced decrement is ignored, so the count never goes below zero.
    if (FPaintLock <= 0) return;
    // Deferred work runs only when the outermost lock is released and a window handle exists;
    // otherwise the flags and changes wait for a later call.
    if (--FPaintLock > 0 || !HandleAllocated()) return;
    if (FStateFlags.Contains(TCodeStateFlag::ScrollBarsStale)) UpdateScrollBars();
    if (WordWrap() && (FStatusChanges.Contains(scCaretX) || FStatusChanges.Contains(scCaretY)) &&
        FCharsInWindow >= 1) {
        // Keep the caret inside its wrapped row.
        const TDisplayCoord d = DisplayXY();
        // For example, with 40 columns in the window the caret at display column 45 is past column
        // 41. An end-of-line caret just loses that flag; after a line change the caret is snapped
        // to column 41 of its row.
        if (d.Column > FCharsInWindow + 1) {
            if (FCaretAtEOL) {
                FCaretAtEOL = false;
            } else if (FStatusChanges.Contains(scCaretY)) {
                const TBufferCoord p = DisplayToBufferPos(DisplayCoord(FCharsInWindow + 1, d.Row));
                FCaretX = p.Char;
                FStatusChanges += {scCaretX};
                FStateFlags += {TCodeStateFlag::CaretMoved};
                UpdateLastCaretX();
            }
        }
    }
    if (FStateFlags.Contains(TCodeStateFlag::CaretMoved)) UpdateCaret();
    if (!FStatusChanges.Empty()) DoOnStatusChange(FStatusChanges);
}

void TCustomCodeEdit::StatusChanged(TCodeStatusChanges AChanges)
{
    FStatusChanges += AChanges;
    // Under a paint lock, changes accumulate and DecPaintLock delivers them together.
    if (FPaintLock == 0) DoOnStatusChange(FStatusChanges);
}

void TCustomCodeEdit::DoOnStatusChange(TCodeStatusChanges Changes)
{
    // Without a handler the changes keep accumulating for the first one assigned.
    if (OnStatusChange) {
        OnStatusChange(this, Changes);
        FStatusChanges = {};
    }
}

// ---- Font metrics and gutter

void TCustomCodeEdit::RecalcCharExtent()
{
    // The slot index is bold times 2 plus italic; for example, bold and italic give 3, which
    // matches kCombinations[3].
    static constexpr TFontStyles kCombinations[4] = {{}, {fsItalic}, {fsBold}, {fsBold, fsItalic}};
    bool used[4] = {false, false, false, false};
    auto mark = [&used](TFontStyles style) {
        const bool bold = style.Contains(fsBold), italic = style.Contains(fsItalic);
        used[(bold ? 2 : 0) + (italic ? 1 : 0)] = true;
    };
    bool hasAttributes = false;
    if (FHighlighter && FHighlighter->AttributeCount() > 0) {
        hasAttributes = true;
        for (int i = 0; i < FHighlighter->AttributeCount(); ++i)
            if (auto* a = FHighlighter->Attribute(i)) mark(a->Style());
    }
    // Without highlighter attributes, only the font's own style is measured.
    if (!hasAttributes) mark(FFont.Style());
    FLineHeight = 0;
    FCharWidth = 0;
    FTextDrawer->SetBaseFont(FFont);
    // Line height and character width are maxima over the used styles, so a cell fits text in any
    // of them.
    for (int i = 0; i < 4; ++i) {
        if (!used[i]) continue;
        FTextDrawer->SetBaseStyle(kCombinations[i]);
        FLineHeight = std::max(FLineHeight, FTextDrawer->CharHeight());
        FCharWidth = std::max(FCharWidth, FTextDrawer->CharWidth());
    }
    // Extra spacing is added once, after the maximum is taken.
    FLineHeight += FExtraLineSpacing;
}

void TCustomCodeEdit::GutterChanged()
{
    if (FGutter->ShowLineNumbers() && FGutter->AutoSize()) FGutter->AutoSizeDigitCount(FLines->Count());
    int width;
    if (FGutter->UseFontStyle() && FGutter->ShowLineNumbers()) {
        // The gutter font is set only to measure it, then the editor font is restored for later
        // measurements.
        FTextDrawer->SetBaseFont(FGutter->Font());
        width = FGutter->RealGutterWidth(FTextDrawer->CharWidth());
        FTextDrawer->SetBaseFont(FFont);
    } else {
        width = FGutter->RealGutterWidth(FCharWidth);
    }
    if (width != FGutterWidth)
        SetGutterWidth(width);
    else
        InvalidateGutter();
}

void TCustomCodeEdit::SetGutterWidth(int Value)
{
    // A negative width becomes 0.
    Value = std::max(Value, 0);
    if (FGutterWidth == Value) return;
    FGutterWidth = Value;
    // Offset by the columns scrolled off to the left. For example, gutter 30, cell 8 and FLeftChar
    // 3 give 30 + 2 - 16 = 16.
    FTextOffset = FGutterWidth + 2 - (FLeftChar - 1) * FCharWidth;
    if (HandleAllocated()) {
        // Before a font is measured the cell width is 0: no columns fit yet.
        FCharsInWindow = FCharWidth > 0 ? std::max(ClientWidth() - FGutterWidth - 2, 0) / FCharWidth : 0;
        if (FWordWrapPlugin) FWordWrapPlugin->DisplayChanged();
        UpdateScrollBars();
        Invalidate();
    }
}

// ---- Line-store notices

void TCustomCodeEdit::LinesChanging(TObject*)
{
    // A range scan brackets the store with BeginUpdate and EndUpdate, so its notices are ignored
    // here.
    if (FScanningRanges) return;
    FStateFlags += {TCodeStateFlag::LinesChanging};
}

void TCustomCodeEdit::LinesChanged(TObject*)
{
    if (FScanningRanges) return;
    FStateFlags -= {TCodeStateFlag::LinesChanging};
    if (!HandleAllocated()) return;
    UpdateScrollBars();
    // Collapse the selection onto the caret, keeping the active mode.
    const TCodeSelectionMode mode = FActiveSelectionMode;
    // Setting the block begin to the caret collapses the selection, which also resets the active
    // mode; that is why the mode is saved and put back.
    SetBlockBegin(CaretXY());
    FActiveSelectionMode = mode;
    // The pending area is repainted once and then forgotten.
    if (!FPendingRect.isEmpty()) InvalidateRect(FPendingRect, false);
    FPendingRect = QRect();
    if (FGutter->ShowLineNumbers() && FGutter->AutoSize()) FGutter->AutoSizeDigitCount(FLines->Count());
    // Re-clamps the top line for the new line count when scrolling past the end is off.
    if (!FOptions.Contains(eoScrollPastEof)) SetTopLine(FTopLine);
}

void TCustomCodeEdit::ListCleared(TObject*)
{
    ++FRevision;
    FLongLines.clear();
    FRangesValidThrough = 0;
    FRangesKeptFrom = FRangesKeptTo = 0;
    if (FWordWrapPlugin) FWordWrapPlugin->Reset();
    FUndoList->Clear();
    FRedoList->Clear();
    FPendingRect = QRect();
    Invalidate();
    FCaretX = FCaretY = 1;
    FLastCaretX = 1;
    FBlockBegin = FBlockEnd = BufferCoord(1, 1);
    FCaretAtEOL = false;
    FTopLine = 1;
    FLeftChar = 1;
    FTextOffset = FGutterWidth + 2;
    // DecPaintLock acts on these flags, while StatusChanged reports everything now or once the
    // lock is released.
    FStateFlags += {TCodeStateFlag::CaretMoved, TCodeStateFlag::ScrollBarsStale};
    StatusChanged({scAll});
}

void TCustomCodeEdit::ListDeleted(TObject*, int Index, int Count)
{
    ++FRevision;
    FLongLines.clear();
    // Ranges of the lines after the deleted ones start from another line now; those that were
    // valid are kept to end a later scan early.
    if (Index < FRangesValidThrough) {
        FRangesKeptFrom = Index;
        FRangesKeptTo = FRangesValidThrough - Count;
        FRangesValidThrough = Index;
    } else {
        // At or above the watermark, only the kept window is adjusted.
        KeptRangesDeleted(Index, Count);
    }
    if (FHighlighter && FLines->Count() > 0) ScanFrom(Index);
    if (FWordWrapPlugin) FWordWrapPlugin->LinesDeleted(Index, Count);
    InvalidateLines(Index + 1, INT_MAX);
    InvalidateGutterLines(Index + 1, INT_MAX);
}

void TCustomCodeEdit::ListInserted(TObject*, int Index, int Count)
{
    ++FRevision;
    FLongLines.clear();
    // The inserted lines are scanned when first needed (painting, or a caller asking for ranges);
    // the valid ones they pushed down are kept to end that scan early.
    if (Index < FRangesValidThrough) {
        // For example, with lines valid through 10, inserting 3 at index 4 keeps indices 7 to 12
        // and moves the watermark to 4.
        FRangesKeptFrom = Index + Count;
        FRangesKeptTo = FRangesValidThrough + Count;
        FRangesValidThrough = Index;
    } else {
        KeptRangesInserted(Index, Count);
    }
    if (FWordWrapPlugin) FWordWrapPlugin->LinesInserted(Index, Count);
    InvalidateLines(Index + 1, INT_MAX);
    InvalidateGutterLines(Index + 1, INT_MAX);
    if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) AutoSizeMaxScrollWidthFor(Index);
}

void TCustomCodeEdit::ListReplaced(TObject*, int Index, int Count)
{
    // A long line's cache stays: it is brought up to date from the change on when next used.
    ++FRevision;
    int lastLine = Index + 1;
    // A count of at least 1 is always passed. A non-zero result means the wrapped row count
    // changed.
    if (FWordWrapPlugin && FWordWrapPlugin->LinesReplaced(Index, std::max(Count, 1)) != 0) {
        // The rows below moved: their text as well as their numbers.
        InvalidateGutterLines(Index + 1, INT_MAX);
        lastLine = INT_MAX;
    }
    KeptRangesChanged(Index, std::max(Count, 1));
    if (FHighlighter) {
        // ScanFrom returns the last line whose state it changed, and repainting reaches that far.
        lastLine = std::max(lastLine, ScanFrom(Index) + 1);
        // With a shared store, every line from the change on is repainted.
        if (FLines != FOwnLines.get()) lastLine = INT_MAX;
    }
    InvalidateLines(Index + 1, lastLine);
    if (FOptions.Contains(eoAutoSizeMaxScrollWidth)) AutoSizeMaxScrollWidthFor(Index);
}

void TCustomCodeEdit::AutoSizeMaxScrollWidthFor(int Index)
{
    const int len = FLines->ExpandedLineLength(Index);
    if (len > FMaxScrollWidth) SetMaxScrollWidth(len);
}

// ---- Highlighter ranges

TCodeRangeState TCustomCodeEdit::HighlightLineRange(int Index)
{
    return HighlightLineRange(Index, Index == 0 ? 0 : FLines->LineRange(Index - 1));
}

TCodeRangeState TCustomCodeEdit::HighlightLineRange(int Index, TCodeRangeState StartRange)
{
    const std::string& s = FLines->Get(Index);
    // A very long line is scanned once per change: its runs are kept for painting as well.
    if (s.size() > kLongLine) return LongLineCache(Index + 1).EndRange;
    StartHighlighterState(Index, StartRange);
    FHighlighter->StartLine(s, Index + 1);
    FHighlighter->NextToEndOfLine();
    return FHighlighter->RangeState();
}

void TCustomCodeEdit::StartHighlighterState(int Index, TCodeRangeState StartRange)
{
    // The state is reset for the first line, or when the highlighter carries no state across
    // lines.
    if (Index == 0 || !FHighlighter->StateCrossesLines())
        FHighlighter->ResetRangeState();
    else
        FHighlighter->SetRangeState(StartRange);
}

void TCustomCodeEdit::KeptRangesInserted(int Index, int Count)
{
    // For example, with indices 5 to 9 kept, inserting 2 at index 3 shifts them to 7 to 11.
    // Inserting 2 at index 7 calls KeepLargerPart(7, 9, 12), which keeps 9 to 11 because 3 lines
    // beat 2.
    if (Index <= FRangesKeptFrom) {
        FRangesKeptFrom += Count;
        FRangesKeptTo += Count;
    } else if (Index < FRangesKeptTo) {
        // The lines after the new ones no longer follow from those before them: the larger
        // part stays kept.
        KeepLargerPart(Index, Index + Count, FRangesKeptTo + Count);
    }
}

void TCustomCodeEdit::KeptRangesDeleted(int Index, int Count)
{
    // For example, with indices 5 to 9 kept, deleting 2 at index 1 shifts them to 3 to 7. Deleting
    // 3 at index 4 leaves 4 to 6 kept.
    if (Index + Count <= FRangesKeptFrom) {
        FRangesKeptFrom -= Count;
        FRangesKeptTo -= Count;
    } else if (Index <= FRangesKeptFrom) {
        // The kept lines after the deleted ones still follow one another.
        FRangesKeptTo = std::max(Index, FRangesKeptTo - Count);
        FRangesKeptFrom = Index;
    } else if (Index < FRangesKeptTo) {
        // A deletion inside the window splits it, and the larger side survives.
        KeepLargerPart(Index, Index, std::max(Index, FRangesKeptTo - Count));
    }
}

void TCustomCodeEdit::KeptRangesChanged(int Index, int Count)
{
    // A change that does not overlap the kept window leaves it as it is.
    if (Index + Count <= FRangesKeptFrom || Index >= FRangesKeptTo) return;
    // A changed line's state is stale; the kept lines after it still follow one another.
    if (Index <= FRangesKeptFrom)
        FRangesKeptFrom = std::min(Index + Count, FRangesKeptTo);
    else
        KeepLargerPart(Index, std::min(Index + Count, FRangesKeptTo), FRangesKeptTo);
}

void TCustomCodeEdit::KeepLargerPart(int LowerEnd, int UpperFrom, int UpperTo)
{
    // The window is the half-open range from FRangesKeptFrom to FRangesKeptTo. When the two parts
    // are equal in size, the lower part wins.
    if (LowerEnd - FRangesKeptFrom >= UpperTo - UpperFrom) {
        FRangesKeptTo = LowerEnd;
    } else {
        FRangesKeptFrom = UpperFrom;
        FRangesKeptTo = UpperTo;
    }
}

// Range writes run inside one update of the line store whose notices this editor ignores: a
// rescan changes no text.
class TCustomCodeEdit::TRangeScan {
public:
    // The earlier flag is saved, so a nested scan restores it rather than clearing it.
    explicit TRangeScan(TCustomCodeEdit& Edit) : FEdit(Edit), FWas(Edit.FScanningRanges)
    {
        FEdit.FScanningRanges = true;
        FEdit.FLines->BeginUpdate();
    }
    ~TRangeScan()
    {
        FEdit.FLines->EndUpdate();
        FEdit.FScanningRanges = FWas;
    }
    TRangeScan(const TRangeScan&) = delete;
    TRangeScan& operator=(const TRangeScan&) = delete;

private:
    TCustomCodeEdit& FEdit;
    bool FWas;
};

int TCustomCodeEdit::ScanFrom(int Index)
{
    const int count = FLines->Count();
    // Without cross-line state, or for an index out of range, nothing is scanned and the clamped
    // index is returned; for example, -3 gives 0, and an empty store gives 0.
    if (!HighlighterStateCrossesLines() || Index < 0 || Index >= count)
        return std::clamp(Index, 0, std::max(count - 1, 0));
    // Lines from the watermark on are not known yet; they are scanned when first needed.
    if (Index >= FRangesValidThrough) return Index;
    const TRangeScan scan(*this);
    int i = Index;
    for (;;) {
        const TCodeRangeState range = HighlightLineRange(i);
        // Once a line's new state equals its stored one, the lines below are unchanged and the
        // scan stops.
        if (FLines->LineRange(i) == range) return i;
        FLines->SetLineRange(i, range);
        if (i + 1 >= count) return i;
        if (i + 1 >= FRangesValidThrough) {
            // The next lines were never scanned: everything below may change with them.
            return count - 1;
        }
        ++i;
    }
}

void TCustomCodeEdit::ScanRanges()
{
    FRangesValidThrough = 0;
    FRangesKeptFrom = FRangesKeptTo = 0;
    Invalidate();
}

void TCustomCodeEdit::EnsureRangesScanned(int LastIndex)
{
    // Where no state crosses a line, no line needs the lines above it.
    if (!HighlighterStateCrossesLines()) return;
    // Bounded by the line count: a scan never runs past the last line.
    LastIndex = std::min(LastIndex, FLines->Count() - 1);
    // Lines already below the watermark need no work.
    if (FRangesValidThrough > LastIndex) return;
    const TRangeScan scan(*this);
    // Each line starts from the state just found for the one before it.
    TCodeRangeState range = FRangesValidThrough == 0 ? 0 : FLines->LineRange(FRangesValidThrough - 1);
    while (FRangesValidThrough <= LastIndex) {
        const int i = FRangesValidThrough;
        range = HighlightLineRange(i, range);
        // Reaching a kept line whose state is unchanged lets the watermark jump to the end of the
        // kept window in one step.
        if (i >= FRangesKeptFrom && i < FRangesKeptTo && FLines->LineRange(i) == range) {
            // The kept states after this one follow from it.
            FRangesValidThrough = FRangesKeptTo;
            FRangesKeptFrom = FRangesKeptTo = 0;
            range = FLines->LineRange(FRangesValidThrough - 1);
            continue;
        }
        FLines->SetLineRange(i, range);
        FRangesValidThrough = i + 1;
    }
    // Once the watermark passes the kept window, the window is dropped.
    if (FRangesValidThrough >= FRangesKeptTo) FRangesKeptFrom = FRangesKeptTo = 0;
}

// ---- Text helpers

std::string TCustomCodeEdit::TrimTrailingSpaces(std::string_view S) const
{
    std::size_t n = S.size();
    while (n > 0 && (S[n - 1] == ' ' || S[n - 1] == '\t')) --n;
    return std::string(S.substr(0, n));
}

int TCustomCodeEdit::LeftSpaces(std::string_view S, bool ExpandTabs) const
{
    // Returns 0 unless auto indent is on.
    if (!FOptions.Contains(eoAutoIndent)) return 0;
    int result = 0;
    for (const char ch : S) {
        const auto c = static_cast<unsigned char>(ch);
        // Counts leading bytes from 1 to 32, that is control characters and space. It stops at the
        // first other byte or at a NUL, and a tab counts as FTabWidth when expanding.
        if (c < 1 || c > 32) break;
        result += (c == '\t' && ExpandTabs) ? FTabWidth : 1;
    }
    return result;
}

std::string TCustomCodeEdit::GetLeftSpacing(int CharCount, bool WantTabs) const
{
    CharCount = std::max(CharCount, 0);
    // For example, with tab width 8, 19 columns give two tabs and three spaces. Fewer columns than
    // a tab, or tabs-to-spaces, give spaces only.
    if (WantTabs && !FOptions.Contains(eoTabsToSpaces) && CharCount >= FTabWidth)
        return std::string(static_cast<std::size_t>(CharCount / FTabWidth), '\t') +
               std::string(static_cast<std::size_t>(CharCount % FTabWidth), ' ');
    return std::string(static_cast<std::size_t>(CharCount), ' ');
}
