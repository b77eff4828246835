// The main window's text report command.
#include "app/Main.h"

#include <QLabel>

#include "app/MvAboutDlg.h"
#include "app/MvPropertiesDlg.h"
#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"
#include "reports/MvReporter.h"

TReportForm* TMainForm::ReportForm()
{
    // Made on first use, not at start-up: the program starts faster and the window is the same.
    return FReportForm.get([this] { return std::make_unique<TReportForm>(this); });
}

void TMainForm::ActionTextReportExecute()
{
    // A value still being typed is committed and the results brought up to date first, as the
    // report and the copy do.
    BringResultsUpToDate();
    FieldSeparator = '\t';
    ShowResults();
    TReportForm& report = *ReportForm();
    report.SetTabStops({105, 150, 190, 230, 270, 310, 350, 390, 430, 470});
    report.ClearReport();
    report.AddLine("Vantrel");
    report.AddLine("");
    if (FPropertiesForm) report.AddLine(FPropertiesForm->ProjectPropertiesText());
    report.AddLine("");
    for (int row = 1; row < Grid->RowCount(); ++row)
        report.AddLine(Grid->GetCells(0, row) + '\t' + Grid->GetCells(1, row) + '\t' + Grid->GetCells(2, row));
    report.AddLine("");
    // A line without a usable size says so and why in its row, in the units on screen.
    for (int line = 0; line < 3; ++line)
        report.AddLine(Lines[line].Caption->text() + '\t' +
                       (LineWithoutSize(line) ? "No usable size\t" + NoSizeCause(line, false) : CopyRows[line]));
    report.AddLine("");
    report.AddLine("Vantrel " + AboutBoxDlg1->Version);
    report.exec();
    ModalReturned();
}
