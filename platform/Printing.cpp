// Print queues, the printer set-up seam, and the PDF file a job goes to where there is no queue.
#include "platform/Printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cups/cups.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <thread>
#include <string_view>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/Profile.h"
#include "platform/Seams.h"

namespace platform {
namespace {
std::optional<bool> g_installedOverride;
PrintDialogHandler g_printDialog;
int g_printDialogCount = 0;
std::string g_lastPrintFolder;
PrintQueueQuery g_queueQuery;
std::function<bool()> g_stopQuery;
std::function<std::string()> g_refusalQuery;
// The PDF file each printer's job writes under another name while the job runs.
std::map<const QPrinter*, std::string> g_redirected;

// A job that goes straight into its file (its folder takes no new file) cuts the file as its first
// bytes come. From then on, a program killed before the job ends leaves the file cut, and says so
// from the signal handler: the line is made before the job starts, and only armed as the file is
// cut. The text is written only while nothing is armed.
enum CutNoticeState : int { kNoNotice, kNoticeReady, kNoticeArmed };
std::atomic<int> g_cutNoticeState{kNoNotice};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
char g_cutNotice[8192];
std::size_t g_cutNoticeLength = 0;
// A job that went straight into its file was stopped for the program's end after cutting it.
bool g_cutByEnd = false;

void PrepareCutNotice(const std::string& fileName)
{
    if (g_cutNoticeState.load() != kNoNotice) return;
    std::string text = "Vantrel: the program ended during the print to " + fileName +
                       ". Its folder takes no new file, so the print went straight into the file, which is now cut "
                       "short.\n";
    if (text.size() > sizeof g_cutNotice) text = "Vantrel: the program ended during a print that went straight into its file, which is now cut short.\n";
    std::memcpy(g_cutNotice, text.data(), text.size());
    g_cutNoticeLength = text.size();
    g_cutNoticeState.store(kNoticeReady);
}

void DropCutNotice() { g_cutNoticeState.store(kNoNotice); }

std::string PdfFileFor(const std::string& documentName)
{
    return (documentName.empty() ? std::string("Report") : documentName) + ".pdf";
}
// Keeps the folder of a file a print went to (or was set up to go to).
void RememberPrintFile(const std::string& path)
{
    if (path.empty()) return;
    g_lastPrintFolder = QFileInfo(QString::fromStdString(path)).absolutePath().toStdString();
}

// The print system's client library, loaded on first use (the one Qt's print support uses).
struct PrintSystemLibrary {
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsLastError) lastError = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsLastErrorString) lastErrorString = nullptr;

    PrintSystemLibrary()
    {
        void* lib = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        getNamedDest = reinterpret_cast<decltype(getNamedDest)>(::dlsym(lib, "cupsGetNamedDest"));
        lastError = reinterpret_cast<decltype(lastError)>(::dlsym(lib, "cupsLastError"));
        getOption = reinterpret_cast<decltype(getOption)>(::dlsym(lib, "cupsGetOption"));
        freeDests = reinterpret_cast<decltype(freeDests)>(::dlsym(lib, "cupsFreeDests"));
        lastErrorString = reinterpret_cast<decltype(lastErrorString)>(::dlsym(lib, "cupsLastErrorString"));
    }
    bool Loaded() const { return getNamedDest && lastError && getOption && freeDests; }
};

const PrintSystemLibrary& PrintSystem()
{
    static const PrintSystemLibrary cups;
    return cups;
}

// The print system's answer to the last request of this thread (its error state is kept per
// thread, and shared with Qt's use of the same library): the job's, right after its painter ended.
std::string AskJobRefusal()
{
    const PrintSystemLibrary& cups = PrintSystem();
    if (!cups.Loaded()) return {};
    if (cups.lastError() < IPP_STATUS_ERROR_BAD_REQUEST) return {};
    const char* text = cups.lastErrorString ? cups.lastErrorString() : nullptr;
    std::string why = text && *text ? std::string(text) : std::string("the print system refused it");
    while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
    return why;
}

PrintQueueState AskPrintSystem(const std::string& queue)
{
    const PrintSystemLibrary& cups = PrintSystem();
    // Without the library there are no queues of that print system to ask after: as before.
    if (!cups.Loaded()) return PrintQueueState::Ready;
    // A queue may be named with an instance of its own options: "queue/instance".
    const std::size_t slash = queue.find('/');
    const std::string name = queue.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : queue.substr(slash + 1);
    cups_dest_t* dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), instance.empty() ? nullptr : instance.c_str());
    if (!dest) {
        const ipp_status_t status = cups.lastError();
        return status == IPP_STATUS_ERROR_NOT_FOUND || status == IPP_STATUS_OK ? PrintQueueState::Missing
                                                                                : PrintQueueState::Unreachable;
    }
    const char* accepting = cups.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    const bool refuses = accepting && std::strcmp(accepting, "false") == 0;
    cups.freeDests(1, dest);
    return refuses ? PrintQueueState::NotAccepting : PrintQueueState::Ready;
}

// The PDF file dialog of a job without a print queue; false when cancelled.
bool ChoosePdfFile(QPrinter& printer, const std::string& documentName)
{
    FileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.title = "Print to PDF File";
    request.directory = PrintFileFolder();
    request.fileName = PdfFileFor(documentName);
    request.filter = "PDF file (*.pdf);;All files (*)";
    request.defaultSuffix = "pdf";
    const std::string path = ChooseFile(request);
    if (path.empty()) return false;
    RememberPrintFile(path);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    return true;
}

bool IsPdfToFile(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
}

std::string Reason(int err, PrintOutcome outcome)
{
    if (err) return std::strerror(err);
    switch (outcome) {
    case PrintOutcome::NotStarted: return "the print job could not start";
    case PrintOutcome::Printed: return "the file came out incomplete";
    default: return "the print job failed";
    }
}

// "page 4", "pages 2 to 3", "pages 2 to 3, 7".
std::string PagesText(const PrintPageRange& r)
{
    const QList<QPageRanges::Range> list = r.ranges.toRangeList();
    std::string text = list.size() == 1 && list[0].from == list[0].to ? "page " : "pages ";
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(list[i].from);
        if (list[i].to != list[i].from) text += " to " + std::to_string(list[i].to);
    }
    return text;
}

// The message of a job that did not reach its file.
std::string NotWrittenText(const std::string& fileName, int err, PrintOutcome outcome)
{
    return "The print was not written to " + fileName + ": " + Reason(err, outcome) + ".";
}

// The message of a job with no page to print; `to` names where it was to go (may be empty).
std::string NothingPrintedText(const std::string& to, const PrintPageRange& chosen)
{
    return "Nothing was printed" + to + ": " +
           (chosen.All() ? std::string("there was nothing to print.")
                         : "the document has none of the " + PagesText(chosen) + " chosen in Printer Setup.");
}

bool ReadAt(int fd, off_t at, std::size_t length, std::string& out)
{
    out.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, length - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return done == length;
}

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// Reads an unsigned number at pos (after blanks); false when there is none.
bool NumberAt(std::string_view text, std::size_t& pos, long long& value)
{
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 18)
        value = value * 10 + (text[pos++] - '0');
    return pos > start;
}

// True when an object's header "number generation obj" stands at offset.
bool ObjectAt(int fd, off_t offset, long long number)
{
    std::string head;
    ReadAt(fd, offset, 48, head);
    std::size_t pos = 0;
    long long n = 0, generation = 0;
    if (!NumberAt(head, pos, n) || n != number || !NumberAt(head, pos, generation)) return false;
    while (pos < head.size() && IsBlank(head[pos])) ++pos;
    return head.compare(pos, 3, "obj") == 0;
}

} // namespace

// Qt's PDF writer keeps a failed write as the state of its stream, and every later job of the same
// printer then writes nothing: it must never see one. The job writes into a pipe, and a thread of
// ours copies what comes into the file, keeps the first error (its errno) and drains the rest.
// Into a file written in place, the copy cuts the file only as the job's first bytes come, so a
// job that writes nothing (or cannot start) leaves it as it was.
class PrintSink {
public:
    PrintSink(int fileFd, const QPrinter& printer, bool inPlace) : FPrinter(printer)
    {
        auto state = std::make_shared<State>();
        state->inPlace = inPlace;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            FStartError = errno;
            return;
        }
        state->readFd = ends[0];
        FWriteFd = ends[1];
        state->fileFd = ::fcntl(fileFd, F_DUPFD_CLOEXEC, 0);
        if (state->fileFd < 0) {
            FStartError = errno;
            return;
        }
        // The end signals are the GUI thread's to take: the copy runs with them blocked.
        sigset_t all, before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            FThread = std::thread([state] { Copy(*state); });
        } catch (const std::system_error& e) {
            FStartError = e.code().value() ? e.code().value() : EAGAIN;
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        FState = state;
    }
    ~PrintSink() { Finish(); }
    PrintSink(const PrintSink&) = delete;
    PrintSink& operator=(const PrintSink&) = delete;

    bool Started() const { return FState && FThread.joinable(); }
    // Why the copy could not start (an errno), once Started() said no.
    int StartError() const { return FStartError ? FStartError : EIO; }
    // The name the job writes to.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(FWriteFd); }

    // After the job's painter ended: waits for the copy to end; the first error, or 0. A painter
    // still at work (an exception left it so) keeps its end of the pipe: the copy is left to end
    // with it, into its own handle of the file (cutting nothing more that it has not cut yet), and
    // the job counts as failed.
    int Finish()
    {
        if (FWriteFd >= 0) ::close(FWriteFd);
        FWriteFd = -1;
        if (!FThread.joinable()) return FState ? FState->error : EIO;
        if (FPrinter.paintingActive()) {
            int untouched = kUntouched;
            FState->phase.compare_exchange_strong(untouched, kLeft);
            FThread.detach();
            return EIO;
        }
        FThread.join();
        return FState->error;
    }

    // True when the copy has cut the file it writes in place (or was about to, when it went on
    // on its own).
    bool Cut() const { return FState && FState->phase.load() == kCut; }
    // The job is dropped: a file written in place that its bytes have not reached yet is left as
    // it was (what still comes is drained).
    void LeaveUncut()
    {
        int untouched = kUntouched;
        if (FState) FState->phase.compare_exchange_strong(untouched, kLeft);
    }

private:
    enum Phase : int { kUntouched, kCut, kLeft };
    struct State {
        int readFd = -1;
        int fileFd = -1;
        int error = 0;
        bool inPlace = false;
        std::atomic<int> phase{kUntouched};
        ~State()
        {
            if (readFd >= 0) ::close(readFd);
            if (fileFd >= 0) ::close(fileFd);
        }
    };
    // Cuts a file written in place before its first bytes; false when it must not be written.
    static bool CutOnce(State& state)
    {
        if (!state.inPlace || state.phase.load() == kCut) return true;
        int untouched = kUntouched;
        if (!state.phase.compare_exchange_strong(untouched, kCut)) return false;
        // Said before the file changes: a handler that comes after can only find it cut.
        int ready = kNoticeReady;
        g_cutNoticeState.compare_exchange_strong(ready, kNoticeArmed);
        if (::ftruncate(state.fileFd, 0) != 0 || ::lseek(state.fileFd, 0, SEEK_SET) != 0) {
            state.error = errno;
            return false;
        }
        return true;
    }
    static void Copy(State& state)
    {
        static constexpr std::size_t kChunk = 64 * 1024;
        std::unique_ptr<char[]> buffer(new char[kChunk]);
        for (;;) {
            const ssize_t n = ::read(state.readFd, buffer.get(), kChunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (state.error == 0 && !CutOnce(state) && state.error == 0) state.error = ECANCELED;
            for (ssize_t done = 0; done < n && state.error == 0;) {
                const ssize_t w = ::write(state.fileFd, buffer.get() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) state.error = w < 0 ? errno : EIO;
                else done += w;
            }
        }
    }

    const QPrinter& FPrinter;
    std::shared_ptr<State> FState;
    int FWriteFd = -1;
    int FStartError = 0;
    std::thread FThread;
};

namespace {
// The copies of jobs written in place, by printer, while the jobs run.
std::map<const QPrinter*, PrintSink*> g_inPlaceCopies;

// The job on `printer` is dropped: a file it would write in place is not cut any more.
void LeaveUncut(const QPrinter& printer)
{
    const auto it = g_inPlaceCopies.find(&printer);
    if (it != g_inPlaceCopies.end()) it->second->LeaveUncut();
}
} // namespace

std::string PrintFileFolder()
{
    if (!g_lastPrintFolder.empty() && QFileInfo(QString::fromStdString(g_lastPrintFolder)).isDir()) return g_lastPrintFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
    return QDir::homePath().toStdString();
}

void ForgetPrintFileFolder() { g_lastPrintFolder.clear(); }

bool PrinterInstalled()
{
    if (g_installedOverride) return *g_installedOverride;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void SetPrinterInstalledOverride(std::optional<bool> installed) { g_installedOverride = installed; }

PrintQueueState QueryPrintQueue(const std::string& queue)
{
    return g_queueQuery ? g_queueQuery(queue) : AskPrintSystem(queue);
}

void SetPrintQueueQuery(PrintQueueQuery query) { g_queueQuery = std::move(query); }

std::string PrintJobRefusal() { return g_refusalQuery ? g_refusalQuery() : AskJobRefusal(); }

void SetPrintJobRefusalQuery(std::function<std::string()> query) { g_refusalQuery = std::move(query); }

bool PrintStopAsked() { return g_stopQuery && g_stopQuery(); }

void SetPrintStopQuery(std::function<bool()> query) { g_stopQuery = std::move(query); }

PrintPageRange PagesToPrint(const QPrinter& printer)
{
    PrintPageRange range;
    if (printer.printRange() == QPrinter::PageRange) range.ranges = printer.pageRanges();
    return range;
}

PrintJobPages::PrintJobPages(QPrinter& printer) : FPrinter(printer), FChosen(PagesToPrint(printer)) {}

bool PrintJobPages::BeginPage(int page)
{
    if (!FStopped && PrintStopAsked()) {
        FStopped = true;
        LeaveUncut(FPrinter);
    }
    const bool drawn = !Done() && FChosen.Contains(page);
    // The job's first sheet comes with its start; a later page needs a new one.
    if (drawn && FSheetUsed && !FPrinter.newPage()) {
        FFailed = true;
        LeaveUncut(FPrinter);
        return false;
    }
    FSheetUsed = FSheetUsed || drawn;
    return drawn;
}

PrintOutcome PrintJobPages::Outcome(bool ended) const
{
    if (FStopped) return PrintOutcome::Stopped;
    if (!FSheetUsed) return PrintOutcome::NoPageInRange;
    return FFailed || !ended ? PrintOutcome::Failed : PrintOutcome::Printed;
}

bool ShowPrintDialog(QPrinter& printer)
{
    ++g_printDialogCount;
    // A printer that writes PDF files offers its file where the other print-to-file dialogs
    // would, not in whatever folder the program was started from.
    const bool suggested = printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty();
    if (suggested)
        printer.setOutputFileName(
            QDir(QString::fromStdString(PrintFileFolder())).filePath(QString::fromStdString(PdfFileFor(printer.docName().toStdString()))));
    const bool accepted = g_printDialog ? g_printDialog(printer) : false;
    if (!accepted && suggested) printer.setOutputFileName(QString());
    if (accepted && printer.outputFormat() == QPrinter::PdfFormat) RememberPrintFile(printer.outputFileName().toStdString());
    return accepted;
}

void SetPrintDialogHandler(PrintDialogHandler handler) { g_printDialog = std::move(handler); }
int PrintDialogCount() { return g_printDialogCount; }

QueueDecision CheckPrintQueue(const std::string& queue)
{
    if (queue.empty()) return QueueDecision::Print;
    const PrintQueueState state = QueryPrintQueue(queue);
    std::string why;
    switch (state) {
    case PrintQueueState::Ready: return QueueDecision::Print;
    case PrintQueueState::NotAccepting: why = "The printer \"" + queue + "\" does not accept print jobs now."; break;
    case PrintQueueState::Missing: why = "There is no printer \"" + queue + "\" any more."; break;
    case PrintQueueState::Unreachable:
        why = "The print system does not answer: the printer \"" + queue + "\" cannot take the job.";
        break;
    }
    MessageRequest request;
    request.title = "Print";
    request.text = why + "\n\nChoose another printer in Printer Setup (Yes), print to a PDF file (No), or do not "
                         "print (Cancel)?";
    request.icon = MsgIcon::Warning;
    request.buttons = mbYesNoCancel;
    switch (ShowMessage(request)) {
    case mrYes: return QueueDecision::PrinterSetup;
    case mrNo: return QueueDecision::PdfFile;
    default: return QueueDecision::Cancel;
    }
}

namespace {
// PrepareOutput; picked tells whether the user picked a PDF file for this job alone (a choice in
// the printer set-up is a set-up that stays).
bool PrepareJob(QPrinter& printer, const std::string& documentName, bool& picked)
{
    picked = false;
    printer.setDocName(QString::fromStdString(documentName));
    for (;;) {
        if (IsPdfToFile(printer)) return true;
        if (!PrinterInstalled() || printer.outputFormat() != QPrinter::NativeFormat) break;
        switch (CheckPrintQueue(printer.printerName().toStdString())) {
        case QueueDecision::Print: return true;
        case QueueDecision::PrinterSetup:
            if (!ShowPrintDialog(printer)) return false;
            continue;
        case QueueDecision::PdfFile: return picked = ChoosePdfFile(printer, documentName);
        case QueueDecision::Cancel: return false;
        }
    }
    return picked = ChoosePdfFile(printer, documentName);
}
} // namespace

bool PrepareOutput(QPrinter& printer, const std::string& documentName)
{
    bool picked = false;
    return PrepareJob(printer, documentName, picked);
}

PrintJobOutput::PrintJobOutput(QPrinter& printer, const std::string& documentName)
    : FPrinter(printer), FFormatBefore(printer.outputFormat()), FPrinterBefore(printer.printerName())
{
    FReady = PrepareJob(printer, documentName, FPicked);
    if (!FReady) return;
    if (printer.outputFormat() != QPrinter::PdfFormat) return;
    FFileName = printer.outputFileName().toStdString();
    // The job cannot start: said, and nothing of it left; the file is as it was.
    const auto refuse = [this](int err) {
        FReady = false;
        FFinished = true;
        Drop();
        std::string why = Reason(err, PrintOutcome::NotStarted);
        struct stat st{};
        const bool plain = ::stat(FFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        // Something that is no file (a device, a pipe) is said as the start says it.
        if (err == EINVAL && !plain) {
            const std::string unreadable = WhyUnreadable(FFileName);
            if (!unreadable.empty()) why = unreadable;
        }
        std::string text = "The print was not written to " + FFileName + ": " + why + ".";
        if (plain) text += "\nThe file there is as it was.";
        ShowMessage(text, "Vantrel", MsgIcon::Error);
        Restore();
    };
    int fd = -1;
    FReplacement = std::make_unique<ReplacementFile>(FFileName);
    if (FReplacement->Open()) {
        fd = FReplacement->Descriptor();
    } else {
        int err = errno;
        FReplacement.reset();
        // The folder refuses a new file beside it: the file itself, where it may be written (never
        // through a link that the replacement refused). Not on a full file system: there the old
        // file would only be cut short. It is cut only as the job's first bytes come.
        struct stat st{};
        if ((err == EACCES || err == EPERM) && ::lstat(FFileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            fd = FInPlaceFd = ::open(FFileName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0) {
                err = errno;
            } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                // Something else put under the name since it was looked at.
                err = EINVAL;
                ::close(FInPlaceFd);
                fd = FInPlaceFd = -1;
            }
        }
        if (fd < 0) {
            refuse(err);
            return;
        }
        PrepareCutNotice(FFileName);
    }
    FSink = std::make_unique<PrintSink>(fd, printer, FInPlaceFd >= 0);
    if (!FSink->Started()) {
        refuse(FSink->StartError());
        return;
    }
    printer.setOutputFileName(QString::fromStdString(FSink->Path()));
    g_redirected[&printer] = FFileName;
    if (FInPlaceFd >= 0) g_inPlaceCopies[&printer] = FSink.get();
}

PrintJobOutput::~PrintJobOutput()
{
    // A job left without its end (an exception) leaves nothing behind.
    Drop();
    Restore();
}

bool PrintJobOutput::Drop()
{
    // The copy's own handle goes too: an unfinished new file must not keep its room taken while
    // the user reads why (on a full disk).
    if (FSink) FSink->Finish();
    const bool cut = FSink && FSink->Cut();
    const auto copy = g_inPlaceCopies.find(&FPrinter);
    if (copy != g_inPlaceCopies.end() && copy->second == FSink.get()) g_inPlaceCopies.erase(copy);
    FSink.reset();
    if (FReplacement) FReplacement->Drop();
    if (FInPlaceFd >= 0) {
        // Written in place and cut: what is there is no whole print, and an empty file says so
        // plainly. A file the job never wrote to is as it was.
        if (cut) (void)!::ftruncate(FInPlaceFd, 0);
        ::close(FInPlaceFd);
        FInPlaceFd = -1;
        DropCutNotice();
    }
    return cut;
}

void PrintJobOutput::Restore()
{
    if (g_redirected.erase(&FPrinter) > 0) FPrinter.setOutputFileName(QString::fromStdString(FFileName));
    if (!FPicked) return;
    FPicked = false;
    FPrinter.setOutputFileName(QString());
    // A print queue refused, and this job went to a PDF file instead: the next job goes to the
    // queue the user had set up (and is checked again). A queue that is gone is not replaced by
    // another unasked: the next job asks for its file, until a printer is chosen in the set-up.
    if (FFormatBefore != QPrinter::NativeFormat || FPrinterBefore.isEmpty()) return;
    if (QPrinterInfo::printerInfo(FPrinterBefore).isNull()) {
        // Qt turns a printer without a file name to a queue of its own choice.
        FPrinter.setOutputFormat(QPrinter::PdfFormat);
        return;
    }
    FPrinter.setOutputFormat(QPrinter::NativeFormat);
    FPrinter.setPrinterName(FPrinterBefore);
}

bool EndQueueJob(const std::string& queueName, PrintOutcome outcome, bool printerError, const PrintPageRange& chosen)
{
    const std::string queue = '"' + queueName + '"';
    if (outcome == PrintOutcome::Stopped) return false;
    if (outcome == PrintOutcome::NoPageInRange) {
        if (!chosen.All()) ShowMessage(NothingPrintedText("", chosen), "Vantrel", MsgIcon::Warning);
        return false;
    }
    if (outcome == PrintOutcome::NotStarted) {
        ShowMessage("Printer error: the print job could not be started on the printer " + queue + ".", "Vantrel",
                    MsgIcon::Error);
        return false;
    }
    if (outcome == PrintOutcome::Failed || printerError) {
        ShowMessage("Printer error: the printer " + queue + " reported a failure; the job may not have been printed whole.",
                    "Vantrel", MsgIcon::Error);
        return false;
    }
    // Asked right after the painter ended, before any other request of this thread.
    const std::string refusal = PrintJobRefusal();
    if (!refusal.empty()) {
        ShowMessage("Printer error: the printer " + queue + " did not take the job (" + refusal +
                        "), so nothing was printed. Choose another printer in Printer Setup, or print to a PDF file.",
                    "Vantrel", MsgIcon::Error);
        return false;
    }
    return true;
}

bool PrintJobOutput::Finish(PrintOutcome outcome)
{
    if (FFinished || !FReady) return false;
    FFinished = true;
    struct RestoreAtEnd {
        PrintJobOutput& job;
        ~RestoreAtEnd() { job.Restore(); }
    } restoreAtEnd{*this};

    if (FFileName.empty())
        return EndQueueJob(FPrinter.printerName().toStdString(), outcome, FPrinter.printerState() == QPrinter::Error,
                           PagesToPrint(FPrinter));

    const bool existed = [this] {
        struct stat st{};
        return ::stat(FFileName.c_str(), &st) == 0;
    }();
    const bool inPlace = FInPlaceFd >= 0;
    int err = FSink ? FSink->Finish() : EIO;
    bool whole = false;
    if (outcome == PrintOutcome::Printed && err == 0) {
        // The copy took every byte; the writer's own view of its file is checked as well.
        const int fd = FReplacement ? FReplacement->Descriptor() : FInPlaceFd;
        whole = PdfFileWhole(fd);
        if (whole && (FReplacement ? !FReplacement->Commit() : ::fsync(fd) != 0)) {
            whole = false;
            err = errno;
        }
    }
    if (whole) {
        if (inPlace) {
            ::close(FInPlaceFd);
            DropCutNotice();
        }
        FInPlaceFd = -1;
        return true;
    }
    const bool cut = Drop();
    const std::string emptied =
        "Its folder takes no new file, so the print went straight into the file, which is now empty.";
    if (outcome == PrintOutcome::Stopped) {
        // The program is ending: no one reads a message box now, and the file is gone.
        if (cut) {
            g_cutByEnd = true;
            std::fprintf(stderr, "Vantrel: the print to %s was stopped as the program ends. %s\n", FFileName.c_str(),
                         emptied.c_str());
            std::fflush(stderr);
        }
        return false;
    }
    std::string text;
    if (outcome == PrintOutcome::NoPageInRange) {
        const PrintPageRange chosen = PagesToPrint(FPrinter);
        // Nothing to print at all goes without a word, unless the old file is gone for it.
        if (chosen.All() && !cut) return false;
        text = NothingPrintedText(" to " + FFileName, chosen);
    } else {
        text = NotWrittenText(FFileName, err, outcome);
    }
    if (cut)
        text += "\n" + emptied;
    else
        text += inPlace || existed ? "\nThe file there is as it was." : "\nNo file was made.";
    ShowMessage(text, "Vantrel", MsgIcon::Error);
    return false;
}

void SayPrintTargetCut()
{
    if (g_cutNoticeState.load() != kNoticeArmed) return;
    const char* text = g_cutNotice;
    std::size_t left = g_cutNoticeLength;
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

bool PrintCutByEnd() { return g_cutByEnd; }

std::string PrintOutputName(const QPrinter& printer)
{
    const auto it = g_redirected.find(&printer);
    if (it != g_redirected.end()) return it->second;
    if (printer.outputFormat() == QPrinter::PdfFormat) return printer.outputFileName().toStdString();
    return printer.printerName().toStdString();
}

bool PdfFileWhole(int fd)
{
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 32) return false;
    const off_t size = st.st_size;
    std::string head;
    if (!ReadAt(fd, 0, 5, head) || head != "%PDF-") return false;
    // The end: "startxref", the table's offset, "%%EOF", perhaps a line break.
    const off_t tailAt = size > 1024 ? size - 1024 : 0;
    std::string tail;
    if (!ReadAt(fd, tailAt, static_cast<std::size_t>(size - tailAt), tail)) return false;
    std::size_t end = tail.size();
    while (end > 0 && IsBlank(tail[end - 1])) --end;
    if (end < 5 || tail.compare(end - 5, 5, "%%EOF") != 0) return false;
    const std::size_t start = tail.rfind("startxref", end - 5);
    if (start == std::string::npos) return false;
    std::size_t pos = start + 9;
    long long table = 0;
    if (!NumberAt(tail, pos, table) || table <= 0 || table >= size) return false;
    // The table runs from its offset to the trailer.
    std::string xref;
    if (!ReadAt(fd, static_cast<off_t>(table), static_cast<std::size_t>(size - table), xref)) return false;
    if (xref.compare(0, 4, "xref") != 0) {
        // A cross-reference stream: an object of its own.
        pos = 0;
        long long number = 0;
        return NumberAt(xref, pos, number) && ObjectAt(fd, static_cast<off_t>(table), number);
    }
    pos = 4;
    for (;;) {
        while (pos < xref.size() && IsBlank(xref[pos])) ++pos;
        if (xref.compare(pos, 7, "trailer") == 0) return true;
        long long first = 0, count = 0;
        if (!NumberAt(xref, pos, first) || !NumberAt(xref, pos, count)) return false;
        for (long long i = 0; i < count; ++i) {
            long long offset = 0, generation = 0;
            if (!NumberAt(xref, pos, offset) || !NumberAt(xref, pos, generation)) return false;
            while (pos < xref.size() && IsBlank(xref[pos])) ++pos;
            if (pos >= xref.size()) return false;
            const char kind = xref[pos++];
            if (kind == 'n' && (offset >= table || !ObjectAt(fd, static_cast<off_t>(offset), first + i))) return false;
            if (kind != 'n' && kind != 'f') return false;
        }
    }
}

} // namespace platform
