// The INI window's print into a PDF file: the window's font at its size, and every character of
// every line whichever monospaced face stands in for the window's font.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cctype>
#include <filesystem>

#include "inipad/MvIniPad.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "tests/common/PdfTools.h"
#include "tests/common/TestSupport.h"

using namespace vt::test;

TEST(IniPadPrintPdf, TheTextIsPrintedAtTheSizeOfTheEditorsFont)
{
    // The INI window prints in its editor's font (Courier New, 13 screen pixels: 9.75 points).
    if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
    const std::filesystem::path dir = MakeTempDir("pdf");
    platform::SetPrinterInstalledOverride(false);
    const std::filesystem::path file = dir / "Tubes.ini";
    WriteFileBytes(file.string(), "[Copper]\r\nImperialOD=1/4\r\nMetricOD=6\r\n[Steel]\r\nImperialOD=3/8\r\n");
    const std::filesystem::path pdf = dir / "INI window.pdf";
    platform::SetFileDialogHandler([&](const platform::FileDialogRequest&) { return pdf.string(); });
    TIniPadForm f(nullptr, file.string());
    f.FilePrint1Execute();
    ExpectLinesAtSize(pdf, f.CodeEdit1->Font(), 9.75, 5, "[Copper]");
    platform::SetFileDialogHandler(nullptr);
    platform::SetPrinterInstalledOverride(std::nullopt);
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
