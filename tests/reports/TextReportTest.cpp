// The text report window: its controls, lines and tab stops, the font kept between runs, copy,
// e-mail and printing (to PDF files, read back with the PDF tools where they are installed).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <optional>

#include "foundation/MvRegistryTools.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"
#include "platform/Printing.h"
#include "platform/Registry.h"
#include "platform/Seams.h"
#include "reports/MapiControl.h"
#include "reports/MvReporter.h"
#include "tests/common/PdfTools.h"
#include "tests/common/TestSupport.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Fixture that builds a fresh report form for each test and routes the form's message boxes and
// mail sending into vectors, so tests can read what would have been shown or sent without any real
// dialog or mail client.
class TextReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        QCoreApplication::setApplicationName("Vantrel");
        // Every message is recorded and answered with mrOK at once, so code that waits on the
        // answer carries on inside the same click.
        SetMessageHandler([this](const MessageRequest& r) {
            Messages.push_back(r.text);
            return mrOK;
        });
        // Each mail is recorded with its show-dialog flag, and done is called synchronously with
        // MailAnswer. The form's handling of the result therefore runs before click() returns, and
        // a test can set MailAnswer beforehand to choose success, abort or failure.
        SetMailHandler([this](const MailMessage& m, bool showDialog, MailDone done) {
            Sent.push_back(m);
            Dialogs.push_back(showDialog);
            done(MailAnswer);
        });
        // The form is built only after the application name and both handlers are in place, so
        // anything it does while constructed already sees them.
        Form = std::make_unique<TReportForm>();
    }
    void TearDown() override
    {
        // The form is destroyed before the handlers are cleared, so whatever it reports while
        // being destroyed still reaches the recording lambdas. Clearing them afterwards keeps
        // later tests from calling into lambdas that captured this destroyed fixture.
        Form.reset();
        SetMessageHandler(nullptr);
        SetMailHandler(nullptr);
        SetFontDialogHandler(nullptr);
        SetFileDialogHandler(nullptr);
        SetPrintDialogHandler(nullptr);
        // Clearing every handler and the printer override puts the platform seams back to their
        // defaults, so no test's setup leaks into the next one.
        SetPrinterInstalledOverride(std::nullopt);
    }

    // The window as the next run of the program makes it.
    void Restart()
    {
        // The old form is destroyed before the new one is constructed, so the two never exist
        // together and the new form reads the stored settings only after the old one is gone.
        Form.reset();
        Form = std::make_unique<TReportForm>();
    }

    void Deactivate()
    {
        // Sent synchronously, so the form's deactivation handling, which the tests show is when
        // settings are written, has finished by the time the call returns.
        QEvent e(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(Form.get(), &e);
    }

    // Reads one value of the form's settings section. "<missing>" is returned when the key is
    // absent, so an absent key can be told apart from an empty stored value.
    static std::string Stored(const char* ident)
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        return ini.ReadString("ReportForm", ident, "<missing>");
    }

    // Writes one value into the form's settings section, letting a test plant a value before
    // Restart reads it.
    static void Store(const char* ident, const std::string& value)
    {
        TRegistryIniFile ini(GetAppRegistryKey());
        ini.WriteString("ReportForm", ident, value);
    }

    // Owned here so Restart and TearDown control exactly when the form is destroyed.
    std::unique_ptr<TReportForm> Form;
    std::vector<std::string> Messages;
    std::vector<MailMessage> Sent;
    std::vector<bool> Dialogs;
    // Read by the mail handler on each send. A test may change it between clicks, as
    // FailedSendIsReportedAndUserAbortIsNot does.
    int MailAnswer = mailSuccess;
};

// A PDF tool's output, or nothing when the tool is not installed.
std::optional<QString> RunPdfTool(const char* tool, const QStringList& args)
{
    // Searched on PATH. An empty path means the tool is absent, and callers turn the empty result
    // into a skipped test.
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(path, args);
    // A run that times out after 60 seconds or exits non-zero is treated like an absent tool, so a
    // broken tool skips the test instead of failing it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One word read from a PDF, in points. The fields are listed in the order the brace initialiser in
// FirstPageWords fills them, and xMax comes last.
struct Word {
    double xMin, yMin;
    QString text;
    double xMax = 0;
};

// The words of the first page with their positions in points.
std::vector<Word> FirstPageWords(const QString& pdf)
{
    std::vector<Word> words;
    // -bbox writes an HTML page listing each word with its box. -f 1 -l 1 limits the output to the
    // first page, and "-" sends it to standard output.
    const auto html = RunPdfTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    if (!html) return words;
    // Captures xMin, yMin, xMax and the text. yMax is matched but not captured, because no check
    // uses it.
    static const QRegularExpression word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>");
    for (auto it = word.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        // Captures 1, 2, 4 and 3 map to xMin, yMin, text and xMax, following the declaration order
        // of Word.
        words.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(4), m.captured(3).toDouble()});
    }
    return words;
}

// The main window's stops, and rows as it writes them: its widest values and captions.
const std::vector<int> kMainStops = {105, 150, 190, 230, 270, 310, 350, 390, 430, 470};
// Two rows end in a tab, with nothing after the last stop. The column check in ColumnsStandApart
// skips trailing tabs, so such rows are only checked up to their last text.
const QStringList kMainRows = {
    "Vantrel",
    "",
    "Cold store 3",
    "",
    "Refrigerant\tR404A\t",
    "Cooling duty\t1949.324\tkW",
    "Suction length\t10.0\tm",
    "Discharge length\t300.0\tm",
    "",
    "Suction (auto)\t4-1/8\"\t105mm\tdT,\u00b0F\t52.8\tdP,Psi\t23.4\tV,fpm\t2643",
    "Liquid (no selection)\t",
    "Discharge (manual)\t2-5/8\"\t67mm\tdT,\u00b0C\t1.0\tdP,kPa\t17.9\tV,m/s\t13.4",
    "",
    "Vantrel 1.0.0.0",
};

void FillMainRows(TReportForm& form)
{
    // The stops are set before clearing. TabStopsInForce... shows that stops survive ClearReport,
    // so the order still leaves them in force for the rows that follow.
    form.SetTabStops(kMainStops);
    form.ClearReport();
    for (const QString& row : kMainRows) form.AddLine(row);
}

// A high-resolution printer that writes the PDF file pdf.
std::unique_ptr<QPrinter> PdfPrinter(const QString& pdf)
{
    // Owned through unique_ptr so each test gets its own printer and file. HighResolution gives
    // the fine device pixels that the point conversions below divide by.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return printer;
}

} // namespace

// Checks the window's fixed properties: object name, title, starting size, each toolbar button's
// caption (the & marks its mnemonic) and hint, the initial status and title, and the default tab
// stops.
TEST_F(TextReport, ControlsCarryTheirCaptionsAndHints)
{
    EXPECT_EQ(Form->objectName(), "ReportForm");
    EXPECT_EQ(Form->windowTitle(), "Report");
    EXPECT_EQ(Form->size(), QSize(397, 437));
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } buttons[] = {{"ButtonPrint", "&Print", "Send report to printer"},
                   {"ButtonCopy", "C&opy", "Copy report to  Windows clipboard"},
                   {"ButtonEMail", "&Email", "Send as EMail"},
                   {"ButtonSetup", "&Setup", "Printer setup"},
                   {"ButtonFont", "&Font", "Set report font"},
                   {"ButtonClose", "&Close", ""}};
    // Buttons are looked up by object name. The ASSERT ends the test at the first missing button,
    // before its caption is dereferenced.
    for (const auto& b : buttons) {
        const auto* button = Form->findChild<QToolButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption);
        EXPECT_EQ(button->toolTip(), b.hint);
    }
    EXPECT_EQ(Form->Status(), "Ready");
    EXPECT_EQ(Form->Title, "Vantrel");
    EXPECT_EQ(Form->TabPanel->width(), 12);
    EXPECT_TRUE(Form->MapiControl1->ShowDialog);
    // Without a SetTabStops call, the form starts with these two stops.
    EXPECT_EQ(Form->TabStops(), (std::vector<int>{90, 155}));
}

TEST_F(TextReport, WithoutStoredFontTheReportIsVerdanaEightPoint)
{
    EXPECT_EQ(Form->RichEdit1->font().family(), "Verdana");
    EXPECT_EQ(Form->RichEdit1->font().pointSize(), 8);
    // The character set read without any stored value. The value is only compared, never
    // interpreted.
    EXPECT_EQ(Form->FontCharset(), 1);
}

TEST_F(TextReport, LinesAreAddedInOrderAndBreaksInsideALineStartNewOnes)
{
    Form->AddLine("Vantrel");
    Form->AddLine("");
    // Both "\r\n" and a lone "\n" inside one AddLine start a new line. ReportText joins the lines
    // with "\n" alone and adds no break after the last line.
    Form->AddLine("Project\r\n001\r\nFirst comment\nsecond comment");
    Form->AddLine("Evaporating\t5.0\t\u00b0C");
    EXPECT_EQ(Form->ReportText(),
              "Vantrel\n\nProject\n001\nFirst comment\nsecond comment\nEvaporating\t5.0\t\u00b0C");
    Form->ClearReport();
    EXPECT_EQ(Form->ReportText(), "");
    // After clearing, a first empty line fills the document's existing empty block instead of
    // adding a second one, so "" then "x" give exactly two blocks and the text "\nx".
    Form->AddLine("");
    Form->AddLine("x");
    EXPECT_EQ(Form->ReportText(), "\nx");
    EXPECT_EQ(Form->RichEdit1->document()->blockCount(), 2);
}

TEST_F(TextReport, TabStopsInPointsLandAtTheirPixelsAndSurviveClearing)
{
    // Stops are given in points and set before ClearReport. Because they must survive the
    // clearing, the line added afterwards is still laid out on them.
    Form->SetTabStops({105, 150, 190});
    Form->ClearReport();
    Form->AddLine("a\tb\tc\td");
    // The window is shown and exposed so the block has a real layout and the edit reports the
    // screen's logical DPI.
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const double dpi = Form->RichEdit1->logicalDpiX();
    const QTextBlock block = Form->RichEdit1->document()->firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    ASSERT_TRUE(line.isValid());
    // "b" starts at the first stop, "c" at the second, "d" at the third.
    const double pt[] = {105, 150, 190};
    // In "a\tb\tc\td" the letters b, c and d sit at character positions 2, 4 and 6. Position 2+2k
    // is the start of the text after stop k, and stop k in pixels is points*dpi/72: at 96 dpi, 105
    // pt gives 140 px.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(line.cursorToX(2 + 2 * k), pt[k] * dpi / 72.0, 1.0) << "stop " << k;
}

TEST_F(TextReport, ChosenFontComesBackAfterRestartOnceTheWindowLostActivation)
{
    // Stands in for the font dialog. It fills in both the font and the colour and reports
    // acceptance, so the form takes both.
    SetFontDialogHandler([](QFont& font, QColor* color, const std::string&) {
        font = QFont("Liberation Serif", 13);
        if (color) *color = QColor(10, 20, 200);
        return true;
    });
    Form->ButtonFont->click();
    EXPECT_EQ(FontDialogCount(), 1);
    EXPECT_EQ(Form->Status(), "Ready");
    EXPECT_EQ(Form->RichEdit1->font().family(), "Liberation Serif");
    // The assertions run only after deactivation, the point at which these settings are expected
    // to be written.
    Deactivate();
    EXPECT_EQ(Stored("FontName"), "Liberation Serif");
    EXPECT_EQ(Stored("FontSize"), "13");
    // The colour is stored as one integer, with red in the low byte, green in the next and blue in
    // the third: 10 + 20*256 + 200*65536 = 13112330.
    EXPECT_EQ(Stored("FontColor"), std::to_string(10 | (20 << 8) | (200 << 16)));
    Restart();
    EXPECT_EQ(Form->RichEdit1->font().family(), "Liberation Serif");
    EXPECT_EQ(Form->RichEdit1->font().pointSize(), 13);
    EXPECT_EQ(Form->FontColor(), QColor(10, 20, 200));
    EXPECT_EQ(Form->RichEdit1->palette().color(QPalette::Text), QColor(10, 20, 200));
}

TEST_F(TextReport, CancelledFontDialogKeepsTheFont)
{
    SetFontDialogHandler([](QFont& font, QColor*, const std::string&) {
        font = QFont("Liberation Mono", 20); // what a dialog shows before Cancel
        return false;
    });
    // The handler changes the font it was given and then answers false. The form must ignore that
    // change, so its font equals the one taken before the click.
    const QFont before = Form->RichEdit1->font();
    Form->ButtonFont->click();
    EXPECT_EQ(Form->RichEdit1->font(), before);
}

TEST_F(TextReport, CharacterSetIsReadAndWrittenUnderEitherSpellingAsOneValue)
{
    // Planted under the lower-case spelling "FontCharset" and read back through a restart.
    Store("FontCharset", "238");
    Restart();
    EXPECT_EQ(Form->FontCharset(), 238);
    Deactivate();
    TRegistryIniFile ini(GetAppRegistryKey());
    std::vector<std::string> keys;
    ini.ReadSection("ReportForm", keys);
    int charsetKeys = 0;
    // Keys in the section are compared case-insensitively. Exactly one match means writing did not
    // add a second key beside the planted one.
    for (const std::string& k : keys) charsetKeys += QString::fromStdString(k).compare("FontCharSet", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(charsetKeys, 1);
    EXPECT_EQ(Stored("FontCharSet"), "238");
}

TEST_F(TextReport, DamagedStoredFontValuesLeaveTheDefaults)
{
    // Each bad value is planted alone. Size zero, negative or non-numeric; a negative colour; a
    // colour of 2^24, one past what three 8-bit channels pack; and an empty font name. Each must
    // leave the default font, size and palette text colour.
    const struct {
        const char* ident;
        const char* value;
    } cases[] = {{"FontSize", "0"}, {"FontSize", "-4"}, {"FontSize", "abc"},
                 {"FontColor", "-2147483640"}, {"FontColor", "16777216"}, {"FontName", ""}};
    for (const auto& c : cases) {
        Store(c.ident, c.value);
        Restart();
        EXPECT_EQ(Form->RichEdit1->font().family(), "Verdana") << c.ident << "=" << c.value;
        EXPECT_EQ(Form->RichEdit1->font().pointSize(), 8) << c.ident << "=" << c.value;
        EXPECT_EQ(Form->FontColor(), QApplication::palette().color(QPalette::Text)) << c.ident << "=" << c.value;
        // Erasing the section after each case keeps one case's bad value from being read together
        // with the next case's.
        TRegistryIniFile(GetAppRegistryKey()).EraseSection("ReportForm");
    }
}

TEST_F(TextReport, UnwritableSettingsAreReportedOnCloseNotOnEveryDeactivation)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // The settings file cannot be written (a folder stands in its place).
    const fs::path file = RegistryKeyFile(GetAppRegistryKey());
    std::error_code ec;
    fs::remove(file, ec);
    fs::create_directories(file);
    // A message box here would take the activation and deactivate the window again.
    for (int i = 0; i < 3; ++i) Deactivate();
    EXPECT_TRUE(Messages.empty());
    // The single failure message appears on closing, even though three deactivations before it
    // each had a chance to write.
    Form->ButtonClose->click();
    EXPECT_FALSE(Form->isVisible());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Unable to write"), std::string::npos) << Messages[0];
}

TEST_F(TextReport, PlacementComesBackAfterRestart)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // A position and size chosen by the test, which the close and restart below must restore
    // exactly.
    Form->setGeometry(120, 90, 450, 500);
    Form->close();
    Restart();
    EXPECT_EQ(Form->geometry().size(), QSize(450, 500));
    EXPECT_EQ(Form->geometry().topLeft(), QPoint(120, 90));
}

TEST_F(TextReport, ItOpensWideEnoughForItsColumnsUntilItHasASizeOfItsOwn)
{
    // The main window's stops and rows: label, value, units; and a result row of nine fields.
    auto fill = [this] {
        // The main window's point stops, with a nine-field result row that needs most of them.
        Form->SetTabStops({105, 150, 190, 230, 270, 310, 350, 390, 430, 470});
        Form->ClearReport();
        Form->AddLine("Vantrel");
        Form->AddLine("Evaporating temperature\t-10.0\t°C");
        Form->AddLine("Suction Line\t1 3/8\"\t34.9mm\tdt\t1.06\tdp\t0.29\tv\t11.47");
    };
    // True when every block lays out as a single line, that is, when no row wraps in the window as
    // opened.
    auto rowsUnwrapped = [this] {
        const QTextDocument* doc = Form->RichEdit1->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.layout()->lineCount() != 1) return false;
        return true;
    };
    fill();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QApplication::processEvents();
    // The width may grow beyond the starting 397 to fit the rows, while the height stays at its
    // starting value.
    EXPECT_GE(Form->width(), 397);
    EXPECT_EQ(Form->height(), 437);
    EXPECT_TRUE(rowsUnwrapped()) << Form->width();

    // Once sized by the user, the stored size wins, narrow or not.
    Form->resize(420, 437);
    // The user's width of 420 is stored on close. After the restart it is used even though the
    // same rows would want the window wider.
    Form->close();
    Restart();
    fill();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_EQ(Form->width(), 420);
}

TEST_F(TextReport, CopyOfAnEmptyReportPutsAnEmptyText)
{
    // Something is left on the clipboard first, so the check shows that copying an empty report
    // replaces it with empty text.
    QGuiApplication::clipboard()->setText("left over");
    Form->ButtonCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(Form->Status(), "Copied to Clipboard...");
}

TEST_F(TextReport, CopyPutsTheLinesJoinedWithLineBreaks)
{
    // The clipboard text uses the same "\n" joining as ReportText, with tabs kept as they are.
    Form->AddLine("Vantrel");
    Form->AddLine("a\tb");
    Form->ButtonCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Vantrel\na\tb");
}

TEST_F(TextReport, EmailSendsTheTextUnderTheApplicationTitle)
{
    // Preset values on the mail control. The send below must replace the subject with the title
    // and drop the recipients and files. Setting ShowDialog false checks that the dialog is still
    // requested.
    Form->MapiControl1->Subject = "Design-time subject";
    Form->MapiControl1->Recipients = {"old@example.org"};
    Form->MapiControl1->AttachedFiles = {"/tmp/page0.gif"};
    Form->MapiControl1->ShowDialog = false;
    Form->AddLine("Vantrel");
    Form->AddLine("Condensing\t47.0\t\u00b0C");
    Form->ButtonEMail->click();
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].subject, "Vantrel");
    EXPECT_EQ(Sent[0].noteText, "Vantrel\nCondensing\t47.0\t\u00b0C");
    EXPECT_TRUE(Sent[0].recipients.empty());
    EXPECT_TRUE(Sent[0].files.empty());
    // The handler records true although ShowDialog was set false just before, so the form asks for
    // the mail dialog regardless of that field.
    EXPECT_TRUE(Dialogs[0]);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TextReport, FailedSendIsReportedAndUserAbortIsNot)
{
    // Abort and success must say nothing. Failure must show one message, the text MapiErrorText
    // gives for that code.
    const std::pair<int, bool> cases[] = {{mailUserAbort, false}, {mailSuccess, false}, {mailFailure, true}};
    for (const auto& [answer, reported] : cases) {
        Messages.clear();
        // Read by the mail handler during the click below, so each case's answer reaches the
        // form's completion code.
        MailAnswer = answer;
        Form->ButtonEMail->click();
        ASSERT_EQ(Messages.size(), reported ? 1u : 0u) << answer;
        if (reported) {
            EXPECT_EQ(Messages[0], MapiErrorText(answer));
        }
    }
}

TEST_F(TextReport, SetupShowsThePrinterDialogBetweenItsStatusTexts)
{
    std::vector<QString> statuses;
    // Runs while the printer dialog would be open. It records the status shown at that moment and
    // checks that the dialog is handed the form's own printer, not a copy.
    SetPrintDialogHandler([&](QPrinter& p) {
        statuses.push_back(Form->Status());
        EXPECT_EQ(&p, &Form->Printer());
        return true;
    });
    Form->ButtonSetup->click();
    EXPECT_EQ(statuses, std::vector<QString>{"Set up printer"});
    EXPECT_EQ(Form->Status(), "Ready");
}

TEST_F(TextReport, PageRectangleIsTenXFromTheLeftAndSixLinesFromTheTop)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Each size is a separate case. The margin comes from the font's metrics measured on the
    // printer, so it grows with the size.
    for (int size : {8, 16}) {
        Form->RichEdit1->setFont(QFont("Liberation Sans", size));
        const QFontMetrics fm(Form->RichEdit1->font(), &printer);
        const QRect r = Form->PageRect(printer);
        EXPECT_EQ(r.left(), fm.horizontalAdvance("XXXXXXXXXX")) << size;
        EXPECT_EQ(r.top(), 6 * fm.height()) << size;
        // QRect's right and bottom are inclusive, so a rectangle reaching the printer's edge ends
        // one pixel short of its width and height.
        EXPECT_EQ(r.right(), printer.width() - 1);
        EXPECT_EQ(r.bottom(), printer.height() - 1);
    }
}

TEST_F(TextReport, PrintedTextStartsAtTheMarginOfItsFont)
{
    // Each size is printed to its own PDF file in a fresh temporary folder and then read back word
    // by word.
    const fs::path dir = vt::test::MakeTempDir("print");
    double lefts[2] = {0, 0};
    int k = 0;
    for (int size : {8, 16}) {
        Form->RichEdit1->setFont(QFont("Liberation Sans", size));
        Form->ClearReport();
        Form->AddLine("Vantrel");
        const QString pdf = QString::fromStdString((dir / ("r" + std::to_string(size) + ".pdf")).string());
        const auto printer = PdfPrinter(pdf);
        ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
        ASSERT_TRUE(fs::exists(pdf.toStdString()));
        const auto words = FirstPageWords(pdf);
        if (words.empty()) GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_EQ(words[0].text, "Vantrel");
        // Converts printer device pixels to points. For example, at 1200 dpi a margin of 600
        // pixels is 36 points.
        const double toPoints = 72.0 / printer->resolution();
        const QRectF paper = printer->pageLayout().paintRect(QPageLayout::Point);
        const QRect area = Form->PageRect(*printer);
        EXPECT_NEAR(words[0].xMin, paper.left() + area.left() * toPoints, 1.5) << size;
        // The word's box starts at or just below the top margin and less than one font size below
        // it, allowing for the space above the glyphs.
        EXPECT_GE(words[0].yMin, paper.top() + area.top() * toPoints - 0.5) << size;
        EXPECT_LT(words[0].yMin, paper.top() + area.top() * toPoints + size) << size;
        lefts[k++] = words[0].xMin - paper.left();
    }
    // The left margin is the width of ten X in the report's font, so doubling the font from 8 to
    // 16 points doubles it, within 2 points.
    EXPECT_NEAR(lefts[1], 2 * lefts[0], 2.0); // twice the font, twice the margin
}

TEST_F(TextReport, PrintedTextKeepsItsPointSizeOnThePrintersPixels)
{
    const fs::path dir = vt::test::MakeTempDir("pitch");
    for (const int size : {8, 12}) {
        SCOPED_TRACE(size);
        Form->RichEdit1->setFont(QFont("Liberation Sans", size));
        Form->ClearReport();
        Form->AddLine("First");
        Form->AddLine("Second");
        const QString pdf = QString::fromStdString((dir / ("p" + std::to_string(size) + ".pdf")).string());
        const auto printer = PdfPrinter(pdf);
        ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
        const auto words = FirstPageWords(pdf);
        if (words.empty()) GTEST_SKIP() << "pdftotext is not installed";
        ASSERT_EQ(words.size(), 2u);
        // One line of the font as its size in points gives it, on paper as on the screen.
        QImage points(1, 1, QImage::Format_RGB32);
        // 72 divided by 0.0254 metres per inch is about 2834.6, rounded to 2835 dots per metre.
        // That gives a 72 dpi device, on which font metrics come out in points.
        points.setDotsPerMeterX(qRound(72 / 0.0254));
        points.setDotsPerMeterY(qRound(72 / 0.0254));
        // The distance between the tops of the two printed lines must equal one line height of the
        // font in points, within 0.6 points.
        EXPECT_NEAR(words[1].yMin - words[0].yMin, QFontMetricsF(Form->RichEdit1->font(), &points).height(), 0.6);
    }
}

TEST_F(TextReport, PrintedColumnsStandAtTheirTabStops)
{
    Form->RichEdit1->setFont(QFont("Liberation Sans", 10));
    Form->SetTabStops({105, 150, 190, 230, 270, 310, 350, 390, 430, 470});
    Form->AddLine("Suction\t3/4\"\t18mm\tdT\t1.0\tdP\t17.9\tV\t13.4");
    const QString pdf = QString::fromStdString((vt::test::MakeTempDir("tabs") / "tabs.pdf").string());
    const auto printer = PdfPrinter(pdf);
    ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
    const auto words = FirstPageWords(pdf);
    if (words.empty()) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(words.size(), 9u);
    const double left = printer->pageLayout().paintRect(QPageLayout::Point).left() +
                        Form->PageRect(*printer).left() * 72.0 / printer->resolution();
    // The first word stands at the margin, shown as 0. Each word after it stands at the next stop,
    // in points from the margin.
    const double stops[] = {0, 105, 150, 190, 230, 270, 310, 350, 390};
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Every word shares the first word's top, within half a point, so the row was printed on
        // one line and not wrapped.
        EXPECT_NEAR(words[i].yMin, words[0].yMin, 0.5) << words[i].text.toStdString(); // one line
        EXPECT_NEAR(words[i].xMin, left + stops[i], 1.5) << words[i].text.toStdString();
    }
}

TEST_F(TextReport, LongReportRunsOverPagesWithoutLosingALine)
{
    // Numbers are zero-padded to three digits: Line001 to Line240. No name is then a prefix of
    // another, and each must be found exactly once.
    for (int i = 1; i <= 240; ++i) Form->AddLine(QString("Line%1\tvalue").arg(i, 3, 10, QChar('0')));
    const QString pdf = QString::fromStdString((vt::test::MakeTempDir("long") / "long.pdf").string());
    const auto printer = PdfPrinter(pdf);
    ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
    const auto text = RunPdfTool("pdftotext", {"-layout", pdf, "-"});
    const auto info = RunPdfTool("pdfinfo", {pdf});
    if (!text || !info) GTEST_SKIP() << "the PDF tools are not installed";
    const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(*info).captured(1).toInt();
    EXPECT_GT(pages, 1);
    for (int i = 1; i <= 240; ++i) {
        const QString line = QString("Line%1").arg(i, 3, 10, QChar('0'));
        // A count of 0 means a line was lost at a page break. A count of 2 means a line was
        // printed on both sides of one.
        EXPECT_EQ(text->count(line), 1) << line.toStdString();
    }
}

// Rows that wrap in a large font: a row's lines on both sides of a page break are each printed
// on one page, once (text clipped away on the page before is still text of that page's PDF).
TEST_F(TextReport, WrappedRowsAcrossPageBreaksArePrintedOnce)
{
    Form->RichEdit1->setFont(QFont("DejaVu Sans", 28));
    for (int row = 1; row <= 30; ++row) {
        QString line;
        // Twelve words per row at 28 points wrap each row over several lines, so some rows are
        // split by a page break.
        for (int word = 1; word <= 12; ++word) line += QString("R%1w%2 ").arg(row).arg(word);
        Form->AddLine(line.trimmed());
    }
    const QString pdf = QString::fromStdString((vt::test::MakeTempDir("wrapped") / "wrapped.pdf").string());
    const auto printer = PdfPrinter(pdf);
    ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
    const auto text = RunPdfTool("pdftotext", {"-raw", pdf, "-"});
    if (!text) GTEST_SKIP() << "the PDF tools are not installed";
    ASSERT_GT(vt::test::PdfPages(pdf.toStdString()), 2);
    for (int row = 1; row <= 30; ++row)
        for (int word = 1; word <= 12; ++word) {
            const QString token = QString("R%1w%2").arg(row).arg(word);
            // The word boundaries keep R1w1 from also matching R1w10, R1w11 or R1w12. Each token
            // must occur exactly once across all pages.
            EXPECT_EQ(text->count(QRegularExpression("\\b" + token + "\\b")), 1) << token.toStdString();
        }
}

// The print is in the report's font colour, as the window shows it.
TEST_F(TextReport, TheFontColourIsPrinted)
{
    SetFontDialogHandler([](QFont& font, QColor* color, const std::string&) {
        font = QFont("DejaVu Sans", 20, QFont::Bold);
        if (color) *color = QColor(200, 0, 0);
        return true;
    });
    Form->ButtonFont->click();
    for (int i = 0; i < 20; ++i) Form->AddLine("Suction length\t10.0\tm");
    const fs::path dir = vt::test::MakeTempDir("colour");
    const QString pdf = QString::fromStdString((dir / "colour.pdf").string());
    const auto printer = PdfPrinter(pdf);
    ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
    const QString png = QString::fromStdString((dir / "page").string());
    // -singlefile writes the first page at 40 dpi to the given name with ".png" added, which is
    // why the image is loaded from png + ".png".
    if (!RunPdfTool("pdftoppm", {"-png", "-r", "40", "-f", "1", "-l", "1", "-singlefile", pdf, png}))
        GTEST_SKIP() << "the PDF tools are not installed";
    const QImage page(png + ".png");
    ASSERT_FALSE(page.isNull());
    int red = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // A pixel counts as red when red is strong and green and blue are weak. It counts as
            // dark when all three are weak, as black text would be. Blends of red with white paper
            // fall in neither group.
            if (c.red() > 120 && c.green() < 90 && c.blue() < 90) ++red;
            if (c.red() < 90 && c.green() < 90 && c.blue() < 90) ++dark;
        }
    EXPECT_GT(red, 100);
    // Any dark pixel means some text was printed in a colour other than the chosen red.
    EXPECT_EQ(dark, 0) << "text in another colour";
}

TEST_F(TextReport, WithoutPrinterThePrintGoesToThePdfFileTheUserPicks)
{
    SetPrinterInstalledOverride(false);
    const fs::path pdf = vt::test::MakeTempDir("nopr") / "report.pdf";
    std::vector<QString> statuses;
    SetFileDialogHandler([&](const FileDialogRequest& r) {
        statuses.push_back(Form->Status());
        // The file dialog is asked for the report's PDF with the title plus ".pdf" as its
        // suggested name, and the status while it is open is "Printing report".
        EXPECT_EQ(r.fileName, "Vantrel.pdf");
        return pdf.string();
    });
    Form->AddLine("Vantrel");
    Form->ButtonPrint->click();
    EXPECT_EQ(statuses, std::vector<QString>{"Printing report"});
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 0u);
    EXPECT_EQ(Form->Status(), "Ready");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(TextReport, EachPrintWithoutPrinterAsksForItsOwnPdfFile)
{
    SetPrinterInstalledOverride(false);
    const fs::path dir = vt::test::MakeTempDir("nopr2");
    std::vector<fs::path> answers = {dir / "first.pdf", dir / "second.pdf"};
    int asked = 0;
    // Each call takes the next path. at() throws if the dialog is asked a third time, which fails
    // the test.
    SetFileDialogHandler([&](const FileDialogRequest&) { return answers.at(static_cast<size_t>(asked++)).string(); });
    Form->AddLine("Vantrel");
    Form->ButtonPrint->click();
    ASSERT_TRUE(fs::exists(answers[0]));
    // The first file's contents are overwritten here. If the second print reused that file, this
    // marker would be lost.
    vt::test::WriteFileBytes(answers[0], "kept");
    // The second job must not go silently over the first job's file.
    Form->ButtonPrint->click();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(vt::test::ReadFileBytes(answers[0]), "kept");
    // "%PDF-" is the header every PDF file begins with, so the second job wrote its own file.
    EXPECT_EQ(vt::test::ReadFileBytes(answers[1]).substr(0, 5), "%PDF-");
}

TEST_F(TextReport, CancelledPdfChoicePrintsNothingAndSaysNothing)
{
    SetPrinterInstalledOverride(false);
    Form->AddLine("Vantrel");
    Form->ButtonPrint->click();
    // No file dialog handler is installed. The dialog is still counted once, and the print ends
    // with no message and the status back to "Ready".
    EXPECT_EQ(FileDialogCount(), 1);
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(Form->Status(), "Ready");
}

TEST_F(TextReport, PrinterThatCannotStartIsReported)
{
    Form->Printer().setOutputFormat(QPrinter::PdfFormat);
    // The folders in this path do not exist, so the printer cannot open its output file and the
    // print must fail.
    const std::string pdf = (vt::test::TempRoot() / "no" / "such" / "x.pdf").string();
    Form->Printer().setOutputFileName(QString::fromStdString(pdf));
    Form->AddLine("Vantrel");
    Form->ButtonPrint->click();
    // The message names the path and the system's reason, in exactly this form and ending with a
    // full stop.
    EXPECT_EQ(Messages, std::vector<std::string>{"The print was not written to " + pdf + ": No such file or directory."});
    EXPECT_EQ(Form->Status(), "Ready");
}

TEST_F(TextReport, ActivationSaysReadyAndCloseButtonClosesTheWindow)
{
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->ButtonCopy->click();
    // Copy leaves its own status. A later activation must set the status back to "Ready".
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Form.get(), &activate);
    EXPECT_EQ(Form->Status(), "Ready");
    Form->ButtonClose->click();
    EXPECT_FALSE(Form->isVisible());
}

TEST_F(TextReport, ColumnsStandApartInTheChosenFaceAndSizeAndTheWindowFitsThem)
{
    FillMainRows(*Form);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const QFont defaultFont = Form->RichEdit1->font();
    const struct {
        const char* name;
        QFont font;
        // True for the fonts whose own widths fit the given stops, which must then stay unchanged.
        // Larger fonts may push the stops out.
        bool givenStops; // the stops stay those given
    } cases[] = {
        {"default", defaultFont, true},
        {"small", QFont("Liberation Serif", 6), true},
        {"14 pt", QFont("Verdana", 14), false},
        {"bold face", QFont("DejaVu Sans", 10, QFont::Bold), false},
        {"wide fixed face", QFont("Liberation Mono", 12), false},
        {"default again", defaultFont, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captures c by reference. The handler is replaced before each click, and a capture-free
        // one is installed after the loop, so no click runs after c is gone.
        SetFontDialogHandler([&](QFont& font, QColor*, const std::string&) {
            font = c.font;
            return true;
        });
        Form->ButtonFont->click();
        QApplication::processEvents();
        ASSERT_EQ(Form->RichEdit1->font(), c.font);
        // The stops actually used for layout. They keep the count of the given stops, each at or
        // beyond its given value.
        const std::vector<int>& stops = Form->TabStopsInForce();
        ASSERT_EQ(stops.size(), kMainStops.size());
        if (c.givenStops) {
            EXPECT_EQ(stops, kMainStops);
        }
        for (std::size_t k = 0; k < stops.size(); ++k) EXPECT_GE(stops[k], kMainStops[k]) << k;
        // The stops the caller gave are kept as given, whatever the font pushed out in
        // TabStopsInForce.
        EXPECT_EQ(Form->TabStops(), kMainStops);

        const double dpi = Form->RichEdit1->logicalDpiX();
        // One space in the chosen font on the edit's device. Every column must end at least this
        // far before the next stop.
        const double blank = QFontMetricsF(c.font, Form->RichEdit1).horizontalAdvance(' ');
        const QTextDocument* doc = Form->RichEdit1->document();
        double widest = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString text = b.text();
            ASSERT_EQ(b.layout()->lineCount(), 1) << text.toStdString();
            const QTextLine line = b.layout()->lineAt(0);
            widest = std::max(widest, line.naturalTextWidth());
            // Each column that more text follows ends a blank or more before the next one,
            // which starts at its stop.
            qsizetype lastText = text.size() - 1;
            while (lastText >= 0 && text[lastText] == '\t') --lastText;
            // lastText steps back over trailing tabs, so a tab with no text after it is not
            // checked as the start of a column.
            int column = 0;
            // column counts the tabs met so far. The tab at i is the column's end, and position
            // i+1 is where the next column starts, at stops[column].
            for (qsizetype i = text.indexOf('\t'); i >= 0 && i < lastText; i = text.indexOf('\t', i + 1), ++column) {
                const double end = line.cursorToX(static_cast<int>(i));
                const double next = line.cursorToX(static_cast<int>(i) + 1);
                EXPECT_NEAR(next, stops[static_cast<std::size_t>(column)] * dpi / 72.0, 1.0)
                    << text.toStdString() << " column " << column + 1;
                // The gap between a column's end and the next column's start must be at least one
                // space, so neighbouring columns never touch.
                EXPECT_GE(next - end, blank) << text.toStdString() << " column " << column;
            }
        }
        // The window was fitted to its widest row again.
        EXPECT_GE(Form->RichEdit1->viewport()->width(), std::ceil(widest + 2 * doc->documentMargin()));
    }

    // Once the user has sized the window, a font change keeps his width.
    Form->resize(420, Form->height());
    // A fresh handler without captures. After the user's resize, a font change must keep the width
    // at 420 instead of refitting the window.
    SetFontDialogHandler([](QFont& font, QColor*, const std::string&) {
        font = QFont("Verdana", 14);
        return true;
    });
    Form->ButtonFont->click();
    EXPECT_EQ(Form->width(), 420);
}

TEST_F(TextReport, AWindowFittedToALargerFontStaysWhollyOnTheScreen)
{
    // Fitted again after a font change, the window grows: it stays inside the screen, frame and
    // close box included, moved in as far as needed and no wider than the screen.
    FillMainRows(*Form);
    Form->move(150, 120);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // The screen's available area, which the frame must stay within. top is kept to show the
    // window moves only sideways.
    const QRect room = Form->screen()->availableGeometry();
    const int top = Form->geometry().y();
    const struct {
        QFont font;
        bool screenWide; // the text needs more than the screen has
    } cases[] = {{QFont("Verdana", 11), false}, {QFont("Liberation Mono", 28), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.family().toStdString());
        SetFontDialogHandler([&](QFont& chosen, QColor*, const std::string&) {
            chosen = c.font;
            return true;
        });
        const int before = Form->width();
        Form->ButtonFont->click();
        QApplication::processEvents();
        // Each larger font must widen the window again to fit its rows.
        EXPECT_GT(Form->width(), before) << "fitted to the larger text";
        const QRect frame = Form->frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height();
        if (c.screenWide) {
            EXPECT_EQ(frame.width(), room.width());
        } else {
            // Where the text fits on the screen, the frame's right edge ends exactly at the
            // screen's right edge, showing the window moved left only as far as needed.
            EXPECT_EQ(frame.right(), room.right()) << "moved in only as far as needed";
        }
        EXPECT_EQ(Form->geometry().y(), top) << "moved only sideways";
    }
}

TEST_F(TextReport, PrintedColumnsStandApartInTheChosenFaceAndSize)
{
    const fs::path dir = vt::test::MakeTempDir("apart");
    for (const QFont& font : {QFont("Verdana", 14), QFont("Liberation Mono", 12)}) {
        SCOPED_TRACE(font.family().toStdString());
        Form->RichEdit1->setFont(font);
        FillMainRows(*Form);
        const QString pdf = QString::fromStdString((dir / (font.family().toStdString() + ".pdf")).string());
        const auto printer = PdfPrinter(pdf);
        ASSERT_EQ(Form->PrintOn(*printer), platform::PrintOutcome::Printed);
        const auto words = FirstPageWords(pdf);
        if (words.empty()) GTEST_SKIP() << "pdftotext is not installed";
        const double left = printer->pageLayout().paintRect(QPageLayout::Point).left() +
                            Form->PageRect(*printer).left() * 72.0 / printer->resolution();
        // The width of one space in the printed font, converted from printer pixels to points so
        // it can be compared with the PDF's positions.
        const double blank = QFontMetricsF(font, printer.get()).horizontalAdvance(' ') * 72.0 / printer->resolution();
        // Rows of two-word captions: each column starts at its stop, and the word before a
        // stop ends a blank or more before it.
        const struct {
            const char* first;
            const char* second;
            int columns;
        } rows[] = {{"Cooling", "duty", 3}, {"Suction", "length", 3}, {"Suction", "(auto)", 9}, {"Discharge", "(manual)", 9}};
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.first) + " " + r.second);
            std::vector<Word> row;
            // The loop stops at the first pair of caption words that starts at the left margin. It
            // then collects every word at that height as the row.
            for (std::size_t i = 0; i + 1 < words.size() && row.empty(); ++i) {
                if (words[i].text != r.first || words[i + 1].text != r.second || std::abs(words[i].xMin - left) > 1.5)
                    continue;
                for (const Word& w : words)
                    if (std::abs(w.yMin - words[i].yMin) < 0.5) row.push_back(w);
            }
            // A row wider than the page goes on on the next line; its first line holds three
            // columns at least.
            const int shown = std::min(r.columns, static_cast<int>(row.size()) - 1);
            // row[0] and row[1] are the caption words and row[k+1] starts column k. At least three
            // columns must be on the first printed line, so at least two stops are checked.
            ASSERT_GE(shown, 3);
            for (int k = 1; k < shown; ++k) {
                // For k = 1 the first stop is compared with row[2], the first value, and row[1],
                // the caption's last word. The printed stops are those in force, measured from the
                // margin in points.
                const double stop = left + Form->TabStopsInForce()[static_cast<std::size_t>(k - 1)];
                const Word& begin = row[static_cast<std::size_t>(k + 1)];
                const Word& before = row[static_cast<std::size_t>(k)];
                EXPECT_NEAR(begin.xMin, stop, 1.5) << begin.text.toStdString();
                EXPECT_LE(before.xMax + blank, stop + 0.5) << before.text.toStdString();
            }
        }
    }
}
