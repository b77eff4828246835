// The grid's in-place editor: the formatted edit that types into the current cell.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "entry/MvFieldNote.h"
#include "entry/MvGrids.h"
#include "platform/Seams.h"

// ---------------------------------------------------------------------------------------------
// MvInplaceEdit

MvInplaceEdit::MvInplaceEdit(MvCustomGrid* grid) : MvCustomEdit(grid->viewport()), Grid_(grid)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop of its own
    setTextMargins(1, 0, 1, 0);
    // A neutral starting format; UpdateEdit sets the column's format on every fill.
    SetFormatStr(QStringLiteral("%S"));
    // Mouse events stay with the editor and do not reach the grid's viewport.
    setAttribute(Qt::WA_NoMousePropagation);
    // Hidden until Move places it on a cell.
    QWidget::hide();
}

void MvInplaceEdit::UpdateContents()
{
    // With Loading_ set, the text changes are loads, so Changed does not write them back into the
    // cell.
    Loading_ = true;
    setText(QString());
    setText(Grid_->GetEditText(Grid_->Col(), Grid_->Row()));
    // A limit of -1 marks a read-only cell; UpdateEdit reads it back through MaxLength.
    SetMaxLength(Grid_->GetEditLimit());
    Loading_ = false;
}

void MvInplaceEdit::Move(const QRect& r)
{
    // An empty cell rectangle hides the editor instead of placing it.
    if (r.isEmpty()) {
        QWidget::hide();
        return;
    }
    setGeometry(r);
    if (!isVisible())
        show();
    // Raised above the viewport's other children.
    raise();
}

void MvInplaceEdit::Hide()
{
    // The focus goes to the grid before hiding; FocusFromEditor_ makes the grid's focusInEvent
    // skip DoEnter and refilling the editor.
    if (hasFocus()) {
        Grid_->FocusFromEditor_ = true;
        Grid_->setFocus(Qt::OtherFocusReason);
    }
    QWidget::hide();
}

bool MvInplaceEdit::EditCanModify() const { return Grid_->CanEditModify(); }

// Nothing is written while the grid is being destroyed or when the editor holds no cell.
void MvInplaceEdit::Changed()
{
    // The cell follows the editor keystroke by keystroke; checks come at the commit.
    if (!Grid_->Destroying_ && Grid_->InplaceCol_ >= 0 && Grid_->InplaceRow_ >= 0)
        Grid_->SetEditText(Grid_->InplaceCol_, Grid_->InplaceRow_, text());
}

void MvInplaceEdit::RefocusAfterError()
{
    // The timer fires later; the QPointer check drops the call when the editor is already gone,
    // and a hidden editor hands the focus to the grid.
    QPointer<MvInplaceEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->isVisible())
            self->setFocus(Qt::OtherFocusReason);
        else if (self->Grid_->isVisible())
            self->Grid_->setFocus(Qt::OtherFocusReason);
    });
}

// The caret tests count a whole-text selection as both at the start and at the end: after a fill
// has selected "12" (0..2), Left or Right with the editor always shown leaves the cell at once.
void MvInplaceEdit::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    const MvGridOptions opts = Grid_->Options();
    const bool ctrl = shift & Qt::ControlModifier;
    const int len = TextLength();
    const int selStart = GetSelStart();
    const int selEnd = GetSelEnd();
    const bool noSel = selStart == selEnd;
    const bool caretAtStart = (noSel && selStart == 0) || (selStart == 0 && selEnd == len);
    const bool caretAtEnd = (noSel && selEnd == len) || (selStart == 0 && selEnd == len);
    // Setting key to 0 keeps the edit from handling a key the grid has taken.
    auto toGrid = [&] {
        Grid_->KeyDown(key, shift);
        key = 0;
    };
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: toGrid(); return;
    case Qt::Key_Escape:
        // The owner's key handling sees Escape first; unless it takes the key, Escape abandons
        // the edit: the text at entry comes back and nothing is committed.
        Grid_->KeyDown(key, shift);
        // The grid's KeyDown leaves the key non-zero when the owner's CanGridAcceptKey did not
        // veto it and no navigation used it.
        if (key != 0)
            Grid_->CancelEdit();
        key = 0;
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Alt+Tab stays with the edit.
        if (!(shift & Qt::AltModifier)) {
            toGrid();
            return;
        }
        break;
    case Qt::Key_Insert:
        // Plain Insert goes to the grid; Shift+Insert (paste) is dropped in a read-only cell;
        // other combinations stay with the edit.
        if (shift == Qt::NoModifier) {
            toGrid();
            return;
        }
        if ((shift & Qt::ShiftModifier) && !Grid_->CanEditModify()) {
            key = 0;
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        // With the editor always shown, Left and Home leave the cell on Ctrl or with the caret at
        // the start; otherwise they move within the text.
        if ((opts & xgoAlwaysShowEditor) && (ctrl || caretAtStart)) {
            toGrid();
            return;
        }
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if ((opts & xgoAlwaysShowEditor) && (ctrl || caretAtEnd)) {
            toGrid();
            return;
        }
        break;
    case Qt::Key_F2:
        // F2 goes to the owner's key handler, not to the grid's navigation, which would reopen the
        // editor; the caret then goes to the end.
        Grid_->DoKeyDownEvent(key, shift);
        SetCaretPos(TextLength());
        key = 0;
        return;
    case Qt::Key_Delete:
        // Delete is dropped in a read-only cell.
        if (!Grid_->CanEditModify()) {
            key = 0;
            return;
        }
        break;
    default: break;
    }
    if (key == 0)
        return;
    // Remaining keys reach the owner's handler, which may consume them by setting key to 0.
    Grid_->DoKeyDownEvent(key, shift);
    if (key == 0)
        return;
    MvCustomEdit::KeyDown(key, shift);
}

void MvInplaceEdit::KeyPress(QChar& key)
{
    // Unless the editor is always shown, the grid's KeyPress takes Enter, commits and sets key to
    // null.
    Grid_->KeyPress(key); // Enter ends the edit there
    if (key.isNull())
        return;
    // Codes below 32 are control characters such as Enter, Tab, Escape and Backspace.
    const bool printable = key.unicode() >= 32;
    if (printable && !Grid_->CanEditAcceptKey(key)) {
        const QChar refused = key;
        key = QChar();
        platform::Beep();
        ShowFieldNote(*this, QLatin1Char('"') + refused + QStringLiteral("\" was refused in this cell"));
        return;
    }
    // Tab and Escape already acted as keys in KeyDown; their characters must not be typed.
    if (key == QLatin1Char('\t') || key == QChar(0x1b)) {
        key = QChar();
        return;
    }
    if (key == QLatin1Char('\r')) {
        // Enter with the editor always shown toggles between the whole text selected and the caret
        // at its end.
        if (GetSelStart() == 0 && GetSelEnd() == TextLength())
            SetCaretPos(TextLength());
        else
            selectAll();
        key = QChar();
        return;
    }
    // Backspace and printable characters are dropped without a beep in a read-only cell.
    if ((key == QLatin1Char('\b') || printable) && !Grid_->CanEditModify()) {
        key = QChar();
        return;
    }
    MvCustomEdit::KeyPress(key);
}

void MvInplaceEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    MvCustomEdit::mouseDoubleClickEvent(e);
    Grid_->DblClick();
}

// The wheel scrolls the grid, not the edit.
void MvInplaceEdit::wheelEvent(QWheelEvent* e) { QApplication::sendEvent(Grid_->viewport(), e); }

void MvInplaceEdit::keyReleaseEvent(QKeyEvent* e)
{
    int key = e->key();
    // Key releases reach the owner's key-up handler first.
    Grid_->DoKeyUpEvent(key, e->modifiers());
    MvCustomEdit::keyReleaseEvent(e);
}

void MvInplaceEdit::focusInEvent(QFocusEvent* e)
{
    // The grid took the entry text when it filled the editor.
    QLineEdit::focusInEvent(e);
}

void MvInplaceEdit::focusOutEvent(QFocusEvent* e)
{
    // The commit checks the text; the edit's own exit check would run it twice.
    QLineEdit::focusOutEvent(e);
    // Focus changes caused by HideEdit, or by the grid's destruction, are not an exit.
    if (Grid_->InHideEdit_ || Grid_->Destroying_)
        return;
    QWidget* to = QApplication::focusWidget();
    // Focus going to the grid is marked so the grid's focusInEvent does not treat it as entering.
    if (to == Grid_) {
        Grid_->FocusFromEditor_ = true;
        return;
    }
    // Focus moving to another child of the grid stays inside the grid.
    if (to && Grid_->isAncestorOf(to))
        return;
    // The focus left the grid altogether: LostFocus commits or hides the edit and runs DoExit.
    Grid_->LostFocus(e->reason());
}

bool MvInplaceEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // With xgoTabs, Tab skips Qt's focus traversal and goes through keyPressEvent and KeyDown
        // to the grid, which moves to the next cell.
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (Grid_->Options() & xgoTabs)
            && !(ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Escape, Return and Enter are claimed before window shortcuts, such as a default button,
        // can take them.
        if (ke->key() == Qt::Key_Escape || ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            e->accept();
            return true;
        }
    }
    return MvCustomEdit::event(e);
}

bool MvInplaceEdit::focusNextPrevChild(bool next)
{
    // Tab leaves the grid from where the grid stands, not from the editor inside it, so one
    // key press is enough (leaving commits the edit).
    QWidget* w = Grid_;
    // Walks the focus chain from the grid, skipping the grid's own children, widgets of other
    // windows and widgets with a focus proxy; the first visible, enabled tab-focus widget takes
    // the focus, and a chain that leads back to the grid gives false.
    for (;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == Grid_)
            return false;
        if (Grid_->isAncestorOf(w) || w->window() != Grid_->window() || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

void MvInplaceEdit::keyPressEvent(QKeyEvent* e)
{
    MvCustomEdit::keyPressEvent(e);
    // Keys of the grid's editor stay with the grid.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape)
        e->accept();
}
