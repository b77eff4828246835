// The main window end to end: start-up state, solve, manual steps, unit systems, persistence.
#include "tests/app/AppFixture.h"
#include "tests/app/StoredSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScreen>
#include <algorithm>
#include <functional>
#include <optional>
#include <cmath>
#include <random>
#include <regex>
#include <thread>

#include "app/MvAbout.h"
#include "app/MvAboutDlg.h"
#include "entry/MvUnitsForm.h"
#include "app/MvPropertiesDlg.h"
#include "app/Settings.h"
#include "app/UpDown.h"
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "engine/VtTubes.h"
#include "foundation/MvFormat.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvRegistryTools.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "tests/grid/GridTestUtil.h"

namespace {

QColor TextColour(const QLabel* l) { return l->palette().color(QPalette::WindowText); }
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

} // namespace

using MainFormTest = AppFixture;

TEST_F(MainFormTest, StartsWithDefaultInputsAndNoResults)
{
    Start();
    EXPECT_EQ(Form()->windowTitle(), "Vantrel 1.0.0.0");
    const std::pair<int, const char*> rows[] = {{1, "R22"},  {2, "12.000"}, {3, "5.0"},  {4, "47.0"}, {5, "7.5"},
                                                {6, "5.0"},  {7, "10.0"},   {8, "10.0"}, {9, "1.0"}};
    for (const auto& [row, text] : rows) EXPECT_EQ(Cell(row), text) << "row " << row;
    EXPECT_EQ(Cell(2, 2), "kW");
    EXPECT_EQ(Cell(3, 2), "\u00b0C");
    EXPECT_EQ(Cell(7, 2), "m");
    for (const auto& c : Form()->Lines)
        for (const QLabel* l : {c.dt, c.dp, c.v}) EXPECT_EQ(l->text(), "***");
    EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (no selection)");
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_EQ(Panel(1), "Standard Copper Tube");
    EXPECT_EQ(Form()->dTLabel->text(), "dT,\u00b0C");
    EXPECT_EQ(Form()->SpecLabel->text().toStdString(), engine::RefrigLib().GetChemicalName());
    EXPECT_EQ(Form()->Lines[0].UpDown->Max(), engine::TubeCount() - 1);
    // The design targets are in the engine before the first solve.
    EXPECT_DOUBLE_EQ(engine::DtSuction, 1.1);
    EXPECT_DOUBLE_EQ(engine::DtLiquid, 0.6);
    for (const char* disabled : {"ActionTable"})
        EXPECT_FALSE(Form()->findChild<QAction*>(disabled)->isEnabled()) << disabled;
    EXPECT_TRUE(Form()->findChild<QAction*>("ActionEditTubes")->isEnabled());
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MainFormTest, F9SizesTheThreeLines)
{
    Start();
    QTest::keyClick(Form(), Qt::Key_F9);
    const struct {
        int line;
        const char* inch;
        const char* mm;
        const char* caption;
    } expected[] = {{0, "3/4", "18", "Suction (auto)"},
                    {1, "3/8", "10", "Liquid (auto)"},
                    {2, nullptr, nullptr, "Discharge (auto)"}}; // 1 m: the engine's choice
    for (const auto& e : expected) {
        const auto& c = Form()->Lines[e.line];
        if (e.inch) { EXPECT_EQ(c.Inch->text(), e.inch); }
        if (e.mm) { EXPECT_EQ(c.mm->text(), e.mm); }
        EXPECT_FALSE(c.Inch->text().isEmpty());
        EXPECT_EQ(c.Caption->text(), e.caption);
        for (const QLabel* l : {c.dt, c.dp, c.v}) EXPECT_NE(l->text(), "***");
    }
    EXPECT_EQ(Form()->Lines[0].dt->text(), "1.0");
    EXPECT_EQ(Form()->Lines[0].dp->text(), "17.9");
    EXPECT_EQ(Form()->Lines[0].v->text(), "13.4");
    EXPECT_EQ(TextColour(Form()->Lines[0].dt), kGreen);
    EXPECT_EQ(Form()->Lines[0].UpDown->Position(), 4);
    EXPECT_EQ(Panel(0), "Auto Solved...");
    EXPECT_EQ(Panel(2), "mr=22.5 kg/kWh  Td=85.6\u00b0C");
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{1, 1, 1}));
}

TEST_F(MainFormTest, ValuesOutsideTheLimitsShowRed)
{
    Start();
    // A limit row that every suction value breaks, and one that a value exactly on it passes.
    engine::LimitTable[0] = {0, 0.5, 0, 0, 0, 0};
    Form()->ActionSolveExecute();
    EXPECT_EQ(TextColour(Form()->Lines[0].dt), kRed);
    EXPECT_EQ(TextColour(Form()->Lines[0].dp), kGreen);
    const double v = engine::LineResults[0].Velocity;
    engine::LimitTable[0] = {0, 0, 0, 0, v, v};
    Form()->ShowResults();
    EXPECT_EQ(TextColour(Form()->Lines[0].dt), kGreen);
    EXPECT_EQ(TextColour(Form()->Lines[0].v), kGreen);
}

namespace {
struct OutOfRangeCase {
    double evap, cond;
    const char* message;
};

// Just outside the selected refrigerant's usable range, one temperature at a time.
std::vector<OutOfRangeCase> OutOfRangeCases()
{
    engine::TRefrigLib& lib = engine::RefrigLib();
    return {
        {lib.MinTemperature() - 1.0, 47.0, "Evaporating temperature is out of range: R22 takes -30.0 to 88.8 \u00b0C."},
        {5.0, lib.HighTemperature() + 1.0, "Condensing temperature is out of range: R22 takes -30.0 to 88.8 \u00b0C."},
        // Both within the range, but no cycle condenses at or below its evaporating temperature.
        {10.0, 5.0, "Condensing temperature must be above the evaporating temperature..."},
        {10.0, 10.0, "Condensing temperature must be above the evaporating temperature..."},
    };
}
} // namespace

TEST_F(MainFormTest, TemperaturesOutsideTheRefrigerantsRangeStopTheSolve)
{
    Start();
    const auto cases = OutOfRangeCases();
    for (const auto& c : cases) {
        engine::EvapTemp = 5.0;
        engine::CondTemp = 47.0;
        Form()->ActionSolveExecute(); // a good solve first: nothing of it may stay
        ASSERT_EQ(Panel(0), "Auto Solved...");
        Messages.clear();
        Titles.clear();
        engine::EvapTemp = c.evap;
        engine::CondTemp = c.cond;
        Form()->ActionSolveExecute();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], c.message);
        EXPECT_EQ(Titles[0], "Vantrel");
        EXPECT_EQ(Panel(0), "Not Solved...");
        EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (no selection)");
        EXPECT_EQ(Form()->Lines[1].dt->text(), "***");
    }
    // The lowest usable temperature itself is accepted.
    Messages.clear();
    engine::EvapTemp = engine::RefrigLib().MinTemperature();
    engine::CondTemp = 47.0;
    Form()->ActionSolveExecute();
    EXPECT_TRUE(Messages.empty());
    EXPECT_NE(Panel(0), "Not Solved...");
}

// The refrigerant's own range, narrower than the rows', is said in the units each row shows, as
// the unit table writes them, its ends rounded inwards: R22 takes up to 88.88 °C (191.98 °F), so
// "88.9" would name a figure it refuses.
TEST_F(MainFormTest, TheOutOfRangeMessageGivesTheRefrigerantsRangeInTheUnitsOnScreen)
{
    Start();
    const auto& names = engine::RefrigLib().RefrigerantNames;
    const int r410a = static_cast<int>(std::find(names.begin(), names.end(), "R410A") - names.begin());
    const struct {
        const char* units; // the unit system; "Custom": evaporating in K, condensing in °F
        int refrigerant;   // list index; -1: R22
        double evap, cond;
        const char* message;
    } cases[] = {
        {"Metric", -1, -35, 47, "Evaporating temperature is out of range: R22 takes -30.0 to 88.8 \u00b0C."},
        {"Imperial", -1, -35, 47, "Evaporating temperature is out of range: R22 takes -22.0 to 191.9 \u00b0F."},
        {"Imperial", -1, 5, 90, "Condensing temperature is out of range: R22 takes -22.0 to 191.9 \u00b0F."},
        {"Custom", -1, -35, 47, "Evaporating temperature is out of range: R22 takes 243.15 to 362.03 K."},
        {"Custom", -1, 5, 90, "Condensing temperature is out of range: R22 takes -22.0 to 191.9 \u00b0F."},
        {"Metric", r410a, 5, 60, "Condensing temperature is out of range: R410A takes -40.0 to 55.0 \u00b0C."},
        {"Imperial", r410a, -45, 40, "Evaporating temperature is out of range: R410A takes -40.0 to 131.0 \u00b0F."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Enter(1, c.refrigerant < 0 ? engine::RefrigLib().IndexOf("R22") : c.refrigerant);
        if (std::string(c.units) == "Metric") Form()->Metric1Click();
        else if (std::string(c.units) == "Imperial") Form()->Imperial1Click();
        else {
            Form()->Imperial1Click();
            Form()->Grid->SetRowUnitIndex(3, 2);
            Form()->Custom1Click();
        }
        engine::EvapTemp = c.evap;
        engine::CondTemp = c.cond;
        Messages.clear();
        Form()->ActionSolveExecute();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], c.message);
        EXPECT_EQ(Panel(0), "Not Solved...");
    }
}

TEST_F(MainFormTest, AFailedSolveLeavesNoOldValues)
{
    Start();
    Form()->ActionSolveExecute();
    ASSERT_EQ(Panel(0), "Auto Solved...");
    // Inside diameters of 0 make every line's calculation fail.
    for (double& id : engine::TubeMetricID) id = 0.0;
    Form()->ActionSolveExecute();
    EXPECT_EQ(Panel(0), "No solution...");
    EXPECT_EQ(Panel(2), "");
    for (int line = 0; line < 3; ++line) {
        const auto& c = Form()->Lines[line];
        for (const QLabel* l : {c.dt, c.dp, c.v}) EXPECT_EQ(l->text(), "***");
        EXPECT_FALSE(c.Caption->text().contains("(auto)"));
    }
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
    // A unit switch afterwards brings no stale values back.
    Form()->Imperial1Click();
    EXPECT_EQ(Form()->Lines[0].dt->text(), "***");
}

TEST_F(MainFormTest, AnInputChangeClearsTheResults)
{
    Start();
    Form()->ActionSolveExecute();
    Enter(2, 15.0);
    EXPECT_DOUBLE_EQ(engine::Duty, 15.0);
    EXPECT_EQ(Panel(0), "Not Solved...");
    for (const auto& c : Form()->Lines) EXPECT_EQ(c.dt->text(), "***");
}

TEST_F(MainFormTest, UpDownStepsOneLineByHand)
{
    Start();
    Form()->ActionSolveExecute();
    const QString liquidDp = Form()->Lines[1].dp->text();
    Form()->Lines[0].UpDown->StepUp();
    EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (manual)");
    EXPECT_EQ(Panel(0), "Manual...");
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "7/8");
    EXPECT_EQ(Form()->Lines[0].mm->text(), "22");
    EXPECT_DOUBLE_EQ(engine::LineResults[0].Nominal, 22.0);
    EXPECT_LT(Form()->Lines[0].dt->text().toDouble(), 1.0);
    EXPECT_EQ(Form()->Lines[1].Caption->text(), "Liquid (auto)");
    EXPECT_EQ(Form()->Lines[1].dp->text(), liquidDp);
    // The arrow button itself takes the same road.
    Form()->Lines[0].UpDown->DownButton()->click();
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "3/4");
}

TEST_F(MainFormTest, ImperialUnitsConvertInputsAndResults)
{
    Start();
    Form()->Imperial1Click();
    EXPECT_TRUE(Form()->Imperial2->isChecked());
    EXPECT_FALSE(Form()->Metric2->isChecked());
    const std::pair<int, const char*> rows[] = {{2, "40946"}, {3, "41.0"}, {4, "116.6"}, {5, "13.5"}};
    for (const auto& [row, text] : rows) EXPECT_EQ(Cell(row), text) << "row " << row;
    EXPECT_EQ(Cell(2, 2), "Btu/hr");
    EXPECT_EQ(Cell(3, 2), "\u00b0F");
    EXPECT_EQ(Cell(7, 2), "ft");
    EXPECT_DOUBLE_EQ(engine::Duty, 12.0); // the engine keeps base units
    Form()->ActionSolveExecute();
    EXPECT_EQ(Panel(2).toStdString(),
              Format("mr=2.91 lb/min/ton  Td=%0.1f\u00b0F", engine::DischargeTemp * 1.8 + 32));
    EXPECT_EQ(Form()->dTLabel->text(), "dT,\u00b0F");
    EXPECT_EQ(Form()->dPLabel->text(), "dP,Psi");
    EXPECT_EQ(Form()->VLabel->text(), "V,fpm");
    EXPECT_EQ(Form()->Lines[0].v->text(),
              QString::number(std::lround(engine::LineResults[0].Velocity * 196.8503937007874)));
    // Custom keeps what imperial set.
    Form()->Custom1Click();
    EXPECT_TRUE(Form()->Custom2->isChecked());
    EXPECT_EQ(Cell(2, 2), "Btu/hr");
    EXPECT_EQ(Cell(7, 2), "ft");
    Form()->Metric1Click();
    EXPECT_EQ(Cell(2), "12.000");
    EXPECT_EQ(Form()->VLabel->text(), "V,m/s");
    Form()->Imperial1Click();
    Form()->close();
    EXPECT_EQ(Stored("Settings", "CustomUnits"), "2 1 1 1 1 4 4 4");
    EXPECT_EQ(Stored("Settings", "Units"), "Imperial");
}

TEST_F(MainFormTest, HeaderClicksToggleOneColumn)
{
    Start();
    Form()->ActionSolveExecute();
    const double v = engine::LineResults[0].Velocity;
    QTest::mouseClick(Form()->VLabel, Qt::LeftButton);
    EXPECT_TRUE(Form()->VCol);
    EXPECT_FALSE(Form()->PCol);
    EXPECT_EQ(Form()->VLabel->text(), "V,fpm");
    EXPECT_EQ(Form()->Lines[0].v->text(), QString::number(std::lround(v * 196.8503937007874)));
    EXPECT_EQ(Form()->Lines[0].dp->text(), "17.9");
    QTest::mouseClick(Form()->dTLabel, Qt::LeftButton);
    EXPECT_EQ(Form()->dTLabel->text(), "dT,\u00b0F");
    QTest::mouseClick(Form()->dTLabel, Qt::LeftButton);
    EXPECT_EQ(Form()->dTLabel->text(), "dT,\u00b0C");
}

TEST_F(MainFormTest, EverythingComesBackAfterARestart)
{
    Start();
    Enter(2, 20.0);
    Enter(3, -10.0);
    Enter(9, 3.5);
    Form()->Imperial1Click();
    Form()->move(40, 50);
    Form()->resize(600, 340);
    engine::DtSuction = 2.0;
    Windows->SettingsForm->SaveSelectionLimits();
    Windows->PropertiesForm->edProjectName->setText("Cold store");
    Windows->PropertiesForm->KeepCheckBox->setChecked(true);
    Windows->PropertiesForm->AcceptBtn->click();
    const QRect placed = Form()->geometry();

    Form()->close();
    Windows.reset();
    engine::Duty = 1.0;
    engine::EvapTemp = 0.0;
    engine::DtSuction = 1.1;
    Start();
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_DOUBLE_EQ(engine::EvapTemp, -10.0);
    EXPECT_DOUBLE_EQ(engine::DischargeLength, 3.5);
    EXPECT_EQ(Form()->Units, "Imperial");
    EXPECT_EQ(Cell(2, 2), "Btu/hr");
    EXPECT_DOUBLE_EQ(engine::DtSuction, 2.0);
    EXPECT_EQ(Windows->PropertiesForm->ProjectName(), "Cold store");
    EXPECT_EQ(Form()->geometry().size(), placed.size());
    EXPECT_EQ(Form()->pos(), QPoint(40, 50));
}

TEST_F(MainFormTest, DamagedSettingsDoNotStopTheStart)
{
    for (const char* key : {"Refrigerant", "Duty", "Evaporating", "Condensing", "Superheat", "Subcool", "Suction",
                            "Liquid", "Discharge", "Options", "Units", "CustomUnits", "VCol", "PCol", "TCol",
                            "TubeSet", "dts", "dtl", "dtd", "SplashScreen"})
        Store("Settings", key, "#garbage\x01 ;=[x]");
    Start();
    const std::pair<int, const char*> rows[] = {{1, "R22"}, {2, "12.000"}, {3, "5.0"}, {4, "47.0"}, {9, "1.0"}};
    for (const auto& [row, text] : rows) EXPECT_EQ(Cell(row), text) << "row " << row;
    EXPECT_EQ(Cell(2, 2), "kW");
    EXPECT_DOUBLE_EQ(engine::DtLiquid, 0.6);
    Form()->ActionSolveExecute();
    EXPECT_EQ(Panel(0), "Auto Solved...");
}

TEST_F(MainFormTest, StoredValuesOutOfRangeAreMended)
{
    Store("Settings", "Refrigerant", "999");
    Store("Settings", "Duty", "99999");
    Store("Settings", "Evaporating", "-300");
    Store("Settings", "Units", "Custom");
    Store("Settings", "CustomUnits", " 2 x 1");
    Start();
    EXPECT_EQ(Cell(1), "R22");
    EXPECT_EQ(engine::RefrigLib().RefrigerantNames.at(engine::RefrigerantIndex), "R22");
    EXPECT_DOUBLE_EQ(engine::Duty, 5000.0);
    EXPECT_DOUBLE_EQ(engine::EvapTemp, -60.0);
    EXPECT_EQ(Cell(2, 2), "Btu/hr");
    EXPECT_EQ(Cell(3, 2), "\u00b0C");
    EXPECT_EQ(Cell(4, 2), "\u00b0F");
    EXPECT_EQ(Cell(7, 2), "m");
}

// A stored value comes back as its field took it when typed: where some unit of the row takes it
// within the field's tolerance of a limit (0.5 % of the limit in that unit; the unit it was typed
// in is not kept), it stands; beyond that in every unit it is brought to the limit, as ever.
TEST_F(MainFormTest, StoredValuesComeBackWithTheFieldsTolerance)
{
    const struct {
        const char* units;
        const char* key;
        int row;
        const char* stored;
        double held;      // in base units
        const char* cell; // as the row shows it
    } cases[] = {
        {"Metric", "Duty", 2, "5020", 5020, "5020.000"},
        {"Metric", "Duty", 2, "5030", 5000, "5000.000"},
        {"Metric", "Duty", 2, "0.0996", 0.0996, "0.100"},
        {"Metric", "Duty", 2, "0.099", 0.1, "0.100"},
        {"Metric", "Condensing", 4, "80.3", 80.3, "80.3"},
        // Temperatures: typed in K, the tolerance is 0.5 % of 353.15 K, 293.15 K, ...
        {"Metric", "Condensing", 4, "81.7", 81.7, "81.7"},
        {"Metric", "Condensing", 4, "81.8", 80, "80.0"},
        {"Metric", "Condensing", 4, "-16.2", -16.2, "-16.2"},
        {"Metric", "Condensing", 4, "-16.3", -15, "-15.0"},
        {"Metric", "Evaporating", 3, "21.4", 21.4, "21.4"},
        {"Metric", "Evaporating", 3, "21.5", 20, "20.0"},
        {"Metric", "Evaporating", 3, "-61.04", -61.04, "-61.0"},
        {"Metric", "Evaporating", 3, "-61.1", -60, "-60.0"},
        {"Metric", "Superheat", 5, "20.09", 20.09, "20.1"},
        {"Metric", "Superheat", 5, "-0.01", 0, "0.0"}, // a limit of 0 has no tolerance
        {"Metric", "Subcool", 6, "20.11", 20, "20.0"},
        {"Metric", "Suction", 7, "1505", 1505, "1505.0"},
        {"Metric", "Liquid", 8, "1507.6", 1500, "1500.0"},
        {"Metric", "Discharge", 9, "0.0996", 0.0996, "0.1"},
        // Shown in another unit: held alike.
        {"Imperial", "Condensing", 4, "80.45", 80.45, "176.8"},
        {"Imperial", "Evaporating", 3, "-61.1", -60, "-76.0"},
        {"Imperial", "Duty", 2, "5020", 5020, "17128884"},
        {"Imperial", "Suction", 7, "1505", 1505, "4937.664"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " " + c.key + "=" + c.stored);
        Store("Settings", "Units", c.units);
        Store("Settings", c.key, c.stored);
        Start();
        const double* inputs[] = {&engine::Duty,          &engine::EvapTemp,     &engine::CondTemp,
                                  &engine::Superheat,     &engine::Subcooling,   &engine::SuctionLength,
                                  &engine::LiquidLength,  &engine::DischargeLength};
        EXPECT_DOUBLE_EQ(*inputs[c.row - 2], c.held);
        EXPECT_EQ(Cell(c.row), c.cell);
        EXPECT_TRUE(Messages.empty());
        Stop();
        platform::RegistryKey(GetAppRegistryKey()).DeleteValue("Settings", c.key);
    }
}

// The steps of a user: values typed within the tolerance, the program closed and started again.
TEST_F(MainFormTest, ValuesTypedWithinTheToleranceAreThereAfterARestart)
{
    Start();
    const struct {
        int row;
        const char* typed;
        const char* shown;
    } typed[] = {{2, "5020", "5020.000"}, {4, "80.3", "80.3"}, {7, "1505", "1505.0"}};
    for (const auto& t : typed) {
        TypeWithoutCommit(t.row, t.typed);
        QTest::keyClick(Form()->Grid->InplaceEditor(), Qt::Key_Return);
        ASSERT_TRUE(Form()->Grid->LastCommitOk()) << t.typed;
        ASSERT_EQ(Cell(t.row), t.shown);
    }
    Stop();
    EXPECT_EQ(Stored("Settings", "Duty"), "5020");
    EXPECT_EQ(Stored("Settings", "Condensing"), "80.3");
    EXPECT_EQ(Stored("Settings", "Suction"), "1505");
    Start();
    for (const auto& t : typed) EXPECT_EQ(Cell(t.row), t.shown);
    EXPECT_DOUBLE_EQ(engine::Duty, 5020);
    EXPECT_DOUBLE_EQ(engine::CondTemp, 80.3);
    EXPECT_DOUBLE_EQ(engine::SuctionLength, 1505);
}

TEST(CustomUnitsText, ReadsFieldByField)
{
    const struct {
        const char* text;
        std::array<int, 8> units;
    } cases[] = {
        {"2 1 1 1 1 4 4 4", {2, 1, 1, 1, 1, 4, 4, 4}},
        {" 2 1 1 1 1 4 4 4", {2, 1, 1, 1, 1, 4, 4, 4}},
        {"2  1", {2, 1, 0, 0, 0, 0, 0, 0}},
        {"2 x 1 -3 1.5 4", {2, 0, 1, 0, 0, 4, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"1 1 1 1 1 1 1 1 9", {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCustomUnits(c.text), c.units) << c.text;
}

TEST_F(MainFormTest, LinesResetAfterEveryDialog)
{
    Start();
    const std::function<void()> dialogs[] = {
        [this] {
            QTimer::singleShot(0, [this] { Windows->SettingsForm->reject(); });
            Form()->ActionSettingsExecute();
        },
        [this] {
            QTimer::singleShot(0, [this] { Windows->PropertiesForm->reject(); });
            Form()->ActionPropertiesExecute();
        },
        [this] {
            QTimer::singleShot(0, [this] { Form()->AboutBoxDlg1->AboutBox()->accept(); });
            Form()->ActionAboutExecute();
        },
    };
    for (const auto& open : dialogs) {
        Form()->ActionSolveExecute();
        ASSERT_EQ(Panel(0), "Auto Solved...");
        open();
        EXPECT_EQ(Panel(0), "Not Solved...");
        EXPECT_EQ(Form()->Lines[2].dt->text(), "***");
    }
}

TEST_F(MainFormTest, HelpOpensThePageBesideTheProgram)
{
    Start();
    Form()->ActionHelpExecute();
    ASSERT_EQ(Urls.size(), 1u);
    EXPECT_EQ(Urls[0], ProgramDir.string() + "/help/Vantrel.htm");
    EXPECT_TRUE(Messages.empty());
    OpenResult = false;
    Form()->ActionHelpExecute();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("help/Vantrel.htm"), std::string::npos);
}

TEST_F(MainFormTest, LayoutFitsItsTexts)
{
    Start();
    Form()->ActionSolveExecute();
    QApplication::processEvents();
    for (const QLabel* l : Form()->findChildren<QLabel*>()) {
        if (!l->isVisible() || l->text().isEmpty()) continue;
        const int need = l->fontMetrics().horizontalAdvance(l->text());
        EXPECT_LE(need, l->contentsRect().width()) << l->objectName().toStdString() << " '"
                                                   << l->text().toStdString() << "'";
    }
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 10; ++row) {
            const int need = Form()->Grid->fontMetrics().horizontalAdvance(Cell(row, col));
            EXPECT_LE(need + 2, Form()->Grid->ColWidths(col)) << "cell " << col << "," << row;
        }
    EXPECT_GE(Form()->width(), 510);
    EXPECT_LE(Form()->width(), Form()->maximumWidth());
}

TEST_F(MainFormTest, ResultsThatNoLongerStandAreNeverShownAgain)
{
    // Commands that redisplay the results without solving.
    const std::pair<const char*, std::function<void(TMainForm&)>> redisplays[] = {
        {"imperial", [](TMainForm& f) { f.Imperial1Click(); }},
        {"metric", [](TMainForm& f) { f.Metric1Click(); }},
        {"custom", [](TMainForm& f) { f.Custom1Click(); }},
        {"dT header", [](TMainForm& f) { QTest::mouseClick(f.dTLabel, Qt::LeftButton); }},
        {"dP header", [](TMainForm& f) { QTest::mouseClick(f.dPLabel, Qt::LeftButton); }},
        {"V header", [](TMainForm& f) { QTest::mouseClick(f.VLabel, Qt::LeftButton); }},
    };
    Start();
    const QColor plain = Form()->Lines[0].dt->palette().color(QPalette::WindowText);
    for (const auto& [name, redisplay] : redisplays) {
        SCOPED_TRACE(name);
        Form()->Metric1Click();
        Form()->ActionSolveExecute();
        ASSERT_EQ(Panel(0), "Auto Solved...");
        ASSERT_FALSE(Panel(2).isEmpty());
        Enter(2, engine::Duty + 1.0); // the solve no longer stands
        EXPECT_EQ(Panel(2), "");
        redisplay(*Form());
        for (const auto& c : Form()->Lines)
            for (const QLabel* l : {c.dt, c.dp, c.v}) {
                EXPECT_EQ(l->text(), "***");
                EXPECT_EQ(TextColour(l), plain); // no red or green verdict on "***"
            }
        EXPECT_EQ(Panel(0), "Not Solved...");
        EXPECT_EQ(Panel(2), "");
    }
}

TEST_F(MainFormTest, BeforeTheFirstSolveNoZerosAppear)
{
    Start();
    Form()->Imperial1Click();
    QTest::mouseClick(Form()->VLabel, Qt::LeftButton);
    for (const auto& c : Form()->Lines)
        for (const QLabel* l : {c.dt, c.dp, c.v}) EXPECT_EQ(l->text(), "***");
}

TEST_F(MainFormTest, MassFlowFollowsTheUnitSystem)
{
    Start();
    Form()->ActionSolveExecute();
    const std::string td = Format("%0.1f", engine::DischargeTemp * 1.8 + 32);
    const std::pair<std::function<void(TMainForm&)>, std::string> steps[] = {
        {[](TMainForm& f) { f.Imperial1Click(); }, "mr=2.91 lb/min/ton  Td=" + td + "\u00b0F"},
        {[](TMainForm& f) { f.Custom1Click(); }, "mr=22.5 kg/kWh  Td=85.6\u00b0C"},
        {[](TMainForm& f) { f.Metric1Click(); }, "mr=22.5 kg/kWh  Td=85.6\u00b0C"},
    };
    for (const auto& [step, text] : steps) {
        step(*Form());
        EXPECT_EQ(Panel(2).toStdString(), text);
        EXPECT_EQ(Panel(0), "Auto Solved...");
    }
}

TEST_F(MainFormTest, F9FromTheOpenGridEditSolvesWithTheTypedValue)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(TypeWithoutCommit(2, "20"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_F9);
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_EQ(Cell(2), "20.000");
    EXPECT_EQ(Panel(0), "Auto Solved...");
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "1-1/8");
}

// Where the user's locale writes a decimal comma, a duty typed with it is the duty meant: F9
// sizes the lines as for the same duty typed with a point, not for ten times it.
TEST_F(MainFormTest, ADutyTypedWithADecimalCommaSizesAsWithAPoint)
{
    gridtest::UserLocale locale(gridtest::CommaLocale());
    Start();
    auto solveWith = [this](const char* typed) {
        std::vector<QString> shown;
        TypeWithoutCommit(2, typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Cell(2), "12.500") << typed;
        EXPECT_DOUBLE_EQ(engine::Duty, 12.5) << typed;
        QTest::keyClick(Form(), Qt::Key_F9);
        EXPECT_EQ(Panel(0), "Auto Solved...") << typed;
        for (const auto& c : Form()->Lines)
            for (const QString& t : {c.Inch->text(), c.dt->text(), c.dp->text(), c.v->text()}) shown.push_back(t);
        shown.push_back(Panel(2));
        return shown;
    };
    const std::vector<QString> withComma = solveWith("12,5");
    const std::vector<QString> withPoint = solveWith("12.5");
    EXPECT_EQ(withComma, withPoint);
}

TEST_F(MainFormTest, ClosingKeepsTheValueBeingTyped)
{
    Start();
    QApplication::setActiveWindow(Form());
    Form()->Grid->setFocus();
    Form()->Grid->FocusCell(1, 9, true);
    QTest::keyClicks(Form()->Grid, "2.5");
    ASSERT_TRUE(Form()->Grid->EditorMode());
    Form()->close();
    EXPECT_DOUBLE_EQ(std::stod(Stored("Settings", "Discharge")), 2.5);
}

TEST_F(MainFormTest, ChangingTheRefrigerantSelectsIt)
{
    Start();
    const auto& names = engine::RefrigLib().RefrigerantNames;
    for (int index = 0; index < static_cast<int>(names.size()); ++index) {
        Form()->ActionSolveExecute();
        Enter(1, index);
        EXPECT_EQ(engine::RefrigerantIndex, index);
        EXPECT_EQ(Cell(1).toStdString(), names[static_cast<std::size_t>(index)]);
        EXPECT_EQ(Form()->SpecLabel->text().toStdString(), engine::RefrigLib().GetChemicalName());
        EXPECT_EQ(Panel(0), "Not Solved...");
    }
    Form()->close();
    EXPECT_EQ(Stored("Settings", "Refrigerant"), std::to_string(names.size() - 1));
}

TEST_F(MainFormTest, AMessageBoxEndsTheStandingSolve)
{
    Start();
    InstallGuiSeams(); // the real message box
    Form()->ActionSolveExecute();
    ASSERT_EQ(Panel(0), "Auto Solved...");
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    platform::ShowMessage("Error setting units, row 3");
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_EQ(Form()->Lines[0].dt->text(), "***");
    EXPECT_EQ(Panel(2), "");
}

TEST_F(MainFormTest, WindowsWithoutAStoredPlaceAreLeftToBePlaced)
{
    Start();
    for (QWidget* w : std::initializer_list<QWidget*>{Form(), Windows->SettingsForm.get(),
                                                      Windows->PropertiesForm.get()})
        EXPECT_FALSE(w->testAttribute(Qt::WA_Moved)) << w->objectName().toStdString();
    // Once stored, the place comes back.
    Store("SettingsForm", "Left", "120");
    Store("SettingsForm", "Top", "90");
    Restart();
    EXPECT_EQ(Windows->SettingsForm->pos(), QPoint(120, 90));
}

TEST_F(MainFormTest, LayoutFitsEveryRefrigerantAndUnitSystem)
{
    Start();
    const auto& names = engine::RefrigLib().RefrigerantNames;
    const std::function<void(TMainForm&)> systems[] = {[](TMainForm& f) { f.Metric1Click(); },
                                                       [](TMainForm& f) { f.Imperial1Click(); }};
    for (int index = 0; index < static_cast<int>(names.size()); ++index)
        for (const auto& system : systems) {
            Enter(1, index);
            system(*Form());
            Form()->ActionSolveExecute();
            QApplication::processEvents();
            for (const QLabel* l : Form()->findChildren<QLabel*>()) {
                if (!l->isVisible() || l->text().isEmpty()) continue;
                EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width())
                    << names[static_cast<std::size_t>(index)] << ": '" << l->text().toStdString() << "'";
            }
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 10; ++row)
                    EXPECT_LE(Form()->Grid->fontMetrics().horizontalAdvance(Cell(row, col)) + 2,
                              Form()->Grid->ColWidths(col))
                        << "cell " << col << "," << row << " '" << Cell(row, col).toStdString() << "'";
        }
}

namespace {
// A start without the refrigerant data file: the list is empty.
class NoRefrigerantDataTest : public AppFixture {
protected:
    void SetUp() override
    {
        SetSharedDataDir(vt::test::MakeTempDir("noshare").string());
        engine::RefrigLib(); // created once, from the empty folder
        AppFixture::SetUp();
    }
};
} // namespace

TEST_F(NoRefrigerantDataTest, TheProgramStillStarts)
{
    ASSERT_EQ(engine::RefrigLib().RefrigerantNames, std::vector<std::string>{"R22"});
    Store("Settings", "Refrigerant", "3");
    Start();
    EXPECT_EQ(engine::RefrigerantIndex, 0);
    EXPECT_EQ(Cell(1), "R22");
    EXPECT_EQ(Panel(0), "Not Solved...");
    Form()->ActionSolveExecute(); // the built-in record still solves or says why not
    EXPECT_NE(Panel(0), "Not Solved...");
    Form()->close();
}

namespace {
// A data file in which one refrigerant (not the first two) gets a damaged coefficient list
// while the program runs.
class DamagedRefrigerantDataTest : public AppFixture {
protected:
    void SetUp() override
    {
        const auto share = vt::test::MakeTempDir("damagedshare");
        std::string text = vt::test::ReadFileBytes(vt::test::SourceDataDir() / "ZavEro8.rdf");
        File = share / "ZavEro8.rdf";
        vt::test::WriteFileBytes(File, text);
        std::size_t sections[3] = {};
        std::size_t from = 0;
        for (std::size_t& at : sections) {
            at = text.find("\n[", from);
            ASSERT_NE(at, std::string::npos);
            from = at + 1;
        }
        Damaged = text.substr(sections[2] + 2, text.find(']', sections[2]) - sections[2] - 2);
        const std::size_t key = text.find("\nlh=", sections[2]);
        ASSERT_NE(key, std::string::npos);
        text.replace(key + 1, text.find('\n', key + 1) - key - 1, "lh=nan,nan,nan,nan");
        DamagedText = text;
        SetSharedDataDir(share.string());
        engine::RefrigLib();
        AppFixture::SetUp();
    }
    std::filesystem::path File;
    std::string Damaged;
    std::string DamagedText;
};
} // namespace

TEST_F(DamagedRefrigerantDataTest, ARefrigerantThatFailsToLoadIsNotShownAsChosen)
{
    Start();
    const auto& names = engine::RefrigLib().RefrigerantNames;
    const int good = 0; // not R22, which is in use at the start: a pick
    const auto it = std::find(names.begin(), names.end(), Damaged);
    ASSERT_NE(it, names.end());
    const int bad = static_cast<int>(it - names.begin());
    ASSERT_NE(bad, good);
    Enter(1, good);
    const std::string goodName = engine::RefrigLib().GetChemicalName();
    vt::test::WriteFileBytes(File, DamagedText);
    EXPECT_THROW(Enter(1, bad), std::exception);
    // Grid, stored index, heading and the solve all still speak of the refrigerant loaded.
    EXPECT_EQ(Cell(1).toStdString(), names.at(good));
    EXPECT_EQ(engine::RefrigerantIndex, good);
    EXPECT_EQ(engine::RefrigLib().SelectedIndex(), good);
    EXPECT_EQ(Form()->SpecLabel->text().toStdString(), goodName);
    EXPECT_EQ(Panel(0), "Not Solved...");
    Form()->close();
    EXPECT_EQ(Stored("Settings", "Refrigerant"), std::to_string(good));
}

namespace {
// The shipped data file with one key of one refrigerant given another value.
std::string ShippedWith(const std::string& section, const std::string& key, const std::string& value)
{
    std::string text = vt::test::ReadFileBytes(vt::test::SourceDataDir() / "ZavEro8.rdf");
    const std::size_t at = text.find("[" + section + "]");
    const std::size_t line = text.find("\n" + key + "=", at) + 1;
    text.replace(line, text.find_first_of("\r\n", line) - line, key + "=" + value);
    return text;
}

std::vector<std::string> ShippedNames()
{
    std::vector<std::string> names;
    TIniFile((vt::test::SourceDataDir() / "ZavEro8.rdf").string()).ReadSections(names);
    return names;
}

// A start of the program on a data file of its own.
class DataFileAtStartTest : public AppFixture {
protected:
    std::filesystem::path StartWith(const std::string& text) { return StartOn(text); }
    // A start of the program with no data file where it is looked for.
    std::filesystem::path StartWithout() { return StartOn(std::nullopt); }
    // The refrigerant row of what Edit > Copy puts on the clipboard.
    QString CopiedRefrigerant()
    {
        Form()->ActionCopyExecute();
        const QString text = QGuiApplication::clipboard()->text();
        const qsizetype at = text.indexOf("\r\nRefrigerant,");
        if (at < 0) return "<no refrigerant row>";
        const qsizetype from = at + 14;
        return text.mid(from, text.indexOf(',', from) - from);
    }

private:
    // The data file holds text, or is not there; its path.
    std::filesystem::path StartOn(const std::optional<std::string>& text)
    {
        const auto share = vt::test::MakeTempDir("share");
        if (text) vt::test::WriteFileBytes(share / "ZavEro8.rdf", *text);
        SetSharedDataDir(share.string());
        engine::RefrigLib().Open(share / "ZavEro8.rdf");
        Messages.clear();
        InitialiseUnits();
        Start();
        return share / "ZavEro8.rdf";
    }
};
} // namespace

TEST_F(DataFileAtStartTest, ADamagedRecordIsNamedOnceAndNotUsed)
{
    const struct {
        const char* refrigerant;
        const char* key;
        const char* value;
    } cases[] = {
        {"R22", "lh", "nan,1169.513,1.346602,0.01149432"},
        {"R22", "vv", "-11.92094,1e308,1.009912,0.000931342,-1.615272e-05,-2.761813e-07"},
        {"R410A", "TCrit", "inf"},
        {"R407C", "dp", "-inf,-2000,250"},
        {"R134a", "vv", "-11.9,1e308,1,0,0,0"},
        {"R717", "ic", "1.1,1e308,0,0,0,0,0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.refrigerant) + " " + c.key + "=" + c.value);
        const auto file = StartWith(ShippedWith(c.refrigerant, c.key, c.value));
        ASSERT_EQ(Messages.size(), 1u);
        const std::string& text = Messages[0];
        EXPECT_NE(text.find(file.string()), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(c.refrigerant) + ", key " + c.key + ":"), std::string::npos) << text;
        const auto& names = engine::RefrigLib().RefrigerantNames;
        // Every good record is still offered; the damaged one only where R22 stands for it.
        for (const std::string& name : ShippedNames())
            EXPECT_EQ(std::count(names.begin(), names.end(), name), name != c.refrigerant || name == "R22") << name;
        if (std::string(c.refrigerant) == "R22") {
            EXPECT_EQ(Cell(1), "R22");
            EXPECT_EQ(Form()->SpecLabel->text(), "chlorodifluoromethane");
            Form()->ActionSolveExecute();
            // The built-in record gives the shipped record's answer, marked as an estimate.
            EXPECT_EQ(Panel(0), "PropEst...");
            EXPECT_EQ(Form()->Lines[0].Inch->text(), "3/4");
            for (const auto& line : Form()->Lines)
                for (const QLabel* l : {line.dt, line.dp, line.v}) EXPECT_NE(l->text(), "***");
        }
        Stop();
    }
}

// The stored choice names a place in the file: a damaged record left out before it must not move
// the choice onto its neighbour, and a close without a pick leaves the stored place as it was.
TEST_F(DataFileAtStartTest, ADamagedRecordLeftOutDoesNotMoveTheStoredChoice)
{
    const std::vector<std::string> sections = ShippedNames();
    const auto position = [&](const std::string& name) {
        return std::to_string(std::find(sections.begin(), sections.end(), name) - sections.begin());
    };
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"R410A", "R410A"}, // after the damaged record
        {"R134a", "R134a"}, // before it
        {"R404A", "R22"},   // the damaged record itself: R22, as for a stale place
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Store("Settings", "Refrigerant", position(c.stored));
        StartWith(ShippedWith("R404A", "TCrit", "nan"));
        EXPECT_EQ(Cell(1), c.shown);
        Stop();
        EXPECT_EQ(Stored("Settings", "Refrigerant"), position(c.stored));
    }
}

namespace {
std::string Shipped() { return vt::test::ReadFileBytes(vt::test::SourceDataDir() / "ZavEro8.rdf"); }

// One record of the shipped file, its header included, and the file without it.
std::string ShippedRecord(const std::string& section)
{
    const std::string text = Shipped();
    const std::size_t at = text.find("[" + section + "]");
    return text.substr(at, text.find("\n[", at) + 1 - at);
}

std::string ShippedWithout(const std::string& section)
{
    std::string text = Shipped();
    const std::string record = ShippedRecord(section);
    return text.erase(text.find(record), record.size());
}
} // namespace

// The stored choice follows the refrigerant's name through every change of the data file; a
// fall-back is shown (in the cell, the copy and the sizing alike), said once, and never written
// back, so that the choice comes back with the good file.
TEST_F(DataFileAtStartTest, TheChosenRefrigerantFollowsItsName)
{
    std::string r32AsAnother = ShippedRecord("R32");
    r32AsAnother.replace(0, 5, "[R454B]");
    const struct {
        const char* what;
        std::string text;        // the data file; empty: no file there
        const char* place;       // "Refrigerant" stored
        const char* name;        // "RefrigerantName" stored; null: none (settings from before it)
        const char* shown;       // in the cell, the copy and the record sized
        bool builtIn;            // sized with R22's built-in record
        std::vector<std::string> says; // parts of the one start message; none: no message
        const char* back;        // shown once the shipped file is back
    } cases[] = {
        {"data file missing", "", "4", "R410A", "R22", true,
         {"ZavEro8.rdf is missing.", "R22 is computed with its built-in data.", "\nR410A is not in "}, "R410A"},
        {"the first header lost its [", Shipped().substr(1), "4", "R410A", "R410A", false,
         {"is damaged:\nLine 1: \"R134a]\" is neither a section header", "The lines named are skipped."}, "R410A"},
        {"the first header lost its [, settings from before the name", Shipped().substr(1), "1", nullptr, "R22",
         false, {"Line 1: \"R134a]\""}, "R22"},
        {"a record before the chosen one removed", ShippedWithout("R404A"), "4", "R410A", "R410A", false, {}, "R410A"},
        {"a record added at the top", r32AsAnother + Shipped(), "4", "R410A", "R410A", false, {}, "R410A"},
        {"R22 removed with R22 stored", ShippedWithout("R22"), "1", "R22", "R22", true,
         {"R22 is not in ", "; R22 is computed with its built-in data."}, "R22"},
        {"the chosen record damaged", ShippedWith("R410A", "TCrit", "nan"), "4", "R410A", "R22", false,
         {"R410A, key TCrit:", "left out of the list"}, "R410A"},
        {"settings from before the name, file unchanged", Shipped(), "4", nullptr, "R410A", false, {}, "R410A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store("Settings", "Refrigerant", c.place);
        if (c.name) Store("Settings", "RefrigerantName", c.name);
        else platform::RegistryKey(GetAppRegistryKey()).DeleteValue("Settings", "RefrigerantName");
        const auto file = c.text.empty() ? StartWithout() : StartWith(c.text);
        if (c.says.empty()) {
            EXPECT_TRUE(Messages.empty()) << Messages.at(0);
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find(file.string()), std::string::npos) << Messages[0];
            for (const std::string& part : c.says) EXPECT_NE(Messages[0].find(part), std::string::npos) << Messages[0];
        }
        EXPECT_EQ(Cell(1), c.shown);
        EXPECT_EQ(engine::RefrigLib().Data().RNumber, c.shown);
        EXPECT_EQ(CopiedRefrigerant(), c.shown);
        Form()->ActionSolveExecute();
        EXPECT_EQ(Panel(0), c.builtIn ? "PropEst..." : "Auto Solved...");
        Stop();
        EXPECT_EQ(Stored("Settings", "Refrigerant"), c.place);
        EXPECT_EQ(Stored("Settings", "RefrigerantName"), c.name ? c.name : "<missing>");

        StartWith(Shipped());
        EXPECT_TRUE(Messages.empty()) << Messages.at(0);
        EXPECT_EQ(Cell(1), c.back);
        EXPECT_EQ(CopiedRefrigerant(), c.back);
        Stop();
    }
}

// Settings from before the name was stored whose place holds no record of the file: R22 is what
// is sized, and that is said rather than shown as if chosen; the stored place stays.
TEST_F(DataFileAtStartTest, AStoredPlaceThatHoldsNoRecordIsSaid)
{
    std::string lostHeader = Shipped();
    lostHeader.erase(lostHeader.find("[R410A]"), 1);
    const struct {
        const char* place;
        std::string text;
        const char* says; // empty: no message
    } cases[] = {
        {"40", Shipped(), "The stored refrigerant (Refrigerant=40, a place in the data file) is not in "},
        {"abc", Shipped(), "The stored refrigerant (Refrigerant=abc, a place in the data file) is not in "},
        {"-7", Shipped(), "(Refrigerant=-7, a place in the data file) is not in "},
        {"4", lostHeader, "(Refrigerant=4, a place in the data file) is not in "},
        {"-1", Shipped(), ""}, // the built-in R22, stored where a file had none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        Store("Settings", "Refrigerant", c.place);
        platform::RegistryKey(GetAppRegistryKey()).DeleteValue("Settings", "RefrigerantName");
        const auto file = StartWith(c.text);
        const std::string says = std::string(c.says).empty() ? "" : c.says + file.string() + "; R22 is used.";
        const auto at = std::find_if(Messages.begin(), Messages.end(),
                                     [](const std::string& m) { return m.find("Refrigerant=") != std::string::npos; });
        if (says.empty()) {
            EXPECT_EQ(at, Messages.end()) << *at;
        } else {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find(says), std::string::npos) << Messages[0];
        }
        EXPECT_EQ(Cell(1), "R22");
        EXPECT_EQ(CopiedRefrigerant(), "R22");
        Stop();
        EXPECT_EQ(Stored("Settings", "Refrigerant"), c.place);
        EXPECT_EQ(Stored("Settings", "RefrigerantName"), "<missing>");
    }
}

// A pick is kept as the file's place and name; the name finds the record after the file changed.
TEST_F(DataFileAtStartTest, APickIsStoredByPlaceAndNameAndFoundAgain)
{
    StartWith(Shipped());
    const auto& names = engine::RefrigLib().RefrigerantNames;
    Enter(1, static_cast<double>(std::find(names.begin(), names.end(), "R407C") - names.begin()));
    Stop();
    EXPECT_EQ(Stored("Settings", "Refrigerant"), "3");
    EXPECT_EQ(Stored("Settings", "RefrigerantName"), "R407C");
    StartWith(ShippedWithout("R134a"));
    EXPECT_EQ(Cell(1), "R407C");
    Stop();
    // The built-in R22, picked where the file has no R22, is kept by name; it has no place in the
    // file, and none is kept (no -1, nor the place of the record picked before).
    StartWith(ShippedWithout("R22"));
    ASSERT_EQ(names.back(), "R22");
    Enter(1, static_cast<double>(names.size() - 1));
    Stop();
    EXPECT_EQ(Stored("Settings", "Refrigerant"), "<missing>");
    EXPECT_EQ(Stored("Settings", "RefrigerantName"), "R22");
    StartWith(Shipped());
    EXPECT_EQ(Cell(1), "R22");
    EXPECT_EQ(engine::RefrigLib().FilePositionOfListIndex(engine::RefrigerantIndex), 1);
}

// With the data file missing (or empty, or unreadable) R22 stands in for the stored choice and
// is the list's only entry: an arrow key, a click or the same item chosen from the list lands on
// it again, which is no pick. The stored choice stays, and comes back with the file.
TEST_F(DataFileAtStartTest, AStepOntoTheRefrigerantInUseIsNoPick)
{
    const auto click = [](TEntryGrid& g) {
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.CellRect(1, 1).center());
    };
    const struct {
        const char* what;
        std::function<void(TEntryGrid&)> act;
    } ways[] = {
        {"Right", [](TEntryGrid& g) { QTest::keyClick(&g, Qt::Key_Right); }},
        {"Left", [](TEntryGrid& g) { QTest::keyClick(&g, Qt::Key_Left); }},
        {"Left and Right", [](TEntryGrid& g) {
             QTest::keyClick(&g, Qt::Key_Left);
             QTest::keyClick(&g, Qt::Key_Right);
         }},
        {"a click on the cell, then another", [click](TEntryGrid& g) {
             click(g);
             click(g);
         }},
        {"a double click on the cell", [](TEntryGrid& g) {
             QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.CellRect(1, 1).center());
         }},
        {"its list, and the same item chosen in it", [](TEntryGrid& g) {
             ASSERT_TRUE(g.PullDownButton()->isVisible());
             QTest::mouseClick(g.PullDownButton(), Qt::LeftButton);
             ASSERT_TRUE(g.ValueListVisible());
             QListWidget* list = g.ValueList();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
             EXPECT_FALSE(g.ValueListVisible());
         }},
    };
    const struct {
        const char* what;
        std::optional<std::string> text; // the data file; none: missing
    } files[] = {{"missing", std::nullopt}, {"empty", ""}};
    for (const auto& f : files)
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(f.what) + ", " + way.what);
            Store("Settings", "Refrigerant", "4");
            Store("Settings", "RefrigerantName", "R410A");
            if (f.text) StartWith(*f.text);
            else StartWithout();
            ASSERT_EQ(engine::RefrigLib().RefrigerantNames, std::vector<std::string>{"R22"});
            TEntryGrid& grid = *Form()->Grid;
            QApplication::setActiveWindow(Form());
            grid.setFocus();
            grid.FocusCell(1, 1, true);
            way.act(grid);
            EXPECT_EQ(Cell(1), "R22");
            Stop();
            EXPECT_EQ(Stored("Settings", "Refrigerant"), "4");
            EXPECT_EQ(Stored("Settings", "RefrigerantName"), "R410A");
        }

    // Back with the file, the choice is used; a step onto another refrigerant is still a pick.
    StartWith(Shipped());
    EXPECT_EQ(Cell(1), "R410A");
    EXPECT_EQ(engine::RefrigLib().Data().RNumber, "R410A");
    const auto& names = engine::RefrigLib().RefrigerantNames;
    const std::string next = names.at(static_cast<std::size_t>(engine::RefrigerantIndex) + 1);
    QApplication::setActiveWindow(Form());
    Form()->Grid->setFocus();
    Form()->Grid->FocusCell(1, 1, true);
    QTest::keyClick(Form()->Grid, Qt::Key_Right);
    EXPECT_EQ(Cell(1).toStdString(), next);
    Stop();
    EXPECT_EQ(Stored("Settings", "RefrigerantName"), next);
    EXPECT_EQ(Stored("Settings", "Refrigerant"), "5");
    // Steps that end on another refrigerant than the one in use, by way of others, are a pick.
    StartWith(Shipped());
    QApplication::setActiveWindow(Form());
    Form()->Grid->setFocus();
    Form()->Grid->FocusCell(1, 1, true);
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Left}) QTest::keyClick(Form()->Grid, key);
    EXPECT_EQ(Cell(1), "R410A");
    Stop();
    EXPECT_EQ(Stored("Settings", "RefrigerantName"), "R410A");
    EXPECT_EQ(Stored("Settings", "Refrigerant"), "4");
}

// A name kept in Latin-1 (as the file spelt it when it was picked) is found in a file since saved
// in UTF-8, as the list shows it: no fall-back, no word, and the stored bytes stay as they were.
TEST_F(DataFileAtStartTest, AStoredNameIsFoundInAFileSavedInTheOtherEncoding)
{
    const QString text = QString::fromUtf8("R22-K\u00e4lte");
    const struct {
        const char* stored;
        const char* inFile;
    } cases[] = {
        {"R22-K\xe4lte", "R22-K\xc3\xa4lte"},
        {"R22-K\xc3\xa4lte", "R22-K\xe4lte"},
        {"r22-k\xe4LTE", "R22-K\xc3\xa4lte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::string record = ShippedRecord("R22");
        record.replace(0, 5, "[" + std::string(c.inFile) + "]");
        Store("Settings", "Refrigerant", "13");
        Store("Settings", "RefrigerantName", c.stored);
        StartWith(Shipped() + record);
        EXPECT_TRUE(Messages.empty()) << Messages.at(0);
        EXPECT_EQ(engine::RefrigerantIndex, 13);
        EXPECT_EQ(Cell(1), text);
        EXPECT_EQ(CopiedRefrigerant(), text);
        Stop();
        EXPECT_EQ(Stored("Settings", "RefrigerantName"), c.stored);
    }
    // Only ASCII letters fold, as in the file's section names: another letter is another name.
    std::string record = ShippedRecord("R22");
    record.replace(0, 5, "[R22-K\xc3\xa4lte]");
    Store("Settings", "RefrigerantName", "R22-K\xc4lte");
    const auto file = StartWith(Shipped() + record);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "R22-K\u00c4lte is not in " + file.string() + "; R22 is used.");
    EXPECT_EQ(Cell(1), "R22");
}

// A record of the list that the data file has lost since it was read (edited in the INI File
// Editor, replaced by an update, the file gone) is not sized with R22's record under its name:
// the pick is refused with a word, and the refrigerant in use stays in the cell, the copy, the
// sizing and the settings.
TEST_F(DataFileAtStartTest, ARecordTheFileLostSinceStartIsNotSizedUnderItsName)
{
    std::string renamed = Shipped();
    renamed.replace(renamed.find("[R404A]"), 7, "[R404B]");
    const struct {
        const char* what;
        std::string text; // the data file after the start; empty: no file there
    } cases[] = {
        {"the record removed", ShippedWithout("R404A")},
        {"the record renamed", renamed},
        {"the file gone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store("Settings", "Refrigerant", "4");
        Store("Settings", "RefrigerantName", "R410A");
        const auto file = StartWith(Shipped());
        const auto& names = engine::RefrigLib().RefrigerantNames;
        const auto lost = std::find(names.begin(), names.end(), "R404A");
        ASSERT_NE(lost, names.end());
        if (c.text.empty()) std::filesystem::remove(file);
        else vt::test::WriteFileBytes(file, c.text);
        try {
            Enter(1, static_cast<double>(lost - names.begin()));
            ADD_FAILURE() << "the pick was taken";
        } catch (const engine::ERefrigDataError& e) {
            EXPECT_NE(std::string(e.what()).find(file.string() + " no longer holds R404A."), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(Cell(1), "R410A");
        EXPECT_EQ(engine::RefrigLib().Data().RNumber, "R410A");
        EXPECT_EQ(CopiedRefrigerant(), "R410A");
        Form()->ActionSolveExecute();
        EXPECT_EQ(Panel(0), "Auto Solved...");
        Stop();
        EXPECT_EQ(Stored("Settings", "Refrigerant"), "4");
        EXPECT_EQ(Stored("Settings", "RefrigerantName"), "R410A");
    }

    // The file changed while the start message was up, before the first activation selects the
    // stored choice: R22 is shown as what is sized, and the choice stays stored.
    Store("Settings", "Refrigerant", "4");
    Store("Settings", "RefrigerantName", "R410A");
    const auto share = vt::test::MakeTempDir("share");
    const auto file = share / "ZavEro8.rdf";
    vt::test::WriteFileBytes(file, Shipped());
    SetSharedDataDir(share.string());
    engine::RefrigLib().Open(file);
    Messages.clear();
    InitialiseUnits();
    Windows = std::make_unique<TApplicationWindows>();
    vt::test::WriteFileBytes(file, ShippedWithout("R410A"));
    Form()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find(file.string() + " no longer holds R410A."), std::string::npos) << Messages[0];
    EXPECT_EQ(Cell(1), "R22");
    EXPECT_EQ(engine::RefrigLib().Data().RNumber, "R22");
    EXPECT_EQ(CopiedRefrigerant(), "R22");
    Stop();
    EXPECT_EQ(Stored("Settings", "Refrigerant"), "4");
    EXPECT_EQ(Stored("Settings", "RefrigerantName"), "R410A");
}

// A record of the user's own named in Latin-1 (as the INI File Editor saves it) is listed, chosen,
// stored by its own bytes, found again where it moved, and shown and copied as text.
TEST_F(DataFileAtStartTest, ALatin1NameIsListedChosenStoredAndFoundAgain)
{
    const std::string name = "R22-K\xe4lte";
    const QString text = QString::fromUtf8("R22-K\u00e4lte");
    std::string record = ShippedRecord("R22");
    record.replace(0, 5, "[" + name + "]");
    const std::size_t chemical = record.find("ChemicalName=") + 13;
    record.replace(chemical, record.find('\n', chemical) - chemical, "K\xe4ltemittel 22");
    StartWith(Shipped() + record);
    EXPECT_TRUE(Messages.empty()) << Messages.at(0);
    const int index = engine::RefrigLib().IndexOf(name);
    ASSERT_EQ(index, 13);
    Enter(1, index);
    EXPECT_EQ(Cell(1), text);
    EXPECT_EQ(Form()->SpecLabel->text(), QString::fromUtf8("K\u00e4ltemittel 22"));
    EXPECT_EQ(CopiedRefrigerant(), text);
    Stop();
    EXPECT_EQ(Stored("Settings", "Refrigerant"), "13");
    EXPECT_EQ(Stored("Settings", "RefrigerantName"), name);

    StartWith(record + Shipped());
    EXPECT_TRUE(Messages.empty()) << Messages.at(0);
    EXPECT_EQ(engine::RefrigerantIndex, 0);
    EXPECT_EQ(Cell(1), text);
    EXPECT_EQ(CopiedRefrigerant(), text);
}

TEST_F(DataFileAtStartTest, NoiseGivesOneMessageAndNoGarbageInTheList)
{
    std::mt19937 random(29);
    std::string noise(3 << 20, '\0');
    for (char& ch : noise) ch = static_cast<char>(random() & 0xff);
    const auto file = StartWith(noise);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find(file.string() + " is damaged"), std::string::npos) << Messages[0];
    EXPECT_EQ(engine::RefrigLib().RefrigerantNames, std::vector<std::string>{"R22"});
    EXPECT_EQ(Cell(1), "R22");
    EXPECT_LE(Form()->frameGeometry().width(), Form()->screen()->availableGeometry().width());
    Form()->ActionSolveExecute(); // the built-in record
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "3/4");
}

TEST_F(DataFileAtStartTest, AVeryLongNameKeepsTheWindowWithinTheScreen)
{
    std::string text = vt::test::ReadFileBytes(vt::test::SourceDataDir() / "ZavEro8.rdf");
    const std::size_t r22 = text.find("[R22]");
    const std::string body = text.substr(r22 + 5, text.find("\n[", r22) + 1 - r22 - 5);
    const std::string name = "R" + std::string(400, 'x');
    StartWith(text + "\r\n[" + name + "]" + body);
    EXPECT_TRUE(Messages.empty());
    const auto& names = engine::RefrigLib().RefrigerantNames;
    ASSERT_NE(std::find(names.begin(), names.end(), name), names.end());
    const int room = Form()->screen()->availableGeometry().width();
    EXPECT_LE(Form()->frameGeometry().width(), room);
    EXPECT_LE(Form()->minimumWidth(), room);
    EXPECT_LE(Form()->Grid->width(), room);
    Enter(1, static_cast<double>(names.size() - 1));
    QApplication::processEvents();
    EXPECT_LE(Form()->frameGeometry().width(), room);
}

TEST_F(MainFormTest, AManualStepRefusesWhatTheSolveRefuses)
{
    Start();
    const auto cases = OutOfRangeCases();
    for (const auto& c : cases) {
        engine::EvapTemp = 5.0;
        engine::CondTemp = 47.0;
        Form()->ActionSolveExecute();
        Messages.clear();
        engine::EvapTemp = c.evap;
        engine::CondTemp = c.cond;
        Form()->Lines[0].UpDown->StepUp();
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], c.message);
        EXPECT_EQ(Panel(0), "Not Solved...");
        EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (no selection)");
        EXPECT_EQ(Form()->Lines[0].dt->text(), "***");
    }
}

TEST_F(MainFormTest, AManualStepCommitsTheValueBeingTyped)
{
    Start();
    Form()->ActionSolveExecute();
    ASSERT_NO_FATAL_FAILURE(TypeWithoutCommit(2, "20"));
    Form()->Lines[0].UpDown->UpButton()->click();
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (manual)");
    EXPECT_EQ(Form()->Lines[1].Caption->text(), "Liquid (no selection)");
    EXPECT_EQ(Form()->Lines[1].dt->text(), "***");
    // The suction values are those of 7/8" at 20 kW.
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "7/8");
    EXPECT_EQ(Form()->Lines[0].dt->text(), "1.2");
}

TEST_F(MainFormTest, DamagedPlacementsAndSettingsFileDoNotStopTheStart)
{
    // Placements with garbage, absurd and negative values.
    const char* values[] = {"#x", "99999", "-99999", ""};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        for (const char* section : {"MainForm", "SettingsForm", "PropertiesForm"})
            for (const char* key : {"Left", "Top", "Width", "Height", "Visible", "WinState"})
                Store(section, key, value);
        Start();
        EXPECT_GE(Form()->width(), Form()->minimumWidth());
        EXPECT_LE(Form()->width(), Form()->maximumWidth());
        EXPECT_LE(Form()->height(), Form()->maximumHeight());
        EXPECT_FALSE(Form()->isMinimized());
        Form()->ActionSolveExecute();
        EXPECT_EQ(Panel(0), "Auto Solved...");
        Form()->close();
        Windows.reset();
    }
    // A settings file that is not text at all.
    const std::string file = platform::RegistryKeyFile(GetAppRegistryKey());
    std::string junk = "[Settings\nDuty=";
    for (int i = 0; i < 512; ++i) junk += static_cast<char>((i * 37) % 256);
    vt::test::WriteFileBytes(file, junk);
    Start();
    EXPECT_EQ(Cell(2), "12.000");
    EXPECT_EQ(Cell(2, 2), "kW");
    Form()->ActionSolveExecute();
    EXPECT_EQ(Panel(0), "Auto Solved...");
    Form()->Imperial1Click();
    Form()->close();
    EXPECT_EQ(Stored("Settings", "Units"), "Imperial");
}

TEST_F(MainFormTest, AMissingTubeSetOrTubeFileStillSizes)
{
    const struct {
        const char* name;
        bool removeFile;
        const char* storedSet;
    } cases[] = {
        {"unknown set", false, "No Such Tube"},
        {"no tube file", true, "Standard Copper Tube"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeFile) std::filesystem::remove(ProgramDir / "Tubes.ini");
        Store("Settings", "TubeSet", c.storedSet);
        Start();
        EXPECT_NE(Panel(1), "No Such Tube");
        EXPECT_FALSE(Panel(1).isEmpty());
        EXPECT_EQ(Form()->Lines[0].UpDown->Max(), engine::TubeCount() - 1);
        Form()->ActionSolveExecute();
        EXPECT_EQ(Panel(0), "Auto Solved...");
        EXPECT_FALSE(Form()->Lines[0].Inch->text().isEmpty());
        Form()->close();
        // The fall-back is not the user's choice: the stored set is kept for when the file holds it.
        EXPECT_EQ(Stored("Settings", "TubeSet"), c.storedSet);
        Windows.reset();
    }
}

TEST_F(MainFormTest, DamagedTubeSetShowsTheBuiltInSizesAsInUse)
{
    // The file's own "Standard Copper Tube" has three sizes: the panel may name it only while
    // those are the sizes in use.
    const std::string smallStandard = "[Standard Copper Tube]\nImperialOD=1/4,3/8,1/2\nMetricNom=6,10,12\n"
                                      "MetricOD=6.35,9.525,12.7\nWallThickness=0.71,0.71,0.76\n"
                                      "MetricID=4.93,8.105,11.18\n";
    const std::string damagedCopper = "[Copper]\nImperialOD=1/4,3/8\nMetricNom=6\nMetricOD=6.35,9.525\n"
                                      "WallThickness=0.71,0.71\nMetricID=4.93,8.105\n";
    const std::string damagedStandard = "[Standard Copper Tube]\nImperialOD=1/4,3/8\nMetricNom=6,x\n"
                                        "MetricOD=6.35,9.525\nWallThickness=0.71,0.71\nMetricID=4.93,8.105\n";
    const struct {
        const char* name;
        std::string file;
        const char* storedSet;
        bool builtIn;
        int sizes;
    } cases[] = {
        {"sound set", smallStandard, "Standard Copper Tube", false, 3},
        {"damaged other set", smallStandard + damagedCopper, "Copper", true, 14},
        {"damaged standard set", damagedStandard, "Standard Copper Tube", true, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::WriteFileBytes(ProgramDir / "Tubes.ini", c.file);
        Store("Settings", "TubeSet", c.storedSet);
        Messages.clear();
        Start();
        EXPECT_EQ(engine::TubeCount(), c.sizes);
        EXPECT_EQ(Messages.size(), c.builtIn ? 1u : 0u);
        EXPECT_EQ(Panel(1), c.builtIn ? "Standard Copper Tube (built-in)" : "Standard Copper Tube");
        EXPECT_EQ(Form()->TubeSet, "Standard Copper Tube");
        Form()->close();
        // The stored name stays the user's choice, in use again once the file holds it whole.
        EXPECT_EQ(Stored("Settings", "TubeSet"), c.storedSet);
        Windows.reset();
    }
}

TEST_F(MainFormTest, CondensingAtOrBelowEvaporatingIsRefusedAsTyped)
{
    // Te 10, Tc 5 typed into the grid: the message, no solve, and no result on screen.
    Start();
    Form()->ActionSolveExecute();
    Enter(3, 10.0);
    Enter(4, 5.0);
    Messages.clear();
    QTest::keyClick(Form(), Qt::Key_F9);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], "Condensing temperature must be above the evaporating temperature...");
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_EQ(Panel(2), "");
    for (const auto& c : Form()->Lines) {
        for (const QLabel* l : {c.dt, c.dp, c.v}) EXPECT_EQ(l->text(), "***");
        EXPECT_TRUE(c.Caption->text().endsWith("(no selection)"));
    }
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
}

TEST_F(MainFormTest, AClickOutsideTheUnitPickerClosesItWithNoChange)
{
    Start();
    QApplication::setActiveWindow(Form());
    TEntryGrid* grid = Form()->Grid;
    grid->setFocus();
    bool opened = false, closedByClick = false;
    QTimer::singleShot(0, [&] {
        opened = UnitsForm && UnitsForm->isVisible();
        if (!opened) return;
        QTest::keyClick(UnitsForm->ListBox1, Qt::Key_Down); // a highlight moved, not taken
        // Through the window system, on the main window's results: where a user would click.
        const QPoint outside = Form()->Lines[2].v->mapTo(Form(), QPoint(2, 2));
        QTest::mouseClick(Form()->windowHandle(), Qt::LeftButton, {}, outside);
        closedByClick = !UnitsForm->isVisible();
        if (UnitsForm->isVisible()) UnitsForm->done(QDialog::Rejected);
    });
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 3).center());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(closedByClick);
    EXPECT_EQ(Cell(3, 2), "\u00b0C");
    EXPECT_EQ(grid->GetRowUnitIndex(3), 0);
    // The window has its keyboard back: F9 solves. (A desktop keeps the window active under a
    // popup; the offscreen platform ends the popup with no active window, so give it back.)
    if (!QApplication::activeWindow()) QApplication::setActiveWindow(Form());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(Form(), Qt::Key_F9);
    EXPECT_EQ(Panel(0), "Auto Solved...");
}

TEST_F(MainFormTest, AltLetterPressesTheToolButtons)
{
    Start();
    QApplication::setActiveWindow(Form());
    TEntryGrid* grid = Form()->Grid;
    grid->setFocus();
    // The buttons show their mnemonics.
    QToolButton* solve = qobject_cast<QToolButton*>(Form()->ToolBar1->widgetForAction(Form()->ActionSolve));
    ASSERT_NE(solve, nullptr);
    EXPECT_EQ(solve->text(), "&Solve");
    QTest::keyClick(grid, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([this] { return Panel(0) == "Auto Solved..."; })) << Panel(0).toStdString();
    // From the open editor too, with the typed value.
    grid->FocusCell(1, 2, true);
    QTest::keyClicks(grid, "20");
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->hasFocus());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_S, Qt::AltModifier);
    // The button acts once its press has shown.
    EXPECT_TRUE(QTest::qWaitFor([] { return engine::Duty == 20.0; })) << engine::Duty;
    EXPECT_EQ(Panel(0), "Auto Solved...");
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "1-1/8");
}

TEST_F(MainFormTest, NoModifiedKeyPutsALetterIntoANumericCell)
{
    Start();
    QApplication::setActiveWindow(Form());
    TEntryGrid* grid = Form()->Grid;
    struct Case {
        const char* name;
        Qt::KeyboardModifiers mods;
        bool editorOpen; // "3" typed first
    };
    const Case cases[] = {
        {"Alt", Qt::AltModifier, true},
        {"Ctrl+Alt", Qt::ControlModifier | Qt::AltModifier, true},
        {"Meta", Qt::MetaModifier, true},
        {"Ctrl", Qt::ControlModifier, true},
        {"Alt on the closed cell", Qt::AltModifier, false},
        {"Ctrl+Alt on the closed cell", Qt::ControlModifier | Qt::AltModifier, false},
        {"Meta on the closed cell", Qt::MetaModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enter(3, 5.0);
        grid->setFocus();
        grid->FocusCell(1, 4, true);
        grid->FocusCell(1, 3, true);
        if (c.editorOpen) QTest::keyClick(grid, Qt::Key_3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, c.mods);
        EXPECT_EQ(Cell(3), c.editorOpen ? "3" : "5.0");
        if (!c.editorOpen) {
            EXPECT_FALSE(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
        }
        Messages.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Cell(3), c.editorOpen ? "3.0" : "5.0");
        EXPECT_DOUBLE_EQ(engine::EvapTemp, c.editorOpen ? 3.0 : 5.0);
        EXPECT_TRUE(Messages.empty());
        grid->commitEdit();
    }
}

TEST_F(MainFormTest, TabLeavesTheGridForTheSizeFields)
{
    Start();
    QApplication::setActiveWindow(Form());
    TEntryGrid* grid = Form()->Grid;
    grid->setFocus();
    grid->FocusCell(1, 2, true);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form()->Lines[0].Inch);
    EXPECT_EQ(grid->Col(), 1); // no walk through the cells
    EXPECT_EQ(grid->Row(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // From a value being typed: committed, and the focus goes on in one step.
    QTest::keyClicks(grid, "20");
    ASSERT_TRUE(grid->InplaceEditor() && grid->InplaceEditor()->hasFocus());
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Form()->Lines[0].Inch);
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(MainFormTest, UpAndDownInASizeFieldStepTheSizeAsItsArrowsDo)
{
    Start();
    QApplication::setActiveWindow(Form());
    TEntryGrid* grid = Form()->Grid;
    grid->setFocus();
    grid->FocusCell(1, 2, true);
    QTest::keyClick(grid, Qt::Key_F9);
    ASSERT_EQ(Panel(0), "Auto Solved...");
    const int suction = Form()->Lines[0].UpDown->Position();
    const int liquid = Form()->Lines[1].UpDown->Position();
    ASSERT_GE(liquid, 1);
    ASSERT_LT(suction + 2, engine::TubeCount());
    struct Step {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int line;    // whose size field has the focus afterwards
        int suction; // sizes afterwards, as steps from the solved ones
        int liquid;
        const char* caption; // of the suction line
    };
    const Step steps[] = {
        {"Tab to the suction size", Qt::Key_Tab, Qt::NoModifier, 0, 0, 0, "Suction (auto)"},
        {"Up: one size larger", Qt::Key_Up, Qt::NoModifier, 0, 1, 0, "Suction (manual)"},
        {"keypad Up", Qt::Key_Up, Qt::KeypadModifier, 0, 2, 0, "Suction (manual)"},
        {"Down: one size smaller", Qt::Key_Down, Qt::NoModifier, 0, 1, 0, "Suction (manual)"},
        {"Tab to the liquid size", Qt::Key_Tab, Qt::NoModifier, 1, 1, 0, "Suction (manual)"},
        {"Down there steps the liquid line", Qt::Key_Down, Qt::NoModifier, 1, 1, -1, "Suction (manual)"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        QTest::keyClick(QApplication::focusWidget(), s.key, s.mods);
        EXPECT_EQ(QApplication::focusWidget(), Form()->Lines[s.line].Inch);
        EXPECT_EQ(Form()->Lines[0].UpDown->Position(), suction + s.suction);
        EXPECT_EQ(Form()->Lines[1].UpDown->Position(), liquid + s.liquid);
        EXPECT_EQ(Form()->Lines[0].Inch->text().toStdString(),
                  engine::TubeImperialOD[static_cast<std::size_t>(suction + s.suction)]);
        EXPECT_EQ(Form()->Lines[0].Caption->text(), s.caption);
    }
    EXPECT_EQ(Form()->Lines[1].Caption->text(), "Liquid (manual)");
    EXPECT_EQ(Form()->Lines[2].Caption->text(), "Discharge (auto)");
}

TEST_F(MainFormTest, WindowsOfferOnlyWhatTheyCanDo)
{
    Start();
    // No window maximises: each has a size fixed or bounded by design.
    const Qt::WindowFlags main = Form()->windowFlags();
    EXPECT_TRUE(main.testFlag(Qt::CustomizeWindowHint)); // the buttons are the ones asked for
    EXPECT_TRUE(main.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(main.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_LE(Form()->maximumWidth(), 2 * Form()->minimumWidth());
    EXPECT_LE(Form()->maximumHeight(), 2 * Form()->minimumHeight());
    struct Dialog {
        const char* name;
        QWidget* window;
        bool minimise;
    };
    TAboutBox about;
    const Dialog dialogs[] = {
        {"design limits", Windows->SettingsForm.get(), false},
        {"project properties", Windows->PropertiesForm.get(), false},
        {"about box", &about, false},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        d.window->show();
        QApplication::processEvents();
        const Qt::WindowFlags f = d.window->windowFlags();
        EXPECT_FALSE(f.testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(f.testFlag(Qt::WindowMinimizeButtonHint), d.minimise);
        // A window of fixed size: the window manager offers neither resizing nor maximising.
        EXPECT_EQ(d.window->minimumSize(), d.window->maximumSize());
        d.window->hide();
    }
}

TEST_F(MainFormTest, EachMomentThatKeepsSettingsWritesTheStoreOnceAndKeepsOtherKeys)
{
    const std::string file = platform::RegistryKeyFile(GetAppRegistryKey());
    const std::filesystem::path path(file);
    const struct {
        const char* name;
        std::function<void()> act;
        int rewrites;
        std::pair<const char*, const char*> kept; // a value the moment stores
        std::string expected;
    } moments[] = {
        {"closing the main window", [this] { Form()->close(); }, 1, {"Settings", "Duty"}, "20"},
        {"closing the selection targets dialog",
         [this] {
             engine::DtSuction = 2.5;
             Windows->SettingsForm->done(QDialog::Accepted);
         },
         1, {"Settings", "dts"}, "2.5"},
        {"keeping the project properties as defaults",
         [this] {
             Windows->PropertiesForm->edProjectName->setText("Cold store");
             Windows->PropertiesForm->KeepCheckBox->setChecked(true);
             Windows->PropertiesForm->AcceptBtn->click(); // the properties, then the placement
         },
         2, {"File Properties", "Name"}, "Cold store"},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.name);
        Start();
        Enter(2, 20.0);
        // Another instance of the program wrote the store meanwhile.
        Store("Settings", "Seed", "1");
        std::string bytes = vt::test::ReadFileBytes(path);
        bytes += "[Other]\r\nTheirs=kept\r\n";
        vt::test::WriteFileBytes(path, bytes);
        vt::test::FileReplacements rewrites(path.parent_path(), path.filename().string());
        m.act();
        EXPECT_EQ(rewrites.Count(), m.rewrites);
        EXPECT_EQ(Stored(m.kept.first, m.kept.second), m.expected);
        EXPECT_EQ(Stored("Other", "Theirs"), "kept");
        Form()->close();
        Windows.reset();
        std::filesystem::remove(path);
    }
}

TEST_F(MainFormTest, TwoCopiesEndingTogetherKeepEachOthersChanges)
{
    // This copy closes while another one ends as well (a log-out ends both): the other writes its
    // change after this copy last read the store, right before this copy writes its own.
    const std::string file = platform::RegistryKeyFile(GetAppRegistryKey());
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const struct {
        const char* name;
        std::string before; // the store both copies started from
        std::function<void()> mine;
        const char *section, *key; // what the other copy changed
        std::string theirs, expected;
    } cases[] = {
        {"a value stored otherwise than the program writes it", "[Settings]\r\nDuty=12.0\r\n", {}, "Settings", "Duty",
         "20", "20"},
        {"a value the store did not hold", "[Settings]\r\nEvaporating=5\r\n", {}, "Settings", "Duty", "20", "20"},
        {"a value of the report layout", "[Report]\r\nLeft margin=2.5\r\nRight margin=2.5\r\n", {}, "Report",
         "Left margin", "1.75", "1.75"},
        {"a value of the report layout the store did not hold", "[Settings]\r\nDuty=12\r\n", {}, "Report", "Zoom",
         "1", "1"},
        {"both changed it: the later close wins", "[Settings]\r\nDuty=12.0\r\n", [this] { Enter(2, 30.0); },
         "Settings", "Duty", "20", "30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::WriteFileBytes(file, c.before);
        Start();
        if (c.mine) c.mine();
        bool written = false;
        platform::SetProfileBeforeCommit([&](const std::string& name) {
            if (name != file || written) return;
            // Another process: this thread's open batch is no part of it.
            std::thread([&] { written = platform::RegistryKey(GetAppRegistryKey()).Write(c.section, c.key, c.theirs); })
                .join();
        });
        Form()->close();
        platform::SetProfileBeforeCommit({});
        EXPECT_TRUE(written);
        EXPECT_EQ(Stored(c.section, c.key), c.expected);
        EXPECT_NE(Stored("MainForm", "Left"), "<missing>") << "this copy's settings are written";
        EXPECT_EQ(Messages, std::vector<std::string>{});
        Windows.reset();
        std::filesystem::remove(file);
    }
}

TEST_F(MainFormTest, TheAboutBoxShowsTheProgramPictureWithOrWithoutASplash)
{
    for (const char* splash : {"0", "1"}) {
        SCOPED_TRACE(splash);
        Store("Settings", "SplashScreen", splash);
        InitialiseUnits();
        Start();
        bool pictured = false;
        QTimer::singleShot(0, [&] {
            pictured = !Form()->AboutBoxDlg1->AboutBox()->Splash->pixmap().isNull();
            Form()->AboutBoxDlg1->AboutBox()->accept();
        });
        Form()->ActionAboutExecute();
        EXPECT_TRUE(pictured);
        Form()->close();
        Windows.reset();
    }
}

namespace {
const char* const kLongLinesMessage =
    "Lines without a usable tube size:\n\n"
    "Suction line, 1500.0 m: with even the largest size of the set, 4-1/8\", the line loses 58091.4 kPa, more than "
    "the line's pressure of 586.2 kPa.\n\n"
    "Discharge line, 1500.0 m: with even the largest size of the set, 4-1/8\", the line loses 16718.5 kPa, more "
    "than the line's pressure of 2428.8 kPa.\n\n"
    "A shorter line, a lower duty or a tube set with larger sizes would help. These lines are left without a "
    "selection; the other lines keep their sizes.";
} // namespace

// After a solve, a line that no size of the set serves is named in one message with the figures
// of its cause in the units on screen; it is left without a selection, the others keep theirs.
TEST_F(MainFormTest, ALineWithoutAUsableSizeIsSaidWithTheFiguresOfItsCause)
{
    Start();
    struct Case {
        const char* name;
        TInputs inputs;
        bool imperial;
        const char* message; // null: none
        std::array<int, 3> states;
    };
    const Case cases[] = {
        {"defaults", kDefaultInputs, false, nullptr, {lsAuto, lsAuto, lsAuto}},
        {"R22 5000 kW, 1500 m lines", kLongLines, false, kLongLinesMessage, {lsNotSolved, lsAuto, lsNotSolved}},
        {"the same in imperial units", kLongLines, true,
         "Lines without a usable tube size:\n\n"
         "Suction line, 4921.260 ft: with even the largest size of the set, 4-1/8\", the line loses 8425.4 Psi, more "
         "than the line's pressure of 85.0 Psi.\n\n"
         "Discharge line, 4921.260 ft: with even the largest size of the set, 4-1/8\", the line loses 2424.8 Psi, "
         "more than the line's pressure of 352.3 Psi.\n\n"
         "A shorter line, a lower duty or a tube set with larger sizes would help. These lines are left without a "
         "selection; the other lines keep their sizes.",
         {lsNotSolved, lsAuto, lsNotSolved}},
        {"R744 suction ending below the triple point", kBelowTriplePoint, false,
         "A line without a usable tube size:\n\n"
         "Suction line, 174.7 m: with even the largest size of the set, 4-1/8\", the line ends at a saturation "
         "temperature of -102.8 \u00b0C, below the triple point of R744 (-56.6 \u00b0C).\n\n"
         "A shorter line, a lower duty or a tube set with larger sizes would help. The line is left without a "
         "selection; the other lines keep their sizes.",
         {lsNotSolved, lsAuto, lsAuto}},
        {"the same in imperial units", kBelowTriplePoint, true,
         "A line without a usable tube size:\n\n"
         "Suction line, 573.163 ft: with even the largest size of the set, 4-1/8\", the line ends at a saturation "
         "temperature of -153.1 \u00b0F, below the triple point of R744 (-69.8 \u00b0F).\n\n"
         "A shorter line, a lower duty or a tube set with larger sizes would help. The line is left without a "
         "selection; the other lines keep their sizes.",
         {lsNotSolved, lsAuto, lsAuto}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.imperial ? Form()->Imperial1Click() : Form()->Metric1Click();
        EnterInputs(c.inputs);
        Messages.clear();
        QTest::keyClick(Form(), Qt::Key_F9);
        if (c.message) {
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_EQ(Messages[0], c.message);
            EXPECT_EQ(Titles[0], "Vantrel");
            EXPECT_EQ(Panel(0), "Not Solved...");
        } else {
            EXPECT_TRUE(Messages.empty());
            EXPECT_EQ(Panel(0), "Auto Solved...");
        }
        EXPECT_EQ(Form()->LineStates(), c.states);
        EXPECT_EQ(Form()->ActionTable->isEnabled(), c.message == nullptr);
        EXPECT_NE(Panel(2), ""); // the cycle itself stands
        for (int line = 0; line < 3; ++line) {
            SCOPED_TRACE(line);
            const auto& l = Form()->Lines[line];
            const bool sized = c.states[line] != lsNotSolved;
            EXPECT_EQ(l.Caption->text().endsWith(sized ? "(auto)" : "(no selection)"), true)
                << l.Caption->text().toStdString();
            for (const QLabel* v : {l.dt, l.dp, l.v}) EXPECT_EQ(v->text() == "***", !sized);
            EXPECT_EQ(Form()->CopyRows[line].isEmpty(), !sized);
            if (!sized) {
                // No selection: the size box is empty, as before any solve, also after a unit
                // switch; the arrows stay on the size the figures are of.
                EXPECT_EQ(l.Inch->text(), "");
                EXPECT_EQ(l.mm->text(), "");
                EXPECT_EQ(l.UpDown->Position(), engine::TubeCount() - 1);
            } else {
                EXPECT_NE(l.Inch->text(), "");
            }
        }
        c.imperial ? Form()->Metric1Click() : Form()->Imperial1Click();
        for (int line = 0; line < 3; ++line)
            EXPECT_EQ(Form()->Lines[line].Inch->text().isEmpty(), c.states[line] == lsNotSolved) << line;
    }
}

// A tube set of the user's need not run from small to large: where no size serves, the sizing
// keeps the set's last size, and the message says so rather than calling it the largest.
TEST_F(MainFormTest, TheNoSizeMessageCallsTheKeptSizeTheLargestOnlyWhenItIs)
{
    const struct {
        const char* name;
        const char* sizes; // ImperialOD, MetricNom, MetricOD, WallThickness, MetricID lines
        const char* suction;
    } cases[] = {
        {"smallest last",
         "ImperialOD=4-1/8,1/4\nMetricNom=105,6\nMetricOD=104.775,6.35\nWallThickness=2.79,0.71\nMetricID=99.195,4.93\n",
         "Suction line, 1500.0 m: with the last size of the set, 1/4\", the line loses "},
        {"largest last",
         "ImperialOD=1/4,4-1/8\nMetricNom=6,105\nMetricOD=6.35,104.775\nWallThickness=0.71,2.79\nMetricID=4.93,99.195\n",
         "Suction line, 1500.0 m: with even the largest size of the set, 4-1/8\", the line loses 58091.4 kPa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vt::test::WriteFileBytes(ProgramDir / "Tubes.ini", std::string("[Standard Copper Tube]\n") + c.sizes);
        Start();
        Form()->Metric1Click();
        EnterInputs(kLongLines);
        Messages.clear();
        QTest::keyClick(Form(), Qt::Key_F9);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_NE(Messages[0].find(c.suction), std::string::npos) << Messages[0];
        EXPECT_EQ(Form()->LineStates()[0], lsNotSolved);
        Form()->close();
        Windows.reset();
    }
}

// Figures that the message sets against each other never read alike: where the display's
// decimals would show the same number twice ("ends at -56.6 °C, below the triple point (-56.6 °C)"),
// they are given with as many more decimals as it takes to tell them apart.
TEST_F(MainFormTest, TheNoSizeMessageNeverSetsAFigureAgainstTheSameFigure)
{
    Start();
    const struct {
        const char* name;
        TInputs inputs;
        bool imperial;
        const char* pattern; // the figure that fails, then the one it is measured against
        bool above;          // the first must be above the second (else below)
    } cases[] = {
        {"R744 suction ending just below the triple point", {"R744", 1949.324, -50, 20, 5, 5, 38.0, 10, 10}, false,
         "saturation temperature of (-?[0-9.]+) \u00b0C, below the triple point of R744 \\((-?[0-9.]+) \u00b0C\\)", false},
        {"the same in imperial units", {"R744", 1949.324, -50, 20, 5, 5, 38.0, 10, 10}, true,
         "saturation temperature of (-?[0-9.]+) \u00b0F, below the triple point of R744 \\((-?[0-9.]+) \u00b0F\\)", false},
        {"R22 suction losing just more than its pressure", {"R22", 4989.422, 5, 60, 7.5, 5, 15.2, 10, 10}, false,
         "the line loses ([0-9.]+) kPa, more than the line's pressure of ([0-9.]+) kPa", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.imperial ? Form()->Imperial1Click() : Form()->Metric1Click();
        EnterInputs(c.inputs);
        Messages.clear();
        QTest::keyClick(Form(), Qt::Key_F9);
        ASSERT_EQ(Messages.size(), 1u);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(Messages[0], m, std::regex(c.pattern))) << Messages[0];
        EXPECT_NE(m[1].str(), m[2].str()) << Messages[0];
        const double first = std::stod(m[1].str()), second = std::stod(m[2].str());
        EXPECT_TRUE(c.above ? first > second : first < second) << Messages[0];
        // No more decimals than it takes.
        const auto decimals = [](const std::string& s) { return s.size() - s.find('.') - 1; };
        EXPECT_LE(decimals(m[1].str()), 4u) << Messages[0];
    }
}

// The message is the solve's own: closing it leaves the lines that have a size standing, and the
// status stays "Not Solved..." while a line has none.
TEST_F(MainFormTest, ClosingTheNoSizeMessageKeepsTheLinesThatHaveASize)
{
    Start();
    InstallGuiSeams(); // the real message box
    Form()->Metric1Click();
    EnterInputs(kLongLines);
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->close();
        }
    });
    Form()->ActionSolveExecute();
    EXPECT_EQ(shown.toStdString(), kLongLinesMessage);
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{lsNotSolved, lsAuto, lsNotSolved}));
    EXPECT_EQ(Form()->Lines[1].Caption->text(), "Liquid (auto)");
    EXPECT_NE(Form()->Lines[1].dt->text(), "***");
    EXPECT_NE(Panel(2), "");
    EXPECT_EQ(Panel(0), "Not Solved...");
    // A size stepped by hand on the liquid line does not make the lines solved.
    Form()->Lines[1].UpDown->StepDown();
    EXPECT_EQ(Form()->Lines[1].Caption->text(), "Liquid (manual)");
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
}

// A size stepped to by hand that gives no result leaves its line without a usable size: the
// lines are not solved and the Selection Table waits, until a size with a result is chosen.
TEST_F(MainFormTest, AStepToASizeWithoutAResultLeavesTheLinesNotSolved)
{
    Start();
    Form()->ActionSolveExecute();
    ASSERT_EQ(Panel(0), "Auto Solved...");
    ASSERT_TRUE(Form()->ActionTable->isEnabled());
    // The smallest tube of the set: the default suction line loses more than its pressure.
    Form()->UpDownClick(0, 0);
    ASSERT_FALSE(engine::IsLineResultValid(0));
    EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (manual)");
    EXPECT_EQ(Form()->Lines[0].dt->text(), "***");
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
    // Back to a size with a result.
    Form()->UpDownClick(0, engine::TubeCount() - 1);
    ASSERT_TRUE(engine::IsLineResultValid(0));
    EXPECT_EQ(Panel(0), "Manual...");
    EXPECT_TRUE(Form()->ActionTable->isEnabled());
    EXPECT_TRUE(Messages.empty()) << "a step is no solve: nothing to say until one";
}
