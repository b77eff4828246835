// The grid's in-place editing: the overridable hooks of its data events, showing, filling,
// committing and cancelling the editor.
#include "entry/MvGrids.h"

// ---------------------------------------------------------------------------------------------
// editing

bool MvCustomGrid::CanEditModify() { return CanEditModify_; }
// The hooks below are defaults for descendants to override: every key is accepted, a cell reads as
// empty text with an edit limit of 0 (no limit), and the data, click, move and drag events do
// nothing and allow the drag.
bool MvCustomGrid::CanEditAcceptKey(QChar) { return true; }
bool MvCustomGrid::CanGridAcceptKey(int, Qt::KeyboardModifiers) { return true; }
QString MvCustomGrid::GetEditText(int, int) { return {}; }
void MvCustomGrid::SetEditText(int, int, const QString&) {}
int MvCustomGrid::GetEditLimit() { return 0; }
bool MvCustomGrid::SelectCell(int, int) { return true; }
void MvCustomGrid::DoSetData(int, int) {}
void MvCustomGrid::Click() {}
void MvCustomGrid::DblClick() {}
void MvCustomGrid::ColumnMoved(int, int) {}
void MvCustomGrid::RowMoved(int, int) {}
bool MvCustomGrid::BeginColumnDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::BeginRowDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::CheckColumnDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::CheckRowDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::EndColumnDrag(int&, int&, const QPoint&) { return true; }
bool MvCustomGrid::EndRowDrag(int&, int&, const QPoint&) { return true; }

// UpdateEdit calls this once, the first time the editor is shown; the grid owns the result.
std::unique_ptr<MvInplaceEdit> MvCustomGrid::CreateEditor() { return std::make_unique<MvInplaceEdit>(this); }

bool MvCustomGrid::CanEditShow()
{
    // The editor shows only with xgoEditing set and xgoRowSelect clear, while in editor mode, and
    // then only when the editor is always shown or the grid is the active control.
    const bool editingOnly = (Options_ & xgoEditing) && !(Options_ & xgoRowSelect);
    return editingOnly && EditorMode_ && ((Options_ & xgoAlwaysShowEditor) || IsActiveControl());
}

void MvCustomGrid::InvalidateEditor()
{
    // Forgetting the cell makes UpdateEdit see a cell change; HideEdit then finds no cell, so it
    // commits nothing, and the editor is refilled from the cell's own text.
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    UpdateEdit();
}

void MvCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    // Steps are in order: the column's format first, then the load, then CanEditModify_ from the
    // loaded limit (-1 marks a read-only cell), then EnterEdit so Escape restores the loaded text;
    // the whole text is selected, so typing replaces it.
    auto fill = [this] {
        InplaceCol_ = Current_.X;
        InplaceRow_ = Current_.Y;
        InplaceEdit_->SetFormatStr(ColFormatStr(Current_.X));
        InplaceEdit_->UpdateContents();
        CanEditModify_ = InplaceEdit_->MaxLength() != -1;
        InplaceEdit_->EnterEdit();
        InplaceEdit_->selectAll();
    };
    if (!InplaceEdit_) {
        InplaceEdit_ = CreateEditor();
        fill();
    } else if (Current_.X != InplaceCol_ || Current_.Y != InplaceRow_) {
        // HideEdit commits the previous cell's text before fill overwrites InplaceCol_ and
        // InplaceRow_.
        HideEdit();
        fill();
    }
    // Asked again because the DoSetData handler run by HideEdit may have changed the grid.
    if (CanEditShow()) {
        const QRect r = CellRect(Current_.X, Current_.Y);
        InplaceEdit_->Move(r);
        if (hasFocus() || IsActiveControl())
            InplaceEdit_->setFocus(Qt::OtherFocusReason);
    }
}

void MvCustomGrid::UpdateText()
{
    // Commits the editor text: ValidateEdit reformats and range-checks it under the column's
    // format, and the result goes back to the cell.
    if (InplaceCol_ < 0 || InplaceRow_ < 0 || !InplaceEdit_)
        return;
    InplaceEdit_->SetFormatStr(ColFormatStr(InplaceCol_));
    InplaceEdit_->ValidateEdit();
    SetEditText(InplaceCol_, InplaceRow_, InplaceEdit_->text());
}

void MvCustomGrid::HideEdit()
{
    // InHideEdit_ stops nested calls while the editor hides and the focus moves; the guard clears
    // it on every way out.
    if (!InplaceEdit_ || InHideEdit_)
        return;
    InHideEdit_ = true;
    struct Guard {
        bool& b;
        ~Guard() { b = false; }
    } guard{InHideEdit_};
    if (InplaceCol_ >= 0 && InplaceRow_ >= 0) {
        const int c = InplaceCol_, r = InplaceRow_;
        UpdateText();
        // The handler may change the grid; the edit counts as committed whatever it does.
        InplaceCol_ = -1;
        InplaceRow_ = -1;
        DoSetData(c, r);
    }
    // Cleared again, since calls from the handler may have filled them for another cell.
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    if (InplaceEdit_)
        InplaceEdit_->Hide();
}

void MvCustomGrid::ShowEditor()
{
    EditorMode_ = true;
    UpdateEdit();
}

void MvCustomGrid::ShowEditorChar(QChar ch)
{
    ShowEditor();
    // When ShowEditor could not show the editor, the character goes nowhere.
    if (InplaceEdit_ && InplaceEdit_->isVisible())
        InplaceEdit_->TypeChar(ch);
}

void MvCustomGrid::HideEditor()
{
    EditorMode_ = false;
    HideEdit();
}

void MvCustomGrid::CancelEdit()
{
    // Without an editor cell there is nothing to restore: editor mode ends and the editor just
    // hides.
    if (!InplaceEdit_ || InplaceCol_ < 0 || InplaceRow_ < 0) {
        EditorMode_ = false;
        if (InplaceEdit_)
            InplaceEdit_->Hide();
        return;
    }
    InplaceEdit_->SetModified(true); // Reset acts on a modified text only
    InplaceEdit_->Reset();
    // Changed wrote each keystroke into the cell, so the restored text is written back to undo
    // them.
    SetEditText(InplaceCol_, InplaceRow_, InplaceEdit_->text());
    // Cleared before Hide so that a HideEdit reached through the focus change finds no cell and
    // commits nothing.
    InplaceCol_ = -1;
    InplaceRow_ = -1;
    EditorMode_ = false;
    InplaceEdit_->Hide();
    InvalidateCell(Current_.X, Current_.Y);
}

void MvCustomGrid::commitEdit()
{
    // Commits only while the editor holds a cell; HideEditor also leaves editor mode.
    if (InplaceEdit_ && InplaceCol_ >= 0 && InplaceRow_ >= 0)
        HideEditor();
}

void MvCustomGrid::SetEditorMode(bool value)
{
    if (!value) {
        HideEditor();
        return;
    }
    ShowEditor();
    // The caret goes to the end of the text instead of the whole-text selection that filling
    // leaves.
    if (InplaceEdit_ && InplaceEdit_->isVisible())
        InplaceEdit_->SetCaretPos(InplaceEdit_->TextLength());
}

