/*
 * Makes Enter and the Down arrow move focus to the next control of a dialog, and the Up arrow to
 * the previous one. An application-wide filter bound to one form picks out unmodified key presses
 * aimed at the form or its descendants. It hands them to NavigateDialogKey, which lets grids, item
 * views, memos that want Enter and focused buttons keep their keys. Otherwise it walks the
 * circular focus chain to the next control that can take tab focus.
 */
#include "entry/MvEntryKeys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include "entry/MvGrids.h"

namespace {

// A grid's in-place editor counts as the grid.
bool IsGrid(QWidget* w)
{
    // Walks up the parents so that a grid's in-place editor, a child of the grid, is treated as
    // the grid.
    for (; w; w = w->parentWidget())
        if (qobject_cast<MvCustomGrid*>(w))
            return true;
    return false;
}

bool IsListBoxOrListView(QWidget* w) { return qobject_cast<QAbstractItemView*>(w) != nullptr; }

bool IsMemo(QWidget* w) { return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w); }

// A memo wants Enter for new lines unless its "wantReturns" property says otherwise.
bool MemoWantsReturns(QWidget* w)
{
    const QVariant v = w->property("wantReturns");
    // With no such property the memo keeps Enter, so it gives Enter up only when the property is
    // set false.
    return !v.isValid() || v.toBool();
}

bool CanTakeTabFocus(QWidget* w, QWidget* form)
{
    return w != form && form->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form)
           && w->isEnabled() && !w->focusProxy();
}

// Moves the focus to the next (or previous) control of the dialog; the focus chain is circular,
// so the last control wraps to the first and back.
void NextDialogControl(QWidget* form, QWidget* from, bool previous)
{
    QWidget* start = from ? from : form;
    QWidget* w = start;
    for (;;) {
        w = previous ? w->previousInFocusChain() : w->nextInFocusChain();
        // Coming back to the start ends the walk, so a dialog with no eligible control leaves the
        // focus where it was.
        if (!w || w == start)
            return;
        if (CanTakeTabFocus(w, form)) {
            w->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

class DialogKeyFilter : public QObject {
public:
    explicit DialogKeyFilter(QWidget* form) : QObject(form), Form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Form_ is a QPointer, so once the form is gone every event passes through untouched.
        if (event->type() != QEvent::KeyPress || !Form_)
            return false;
        auto* target = qobject_cast<QWidget*>(watched);
        if (!target || (target != Form_ && !Form_->isAncestorOf(target)))
            return false;
        auto* ke = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that keypad Enter and keypad arrows count as plain
        // keys.
        const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        int key = ke->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Up && key != Qt::Key_Down)
            return false;
        QWidget* active = QApplication::focusWidget();
        // If the focus sits outside this form, the key belongs to another window and is left
        // alone.
        if (active && active != Form_ && !Form_->isAncestorOf(active))
            return false;
        return NavigateDialogKey(Form_, key, active);
    }

private:
    QPointer<QWidget> Form_;
};

} // namespace

bool NavigateDialogKey(QWidget* form, int& key, QWidget* activeControl)
{
    if (!form)
        return false;
    if (activeControl && (IsGrid(activeControl) || IsListBoxOrListView(activeControl)))
        return false;
    const bool memo = activeControl && IsMemo(activeControl);
    if (memo && MemoWantsReturns(activeControl))
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button is no input control: Enter presses it.
        if (qobject_cast<QAbstractButton*>(activeControl))
            return false;
        key = 0;
        NextDialogControl(form, activeControl, false);
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // A memo that gives up Enter still keeps its arrows for moving the caret between lines.
        if (memo)
            return false;
        {
            const bool previous = key == Qt::Key_Up;
            key = 0;
            NextDialogControl(form, activeControl, previous);
        }
        return true;
    default:
        return false;
    }
}

void InstallDialogKeyNavigation(QWidget* form)
{
    if (form && qApp)
        qApp->installEventFilter(new DialogKeyFilter(form));
}
