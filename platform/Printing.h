#pragma once
// The printer stand-in: which print queues exist, the printer set-up dialog as a seam, and the
// PDF fall-back that keeps printing possible on a machine without print queues.
#include <QPrinter>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// True when the system has at least one print queue. Tests may pin the answer.
bool PrinterInstalled();
void SetPrinterInstalledOverride(std::optional<bool> installed);

// The folder every print-to-file dialog opens in: the folder the last print to a file went to,
// else the user's documents folder, else the home folder; never the program's folder.
std::string PrintFileFolder();
// Drops the folder of the last print to a file: the documents folder is offered again.
void ForgetPrintFileFolder();

// The printer set-up dialog (printer, paper, copies); false when cancelled. Without a handler
// it counts as cancelled. A PDF printer without a file is offered one in PrintFileFolder.
using PrintDialogHandler = std::function<bool(QPrinter& printer)>;
bool ShowPrintDialog(QPrinter& printer);
void SetPrintDialogHandler(PrintDialogHandler handler);
int PrintDialogCount();

// Readies `printer` for a job titled `documentName`. A printer already directed to a PDF file
// stays so; with a print queue the printer is used as set up; without one the user picks a PDF
// file (through ChooseFile) and the job is written there. False when the user cancelled.
bool PrepareOutput(QPrinter& printer, const std::string& documentName);

// One print job's output, readied as PrepareOutput does. A PDF file that the user picked for this
// job alone is forgotten when the job ends (the object goes), so that the next job asks for its
// file again instead of writing over this one; a file set up beforehand stays.
class PrintJobOutput {
public:
    PrintJobOutput(QPrinter& printer, const std::string& documentName);
    ~PrintJobOutput();
    PrintJobOutput(const PrintJobOutput&) = delete;
    PrintJobOutput& operator=(const PrintJobOutput&) = delete;

    // False when the user cancelled: nothing is to be printed.
    bool Ready() const { return FReady; }

private:
    QPrinter& FPrinter;
    bool FReady = false;
    bool FPicked = false;
};

} // namespace platform
