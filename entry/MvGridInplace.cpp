// The grid's in-place editor and the owner-event grid.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "entry/MvGrids.h"
#include "platform/Seams.h"

// ---------------------------------------------------------------------------------------------
// MvInplaceEdit

MvInplaceEdit::MvInplaceEdit(MvCustomGrid* grid) : MvCustomEdit(grid->viewport()), Grid_(grid)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop of its own
    setTextMargins(1, 0, 1, 0);
    SetFormatStr(QStringLiteral("%S"));
    setAttribute(Qt::WA_NoMousePropagation);
    QWidget::hide();
}

void MvInplaceEdit::UpdateContents()
{
    Loading_ = true;
    setText(QString());
    setText(Grid_->GetEditText(Grid_->Col(), Grid_->Row()));
    SetMaxLength(Grid_->GetEditLimit());
    Loading_ = false;
}

void MvInplaceEdit::Move(const QRect& r)
{
    if (r.isEmpty()) {
        QWidget::hide();
        return;
    }
    setGeometry(r);
    if (!isVisible())
        show();
    raise();
}

void MvInplaceEdit::Hide()
{
    if (hasFocus()) {
        Grid_->FocusFromEditor_ = true;
        Grid_->setFocus(Qt::OtherFocusReason);
    }
    QWidget::hide();
}

bool MvInplaceEdit::EditCanModify() const { return Grid_->CanEditModify(); }

void MvInplaceEdit::Changed()
{
    // The cell follows the editor keystroke by keystroke; checks come at the commit.
    if (!Grid_->Destroying_ && Grid_->InplaceCol_ >= 0 && Grid_->InplaceRow_ >= 0)
        Grid_->SetEditText(Grid_->InplaceCol_, Grid_->InplaceRow_, text());
}

void MvInplaceEdit::RefocusAfterError()
{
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
        if (key != 0)
            Grid_->CancelEdit();
        key = 0;
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(shift & Qt::AltModifier)) {
            toGrid();
            return;
        }
        break;
    case Qt::Key_Insert:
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
        Grid_->DoKeyDownEvent(key, shift);
        SetCaretPos(TextLength());
        key = 0;
        return;
    case Qt::Key_Delete:
        if (!Grid_->CanEditModify()) {
            key = 0;
            return;
        }
        break;
    default: break;
    }
    if (key == 0)
        return;
    Grid_->DoKeyDownEvent(key, shift);
    if (key == 0)
        return;
    MvCustomEdit::KeyDown(key, shift);
}

void MvInplaceEdit::KeyPress(QChar& key)
{
    Grid_->KeyPress(key); // Enter ends the edit there
    if (key.isNull())
        return;
    const bool printable = key.unicode() >= 32;
    if (printable && !Grid_->CanEditAcceptKey(key)) {
        key = QChar();
        platform::Beep();
        return;
    }
    if (key == QLatin1Char('\t') || key == QChar(0x1b)) {
        key = QChar();
        return;
    }
    if (key == QLatin1Char('\r')) {
        if (GetSelStart() == 0 && GetSelEnd() == TextLength())
            SetCaretPos(TextLength());
        else
            selectAll();
        key = QChar();
        return;
    }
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

void MvInplaceEdit::wheelEvent(QWheelEvent* e) { QApplication::sendEvent(Grid_->viewport(), e); }

void MvInplaceEdit::keyReleaseEvent(QKeyEvent* e)
{
    int key = e->key();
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
    if (Grid_->InHideEdit_ || Grid_->Destroying_)
        return;
    QWidget* to = QApplication::focusWidget();
    if (to == Grid_) {
        Grid_->FocusFromEditor_ = true;
        return;
    }
    if (to && Grid_->isAncestorOf(to))
        return;
    Grid_->LostFocus(e->reason());
}

bool MvInplaceEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (Grid_->Options() & xgoTabs)
            && !(ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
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

// ---------------------------------------------------------------------------------------------
// MvDrawGrid

MvDrawGrid::MvDrawGrid(QWidget* parent) : MvCustomGrid(parent) {}

void MvDrawGrid::MouseToCell(int x, int y, int& aCol, int& aRow) const
{
    const MvGridCoord c = MouseCoord(x, y);
    aCol = c.X;
    aRow = c.Y;
}

bool MvDrawGrid::CanEditShow()
{
    bool result = MvCustomGrid::CanEditShow();
    if (OnCanEditShow)
        OnCanEditShow(*this, Col(), Row(), result);
    return result;
}

void MvDrawGrid::DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state)
{
    if (OnDrawCell)
        OnDrawCell(*this, aCol, aRow, rect, state);
}

bool MvDrawGrid::SelectCell(int aCol, int aRow)
{
    bool result = true;
    if (OnSelectCell)
        OnSelectCell(*this, aCol, aRow, result);
    return result;
}

void MvDrawGrid::DoSetData(int aCol, int aRow)
{
    if (OnDoSetData)
        OnDoSetData(*this, aCol, aRow);
}

QString MvDrawGrid::GetEditText(int aCol, int aRow)
{
    QString value;
    if (OnGetEditText)
        OnGetEditText(*this, aCol, aRow, value);
    return value;
}

void MvDrawGrid::SetEditText(int aCol, int aRow, const QString& value)
{
    if (OnSetEditText)
        OnSetEditText(*this, aCol, aRow, value);
}

void MvDrawGrid::ColumnMoved(int fromIndex, int toIndex)
{
    if (OnColumnMoved)
        OnColumnMoved(*this, fromIndex, toIndex);
}

void MvDrawGrid::RowMoved(int fromIndex, int toIndex)
{
    if (OnRowMoved)
        OnRowMoved(*this, fromIndex, toIndex);
}

void MvDrawGrid::TopLeftChanged()
{
    MvCustomGrid::TopLeftChanged();
    if (OnTopLeftChanged)
        OnTopLeftChanged(*this);
}

void MvDrawGrid::ColWidthsChanged()
{
    MvCustomGrid::ColWidthsChanged();
    if (OnColWidthsChanged)
        OnColWidthsChanged(*this);
}

void MvDrawGrid::Click()
{
    if (OnClick)
        OnClick(*this);
}

void MvDrawGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(*this);
}

void MvDrawGrid::DoEnter()
{
    if (OnEnter)
        OnEnter(*this);
}

void MvDrawGrid::DoExit()
{
    if (OnExit)
        OnExit(*this);
}

void MvDrawGrid::DoKeyDownEvent(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
}

void MvDrawGrid::DoKeyUpEvent(int& key, Qt::KeyboardModifiers shift)
{
    if (OnKeyUp)
        OnKeyUp(*this, key, shift);
}

void MvDrawGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    DoKeyDownEvent(key, shift);
    if (key != 0)
        MvCustomGrid::KeyDown(key, shift);
}

void MvDrawGrid::KeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(*this, key);
    if (!key.isNull())
        MvCustomGrid::KeyPress(key);
}

void MvDrawGrid::keyReleaseEvent(QKeyEvent* e)
{
    int key = e->key();
    DoKeyUpEvent(key, e->modifiers());
    MvCustomGrid::keyReleaseEvent(e);
}

void MvDrawGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick)
{
    MvCustomGrid::MouseDown(button, shift, x, y, dblClick);
    if (OnMouseDown)
        OnMouseDown(*this, button, shift, x, y);
}

void MvDrawGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y)
{
    MvCustomGrid::MouseMove(shift, x, y);
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y);
}

void MvDrawGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    // The state is normal again after the base handling; the owner sees the release after it.
    MvCustomGrid::MouseUp(button, shift, x, y);
    if (OnMouseUp)
        OnMouseUp(*this, button, shift, x, y);
}

bool MvDrawGrid::MouseWheel(Qt::KeyboardModifiers shift, int delta, const QPoint& pos)
{
    bool handled = false;
    if (delta < 0 && OnMouseWheelDown)
        OnMouseWheelDown(*this, shift, pos, handled);
    else if (delta > 0 && OnMouseWheelUp)
        OnMouseWheelUp(*this, shift, pos, handled);
    if (handled)
        return true;
    return MvCustomGrid::MouseWheel(shift, delta, pos);
}
