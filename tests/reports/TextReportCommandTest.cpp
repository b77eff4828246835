// The main window's text report command: the lines it writes, its separator, the value being
// typed, and the window it shows.
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "app/MvPropertiesDlg.h"
#include "app/UpDown.h"
#include "engine/VtCalc.h"
#include "foundation/MvRegistryTools.h"
#include "platform/Dialogs.h"
#include "reports/MvReporter.h"

namespace {

// Runs the command; while its window is up, takes the text and closes the window.
QString TextReport(TMainForm& form, bool viaAction = false)
{
    QString text;
    bool shown = false;
    QTimer::singleShot(0, &form, [&] {
        TReportForm* report = form.ReportForm();
        shown = report->isVisible() && report->isModal();
        text = report->ReportText();
        report->ButtonClose->click();
    });
    if (viaAction)
        form.ActionTextReport->trigger();
    else
        form.ActionTextReportExecute();
    EXPECT_TRUE(shown) << "the report window was not shown modally";
    return text;
}

const char* const kInputRows =
    "Refrigerant\tR22\t\n"
    "Cooling duty\t12.000\tkW\n"
    "Evaporating\t5.0\t\u00b0C\n"
    "Condensing\t47.0\t\u00b0C\n"
    "Superheat\t7.5\t\u00b0C\n"
    "Sub-cooling\t5.0\t\u00b0C\n"
    "Suction length\t10.0\tm\n"
    "Liquid length\t10.0\tm\n"
    "Discharge length\t1.0\tm\n";

} // namespace

using TextReportCommandTest = AppFixture;

TEST_F(TextReportCommandTest, TextReportOfTheWorkedExample)
{
    QCoreApplication::setApplicationName("Vantrel"); // as the program's application object does
    Start();
    ASSERT_TRUE(Form()->ActionTextReport->isEnabled());
    Windows->PropertiesForm->edProjectName->setText("Cold store 3");
    Windows->PropertiesForm->edProjectNumber->setText("A-17");
    Windows->PropertiesForm->edDescription->setPlainText("Two evaporators\nroof condenser");
    Form()->ActionSolveExecute();
    const QString expected = QString("Vantrel\n\nCold store 3\nA-17\nTwo evaporators\nroof condenser\n\n") + kInputRows +
                             "\n"
                             "Suction (auto)\t3/4\"\t18mm\tdT,\u00b0C\t1.0\tdP,kPa\t17.9\tV,m/s\t13.4\n"
                             "Liquid (auto)\t3/8\"\t10mm\tdT,\u00b0C\t0.5\tdP,kPa\t22.6\tV,m/s\t1.3\n"
                             "Discharge (auto)\t3/8\"\t10mm\tdT,\u00b0C\t0.7\tdP,kPa\t30.5\tV,m/s\t22.9\n"
                             "\n"
                             "Vantrel 1.0.0.0";
    EXPECT_EQ(TextReport(*Form(), true).toStdString(), expected.toStdString());
    EXPECT_EQ(Form()->ReportForm()->TabStops(), (std::vector<int>{105, 150, 190, 230, 270, 310, 350, 390, 430, 470}));
    EXPECT_EQ(Form()->ReportForm()->Title, "Vantrel");
}

TEST_F(TextReportCommandTest, CopyAfterTheTextReportIsCommaSeparatedAgain)
{
    Start();
    Form()->ActionSolveExecute();
    TextReport(*Form());
    EXPECT_EQ(Form()->FieldSeparator, QChar('\t'));
    // The results stand again; the rows are rebuilt with the separator still in force (a tab)
    // until the copy sets its own.
    Form()->ActionSolveExecute();
    Form()->ActionCopyExecute();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 15);
    EXPECT_EQ(lines[12].toStdString(), "\"Suction (auto)\",3/4\",18mm,dT,\u00b0C,1.0,dP,kPa,17.9,V,m/s,13.4");
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains('\t'));
    // And the next text report is tab-separated again.
    Form()->ActionSolveExecute();
    const QStringList report = TextReport(*Form()).split('\n');
    EXPECT_EQ(report[report.size() - 5].toStdString(),
              "Suction (auto)\t3/4\"\t18mm\tdT,\u00b0C\t1.0\tdP,kPa\t17.9\tV,m/s\t13.4");
}

TEST_F(TextReportCommandTest, LinesWithoutStandingResultHaveOnlyTheirCaption)
{
    Start();
    Enter(4, 2.0); // condensing below evaporating: no line can be sized
    const QStringList report = TextReport(*Form()).split('\n');
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("left out"), std::string::npos) << Messages[0];
    const QStringList lines = report.mid(report.size() - 5, 3);
    EXPECT_EQ(lines, QStringList({"Suction (no selection)\t", "Liquid (no selection)\t", "Discharge (no selection)\t"}));
    // Default project texts when the properties are empty.
    EXPECT_EQ(report.mid(0, 5), QStringList({"Vantrel", "", "Project", "001", ""}));
}

// A line the solve found no usable size for says so in its row, with the cause in one line in
// the units on screen (the message's figures); F9's message is not said again.
TEST_F(TextReportCommandTest, ALineWithoutAUsableSizeSaysWhyInItsRow)
{
    Start();
    struct Case {
        const char* name;
        bool imperial;
        TInputs inputs;
        QStringList rows; // the three line rows, the liquid's cut after its size
    };
    const Case cases[] = {
        {"metric", false, kLongLines,
         {"Suction (no selection)\tNo usable size\t1500.0 m, 4-1/8\": loses 58091.4 kPa, more than the line's 586.2 kPa",
          "Liquid (auto)\t4-1/8\"",
          "Discharge (no selection)\tNo usable size\t1500.0 m, 4-1/8\": loses 16718.5 kPa, more than the line's "
          "2428.8 kPa"}},
        {"imperial", true, kLongLines,
         {"Suction (no selection)\tNo usable size\t4921.260 ft, 4-1/8\": loses 8425.4 Psi, more than the line's "
          "85.0 Psi",
          "Liquid (auto)\t4-1/8\"",
          "Discharge (no selection)\tNo usable size\t4921.260 ft, 4-1/8\": loses 2424.8 Psi, more than the line's "
          "352.3 Psi"}},
        {"below the triple point, imperial", true, kBelowTriplePoint,
         {"Suction (no selection)\tNo usable size\t573.163 ft, 4-1/8\": ends at -153.1 \u00b0F, below the triple "
          "point of R744 (-69.8 \u00b0F)",
          "Liquid (auto)\t", "Discharge (auto)\t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.imperial ? Form()->Imperial1Click() : Form()->Metric1Click();
        EnterInputs(c.inputs);
        Messages.clear();
        Form()->ActionSolveExecute();
        ASSERT_EQ(Messages.size(), 1u);
        const QStringList report = TextReport(*Form()).split('\n');
        EXPECT_EQ(Messages.size(), 1u) << "said again";
        const QStringList rows = report.mid(report.size() - 5, 3);
        ASSERT_EQ(rows.size(), 3);
        for (int line = 0; line < 3; ++line) {
            if (c.rows[line].contains("No usable size"))
                EXPECT_EQ(rows[line].toStdString(), c.rows[line].toStdString());
            else
                EXPECT_TRUE(rows[line].startsWith(c.rows[line])) << rows[line].toStdString();
        }
    }
}

TEST_F(TextReportCommandTest, TextReportTakesTheValueBeingTyped)
{
    Start();
    Form()->ActionSolveExecute();
    ASSERT_NO_FATAL_FAILURE(TypeWithoutCommit(2, "20"));
    const QString text = TextReport(*Form(), true);
    EXPECT_FALSE(Form()->Grid->EditorMode());
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_TRUE(text.contains("Cooling duty\t20.000\tkW\n")) << text.toStdString();
    // The results are those of the new duty.
    Form()->ActionSolveExecute();
    EXPECT_TRUE(text.contains("Suction (auto)\t" + Form()->CopyRows[0] + "\n")) << text.toStdString();
}

TEST_F(TextReportCommandTest, AfterADialogTheTextReportAndTheCopyShowCurrentResults)
{
    QCoreApplication::setApplicationName("Vantrel");
    Start();
    struct Case {
        const char* name;
        bool copy;   // Edit -> Copy, else the text report
        bool byHand; // the liquid line one size up by hand
    };
    const Case cases[] = {{"text report", false, false},
                          {"text report, liquid by hand", false, true},
                          {"copy right after the text report", true, false},
                          {"copy, liquid by hand", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form()->ActionSolveExecute();
        if (c.byHand) Form()->Lines[1].UpDown->StepUp();
        QStringList expected;
        Form()->FieldSeparator = c.copy ? ',' : '\t';
        Form()->ShowResults();
        for (int line = 0; line < 3; ++line) expected << Form()->Lines[line].Caption->text() + (c.copy ? "\"," : "\t") + Form()->CopyRows[line];
        // A modal window comes and goes: the text report itself, then the copy.
        TextReport(*Form());
        QStringList got;
        if (c.copy) {
            Form()->ActionCopyExecute();
            got = QGuiApplication::clipboard()->text().split("\r\n").mid(12);
            for (QString& row : got) row.remove(0, 1);
        } else {
            const QStringList report = TextReport(*Form()).split('\n');
            got = report.mid(report.size() - 5, 3);
        }
        EXPECT_EQ(got.join('|').toStdString(), expected.join('|').toStdString());
        ASSERT_EQ(got.size(), 3);
        EXPECT_TRUE(got[1].startsWith(c.byHand ? "Liquid (manual)" : "Liquid (auto)")) << got[1].toStdString();
    }
}

TEST_F(TextReportCommandTest, WindowIsMadeOnFirstUseAndKept)
{
    Start();
    EXPECT_EQ(Form()->findChild<TReportForm*>(), nullptr); // not made at start-up
    TextReport(*Form());
    TReportForm* first = Form()->findChild<TReportForm*>();
    ASSERT_NE(first, nullptr);
    TextReport(*Form());
    EXPECT_EQ(Form()->findChild<TReportForm*>(), first);
    EXPECT_EQ(Form()->findChildren<TReportForm*>().size(), 1);
    // Returning from the modal window leaves no result standing.
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(TextReportCommandTest, CommandIsInTheFileMenu)
{
    Start();
    QMenu* file = Form()->menuBar()->findChild<QMenu*>();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->actions().contains(Form()->ActionTextReport));
    EXPECT_EQ(Form()->ActionTextReport->text(), "&Text Report");
}

namespace {

// What a showing of the text report looked like.
struct TextReportShowing {
    int width = 0;           // the window's
    int viewport = 0;        // the text area's
    int widestRow = 0;       // the widest row laid out without wrapping
    int wrappedRows = 0;     // rows that took more than one line
};

// The text report window as it stands.
TextReportShowing Measure(TReportForm& report)
{
    TextReportShowing seen;
    QApplication::processEvents();
    seen.width = report.width();
    seen.viewport = report.RichEdit1->viewport()->width();
    QTextDocument* doc = report.RichEdit1->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.layout()->lineCount() > 1) ++seen.wrappedRows;
    // The rows laid out without a width, each on one line: the room a row needs between the
    // text's margins.
    std::unique_ptr<QTextDocument> unwrapped(doc->clone());
    unwrapped->setDefaultFont(report.RichEdit1->font());
    unwrapped->setTextWidth(-1);
    unwrapped->size(); // laid out
    double widest = 0;
    for (QTextBlock b = unwrapped->begin(); b.isValid(); b = b.next())
        if (b.layout()->lineCount() > 0) widest = std::max(widest, b.layout()->lineAt(0).naturalTextWidth());
    seen.widestRow = static_cast<int>(std::ceil(widest + 2 * doc->documentMargin()));
    return seen;
}

// Runs the command; while its window is up, measures it, hands it to `whileOpen` and closes it.
TextReportShowing ShowTextReport(TMainForm& form, const std::function<void(TReportForm&)>& whileOpen = {})
{
    TextReportShowing seen;
    QTimer::singleShot(0, &form, [&] {
        TReportForm* report = form.ReportForm();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(report));
        seen = Measure(*report);
        if (whileOpen) whileOpen(*report);
        report->ButtonClose->click();
    });
    form.ActionTextReportExecute();
    return seen;
}

} // namespace

TEST_F(TextReportCommandTest, TheWindowFitsItsRowsAtEveryShowingUntilTheUserSizesIt)
{
    const struct {
        const char* name;
        bool restart; // the program is started again between the showings
    } cases[] = {{"in one run", false}, {"over restarts", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRegistryIniFile(GetAppRegistryKey()).EraseSection("ReportForm"); // none of the case before
        Start();
        Form()->Metric1Click();
        Form()->ActionSolveExecute();
        const TextReportShowing metric = ShowTextReport(*Form());
        EXPECT_EQ(metric.wrappedRows, 0);
        EXPECT_GE(metric.viewport, metric.widestRow);
        if (c.restart) Restart();

        // Imperial velocities ("2643" fpm) are wider than metric ones.
        Form()->Imperial1Click();
        Form()->ActionSolveExecute();
        const int userWidth = 420;
        const TextReportShowing imperial =
            ShowTextReport(*Form(), [&](TReportForm& report) { report.resize(userWidth, report.height()); });
        EXPECT_GT(imperial.widestRow, metric.widestRow);
        EXPECT_EQ(imperial.wrappedRows, 0) << imperial.width;
        EXPECT_GE(imperial.viewport, imperial.widestRow);
        EXPECT_LT(userWidth, imperial.width);
        if (c.restart) Restart();

        // Once the user has sized the window, his width stands, narrow or not.
        Form()->ActionSolveExecute();
        EXPECT_EQ(ShowTextReport(*Form()).width, userWidth);
        Stop();
    }
}

TEST_F(TextReportCommandTest, AFontChangeFitsTheWindowAndKeepsTheColumnsApart)
{
    Start();
    Form()->ActionSolveExecute();
    const std::vector<int> given = {105, 150, 190, 230, 270, 310, 350, 390, 430, 470};
    TextReportShowing atDefault, at14, shownAt14;
    std::vector<int> stopsAtDefault, stopsAt14;
    double gap = 0; // "Suction length" to its value
    const auto showing = ShowTextReport(*Form(), [&](TReportForm& report) {
        atDefault = Measure(report);
        stopsAtDefault = report.TabStopsInForce();
        platform::SetFontDialogHandler([](QFont& font, QColor*, const std::string&) {
            font.setPointSize(14);
            return true;
        });
        report.ButtonFont->click();
        platform::SetFontDialogHandler(nullptr);
        at14 = Measure(report);
        stopsAt14 = report.TabStopsInForce();
        for (QTextBlock b = report.RichEdit1->document()->begin(); b.isValid(); b = b.next()) {
            if (!b.text().startsWith("Suction length\t")) continue;
            const QTextLine line = b.layout()->lineAt(0);
            gap = line.cursorToX(15) - line.cursorToX(14);
        }
    });
    // The default font keeps the given stops.
    EXPECT_EQ(stopsAtDefault, given);
    EXPECT_EQ(atDefault.wrappedRows, 0);
    // At 14 pt the window is fitted again and the columns have room.
    EXPECT_EQ(at14.wrappedRows, 0) << at14.width;
    EXPECT_GE(at14.viewport, at14.widestRow);
    EXPECT_GT(at14.width, showing.width);
    EXPECT_GT(stopsAt14[0], given[0]);
    EXPECT_GE(gap, QFontMetricsF(QFont("Verdana", 14)).horizontalAdvance(' '));
    // The next showing keeps the font and fits the window to it.
    Form()->ActionSolveExecute();
    shownAt14 = ShowTextReport(*Form());
    EXPECT_EQ(shownAt14.wrappedRows, 0);
    EXPECT_GE(shownAt14.viewport, shownAt14.widestRow);
    Stop();
}
