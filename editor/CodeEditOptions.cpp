// The editor control's option setters (undo limit, border, key bindings, option objects, search
// engine, right-edge colour), the focus list, the key bindings stored as differences from the
// defaults, and the marks' setters with their repaints.
#include "editor/CodeEdit.h"

#include <algorithm>
#include <climits>
#include <memory>

// =============================================================================================
// Marks
// =============================================================================================

void TCodeEditMark::Repaint(int Line) const
{
    // Hidden marks and marks without a positive line have nothing on screen; the repaint goes
    // through the owning edit, and nothing happens when there is none.
    if (!FVisible || Line <= 0) return;
    if (TCustomCodeEdit* edit = Edit()) edit->InvalidateMarkLine(Line);
}

void TCodeEditMark::SetLine(int Value)
{
    if (FLine == Value) return;
    const int old = FLine;
    FLine = Value;
    // The line the mark left is repainted too, so that its glyph disappears from there; FLine
    // already holds the new value, so Repaint only uses the line it is given.
    Repaint(old);
    Repaint(FLine);
}

void TCodeEditMark::SetImageIndex(int Value)
{
    if (FImage == Value) return;
    FImage = Value;
    Repaint(FLine);
}

void TCodeEditMark::SetVisible(bool Value)
{
    if (FVisible == Value) return;
    // Hidden or shown, the line shows the change: repaint with the mark counted as visible.
    FVisible = true;
    Repaint(FLine);
    // The requested value is stored only after the repaint request, so the hide case passes
    // Repaint's visibility check as well.
    FVisible = Value;
}

void TCodeEditMark::SetInternalImage(bool Value)
{
    if (FInternalImage == Value) return;
    FInternalImage = Value;
    Repaint(FLine);
}

void TCodeEditMarkList::ClearLine(int Line)
{
    bool changed = false;
    // Walks from the end so that erasing index i does not move the entries still to be visited;
    // bookmarks on the line are kept.
    for (std::size_t i = FItems.size(); i-- > 0;)
        if (FItems[i]->Line() == Line && !FItems[i]->IsBookmark()) {
            FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    // Changed fires once for the whole call, and only if at least one mark was removed.
    if (changed) Changed();
}

void TCodeEditMarkList::GetMarksForLine(int Line, TCodeEditMarks& Marks) const
{
    // Slots past the found marks stay null; once the array is full the remaining marks of the line
    // are ignored, so the first ones in list order win.
    Marks.fill(nullptr);
    std::size_t n = 0;
    for (const auto& mark : FItems) {
        if (mark->Line() != Line) continue;
        Marks[n++] = mark.get();
        if (n == Marks.size()) break;
    }
}

void TCustomCodeEdit::InvalidateMarkLine(int Line)
{
    // Both the gutter cell, where the glyph sits, and the text row are invalidated.
    InvalidateGutterLine(Line);
    InvalidateLine(Line);
}

// =============================================================================================
// Property setters
// =============================================================================================

int TCustomCodeEdit::MaxUndo() const
{
    return FUndoList->MaxItems();
}

void TCustomCodeEdit::SetMaxUndo(int Value)
{
    // Negative limits are ignored; undo and redo always get the same maximum.
    if (Value < 0) return;
    FUndoList->SetMaxItems(Value);
    FRedoList->SetMaxItems(Value);
}

void TCustomCodeEdit::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    HostBorderStyleChanged();
}

void TCustomCodeEdit::SetKeystrokes(const TCodeEditKeyStrokes* Value)
{
    // A null table leaves the editor with no bindings at all, not with the defaults.
    if (!Value)
        FKeystrokes->Clear();
    else
        FKeystrokes->Assign(*Value);
    // A half-typed chord belongs to the old table.
    FLastKey = 0;
    FLastShiftState = {};
}

void TCustomCodeEdit::SetGutter(const TCodeGutter& Value)
{
    // Assigning an object to itself is skipped; otherwise the contents are copied into the object
    // the editor owns, which stays the same instance.
    if (&Value != FGutter.get()) FGutter->Assign(Value);
}

void TCustomCodeEdit::SetWordWrapGlyph(const TCodeGlyph& Value)
{
    if (&Value != FWordWrapGlyph.get()) FWordWrapGlyph->Assign(Value);
}

void TCustomCodeEdit::SetSelectedColor(const TCodeSelectedColor& Value)
{
    if (&Value != FSelectedColor.get()) FSelectedColor->Assign(Value);
}

void TCustomCodeEdit::SetBookMarkOptions(const TCodeBookMarkOpt& Value)
{
    if (&Value != FBookMarkOptions.get()) FBookMarkOptions->Assign(Value);
}

void TCustomCodeEdit::SetSearchEngine(TCodeEditSearchCustom* Value)
{
    if (FSearchEngine == Value) return;
    // The old engine drops this editor's callback before the switch, so it no longer calls back
    // into this editor.
    if (FSearchEngine) FSearchEngine->FreeNotifications.Remove({this, &TCustomCodeEdit::SearchEngineFreed});
    FSearchEngine = Value;
    if (FSearchEngine) FSearchEngine->FreeNotifications.Add({this, &TCustomCodeEdit::SearchEngineFreed});
}

void TCustomCodeEdit::SearchEngineFreed(TObject* Sender)
{
    // The engine is going: forget it without unsubscribing (the notifier already dropped us).
    if (Sender == FSearchEngine) FSearchEngine = nullptr;
}

void TCustomCodeEdit::SetRightEdgeColor(TColor Value)
{
    if (FRightEdgeColor == Value) return;
    FRightEdgeColor = Value;
    if (!HandleAllocated()) return;
    // x is the right edge line; the three-pixel strip from x - 1 covers it. Example: offset 40,
    // edge 80, char width 8 give x 680 and the strip 679 to 681.
    const int x = FTextOffset + FRightEdge * FCharWidth;
    InvalidateRect(QRect(x - 1, 0, 3, ClientHeight()), false);
}

// =============================================================================================
// Focus list
// =============================================================================================

void TCustomCodeEdit::AddFocusControl(void* Control)
{
    if (!Control) return;
    // Removing before appending keeps each control once and moves a re-added one to the end, where
    // SetFocus looks.
    FFocusList.erase(std::remove(FFocusList.begin(), FFocusList.end(), Control), FFocusList.end());
    FFocusList.push_back(Control);
}

void TCustomCodeEdit::RemoveFocusControl(void* Control)
{
    FFocusList.erase(std::remove(FFocusList.begin(), FFocusList.end(), Control), FFocusList.end());
}

void TCustomCodeEdit::SetFocus()
{
    // The most recently added control takes the focus in place of the editor.
    if (!FFocusList.empty())
        HostFocusControl(FFocusList.back());
    else
        HostSetFocus();
}

// =============================================================================================
// Key bindings as differences from the defaults
// =============================================================================================

namespace {

bool SameBinding(const TCodeEditKeyStroke& A, const TCodeEditKeyStroke& B)
{
    // Two bindings are the same only when both shortcuts and the command all match.
    return A.ShortCut() == B.ShortCut() && A.ShortCut2() == B.ShortCut2() && A.Command() == B.Command();
}

bool HasBinding(const TCodeEditKeyStrokes& Table, const TCodeEditKeyStroke& Binding)
{
    for (int i = 0; i < Table.Count(); ++i)
        if (SameBinding(Table.Items(i), Binding)) return true;
    return false;
}

// The bindings of From that To lacks, in From's order, in the stream form.
std::string Missing(const TCodeEditKeyStrokes& From, const TCodeEditKeyStrokes& To)
{
    // A table with no owner, used only to collect and write the picked bindings.
    TCodeEditKeyStrokes picked(nullptr);
    for (int i = 0; i < From.Count(); ++i) {
        const TCodeEditKeyStroke& k = From.Items(i);
        if (HasBinding(To, k)) continue;
        // A scratch table: the same binding twice in From is written twice.
        TCodeEditKeyStroke& copy = picked.Add();
        copy.Assign(k);
    }
    return picked.WriteBindings();
}

std::unique_ptr<TCodeEditKeyStrokes> DefaultKeystrokes()
{
    // A fresh default table is built on every call; nothing is cached.
    auto defaults = std::make_unique<TCodeEditKeyStrokes>(nullptr);
    defaults->LoadDefaults();
    return defaults;
}

} // namespace

bool TCustomCodeEdit::KeystrokesDifferFromDefaults() const
{
    const auto defaults = DefaultKeystrokes();
    // Compared position by position, so the default bindings in another order count as a
    // difference.
    if (defaults->Count() != FKeystrokes->Count()) return true;
    for (int i = 0; i < defaults->Count(); ++i)
        if (!SameBinding(defaults->Items(i), FKeystrokes->Items(i))) return true;
    return false;
}

std::string TCustomCodeEdit::AddedKeystrokes() const
{
    // Bindings the editor has that the defaults lack; RemovedKeystrokes gives the reverse, and the
    // two together describe the table relative to the defaults.
    return Missing(*FKeystrokes, *DefaultKeystrokes());
}

std::string TCustomCodeEdit::RemovedKeystrokes() const
{
    return Missing(*DefaultKeystrokes(), *FKeystrokes);
}

void TCustomCodeEdit::ReadAddedKeystrokes(std::string_view Data)
{
    // Read alone first, so that errors name the lines of Data.
    TCodeEditKeyStrokes read(nullptr);
    read.ReadBindings(Data);
    // Then behind the editor's bindings: one that clashes with them raises and changes nothing.
    TCodeEditKeyStrokes result(this);
    result.ReadBindings(FKeystrokes->WriteBindings() + read.WriteBindings());
    // Only reached when reading the combined text did not raise, so on error FKeystrokes keeps its
    // old bindings.
    FKeystrokes->Assign(result);
}

void TCustomCodeEdit::ReadRemovedKeystrokes(std::string_view Data)
{
    TCodeEditKeyStrokes read(nullptr);
    read.ReadBindings(Data);
    for (int i = 0; i < read.Count(); ++i) {
        const TCodeEditKeyStroke& k = read.Items(i);
        for (int j = 0; j < FKeystrokes->Count(); ++j) {
            const TCodeEditKeyStroke& mine = FKeystrokes->Items(j);
            // A binding is found by its two shortcuts; the first one with those keys is deleted
            // only if its command matches too, and the search for k stops there either way, which
            // also keeps j valid after the delete.
            if (mine.ShortCut() == k.ShortCut() && mine.ShortCut2() == k.ShortCut2()) {
                if (mine.Command() == k.Command()) FKeystrokes->Delete(j);
                break;
            }
        }
    }
}
