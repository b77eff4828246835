// Prints a file from the INI window into a PDF file, in a process of its own so that the fonts
// it finds follow the fontconfig set-up it was started with.
//   print_pdf_child FILE PDF DPI LINENUMBERS
// DPI 0: no printer, the fixed page; else a printer at DPI directed to PDF. Writes the family the
// editor's font resolved to on standard output.
#include <QApplication>
#include <QFontInfo>
#include <QPrinter>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inipad/MvIniPad.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s FILE PDF DPI LINENUMBERS\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1], pdf = argv[2];
    const int dpi = std::atoi(argv[3]);
    const bool lineNumbers = std::string(argv[4]) == "1";
    QApplication app(argc, argv);

    TIniPadForm form(nullptr, file);
    form.CodeEditPrint1.LineNumbers = lineNumbers;
    if (dpi > 0) {
        platform::SetPrinterInstalledOverride(true);
        QPrinter& printer = form.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setResolution(dpi);
    } else {
        platform::SetPrinterInstalledOverride(false);
        platform::SetFileDialogHandler([&pdf](const platform::FileDialogRequest&) { return pdf; });
    }
    form.FilePrint1Execute();
    std::printf("%s\n", QFontInfo(form.CodeEditPrint1.Font()).family().toStdString().c_str());
    return 0;
}
