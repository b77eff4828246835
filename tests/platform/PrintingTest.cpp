#include <gtest/gtest.h>

#include "platform/Dialogs.h"
#include "platform/Printing.h"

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
