// The entry grid: row definitions, row operations, buttons, value list, units column, keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "engine/MvConv.h"
#include "entry/MvEntryGrid.h"
#include "entry/MvFields.h"
#include "entry/MvUnitsForm.h"
#include "platform/Seams.h"
#include "tests/grid/GridTestUtil.h"

namespace {

// Row definitions in the grid's line format, split on ";": label, format, units, row kind, low
// limit and high limit, with a step as a seventh field where given. An enum row lists its values
// after the units, and the first line is the header row.
std::vector<std::string> MainWindowLines()
{
    return {"Property; Value; Units",
            "Refrigerant; enum; ; R22",
            "Cooling duty; %0.3f; kW; NPE; 0.1; 5000",
            "Evaporating; %0.1f; °C; NPE; -60; 20",
            "Condensing; %0.1f; °C; NPE; -15; 80",
            "Superheat; %0.1f; °C; NPE; 0; 20",
            "Sub-cooling; %0.1f; °C; NPE; 0; 20",
            "Suction length; %0.1f; m; NPE; 0.1; 1500",
            "Liquid length; %0.1f; m; NPE; 0.1; 1500",
            "Discharge length; %0.1f; m; NPE; 0.1; 1500"};
}

// The grid as the main window sets it up, with the stored default inputs.
struct MainGrid {
    TEntryGrid grid;
    // Each (column, row) reported through OnDoSetData, which is each committed data change.
    std::vector<std::pair<int, int>> dataEvents;
    // Rows reported through OnAfterRightClick, which fires once a unit has been picked for a row.
    std::vector<int> afterRightClicks;

    MainGrid()
    {
        grid.SetColCount(3);
        grid.SetColWidths(0, 94);
        grid.SetColWidths(1, 65);
        grid.SetColWidths(2, 50);
        // The header plus nine definitions; the height fits ten 17-pixel rows plus 4.
        grid.SetRowCount(10);
        grid.resize(214, 10 * 17 + 4);
        grid.SetLinesFromArray(MainWindowLines());
        // Replaces the single R22 value of the definition with three values.
        grid.SetRowEnumStrings(1, std::vector<std::string>{"R22", "R134a", "R404A"});
        const double inputs[] = {12.0, 5.0, 47.0, 7.5, 5.0, 10.0, 10.0, 1.0};
        // Index 1 selects R134a.
        grid.SetRowValue(1, 1, 1);
        for (int r = 2; r <= 9; ++r)
            grid.SetRowValue(1, r, inputs[r - 2]);
        grid.SetUnitsColumn(2);
        grid.SetUnitsPopup(PopupUnits);
        // Unit category for rows 2 to 9. Rows 5 and 6, category 41, convert as temperature
        // differences, with no 32° offset: 7.5 becomes 13.5 in °F.
        const int categories[] = {12, 40, 40, 41, 41, 23, 23, 23};
        for (int r = 2; r <= 9; ++r)
            grid.SetRowUnits(r, categories[r - 2], 0, 0, 1, 1.0, 0.0);
        // Lengths show one decimal, so 10 m reads "10.0". This is shared engine state, set again
        // by every MainGrid.
        engine::LengthFormats()[0] = "%0.1f";
        SetUnits(false);
        grid.OnDoSetData = [this](MvDrawGrid&, int c, int r) { dataEvents.emplace_back(c, r); };
        grid.OnAfterRightClick = [this](TEntryGrid&, int r) { afterRightClicks.push_back(r); };
    }

    void SetUnits(bool imperial)
    {
        // Unit index for rows 2 to 9 in each system; the imperial ones show Btu/hr, °F and ft in
        // the tests.
        const int metric[] = {0, 0, 0, 0, 0, 0, 0, 0};
        const int imp[] = {2, 1, 1, 1, 1, 4, 4, 4};
        for (int r = 2; r <= 9; ++r)
            grid.SetRowUnitIndex(r, imperial ? imp[r - 2] : metric[r - 2]);
    }

    // The grid is shown, activated and focused, with events processed, so that key clicks reach
    // it.
    void ShowFocused()
    {
        grid.show();
        grid.activateWindow();
        grid.setFocus();
        QApplication::processEvents();
    }
};

// A header plus one definition, so the field under test is always row 1.
std::unique_ptr<TEntryGrid> OneRowGrid(const std::string& line)
{
    auto g = std::make_unique<TEntryGrid>();
    g->SetLinesFromArray(std::vector<std::string>{"Property; Value; Units", line});
    return g;
}

} // namespace

TEST(EntryGrid, ConstructionDefaults)
{
    TEntryGrid grid;
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.ColWidths(0), 90);
    EXPECT_EQ(grid.ColWidths(1), 60);
    EXPECT_EQ(grid.ColWidths(2), 50);
    EXPECT_EQ(grid.DefaultRowHeight(), 16);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Delim(), ';');
    EXPECT_EQ(grid.UnitsColumn(), 2);
    EXPECT_TRUE(grid.Options().testFlag(xgoEditing));
    EXPECT_TRUE(grid.Options().testFlag(xgoColSizing));
    EXPECT_EQ(grid.EditFormat(), "%S");
}

TEST(EntryGrid, RowDefinitionsMakeTheirFields)
{
    // Plain is neither a number nor an enum field; Pair is the field holding two numbers split by
    // "/".
    enum Type { Plain, Num, Pair, Enum };
    struct Case {
        const char* line;
        Type type;
        int kind;
        const char* value;
        const char* units;
        int enumCount;
        const char* message; // expected message, "" for none
    };
    // "ENUM" and "spin" show that letter case is ignored. Too few fields, a "/" pair of %d, or a
    // limit that is no number ("low") each raise one message naming the row and leave the field
    // with its kind but format "%S". An unknown kind such as "Other" gives a plain row without a
    // message.
    const Case cases[] = {
        {"Cooling duty; %0.3f; kW; Spin; 0.1; 5000; 0.5", Num, fkSpin, "0.000", "kW", 0, ""},
        {"Refrigerant; enum; ; R22; R134a; R404A", Enum, fkEnum, "R22", "", 3, ""},
        {"Refrigerant; ENUM; ; R22", Enum, fkEnum, "R22", "", 1, ""},
        {"a", Plain, fkPlain, "", "", 0, ""},
        {"b; enum", Enum, fkEnum, "", "", 3, ""},
        {"a; %d", Plain, fkPlain, "0", "", 0, "Error initialising a"},
        {"Count; %d; ; spin; 0; 10", Num, fkSpin, "0", "", 0, ""},
        {"Ratio; %0.1f/%0.1f; m; ; 0; 10", Pair, fkPlain, "0.0/0.0", "m", 0, ""},
        {"Bad pair; %d/%d; ; ; 0; 10", Plain, fkPlain, "", "", 0, "Error initialising Bad pair"},
        {"Limit; %0.2f; m; pe; low; 5", Plain, fkPropEdit, "0.00", "m", 0, "Error initialising Limit"},
        {"Name; %S; ; Other", Plain, fkPlain, "", "", 0, ""},
        {"Trailing; %0.1f; K; ; 0; 20;", Num, fkPlain, "0.0", "K", 0, ""},
    };
    for (const auto& c : cases) {
        // Messages are counted before the definition so that only its own message is seen.
        const int before = platform::MessageCount();
        auto g = OneRowGrid(c.line);
        TField* f = g->Fields(1);
        ASSERT_NE(f, nullptr) << c.line;
        switch (c.type) {
        case Plain:
            EXPECT_EQ(dynamic_cast<TNumField*>(f), nullptr) << c.line;
            EXPECT_EQ(dynamic_cast<TEnumField*>(f), nullptr) << c.line;
            break;
        case Num:
            EXPECT_NE(dynamic_cast<TNumField*>(f), nullptr) << c.line;
            EXPECT_EQ(dynamic_cast<TDelimNumField*>(f), nullptr) << c.line;
            break;
        case Pair: EXPECT_NE(dynamic_cast<TDelimNumField*>(f), nullptr) << c.line; break;
        case Enum:
            ASSERT_NE(dynamic_cast<TEnumField*>(f), nullptr) << c.line;
            EXPECT_EQ(static_cast<int>(dynamic_cast<TEnumField*>(f)->Values.size()), c.enumCount) << c.line;
            break;
        }
        EXPECT_EQ(f->Kind, c.kind) << c.line;
        EXPECT_EQ(g->GetCells(1, 1), QString::fromUtf8(c.value)) << c.line;
        EXPECT_EQ(g->GetCells(2, 1), QString::fromUtf8(c.units)) << c.line;
        if (*c.message) {
            EXPECT_EQ(platform::MessageCount(), before + 1) << c.line;
            EXPECT_EQ(platform::LastMessageText(), c.message);
            // A definition that fails falls back to the plain text format.
            EXPECT_EQ(f->FormatStr, "%S") << c.line;
        } else {
            EXPECT_EQ(platform::MessageCount(), before) << c.line;
        }
    }
}

TEST(EntryGrid, SpinRowTakesRangeAndStepFromItsLine)
{
    auto g = OneRowGrid("Cooling duty; %0.3f; kW; Spin; 0.1; 5000; 0.5");
    auto* num = dynamic_cast<TNumField*>(g->Fields(1));
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->Step, 0.5);
    EXPECT_EQ(num->Lo, 0.1);
    EXPECT_EQ(num->Hi, 5000.0);
    // Without a seventh field the step is 1.
    auto plainStep = OneRowGrid("Length; %0.1f; m; Spin; 0; 100");
    EXPECT_EQ(dynamic_cast<TNumField*>(plainStep->Fields(1))->Step, 1.0);
    EXPECT_EQ(g->GetCells(0, 0), "Property");
    EXPECT_EQ(g->GetCells(2, 0), "Units");
    EXPECT_EQ(g->RowCount(), 2);
}

TEST(EntryGrid, SpinStepsToTheNextMultiple)
{
    struct Case {
        double step;
        double start;
        bool up;
        const char* expected;
        bool fires;
    };
    // A value off the step grid moves to the next multiple in the direction spun: 1.23 goes up to
    // 1.5 and down to 1.0. A value on the grid moves a whole step, so 1.5 goes to 2.0. At a limit
    // (50 up, -10 down) the value stays and no event fires, while 49.8 up stops at 50 and does
    // fire.
    const Case cases[] = {
        {0.5, 1.23, true, "1.500", true},   {0.5, 1.5, true, "2.000", true},   {0.5, -1.2, true, "-1.000", true},
        {0.5, 1.5, false, "1.000", true},   {0.5, -1.2, false, "-1.500", true}, {0.5, 1.23, false, "1.000", true},
        {0.1, 0.3, true, "0.400", true},    {0.1, 0.7, true, "0.800", true},   {0.1, 0.3, false, "0.200", true},
        {0.1, -0.3, true, "-0.200", true},  {0.5, 50.0, true, "50.000", false}, {0.5, -10.0, false, "-10.000", false},
        {0.5, 49.8, true, "50.000", true},  {0.5, -9.8, false, "-10.000", true}, {0.5, 0.3, true, "0.500", true},
    };
    for (const auto& c : cases) {
        // Range -10 to 50; the step goes into the line as std::to_string text such as "0.500000".
        auto g = OneRowGrid("Value; %0.3f; kW; Spin; -10; 50; " + std::to_string(c.step));
        int events = 0;
        // Every accepted spin must report cell (1, 1), and only once.
        g->OnDoSetData = [&](MvDrawGrid&, int col, int row) {
            ++events;
            EXPECT_EQ(col, 1);
            EXPECT_EQ(row, 1);
        };
        g->SetRowValue(1, 1, c.start);
        // The cell must be current for SpinUp and SpinDown to act on it.
        g->FocusCell(1, 1, true);
        if (c.up)
            g->SpinUp();
        else
            g->SpinDown();
        EXPECT_EQ(g->GetCells(1, 1), c.expected) << c.start << (c.up ? " up" : " down") << " step " << c.step;
        EXPECT_EQ(events, c.fires ? 1 : 0) << c.start;
    }
}

TEST(EntryGrid, SpinRoundsInTheUnitShown)
{
    // 1.2344 kW shows as 1234 W; one step of 1 W goes to 1235 W, not back to whole kilowatts.
    auto g = OneRowGrid("Duty; %0.3f; kW; Spin; 0; 5000; 0.001");
    g->SetRowUnits(1, engine::ucDutyPrimary, 0, 1, 1, 1.0, 0.0);
    g->SetRowValue(1, 1, 1.2344);
    ASSERT_EQ(g->GetCells(1, 1), "1234");
    g->FocusCell(1, 1, true);
    g->SpinUp();
    EXPECT_EQ(g->GetCells(1, 1), "1235");
    g->SpinDown();
    g->SpinDown();
    EXPECT_EQ(g->GetCells(1, 1), "1233");
}

TEST(EntryGrid, SpinCallbacksReplaceTheStep)
{
    auto g = OneRowGrid("Value; %0.1f; ; Spin; 0; 100; 1");
    auto* num = dynamic_cast<TNumField*>(g->Fields(1));
    // The callbacks take the current value and return the new one, in place of adding or
    // subtracting the step.
    num->OnStepUp = [](double x) { return x * 2; };
    num->OnStepDown = [](double x) { return x - 7; };
    g->SetRowValue(1, 1, 30.0);
    g->FocusCell(1, 1, true);
    g->SpinUp();
    EXPECT_EQ(g->GetCells(1, 1), "60.0");
    // 60 doubled is 120, above Hi = 100.
    g->SpinUp();
    EXPECT_EQ(g->GetCells(1, 1), "100.0") << "clamped to hi";
    // 100 - 7 = 93.
    g->SpinDown();
    EXPECT_EQ(g->GetCells(1, 1), "93.0");
}

TEST(EntryGrid, ButtonsBelongToTheSelectedRowOnly)
{
    auto g = std::make_unique<TEntryGrid>();
    g->SetLinesFromArray(std::vector<std::string>{"P; V; U", "Spin row; %0.1f; m; Spin; 0; 100; 1",
                                                  "Plain row; %0.1f; m; ; 0; 100", "Failed spin; %0.1f; m; Spin; x; 1",
                                                  "Edit row; %0.1f; m; PE; 0; 100", "List; enum; ; a; b"});
    g->resize(300, 200);
    g->show();
    QApplication::processEvents();
    // Row 1 is the spin row. Its buttons stack at the right of the value cell, each as wide as the
    // 16-pixel row and half as high.
    g->SetRowValue(1, 1, 5.0);
    g->FocusCell(1, 1, true);
    EXPECT_TRUE(g->SpinUpButton()->isVisible());
    EXPECT_TRUE(g->SpinDownButton()->isVisible());
    const QRect cell = g->CellRect(1, 1);
    EXPECT_EQ(g->SpinUpButton()->geometry(), QRect(cell.left() + cell.width() - 16, cell.top(), 16, 8));
    EXPECT_EQ(g->SpinDownButton()->geometry(), QRect(cell.left() + cell.width() - 16, cell.top() + 8, 16, 8));

    // Selecting a row without spin buttons: none shows and a spin does nothing to the first row.
    for (int row : {2, 3}) {
        g->FocusCell(1, row, true);
        EXPECT_FALSE(g->SpinUpButton()->isVisible()) << row;
        g->SpinUp();
        EXPECT_EQ(g->GetCells(1, 1), "5.0") << row;
    }
    // A property-edit row shows its button only when it has something to call.
    g->FocusCell(1, 4, true);
    EXPECT_FALSE(g->PropEditButton()->isVisible());
    // The callback changes the cell's value in place. Returning 1 takes the new value, 0 + 40, and
    // fires one data event.
    g->Fields(4)->OnEditValue = [](QVariant& v) {
        v = v.toDouble() + 40.0;
        return 1;
    };
    // Moving away and back makes the grid reconsider the row's buttons now that the row has a
    // callback.
    g->FocusCell(1, 5, true);
    EXPECT_TRUE(g->PullDownButton()->isVisible());
    g->FocusCell(1, 4, true);
    EXPECT_TRUE(g->PropEditButton()->isVisible());
    EXPECT_FALSE(g->PullDownButton()->isVisible());
    int events = 0;
    g->OnDoSetData = [&](MvDrawGrid&, int, int) { ++events; };
    g->PropertyEdit();
    EXPECT_EQ(g->GetCells(1, 4), "40.0");
    EXPECT_EQ(events, 1);
    // A return of 2 discards the changed value and fires no event.
    g->Fields(4)->OnEditValue = [](QVariant& v) {
        v = 99.0;
        return 2;
    };
    g->PropertyEdit();
    EXPECT_EQ(g->GetCells(1, 4), "40.0") << "Cancel keeps the value";
    EXPECT_EQ(events, 1);

    // A disabled row shows no buttons.
    g->Fields(1)->Enabled = false;
    g->FocusCell(1, 1, true);
    EXPECT_FALSE(g->SpinUpButton()->isVisible());
    // A spin with the disabled row current changes nothing.
    g->SpinUp();
    EXPECT_EQ(g->GetCells(1, 1), "5.0");
}

TEST(EntryGrid, RowOperationErrorsShowTheirMessage)
{
    MainGrid m;
    const int before = platform::MessageCount();
    // Row 1 is the enum row, and units cannot be set on it, so a message names the row and the
    // value stays.
    m.grid.SetRowUnits(1, engine::ucTemperature, 0, 0, 1, 1.0, 0.0);
    EXPECT_EQ(platform::LastMessageText(), "Error setting units, row 1");
    EXPECT_EQ(m.grid.GetCells(1, 1), "R134a");
    // Row 3 is numeric, and enum strings cannot be set on it.
    m.grid.SetRowEnumStrings(3, std::vector<std::string>{"x"});
    EXPECT_EQ(platform::LastMessageText(), "Error setting enum strings, row 3");
    EXPECT_EQ(m.grid.GetCells(1, 3), "5.0");
    EXPECT_EQ(platform::MessageCount(), before + 2);

    // An index outside the category falls back to unit 0 without a message.
    m.grid.SetRowUnitIndex(3, 9);
    EXPECT_EQ(m.grid.GetRowUnitIndex(3), 0);
    EXPECT_EQ(m.grid.GetCells(1, 3), "5.0");
    m.grid.SetRowUnitIndex(3, -1);
    EXPECT_EQ(m.grid.GetRowUnitIndex(3), 0);
    EXPECT_EQ(platform::MessageCount(), before + 2);
    EXPECT_EQ(m.grid.GetRowUnitIndex(1), 0) << "not a numeric row";
    EXPECT_EQ(m.grid.GetRowRangeHi(1), 0.0);
}

TEST(EntryGrid, MainWindowRowsInMetricAndImperial)
{
    MainGrid m;
    // Expected texts for rows 2 to 9. 12 kW is 40946 Btu/hr (12·3412.128… = 40945.5, rounded), 5
    // °C is 41.0 °F, and 10 m is 32.808 ft.
    const char* metric[] = {"12.000", "5.0", "47.0", "7.5", "5.0", "10.0", "10.0", "1.0"};
    const char* metricUnits[] = {"kW", "°C", "°C", "°C", "°C", "m", "m", "m"};
    const char* imperial[] = {"40946", "41.0", "116.6", "13.5", "9.0", "32.808", "32.808", "3.281"};
    const char* imperialUnits[] = {"Btu/hr", "°F", "°F", "°F", "°F", "ft", "ft", "ft"};
    const double base[] = {12.0, 5.0, 47.0, 7.5, 5.0, 10.0, 10.0, 1.0};
    EXPECT_EQ(m.grid.GetCells(1, 1), "R134a");
    EXPECT_EQ(m.grid.GetRowValue(1, 1).toInt(), 1);
    // Two passes show that switching back and forth makes neither the texts nor the values drift.
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 2; r <= 9; ++r) {
            EXPECT_EQ(m.grid.GetCells(1, r), metric[r - 2]) << r;
            EXPECT_EQ(m.grid.GetCells(2, r), QString::fromUtf8(metricUnits[r - 2])) << r;
        }
        m.SetUnits(true);
        for (int r = 2; r <= 9; ++r) {
            EXPECT_EQ(m.grid.GetCells(1, r), imperial[r - 2]) << r;
            EXPECT_EQ(m.grid.GetCells(2, r), QString::fromUtf8(imperialUnits[r - 2])) << r;
            // The base value survives the display rounding exactly.
            EXPECT_EQ(m.grid.GetRowValue(1, r).toDouble(), base[r - 2]) << r;
        }
        m.SetUnits(false);
        for (int r = 2; r <= 9; ++r)
            EXPECT_EQ(m.grid.GetRowValue(1, r).toDouble(), base[r - 2]) << r;
    }
    EXPECT_TRUE(m.dataEvents.empty()) << "unit changes fire no data event";
    m.SetUnits(true);
    // -60 and 20 °C, the limits of row 3, are -76 and 68 °F.
    EXPECT_DOUBLE_EQ(m.grid.GetRowRangeLo(3), -76.0);
    EXPECT_DOUBLE_EQ(m.grid.GetRowRangeHi(3), 68.0);
    // A text the user typed is read as typed.
    m.grid.SetCells(1, 2, "40000");
    // The typed text is read in Btu/hr, the unit shown, and stored in kW: 40000 / 3412.128… ≈
    // 11.72.
    EXPECT_NEAR(m.grid.GetRowValue(1, 2).toDouble(), 40000 / 3412.128220196008, 1e-12);
}

TEST(EntryGrid, TypingOutOfRangeInFahrenheitGivesTheLimit)
{
    MainGrid m;
    m.ShowFocused();
    m.grid.FocusCell(1, 3, true);
    // Switching the unit system while the row is selected leaves it with its own range,
    // not with that of the last row converted.
    m.SetUnits(true);
    EXPECT_DOUBLE_EQ(m.grid.EditRangeLo(), -76.0);
    EXPECT_DOUBLE_EQ(m.grid.EditRangeHi(), 68.0);
    EXPECT_EQ(m.grid.EditFormat(), "%0.1f");
    // Leaving the row and returning reloads the range, which must come out the same.
    m.grid.FocusCell(1, 2, true);
    m.grid.FocusCell(1, 3, true);
    EXPECT_DOUBLE_EQ(m.grid.EditRangeLo(), -76.0);
    EXPECT_DOUBLE_EQ(m.grid.EditRangeHi(), 68.0);
    const int beeps = platform::BeepCount();
    // 69 °F lies above the 68 °F limit.
    QTest::keyClicks(&m.grid, "69");
    QApplication::processEvents();
    ASSERT_NE(m.grid.InplaceEditor(), nullptr);
    QTest::keyClick(m.grid.InplaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    // The commit sets the value to the limit, beeps once and still reports the cell. The stored
    // base value is (68 - 32)/1.8 = 20 °C.
    EXPECT_EQ(m.grid.GetCells(1, 3), "68.0");
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    ASSERT_FALSE(m.dataEvents.empty());
    EXPECT_EQ(m.dataEvents.back(), std::make_pair(1, 3));
    EXPECT_DOUBLE_EQ(m.grid.GetRowValue(1, 3).toDouble(), 20.0);
}

TEST(EntryGrid, EnumerationRowStepsAndWraps)
{
    MainGrid m;
    m.ShowFocused();
    m.grid.FocusCell(1, 1, true);
    m.dataEvents.clear();
    struct Step {
        Qt::Key key;
        const char* expected;
    };
    // The row starts at R134a. Right goes forward and wraps from the last value to the first, and
    // Left goes back and wraps from the first to the last. Each step is one data event, and the
    // current cell stays put.
    const Step steps[] = {{Qt::Key_Right, "R404A"}, {Qt::Key_Right, "R22"}, {Qt::Key_Left, "R404A"},
                          {Qt::Key_Left, "R134a"},  {Qt::Key_Left, "R22"},  {Qt::Key_Left, "R404A"}};
    for (const auto& s : steps) {
        QTest::keyClick(&m.grid, s.key);
        EXPECT_EQ(m.grid.GetCells(1, 1), s.expected);
    }
    EXPECT_EQ(m.dataEvents.size(), std::size(steps));
    EXPECT_EQ(m.grid.Row(), 1);
    EXPECT_EQ(m.grid.Col(), 1);
    // A character typed on the list row goes nowhere.
    QTest::keyClicks(&m.grid, "x");
    QApplication::processEvents();
    EXPECT_EQ(m.grid.GetCells(1, 1), "R404A");
    EXPECT_TRUE(m.grid.InplaceEditor() == nullptr || !m.grid.InplaceEditor()->isVisible());
}

TEST(EntryGrid, DropDownListPicksAValue)
{
    MainGrid m;
    m.ShowFocused();
    m.grid.FocusCell(1, 1, true);
    ASSERT_TRUE(m.grid.PullDownButton()->isVisible());
    m.dataEvents.clear();
    m.grid.TogglePullDown();
    QListWidget* list = m.grid.ValueList();
    ASSERT_TRUE(m.grid.ValueListVisible());
    EXPECT_FALSE(list->windowFlags().testFlag(Qt::Popup));
    // Three values, whole items inside the frame.
    EXPECT_EQ(list->height(), 16 * 3 + 2 * list->frameWidth());
    // The highlighted item is the current value, R134a at index 1.
    EXPECT_EQ(list->currentRow(), 1);
    const QRect cell = m.grid.CellRect(1, 1);
    // The list's top-left meets the bottom-left of its cell, with both mapped to window
    // coordinates.
    EXPECT_EQ(list->mapTo(m.grid.window(), QPoint(0, 0)),
              m.grid.viewport()->mapTo(m.grid.window(), QPoint(cell.left(), cell.top() + cell.height())));
    // The pull-down button closes it again.
    QTest::mouseClick(m.grid.PullDownButton(), Qt::LeftButton);
    EXPECT_FALSE(m.grid.ValueListVisible());
    QTest::mouseClick(m.grid.PullDownButton(), Qt::LeftButton);
    ASSERT_TRUE(m.grid.ValueListVisible());
    // A press on the third item takes R404A at once, closes the list and fires one event.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(m.grid.GetCells(1, 1), "R404A");
    EXPECT_FALSE(m.grid.ValueListVisible());
    ASSERT_EQ(m.dataEvents.size(), 1u);
    EXPECT_EQ(m.dataEvents[0], std::make_pair(1, 1));
    // Arrow keys in the open list take the highlighted value as they go; Esc closes it.
    m.grid.TogglePullDown();
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(m.grid.GetCells(1, 1), "R134a");
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(m.grid.ValueListVisible());
    // Only the arrow step fired; Escape closes the list without another event.
    EXPECT_EQ(m.dataEvents.size(), 2u);
}

TEST(EntryGrid, UnitsColumnClickOpensThePopup)
{
    MainGrid m;
    m.ShowFocused();
    m.grid.FocusCell(1, 3, true);
    m.dataEvents.clear();
    // Runs once events are processed while the units form is up, driving it with Down and then
    // Escape; without a form it does nothing and the checks below fail. The checks show that the
    // unit highlighted by Down is taken even though Escape closes the form.
    QTimer::singleShot(0, [] {
        if (!UnitsForm)
            return;
        EXPECT_EQ(UnitsForm->height(), 46);
        QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Down);
        QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Escape);
    });
    // A left click on the units cell of row 3 opens the form.
    QTest::mouseClick(m.grid.viewport(), Qt::LeftButton, {}, m.grid.CellRect(2, 3).center());
    EXPECT_EQ(m.grid.GetCells(1, 3), "41.0");
    EXPECT_EQ(m.grid.GetCells(2, 3), QString::fromUtf8("°F"));
    // A changed unit is reported with its row through OnAfterRightClick, not through OnDoSetData.
    // The current cell moves to the units column, and no editor opens.
    EXPECT_EQ(m.afterRightClicks, std::vector<int>{3});
    EXPECT_TRUE(m.dataEvents.empty());
    EXPECT_EQ(m.grid.Col(), 2);
    EXPECT_EQ(m.grid.Row(), 3);
    EXPECT_TRUE(m.grid.InplaceEditor() == nullptr || !m.grid.InplaceEditor()->isVisible());
}

TEST(EntryGrid, TwoColumnGridPutsTheUnitIntoTheLabel)
{
    TEntryGrid g;
    g.SetColCount(2);
    // With no units column, the unit shown goes into the label: in "Length, m" the part after the
    // comma becomes "ft".
    g.SetLinesFromArray(std::vector<std::string>{"P; V", "Length, m; %0.1f; m; ; 0; 100", "Height; %0.1f; m; ; 0; 100"});
    g.SetRowUnits(1, engine::ucLengthPrimary, 0, 4, 1, 1.0, 0.0);
    g.SetRowUnits(2, engine::ucLengthPrimary, 0, 4, 1, 1.0, 0.0);
    EXPECT_EQ(g.GetCells(0, 1), "Length,ft");
    EXPECT_EQ(g.GetCells(0, 2), "ft");
}

TEST(EntryGrid, RowValuesByRowType)
{
    TEntryGrid g;
    g.SetLinesFromArray(std::vector<std::string>{"P; V; U", "Count; %d; ; ; 0; 100", "Pair; %0.1f/%0.1f; ; ; 0; 100",
                                                  "Name; %S", "List; enum; ; a; b", "Small; %0.1f; ; ; 0; 100"});
    g.SetRowValue(1, 1, 2.5);
    EXPECT_EQ(g.GetCells(1, 1), "2") << "halves round to even";
    EXPECT_EQ(g.GetRowValue(1, 1).toLongLong(), 2);
    // Each part of the pair is shown with %0.1f: 3 and 4.25 become 3.0 and 4.2, the half rounding
    // to even.
    g.SetRowValue(1, 2, "3/4.25");
    EXPECT_EQ(g.GetCells(1, 2), "3.0/4.2");
    // An empty pair cell reads back as both parts zero.
    g.SetCells(1, 2, "");
    EXPECT_EQ(g.GetRowValue(1, 2).toString(), "0.0/0.0");
    g.SetRowValue(1, 3, "text");
    EXPECT_EQ(g.GetCells(1, 3), "text");
    // The list row has two values, a and b.
    g.SetRowValue(1, 4, 5);
    EXPECT_EQ(g.GetCells(1, 4), "") << "an index outside the list empties the cell";
    // Typing a listed text sets its index, so "b" gives 1.
    g.SetCells(1, 4, "b");
    EXPECT_EQ(g.GetRowValue(1, 4).toInt(), 1);
    g.SetCells(1, 5, "abc");
    EXPECT_EQ(g.GetRowValue(1, 5).toString(), "abc") << "a text that is no number comes back as it is";
    auto* num = dynamic_cast<TNumField*>(g.Fields(5));
    // DisplayMode 0 shows the value in full rather than by the row's %0.1f.
    num->DisplayMode = 0;
    g.SetRowValue(1, 5, 0.00123);
    EXPECT_EQ(g.GetCells(1, 5), "0.00123");
    // DisplayMode 2 shows 12.345 with one decimal, as 12.3.
    num->DisplayMode = 2;
    g.SetRowValue(1, 5, 12.345);
    EXPECT_EQ(g.GetCells(1, 5), "12.3");
    g.SetRowValue(1, 5, 5.4321);
    EXPECT_EQ(g.GetCells(1, 5), "5.432") << "below 10: the first decimal digit and two more";
    // Column 0 takes a plain label text.
    g.SetRowValue(0, 5, "Label");
    EXPECT_EQ(g.GetCells(0, 5), "Label");
}

TEST(EntryGrid, ValueColumnColoursAndGreyTextOfDisabledRows)
{
    TEntryGrid g;
    g.SetLinesFromArray(std::vector<std::string>{"P; V; U", "On; %0.1f; m; ; 0; 100", "Off; %0.1f; m; ; 0; 100"});
    g.SetRowValue(1, 1, 88.8);
    g.SetRowValue(1, 2, 88.8);
    g.Fields(2)->Enabled = false;
    // Yellow for the value column; the label column keeps the grid's own colour.
    g.SetColorEditCol(QColor(255, 255, 0));
    g.resize(220, 60);
    g.show();
    g.FocusCell(0, 2, true); // no value cell selected
    QApplication::processEvents();
    const QImage img = g.viewport()->grab().toImage();
    const QColor grey = g.palette().color(QPalette::Disabled, QPalette::Text);
    const QColor black = g.palette().color(QPalette::WindowText);
    ASSERT_NE(grey, black);
    // Counts the pixels of one exact colour inside a row's value cell, to tell text drawn black
    // from text drawn grey.
    auto count = [&](int row, const QColor& c) {
        const QRect r = g.CellRect(1, row);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += img.pixelColor(x, y) == c ? 1 : 0;
        return n;
    };
    for (int row : {1, 2}) {
        const QRect r = g.CellRect(1, row);
        // One pixel in from the bottom-right corner samples the cell background, away from the
        // text.
        EXPECT_EQ(img.pixelColor(r.right() - 1, r.bottom() - 1), QColor(255, 255, 0)) << row;
        EXPECT_EQ(img.pixelColor(g.CellRect(0, row).right() - 1, r.bottom() - 1), g.Color()) << row;
    }
    // The enabled row draws its 88.8 only in the window text colour; the disabled row draws it
    // only in the disabled text colour.
    EXPECT_GT(count(1, black), 0);
    EXPECT_EQ(count(1, grey), 0);
    EXPECT_GT(count(2, grey), 0);
    EXPECT_EQ(count(2, black), 0);
}

TEST(EntryGrid, FocusedValueCellKeepsItsTextReadable)
{
    // The focused cell of a list row has no editor over it: its value must still be drawn
    // in a colour that differs from the cell's background.
    MainGrid m;
    m.ShowFocused();
    // Row 1 is the list row and row 2 a number row. The background is sampled at the bottom
    // middle, and the text in the first 30 pixels inside a 2-pixel margin.
    for (int row : {1, 2}) {
        m.grid.FocusCell(1, row, true);
        QApplication::processEvents();
        const QImage img = m.grid.viewport()->grab().toImage();
        const QRect r = m.grid.CellRect(1, row);
        const QColor background = img.pixelColor(r.left() + r.width() / 2, r.bottom() - 1);
        const QColor textColour = m.grid.palette().color(QPalette::WindowText);
        int textPixels = 0;
        for (int y = r.top() + 2; y < r.bottom() - 1; ++y)
            for (int x = r.left() + 2; x < r.left() + 30; ++x)
                textPixels += img.pixelColor(x, y) == textColour ? 1 : 0;
        EXPECT_NE(background, textColour) << row;
        EXPECT_GT(textPixels, 0) << "row " << row << " shows no text";
    }
}

TEST(EntryGrid, DoublePressStepsTheListRowAndKeepsTheEditorClosed)
{
    MainGrid m;
    m.ShowFocused();
    m.grid.FocusCell(1, 1, true);
    m.dataEvents.clear();
    // A double click on the list row steps its value once, from R134a to R404A, and leaves the
    // pull-down button up.
    QTest::mouseDClick(m.grid.viewport(), Qt::LeftButton, {}, m.grid.CellRect(1, 1).center());
    EXPECT_EQ(m.grid.GetCells(1, 1), "R404A");
    EXPECT_EQ(m.dataEvents.size(), 1u);
    EXPECT_TRUE(m.grid.PullDownButton()->isVisible());

    m.grid.FocusCell(1, 2, true);
    m.dataEvents.clear();
    // A double click on a number row opens no editor and leaves 12.000 as it is.
    QTest::mouseDClick(m.grid.viewport(), Qt::LeftButton, {}, m.grid.CellRect(1, 2).center());
    EXPECT_EQ(m.grid.GetCells(1, 2), "12.000");
    EXPECT_TRUE(m.grid.InplaceEditor() == nullptr || !m.grid.InplaceEditor()->isVisible());
}

TEST(EntryGrid, NewDefinitionsLeaveNoCurrentFieldOfTheOldOnes)
{
    // Fewer rows move the current cell while the old fields still stand; the buttons and
    // keys that follow must act on the new row, never on a freed field.
    struct Case {
        const char* newRow;
        std::function<void(TEntryGrid&)> act;
        const char* expected;
    };
    // One new row replaces four spin rows while row 4 was current. A spin of step 2 from 0 goes up
    // to 2.0, while a spin down stays at the low limit 0.0. Right on a list steps from a to b, and
    // a spin on a plain row changes nothing.
    const Case cases[] = {
        {"Length; %0.1f; m; Spin; 0; 100; 2", [](TEntryGrid& g) { g.SpinUp(); }, "2.0"},
        {"Length; %0.1f; m; Spin; 0; 100; 2", [](TEntryGrid& g) { g.SpinDown(); }, "0.0"},
        {"List; enum; ; a; b; c", [](TEntryGrid& g) { QTest::keyClick(&g, Qt::Key_Right); }, "b"},
        {"Plain; %0.1f; m; ; 0; 100", [](TEntryGrid& g) { g.SpinUp(); }, "0.0"},
    };
    for (const auto& c : cases) {
        TEntryGrid g;
        g.SetLinesFromArray(std::vector<std::string>{"P; V; U", "One; %0.1f; m; Spin; 0; 100", "Two; %0.1f; m; Spin; 0; 100",
                                                      "Three; %0.1f; m; Spin; 0; 100", "Four; %0.1f; m; Spin; 0; 100"});
        g.resize(300, 120);
        g.show();
        g.setFocus();
        QApplication::processEvents();
        // Row 4 is current, with its spin buttons up, when the definitions are replaced.
        g.FocusCell(1, 4, true);
        ASSERT_TRUE(g.SpinUpButton()->isVisible());
        g.SetLinesFromArray(std::vector<std::string>{"P; V; U", c.newRow});
        ASSERT_EQ(g.Row(), 1) << c.newRow;
        EXPECT_FALSE(g.SpinUpButton()->isVisible()) << c.newRow;
        c.act(g);
        EXPECT_EQ(g.GetCells(1, 1), c.expected) << c.newRow;
    }
}

TEST(EntryGrid, ButtonsShownByRowKind)
{
    struct Case {
        const char* line;
        bool spin, propEdit, pullDown;
    };
    const Case cases[] = {
        {"Spin; %0.1f; m; Spin; 0; 100", true, false, false},
        {"Whole; %d; ; SPIN; 0; 100", true, false, false},
        {"Pair spin; %0.1f/%0.1f; m; Spin; 0; 100", false, false, false}, // no single value to step
        {"Failed spin; %0.1f; m; Spin; x; 1", false, false, false},
        {"Edit; %0.1f; m; PE; 0; 100", false, true, false},
        {"List; enum; ; a; b", false, false, true},
        {"Plain; %0.1f; m; ; 0; 100", false, false, false},
    };
    for (const auto& c : cases) {
        TEntryGrid g;
        g.SetLinesFromArray(std::vector<std::string>{"P; V; U", c.line});
        // Every row gets an edit callback, so whether the property-edit button shows depends on
        // the row kind alone.
        g.Fields(1)->OnEditValue = [](QVariant&) { return 2; };
        g.resize(300, 60);
        g.show();
        QApplication::processEvents();
        g.FocusCell(1, 1, true);
        EXPECT_EQ(g.SpinUpButton()->isVisible(), c.spin) << c.line;
        EXPECT_EQ(g.SpinDownButton()->isVisible(), c.spin) << c.line;
        EXPECT_EQ(g.PropEditButton()->isVisible(), c.propEdit) << c.line;
        EXPECT_EQ(g.PullDownButton()->isVisible(), c.pullDown) << c.line;
        // The label and units cells of the same row show none.
        for (int col : {0, 2}) {
            g.FocusCell(col, 1, true);
            EXPECT_FALSE(g.SpinUpButton()->isVisible() || g.PropEditButton()->isVisible() ||
                         g.PullDownButton()->isVisible())
                << c.line << " col " << col;
        }
    }
}

TEST(EntryGrid, SpinButtonsShareTheRowHeight)
{
    struct Case {
        int rowHeight;
        int half;
    };
    // Each button is as wide as the row is high and half as high. The cases show the half rounding
    // to even: 17 gives 8.5 → 8, and 19 gives 9.5 → 10.
    const Case cases[] = {{16, 8}, {17, 8}, {19, 10}, {20, 10}};
    for (const auto& c : cases) {
        auto g = OneRowGrid("Spin; %0.1f; m; Spin; 0; 100");
        g->SetRowHeights(1, c.rowHeight);
        g->resize(300, 80);
        g->show();
        QApplication::processEvents();
        g->FocusCell(1, 1, true);
        const QRect cell = g->CellRect(1, 1);
        const int right = cell.left() + cell.width();
        EXPECT_EQ(g->SpinUpButton()->geometry(), QRect(right - c.rowHeight, cell.top(), c.rowHeight, c.half))
            << c.rowHeight;
        EXPECT_EQ(g->SpinDownButton()->geometry(), QRect(right - c.rowHeight, cell.top() + c.half, c.rowHeight, c.half))
            << c.rowHeight;
    }
}

TEST(EntryGrid, SetRowUnitsRejectsCategoriesOutsideTheTables)
{
    struct Case {
        int category;
        bool accepted;
        const char* units;
        const char* value;
    };
    // -1 and 49 lie outside the tables. 256 + 23 would be the accepted category 23 if cut to its
    // low byte, so it must be refused as it stands. Velocity brings its own two decimals, "2.50".
    const Case cases[] = {{-1, false, "m", "2.5"},
                          {49, false, "m", "2.5"},
                          {256 + 23, false, "m", "2.5"},
                          {engine::ucAltitude, true, "m", "2.5"},
                          {engine::ucVelocity, true, "m/s", "2.50"}};
    for (const auto& c : cases) {
        auto g = OneRowGrid("Length; %0.1f; m; ; 0; 100");
        g->SetRowValue(1, 1, 2.5);
        const int before = platform::MessageCount();
        g->SetRowUnits(1, c.category, 0, 0, 1, 1.0, 0.0);
        auto* num = dynamic_cast<TNumField*>(g->Fields(1));
        EXPECT_EQ(platform::MessageCount(), before + (c.accepted ? 0 : 1)) << c.category;
        if (!c.accepted) {
            EXPECT_EQ(platform::LastMessageText(), "Error setting units, row 1");
            // A refused category leaves the field's Category at 0 and the row as it was, with one
            // message.
            EXPECT_EQ(num->Category, 0) << c.category;
        }
        EXPECT_EQ(g->GetCells(2, 1), QString::fromUtf8(c.units)) << c.category;
        EXPECT_EQ(g->GetCells(1, 1), c.value) << c.category;
    }
}

TEST(EntryGrid, KeystrokesOnCellsWithoutAnEditorGoNowhere)
{
    struct Case {
        const char* name;
        int col, row;
        bool opens;
    };
    // Only an enabled, editable number cell in the value column opens an editor on a typed "7".
    // The list, disabled and non-editable rows and the label and units cells keep their text.
    const Case cases[] = {
        {"list row", 1, 1, false}, {"disabled row", 1, 2, false}, {"not editable", 1, 3, false},
        {"label", 0, 4, false},    {"units", 2, 4, false},          {"plain number", 1, 4, true},
    };
    for (const auto& c : cases) {
        TEntryGrid g;
        g.SetLinesFromArray(std::vector<std::string>{"P; V; U", "List; enum; ; a; b", "Off; %0.1f; m; ; 0; 100",
                                                      "Fixed; %0.1f; m; Spin; 0; 100", "On; %0.1f; m; ; 0; 100"});
        g.Fields(2)->Enabled = false;
        g.Fields(3)->Editable = false;
        g.resize(300, 100);
        g.show();
        g.activateWindow();
        g.setFocus();
        QApplication::processEvents();
        g.FocusCell(c.col, c.row, true);
        const QString before = g.GetCells(c.col, c.row);
        QTest::keyClicks(&g, "7");
        QApplication::processEvents();
        const bool open = g.InplaceEditor() != nullptr && g.InplaceEditor()->isVisible();
        EXPECT_EQ(open, c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(g.GetCells(c.col, c.row), before) << c.name;
        }
    }
}

namespace {

// A window with another control above a grid, as the forms use it.
struct GridOnWindow {
    // The window owns the line edit and the grid as Qt children, so resetting the pointer destroys
    // all three.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* other = new QLineEdit(window.get());
    TEntryGrid* grid = new TEntryGrid(window.get());

    explicit GridOnWindow(int rows)
    {
        std::vector<std::string> lines{"P; V; U"};
        // Every row is a list of seven values.
        for (int i = 1; i < rows; ++i)
            lines.push_back("List " + std::to_string(i) + "; enum; ; a; b; c; d; e; f; g");
        grid->SetLinesFromArray(lines);
        window->resize(300, 160);
        other->setGeometry(0, 0, 300, 20);
        // The grid sits below the 20-pixel line edit and is 140 pixels high, so twenty rows do not
        // all fit and it scrolls.
        grid->setGeometry(0, 20, 300, 140);
        grid->SetScrollBars(MvScrollStyle::ssVertical);
        window->show();
        window->activateWindow();
        grid->setFocus();
        QApplication::processEvents();
    }

    void Open(int row)
    {
        // Makes the row's value cell current and opens its list.
        grid->FocusCell(1, row, true);
        grid->TogglePullDown();
        QApplication::processEvents();
    }
};

} // namespace

TEST(EntryGrid, DropDownListStaysWithinTheWindowAndFollowsItsCell)
{
    GridOnWindow w(20);
    // The first row, a middle one and the last visible one. The list may open below or above its
    // cell, but it must stay inside the window.
    for (int row : {1, 5, w.grid->VisibleRowCount()}) {
        w.Open(row);
        ASSERT_TRUE(w.grid->ValueListVisible()) << row;
        QListWidget* list = w.grid->ValueList();
        // The list is placed on the window, not on the grid, and must lie wholly within the
        // window.
        EXPECT_EQ(list->parentWidget(), w.window.get());
        EXPECT_TRUE(w.window->rect().contains(list->geometry())) << "row " << row << " list cut off";
        const QRect cell = w.grid->CellRect(1, row);
        const QPoint cellTop = w.grid->viewport()->mapTo(w.window.get(), cell.topLeft());
        const bool below = list->y() == cellTop.y() + cell.height();
        const bool above = list->y() + list->height() == cellTop.y();
        EXPECT_TRUE(below || above) << row;
        w.grid->TogglePullDown();
    }
    // Scrolling by one row moves the list with its cell; scrolling the cell away closes it.
    w.Open(3);
    w.grid->SetTopRow(2);
    QApplication::processEvents();
    ASSERT_TRUE(w.grid->ValueListVisible());
    const QRect cell = w.grid->CellRect(1, 3);
    EXPECT_EQ(w.grid->ValueList()->y(), w.grid->viewport()->mapTo(w.window.get(), cell.topLeft()).y() + cell.height());
    // Top row 8 scrolls row 3 out of view.
    w.grid->SetTopRow(8);
    QApplication::processEvents();
    EXPECT_FALSE(w.grid->ValueListVisible());
}

TEST(EntryGrid, DropDownListClosesWhenTheFocusLeavesTheGrid)
{
    struct Case {
        const char* name;
        bool toOther;
        bool staysOpen;
    };
    // Focus moving to the line edit closes the list, while a press on the value cell of the list's
    // own row keeps it open.
    const Case cases[] = {{"another control", true, false}, {"click on the list row's value", false, true}};
    for (const auto& c : cases) {
        GridOnWindow w(5);
        w.Open(2);
        ASSERT_TRUE(w.grid->ValueListVisible());
        if (c.toOther)
            w.other->setFocus();
        else
            QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, w.grid->CellRect(1, 2).center());
        QApplication::processEvents();
        EXPECT_EQ(w.grid->ValueListVisible(), c.staysOpen) << c.name;
        // Releases the button so that no press is left pending.
        QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, w.grid->CellRect(1, 2).center());
    }
}

TEST(EntryGrid, WindowWithAnOpenListClosesCleanly)
{
    // The list lives on the window; tearing both down must not reach the grid's handlers
    // with a half-destroyed list (the sanitizers catch it).
    for (int keepOpen : {0, 1}) {
        GridOnWindow w(5);
        w.Open(1);
        ASSERT_TRUE(w.grid->ValueListVisible());
        if (!keepOpen)
            w.grid->TogglePullDown();
        // QPointer turns null when the list is destroyed, which shows the list went with the
        // window.
        QPointer<QListWidget> list = w.grid->ValueList();
        w.window.reset();
        EXPECT_TRUE(list.isNull());
    }
}

TEST(EntryGrid, ConversionLettersInEitherCase)
{
    struct Case {
        const char* line;
        QVariant value;
        const char* initial;
        const char* shown;
    };
    // The conversion letter is read in either case: %D rounds 3.4 to 3, and %0.2F shows 2.345 as
    // 2.35.
    const Case cases[] = {
        {"Name; %S", QStringLiteral("abc"), "", "abc"},
        {"Name; %s", QStringLiteral("abc"), "", "abc"},
        {"Count; %D; ; ; 0; 10", 3.4, "0", "3"},
        {"Length; %0.2F; m; ; 0; 10", 2.345, "0.00", "2.35"},
    };
    for (const auto& c : cases) {
        auto g = OneRowGrid(c.line);
        EXPECT_EQ(g->GetCells(1, 1), c.initial) << c.line;
        g->SetRowValue(1, 1, c.value);
        EXPECT_EQ(g->GetCells(1, 1), c.shown) << c.line;
    }
}

TEST(EntryGrid, KeysInTheOpenListThatMoveNothingTellNobody)
{
    struct Case {
        Qt::Key key;
        const char* expected;
        std::size_t events;
    };
    // The row starts at R134a. Down and Up move to and take the neighbouring value with one event
    // each, while Shift and Control alone change nothing and fire nothing.
    const Case cases[] = {{Qt::Key_Down, "R404A", 1}, {Qt::Key_Up, "R22", 1}, {Qt::Key_Shift, "R134a", 0},
                          {Qt::Key_Control, "R134a", 0}};
    for (const auto& c : cases) {
        MainGrid m;
        m.ShowFocused();
        m.grid.FocusCell(1, 1, true);
        m.grid.TogglePullDown();
        ASSERT_TRUE(m.grid.ValueListVisible());
        m.dataEvents.clear();
        QTest::keyClick(m.grid.ValueList(), c.key);
        EXPECT_EQ(m.grid.GetCells(1, 1), c.expected) << c.key;
        EXPECT_EQ(m.dataEvents.size(), c.events) << c.key;
    }
}

TEST(EntryGrid, ButtonsFollowTheirCellWhenTheGridScrollsOrSizes)
{
    struct Case {
        const char* name;
        std::function<void(TEntryGrid&)> change;
        bool visible;
    };
    // Row 4 is current, and each change moves or resizes its cell, which the buttons must follow;
    // top row 6 scrolls row 4 out of view and hides them.
    const Case cases[] = {
        {"one row up", [](TEntryGrid& g) { g.SetTopRow(2); }, true},
        {"value column wider", [](TEntryGrid& g) { g.SetColWidths(1, 120); }, true},
        {"label column narrower", [](TEntryGrid& g) { g.SetColWidths(0, 40); }, true},
        {"taller row", [](TEntryGrid& g) { g.SetRowHeights(4, 24); }, true},
        {"row scrolled away", [](TEntryGrid& g) { g.SetTopRow(6); }, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines{"P; V; U"};
        for (int i = 1; i < 20; ++i)
            lines.push_back("Row " + std::to_string(i) + "; %0.1f; m; Spin; 0; 100");
        TEntryGrid g;
        g.SetLinesFromArray(lines);
        g.SetScrollBars(MvScrollStyle::ssVertical);
        g.resize(300, 120);
        g.show();
        QApplication::processEvents();
        g.FocusCell(1, 4, true);
        c.change(g);
        QApplication::processEvents();
        EXPECT_EQ(g.SpinUpButton()->isVisible(), c.visible) << c.name;
        if (!c.visible)
            continue;
        const QRect cell = g.CellRect(1, 4);
        const int h = g.RowHeights(4);
        // The up button's top-right corner meets the cell's right edge at its top, its width is
        // the row height, and the down button starts half a row lower.
        EXPECT_EQ(g.SpinUpButton()->geometry().topRight(), QPoint(cell.left() + cell.width() - 1, cell.top())) << c.name;
        EXPECT_EQ(g.SpinUpButton()->width(), h) << c.name;
        EXPECT_EQ(g.SpinDownButton()->geometry().top(), cell.top() + h / 2) << c.name;
    }
}

TEST(EntryGrid, ArrowsStepTheListRowAlsoAfterASecondClickOnIt)
{
    // The second click on the current cell sets the editor mode; a list row has no editor,
    // so Right and Left must still step its value rather than move to the units.
    MainGrid m;
    m.ShowFocused();
    const QPoint value = m.grid.CellRect(1, 1).center();
    // The first click makes the list row's value cell current.
    QTest::mouseClick(m.grid.viewport(), Qt::LeftButton, {}, value);
    QTest::qWait(QApplication::doubleClickInterval() + 50); // two clicks, not a double click
    QTest::mouseClick(m.grid.viewport(), Qt::LeftButton, {}, value);
    ASSERT_EQ(m.grid.GetCells(1, 1), "R134a");
    ASSERT_EQ(m.grid.Col(), 1);
    m.dataEvents.clear();
    struct Step {
        Qt::Key key;
        const char* value;
    } steps[] = {{Qt::Key_Right, "R404A"}, {Qt::Key_Right, "R22"}, {Qt::Key_Left, "R404A"}};
    for (const Step& s : steps) {
        // Keys go to whatever holds focus after the clicks, as a user's keys would.
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(m.grid.GetCells(1, 1), s.value);
        EXPECT_EQ(m.grid.Col(), 1);
        EXPECT_EQ(m.grid.Row(), 1);
    }
    EXPECT_EQ(m.dataEvents.size(), std::size(steps));
}

TEST(EntryGrid, DropDownListShowsWholeItemsOnly)
{
    struct Case {
        int values;
        int shown;
    } cases[] = {{1, 1}, {3, 3}, {5, 5}, {13, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        MainGrid m;
        std::vector<std::string> names;
        for (int i = 0; i < c.values; ++i) names.push_back("R" + std::to_string(400 + i) + "A");
        m.grid.SetRowEnumStrings(1, names);
        // 18-pixel rows, and each list item takes that same height.
        m.grid.SetDefaultRowHeight(18);
        m.ShowFocused();
        m.grid.FocusCell(1, 1, true);
        m.grid.TogglePullDown();
        QApplication::processEvents();
        QListWidget* list = m.grid.ValueList();
        ASSERT_TRUE(m.grid.ValueListVisible());
        const int item = list->visualItemRect(list->item(0)).height();
        EXPECT_EQ(item, 18);
        // The viewport holds the shown items exactly: none cut at the bottom.
        EXPECT_EQ(list->viewport()->height(), c.shown * item);
        const QRect last = list->visualItemRect(list->item(c.shown - 1));
        EXPECT_LE(last.bottom(), list->viewport()->rect().bottom());
    }
}

TEST(EntryGrid, KeysOfADropDownOpenTheUnitPickerOnAUnitsCell)
{
    struct Case {
        const char* name;
        int col; // the cell the key is pressed on, row 3 (evaporating, °C)
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool opens;
    };
    const Case cases[] = {
        {"Space", 2, Qt::Key_Space, Qt::NoModifier, true},
        {"Return", 2, Qt::Key_Return, Qt::NoModifier, true},
        {"keypad Enter", 2, Qt::Key_Enter, Qt::KeypadModifier, true},
        {"F4", 2, Qt::Key_F4, Qt::NoModifier, true},
        {"Alt+Down", 2, Qt::Key_Down, Qt::AltModifier, true},
        {"Down alone moves on", 2, Qt::Key_Down, Qt::NoModifier, false},
        {"F4 on the value cell", 1, Qt::Key_F4, Qt::NoModifier, false},
        {"Alt+Down on the value cell", 1, Qt::Key_Down, Qt::AltModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainGrid m;
        m.ShowFocused();
        m.grid.FocusCell(1, 3, true);
        // Right moves from the value cell to the units cell.
        if (c.col == 2)
            QTest::keyClick(&m.grid, Qt::Key_Right);
        ASSERT_EQ(m.grid.Col(), c.col);
        // The units cell of row 3 in screen coordinates, to compare with the form's position.
        const QRect cell(m.grid.viewport()->mapToGlobal(m.grid.CellRect(2, 3).topLeft()), m.grid.CellRect(2, 3).size());
        bool opened = false;
        QPoint at;
        // Runs while the form is up, where Down and Return pick the next unit, °F; without a form,
        // opened stays false.
        QTimer::singleShot(0, [&] {
            if (!UnitsForm)
                return;
            opened = true;
            at = UnitsForm->pos();
            QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Down);
            QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Return);
        });
        QTest::keyClick(&m.grid, c.key, c.mods);
        QApplication::processEvents();
        EXPECT_EQ(opened, c.opens);
        if (c.opens) {
            // Below its cell, as a drop-down list opens.
            EXPECT_EQ(at.x(), cell.left());
            EXPECT_GT(at.y(), cell.bottom());
            EXPECT_EQ(m.grid.GetCells(2, 3), QString::fromUtf8("°F"));
            // After the pick, 5 °C shows as 41.0 °F, and the pick reports row 3 through
            // OnAfterRightClick.
            EXPECT_EQ(m.grid.GetCells(1, 3), "41.0");
            EXPECT_EQ(m.afterRightClicks, std::vector<int>{3});
        } else {
            EXPECT_EQ(m.grid.GetCells(2, 3), QString::fromUtf8("°C"));
            EXPECT_TRUE(m.afterRightClicks.empty());
        }
    }
}

// A number typed into a cell of the grid: where the user's locale writes a decimal comma, the
// comma (also from the keypad, also pasted) is the decimal point; a second one in the number is
// refused. Every refusal and every limit applied is noted at the cell.
TEST(EntryGrid, DecimalCommaAndNotesInTheCellEditor)
{
    // Keys types each character, Keypad types it with the keypad modifier, and Paste replaces the
    // editor's text through the clipboard.
    enum class Way { Keys, Keypad, Paste };
    struct Case {
        bool comma;
        Way way;
        const char* input; // into Cooling duty (0.1 to 5000 kW), then Enter
        const char* cell;
        double value;
        const char* note;
    };
    // With a comma locale, "12,5" reads as 12.5 whichever way it arrives. A comma after a point is
    // refused, leaving 1.25, and a pasted text with both is refused whole, so 12.000 stays. With a
    // point locale, the comma and "k" are refused and dropped, 6000 is set to 5000, and 0.01 to
    // 0.1.
    const Case cases[] = {
        {true, Way::Keys, "12,5", "12.500", 12.5, nullptr},
        {true, Way::Keypad, "12,5", "12.500", 12.5, nullptr},
        {true, Way::Paste, "12,5", "12.500", 12.5, nullptr},
        {true, Way::Keys, "1.2,5", "1.250", 1.25, R"("," was refused: the number has a decimal point already)"},
        {true, Way::Paste, "1.250,5", "12.000", 12.0,
         R"(The pasted text "1.250,5" was refused: a number has one decimal point)"},
        {false, Way::Keys, "12,5", "125.000", 125.0, R"("," was refused: this field takes digits, "-" and ".")"},
        {false, Way::Keys, "1k", "1.000", 1.0, R"("k" was refused: this field takes digits, "-" and ".")"},
        {false, Way::Keys, "6000", "5000.000", 5000.0, "6000 is above the highest value: set to 5000.000"},
        {false, Way::Keys, "0.01", "0.100", 0.1, "0.01 is below the lowest value: set to 0.100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comma ? "comma " : "point ") + c.input);
        // UserLocale sets the locale for the case; BeepWatch and NoteWatch count what the commit
        // produces.
        gridtest::UserLocale locale(c.comma ? gridtest::CommaLocale() : gridtest::PointLocale());
        MainGrid m;
        m.ShowFocused();
        m.grid.FocusCell(1, 2, true);
        gridtest::BeepWatch beeps;
        gridtest::NoteWatch notes;
        const QString input = QString::fromUtf8(c.input);
        if (c.way == Way::Paste) {
            // F2 opens the editor, and its text is selected so that the paste replaces it.
            QTest::keyClick(&m.grid, Qt::Key_F2);
            ASSERT_NE(m.grid.InplaceEditor(), nullptr);
            m.grid.InplaceEditor()->selectAll();
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(m.grid.InplaceEditor(), Qt::Key_V, Qt::ControlModifier);
        } else {
            // The first key opens the editor from the grid; the others go to the editor.
            for (QChar ch : input)
                QTest::keyClick(QApplication::focusWidget(), ch.toLatin1(),
                                c.way == Way::Keypad ? Qt::KeypadModifier : Qt::NoModifier);
        }
        ASSERT_TRUE(m.grid.InplaceEditor() && m.grid.InplaceEditor()->isVisible());
        QTest::keyClick(m.grid.InplaceEditor(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(m.grid.GetCells(1, 2).toStdString(), c.cell);
        EXPECT_DOUBLE_EQ(m.grid.GetRowValue(1, 2).toDouble(), c.value);
        ASSERT_FALSE(m.dataEvents.empty());
        EXPECT_EQ(m.dataEvents.back(), std::make_pair(1, 2));
        EXPECT_EQ(notes.Count(), c.note ? 1 : 0);
        // Each note comes with exactly one beep, and no beep comes without a note.
        EXPECT_EQ(beeps.Count(), notes.Count());
        if (c.note) {
            EXPECT_EQ(notes.Last().toStdString(), c.note);
        }
    }
}

// A commit that has to clean the text and then set it to a limit gives one beep and one note,
// and the note ends with the value the cell holds; Enter commits once.
TEST(EntryGrid, ACleanedValueSetToItsLimitIsNotedOnceWithTheValueTaken)
{
    struct Case {
        int row;           // 2 Cooling duty (0.1 to 5000 kW), 7 Suction length (0.1 to 1500 m)
        const char* input; // typed over the cell's text, then Enter; empty: the text deleted
        const char* cell;
        const char* note;
    };
    // "-" and the empty text read as 0. Points after the first are dropped, so "0.0.5" gives 0.05
    // and "9999.9.9" gives 9999.99, and "--3" reads as -3. A value below the range takes the
    // lowest value and one above it the highest. "1.2.5" gives 1.25, which lies in range and is
    // noted only for the cleaning.
    const Case cases[] = {
        {2, "-", "0.100", R"("-" was read as 0; 0 is below the lowest value: set to 0.100)"},
        {2, "", "0.100", "The empty field was read as 0; 0 is below the lowest value: set to 0.100"},
        {2, "0.0.5", "0.100", R"("0.0.5" was read as 0.05; 0.05 is below the lowest value: set to 0.100)"},
        {2, "9999.9.9", "5000.000",
         R"("9999.9.9" was read as 9999.99; 9999.99 is above the highest value: set to 5000.000)"},
        {7, "--3", "0.1", R"("--3" was read as -3; -3 is below the lowest value: set to 0.1)"},
        // Cleaned only: still one beep and one note.
        {2, "1.2.5", "1.250", R"("1.2.5" was read as 1.25)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("row ") + std::to_string(c.row) + " [" + c.input + "]");
        gridtest::UserLocale locale(gridtest::PointLocale());
        MainGrid m;
        m.ShowFocused();
        m.grid.FocusCell(1, c.row, true);
        gridtest::BeepWatch beeps;
        gridtest::NoteWatch notes;
        // F2 opens the editor; select-all makes the typed text replace the cell's text, and Delete
        // empties it.
        QTest::keyClick(&m.grid, Qt::Key_F2);
        MvInplaceEdit* editor = m.grid.InplaceEditor();
        ASSERT_TRUE(editor && editor->isVisible());
        editor->selectAll();
        if (*c.input)
            QTest::keyClicks(editor, c.input);
        else
            QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(m.grid.GetCells(1, c.row).toStdString(), c.cell);
        // Exactly one data event, since Enter commits once.
        EXPECT_EQ(m.dataEvents, (std::vector<std::pair<int, int>>{{1, c.row}}));
        EXPECT_EQ(beeps.Count(), 1);
        EXPECT_EQ(notes.Count(), 1);
        EXPECT_EQ(notes.Last().toStdString(), c.note);
        // A commit whose text had to be changed does not count as clean, even when the value ends
        // in range.
        EXPECT_FALSE(m.grid.LastCommitOk());
    }
}
