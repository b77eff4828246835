// The print preview and the standard report: pages, page breaks, header, logo kinds, mouse
// dragging of margins and stops, printing to PDF, GIF export and mailed pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/MvApplicationPath.h"
#include "foundation/MvRegistryTools.h"
#include "gif/GIFColors.h"
#include "gif/GIFImage.h"
#include "platform/Dialogs.h"
#include "platform/Mail.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"
#include "reports/MvfReport.h"
#include "tests/common/PdfTools.h"
#include "tests/common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A body of N label/value/units lines.
TReportBodyProc Lines(int n)
{
    // Each call writes the same n lines, numbered from "Label 0", so the layout and any later
    // print job of the report write identical bodies.
    return [n] {
        for (int i = 0; i < n; ++i) StdReport().WriteValueLine(QString("Label %1").arg(i), "1.0", "m", 0, 0, false);
    };
}

// A body that writes lines until the report has `pages` pages, then `extra` more; later passes
// (printing) write as many lines as the first.
TReportBodyProc LinesUntilPage(int pages, int extra = 3)
{
    // Shared by every copy of the returned function: -1 means no pass has run yet, and after the
    // first pass it holds that pass's line count for all later passes.
    auto count = std::make_shared<int>(-1);
    return [pages, extra, count] {
        int i = 0;
        // Each call advances i, so the labels of a pass run "Label 0", "Label 1", ... without
        // gaps.
        auto line = [&i] { StdReport().WriteValueLine(QString("Label %1").arg(i++), "1.0", "m", 0, 0, false); };
        if (*count < 0) {
            while (PreviewForm().PageCount < pages) line();
            *count = i + extra;
        }
        while (i < *count) line();
    };
}

// The picture is twice as wide as it is high. A logo drawn 4 cm wide at 40 px/cm is therefore
// expected to be 160 x 80 pixels.
QImage SolidPicture(const QColor& colour)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

using vt::test::CountPdfPages;

std::optional<std::string> PdfText(const fs::path& pdf)
{
    // Gives nullopt when pdftotext is not installed. Callers then skip their text checks instead
    // of failing.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return std::nullopt;
    const fs::path txt = pdf.string() + ".txt";
    // The text goes to a file beside the PDF, with ".txt" appended to its name. If the command
    // fails, the function also gives nullopt.
    const std::string cmd = "pdftotext -layout '" + pdf.string() + "' '" + txt.string() + "'";
    if (std::system(cmd.c_str()) != 0) return std::nullopt;
    // Without blanks: the text tool spaces words as it measures them.
    std::string text = vt::test::ReadFileBytes(txt);
    // Callers therefore search for joined words: "- 1 -" becomes "-1-" and "Project X" becomes
    // "ProjectX".
    std::erase(text, ' ');
    return text;
}

// A colour as the program's exports reduce it: to the 216-colour web palette.
QRgb WebColour(QRgb c)
{
    // Lookup writes the palette colour into r, g and b. These are then packed back into an opaque
    // QRgb.
    vt::gif::TNetscapeColorLookup lookup;
    int r = 0, g = 0, b = 0;
    lookup.Lookup(qRed(c), qGreen(c), qBlue(c), r, g, b);
    return qRgb(r, g, b);
}

// Before each test, the fixture makes fresh program and shared folders, sets a 40 px/cm screen
// with no printer, and captures every message. TearDown resets each hook it set, so the next test
// starts without this test's handlers.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fresh temp folders become the program and shared-data folders. The letterhead
        // fallback and the GIF dialog's start folder can then be checked against them.
        ProgramDir = vt::test::MakeTempDir("bin");
        SharedDir = vt::test::MakeTempDir("share");
        SetApplicationDir(ProgramDir.string());
        SetSharedDataDir(SharedDir.string());
        // Every message box is answered OK at once. Its text is kept in Messages, which most tests
        // expect to stay empty.
        platform::SetMessageHandler([this](const platform::MessageRequest& r) {
            Messages.push_back(r.text);
            return platform::mrOK;
        });
        // No printer is installed. This gives A4 pages and the "Printer not found" status that the
        // first test checks.
        platform::SetPrinterInstalledOverride(false);
        // 40 px/cm keeps the expected numbers simple: A4 (21 x 29.7 cm) becomes 840 x 1188 pixels,
        // and 4 cm becomes 160 pixels.
        UseResolution(40.0);
        // The column stops (6 and 8 cm) are set before the stored report layout is loaded.
        StdReport().SetColumnStops({6.0, 8.0});
        LoadReportLayout();
    }

    void TearDown() override
    {
        // The preview form is freed so that the next test builds a new one. Each global hook is
        // then put back to its default, nullptr or nullopt.
        FreePreviewForm();
        SetScreenResolutionReader(nullptr);
        platform::SetMessageHandler(nullptr);
        platform::SetFileDialogHandler(nullptr);
        platform::SetFontDialogHandler(nullptr);
        platform::SetMailHandler(nullptr);
        platform::SetPrinterInstalledOverride(std::nullopt);
    }

    // The same resolution is given for both axes. The form takes its pixels per cm from this
    // reader instead of the real screen.
    static void UseResolution(double pixelsPerCm)
    {
        SetScreenResolutionReader([pixelsPerCm] { return std::pair<double, double>(pixelsPerCm, pixelsPerCm); });
    }

    // Short name for the single preview form that every test drives.
    TPreviewForm& P() { return PreviewForm(); }

    // Sets up a report by "Morvane Vantrel" with a three-line letterhead and no logo. The project
    // lines give the date 5 March 2024, number P-17 and two comments, which the header tests look
    // for. Every canvas operation is recorded in Log.
    void Init(TReportBodyProc body, QStringList subTitles = {"Project X"}, bool useProject = true)
    {
        StdReport().InitReport(std::move(body), {"Morvane Vantrel"}, subTitles, useProject);
        StdReport().SetLetterhead({"Head Office", "Street 1", "Town"}, "", false, 4, 4, "", "");
        StdReport().OnProjectLines = [] { return TProjectLines{QDate(2024, 3, 5), "P-17", {"First comment", "Second"}}; };
        P().CanvasLog = &Log;
    }

    // Lays the report out as the preview does when it opens.
    void Layout()
    {
        // Log is cleared first so that it holds only the drawing of this layout.
        Log.clear();
        P().FormActivate();
    }

    void Show()
    {
        // The window must be exposed before the tests grab its pixels or send it mouse and key
        // events.
        P().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&P()));
        // Log is cleared, then DoReport lays the report out again on the shown window, so Log
        // holds only that layout's drawing.
        Log.clear();
        P().DoReport();
    }

    std::vector<TCanvasOp> Texts(const QString& text) const
    {
        // Text is matched exactly, so a string that was drawn in several pieces is not found.
        std::vector<TCanvasOp> found;
        for (const TCanvasOp& op : Log)
            if (op.Kind == TCanvasOp::coText && op.Text == text) found.push_back(op);
        return found;
    }
    std::vector<int> PagesOf(const QString& text) const
    {
        std::vector<int> pages;
        // Page numbers are taken as recorded, 1-based.
        for (const TCanvasOp& op : Texts(text)) pages.push_back(op.Page);
        return pages;
    }
    std::vector<TCanvasOp> Pictures() const
    {
        // Collects every picture drawn, on any page, in drawing order.
        std::vector<TCanvasOp> found;
        for (const TCanvasOp& op : Log)
            if (op.Kind == TCanvasOp::coPicture) found.push_back(op);
        return found;
    }

    // Answers the file dialog with these paths in turn; keeps the requests.
    void AnswerFileDialogs(std::vector<std::string> answers)
    {
        // The lambda is mutable so answers can be taken from the front, one per dialog. Once they
        // run out, each dialog gets "", which the tests treat as a cancelled dialog.
        platform::SetFileDialogHandler([this, answers = std::move(answers)](const platform::FileDialogRequest& r) mutable {
            Requests.push_back(r);
            // Running out of answers returns "", as a cancelled dialog would.
            if (answers.empty()) return std::string();
            std::string a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }

    fs::path ProgramDir, SharedDir;
    // The text of every message box, in the order shown.
    std::vector<std::string> Messages;
    // The canvas operations recorded by the form; Layout and Show clear it.
    std::vector<TCanvasOp> Log;
    // Each file-dialog request, whether it was answered or cancelled.
    std::vector<platform::FileDialogRequest> Requests;
};

} // namespace

// ---- Pages and page breaks -----------------------------------------------------------------

TEST_F(PreviewTest, WithoutAPrinterThePagesAreA4Portrait)
{
    Init(Lines(3));
    Layout();
    // 21 cm x 40 px/cm = 840 and 29.7 cm x 40 = 1188.
    EXPECT_EQ(P().PageWidth, 840);
    EXPECT_EQ(P().PageHeight, 1188);
    ASSERT_EQ(P().Pages.size(), 1u);
    EXPECT_EQ(P().Pages[0].size(), QSize(840, 1188));
    // The second status panel shows the printer state.
    EXPECT_EQ(P().StatusPanels[1]->text(), "Printer not found");
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PreviewTest, AnUnreadableScreenGivesAnA4PortraitPageToo)
{
    // A reader that throws: the form reports the error in a message and falls back to 32 px/cm.
    SetScreenResolutionReader([]() -> std::pair<double, double> { throw std::runtime_error("no screen here"); });
    Init(Lines(3));
    Layout();
    ASSERT_FALSE(Messages.empty());
    EXPECT_EQ(Messages.front(), "Bitmap Device Error... \r\nno screen here");
    EXPECT_EQ(P().PixelsPerCmX, 32);
    // 21 cm wide and 29.7 cm high, like every other page.
    EXPECT_EQ(P().PageWidth, 672);
    EXPECT_EQ(P().PageHeight, 950);
    EXPECT_GT(P().PageHeight, P().PageWidth);
}

TEST_F(PreviewTest, AOnePageReportHasNoPageNumber)
{
    Init(Lines(5));
    Layout();
    EXPECT_EQ(P().PageCount, 1);
    // No "- n -" page number is drawn anywhere on the single page.
    for (const TCanvasOp& op : Log) EXPECT_FALSE(op.Text.startsWith("- ")) << op.Text.toStdString();
    EXPECT_EQ(Texts("Label 4").size(), 1u);
}

TEST_F(PreviewTest, ALongerReportNumbersItsPagesAndRepeatsOnlyTheSubTitle)
{
    // The body fills two pages and puts three more lines on the second.
    Init(LinesUntilPage(2));
    Layout();
    ASSERT_EQ(P().PageCount, 2);
    const int left = P().MarginPixels[miLeft], right = P().MarginPixels[miRight];
    for (int page = 1; page <= 2; ++page) {
        const auto numbers = Texts(QString("- %1 -").arg(page));
        ASSERT_EQ(numbers.size(), 1u) << page;
        EXPECT_EQ(numbers[0].Page, page);
        // Centred between the margins, on the bottom margin line.
        EXPECT_EQ(numbers[0].Rect.x(), left + (right - left - numbers[0].Rect.width()) / 2);
        // The top edge of the page number lies on the bottom margin line, below every body line.
        EXPECT_EQ(numbers[0].Rect.y(), P().MarginPixels[miBottom]);
    }
    // The sub-title appears on both pages. The letterhead, title, date, project number and
    // comments appear on page 1 only.
    EXPECT_EQ(PagesOf("Project X"), (std::vector<int>{1, 2}));
    const QString date = QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat);
    for (const QString& firstOnly : {QString("Head Office"), QString("Street 1"), QString("Morvane Vantrel"), date,
                                     QString("P-17"), QString("First comment"), QString("Second")})
        EXPECT_EQ(PagesOf(firstOnly), std::vector<int>{1}) << firstOnly.toStdString();
    // The sub-title stands at the top margin of page 2, where the body goes on below it.
    const auto sub = Texts("Project X");
    // The log is in drawing order, page 1 first, so sub[1] is the copy drawn on page 2.
    EXPECT_EQ(sub[1].Rect.topLeft(), QPoint(left, P().MarginPixels[miTop]));
    // Nothing written below the lowest line a body line may end on, but the page numbers.
    for (const TCanvasOp& op : Log) {
        // Only body lines are checked: each may start no lower than BottomLimit.
        if (op.Kind == TCanvasOp::coText && op.Text.startsWith("Label")) {
            EXPECT_LE(op.Rect.y(), P().BottomLimit) << op.Text.toStdString();
        }
    }
}

TEST_F(PreviewTest, HeaderOfTheFirstPage)
{
    Init(Lines(1));
    Layout();
    const auto title = Texts("Morvane Vantrel");
    ASSERT_EQ(title.size(), 1u);
    // The title is bold and three points larger than the report font.
    EXPECT_TRUE(title[0].Font.bold());
    EXPECT_EQ(title[0].Font.pointSize(), P().ReportFont.pointSize() + 3);
    const auto head = Texts("Head Office");
    ASSERT_EQ(head.size(), 1u);
    // The first letterhead line is 10 pt and sits at the top-left margin corner. The lines after
    // it, such as "Town", are 8 pt.
    EXPECT_EQ(head[0].Font.pointSize(), 10);
    EXPECT_EQ(head[0].Rect.topLeft(), QPoint(P().MarginPixels[miLeft], P().MarginPixels[miTop]));
    EXPECT_EQ(Texts("Town")[0].Font.pointSize(), 8);
    // The date ends at the right margin.
    const auto date = Texts(QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat));
    ASSERT_EQ(date.size(), 1u);
    // QRect::right() is the last pixel inside the rectangle, so right() + 1 is where the text
    // ends.
    EXPECT_EQ(date[0].Rect.right() + 1, P().MarginPixels[miRight]);
    // The project number is bold; the comment lines are not.
    EXPECT_TRUE(Texts("P-17")[0].Font.bold());
    EXPECT_FALSE(Texts("First comment")[0].Font.bold());
    // Label, value and units in their three columns.
    const auto label = Texts("Label 0");
    const auto value = Texts("1.0");
    const auto units = Texts("m");
    ASSERT_EQ(value.size(), 1u);
    // Label, value and units start at the left margin, mX1 and mX2, all on the same row.
    EXPECT_EQ(label[0].Rect.x(), P().MarginPixels[miLeft]);
    EXPECT_EQ(value[0].Rect.x(), P().MarginPixels[miX1]);
    EXPECT_EQ(units[0].Rect.x(), P().MarginPixels[miX2]);
    EXPECT_EQ(label[0].Rect.y(), value[0].Rect.y());
}

TEST_F(PreviewTest, WithoutProjectPropertiesTheDateIsTodayAndNoProjectLinesAppear)
{
    // The sub-title is empty and useProject is false. The project lines set by Init are left
    // unused, so today's date is shown with no number or comments.
    Init(Lines(1), {""}, false);
    Layout();
    EXPECT_EQ(Texts(QLocale().toString(QDate::currentDate(), QLocale::LongFormat)).size(), 1u);
    EXPECT_TRUE(Texts("P-17").empty());
    EXPECT_TRUE(Texts("First comment").empty());
}

TEST_F(PreviewTest, AHeadingNeedsFourLinesAValueLineOne)
{
    Init([] {
        TPreviewForm& p = PreviewForm();
        int i = 0;
        // Lines are written while a four-line heading would still fit. "Still fits" needs one line
        // and stays on page 1. The heading then lacks its four lines, so it moves to page 2 and
        // takes its next line with it.
        while (p.ReportCanvas().PenPos.y() + 4 * p.LineHeight <= p.BottomLimit)
            StdReport().WriteValueLine(QString("Label %1").arg(i++), "", "", 0, 0, false);
        StdReport().WriteValueLine("Still fits", "", "", 0, 0, false);
        StdReport().WriteHeading("Heading", 1, 0);
        StdReport().WriteValueLine("Under it", "", "", 0, 0, false);
    });
    Layout();
    EXPECT_EQ(PagesOf("Still fits"), std::vector<int>{1});
    EXPECT_EQ(PagesOf("Heading"), std::vector<int>{2});
    EXPECT_EQ(PagesOf("Under it"), std::vector<int>{2});
}

TEST_F(PreviewTest, ALetterheadWithAnEmptyFirstLineStartsWithTheSmallerLines)
{
    Init(Lines(1));
    // The first letterhead line is empty.
    StdReport().SetLetterhead({"", "Line two", "Line three"}, "", false, 4, 4, "", "");
    Layout();
    const auto second = Texts("Line two");
    ASSERT_EQ(second.size(), 1u);
    // The second letterhead line takes the top-margin place of the missing first line.
    EXPECT_EQ(second[0].Rect.y(), P().MarginPixels[miTop]);
    // The line counter holds the block: the date follows right under it.
    const auto third = Texts("Line three");
    const auto date = Texts(QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat));
    ASSERT_EQ(date.size(), 1u);
    // The date starts between one pixel above line three's bottom and one line height below it.
    EXPECT_GE(date[0].Rect.y(), third[0].Rect.bottom() - 1);
    EXPECT_LE(date[0].Rect.y(), third[0].Rect.bottom() + static_cast<int>(P().LineHeight));
}

// ---- Logo ----------------------------------------------------------------------------------

TEST_F(PreviewTest, TheLogoIsReadByItsExtension)
{
    const QColor red(255, 0, 0);
    const fs::path dir = vt::test::MakeTempDir("logos");
    const struct {
        const char* name;
        const char* format; // what the file really holds
        bool drawn;
    } cases[] = {
        {"logo.JPG", "JPG", true},      // capitals: still a JPEG picture
        {"logo.jpg", "JPG", true},
        {"logo.bmp", "BMP", true},      // any other extension: a bitmap
        {"logo.png", "PNG", true},
        {"logo.gif", "JPG", false},     // not a GIF inside: left out, without a message
        {"broken.jpg", nullptr, false}, // damaged data
    };
    // Each case writes the red picture in the named format, or writes the damaged bytes. The
    // report is then set up afresh with that file as the logo.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        if (c.format)
            ASSERT_TRUE(SolidPicture(red).save(QString::fromStdString(file.string()), c.format));
        else
            vt::test::WriteFileBytes(file, "\xFF\xD8\xFF\xE0 not really");
        Init(Lines(1));
        StdReport().SetLetterhead({"Head Office"}, file.string(), false, 4, 4, "", "");
        Layout();
        // Either one picture is drawn or none, and no message appears in either case.
        EXPECT_EQ(Pictures().size(), c.drawn ? 1u : 0u);
        EXPECT_TRUE(Messages.empty());
        if (!c.drawn) continue;
        // 4 cm wide at the right margin, its aspect ratio kept, its top at the top margin.
        const QRect r = Pictures()[0].Rect;
        // The logo is 4 x 40 = 160 px wide and 80 px high, from the 40 x 20 source. Its left edge
        // is 160 px left of the right margin.
        EXPECT_EQ(r, QRect(P().MarginPixels[miRight] - 4 * 40, P().MarginPixels[miTop], 160, 80));
        // The centre pixel on the page image must be mostly red. The loose bounds allow for lossy
        // JPEG colours.
        const QRgb centre = P().Pages[0].pixel(r.center());
        EXPECT_GT(qRed(centre), 200);
        EXPECT_LT(qGreen(centre), 60);
    }
}

TEST_F(PreviewTest, ATransparentPartOfALogoShowsThePaper)
{
    // The left half of the logo is opaque blue and the right half is fully transparent.
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) logo.setPixel(x, y, qRgb(0, 0, 255));
    const fs::path file = vt::test::MakeTempDir("logos") / "logo.png";
    ASSERT_TRUE(logo.save(QString::fromStdString(file.string()), "PNG"));
    Init(Lines(1));
    StdReport().SetLetterhead({"Head Office"}, file.string(), false, 4, 4, "", "");
    Layout();
    ASSERT_EQ(Pictures().size(), 1u);
    const QRect r = Pictures()[0].Rect;
    // A quarter of the way into each half: blue on the left, white paper on the right.
    EXPECT_EQ(P().Pages[0].pixel(r.left() + r.width() / 4, r.center().y()), qRgb(0, 0, 255));
    EXPECT_EQ(P().Pages[0].pixel(r.right() - r.width() / 4, r.center().y()), qRgb(255, 255, 255));
}

TEST_F(PreviewTest, AGIFLogoIsDrawnFromItsPictureAndTheBodyStartsBelowIt)
{
    const fs::path logo = vt::test::SourceDataDir() / "reportlogo.gif";
    Init(Lines(1));
    // The logo is read from the source data, and so is the letterhead text, whose first line is
    // checked next.
    StdReport().LoadLetterhead((vt::test::SourceDataDir() / "letterhead.txt").string(), logo.string(), false, 4, 4,
                               "", "");
    ASSERT_EQ(StdReport().LetterheadLines().first(), "Morvane Cooling Services");
    Layout();
    ASSERT_EQ(Pictures().size(), 1u);
    const QRect r = Pictures()[0].Rect;
    const QImage source(QString::fromStdString(logo.string()));
    ASSERT_FALSE(source.isNull());
    EXPECT_EQ(r.width(), 160);
    // The logo is 160 px (4 cm) wide, and its height keeps the source's aspect ratio to within one
    // pixel.
    EXPECT_NEAR(r.height(), 160.0 * source.height() / source.width(), 1.0);
    // Everything after the header starts below the logo.
    const auto title = Texts("Morvane Vantrel");
    ASSERT_EQ(title.size(), 1u);
    // The title is the first thing drawn after the header, so it must start below the logo's last
    // pixel row.
    EXPECT_GT(title[0].Rect.y(), r.bottom());
}

TEST_F(PreviewTest, ATallLogoLeavesTheDateAndTitleOnTheFirstPage)
{
    // A logo far taller than it is wide would be 4 cm x 4 m at its width.
    QImage tall(20, 2000, QImage::Format_RGB32);
    // The picture is 20 x 2000 pixels, so at 160 px wide the logo would be 16000 px high.
    tall.fill(Qt::blue);
    const fs::path file = vt::test::MakeTempDir("logos") / "tall.png";
    ASSERT_TRUE(tall.save(QString::fromStdString(file.string()), "PNG"));
    Init(Lines(1));
    StdReport().SetLetterhead({"Head Office"}, file.string(), false, 4, 4, "", "");
    Layout();
    ASSERT_EQ(Pictures().size(), 1u);
    const TCanvasOp logo = Pictures()[0];
    // The logo is shrunk to stay on page 1, above the lowest body line.
    EXPECT_EQ(logo.Page, 1);
    EXPECT_LT(logo.Rect.bottom(), P().BottomLimit);
    // Narrower, with its aspect ratio kept, and still ending at the right margin.
    EXPECT_NEAR(static_cast<double>(logo.Rect.width()) / logo.Rect.height(), 20.0 / 2000.0, 0.01);
    EXPECT_NEAR(logo.Rect.right(), P().MarginPixels[miRight], 2);
    // The title and the date both still fit on page 1, below the logo and above the bottom margin.
    for (const QString& text : {QStringLiteral("Morvane Vantrel"), QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat)}) {
        const auto found = Texts(text);
        ASSERT_EQ(found.size(), 1u) << text.toStdString();
        EXPECT_EQ(found[0].Page, 1) << text.toStdString();
        EXPECT_GT(found[0].Rect.y(), logo.Rect.bottom()) << text.toStdString();
        EXPECT_LT(found[0].Rect.bottom(), P().MarginPixels[miBottom]) << text.toStdString();
    }
    // Nothing spills onto a second page.
    EXPECT_EQ(P().Pages.size(), 1u);
}

TEST_F(PreviewTest, ALongCommentLineIsWrappedBetweenTheMarginsWithNothingLost)
{
    QString comment;
    // Sixty short words, then one word of 300 'x' characters.
    for (int i = 0; i < 60; ++i) comment += QString("word%1 ").arg(i);
    comment += QString(300, 'x'); // one word wider than the page
    Init(Lines(1));
    // A short comment, the long one, and an empty third comment line.
    StdReport().OnProjectLines = [comment] { return TProjectLines{QDate(2024, 3, 5), "", {"Short", comment, ""}}; };
    Layout();
    const int right = P().MarginPixels[miRight];
    QString written;
    int pieces = 0;
    for (const TCanvasOp& op : Log) {
        // Only the pieces of the long comment are counted.
        if (op.Kind != TCanvasOp::coText || !(op.Text.startsWith("word") || op.Text.startsWith("x"))) continue;
        ++pieces;
        // Every piece ends at or before the right margin.
        EXPECT_LE(op.Rect.x() + op.Rect.width(), right) << op.Text.toStdString();
        written += op.Text;
    }
    EXPECT_GT(pieces, 2);
    // Spaces are removed on both sides before comparing. The joined pieces must then equal the
    // comment, so even the 300-character word arrives whole across its pieces.
    QString expected = comment;
    expected.remove(' ');
    written.remove(' ');
    EXPECT_EQ(written, expected);
    // The short comment is drawn as one piece.
    EXPECT_EQ(Texts("Short").size(), 1u);
}

TEST_F(PreviewTest, AHugeLetterheadTakesWhatFitsOnThePage)
{
    Init(Lines(5));
    QStringList huge;
    // There are 20000 letterhead lines, far more than one page holds.
    for (int i = 0; i < 20000; ++i) huge << QString("Letterhead line %1").arg(i);
    StdReport().SetLetterhead(huge, "", false, 4, 4, "", "");
    Layout();
    int written = 0;
    for (const TCanvasOp& op : Log) {
        // Only the letterhead lines that fit are drawn: all on page 1, none below BottomLimit, and
        // between 21 and 199 of them.
        if (op.Kind != TCanvasOp::coText || !op.Text.startsWith("Letterhead line")) continue;
        ++written;
        EXPECT_EQ(op.Page, 1);
        EXPECT_LE(op.Rect.bottom(), P().BottomLimit) << op.Text.toStdString();
    }
    EXPECT_GT(written, 20);
    EXPECT_LT(written, 200);
    // The report goes on after it, on the next page.
    EXPECT_EQ(Texts("Label 4").size(), 1u);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PreviewTest, MissingFilesFallBackToTheSharedDataFolder)
{
    // Both files exist only in the shared folder, spelled with capitals. The program folder has
    // neither.
    vt::test::WriteFileBytes(SharedDir / "Letterhead.txt", "Shared Head\nSecond line\n");
    {
        vt::gif::TGIFImage gif;
        gif.Assign(SolidPicture(Qt::blue));
        gif.SaveToFile((SharedDir / "ReportLogo.gif").string());
    }
    Init(Lines(1));
    // The lowercase names in the program folder do not exist. The loader falls back to the shared
    // folder's files, whatever their case.
    StdReport().LoadLetterhead((ProgramDir / "letterhead.txt").string(), (ProgramDir / "reportlogo.gif").string(), false,
                               4, 4, "", "");
    EXPECT_EQ(StdReport().LetterheadLines(), QStringList({"Shared Head", "Second line"}));
    // The logo path is the shared file's path, with its own spelling.
    EXPECT_EQ(StdReport().LogoFile(), (SharedDir / "ReportLogo.gif").string());
    Layout();
    EXPECT_EQ(Pictures().size(), 1u);

    // Without any letterhead file the letterhead is one blank line.
    fs::remove(SharedDir / "Letterhead.txt");
    StdReport().LoadLetterhead((ProgramDir / "letterhead.txt").string(), "", false, 4, 4, "", "");
    // With neither file present, the letterhead is a single line holding one space.
    EXPECT_EQ(StdReport().LetterheadLines(), QStringList({" "}));
}

TEST_F(PreviewTest, LetterheadTextIsReadAsUTF8OrElseAsLatin1)
{
    // Valid UTF-8 bytes are read as UTF-8. A byte that is not valid UTF-8 makes the loader read
    // the text as Latin-1, and both give the same text.
    EXPECT_EQ(LetterheadText("M\xC3\xBCller"), QString::fromUtf8("M\u00fcller"));
    EXPECT_EQ(LetterheadText("M\xFCller"), QString::fromUtf8("M\u00fcller"));
    EXPECT_EQ(LetterheadText("plain"), "plain");
}

// ---- Display and mouse ---------------------------------------------------------------------

TEST_F(PreviewTest, PageButtonsStayWithinTheReport)
{
    Init(LinesUntilPage(2));
    Show();
    ASSERT_EQ(P().PageCount, 2);
    const struct {
        // A pointer to one of the form's button members, so each step can click a different
        // button.
        QToolButton* TPreviewForm::*button;
        int expected;
    } steps[] = {{&TPreviewForm::PrevPageBtn, 0}, {&TPreviewForm::NextPageBtn, 1}, {&TPreviewForm::NextPageBtn, 1},
                 {&TPreviewForm::PrevPageBtn, 0}};
    // Previous on page 0 stays at 0, and Next on the last page stays at 1. After each click, the
    // shown image is that page's image.
    for (const auto& s : steps) {
        (P().*s.button)->click();
        EXPECT_EQ(P().PageIndex, s.expected);
        EXPECT_EQ(P().RepImage->Image(), P().Pages[static_cast<size_t>(s.expected)]);
    }
}

TEST_F(PreviewTest, ZoomShowsTheWholePageOrItsActualSize)
{
    Init(Lines(3));
    Show();
    // At actual size, the image widget is exactly the page size, and the actual-size button is
    // disabled while it is the current zoom.
    EXPECT_EQ(P().RepImage->size(), QSize(840, 1188));
    EXPECT_FALSE(P().Zoom100Btn->isEnabled());
    P().ZoomFullPageBtn->click();
    QApplication::processEvents(); // the view lays out its scroll bars
    const int height = P().RepScrollBox->viewport()->height();
    EXPECT_EQ(P().RepImage->height(), height);
    // At full-page zoom the page fills the viewport height. For example, a viewport 600 px high
    // gives a width of 840 / 1188 x 600 = 424.2, rounded to 424.
    EXPECT_EQ(P().RepImage->width(), static_cast<int>(std::nearbyint(840.0 / 1188 * height)));
    // ScaleX is the shown width divided by the page width.
    EXPECT_NEAR(P().ScaleX, P().RepImage->width() / 840.0, 1e-12);
    EXPECT_TRUE(P().Zoom100Btn->isEnabled());
    EXPECT_FALSE(P().ZoomFullPageBtn->isEnabled());
    P().Zoom100Btn->click();
    EXPECT_DOUBLE_EQ(P().ScaleX, 1.0);
}

TEST_F(PreviewTest, TheWholePageFillsTheViewsHeightWhateverTheViewShowedBefore)
{
    // A window smaller than the page: at actual size the view has both scroll bars, and the
    // whole page is then fitted to the view without them, as when the preview opens at it.
    Init(Lines(3));
    // A window smaller than the page.
    P().resize(544, 483);
    Show();
    ASSERT_TRUE(P().RepScrollBox->horizontalScrollBar()->isVisible());
    // The page is switched to full-page and back twice, and each time it must fit without a
    // horizontal scroll bar.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        P().ZoomFullPageBtn->click();
        QApplication::processEvents();
        EXPECT_FALSE(P().RepScrollBox->horizontalScrollBar()->isVisible());
        const int height = P().RepScrollBox->viewport()->height();
        EXPECT_EQ(P().RepImage->height(), height);
        EXPECT_EQ(P().RepImage->width(), static_cast<int>(std::nearbyint(840.0 / 1188 * height)));
        P().Zoom100Btn->click();
        QApplication::processEvents();
    }
}

TEST_F(PreviewTest, MarginLinesAreDrawnInvertedAndRemovedAgain)
{
    Init(Lines(1));
    Show();
    // The x of the left margin line in display pixels, checked over 20 rows of blank paper 40 px
    // above the page bottom.
    const int x = P().DisplayPos(miLeft);
    const int y0 = P().PageHeight - 40; // below the text, white paper
    auto darkPixels = [&] {
        const QImage shot = P().RepImage->grab().toImage();
        int dark = 0;
        // A pixel counts as dark when its grey value is under 60.
        for (int y = y0; y < y0 + 20; ++y) dark += qGray(shot.pixel(x, y)) < 60;
        return dark;
    };
    EXPECT_EQ(darkPixels(), 0);
    P().MarginsBtn->click();
    EXPECT_TRUE(P().MarginsShown);
    EXPECT_TRUE(P().MarginsBtn->isChecked());
    const int dashed = darkPixels();
    // Between 5 and 19 dark pixels out of 20 means the line is dashed.
    EXPECT_GT(dashed, 4);  // a dashed line ...
    EXPECT_LT(dashed, 20); // ... not a solid one
    P().MarginsBtn->click();
    // A second click removes the lines, and the paper is blank again.
    EXPECT_EQ(darkPixels(), 0);
    EXPECT_FALSE(P().MarginsBtn->isChecked());
}

// Each mouse test starts from a shown three-line report on a 96 dpi screen, with the margin lines
// switched on.
class PreviewMouseTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        // The screen of a 96 dpi desktop: not a whole number of pixels per cm.
        UseResolution(96 / 2.54);
        Init(Lines(3));
        Show();
        P().MarginsBtn->click();
    }
    QWidget* Image() { return P().RepImage; }
    // A drag along the line's axis from `from` to `to` (display pixels).
    void Drag(int index, int from, int to)
    {
        // MarginAxis true marks a horizontal line, which moves along y. The other coordinate is
        // fixed at 300.
        const bool horizontal = MarginAxis[static_cast<size_t>(index)];
        auto at = [horizontal](int v) { return horizontal ? QPoint(300, v) : QPoint(v, 300); };
        QTest::mousePress(Image(), Qt::LeftButton, {}, at(from));
        // One move event is sent with the left button held, straight from the press point to the
        // release point.
        QMouseEvent move(QEvent::MouseMove, at(to), Image()->mapToGlobal(at(to)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(Image(), &move);
        QTest::mouseRelease(Image(), Qt::LeftButton, {}, at(to));
    }
};

TEST_F(PreviewMouseTest, TheRightMarginStopsAtTheRightmostStop)
{
    // Round 0 is at actual size and round 1 at full page. The margins are reset to their defaults
    // before each drag.
    for (const int zoom : {0, 1}) {
        SCOPED_TRACE(zoom);
        zoom ? P().ZoomFullPageBtn->click() : P().Zoom100Btn->click();
        P().DefaultMarginsBtnClick();
        // Dragging the right margin to display x 3, far to the left, leaves it just right of the
        // mX2 stop.
        Drag(miRight, P().DisplayPos(miRight), 3);
        // Just right of mX2, the rightmost stop that may be dragged, in page pixels too.
        const int stop = P().MarginPixels[miX2];
        EXPECT_GT(P().MarginPixels[miRight], stop);
        // The margin may be at most 6 display pixels right of the stop, converted to page pixels.
        // At ScaleX 0.5 that is up to 12 page pixels.
        EXPECT_LE(P().MarginPixels[miRight], stop + static_cast<int>(std::ceil(6 / P().ScaleX)));
        // While dragging, the status bar shows the new value in cm with one decimal.
        EXPECT_EQ(P().StatusPanels[0]->text().toStdString(),
                  QString::number(P().Margins.RightMargin, 'f', 1).toStdString());
    }
}

TEST_F(PreviewMouseTest, AStopDraggedPastItsNeighbourStopsShortOfIt)
{
    const int neighbour = P().DisplayPos(miX2);
    Drag(miX1, P().DisplayPos(miX1), neighbour + 50);
    // mX1 stops 5 display pixels short of mX2.
    EXPECT_EQ(P().DisplayPos(miX1), neighbour - 5);
    // The expected cm value divides by 38, the whole number nearest the 37.8 px/cm set in SetUp.
    EXPECT_DOUBLE_EQ(P().Margins.mX1, (neighbour - 5) / 38.0);
    EXPECT_EQ(P().StatusPanels[0]->text(), QString::number(P().Margins.mX1, 'f', 1));
    // The report is laid out again with the new stop.
    EXPECT_EQ(Texts("1.0").back().Rect.x(), neighbour - 5);

    // And the left margin cannot pass left of the page.
    Drag(miLeft, P().DisplayPos(miLeft), -30);
    // The left margin stops at page pixel 5.
    EXPECT_EQ(P().MarginPixels[miLeft], 5);
}

TEST_F(PreviewMouseTest, ALineThatIsOnlyClickedOrDraggedToItsPlaceDoesNotCreep)
{
    // The margins before any clicks, as the reference for each line.
    const TReportMargins before = P().Margins;
    for (const int index : {int(miLeft), int(miRight), int(miTop), int(miBottom), int(miX1), int(miX2)}) {
        SCOPED_TRACE(ReportMarginKeys[static_cast<size_t>(index)]);
        const int pos = P().DisplayPos(index);
        // Clicked: nothing moves.
        QTest::mouseClick(Image(), Qt::LeftButton, {}, MarginAxis[static_cast<size_t>(index)] ? QPoint(300, pos) : QPoint(pos, 300));
        EXPECT_DOUBLE_EQ(P().Margins[index], before[index]);
        EXPECT_EQ(P().DisplayPos(index), pos);
        // Dragged a little and back again, twice: it comes back to the same pixel and value.
        Drag(index, pos, pos + 3);
        Drag(index, pos + 3, pos);
        const double value = P().Margins[index];
        EXPECT_EQ(P().DisplayPos(index), pos);
        Drag(index, pos, pos);
        EXPECT_DOUBLE_EQ(P().Margins[index], value);
        EXPECT_EQ(P().DisplayPos(index), pos);
    }
}

TEST_F(PreviewMouseTest, TheCursorShowsWhichWayALineMoves)
{
    // Returns the widget's cursor if one was set, or else the default arrow.
    auto hover = [&](QPoint p) {
        QTest::mouseMove(Image(), p);
        return Image()->testAttribute(Qt::WA_SetCursor) ? Image()->cursor().shape() : Qt::ArrowCursor;
    };
    // 2 px right of the left margin gives a horizontal split cursor. 3 px above the top margin
    // gives a vertical one. 40 px right of mX1 is too far from any line.
    EXPECT_EQ(hover(QPoint(P().DisplayPos(miLeft) + 2, 300)), Qt::SplitHCursor);
    EXPECT_EQ(hover(QPoint(300, P().DisplayPos(miTop) - 3)), Qt::SplitVCursor);
    EXPECT_EQ(hover(QPoint(P().DisplayPos(miX1) + 40, 300)), Qt::ArrowCursor);
    // Stops that may not be dragged are no lines to grab.
    EXPECT_EQ(hover(QPoint(P().DisplayPos(miX3), 300)), Qt::ArrowCursor);
}

TEST_F(PreviewMouseTest, AfterAPrintJobTheMarginLinesAndDraggingWorkOnTheScreenPage)
{
    // One job prints to a PDF; the other names a folder that does not exist, so its job cannot
    // start.
    const fs::path pdf = vt::test::MakeTempDir("out") / "report.pdf";
    const struct {
        const char* job;
        std::string answer;
    } jobs[] = {{"printed", pdf.string()}, {"failed to start", "/nonexistent-folder/x/report.pdf"}};
    for (const auto& j : jobs) {
        SCOPED_TRACE(j.job);
        AnswerFileDialogs({j.answer});
        // Printing switches the margin lines off; they are switched on again to check the screen
        // page.
        P().PrintBtnClick();
        EXPECT_FALSE(P().MarginsShown);
        P().MarginsBtn->click();
        ASSERT_TRUE(P().MarginsShown);
        const QImage shot = P().RepImage->grab().toImage();
        int lines = 0;
        // Each draggable line must be drawn over blank paper, 10 to 29 pixels in from the bottom
        // or right edge.
        for (int i = 0; i < TReportMargins::Count; ++i) {
            if (!MarginDraggable[static_cast<size_t>(i)]) continue;
            SCOPED_TRACE(ReportMarginKeys[static_cast<size_t>(i)]);
            const bool horizontal = MarginAxis[static_cast<size_t>(i)];
            const int pos = P().DisplayPos(i);
            ASSERT_GE(pos, 0);
            ASSERT_LT(pos, horizontal ? shot.height() : shot.width());
            // Along the line where the paper is blank: the bottom strip, or the right-hand strip.
            int dark = 0;
            for (int t = 10; t < 30; ++t)
                dark += qGray(horizontal ? shot.pixel(shot.width() - t, pos) : shot.pixel(pos, shot.height() - t)) < 60;
            EXPECT_GT(dark, 4);
            ++lines;
        }
        // The fixture expects six draggable lines.
        EXPECT_EQ(lines, 6);
        const int left = P().DisplayPos(miLeft);
        // A 20-pixel drag moves the line and re-lays out the text. It is dragged back and the
        // lines are hidden, so the next job starts as the first did.
        Drag(miLeft, left, left + 20);
        EXPECT_EQ(P().DisplayPos(miLeft), left + 20);
        EXPECT_EQ(Texts("Label 0").back().Rect.x(), P().MarginPixels[miLeft]);
        Drag(miLeft, left + 20, left);
        P().MarginsBtn->click();
    }
}

TEST_F(PreviewMouseTest, TheDraggedValueGoesFromTheStatusBarWhenItNoLongerHolds)
{
    const int x1 = P().DisplayPos(miX1);
    Drag(miX1, x1, x1 + 15);
    // The status bar keeps the dragged value until Reset or a close and reopen, and either one
    // clears it.
    EXPECT_EQ(P().StatusPanels[0]->text(), QString::number(P().Margins.mX1, 'f', 1));
    P().DefaultMarginsBtn->click();
    EXPECT_EQ(P().StatusPanels[0]->text(), "");
    Drag(miX1, x1, x1 + 15);
    ASSERT_NE(P().StatusPanels[0]->text(), "");
    P().close();
    P().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&P()));
    EXPECT_EQ(P().StatusPanels[0]->text(), "");
}

// ---- Commands ------------------------------------------------------------------------------

TEST_F(PreviewTest, ResetMarginsTakesTheDefaults)
{
    Init(Lines(1));
    Layout();
    // Two margins are changed, then reset. 240 is 6 cm at 40 px/cm.
    P().Margins.mX1 = 5;
    P().Margins.LeftMargin = 1;
    P().DefaultMarginsBtnClick();
    EXPECT_EQ(P().Margins, DefaultReportMargins);
    EXPECT_EQ(P().MarginPixels[miX1], 240);
}

TEST_F(PreviewTest, ANewFontIsLaidOutAndKeptAtOnce)
{
    Init(Lines(1));
    Layout();
    const double before = P().LineHeight;
    // The font dialog answers with 16 pt, and navy blue where a colour is asked for.
    platform::SetFontDialogHandler([](QFont& font, QColor* colour, const std::string&) {
        font.setPointSize(16);
        if (colour) *colour = QColor(0, 0, 128);
        return true;
    });
    P().FontBtnClick();
    EXPECT_EQ(P().ReportFont.pointSize(), 16);
    EXPECT_GT(P().LineHeight, before);
    // The new font and colour are already in the stored layout.
    EXPECT_EQ(StoredReportLayout().Font->pointSize(), 16);
    EXPECT_EQ(StoredReportLayout().FontColor, QColor(0, 0, 128));
    // The last "Label 0" drawn comes from the layout redone with the new font.
    EXPECT_EQ(Texts("Label 0").back().Font.pointSize(), 16);
}

TEST_F(PreviewTest, PrintingWithoutAPrintQueueWritesAPdfFile)
{
    Init(LinesUntilPage(2));
    Layout();
    ASSERT_EQ(P().PageCount, 2);
    const fs::path pdf = vt::test::MakeTempDir("out") / "report.pdf";
    AnswerFileDialogs({pdf.string()});
    P().PrintBtnClick();
    ASSERT_EQ(Requests.size(), 1u);
    // The PDF file dialog proposes the pdf suffix.
    EXPECT_EQ(Requests[0].defaultSuffix, "pdf");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(CountPdfPages(vt::test::ReadFileBytes(pdf)), 2);
    EXPECT_TRUE(Messages.empty());
    // The printing flag is down again: the next layout makes page pictures.
    EXPECT_FALSE(P().Printing);
    P().DoReport();
    EXPECT_EQ(P().Pages.size(), 2u);
    EXPECT_EQ(P().StatusPanels[1]->text(), "Printer not found");
    // The text checks run only where pdftotext exists. The words are given without spaces to match
    // PdfText.
    if (const auto text = PdfText(pdf)) {
        for (const char* s : {"MorvaneVantrel", "ProjectX", "HeadOffice", "-1-", "-2-", "Label0"})
            EXPECT_NE(text->find(s), std::string::npos) << s << " in:\n" << *text;
    }
    // The next job asks for its file again instead of overwriting this one.
    P().PrintBtnClick();
    EXPECT_EQ(Requests.size(), 2u);
}

// The text of the lowest line on each page (page numbers aside), in page order.
std::vector<std::string> LastLinePerPage(const std::vector<TCanvasOp>& log)
{
    // Keeps one entry per page: the text with the largest top y. Operations are 1-based by page,
    // so page 1 lands at index 0.
    std::vector<std::string> last;
    std::vector<int> lowest;
    for (const TCanvasOp& op : log) {
        if (op.Kind != TCanvasOp::coText || op.Text.startsWith("- ")) continue;
        const size_t page = static_cast<size_t>(op.Page - 1);
        // Vectors grow as higher pages appear. lowest starts at -1 so that any row on the page
        // counts.
        if (last.size() <= page) {
            last.resize(page + 1);
            lowest.resize(page + 1, -1);
        }
        // ">=" lets a later operation on the same row win, such as the value drawn after its
        // label.
        if (op.Rect.y() >= lowest[page]) {
            lowest[page] = op.Rect.y();
            last[page] = op.Text.toStdString();
        }
    }
    return last;
}

TEST_F(PreviewTest, APdfInAnotherFamilyIsThePageThePreviewShows)
{
    // A desktop screen, whose hinted fonts run narrower and lower than on paper.
    UseResolution(96 / 2.54);
    const struct {
        const char* family;
        int size;
        const char* boldFace;
    } fonts[] = {{"DejaVu Serif", 12, "/BaseFont /DejaVuSerif-Bold"}, {"DejaVu Sans", 10, "/BaseFont /DejaVuSans-Bold"}};
    QStringList comments;
    // 45 long comments and 70 body lines push the report over several pages.
    for (int i = 1; i <= 45; ++i) comments << QString("Comment %1: the plant room, its three refrigerant lines and the riser as the site survey of March found them").arg(i);
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.family);
        Init(Lines(70));
        StdReport().OnProjectLines = [comments] { return TProjectLines{QDate(2024, 3, 5), "P-17", comments}; };
        std::vector<TCanvasOp> printed;
        // The print handler is wrapped: Log is cleared, the print runs, and Log is copied. printed
        // then holds only the print job's drawing. The old handler is captured by value before
        // OnPrint is replaced.
        P().OnPrint = [this, &printed, print = P().OnPrint] {
            Log.clear();
            print();
            printed = Log;
        };
        // As the desktop's font chooser gives it: with the face's style name.
        platform::SetFontDialogHandler([&f](QFont& font, QColor*, const std::string&) {
            // The chosen font is given with its "Book" style name, as a desktop chooser gives it.
            font = QFontDatabase::font(f.family, "Book", f.size);
            return true;
        });
        Layout();
        // Log is cleared so that shown holds the layout redone with the new font.
        Log.clear();
        P().FontBtnClick();
        const std::vector<std::string> shown = LastLinePerPage(Log);
        ASSERT_GE(P().PageCount, 2);
        const int shownPages = P().PageCount;
        const fs::path pdf = vt::test::MakeTempDir("family") / "report.pdf";
        AnswerFileDialogs({pdf.string()});
        P().PrintBtnClick();
        ASSERT_TRUE(fs::exists(pdf));
        const std::string bytes = vt::test::ReadFileBytes(pdf);
        // Same page count and same last line on each page: the paper breaks pages where the
        // preview does.
        EXPECT_EQ(CountPdfPages(bytes), shownPages);
        EXPECT_EQ(LastLinePerPage(printed), shown);
        // Text on paper is as many points high as on the screen, not the screen's pixel count
        // taken as printer pixels.
        QImage points(1, 1, QImage::Format_RGB32);
        // A 72 dpi device: 72 / 0.0254 ≈ 2834.6, rounded to 2835 dots per metre, so metrics come
        // out in points.
        points.setDotsPerMeterX(qRound(72 / 0.0254));
        points.setDotsPerMeterY(qRound(72 / 0.0254));
        const auto label = std::find_if(printed.begin(), printed.end(), [](const TCanvasOp& op) { return op.Text == "Label 0"; });
        ASSERT_NE(label, printed.end());
        // Printer pixels x 72 / printer dpi gives points. This must be within 0.5 of the font's
        // height at 72 dpi.
        EXPECT_NEAR(label->Rect.height() * 72.0 / P().Printer().resolution(), QFontMetricsF(P().ReportFont, &points).height(), 0.5);
        // The title, date and number are bold on paper as on the screen.
        EXPECT_NE(bytes.find(f.boldFace), std::string::npos);
        for (const TCanvasOp& op : printed)
            if (op.Kind == TCanvasOp::coText && op.Font.bold()) {
                // QFontInfo reports what the font actually resolves to, so a bold request must
                // give a bold face.
                EXPECT_TRUE(QFontInfo(op.Font).bold()) << op.Text.toStdString();
            }
        EXPECT_TRUE(Messages.empty());
    }
}

TEST_F(PreviewTest, CopiesArePrintedOnceEach)
{
    Init(LinesUntilPage(2));
    Layout();
    const fs::path pdf = vt::test::MakeTempDir("out") / "copies.pdf";
    AnswerFileDialogs({pdf.string()});
    // Three copies of a two-page report.
    P().Printer().setCopyCount(3);
    P().PrintBtnClick();
    // Three copies of two pages, each numbered from 1.
    EXPECT_EQ(CountPdfPages(vt::test::ReadFileBytes(pdf)), 6);
    if (const auto text = PdfText(pdf)) {
        size_t count = 0;
        // "-2-" appears once per copy, three times in all. "-3-" never appears, since each copy
        // numbers its pages from 1.
        for (size_t pos = text->find("-2-"); pos != std::string::npos; pos = text->find("-2-", pos + 1)) ++count;
        EXPECT_EQ(count, 3u);
        EXPECT_EQ(text->find("-3-"), std::string::npos);
    }
}

TEST_F(PreviewTest, APrintJobThatCannotStartIsReportedAndLeavesTheDisplayWorking)
{
    Init(Lines(3));
    Layout();
    AnswerFileDialogs({"/nonexistent-folder/x/report.pdf"});
    P().PrintBtnClick();
    // The message names the path and the system's error text.
    EXPECT_EQ(Messages,
              std::vector<std::string>{"The print was not written to /nonexistent-folder/x/report.pdf: No such file or directory."});
    // After the failure, the printing flag is down and a new layout gives one screen page with all
    // three lines.
    EXPECT_FALSE(P().Printing);
    P().DoReport();
    EXPECT_EQ(P().Pages.size(), 1u);
    EXPECT_EQ(Texts("Label 2").back().Page, 1);
}

TEST_F(PreviewTest, CancellingThePdfFileDialogPrintsNothing)
{
    Init(Lines(3));
    Layout();
    // No answers, so the dialog gets "", a cancel: one request, no message, and nothing printing.
    AnswerFileDialogs({});
    P().PrintBtnClick();
    EXPECT_EQ(Requests.size(), 1u);
    EXPECT_TRUE(Messages.empty());
    EXPECT_FALSE(P().Printing);
}

TEST_F(PreviewTest, GIFExportStacksAllPagesInOnePicture)
{
    Init(LinesUntilPage(3));
    // The logo puts a picture on page 1 of the stacked GIF.
    StdReport().SetLetterhead({"Head Office"}, (vt::test::SourceDataDir() / "reportlogo.gif").string(), false, 4, 4, "", "");
    Layout();
    ASSERT_EQ(P().PageCount, 3);
    AnswerFileDialogs({(ProgramDir / "Report.gif").string()});
    P().GIFBtnClick();
    ASSERT_EQ(Requests.size(), 1u);
    // The dialog proposes Report.gif in the program folder, with the gif suffix and filter.
    EXPECT_EQ(Requests[0].fileName, "Report.gif");
    EXPECT_EQ(Requests[0].directory, ApplicationDir());
    EXPECT_EQ(Requests[0].defaultSuffix, "gif");
    EXPECT_EQ(Requests[0].filter, "GIF Image File (*.gif)");
    const QImage gif(QString::fromStdString((ProgramDir / "Report.gif").string()), "GIF");
    ASSERT_FALSE(gif.isNull());
    // The three pages are stacked: 840 x (3 x 1188) = 840 x 3564.
    ASSERT_EQ(gif.size(), QSize(840, 3 * 1188));
    int differences = 0;
    // Every third pixel is compared. Page n sits at y offset n x 1188, and each page pixel is
    // reduced to the web palette first.
    for (int page = 0; page < 3; ++page)
        for (int y = 0; y < 1188; y += 3)
            for (int x = 0; x < 840; x += 3)
                differences += gif.pixel(x, page * 1188 + y) != WebColour(P().Pages[static_cast<size_t>(page)].pixel(x, y));
    EXPECT_EQ(differences, 0);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PreviewTest, TheLogosNameIsReservedWhateverItsCase)
{
    Init(Lines(3));
    Layout();
    // The answers are the logo name in capitals, the logo name without extension, and an allowed
    // name.
    AnswerFileDialogs({(ProgramDir / "REPORTLOGO.gif").string(), (ProgramDir / "ReportLogo").string(),
                       (ProgramDir / "mine.gif").string()});
    P().GIFBtnClick();
    // Each message names the file's base name as it was typed.
    EXPECT_EQ(Messages, (std::vector<std::string>{"Sorry, REPORTLOGO is a reserved filename",
                                                  "Sorry, ReportLogo is a reserved filename"}));
    ASSERT_EQ(Requests.size(), 3u);
    // After a refusal, the dialog is offered again with an empty file name.
    EXPECT_EQ(Requests[1].fileName, "");
    EXPECT_FALSE(fs::exists(ProgramDir / "REPORTLOGO.gif"));
    EXPECT_TRUE(fs::exists(ProgramDir / "mine.gif"));
    // The dialog comes back where it was left.
    AnswerFileDialogs({});
    P().GIFBtnClick();
    EXPECT_EQ(Requests.back().fileName, "mine.gif");
}

TEST_F(PreviewTest, AReportTooTallForOneGIFPictureIsRefusedClearly)
{
    // At 10 px/cm a page is 297 px high. If each call adds a page, 226 pages x 297 = 67122, over
    // the 65535 limit.
    UseResolution(10.0);
    Init([] {
        for (int i = 0; i < 225; ++i) PreviewForm().NewPage();
    });
    Layout();
    ASSERT_GT(static_cast<long long>(P().PageCount) * P().PageHeight, 65535);
    AnswerFileDialogs({(ProgramDir / "tall.gif").string()});
    P().GIFBtnClick();
    ASSERT_EQ(Messages.size(), 1u);
    // The message names the limit, and no file is written.
    EXPECT_NE(Messages[0].find("too large for one GIF picture"), std::string::npos) << Messages[0];
    EXPECT_NE(Messages[0].find("65535"), std::string::npos);
    EXPECT_FALSE(fs::exists(ProgramDir / "tall.gif"));
}

TEST_F(PreviewTest, MailedPagesGoToTheUsersCacheInPageOrder)
{
    Init(LinesUntilPage(2));
    Layout();
    std::vector<platform::MailMessage> sent;
    // The mail hook records the message and reports success at once.
    platform::SetMailHandler([&sent](const platform::MailMessage& m, bool, platform::MailDone done) {
        sent.push_back(m);
        done(platform::mailSuccess);
    });
    P().EMailBtnClick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "Report...");
    EXPECT_EQ(sent[0].noteText, "Please find our report attached.");
    EXPECT_TRUE(sent[0].recipients.empty());
    // One attachment per page, page0.gif and page1.gif, side by side in one folder.
    ASSERT_EQ(sent[0].files.size(), 2u);
    const std::string folder = TPreviewForm::MailFolder();
    const fs::path first = fs::path(sent[0].files[0].pathName);
    EXPECT_EQ(first.filename(), "page0.gif");
    EXPECT_EQ(fs::path(sent[0].files[1].pathName), first.parent_path() / "page1.gif");
    EXPECT_EQ(sent[0].files[0].fileName, "page0.gif");
    // In the user's own folder, not the program folder.
    EXPECT_EQ(first.string().rfind(folder, 0), 0u) << first;
    EXPECT_EQ(folder.rfind(vt::test::TempRoot().string(), 0), 0u) << folder;
    EXPECT_FALSE(fs::exists(ProgramDir / "page0.gif"));
    // The pages are the user's own: nobody else may enter their folder.
    EXPECT_EQ(fs::status(first.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const QImage page1(QString::fromStdString(sent[0].files[1].pathName));
    // Each attachment holds its page image at full size.
    EXPECT_EQ(page1.size(), P().Pages[1].size());
}

TEST_F(PreviewTest, PagesAreNotWrittenWhereTheCacheFolderIsNotTheUsersOwn)
{
    // Folders and links of another account (uid 65534) can only be made as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making folders and links of another account (uid 65534) needs root; this process is not root";
    // The cache's Morvane folder links into a folder that everyone may write in and only owners
    // remove from (as /tmp), where another account made the folder first.
    const fs::path shared = vt::test::MakeTempDir("shared");
    // 01777: anyone may write, and the sticky bit lets only owners remove.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directories(shared / "Morvane" / "Vantrel");
    for (const fs::path& d : {shared / "Morvane", shared / "Morvane" / "Vantrel"}) {
        // Both folders belong to uid and gid 65534.
        ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(d.c_str(), 01777), 0);
    }
    // The cache folder is read from XDG_CACHE_HOME, and its Morvane folder is replaced by a link
    // into the shared folder.
    const fs::path cache = std::getenv("XDG_CACHE_HOME");
    fs::remove_all(cache / "Morvane");
    fs::create_directories(cache);
    fs::create_directory_symlink(shared / "Morvane", cache / "Morvane");
    // MailFolder gives "" here. The mailing is then refused with a message and writes nothing.
    EXPECT_EQ(TPreviewForm::MailFolder(), "");
    int mailed = 0;
    platform::SetMailHandler([&mailed](const platform::MailMessage&, bool, platform::MailDone done) {
        ++mailed;
        done(platform::mailSuccess);
    });
    Init(Lines(1));
    Layout();
    P().EMailBtnClick();
    EXPECT_EQ(mailed, 0);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("no folder of your own"), std::string::npos) << Messages[0];
    EXPECT_TRUE(fs::is_empty(shared / "Morvane" / "Vantrel"));
}

TEST_F(PreviewTest, AMailingDoesNotTouchThePagesOfAnEarlierOne)
{
    // The mail program reads its attachments while its compose window is open, after the
    // hand-off has returned: a second report mailed meanwhile must not replace them.
    std::vector<platform::MailMessage> sent;
    platform::SetMailHandler([&sent](const platform::MailMessage& m, bool, platform::MailDone done) {
        sent.push_back(m);
        done(platform::mailSuccess);
    });
    Init(LinesUntilPage(2));
    Layout();
    P().EMailBtnClick();
    // The first mailing's page 0 bytes are kept so they can be compared later.
    const std::string firstPage0 = vt::test::ReadFileBytes(sent.at(0).files.at(0).pathName);
    // A second, one-page report with another sub-title.
    Init(Lines(1), {"Another project"});
    Layout();
    ASSERT_EQ(P().Pages.size(), 1u);
    P().EMailBtnClick();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_EQ(sent[1].files.size(), 1u);
    EXPECT_EQ(sent[1].files[0].fileName, "page0.gif");
    // The second mailing uses another path. The first mailing's files still exist and are
    // unchanged, and the new page differs from them.
    EXPECT_NE(sent[1].files[0].pathName, sent[0].files[0].pathName);
    for (const platform::MailFile& f : sent[0].files) EXPECT_TRUE(fs::exists(f.pathName)) << f.pathName;
    EXPECT_TRUE(vt::test::ReadFileBytes(sent[0].files[0].pathName) == firstPage0);
    EXPECT_FALSE(vt::test::ReadFileBytes(sent[1].files[0].pathName) == firstPage0);
}

TEST_F(PreviewTest, MailingsOfMoreThanAWeekAgoAreClearedAway)
{
    // The mail hook succeeds; only the clean-up of older mailings is checked.
    platform::SetMailHandler([](const platform::MailMessage&, bool, platform::MailDone done) { done(platform::mailSuccess); });
    const fs::path base = TPreviewForm::MailFolder();
    const fs::path outside = vt::test::MakeTempDir("elsewhere");
    vt::test::WriteFileBytes(outside / "keep.txt", "x");
    fs::create_directories(base / "Report-old");
    fs::create_directories(base / "Report-recent");
    vt::test::WriteFileBytes(base / "Report-old" / "page0.gif", "x");
    vt::test::WriteFileBytes(base / "Report-recent" / "page0.gif", "x");
    // One folder dated 8 days ago and one 6 days ago, either side of a week.
    fs::last_write_time(base / "Report-old", fs::file_time_type::clock::now() - std::chrono::hours(24 * 8));
    fs::last_write_time(base / "Report-recent", fs::file_time_type::clock::now() - std::chrono::hours(24 * 6));
    // A link inside the mail folder points outside it.
    fs::create_directory_symlink(outside, base / "Report-link");
    Init(Lines(1));
    Layout();
    P().EMailBtnClick();
    // The 8-day folder is removed and the 6-day one is kept.
    EXPECT_FALSE(fs::exists(base / "Report-old"));
    EXPECT_TRUE(fs::exists(base / "Report-recent" / "page0.gif"));
    // A link is never followed: what it points to is not the program's.
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(PreviewTest, APrintersPaperSetsThePageAsItIs)
{
    // A printer is present, with Letter paper.
    platform::SetPrinterInstalledOverride(true);
    Init(Lines(3));
    P().Printer().setPageSize(QPageSize(QPageSize::Letter));
    Layout();
    // 21.59 x 27.94 cm, not rounded to whole cm: the screen pages break where the paper does.
    EXPECT_EQ(P().PageWidth, 864);
    EXPECT_EQ(P().PageHeight, 1118);
    EXPECT_NE(P().StatusPanels[1]->text(), "Printer not found");
    // Lines as high on the screen page as on paper.
    EXPECT_NEAR(P().LineHeight, P().ReportCanvas().TextHeight("X"), 1.5);

    // The setup dialog picks A5, 14.8 x 21 cm: 592 x 840 at 40 px/cm, and the page images are
    // rebuilt at that size.
    platform::SetPrintDialogHandler([](QPrinter& printer) {
        printer.setPageSize(QPageSize(QPageSize::A5));
        return true;
    });
    P().PrintSetupBtnClick();
    EXPECT_EQ(P().PageWidth, 592);
    EXPECT_EQ(P().PageHeight, 840);
    EXPECT_EQ(P().Pages[0].size(), QSize(592, 840));
    // Reset here because TearDown does not reset this handler.
    platform::SetPrintDialogHandler(nullptr);
}

TEST_F(PreviewTest, EveryToolButtonHasAKeyNamedInItsHint)
{
    Init(LinesUntilPage(2));
    Show();
    // The window must be active for key clicks to reach it.
    P().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&P()));
    const fs::path dir = vt::test::MakeTempDir("keys");
    // Answers for the print and GIF dialogs, in the order of the steps.
    AnswerFileDialogs({(dir / "keys.pdf").string(), (dir / "keys.gif").string()});
    int mails = 0;
    platform::SetMailHandler([&mails](const platform::MailMessage&, bool, platform::MailDone done) {
        ++mails;
        done(platform::mailSuccess);
    });
    // The setup dialog is refused. The dialog counts are read before the steps so each step can
    // check its own count.
    platform::SetPrintDialogHandler([](QPrinter&) { return false; });
    const int setups = platform::PrintDialogCount();
    const int fonts = platform::FontDialogCount();
    const struct {
        const char* what;
        QToolButton* TPreviewForm::*button;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> done;
    } steps[] = {
        {"print", &TPreviewForm::PrintBtn, Qt::Key_P, Qt::ControlModifier, [&] { return fs::exists(dir / "keys.pdf"); }},
        {"set-up", &TPreviewForm::PrintSetupBtn, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { return platform::PrintDialogCount() == setups + 1; }},
        {"GIF", &TPreviewForm::GIFBtn, Qt::Key_G, Qt::ControlModifier, [&] { return fs::exists(dir / "keys.gif"); }},
        {"mail", &TPreviewForm::EMailBtn, Qt::Key_E, Qt::ControlModifier, [&] { return mails == 1; }},
        {"next page", &TPreviewForm::NextPageBtn, Qt::Key_PageDown, Qt::ControlModifier, [&] { return P().PageIndex == 1; }},
        {"previous page", &TPreviewForm::PrevPageBtn, Qt::Key_PageUp, Qt::ControlModifier, [&] { return P().PageIndex == 0; }},
        {"full page", &TPreviewForm::ZoomFullPageBtn, Qt::Key_F, Qt::ControlModifier, [&] { return P().ZoomMode == 1; }},
        {"actual size", &TPreviewForm::Zoom100Btn, Qt::Key_1, Qt::ControlModifier, [&] { return P().ZoomMode == 0; }},
        {"font", &TPreviewForm::FontBtn, Qt::Key_T, Qt::ControlModifier, [&] { return platform::FontDialogCount() == fonts + 1; }},
        {"margins on", &TPreviewForm::MarginsBtn, Qt::Key_M, Qt::ControlModifier, [&] { return P().MarginsShown; }},
        {"margins off", &TPreviewForm::MarginsBtn, Qt::Key_M, Qt::ControlModifier, [&] { return !P().MarginsShown; }},
        {"reset margins", &TPreviewForm::DefaultMarginsBtn, Qt::Key_R, Qt::ControlModifier,
         [&] { return P().Margins == DefaultReportMargins; }},
        {"close", &TPreviewForm::CloseBtn, Qt::Key_Escape, Qt::NoModifier, [&] { return !P().isVisible(); }},
    };
    // The left margin is changed so that the reset step has something to reset.
    P().Margins.LeftMargin = 1;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // Each tooltip must name its key as the platform writes it.
        QToolButton* button = P().*step.button;
        const QKeySequence key(step.key | step.modifiers);
        EXPECT_TRUE(button->toolTip().contains(key.toString(QKeySequence::NativeText))) << button->toolTip().toStdString();
        // The key goes to the window, not to the button.
        QTest::keyClick(&P(), static_cast<Qt::Key>(step.key), step.modifiers);
        // A key presses its button as a click would, shown pressed for a moment.
        EXPECT_TRUE(QTest::qWaitFor(step.done, 2000));
    }
    platform::SetPrintDialogHandler(nullptr);
}

TEST_F(PreviewTest, KeysScrollThePage)
{
    Init(Lines(3));
    Show();
    QScrollBar* bar = P().RepScrollBox->verticalScrollBar();
    // At actual size the page is taller than the view, so there is room to scroll.
    ASSERT_GT(bar->maximum(), 0);
    const int page = P().RepScrollBox->viewport()->height();
    QTest::keyClick(&P(), Qt::Key_PageDown);
    // PageDown moves one viewport height, or stops at the maximum if that is nearer.
    EXPECT_EQ(bar->value(), std::min(page, bar->maximum()));
    QTest::keyClick(&P(), Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(&P(), Qt::Key_Up);
    // Up and Down move by one single step.
    EXPECT_EQ(bar->value(), bar->maximum() - bar->singleStep());
    QTest::keyClick(&P(), Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(&P(), Qt::Key_Down);
    EXPECT_EQ(bar->value(), bar->singleStep());
    QTest::keyClick(&P(), Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
    // Esc closes the preview.
    QTest::keyClick(&P(), Qt::Key_Escape);
    EXPECT_FALSE(P().isVisible());
    // Closing the preview clears its page images.
    EXPECT_TRUE(P().Pages.empty());
}
