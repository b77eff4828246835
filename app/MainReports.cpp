// The main window's output commands: the clipboard copy, the graphic report and its body.
#include "app/Main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <QDateEdit>
#include <QPlainTextEdit>
#include <string>

#include "app/AppSettings.h"
#include "app/MvAboutDlg.h"
#include "app/MvPropertiesDlg.h"
#include "engine/VtCalc.h"
#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"
#include "foundation/MvRegistryTools.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"

void TMainForm::BuildCopyRow(int line)
{
    const LineControls& c = Lines[line];
    const QStringList pieces = {c.Inch->text() + '"', c.mm->text() + "mm", dTLabel->text(), c.dt->text(),
                                dPLabel->text(),      c.dp->text(),        VLabel->text(),  c.v->text()};
    CopyRows[line] = pieces.join(FieldSeparator);
}

void TMainForm::ActionCopyExecute()
{
    // A value still being typed is committed first and the results are brought up to date: what
    // the screen shows is what is copied.
    BringResultsUpToDate();
    FieldSeparator = ',';
    ShowResults();
    QString rows;
    for (int row = 1; row < Grid->RowCount(); ++row)
        rows += Grid->GetCells(0, row) + ',' + Grid->GetCells(1, row) + ',' + Grid->GetCells(2, row) + "\r\n";
    QStringList lines;
    for (int line = 0; line < 3; ++line)
        lines << '"' + Lines[line].Caption->text() + "\"," + CopyRows[line];
    QGuiApplication::clipboard()->setText("Vantrel\r\n\r\n" + rows + "\r\n" + lines.join("\r\n"));
}

void TMainForm::ActionPrintExecute()
{
    BringResultsUpToDate();
    TStdReport& report = StdReport();
    const QString project = FPropertiesForm ? FPropertiesForm->edProjectName->text() : QString();
    report.InitReport([this] { ReportBody(); }, {"Morvane Vantrel"}, {project}, true);
    report.OnProjectLines = [this] {
        TProjectLines lines;
        if (FPropertiesForm) {
            lines.Date = FPropertiesForm->edDate->date();
            lines.Number = FPropertiesForm->edProjectNumber->text();
            const QString comments = FPropertiesForm->edDescription->toPlainText();
            if (!comments.isEmpty()) lines.Comments = comments.split('\n');
        }
        return lines;
    };
    const std::string dir = app::ExeDir();
    report.LoadLetterhead(dir + "letterhead.txt", dir + "reportlogo.gif", false, 4, 4, QString(), QString());
    {
        // The preview lays the report out again after each of its own dialogs; the results it
        // prints must stand until it closes.
        ++FReportOpen;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{FReportOpen};
        report.ShowReport();
    }
    ModalReturned();
}

void TMainForm::ReportBody()
{
    TStdReport& report = StdReport();
    report.NewLine();
    report.WriteHeading("Input", fsBold, 0);
    for (int row = 1; row < Grid->RowCount(); ++row)
        report.WriteValueLine(Grid->GetCells(0, row), Grid->GetCells(1, row), Grid->GetCells(2, row), 0, 0, false);
    report.NewLine();
    ReportLineSection(0, "Suction Line");
    ReportLineSection(1, "Liquid Line");
    ReportLineSection(2, "Discharge Line");
    WriteReportFooter(true, AboutBoxDlg1->Version);
}

void TMainForm::ReportLineSection(int line, const QString& title)
{
    const int state = FLineStates[line];
    TStdReport& report = StdReport();
    // A line the solve found no usable size for was asked for: the paper says so and why.
    if (LineWithoutSize(line)) {
        report.WriteHeading(title, fsBold, 0);
        report.WriteValueLine("No usable size", NoSizeCause(line, true), QString(), 0, 0, false);
        report.NewLine();
        return;
    }
    // A line that is not solved, or whose solve failed, has nothing to report: no heading over
    // an empty value and no range warning judged on a result that is not there.
    if (state == lsNotSolved || !engine::IsLineResultValid(line)) return;
    report.WriteHeading(title, fsBold, 0);
    std::string text;
    engine::FormatLineResult(line, Metric2->isChecked(), text);
    report.WriteValueLine(state == lsAuto ? "Nominal selection" : "Manual selection", QString::fromStdString(text),
                          QString(), 0, 0, false);
    bool dtBad = false, dpBad = false, vBad = false;
    engine::CheckLineLimits(line, dtBad, dpBad, vBad);
    if (dtBad || dpBad || vBad) {
        QString warning = "Range Warning: ";
        if (dtBad) warning += "dt. ";
        if (dpBad) warning += "dp. ";
        if (vBad) warning += "v. ";
        report.WriteValueLine(warning, QString(), QString(), 0, -1, false);
    }
    report.NewLine();
}
