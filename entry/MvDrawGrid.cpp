// The owner-event grid: each overridable hook of the grid handed to an event property.
#include "entry/MvGrids.h"

#include <QKeyEvent>

MvDrawGrid::MvDrawGrid(QWidget* parent) : MvCustomGrid(parent) {}

// Converts a viewport point to the cell under it through MouseCoord and hands the column and row
// back through the two out-parameters.
void MvDrawGrid::MouseToCell(int x, int y, int& aCol, int& aRow) const
{
    const MvGridCoord c = MouseCoord(x, y);
    aCol = c.X;
    aRow = c.Y;
}

bool MvDrawGrid::CanEditShow()
{
    // The base grid decides first; the owner's handler receives the current column and row and may
    // overturn that answer through the reference.
    bool result = MvCustomGrid::CanEditShow();
    if (OnCanEditShow)
        OnCanEditShow(*this, Col(), Row(), result);
    return result;
}

void MvDrawGrid::DrawCell(int aCol, int aRow, const QRect& rect, MvGridDrawState state)
{
    // Nothing is painted here: with no OnDrawCell handler set, the cell gets no content from this
    // class.
    if (OnDrawCell)
        OnDrawCell(*this, aCol, aRow, rect, state);
}

bool MvDrawGrid::SelectCell(int aCol, int aRow)
{
    // A cell may be selected unless the owner's handler clears the flag. The base SelectCell is
    // not called, so the handler is the only gate.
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
    // With no OnGetEditText handler, the editor starts from empty text.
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
    // The base grid updates its own state first, so the owner's handler sees the new top-left
    // position.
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
    // The owner's handler may set key to 0 to swallow the key. The base grid then never sees it,
    // and no default navigation or editing happens.
    DoKeyDownEvent(key, shift);
    if (key != 0)
        MvCustomGrid::KeyDown(key, shift);
}

void MvDrawGrid::KeyPress(QChar& key)
{
    if (OnKeyPress)
        OnKeyPress(*this, key);
    // Same rule as for key-down: a handler that turns the character into a null QChar keeps it
    // from the base grid.
    if (!key.isNull())
        MvCustomGrid::KeyPress(key);
}

void MvDrawGrid::keyReleaseEvent(QKeyEvent* e)
{
    // The key is copied into a local, so a handler that changes it has no effect: every release
    // still reaches the base grid unchanged.
    int key = e->key();
    DoKeyUpEvent(key, e->modifiers());
    MvCustomGrid::keyReleaseEvent(e);
}

void MvDrawGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dblClick)
{
    // The base grid handles the press first, so the owner sees it after the grid's own reaction to
    // it.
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
    // A negative delta goes to the wheel-down handler and a positive one to the wheel-up handler;
    // a delta of 0 reaches neither. A handler that sets handled stops the base grid from
    // scrolling.
    bool handled = false;
    if (delta < 0 && OnMouseWheelDown)
        OnMouseWheelDown(*this, shift, pos, handled);
    else if (delta > 0 && OnMouseWheelUp)
        OnMouseWheelUp(*this, shift, pos, handled);
    if (handled)
        return true;
    return MvCustomGrid::MouseWheel(shift, delta, pos);
}
