// A real print job through QPrinter into a PDF file: page count, text and text size as the poppler
// tools read them; fonts sized in screen pixels measured on the printer; a failed job's file
// handles, a file in a folder that takes no new file, a full file system. (What every window's
// print does with the pages chosen, a file that cannot be written whole and a job dropped part
// way is tested with the windows.)
#include <gtest/gtest.h>

#include <QPrinter>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "editor/CodeEditPrint.h"
#include "editor/CodeEditQtPrintTarget.h"
#include "editor/CodeHighlighterIni.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "tests/common/PdfTools.h"
#include "tests/common/TestSupport.h"

using namespace vt::test;

namespace {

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
    std::vector<std::string> messages;

    void SetUp() override
    {
        if (!HavePoppler()) GTEST_SKIP() << "pdfinfo/pdftotext not installed";
        platform::SetMessageHandler([this](const platform::MessageRequest& r) {
            messages.push_back(r.text);
            return platform::mrOK;
        });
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
        platform::SetMessageHandler(nullptr);
        platform::SetPrintStopQuery(nullptr);
    }
    // A printer directed to the PDF file `pdf`.
    void ToFile(QPrinter& printer, const std::filesystem::path& pdf)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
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
    // The print engine alone prints in the window's print font (MS Sans Serif, 11 pixels: 8.25
    // points); the INI window's own font is checked with the window.
    platform::SetPrinterInstalledOverride(false);
    const std::filesystem::path pdf = dir / "print font.pdf";
    platform::SetFileDialogHandler([&](const platform::FileDialogRequest&) { return pdf.string(); });
    QFont pixels("MS Sans Serif");
    pixels.setPixelSize(11);
    TCodeEditPrint engine;
    engine.SetFont(TFont(pixels, clBlack));
    engine.SetLines({"[Copper]", "ImperialOD=1/4", "MetricOD=6", "[Steel]", "ImperialOD=3/8"});
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_TRUE(PrintOnPrinter(engine, printer));
    ExpectLinesAtSize(pdf, pixels, 8.25, 5, "[Copper]");
}

TEST_F(PdfPrint, AFailedJobKeepsNothingOfItsFileOpenWhileItSaysSo)
{
    // On a full disk the user reads the message and frees room: the unfinished new file must
    // not hold on to what it took until the message is closed.
    const auto openInDir = [this] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
            if (!ec && target.rfind(dir.string() + "/", 0) == 0) ++count;
        }
        return count;
    };
    const std::filesystem::path old = dir / "old.pdf";
    WriteFileBytes(old, "the old file");
    for (const std::filesystem::path& pdf : {old, dir / "new.pdf"}) {
        SCOPED_TRACE(pdf.string());
        std::vector<int> openWhileSaid;
        platform::SetMessageHandler([&](const platform::MessageRequest&) {
            openWhileSaid.push_back(openInDir());
            return platform::mrOK;
        });
        QPrinter printer(QPrinter::HighResolution);
        ToFile(printer, pdf);
        {
            const FileSizeLimit limit(8192);
            EXPECT_FALSE(PrintOnPrinter(print, printer));
        }
        EXPECT_EQ(openWhileSaid, std::vector<int>{0});
        EXPECT_EQ(ReadFileBytes(old), "the old file");
    }
}

TEST_F(PdfPrint, AFileInAFolderThatTakesNoNewFileIsWrittenInPlaceAndChecked)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to print as another account";
    // A folder of root's that another account may only read, and in it a file that account may
    // write: no new file can be made beside it.
    std::filesystem::permissions(TempRoot(), std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    std::filesystem::permissions(dir, std::filesystem::perms::others_exec | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    const std::filesystem::path shared = dir / "shared.pdf";
    WriteFileBytes(shared, "the old print");
    std::filesystem::permissions(shared, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    const int status = RunInChild(
        [&] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(20);
            QPrinter printer(QPrinter::HighResolution);
            ToFile(printer, shared);
            // Written in place, and whole.
            if (!PrintOnPrinter(print, printer) || !messages.empty()) ::_exit(21);
            const int fd = ::open(shared.c_str(), O_RDONLY | O_CLOEXEC);
            if (!platform::PdfFileWhole(fd)) ::_exit(22);
            ::close(fd);
            // Not whole: said, and nothing of it kept.
            {
                const FileSizeLimit limit(8192);
                if (PrintOnPrinter(print, printer)) ::_exit(23);
            }
            if (messages != std::vector<std::string>{"The print was not written to " + shared.string() +
                                                     ": File too large.\nIts folder takes no new file, so the print "
                                                     "went straight into the file, which is now empty."})
                ::_exit(24);
            if (std::filesystem::file_size(shared) != 0) ::_exit(25);
        },
        120);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FolderEntries(dir), std::vector<std::string>{"shared.pdf"});
}

TEST_F(PdfPrint, AFullFileSystemLeavesTheOldFileWhole)
{
    // A file system without room for a new file (no inode, no block left): the print must not go
    // into the old file instead, which it could only cut short.
    const std::filesystem::path full = dir / "full";
    std::filesystem::create_directory(full);
    if (::geteuid() != 0 || ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m,nr_inodes=16") != 0)
        GTEST_SKIP() << "needs a small file system of its own (root)";
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    const std::filesystem::path old = full / "old.pdf";
    {
        QPrinter printer(QPrinter::HighResolution);
        ToFile(printer, old);
        ASSERT_TRUE(PrintOnPrinter(print, printer));
    }
    const std::string oldBytes = ReadFileBytes(old);
    // Every inode and every block taken.
    for (int i = 0;; ++i) {
        const int fd = ::open((full / ("f" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) break;
        ::close(fd);
    }
    {
        const int fd = ::open((full / "f0").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const std::string block(65536, 'x');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    print.SetLines(TubeLines(300));
    QPrinter printer(QPrinter::HighResolution);
    ToFile(printer, old);
    EXPECT_FALSE(PrintOnPrinter(print, printer));
    EXPECT_EQ(messages, std::vector<std::string>{"The print was not written to " + old.string() +
                                                  ": No space left on device.\nThe file there is as it was."});
    EXPECT_TRUE(ReadFileBytes(old) == oldBytes) << "the old print is no longer whole";
}
