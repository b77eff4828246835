// The main window's clipboard copy and graphic report commands, end to end.
#include "tests/app/AppFixture.h"
#include "tests/app/StoredSettings.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/MvPropertiesDlg.h"
#include "app/UpDown.h"
#include "engine/VtCalc.h"
#include "engine/VtTubes.h"
#include "foundation/MvRegistryTools.h"
#include "reports/MvReporter.h"
#include "reports/MvReports.h"
#include "reports/MvfReport.h"
#include <QTimer>

namespace {

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

const char* const kInputRows =
    "Refrigerant,R22,\r\n"
    "Cooling duty,12.000,kW\r\n"
    "Evaporating,5.0,\u00b0C\r\n"
    "Condensing,47.0,\u00b0C\r\n"
    "Superheat,7.5,\u00b0C\r\n"
    "Sub-cooling,5.0,\u00b0C\r\n"
    "Suction length,10.0,m\r\n"
    "Liquid length,10.0,m\r\n"
    "Discharge length,1.0,m\r\n";

// The last three lines of a copied text.
QStringList LineRows(const QString& text) { return text.split("\r\n").mid(12); }

} // namespace

class MainCommandsTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // As the program's application object is titled.
        QCoreApplication::setApplicationName("Vantrel");
    }
};

TEST_F(MainCommandsTest, CopyOfTheWorkedExample)
{
    Start();
    ASSERT_TRUE(Form()->ActionCopy->isEnabled());
    Form()->ActionSolveExecute();
    Form()->ActionCopy->trigger();
    const QString expected = QString("Vantrel\r\n\r\n") + kInputRows + "\r\n" +
                             "\"Suction (auto)\",3/4\",18mm,dT,\u00b0C,1.0,dP,kPa,17.9,V,m/s,13.4\r\n"
                             "\"Liquid (auto)\",3/8\",10mm,dT,\u00b0C,0.5,dP,kPa,22.6,V,m/s,1.3\r\n"
                             "\"Discharge (auto)\",3/8\",10mm,dT,\u00b0C,0.7,dP,kPa,30.5,V,m/s,22.9";
    EXPECT_EQ(Clipboard().toStdString(), expected.toStdString());
}

TEST_F(MainCommandsTest, CopyRowsFollowTheColumnUnits)
{
    Start();
    Form()->ActionSolveExecute();
    struct Case {
        const char* name;
        std::function<void(TMainForm&)> act;
        QStringList headers; // the three captions as they stand in each copy row
    };
    const Case cases[] = {
        {"imperial", [](TMainForm& f) { f.Imperial1Click(); }, {"dT,\u00b0F", "dP,Psi", "V,fpm"}},
        {"velocity only", [](TMainForm& f) { f.Metric1Click(); f.VLabelClick(); }, {"dT,\u00b0C", "dP,kPa", "V,fpm"}},
        {"metric", [](TMainForm& f) { f.Metric1Click(); }, {"dT,\u00b0C", "dP,kPa", "V,m/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*Form());
        Form()->ActionSolveExecute();
        Form()->ActionCopyExecute();
        const QStringList rows = LineRows(Clipboard());
        ASSERT_EQ(rows.size(), 3);
        for (int line = 0; line < 3; ++line) {
            const QStringList fields = rows[line].split(',');
            // The quoted caption, then eleven fields.
            ASSERT_EQ(fields.size(), 12) << rows[line].toStdString();
            EXPECT_EQ(fields[3] + ',' + fields[4], c.headers[0]);
            EXPECT_EQ(fields[6] + ',' + fields[7], c.headers[1]);
            EXPECT_EQ(fields[9] + ',' + fields[10], c.headers[2]);
            // The values are the ones on screen.
            EXPECT_EQ(fields[5], Form()->Lines[line].dt->text());
            EXPECT_EQ(fields[8], Form()->Lines[line].dp->text());
            EXPECT_EQ(fields[11], Form()->Lines[line].v->text());
        }
    }
}

TEST_F(MainCommandsTest, CopyBringsTheResultsUpToDateOrSaysWhyItCannot)
{
    Start();
    struct Case {
        const char* name;
        double evap, cond; // inputs before the copy (no solve)
        bool results;
    };
    const Case cases[] = {
        {"never solved", 5.0, 47.0, true},
        {"an input changed since the solve", 2.0, 47.0, true},
        {"condensing below evaporating", 20.0, 10.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form()->ActionSolveExecute();
        Enter(3, c.evap);
        Enter(4, c.cond);
        ASSERT_EQ(Form()->LineStates(), (std::array<int, 3>{lsNotSolved, lsNotSolved, lsNotSolved}));
        Messages.clear();
        Form()->ActionCopyExecute();
        const QStringList rows = LineRows(Clipboard());
        if (c.results) {
            EXPECT_TRUE(Messages.empty());
            // What F9 gives for the same inputs.
            Form()->ActionSolveExecute();
            for (int line = 0; line < 3; ++line) {
                EXPECT_TRUE(rows[line].contains("(auto)")) << rows[line].toStdString();
                EXPECT_TRUE(rows[line].endsWith(',' + Form()->Lines[line].v->text())) << rows[line].toStdString();
                EXPECT_NE(Form()->Lines[line].v->text(), "***");
            }
        } else {
            // No zeros that would read as a result, and the user is told why.
            EXPECT_EQ(rows, QStringList({"\"Suction (no selection)\",", "\"Liquid (no selection)\",",
                                         "\"Discharge (no selection)\","}));
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find("Condensing temperature must be above"), std::string::npos) << Messages[0];
            EXPECT_NE(Messages[0].find("left out"), std::string::npos) << Messages[0];
        }
        EXPECT_TRUE(Clipboard().contains(QString("Evaporating,%1,\u00b0C\r\n").arg(c.evap, 0, 'f', 1)));
    }
}

TEST_F(MainCommandsTest, CopyTakesTheValueBeingTyped)
{
    Start();
    Form()->ActionSolveExecute();
    ASSERT_NO_FATAL_FAILURE(TypeWithoutCommit(2, "20"));
    Form()->ActionCopy->trigger();
    EXPECT_FALSE(Form()->Grid->EditorMode());
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_TRUE(Clipboard().contains("Cooling duty,20.000,kW\r\n")) << Clipboard().toStdString();
    // The results are those of the new duty.
    const QString copied = LineRows(Clipboard())[0];
    Form()->ActionSolveExecute();
    EXPECT_EQ(copied.toStdString(), ("\"Suction (auto)\"," + Form()->CopyRows[0]).toStdString());
}

TEST_F(MainCommandsTest, CopyRowsUseTheSeparatorInForce)
{
    Start();
    Form()->ActionSolveExecute();
    Form()->FieldSeparator = '\t';
    Form()->ShowResults();
    EXPECT_EQ(Form()->CopyRows[0].toStdString(), "3/4\"\t18mm\tdT,\u00b0C\t1.0\tdP,kPa\t17.9\tV,m/s\t13.4");
    // The copy command goes back to commas before it rebuilds the rows.
    Form()->ActionCopyExecute();
    EXPECT_EQ(Form()->FieldSeparator, QChar(','));
    EXPECT_EQ(LineRows(Clipboard())[0].toStdString(), "\"Suction (auto)\",3/4\",18mm,dT,\u00b0C,1.0,dP,kPa,17.9,V,m/s,13.4");
}

// ---- Graphic report ------------------------------------------------------------------------

namespace {

// Opens the report as the Report command does, runs `whileOpen` on the open preview, closes it
// and returns every text the layouts wrote.
QStringList RunReport(TMainForm& form, const std::function<void(TPreviewForm&)>& whileOpen = {})
{
    std::vector<TCanvasOp> log;
    PreviewForm().CanvasLog = &log;
    QTimer::singleShot(0, [&] {
        if (whileOpen) whileOpen(PreviewForm());
        PreviewForm().close();
    });
    form.ActionPrint->trigger();
    PreviewForm().CanvasLog = nullptr;
    QStringList texts;
    for (const TCanvasOp& op : log)
        if (op.Kind == TCanvasOp::coText) texts << op.Text;
    return texts;
}

// Runs File > Text Report and returns the window's text.
QString TextReportOf(TMainForm& f)
{
    QString text;
    QTimer::singleShot(0, &f, [&] {
        text = f.ReportForm()->ReportText();
        f.ReportForm()->ButtonClose->click();
    });
    f.ActionTextReportExecute();
    return text;
}

} // namespace

TEST_F(MainCommandsTest, ReportBodyOfTheWorkedExample)
{
    Start();
    ASSERT_TRUE(Form()->ActionPrint->isEnabled());
    Windows->PropertiesForm->edProjectName->setText("Cold store 3");
    Form()->ActionSolveExecute();
    const QStringList texts = RunReport(*Form());
    for (const char* s : {"Morvane Vantrel", "Cold store 3", "Input", "Refrigerant", "R22", "Cooling duty", "12.000",
                          "kW", "Discharge length", "Suction Line", "Liquid Line", "Discharge Line",
                          "Nominal selection", "Vantrel 1.0.0.0"})
        EXPECT_TRUE(texts.contains(s)) << s;
    EXPECT_TRUE(texts.contains("18 mm  3/4\"  1.0 \u00b0C  17.9 kPa  13.4 m/s"));
    EXPECT_EQ(texts.count("Nominal selection"), 3);
    EXPECT_FALSE(texts.filter("Range Warning").size());
    // Once the preview is gone the main window is active again: the results no longer stand.
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(MainCommandsTest, ReportSectionsFollowTheLineStates)
{
    Start();
    struct Case {
        const char* name;
        std::function<void(TMainForm&)> prepare;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {"liquid not solved is sized first",
         [](TMainForm& f) { f.SetLineState(1, lsNotSolved); },
         {"Suction Line", "Liquid Line", "Discharge Line"},
         {}},
        {"suction stepped by hand",
         [](TMainForm& f) { f.UpDownClick(0, f.Lines[0].UpDown->Position() + 1); },
         {"Manual selection", "Nominal selection"},
         {}},
        {"property estimate",
         [](TMainForm& f) { f.SetAllLineStates(lsPropEst); },
         {"Manual selection"},
         {"Nominal selection"}},
        {"discharge over its dT and velocity limits",
         [](TMainForm&) {
             const engine::TDataRec& r = engine::LineResults[2];
             engine::LimitTable[2] = {0, r.TempPenalty / 2, 0, 0, 0, r.Velocity / 2};
         },
         {"Range Warning: dt. v. "},
         {"Range Warning: dt. dp. v. "}},
        {"custom units print the imperial form",
         [](TMainForm& f) { f.Custom1Click(); },
         {"18 mm  3/4\"  1.8 \u00b0F  2.6 Psi  2643 fpm"},
         {}},
        {"a failed solve has no sections",
         [](TMainForm& f) {
             for (auto& r : engine::LineResults) r.TempPenalty = -1.0;
             f.SetAllLineStates(lsPropEst);
         },
         {"Input"},
         {"Suction Line", "Liquid Line", "Discharge Line", "Range Warning: dt. "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LoadLimits();
        Form()->Metric1Click();
        Form()->ActionSolveExecute();
        c.prepare(*Form());
        const QStringList texts = RunReport(*Form());
        for (const char* s : c.present) EXPECT_TRUE(texts.contains(s)) << s << "\n" << texts.join('|').toStdString();
        for (const char* s : c.absent) EXPECT_FALSE(texts.contains(s)) << s;
    }
}

TEST_F(MainCommandsTest, AfterADialogTheReportHasEveryLineAndKeepsASizeChosenByHand)
{
    Start();
    struct Case {
        const char* name;
        int suctionSteps; // arrow steps on the suction line after the solve
    };
    const Case cases[] = {{"sized by the solve", 0}, {"suction sized by hand", 1}, {"suction two sizes down", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form()->ActionSolveExecute();
        for (int i = 0; i < std::abs(c.suctionSteps); ++i)
            c.suctionSteps > 0 ? Form()->Lines[0].UpDown->StepUp() : Form()->Lines[0].UpDown->StepDown();
        const int suction = Form()->Lines[0].UpDown->Position();
        const std::string suctionSize = engine::TubeImperialOD[static_cast<std::size_t>(suction)];
        // File -> Project, OK: every line state is reset on the way back.
        QTimer::singleShot(0, [this] { Windows->PropertiesForm->AcceptBtn->click(); });
        Form()->ActionPropertiesExecute();
        ASSERT_EQ(Form()->LineStates(), (std::array<int, 3>{lsNotSolved, lsNotSolved, lsNotSolved}));
        Messages.clear();
        const QStringList texts = RunReport(*Form());
        EXPECT_TRUE(Messages.empty());
        for (const char* section : {"Suction Line", "Liquid Line", "Discharge Line"})
            EXPECT_TRUE(texts.contains(section)) << section << "\n" << texts.join('|').toStdString();
        const bool byHand = c.suctionSteps != 0;
        EXPECT_EQ(texts.count("Manual selection"), byHand ? 1 : 0);
        EXPECT_EQ(texts.count("Nominal selection"), byHand ? 2 : 3);
        EXPECT_EQ(Form()->Lines[0].UpDown->Position(), suction);
        EXPECT_EQ(Form()->Lines[0].Inch->text().toStdString(), suctionSize);
        std::string line;
        engine::FormatLineResult(0, true, line);
        EXPECT_NE(line.find(suctionSize + "\""), std::string::npos) << line;
        EXPECT_TRUE(texts.contains(QString::fromStdString(line))) << line;
    }
}

TEST_F(MainCommandsTest, TheReportSaysWhenTheInputsGiveNoLines)
{
    Start();
    Form()->ActionSolveExecute();
    Enter(4, 2.0); // condensing below evaporating
    const QStringList texts = RunReport(*Form());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("left out"), std::string::npos) << Messages[0];
    EXPECT_TRUE(texts.contains("Input"));
    for (const char* section : {"Suction Line", "Liquid Line", "Discharge Line"}) EXPECT_FALSE(texts.contains(section));
}

TEST_F(MainCommandsTest, TheReportKeepsItsResultsThroughThePreviewsOwnDialogs)
{
    Start();
    Form()->ActionSolveExecute();
    QStringList after;
    std::vector<TCanvasOp> relayout;
    RunReport(*Form(), [&](TPreviewForm& preview) {
        // A dialog of the preview (font, printer, file) returns: the main window is not
        // activated by it, so the report laid out again still has its results.
        Form()->ModalReturned();
        preview.CanvasLog = &relayout;
        preview.DoReport();
    });
    for (const TCanvasOp& op : relayout) after << op.Text;
    EXPECT_TRUE(after.contains("Suction Line"));
    EXPECT_TRUE(after.contains("Discharge Line"));
}

TEST_F(MainCommandsTest, ReportTakesTheValueBeingTyped)
{
    Start();
    ASSERT_NO_FATAL_FAILURE(TypeWithoutCommit(2, "20"));
    const QStringList texts = RunReport(*Form());
    EXPECT_TRUE(texts.contains("20.000"));
    EXPECT_FALSE(texts.contains("12.000"));
}

TEST_F(MainCommandsTest, AFreshInstallLaysTheReportOutWithTheReportsOwnColumnStops)
{
    DefaultReportMargins = TReportMargins{};
    Start();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX1, 6.0);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX2, 8.0);
    EXPECT_DOUBLE_EQ(DefaultReportMargins.mX1, 6.0);
    // "Reset margins" in the preview gives them too.
    RunReport(*Form(), [](TPreviewForm& preview) {
        preview.Margins.mX1 = 1.0;
        preview.DefaultMarginsBtnClick();
        EXPECT_DOUBLE_EQ(preview.Margins.mX1, 6.0);
        EXPECT_DOUBLE_EQ(preview.Margins.mX2, 8.0);
    });
    // Closing writes the whole layout with the settings.
    Form()->close();
    for (const char* key : ReportMarginKeys) EXPECT_NE(Stored("Report", key), "<missing>") << key;
    EXPECT_EQ(Stored("Report", "mX1"), "6");
    EXPECT_EQ(Stored("Settings", "TubeSet"), "Standard Copper Tube");
}

TEST_F(MainCommandsTest, AStoredLayoutKeepsWhatItHolds)
{
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("Report", "mX1", "4.5");
        ini.WriteString("Report", "Left margin", "1.5");
    }
    Start();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX1, 4.5);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX2, 8.0);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.LeftMargin, 1.5);
    // A layout changed in the preview is kept when it closes and saved with the settings.
    RunReport(*Form(), [](TPreviewForm& preview) { preview.Margins.mX2 = 9.25; });
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX2, 9.25);
    Restart();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX2, 9.25);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX1, 4.5);
}

TEST_F(MainCommandsTest, ADamagedStoredLayoutDoesNotStopTheProgram)
{
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("Report", "mX1", "six");
        ini.WriteString("Report", "Size", "-4");
        ini.WriteString("Report", "Top margin", "-2");
    }
    Start();
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.mX1, 6.0);
    EXPECT_DOUBLE_EQ(StoredReportLayout().Margins.TopMargin, 0.0);
    EXPECT_GE(StoredReportLayout().Font->pointSize(), 1);
    EXPECT_TRUE(Messages.empty());
    Form()->ActionSolveExecute();
    EXPECT_TRUE(RunReport(*Form()).contains("Suction Line"));
}

// Copy, the report and the text report solve first; a line that no size serves is said in a
// message and comes out with its caption alone, never as a silent "solved".
TEST_F(MainCommandsTest, CommandsSayWhichLinesHaveNoUsableSize)
{
    Start();
    struct Case {
        const char* name;
        bool solvedFirst;
        // Runs the command and returns its text (the clipboard, the report's texts, the text report).
        std::function<QString(TMainForm&)> run;
        std::vector<const char*> present, absent;
    };
    const Case cases[] = {
        {"copy", true,
         [](TMainForm& f) {
             f.ActionCopyExecute();
             return Clipboard();
         },
         {"\r\n\"Suction (no selection)\",\r\n", "\r\n\"Liquid (auto)\",4-1/8\",105mm,dT,\u00b0C,39.2,dP,kPa,1493.9,",
          "\r\n\"Discharge (no selection)\","},
         {"(auto)\",,", "Suction (auto)", "Discharge (auto)"}},
        {"copy before any solve", false,
         [](TMainForm& f) {
             f.ActionCopyExecute();
             return Clipboard();
         },
         {"\r\n\"Suction (no selection)\",\r\n", "\r\n\"Liquid (auto)\",4-1/8\"", "\r\n\"Discharge (no selection)\","},
         {}},
        {"report", true, [](TMainForm& f) { return RunReport(f).join('|'); },
         {"|Liquid Line|", "105 mm  4-1/8\"  39.2 \u00b0C  1493.9 kPa", "|Suction Line|No usable size|",
          "|Discharge Line|No usable size|"},
         {}},
        {"text report", true, TextReportOf,
         {"\nSuction (no selection)\tNo usable size\t", "\nLiquid (auto)\t4-1/8\"\t105mm",
          "\nDischarge (no selection)\tNo usable size\t"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnterInputs(kDefaultInputs);
        Form()->ActionSolveExecute();
        EnterInputs(kLongLines);
        Messages.clear();
        if (c.solvedFirst) Form()->ActionSolveExecute();
        const QString text = c.run(*Form());
        for (const char* s : c.present) EXPECT_TRUE(text.contains(s)) << s << "\n" << text.toStdString();
        for (const char* s : c.absent) EXPECT_FALSE(text.contains(s)) << s << "\n" << text.toStdString();
        // One message, from the solve (F9's, or the command's own where none stood), naming both
        // lines with their figures.
        ASSERT_EQ(Messages.size(), 1u);
        for (const char* s : {"Suction line, 1500.0 m", "58091.4 kPa", "586.2 kPa", "Discharge line, 1500.0 m",
                              "16718.5 kPa", "2428.8 kPa", "a tube set with larger sizes would help"})
            EXPECT_NE(Messages[0].find(s), std::string::npos) << s << "\n" << Messages[0];
        EXPECT_EQ(Messages[0].find("Liquid"), std::string::npos) << Messages[0];
    }
}

// A size stepped to by hand that gives no result is said too, by the solve that the commands run.
TEST_F(MainCommandsTest, ASizeChosenByHandWithoutAResultIsSaidBeforeACopy)
{
    Start();
    Form()->Metric1Click();
    EnterInputs(kDefaultInputs);
    Form()->ActionSolveExecute();
    // The smallest suction tube chokes at 12 kW.
    while (Form()->Lines[0].UpDown->Position() > 0) Form()->Lines[0].UpDown->StepDown();
    ASSERT_EQ(Form()->Lines[0].Caption->text(), "Suction (manual)");
    ASSERT_EQ(Form()->Lines[0].dt->text(), "***");
    Messages.clear();
    Form()->ActionCopyExecute();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].rfind("A line without a usable tube size:\n\nSuction line, 10.0 m: with the size chosen by "
                                "hand, 1/4\", the line loses ", 0),
              0u)
        << Messages[0];
    EXPECT_NE(Messages[0].find("\n\nA larger size, a shorter line, a lower duty or a tube set with larger sizes would "
                               "help. The line is left without a selection; the other lines keep their sizes."),
              std::string::npos)
        << Messages[0];
    EXPECT_EQ(LineRows(Clipboard())[0].toStdString(), "\"Suction (no selection)\",");
    // The arrows stay on the size chosen; the box, beside "(no selection)", shows none.
    EXPECT_EQ(Form()->Lines[0].UpDown->Position(), 0);
    EXPECT_EQ(Form()->Lines[0].Inch->text(), "");
    // The copy's solve said it; the next copy has nothing new to say.
    Form()->ActionCopyExecute();
    EXPECT_EQ(Messages.size(), 1u);
}

// The no-usable-size message is the solve's own note. Copy, the report and the text report of a
// set F9 has just solved do not say it again, also where closing the message box counts, as any
// box does, as a window closing; nor does a command that solves again after a window closed and
// comes to the very same verdict. F9 always answers, and so does a command after an input change.
TEST_F(MainCommandsTest, TheNoSizeMessageIsSaidOncePerSolve)
{
    Start();
    // As the program's message box does: once closed, the main window is told.
    platform::SetMessageHandler([this](const platform::MessageRequest& r) {
        Messages.push_back(r.text);
        if (Form()) Form()->ModalReturned();
        return platform::mrOK;
    });
    Form()->Metric1Click();
    EnterInputs(kLongLines);
    Messages.clear();
    QTest::keyClick(Form(), Qt::Key_F9);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Form()->LineStates(), (std::array<int, 3>{lsNotSolved, lsAuto, lsNotSolved}));

    Form()->ActionCopy->trigger();
    EXPECT_EQ(Messages.size(), 1u) << "copy";
    EXPECT_TRUE(Clipboard().contains("\"Liquid (auto)\",4-1/8\",105mm,"));
    EXPECT_TRUE(Clipboard().endsWith("\"Discharge (no selection)\","));

    const QStringList report = RunReport(*Form());
    EXPECT_EQ(Messages.size(), 1u) << "report";
    EXPECT_TRUE(report.contains("Nominal selection"));
    EXPECT_EQ(report.count("No usable size"), 2);

    // The preview's closing ended the standing results: the text report solves again, to the
    // same verdict, though now in other units.
    ASSERT_EQ(Form()->LineStates(), (std::array<int, 3>{lsNotSolved, lsNotSolved, lsNotSolved}));
    Form()->Imperial1Click();
    const QString text = TextReportOf(*Form());
    EXPECT_EQ(Messages.size(), 1u) << "text report";
    EXPECT_TRUE(text.contains("\nLiquid (auto)\t4-1/8\"\t105mm")) << text.toStdString();
    EXPECT_EQ(text.count("\tNo usable size\t4921.260 ft, "), 2) << text.toStdString();

    Form()->Metric1Click();
    Form()->ActionCopy->trigger();
    EXPECT_EQ(Messages.size(), 1u) << "copy after the text report";

    QTest::keyClick(Form(), Qt::Key_F9);
    EXPECT_EQ(Messages.size(), 2u) << "F9 answers every time";

    // An input typed again is a new round: the verdict is said again, though it reads alike.
    Enter(8, 1500.0);
    Form()->ActionCopy->trigger();
    ASSERT_EQ(Messages.size(), 3u) << "copy after an input change";
    EXPECT_EQ(Messages[2], Messages[0]);
    // A different verdict is always said.
    // The suction line by hand on the smallest size: no result either.
    while (Form()->Lines[0].UpDown->Position() > 0) Form()->Lines[0].UpDown->StepDown();
    Form()->ActionCopy->trigger();
    ASSERT_EQ(Messages.size(), 4u) << "copy after a size chosen by hand";
    EXPECT_NE(Messages[3].find("with the size chosen by hand, 1/4\""), std::string::npos) << Messages[3];
}

// Under the heading of a line without a usable size the report prints "No usable size" and the
// cause in one line, with the message's figures in the report's units: metric, or imperial for
// any other unit system.
TEST_F(MainCommandsTest, TheReportSaysWhyALineHasNoUsableSize)
{
    Start();
    struct Case {
        const char* name;
        TInputs inputs;
        std::function<void(TMainForm&)> units;
        const char* suction;
        const char* discharge; // null: the line has its size
    };
    const Case cases[] = {
        {"metric", kLongLines, [](TMainForm& f) { f.Metric1Click(); },
         "1500.0 m, 4-1/8\": loses 58091.4 kPa, more than the line's 586.2 kPa",
         "1500.0 m, 4-1/8\": loses 16718.5 kPa, more than the line's 2428.8 kPa"},
        {"imperial", kLongLines, [](TMainForm& f) { f.Imperial1Click(); },
         "4921.260 ft, 4-1/8\": loses 8425.4 Psi, more than the line's 85.0 Psi",
         "4921.260 ft, 4-1/8\": loses 2424.8 Psi, more than the line's 352.3 Psi"},
        {"custom units on screen in metric: the report's own, imperial",
         kLongLines,
         [](TMainForm& f) {
             f.Metric1Click();
             f.Custom1Click();
         },
         "4921.260 ft, 4-1/8\": loses 8425.4 Psi, more than the line's 85.0 Psi",
         "4921.260 ft, 4-1/8\": loses 2424.8 Psi, more than the line's 352.3 Psi"},
        {"below the triple point, metric", kBelowTriplePoint, [](TMainForm& f) { f.Metric1Click(); },
         "174.7 m, 4-1/8\": ends at -102.8 \u00b0C, below the triple point of R744 (-56.6 \u00b0C)", nullptr},
        {"below the triple point, imperial", kBelowTriplePoint, [](TMainForm& f) { f.Imperial1Click(); },
         "573.163 ft, 4-1/8\": ends at -153.1 \u00b0F, below the triple point of R744 (-69.8 \u00b0F)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.units(*Form());
        EnterInputs(c.inputs);
        Form()->ActionSolveExecute();
        const QStringList texts = RunReport(*Form());
        const auto after = [&texts](const char* heading) {
            const qsizetype at = texts.indexOf(heading);
            return at < 0 ? QStringList() : texts.mid(at + 1, 2);
        };
        EXPECT_EQ(after("Suction Line"), QStringList({"No usable size", c.suction})) << texts.join('|').toStdString();
        EXPECT_EQ(after("Liquid Line").value(0), "Nominal selection");
        if (c.discharge)
            EXPECT_EQ(after("Discharge Line"), QStringList({"No usable size", c.discharge}));
        else
            EXPECT_EQ(after("Discharge Line").value(0), "Nominal selection");
        EXPECT_EQ(texts.count("No usable size"), c.discharge ? 2 : 1);
    }
}

// Panel 0 speaks for all three lines: a size stepped by hand, then the preview opened and
// closed (which ends the standing results) and a copy that solves the others again, reads
// "Manual...", as the line does.
TEST_F(MainCommandsTest, TheStatusAgreesWithTheLinesAfterASizeChosenByHand)
{
    Start();
    Form()->ActionSolveExecute();
    ASSERT_EQ(Panel(0), "Auto Solved...");
    Form()->Lines[0].UpDown->StepUp();
    ASSERT_EQ(Panel(0), "Manual...");
    RunReport(*Form());
    ASSERT_EQ(Panel(0), "Not Solved...");
    Form()->ActionCopy->trigger();
    EXPECT_EQ(Form()->Lines[0].Caption->text(), "Suction (manual)");
    EXPECT_EQ(Form()->Lines[1].Caption->text(), "Liquid (auto)");
    EXPECT_EQ(Panel(0), "Manual...");
    EXPECT_TRUE(LineRows(Clipboard())[0].startsWith("\"Suction (manual)\","));
    // A solve chooses every size again.
    Form()->ActionSolveExecute();
    EXPECT_EQ(Panel(0), "Auto Solved...");
    // A property estimate among the lines shows once none was chosen by hand.
    Form()->SetLineState(2, lsPropEst);
    EXPECT_EQ(Panel(0), "PropEst...");
    Form()->UpDownClick(0, Form()->Lines[0].UpDown->Position());
    EXPECT_EQ(Panel(0), "Manual...");
}
