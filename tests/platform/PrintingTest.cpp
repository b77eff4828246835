/*
 * Tests the printing layer: where a job's output goes when no printer is installed, keeping or
 * dropping a picked PDF file per job, reporting output targets that are not plain files,
 * remembering the last print folder, asking what to do with a queue that cannot take a job,
 * reporting the print system's refusal, and checking that a PDF file is whole. Dialogs, messages,
 * queue queries and refusal queries are each replaced through a setter with a recording lambda.
 * Tests reset the setters they use so that later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "tests/common/TestSupport.h"

using namespace platform;

class PrintOutput : public ::testing::Test {
protected:
    // Resetting here runs even when an assertion ends a test early.
    void TearDown() override
    {
        SetPrinterInstalledOverride(std::nullopt);
        SetFileDialogHandler(nullptr);
    }
};

TEST_F(PrintOutput, WithoutPrinterTheJobGoesToThePdfFileTheUserPicks)
{
    // With no printer the job must go to a PDF file, so a Save dialog is asked for with the
    // document name plus .pdf and a pdf suffix.
    SetPrinterInstalledOverride(false);
    SetFileDialogHandler([](const FileDialogRequest& r) {
        EXPECT_EQ(r.kind, FileDialogKind::Save);
        EXPECT_EQ(r.fileName, "Report.pdf");
        EXPECT_EQ(r.defaultSuffix, "pdf");
        return std::string("/tmp/out.pdf");
    });
    QPrinter printer;
    // On success the printer holds PDF format, the chosen file and the document name.
    ASSERT_TRUE(PrepareOutput(printer, "Report"));
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer.outputFileName(), "/tmp/out.pdf");
    EXPECT_EQ(printer.docName(), "Report");
}

TEST_F(PrintOutput, CancelledFileChoiceCancelsTheJob)
{
    SetPrinterInstalledOverride(false);
    // No handler is set, so the dialog counts as cancelled and PrepareOutput returns false; the
    // count shows the dialog was still asked for once.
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
    // A printer already set to a PDF file is left as it is and no dialog is shown.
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
        // PrintJobOutput asks for a file when it is built and clears a file it picked itself when
        // it is destroyed, so the next job asks again.
        const PrintJobOutput job(printer, "Report");
        ASSERT_TRUE(job.Ready());
        EXPECT_EQ(job.FileName(), "/tmp/picked.pdf");
        EXPECT_EQ(PrintOutputName(printer), "/tmp/picked.pdf");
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
        // The file was set before the job began, so the job leaves it in place when it ends.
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

TEST_F(PrintOutput, APrintTargetThatIsNoPlainFileIsSaidAsTheStartSaysIt)
{
    const std::filesystem::path dir = vt::test::MakeTempDir("notplain");
    const std::filesystem::path fifo = dir / "pipe.pdf";
    // The targets are a FIFO, a symlink to a device, the device itself and a directory; none may
    // be written into.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path link = dir / "link.pdf";
    std::filesystem::create_symlink("/dev/full", link);
    std::filesystem::create_directory(dir / "folder.pdf");
    const struct {
        std::string target;
        std::string why;
    } cases[] = {
        {"/dev/full", "Not a plain file"},
        {fifo.string(), "Not a plain file"},
        {link.string(), "Not a plain file"},
        {(dir / "folder.pdf").string(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<std::string> messages;
        // The handler is set again on each pass so messages holds only this case's report.
        SetMessageHandler([&](const MessageRequest& r) {
            messages.push_back(r.text);
            return mrOK;
        });
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(c.target));
        {
            const PrintJobOutput job(printer, "Report");
            EXPECT_FALSE(job.Ready());
        }
        // One message per target, ending with the reason: Is a directory for the folder and Not a
        // plain file for every other kind.
        EXPECT_EQ(messages, std::vector<std::string>{"The print was not written to " + c.target + ": " + c.why + "."});
        // The name stays on the printer because it was set before the job.
        EXPECT_EQ(printer.outputFileName().toStdString(), c.target);
    }
    SetMessageHandler(nullptr);
    // The folder still holds exactly its three entries, so no entry was added or removed.
    EXPECT_EQ(vt::test::FolderEntries(dir), (std::vector<std::string>{"folder.pdf", "link.pdf", "pipe.pdf"}));
}

TEST(CommonDialogs, WithoutHandlerEveryDialogCountsAsCancelled)
{
    // Without handlers, the font and color choosers return false and the file chooser returns an
    // empty string, and the font and color passed in stay unchanged.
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
    // The current folder is made a program folder to show that the default print folder is not
    // taken from it; the old folder is restored at the end.
    std::filesystem::current_path(program);
    // Clears any folder remembered by an earlier test.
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
    // With nothing remembered, the folder offered is the home folder or the documents folder.
    EXPECT_TRUE(own == home || own == documents) << own;
    EXPECT_NE(own, program.string());

    QPrinter printer;
    // With no printer installed, a new QPrinter is expected to start in PDF format, and the later
    // steps rely on that.
    ASSERT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    EXPECT_FALSE(PrepareOutput(printer, "Report")); // cancelled: nothing learnt
    EXPECT_EQ(asked.back().directory, own);
    // Set-up cancelled: the file it offered, in the same folder, is not kept.
    EXPECT_FALSE(ShowPrintDialog(printer));
    ASSERT_EQ(offered.size(), 1u);
    // The set-up offered a file in the default folder, and cancelling it clears that name from the
    // printer.
    EXPECT_EQ(QFileInfo(offered.back()).absolutePath().toStdString(), own);
    EXPECT_TRUE(printer.outputFileName().isEmpty());

    // A file picked for a ready job makes its folder the remembered one, as checked after the job
    // ends.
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
    // Accepting the set-up with a file in another folder replaces the remembered folder, so the
    // next Save dialog opens there even for a different printer object.
    EXPECT_TRUE(ShowPrintDialog(printer));
    answer.clear();
    QPrinter other;
    EXPECT_FALSE(PrepareOutput(other, "Report"));
    EXPECT_EQ(asked.back().directory, setUp.string());
    // A folder that has gone since is no place to offer.
    std::filesystem::remove_all(setUp);
    // Once that folder is deleted, the default folder is offered again.
    EXPECT_EQ(PrintFileFolder(), own);

    std::filesystem::current_path(before);
    SetPrintDialogHandler(nullptr);
    ForgetPrintFileFolder();
}

TEST(PrintQueue, AQueueThatCannotTakeTheJobIsNamedAndTheUserChoosesWhatToDo)
{
    // Ready prints without asking, even though an answer is given; each other state shows one
    // Yes/No/Cancel message naming the queue, and Yes, No and Cancel pick printer setup, PDF file
    // and cancel.
    const struct {
        PrintQueueState state;
        MsgResult answer;
        QueueDecision decision;
        std::string said; // empty: nothing
    } cases[] = {
        {PrintQueueState::Ready, mrCancel, QueueDecision::Print, ""},
        {PrintQueueState::NotAccepting, mrYes, QueueDecision::PrinterSetup,
         "The printer \"office/draft\" does not accept print jobs now."},
        {PrintQueueState::Missing, mrNo, QueueDecision::PdfFile, "There is no printer \"office/draft\" any more."},
        {PrintQueueState::Unreachable, mrCancel, QueueDecision::Cancel,
         "The print system does not answer: the printer \"office/draft\" cannot take the job."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<std::string> asked;
        SetPrintQueueQuery([&](const std::string& queue) {
            asked.push_back(queue);
            return c.state;
        });
        std::vector<MessageRequest> messages;
        SetMessageHandler([&](const MessageRequest& r) {
            messages.push_back(r);
            return c.answer;
        });
        EXPECT_EQ(CheckPrintQueue("office/draft"), c.decision);
        // The queue is asked about exactly once, under the name passed in.
        EXPECT_EQ(asked, std::vector<std::string>{"office/draft"});
        if (c.said.empty()) {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].buttons, mbYesNoCancel);
        // The text is the state's sentence, a blank line, then the fixed question.
        EXPECT_EQ(messages[0].text, c.said + "\n\nChoose another printer in Printer Setup (Yes), print to a PDF file (No), "
                                             "or do not print (Cancel)?");
    }
    SetPrintQueueQuery(nullptr);
    SetMessageHandler(nullptr);
}

TEST(PrintQueue, ARequestThePrintSystemRefusedIsReadBackWithItsReason)
{
    // Qt hands a queue's job to the print system as the painter ends and says nothing of a
    // refusal; the print system's answer to that last request is what tells. A print system that
    // cannot be reached refuses every request: in a child, as the client library keeps its server
    // for the process.
    const std::filesystem::path dir = vt::test::MakeTempDir("cups");
    // This exit code tells the parent that the client library is missing, so the test is skipped
    // rather than failed.
    constexpr int kNoLibrary = 77;
    const int status = vt::test::RunInChild(
        [&] {
            ::setenv("CUPS_SERVER", (dir / "no-such.sock").c_str(), 1);
            // Without the library every queue is taken as ready, and nothing is refused.
            if (QueryPrintQueue("office") == PrintQueueState::Ready) ::_exit(kNoLibrary);
            const std::string why = PrintJobRefusal();
            // Exit codes 21 and 22 tell the parent which check failed: no reason given, or a
            // reason that ends with a full stop.
            if (why.empty()) ::_exit(21);
            if (why.back() == '.') ::_exit(22); // it goes inside a sentence
            ::_exit(0);
        },
        60);
    // A child ended by a signal fails here, and the raw status is shown.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kNoLibrary)
        GTEST_SKIP() << "the print system's client library (libcups.so.2) is not installed: nothing to ask";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PrintQueue, AJobThePrintSystemRefusedIsSaidWithItsReasonOnceItsPagesCameOut)
{
    // Qt says nothing when the print system refuses a job it hands over; the end of the job asks.
    const PrintPageRange every;
    // Pages 5 to 6 are chosen although the document has none of them.
    PrintPageRange fiveToSix;
    fiveToSix.ranges = QPageRanges::fromString("5-6");
    const std::string refusedText = "Printer error: the printer \"office\" did not take the job (The printer is not "
                                    "accepting jobs), so nothing was printed. Choose another printer in Printer "
                                    "Setup, or print to a PDF file.";
    const std::string failedText =
        "Printer error: the printer \"office\" reported a failure; the job may not have been printed whole.";
    // A job is taken only when it printed and no refusal came back. The refusal is asked for only
    // for a printed job without a printer error. Every other outcome gets a fixed message, or none
    // when stopped as the program ends or when there is nothing to print with every page chosen.
    const struct {
        const char* what;
        PrintOutcome outcome;
        bool printerError;
        const PrintPageRange& chosen;
        std::string refusal; // the print system's answer
        bool taken;
        int asked; // times the print system was asked
        std::string said; // empty: nothing
    } cases[] = {
        {"printed and taken", PrintOutcome::Printed, false, every, "", true, 1, ""},
        {"printed and refused", PrintOutcome::Printed, false, every, "The printer is not accepting jobs", false, 1,
         refusedText},
        {"a failed page: the failure is said, nothing asked", PrintOutcome::Failed, false, every, "refused", false, 0,
         failedText},
        {"the printer said it failed", PrintOutcome::Printed, true, every, "refused", false, 0, failedText},
        {"not started", PrintOutcome::NotStarted, false, every, "refused", false, 0,
         "Printer error: the print job could not be started on the printer \"office\"."},
        {"stopped as the program ends", PrintOutcome::Stopped, false, every, "refused", false, 0, ""},
        {"no page of the range", PrintOutcome::NoPageInRange, false, fiveToSix, "refused", false, 0,
         "Nothing was printed: the document has none of the pages 5 to 6 chosen in Printer Setup."},
        {"nothing to print", PrintOutcome::NoPageInRange, false, every, "refused", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        SetPrintJobRefusalQuery([&] {
            ++asked;
            return c.refusal;
        });
        std::vector<std::string> messages;
        SetMessageHandler([&](const MessageRequest& r) {
            messages.push_back(r.text);
            return mrOK;
        });
        EXPECT_EQ(EndQueueJob("office", c.outcome, c.printerError, c.chosen), c.taken);
        EXPECT_EQ(asked, c.asked);
        // At most one message per case, and none where said is empty.
        EXPECT_EQ(messages, c.said.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.said});
    }
    SetPrintJobRefusalQuery(nullptr);
    SetMessageHandler(nullptr);
}

TEST(PdfCheck, OnlyAWholePdfFilePasses)
{
    const std::filesystem::path dir = vt::test::MakeTempDir("pdfcheck");
    const std::filesystem::path made = dir / "made.pdf";
    {
        // A three-page PDF written through Qt, with 40 lines a page, makes a file large enough for
        // the cuts made below.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(made.string()));
        QPainter painter(&printer);
        for (int page = 0; page < 3; ++page) {
            if (page > 0) printer.newPage();
            for (int line = 0; line < 40; ++line)
                painter.drawText(100, 100 + 60 * line, QString("Page %1 line %2").arg(page).arg(line));
        }
    }
    const std::string whole = vt::test::ReadFileBytes(made);
    ASSERT_GT(whole.size(), 8000u);
    // The positions of the last end mark and the last xref keyword; the + 1 skips the newline so
    // table points at the x.
    const std::size_t eof = whole.rfind("%%EOF");
    ASSERT_NE(eof, std::string::npos);
    const std::size_t table = whole.rfind("\nxref") + 1;
    // The table must start after byte 2100 so the 100 bytes removed from byte 2000 lie before it.
    ASSERT_GT(table, 2100u);
    // A file passes as written or with a trailing blank line. It fails when cut anywhere, when it
    // has a gap before the table even if padding puts the table back at its old offset, when it is
    // empty, or when it is an end mark without PDF content.
    const struct {
        const char* what;
        std::string bytes;
        bool whole;
    } cases[] = {
        {"as written", whole, true},
        {"with a blank line more", whole + "\r\n", true},
        {"cut at 4096 bytes", whole.substr(0, 4096), false},
        {"cut in its end mark", whole.substr(0, eof + 3), false},
        {"cut before the cross-reference table", whole.substr(0, table), false},
        {"missing 100 bytes in the middle", whole.substr(0, 2000) + whole.substr(2100), false},
        // The table where it was, objects after the gap not where it says.
        {"missing 100 bytes in the middle, made up before the table",
         whole.substr(0, 2000) + whole.substr(2100, table - 2100) + std::string(100, '\n') + whole.substr(table),
         false},
        {"empty", "", false},
        {"not a PDF", std::string(20000, 'x') + "startxref\n100\n%%EOF\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = dir / "case.pdf";
        vt::test::WriteFileBytes(file, c.bytes);
        // PdfFileWhole reads from an open descriptor, so the file is opened read-only for each
        // case and closed after the check.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(PdfFileWhole(fd), c.whole);
        ::close(fd);
    }
}
