// The grid's keyboard and focus handling: navigation keys, Enter, Tab, entering and leaving.
#include "entry/MvGrids.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// keyboard

void MvCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift)
{
    // The owner can veto any key through CanGridAcceptKey.
    if (!CanGridAcceptKey(key, shift))
        key = 0;
    if (key == 0)
        return;
    const bool rowSel = Options_ & xgoRowSelect;
    const bool ctrl = shift & Qt::ControlModifier;
    bool shiftDown = shift & Qt::ShiftModifier;
    MvGridDrawInfo info;
    CalcDrawInfo(info);
    // With a range possible, Shift moves the far corner of the selection.
    const bool rangePossible = (Options_ & xgoRangeSelect) && !(Options_ & xgoEditing);
    const bool extend = shiftDown && rangePossible && key != Qt::Key_Tab && key != Qt::Key_Backtab;
    // An extended selection moves its far corner, Anchor_; otherwise the current cell moves.
    MvGridCoord nc = extend ? Anchor_ : Current_;
    const MvGridCoord start = nc;
    MvGridCoord nt = TopLeft_;
    // A page is the count of fully visible cells past the top-left one, at least 1: TopLeft_.Y 3
    // with LastFullVisibleCell 12 gives pageH 9.
    const int pageW = std::max(1, info.Horz.LastFullVisibleCell - TopLeft_.X);
    const int pageH = std::max(1, info.Vert.LastFullVisibleCell - TopLeft_.Y);
    bool handled = true;
    if (ctrl) {
        switch (key) {
        // Ctrl+Up and Ctrl+Down only scroll one row; the cell stays, so the nc == start test ends
        // the call after the scroll.
        case Qt::Key_Up: nt.Y -= 1; break;
        case Qt::Key_Down: nt.Y += 1; break;
        case Qt::Key_Left:
            if (!rowSel) {
                // Ctrl+Left and Ctrl+Right move the cell and the view by a page together; in row
                // select they do nothing.
                nc.X -= pageW;
                nt.X -= pageW;
            }
            break;
        case Qt::Key_Right:
            if (!rowSel) {
                nc.X += pageW;
                nt.X += pageW;
            }
            break;
        case Qt::Key_PageUp: nc.Y = TopLeft_.Y; break;
        case Qt::Key_PageDown: nc.Y = info.Vert.LastFullVisibleCell; break;
        // Ctrl+Home goes to the first non-fixed cell, Ctrl+End to the last cell.
        case Qt::Key_Home: nc = {FixedCols_, FixedRows_}; break;
        case Qt::Key_End: nc = {ColCount_ - 1, RowCount_ - 1}; break;
        default: handled = false; break;
        }
    } else {
        switch (key) {
        case Qt::Key_Up: nc.Y -= 1; break;
        case Qt::Key_Down: nc.Y += 1; break;
        case Qt::Key_Left:
            // In row select, Left and Right move between rows.
            if (rowSel)
                nc.Y -= 1;
            else
                nc.X -= 1;
            break;
        case Qt::Key_Right:
            if (rowSel)
                nc.Y += 1;
            else
                nc.X += 1;
            break;
        case Qt::Key_PageUp:
            nc.Y -= pageH;
            nt.Y -= pageH;
            break;
        case Qt::Key_PageDown:
            nc.Y += pageH;
            nt.Y += pageH;
            break;
        case Qt::Key_Home:
            if (rowSel)
                nc.Y = FixedRows_;
            else
                nc.X = FixedCols_;
            break;
        case Qt::Key_End:
            if (rowSel)
                nc.Y = RowCount_ - 1;
            else
                nc.X = ColCount_ - 1;
            break;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Cells are tab stops only when the options say so; otherwise Tab belongs to the
            // window, which moves the focus on (or keeps it here when nothing else takes it).
            if (!(Options_ & xgoTabs)) {
                handled = false;
                break;
            }
            if (!(shift & Qt::AltModifier)) {
                // Shift+Tab may arrive as Backtab or as Tab with Shift.
                const bool back = key == Qt::Key_Backtab || shiftDown;
                // Tab wraps past the last column to the first non-fixed column of the next row,
                // and from the last row back to the first non-fixed row: with 5 columns, 1 fixed
                // column and 3 rows, Tab at (4, 2) goes to (1, FixedRows_).
                if (!back) {
                    if (nc.X < ColCount_ - 1)
                        nc.X += 1;
                    else {
                        nc.X = FixedCols_;
                        nc.Y = nc.Y < RowCount_ - 1 ? nc.Y + 1 : FixedRows_;
                    }
                } else {
                    if (nc.X > FixedCols_)
                        nc.X -= 1;
                    else {
                        nc.X = ColCount_ - 1;
                        nc.Y = nc.Y > FixedRows_ ? nc.Y - 1 : RowCount_ - 1;
                    }
                }
                shiftDown = false; // the Tab step moves the anchor too
            }
            break;
        // F2 opens the editor; the cell stays, so nothing else happens.
        case Qt::Key_F2: SetEditorMode(true); break;
        default: handled = false; break;
        }
    }
    if (!handled)
        return;
    // The top-left is held between the fixed cells and the largest top-left that still fills the
    // view; std::max keeps the upper bound from falling below the fixed count.
    const MvGridCoord maxTL = CalcMaxTopLeft(nt, info);
    nt.X = std::clamp(nt.X, FixedCols_, std::max(FixedCols_, maxTL.X));
    nt.Y = std::clamp(nt.Y, FixedRows_, std::max(FixedRows_, maxTL.Y));
    if (!(nt == TopLeft_))
        MoveTopLeft(nt.X, nt.Y);
    nc.X = std::clamp(nc.X, FixedCols_, ColCount_ - 1);
    nc.Y = std::clamp(nc.Y, FixedRows_, RowCount_ - 1);
    // A key that leaves the cell where it was does nothing more.
    if (nc == start)
        return;
    if (extend) {
        // Extending moves only the anchor, then runs the Click hook.
        MoveAnchor(nc);
        Click();
    } else {
        FocusCell(nc.X, nc.Y, true);
    }
}

void MvCustomGrid::KeyPress(QChar& key)
{
    // Unless the editor is always shown, Enter toggles the editor: closing commits it and runs
    // SelectCell on the current cell.
    if (key == QLatin1Char('\r') && !(Options_ & xgoAlwaysShowEditor)) {
        if (EditorMode_ && InplaceEdit_ && InplaceEdit_->isVisible()) {
            HideEditor();
            SelectCell(Current_.X, Current_.Y);
        } else {
            ShowEditor();
        }
        key = QChar();
    }
}

bool MvCustomGrid::event(QEvent* e)
{
    // The grid takes Tab itself when tabbing between cells is on.
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        // Tab between cells, outside row select, goes straight to keyPressEvent instead of Qt's
        // focus traversal.
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (Options_ & xgoTabs)
            && !(Options_ & xgoRowSelect) && !(ke->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
            keyPressEvent(ke);
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Enter is claimed before window shortcuts only when editing is on.
            if (Options_ & xgoEditing) {
                e->accept();
                return true;
            }
        }
    }
    return QAbstractScrollArea::event(e);
}

bool MvCustomGrid::focusNextPrevChild(bool next)
{
    // With cells as tab stops, the grid's own Tab handling keeps the focus from moving on.
    if ((Options_ & xgoTabs) && !(Options_ & xgoRowSelect))
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void MvCustomGrid::keyPressEvent(QKeyEvent* e)
{
    int key = e->key();
    // KeyDown sees the key first; 0 means it was consumed.
    KeyDown(key, e->modifiers());
    if (key == 0) {
        e->accept();
        return;
    }
    QString text = e->text();
    // Enter becomes "\r", so KeyPress can see it as a character.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        text = QStringLiteral("\r");
    // A key with Ctrl, Alt or Meta is a command (a mnemonic, a short-cut), never typing: it must
    // not open the editor, nor put its letter into a cell.
    if (text.isEmpty() || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->key() == Qt::Key_Escape
        || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Navigation keys the table did not take go to the base class; the grid keeps Enter.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            e->accept();
        else
            e->ignore();
        return;
    }
    // A character that KeyPress leaves and that is not a control character (Backspace counts as
    // typing) opens the editor and is typed into it: "5" shows the editor, whose fill selects all,
    // and replaces the text with "5".
    for (QChar ch : text) {
        KeyPress(ch);
        if (ch.isNull())
            continue;
        const bool control = ch.unicode() < 32 && ch != QLatin1Char('\b');
        if ((Options_ & xgoEditing) && !(Options_ & xgoRowSelect) && !control)
            ShowEditorChar(ch);
    }
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// focus

void MvCustomGrid::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    // Focus coming back from the editor skips DoEnter and the refill; a window reactivation counts
    // as entering all the same.
    const bool fromEditor = InplaceEdit_ && e->reason() != Qt::ActiveWindowFocusReason && FocusFromEditor_;
    FocusFromEditor_ = false;
    if (!fromEditor) {
        InvalidateRect(Selection());
        DoEnter();
        UpdateEdit();
    }
}

void MvCustomGrid::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    // Focus going into the editor is not leaving the grid.
    if (InplaceEdit_ && to == InplaceEdit_.get())
        return;
    LostFocus(e->reason());
}

void MvCustomGrid::LostFocus(Qt::FocusReason reason)
{
    // A popup, such as a menu, does not end editing.
    if (reason == Qt::PopupFocusReason)
        return;
    // Cancels any mode in progress, such as a drag.
    if (GridState_ != MvGridState::gsNormal)
        CancelMode();
    InvalidateRect(Selection());
    // Unless the editor is always shown, editor mode ends; otherwise HideEdit commits and the mode
    // stays, so the editor returns on entry.
    if (EditorMode_ && !(Options_ & xgoAlwaysShowEditor))
        HideEditor();
    else
        HideEdit();
    DoExit();
}

