// A real print job through QPrinter into a PDF file: page count and text as the poppler tools read them.
#include <gtest/gtest.h>

#include <QPrinter>
#include <cstdio>
#include <filesystem>

#include "editor/CodeEditPrint.h"
#include "editor/CodeEditQtPrintTarget.h"
#include "editor/CodeHighlighterIni.h"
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
