// Print queues, the printer set-up seam, and the PDF file a job goes to where there is no queue.
#include "platform/Printing.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "platform/Dialogs.h"

namespace platform {
namespace {
std::optional<bool> g_installedOverride;
PrintDialogHandler g_printDialog;
int g_printDialogCount = 0;
std::string g_lastPrintFolder;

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

bool PrepareOutput(QPrinter& printer, const std::string& documentName)
{
    printer.setDocName(QString::fromStdString(documentName));
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) return true;
    if (PrinterInstalled() && printer.outputFormat() == QPrinter::NativeFormat) return true;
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

PrintJobOutput::PrintJobOutput(QPrinter& printer, const std::string& documentName) : FPrinter(printer)
{
    const bool toFileBefore = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    FReady = PrepareOutput(printer, documentName);
    FPicked = FReady && !toFileBefore && printer.outputFormat() == QPrinter::PdfFormat;
}

PrintJobOutput::~PrintJobOutput()
{
    if (FPicked) FPrinter.setOutputFileName(QString());
}

} // namespace platform
