// The unit picker popup and PopupUnits, which shows it for a row of the entry grid.
#include "entry/MvUnitsForm.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/MvConv.h"
#include "entry/MvEntryGrid.h"
#include "entry/MvFields.h"

TUnitsForm* UnitsForm = nullptr;

// The list and its viewport both route events through eventFilter, so Return, Enter, Escape and
// clicks on the list all end the popup through done.
TUnitsForm::TUnitsForm(QWidget* parent)
    // A popup: it holds the mouse and the keyboard while it is up, and a click anywhere
    // outside it closes it, so the program can never sit behind a picker without the focus.
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Units"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setUniformItemSizes(true);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->installEventFilter(this);
    // Clicks land on the viewport, not on the list itself, so the viewport needs its own filter to
    // see them.
    ListBox1->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ListBox1);
    setSizeGripEnabled(false);
    hide();
}

void TUnitsForm::FillList()
{
    ListBox1->clear();
    // With no field the list stays empty and the form keeps its size, since this returns before
    // setFixedSize.
    if (!Field_)
        return;
    const auto cat = Field_->Category;
    const QFontMetrics fm(ListBox1->font());
    int widest = 0;
    // Category 0 adds no items: the form is then 60 pixels wide and keeps its current height.
    if (cat != 0) {
        const int last = engine::HighestUnitIndex(cat);
        // Unit indices run from 0 to HighestUnitIndex inclusive, so a row's index is the unit
        // index that done writes back.
        for (int i = 0; i <= last; ++i) {
            std::string name;
            engine::UnitName(cat, i, name);
            const QString text = QString::fromStdString(name);
            auto* item = new QListWidgetItem(text, ListBox1);
            widest = std::max(widest, fm.horizontalAdvance(text));
            item->setSizeHint(QSize(fm.horizontalAdvance(text) + 4, ItemHeight));
        }
    }
    const int count = ListBox1->count();
    // A UnitIndex outside the filled rows sets no highlight.
    if (count > 0 && Field_->UnitIndex >= 0 && Field_->UnitIndex < count)
        ListBox1->setCurrentRow(Field_->UnitIndex);
    int h = height();
    if (count > 0)
        h = static_cast<int>(std::nearbyint(ItemHeight * (count + 0.5)));
    // The width is at least 50 pixels plus 10, so the widest name of 30 pixels gives 60 and one of
    // 80 gives 90.
    const int w = std::max(50, widest) + 10;
    setFixedSize(w, h);
}

void TUnitsForm::PlaceAt(int x, int y)
{
    // The screen under the point is used, or else the primary one.
    QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        // The clamps keep the whole form inside the available area. On a 1920-wide area a 60-wide
        // form asked for at x 1900 goes to 1860. If the form is wider than the area, the outer max
        // puts its left edge at the area's left.
        x = std::max(avail.left(), std::min(x, avail.left() + avail.width() - width()));
        y = std::max(avail.top(), std::min(y, avail.top() + avail.height() - height()));
    }
    move(x, y);
}

void TUnitsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    activateWindow();
    // The list takes the focus so that key presses reach its event filter.
    ListBox1->setFocus(Qt::ActiveWindowFocusReason);
}

void TUnitsForm::done(int result)
{
    // Both accept and reject end here, so any closing copies the highlighted row into the field
    // unless an outside click cleared FieldPath_.
    if (FieldPath_ && Field_ && ListBox1->currentRow() >= 0)
        Field_->UnitIndex = ListBox1->currentRow();
    // The flag is reset so that the next showing takes the highlight again by default.
    FieldPath_ = true;
    QDialog::done(result);
}

void TUnitsForm::mousePressEvent(QMouseEvent* event)
{
    // A click outside the list closes the picker with no change.
    if (!rect().contains(event->position().toPoint()))
        FieldPath_ = false;
    // The base handler is left to close the popup.
    QDialog::mousePressEvent(event);
}

bool TUnitsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject(); // the highlighted unit is taken all the same
            return true;
        }
    } else if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const QModelIndex idx = ListBox1->indexAt(me->position().toPoint());
        // A click below the last item selects nothing and closes with the highlight unchanged.
        if (idx.isValid())
            ListBox1->setCurrentRow(idx.row());
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void PopupUnits(QWidget* grid, int row, int x, int y, TField* field)
{
    auto* num = dynamic_cast<TNumField*>(field);
    // Non-numeric fields and fields without a unit category show nothing.
    if (!num || num->Category == 0)
        return;
    auto form = std::make_unique<TUnitsForm>();
    // The guard keeps UnitsForm set only while the form exists, and clears it on every way out,
    // exceptions included.
    struct Current {
        explicit Current(TUnitsForm* f) { UnitsForm = f; }
        ~Current() { UnitsForm = nullptr; }
    } current(form.get());
    // The order matters: FillList reads the field, and PlaceAt clamps with the size that FillList
    // set.
    form->SetField(num);
    form->FillList();
    form->PlaceAt(x, y);
    form->exec();
    // The row is applied however the picker closed; the field's UnitIndex holds whatever done left
    // there.
    if (auto* eg = dynamic_cast<TEntryGrid*>(grid))
        eg->ApplyRowUnits(row, num);
}
