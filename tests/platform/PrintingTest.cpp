#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "tests/common/TestSupport.h"

using namespace platform;

class PrintOutput : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetPrinterInstalledOverride(std::nullopt);
        SetFileDialogHandler(nullptr);
    }
};

TEST_F(PrintOutput, WithoutPrinterTheJobGoesToThePdfFileTheUserPicks)
{
    SetPrinterInstalledOverride(false);
    SetFileDialogHandler([](const FileDialogRequest& r) {
        EXPECT_EQ(r.kind, FileDialogKind::Save);
        EXPECT_EQ(r.fileName, "Report.pdf");
        EXPECT_EQ(r.defaultSuffix, "pdf");
        return std::string("/tmp/out.pdf");
    });
    QPrinter printer;
    ASSERT_TRUE(PrepareOutput(printer, "Report"));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), "/tmp/out.pdf");
    EXPECT_EQ(printer.docName(), "Report");
}

TEST_F(PrintOutput, CancelledFileChoiceCancelsTheJob)
{
    SetPrinterInstalledOverride(false);
    const int before = FileDialogCount();
    QPrinter printer;
    EXPECT_FALSE(PrepareOutput(printer, "Report"));
    EXPECT_EQ(FileDialogCount(), before + 1);
}

TEST_F(PrintOutput, PrinterAlreadyDirectedToAFileAsksNothing)
{
    SetPrinterInstalledOverride(false);
    const int before = FileDialogCount();
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/tmp/given.pdf");
    EXPECT_TRUE(PrepareOutput(printer, "Report"));
    EXPECT_EQ(FileDialogCount(), before);
    EXPECT_EQ(printer.outputFileName(), "/tmp/given.pdf");
}

TEST_F(PrintOutput, AFilePickedForOneJobIsForgottenWhenTheJobEnds)
{
    SetPrinterInstalledOverride(false);
    SetFileDialogHandler([](const FileDialogRequest&) { return std::string("/tmp/picked.pdf"); });
    QPrinter printer;
    {
        const PrintJobOutput job(printer, "Report");
        ASSERT_TRUE(job.Ready());
        EXPECT_EQ(printer.outputFileName(), "/tmp/picked.pdf");
    }
    EXPECT_TRUE(printer.outputFileName().isEmpty());
    const int before = FileDialogCount();
    const PrintJobOutput next(printer, "Report");
    EXPECT_EQ(FileDialogCount(), before + 1);
}

TEST_F(PrintOutput, AFileSetUpBeforeTheJobStays)
{
    SetPrinterInstalledOverride(false);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName("/tmp/given.pdf");
    {
        const PrintJobOutput job(printer, "Report");
        EXPECT_TRUE(job.Ready());
    }
    EXPECT_EQ(printer.outputFileName(), "/tmp/given.pdf");
}

TEST_F(PrintOutput, ACancelledJobIsNotReady)
{
    SetPrinterInstalledOverride(false);
    QPrinter printer;
    const PrintJobOutput job(printer, "Report");
    EXPECT_FALSE(job.Ready());
}

TEST(CommonDialogs, WithoutHandlerEveryDialogCountsAsCancelled)
{
    QFont font("Arial", 10);
    QColor color(Qt::red);
    EXPECT_FALSE(ChooseFont(font, &color));
    EXPECT_FALSE(ChooseColor(color));
    EXPECT_EQ(ChooseFile({}), "");
    EXPECT_EQ(color, QColor(Qt::red));
    EXPECT_EQ(font.family(), "Arial");
}

TEST_F(PrintOutput, EveryPrintToFileDialogOpensInTheLastFolderUsedElseTheUsersOwn)
{
    // Started from a program folder: that is never where a print goes unasked.
    const std::filesystem::path program = vt::test::MakeTempDir("program");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(program);
    ForgetPrintFileFolder();
    SetPrinterInstalledOverride(false);
    const std::filesystem::path picked = vt::test::MakeTempDir("picked");
    const std::filesystem::path setUp = vt::test::MakeTempDir("setup");
    std::vector<FileDialogRequest> asked;
    std::string answer;
    SetFileDialogHandler([&](const FileDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    std::vector<QString> offered;
    QString setUpAnswer;
    SetPrintDialogHandler([&](QPrinter& p) {
        offered.push_back(p.outputFileName());
        if (setUpAnswer.isEmpty()) return false;
        p.setOutputFileName(setUpAnswer);
        return true;
    });
    const std::string own = PrintFileFolder();
    const std::string home = QDir::homePath().toStdString();
    const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
    EXPECT_TRUE(own == home || own == documents) << own;
    EXPECT_NE(own, program.string());

    QPrinter printer;
    ASSERT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_FALSE(PrepareOutput(printer, "Report")); // cancelled: nothing learnt
    EXPECT_EQ(asked.back().directory, own);
    // Set-up cancelled: the file it offered, in the same folder, is not kept.
    EXPECT_FALSE(ShowPrintDialog(printer));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(QFileInfo(offered.back()).absolutePath().toStdString(), own);
    EXPECT_TRUE(printer.outputFileName().isEmpty());

    answer = (picked / "first.pdf").string();
    {
        const PrintJobOutput job(printer, "Report");
        ASSERT_TRUE(job.Ready());
    }
    EXPECT_EQ(PrintFileFolder(), picked.string());
    ShowPrintDialog(printer);
    EXPECT_EQ(QFileInfo(offered.back()).absolutePath().toStdString(), picked.string());
    // A file chosen in the set-up is the last folder used too.
    setUpAnswer = QString::fromStdString((setUp / "set.pdf").string());
    EXPECT_TRUE(ShowPrintDialog(printer));
    answer.clear();
    QPrinter other;
    EXPECT_FALSE(PrepareOutput(other, "Report"));
    EXPECT_EQ(asked.back().directory, setUp.string());
    // A folder that has gone since is no place to offer.
    std::filesystem::remove_all(setUp);
    EXPECT_EQ(PrintFileFolder(), own);

    std::filesystem::current_path(before);
    SetPrintDialogHandler(nullptr);
    ForgetPrintFileFolder();
}
