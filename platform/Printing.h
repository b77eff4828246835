#pragma once
// The printer stand-in: which print queues exist, the printer set-up dialog as a seam, and the
// PDF fall-back that keeps printing possible on a machine without print queues.
#include <QPageRanges>
#include <QPrinter>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class ReplacementFile;
class PrintSink;

// True when the system has at least one print queue. Tests may pin the answer.
bool PrinterInstalled();
void SetPrinterInstalledOverride(std::optional<bool> installed);

// What the print system says of a queue right before a job goes to it.
enum class PrintQueueState {
    Ready,        // there, and taking jobs (a paused queue holds them: ready too)
    NotAccepting, // there, but refusing new jobs
    Missing,      // no queue of that name (any more)
    Unreachable,  // the print system does not answer
};
// Asks the print system; tests install their own answer (null: the print system's).
using PrintQueueQuery = std::function<PrintQueueState(const std::string& queue)>;
PrintQueueState QueryPrintQueue(const std::string& queue);
void SetPrintQueueQuery(PrintQueueQuery query);

// Where a job for `queue` goes once the print system has been asked: Print when the queue is there
// and takes jobs; otherwise the user is told why, by the queue's name, and chooses to set up
// another printer, to print to a PDF file, or not to print.
enum class QueueDecision { Print, PrinterSetup, PdfFile, Cancel };
QueueDecision CheckPrintQueue(const std::string& queue);

// Why the print system refused the last job this thread handed to it, as it says; empty when it
// took the job. Qt hands a queue's job over only as its painter ends and does not report a
// refusal there (a queue that stopped taking jobs, or went, while the pages were drawn). Tests
// install their own answer (null: the print system's).
std::string PrintJobRefusal();
void SetPrintJobRefusalQuery(std::function<std::string()> query);

// True when the job under way is to be dropped at the next page because the program has been
// asked to end; the application installs the question (none: never).
bool PrintStopAsked();
void SetPrintStopQuery(std::function<bool()> query);

// The pages chosen in the printer set-up ("Pages from ... to ...", or a list such as "1-2, 5"):
// every page unless a range was chosen.
struct PrintPageRange {
    QPageRanges ranges; // empty: every page
    bool All() const { return ranges.isEmpty(); }
    bool Contains(int page) const { return ranges.isEmpty() || ranges.contains(page); }
    // The first and last page chosen, 1-based; Last -1 for "to the end".
    int First() const { return ranges.isEmpty() ? 1 : ranges.firstPage(); }
    int Last() const { return ranges.isEmpty() ? -1 : ranges.lastPage(); }
    // True when a range was chosen that starts after the document's last page: no job is to
    // start (a print queue would get a blank sheet).
    bool StartsAfter(int pageCount) const { return !All() && First() > pageCount; }
};
PrintPageRange PagesToPrint(const QPrinter& printer);

// The folder every print-to-file dialog opens in: the folder the last print to a file went to,
// else the user's documents folder, else the home folder; never the program's folder.
std::string PrintFileFolder();
// Drops the folder of the last print to a file: the documents folder is offered again.
void ForgetPrintFileFolder();

// The printer set-up dialog (printer, paper, copies, pages); false when cancelled. Without a
// handler it counts as cancelled. A PDF printer without a file is offered one in PrintFileFolder.
using PrintDialogHandler = std::function<bool(QPrinter& printer)>;
bool ShowPrintDialog(QPrinter& printer);
void SetPrintDialogHandler(PrintDialogHandler handler);
int PrintDialogCount();

// Readies `printer` for a job titled `documentName`. A printer already directed to a PDF file
// stays so; with a print queue the printer is used as set up, once the print system says the
// queue is there and takes jobs (else the user is told and may set up another printer or choose
// a PDF file); without one the user picks a PDF file (through ChooseFile) and the job is written
// there. False when the user cancelled.
bool PrepareOutput(QPrinter& printer, const std::string& documentName);

// How a job's pages went, as the code that drew them saw it.
enum class PrintOutcome {
    Printed,        // every page drawn, the painter ended without error
    NotStarted,     // the painter could not begin on the printer
    Failed,         // a page or the painter's end failed
    Stopped,        // dropped because the program is to end (PrintStopAsked)
    NoPageInRange,  // nothing drawn: the chosen pages are not in the document (or, all pages
                    // chosen, it has nothing to print: dropped without a word)
};

// The pages of one job as the code that draws them comes to each: which go on paper (those
// chosen in the printer set-up, and none once the program is to end or the printer refused a
// sheet), a new sheet for each after the first, and how the job went.
class PrintJobPages {
public:
    explicit PrintJobPages(QPrinter& printer);
    const PrintPageRange& Chosen() const { return FChosen; }
    // Page `page` (counted from 1, again in each copy laid out) begins: true when it is drawn.
    // Asks at each page whether the program is to end (PrintStopAsked), until it is. A job
    // dropped (or refused a sheet) before its bytes reached a file it goes straight into leaves
    // that file as it was.
    bool BeginPage(int page);
    // Dropped because the program is to end.
    bool Stopped() const { return FStopped; }
    // No later page is drawn: the job was dropped, or the printer refused a sheet.
    bool Done() const { return FStopped || FFailed; }
    // How the job went, once its painter ended (ended: without an error).
    PrintOutcome Outcome(bool ended) const;

private:
    QPrinter& FPrinter;
    PrintPageRange FChosen;
    bool FSheetUsed = false; // a page has been drawn on the job's current sheet
    bool FStopped = false;
    bool FFailed = false;
};

// The end of a job handed to the print queue `queue`, once its painter ended (printerError: the
// printer said it failed): tells the user, naming the queue, why the job did not come through (a
// stopped job goes without a word, and so does one with nothing to print when every page was
// chosen). The print system is asked whether it refused the job only after a job whose pages all
// came out. True when the job was taken.
bool EndQueueJob(const std::string& queue, PrintOutcome outcome, bool printerError, const PrintPageRange& chosen);

// One print job's output, readied as PrepareOutput does. A PDF file is written as a new file in
// its folder that replaces the old one only when the job ended without error and the file is
// whole on disk; where the user may not make a file in the folder but may write the file itself,
// the job writes it in place and is checked all the same (a full file system is no such case: the
// job fails, and the old file stays). A file written in place is cut only as the job's first
// bytes come: a job that prints nothing, or cannot start, leaves it as it was; once cut, a job
// that fails empties it and says so. A PDF file that the user picked for this job
// alone is forgotten when the job ends (the object goes), so that the next job asks for its file
// again instead of writing over this one; a file or printer set up beforehand stays.
class PrintJobOutput {
public:
    PrintJobOutput(QPrinter& printer, const std::string& documentName);
    ~PrintJobOutput();
    PrintJobOutput(const PrintJobOutput&) = delete;
    PrintJobOutput& operator=(const PrintJobOutput&) = delete;

    // False when nothing is to be printed: the user cancelled, or the file cannot be written
    // (the user has been told).
    bool Ready() const { return FReady; }
    // The PDF file the job goes to; empty for a print queue.
    const std::string& FileName() const { return FFileName; }

    // Ends the job after its painter ended: puts the file in place, or tells the user, naming
    // the file or printer and the reason, why the job did not come through whole. A stopped job
    // goes without a word, unless it had cut the file it went straight into: that is said on the
    // error output, as the program is ending. True when the job reached its file or printer.
    bool Finish(PrintOutcome outcome);

private:
    // Ends the copy and leaves nothing of the job behind; true when a file written in place had
    // been cut (it is now empty).
    bool Drop();
    void Restore();

    QPrinter& FPrinter;
    bool FReady = false;
    bool FPicked = false;
    bool FFinished = false;
    // Set back when the job ends: what the user had set up before a refused queue sent the job
    // to a PDF file instead.
    QPrinter::OutputFormat FFormatBefore = QPrinter::NativeFormat;
    QString FPrinterBefore;
    std::string FFileName;
    // The new file beside FFileName; null when the job writes the file in place (FInPlaceFd) or
    // goes to a queue.
    std::unique_ptr<ReplacementFile> FReplacement;
    int FInPlaceFd = -1;
    // What the job writes goes through this into the file.
    std::unique_ptr<PrintSink> FSink;
};

// For an end signal's handler that ends the program at once: while a job that goes straight into
// its file has cut that file, says so on the error output, naming the file. Async-signal-safe.
void SayPrintTargetCut();

// True once a job that went straight into its file was dropped because the program is to end,
// after it had cut the file (which it then emptied, and said so on the error output).
bool PrintCutByEnd();

// The name a job on `printer` goes to, as the user knows it: its PDF file (also while a job
// writes it under another name) or its print queue.
std::string PrintOutputName(const QPrinter& printer);

// True when the file open as fd is a whole PDF file: it ends in its trailer, and the
// cross-reference table the trailer points to finds every object where it says. A file whose
// writing failed part way (a full disk, a file-size limit) fails this.
bool PdfFileWhole(int fd);

} // namespace platform
