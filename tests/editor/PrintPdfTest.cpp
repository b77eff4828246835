// A real print job through QPrinter into a PDF file: page count, text and text size as the poppler
// tools read them; fonts sized in screen pixels measured on the printer.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPrinter>
#include <QRegularExpression>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "editor/CodeEditPrint.h"
#include "editor/CodeEditQtPrintTarget.h"
#include "editor/CodeHighlighterIni.h"
#include "inipad/MvIniPad.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "tests/common/TestSupport.h"

namespace {

// Output of a command, or nullopt when it could not run.
std::optional<std::string> RunCommand(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

bool HavePoppler() { return RunCommand("pdfinfo -v").has_value() || RunCommand("command -v pdfinfo").has_value(); }

int PdfPages(const std::filesystem::path& pdf)
{
    const auto info = RunCommand("pdfinfo '" + pdf.string() + "'");
    if (!info) return -1;
    const std::size_t at = info->find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info->substr(at + 6));
}

std::string PdfText(const std::filesystem::path& pdf, int page)
{
    const std::string p = std::to_string(page);
    return RunCommand("pdftotext -layout -f " + p + " -l " + p + " '" + pdf.string() + "' -").value_or("");
}

// The text of every page as laid out, with no whitespace at all: rows, line numbers and page
// breaks give no room for doubt about which characters printed and in which order.
std::string PdfTextWithoutWhitespace(const std::filesystem::path& pdf)
{
    std::string text = RunCommand("pdftotext -layout '" + pdf.string() + "' -").value_or("");
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    return text;
}

// Top and bottom (points) of each word of page 1, in reading order, from pdftotext -bbox.
struct TWordBox {
    std::string text;
    double yMin, yMax;
};

std::vector<TWordBox> PdfWordBoxes(const std::filesystem::path& pdf)
{
    const std::string html = RunCommand("pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' -").value_or("");
    std::vector<TWordBox> words;
    const QRegularExpression word(QStringLiteral("<word [^>]*yMin=\"([0-9.]+)\"[^>]*yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.push_back({m.captured(3).toStdString(), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

// Text height over font size of a font (ascent + descent per point), as a PDF reader takes it
// from the embedded font.
double HeightPerPoint(QFont font)
{
    font.setPixelSize(1000);
    return QFontMetricsF(font).height() / 1000.0;
}

std::vector<std::string> TubeLines(int count)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) {
        if (i % 50 == 1)
            lines.push_back("[Set " + std::to_string(i / 50 + 1) + "]");
        else
            lines.push_back("Size" + std::to_string(i) + "=" + std::to_string(i * 3) + ".25");
    }
    return lines;
}

struct PdfPrint : ::testing::Test {
    TCodeEditPrint print;
    TCodeIniHighlighter ini;
    std::filesystem::path dir = vt::test::MakeTempDir("pdf");

    void SetUp() override
    {
        if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
        print.SetFont(PrintFont("Courier New", 10));
        print.SetHighlighter(&ini);
        print.Colors = true;
        print.LineNumbers = true;
        print.Title = "Tubes.ini";
        print.Header().Add("$TITLE$", nullptr, taLeftJustify, 1);
        print.Footer().Add("Page $PAGENUM$ of $PAGECOUNT$", nullptr, taRightJustify, 1);
        print.SetLines(TubeLines(200));
    }
    void TearDown() override
    {
        platform::SetPrinterInstalledOverride(std::nullopt);
        platform::SetFileDialogHandler(nullptr);
    }
};

} // namespace

TEST_F(PdfPrint, WithoutPrinterTheFixedA4PageGoesToTheChosenFile)
{
    platform::SetPrinterInstalledOverride(false);
    const std::filesystem::path pdf = dir / "tubes.pdf";
    std::string offered;
    platform::SetFileDialogHandler([&](const platform::FileDialogRequest& r) {
        offered = r.fileName;
        return pdf.string();
    });
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(PrintOnPrinter(print, printer));
    EXPECT_EQ(offered, "Tubes.ini.pdf");

    const int pages = static_cast<int>(print.Pages().size());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const auto info = RunCommand("pdfinfo '" + pdf.string() + "'").value_or("");
    EXPECT_NE(info.find("A4"), std::string::npos) << info;
    EXPECT_NE(info.find("Tubes.ini"), std::string::npos) << info;
    EXPECT_EQ(PdfPages(pdf), pages);
    EXPECT_GE(pages, 3);

    const std::string first = PdfText(pdf, 1);
    EXPECT_NE(first.find("Tubes.ini"), std::string::npos) << first;
    EXPECT_NE(first.find("[Set 1]"), std::string::npos) << first;
    EXPECT_NE(first.find("1: [Set 1]"), std::string::npos) << first;
    EXPECT_NE(first.find("Size2=6.25"), std::string::npos) << first;
    EXPECT_NE(first.find("Page 1 of " + std::to_string(pages)), std::string::npos) << first;
    const std::string last = PdfText(pdf, pages);
    EXPECT_NE(last.find("200: Size200=600.25"), std::string::npos) << last;
    EXPECT_NE(last.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)), std::string::npos) << last;
}

TEST_F(PdfPrint, CancelledFileChoicePrintsNothing)
{
    platform::SetPrinterInstalledOverride(false);
    QPrinter printer(QPrinter::HighResolution);
    EXPECT_FALSE(PrintOnPrinter(print, printer));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(PdfPrint, APrinterDirectedToAFileUsesItsOwnPage)
{
    platform::SetPrinterInstalledOverride(true);
    const std::filesystem::path pdf = dir / "letter.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    printer.setPageSize(QPageSize(QPageSize::Letter));
    print.PageOffset = 4;
    print.Footer().SetRomanNumbers(true);
    ASSERT_TRUE(PrintOnPrinter(print, printer));
    EXPECT_TRUE(print.PrinterInfo().FromPrinter());
    EXPECT_EQ(print.PrinterInfo().XPixPrInch(), printer.resolution());
    const int pages = static_cast<int>(print.Pages().size());
    EXPECT_EQ(PdfPages(pdf), pages);
    const auto info = RunCommand("pdfinfo '" + pdf.string() + "'").value_or("");
    EXPECT_NE(info.find("letter"), std::string::npos) << info;
    const std::string first = PdfText(pdf, 1);
    EXPECT_NE(first.find("Page V of"), std::string::npos) << first;
    EXPECT_NE(first.find("Size2=6.25"), std::string::npos) << first;
}


TEST(PrintFont, AFontSizedInScreenPixelsKeepsItsPointSizeOnThePrinter)
{
    // 11 pixels on the 96-dpi screen are 8.25 points at any printer resolution.
    for (const int dpi : {300, 600, 1200}) {
        SCOPED_TRACE(dpi);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(dpi);
        TCodeQtPrintTarget target(printer);
        QFont pixels("DejaVu Sans");
        pixels.setPixelSize(11);
        target.SetFont(TFont(pixels, clBlack));
        const TCodeTextMetrics byPixels = target.TextMetrics();
        const int widthByPixels = target.TextWidth("ImperialOD=1/4");
        target.SetFont(PrintFont("DejaVu Sans", 8.25));
        const TCodeTextMetrics byPoints = target.TextMetrics();
        EXPECT_NEAR(byPixels.Height, byPoints.Height, 1);
        EXPECT_NEAR(widthByPixels, target.TextWidth("ImperialOD=1/4"), 2);
        EXPECT_NEAR(byPixels.Height * 72.0 / printer.resolution(), 8.25 * HeightPerPoint(pixels), 0.5);
    }
}

TEST_F(PdfPrint, TheTextIsPrintedAtTheSizeOfItsFont)
{
    // The INI window prints in its editor's font (Courier New, 13 screen pixels: 9.75 points);
    // the print engine alone in the window's print font (MS Sans Serif, 11 pixels: 8.25 points).
    platform::SetPrinterInstalledOverride(false);
    const std::filesystem::path file = dir / "Tubes.ini";
    vt::test::WriteFileBytes(file.string(), "[Copper]\r\nImperialOD=1/4\r\nMetricOD=6\r\n[Steel]\r\nImperialOD=3/8\r\n");
    struct Case {
        const char* what;
        double points;
    } cases[] = {{"INI window", 9.75}, {"print font", 8.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path pdf = dir / (std::string(c.what) + ".pdf");
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest&) { return pdf.string(); });
        QFont font;
        if (c.points == 9.75) {
            TIniPadForm f(nullptr, file.string());
            f.FilePrint1Execute();
            font = f.CodeEdit1->Font();
        } else {
            QFont pixels("MS Sans Serif");
            pixels.setPixelSize(11);
            TCodeEditPrint engine;
            engine.SetFont(TFont(pixels, clBlack));
            engine.SetLines({"[Copper]", "ImperialOD=1/4", "MetricOD=6", "[Steel]", "ImperialOD=3/8"});
            QPrinter printer(QPrinter::HighResolution);
            ASSERT_TRUE(PrintOnPrinter(engine, printer));
            font = pixels;
        }
        // A proportional font in fixed cells comes out a character at a time: words of a line
        // share their top.
        std::vector<TWordBox> lines;
        for (const TWordBox& w : PdfWordBoxes(pdf)) {
            EXPECT_NEAR((w.yMax - w.yMin) / HeightPerPoint(font), c.points, 0.5) << w.text;
            if (lines.empty() || w.yMin - lines.back().yMin > 0.5)
                lines.push_back(w);
            else
                lines.back().text += w.text;
        }
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0].text, "[Copper]");
        // One line after the other at the font's line pitch.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const double pitch = lines[i].yMin - lines[i - 1].yMin;
            EXPECT_GE(pitch, c.points);
            EXPECT_LE(pitch, 1.5 * c.points);
        }
    }
}

namespace {

bool FaceInstalled(const std::string& face)
{
    const std::string families = RunCommand("fc-list : family").value_or("");
    for (const QString& entry : QString::fromStdString(families).split(QRegularExpression("[,\n]")))
        if (entry.trimmed().toStdString() == face) return true;
    return false;
}

// A fontconfig set-up that resolves "Courier New", the INI window's font, to Face before the
// system's own rules can choose another.
std::filesystem::path CourierNewAs(const std::filesystem::path& dir, const std::string& face)
{
    const std::filesystem::path file = dir / "fonts.conf";
    vt::test::WriteFileBytes(file, R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test name="family"><string>Courier New</string></test>
    <edit name="family" mode="assign" binding="strong"><string>)" + face + R"(</string></edit>
  </match>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
</fontconfig>
)");
    return file;
}

// Lines of 60 to 200 characters: digits without a break character, words with blanks, commas
// and hyphens, and dotted numbers that break only after a dot; each ends in "END".
std::vector<std::string> LongLines()
{
    std::vector<std::string> lines{"[Long lines]"};
    for (const std::size_t length : {60, 76, 77, 78, 79, 80, 81, 90, 120, 121, 160, 200}) {
        const std::string n = std::to_string(length);
        std::string digits = "k" + n + "=";
        for (int i = 0; digits.size() < length - 3; ++i) digits += static_cast<char>('0' + i % 10);
        std::string words = "w" + n + "=";
        for (int i = 0; words.size() < length - 3; ++i)
            words += std::to_string(i) + (i % 3 == 2 ? "-" : i % 2 ? ", " : " ");
        std::string dotted = "d" + n + "=";
        for (int i = 0; dotted.size() < length - 3; ++i) dotted += std::to_string(i) + ".";
        for (std::string* line : {&digits, &words, &dotted}) {
            line->resize(length - 3, 'x');
            *line += "END";
            lines.push_back(*line);
        }
    }
    return lines;
}

// The lines as the editor holds them: a final line break is followed by an empty line.
std::vector<std::string> SplitLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (const QString& line : text.split(QRegularExpression("\r?\n"))) lines.push_back(line.toStdString());
    return lines;
}

struct PrintInFace : ::testing::TestWithParam<const char*> {};

} // namespace

// The INI window prints in "Courier New"; whichever monospaced face stands in for it, every
// character of every line reaches the paper, in order.
TEST_P(PrintInFace, EveryCharacterOfEveryLinePrintsInOrder)
{
    const std::string face = GetParam();
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
    if (!FaceInstalled(face)) GTEST_SKIP() << face << " is not installed";
    const std::filesystem::path dir = vt::test::MakeTempDir("face");
    const std::filesystem::path fonts = CourierNewAs(dir, face);

    std::string longLines;
    for (const std::string& line : LongLines()) longLines += line + "\r\n";
    vt::test::WriteFileBytes(dir / "Long.ini", longLines);
    const std::filesystem::path tubes = vt::test::SourceDataDir() / "Tubes.ini";

    struct Case {
        std::filesystem::path file;
        int dpi; // 0: no printer, the fixed page at 300 dpi
        bool lineNumbers;
    } cases[] = {
        {dir / "Long.ini", 0, false}, {dir / "Long.ini", 0, true},  {dir / "Long.ini", 600, false},
        {dir / "Long.ini", 600, true}, {tubes, 0, false},           {tubes, 0, true},
        {tubes, 600, false},           {tubes, 600, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string() + " at " + std::to_string(c.dpi) + " dpi" +
                     (c.lineNumbers ? ", numbered" : ""));
        const std::filesystem::path pdf = dir / ("print" + std::to_string(++n) + ".pdf");
        const auto resolved = RunCommand("FONTCONFIG_FILE='" + fonts.string() + "' '" VT_PRINT_PDF_CHILD "' '" +
                                         c.file.string() + "' '" + pdf.string() + "' " + std::to_string(c.dpi) + " " +
                                         (c.lineNumbers ? "1" : "0"));
        ASSERT_TRUE(resolved.has_value()) << "the print did not finish";
        ASSERT_EQ(*resolved, face + "\n") << "Courier New did not resolve to the face";

        std::string expected;
        const std::vector<std::string> lines = SplitLines(vt::test::ReadFileBytes(c.file));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (c.lineNumbers) expected += std::to_string(i + 1) + ":";
            for (const char ch : lines[i])
                if (!std::isspace(static_cast<unsigned char>(ch))) expected += ch;
        }
        EXPECT_EQ(PdfTextWithoutWhitespace(pdf), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(MonospacedFaces, PrintInFace,
                         ::testing::Values("Noto Sans Mono", "DejaVu Sans Mono", "Liberation Mono"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });
