// The printer set-up dialog as the program shows it: what its button says and where its file goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include "app/AppMain.h"
#include "platform/Printing.h"

TEST(PrinterSetupDialog, ItsButtonSaysItSetsUpAndItOffersItsFileInThePrintFolder)
{
    InstallGuiSeams();
    platform::ForgetPrintFileFolder();
    QPrinter printer(QPrinter::HighResolution);
    ASSERT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    printer.setDocName("Morvane Vantrel");
    QString title, button, file;
    bool seen = false;
    // ShowPrintDialog blocks in the dialog's own loop, so this timer polls every 20 ms from inside
    // it, reads the title, the OK button's text and the file field, then rejects the dialog.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        // Until the dialog is the active modal widget, a tick does nothing and waits for the next
        // one.
        if (!dialog) return;
        seen = true;
        title = dialog->windowTitle();
        if (auto* box = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) button = ok->text();
        if (auto* name = dialog->findChild<QLineEdit*>("filename")) file = name->text();
        dialog->reject();
    });
    look.start(20);
    // The rejected dialog makes ShowPrintDialog return false, which lets the loop end and the
    // checks run.
    EXPECT_FALSE(platform::ShowPrintDialog(printer));
    look.stop();
    ASSERT_TRUE(seen);
    EXPECT_EQ(title, "Printer Setup");
    EXPECT_EQ(button, "&Set Up");
    // The offered file must sit in the print-file folder, with the document name plus ".pdf" as
    // its name.
    EXPECT_EQ(QFileInfo(file).absolutePath().toStdString(), platform::PrintFileFolder()) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).fileName(), "Morvane Vantrel.pdf");
    // Cancelled: the printer keeps no file.
    EXPECT_TRUE(printer.outputFileName().isEmpty());
}
