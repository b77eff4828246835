// Print queues, the printer set-up seam, and the PDF file a job goes to where there is no queue.
#include "platform/Printing.h"

#include <QPrinterInfo>

#include "platform/Dialogs.h"

namespace platform {
namespace {
std::optional<bool> g_installedOverride;
PrintDialogHandler g_printDialog;
int g_printDialogCount = 0;
} // namespace

bool PrinterInstalled()
{
    if (g_installedOverride) return *g_installedOverride;
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void SetPrinterInstalledOverride(std::optional<bool> installed) { g_installedOverride = installed; }

bool ShowPrintDialog(QPrinter& printer)
{
    ++g_printDialogCount;
    return g_printDialog ? g_printDialog(printer) : false;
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
    request.fileName = (documentName.empty() ? std::string("Report") : documentName) + ".pdf";
    request.filter = "PDF file (*.pdf);;All files (*)";
    request.defaultSuffix = "pdf";
    const std::string path = ChooseFile(request);
    if (path.empty()) return false;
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
