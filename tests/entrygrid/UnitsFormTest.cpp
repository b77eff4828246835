// The unit picker: its list, size and place, and how closing it sets the row's unit.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "engine/MvConv.h"
#include "entry/MvEntryGrid.h"
#include "entry/MvFields.h"
#include "entry/MvUnitsForm.h"

namespace {

// Runs the given steps on the popup once its modal loop is up; closes it whatever happens.
void WhenPopupOpens(std::function<void(TUnitsForm&)> steps, bool* opened = nullptr)
{
    // singleShot(0) posts the probe to the event queue instead of calling it, so it runs only once
    // PopupUnits has entered the form's modal loop and set the global UnitsForm.
    QTimer::singleShot(0, [steps = std::move(steps), opened] {
        if (opened)
            *opened = UnitsForm != nullptr;
        // With no popup (a field that has no units to offer), the probe only records that and
        // returns.
        if (!UnitsForm)
            return;
        steps(*UnitsForm);
        // The steps may already have closed the form; only a form still visible is rejected, so
        // the modal loop always ends and the test cannot hang.
        if (UnitsForm && UnitsForm->isVisible())
            UnitsForm->reject();
    });
}

} // namespace

TEST(UnitsForm, FillListSizesTheFormByCategory)
{
    struct Case {
        int category;
        int count;
        int height;
        const char* first;
    };
    // Each category gives its number of units, the form height that number yields and the first
    // unit's name; the height grows with the unit count, from 32 for two units to 110 for eight.
    const Case cases[] = {
        {engine::ucTemperature, 3, 46, "°C"},
        {engine::ucVelocity, 2, 32, "m/s"},
        {engine::ucPressureAbsoluteOrGauge, 8, 110, "kPa"},
        {engine::ucDutyPrimary, 5, 72, "kW"},
    };
    for (const auto& c : cases) {
        TNumField field(fkPlain, "%0.1f", 0, 1, 1);
        field.Category = static_cast<std::uint8_t>(c.category);
        // UnitIndex 1 is the unit FillList must highlight, checked below as the list's current
        // row.
        field.UnitIndex = 1;
        TUnitsForm form;
        form.SetField(&field);
        form.FillList();
        EXPECT_EQ(form.ListBox1->count(), c.count) << c.category;
        EXPECT_EQ(form.height(), c.height) << c.category;
        EXPECT_EQ(form.ListBox1->item(0)->text(), QString::fromUtf8(c.first));
        EXPECT_EQ(form.ListBox1->currentRow(), 1) << "the field's unit is highlighted";
        // Whatever the unit names, the width never drops below 60 pixels.
        EXPECT_GE(form.width(), 60);
    }
}

TEST(UnitsForm, NarrowUnitNamesGiveTheMinimumWidth)
{
    TNumField field(fkPlain, "%0.1f", 0, 1, 1);
    field.Category = engine::ucTemperature;
    TUnitsForm form;
    form.SetField(&field);
    form.FillList();
    // The temperature units' names are short, so the width stays at the 60-pixel floor.
    EXPECT_EQ(form.width(), 60);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.windowTitle(), "Units");
}

TEST(UnitsForm, PlacedAtTheMouseAndKeptOnTheScreen)
{
    TNumField field(fkPlain, "%0.1f", 0, 1, 1);
    field.Category = engine::ucPressureAbsoluteOrGauge;
    TUnitsForm form;
    form.SetField(&field);
    form.FillList();
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // A point well inside the available area becomes the top-left corner unchanged.
    form.PlaceAt(avail.left() + 10, avail.top() + 20);
    EXPECT_EQ(form.pos(), QPoint(avail.left() + 10, avail.top() + 20));
    // Past the bottom-right, the form is pushed back so that its far edges land on left+width and
    // top+height of the available area.
    form.PlaceAt(avail.right() + 500, avail.bottom() + 500);
    EXPECT_EQ(form.x() + form.width(), avail.left() + avail.width());
    EXPECT_EQ(form.y() + form.height(), avail.top() + avail.height());
    // Far above and to the left, the form is clamped to the available area's top-left corner.
    form.PlaceAt(-5000, -5000);
    EXPECT_EQ(form.pos(), avail.topLeft());
}

TEST(UnitsForm, ClosingTakesTheHighlightedUnit)
{
    struct Case {
        const char* name;
        std::function<void(TUnitsForm&)> steps;
        int unit;
    };
    // The field starts at unit 0; Escape still keeps a moved highlight (unit 1), Enter and a click
    // take the unit under them, and a click outside the picker discards the move and keeps 0.
    const Case cases[] = {
        {"Esc after moving the highlight",
         [](TUnitsForm& f) {
             QTest::keyClick(f.ListBox1, Qt::Key_Down);
             QTest::keyClick(f.ListBox1, Qt::Key_Escape);
         },
         1},
        {"Enter",
         [](TUnitsForm& f) {
             QTest::keyClick(f.ListBox1, Qt::Key_Down);
             QTest::keyClick(f.ListBox1, Qt::Key_Down);
             QTest::keyClick(f.ListBox1, Qt::Key_Return);
         },
         2},
        {"click on a unit",
         [](TUnitsForm& f) {
             const QRect r = f.ListBox1->visualItemRect(f.ListBox1->item(2));
             QTest::mousePress(f.ListBox1->viewport(), Qt::LeftButton, {}, r.center());
         },
         2},
        {"click outside the picker: no change",
         [](TUnitsForm& f) {
             QTest::keyClick(f.ListBox1, Qt::Key_Down);
             QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(f.width() + 20, -10));
         },
         0},
    };
    for (const auto& c : cases) {
        TNumField field(fkPlain, "%0.1f", -60, 20, 1);
        field.Category = engine::ucTemperature;
        // stillOpen is read inside the probe, right after the steps, so that the steps alone, not
        // the final reject, must have closed the form.
        bool stillOpen = true;
        WhenPopupOpens([&](TUnitsForm& f) {
            c.steps(f);
            stillOpen = f.isVisible();
        });
        // PopupUnits runs the form modally and returns only after it has closed; by then the
        // field's unit is set and the global UnitsForm is cleared.
        PopupUnits(nullptr, 1, 0, 0, &field);
        EXPECT_FALSE(stillOpen) << c.name;
        EXPECT_EQ(field.UnitIndex, c.unit) << c.name;
        EXPECT_EQ(UnitsForm, nullptr);
    }
}

TEST(UnitsForm, OnlyNumericFieldsWithACategoryOpenThePopup)
{
    TNumField none(fkPlain, "%0.1f", 0, 1, 1); // category 0
    TField plain(fkPlain, "%S");
    TEnumField list({"a", "b"});
    TField* fields[] = {&none, &plain, &list};
    for (TField* f : fields) {
        bool opened = false;
        WhenPopupOpens([](TUnitsForm&) {}, &opened);
        // A null grid is allowed; the field alone decides whether the popup opens.
        PopupUnits(nullptr, 1, 0, 0, f);
        QCoreApplication::processEvents(); // lets the probe run when no modal loop did
        EXPECT_FALSE(opened);
    }
}

TEST(UnitsForm, PickingOnAnEntryGridShowsTheRowInTheNewUnit)
{
    TEntryGrid grid;
    // A header row, then one data row whose semicolon-separated parts give the label, the %0.1f
    // format and the unit text.
    grid.SetLinesFromArray(std::vector<std::string>{"Property; Value; Units", "Evaporating; %0.1f; °C; NPE; -60; 20"});
    // Ties row 1 to the temperature category so the picker has units to offer for it.
    grid.SetRowUnits(1, engine::ucTemperature, 0, 0, 1, 1.0, 0.0);
    grid.SetRowValue(1, 1, 5.0);
    ASSERT_EQ(grid.GetCells(1, 1), "5.0");
    WhenPopupOpens([](TUnitsForm& f) {
        QTest::keyClick(f.ListBox1, Qt::Key_Down);
        QTest::keyClick(f.ListBox1, Qt::Key_Escape);
    });
    PopupUnits(&grid, 1, 0, 0, grid.Fields(1));
    // Picking the second unit converts only the display: 5 °C shows as 5 × 9/5 + 32 = 41.0 and the
    // units cell reads °F, while GetRowValue still returns the stored 5.0.
    EXPECT_EQ(grid.GetCells(1, 1), "41.0");
    EXPECT_EQ(grid.GetCells(2, 1), QString::fromUtf8("°F"));
    EXPECT_EQ(grid.GetRowUnitIndex(1), 1);
    EXPECT_DOUBLE_EQ(grid.GetRowValue(1, 1).toDouble(), 5.0);
}

TEST(UnitsForm, IsAPopupThatHoldsTheInputWhileUp)
{
    // A picker that another click could leave open behind the window would take the program's
    // keyboard with it: it is a popup, which any click outside closes.
    TUnitsForm form;
    // windowType reads only the window-type bits, so the frameless and stay-on-top flags checked
    // earlier do not disturb this comparison.
    EXPECT_EQ(form.windowType(), Qt::Popup);
}
