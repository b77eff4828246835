// The main window's output commands: the clipboard copy, the graphic report and its body.
#include "app/Main.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"

void TMainForm::BuildCopyRow(int line)
{
    const LineControls& c = Lines[line];
    const QStringList pieces = {c.Inch->text() + '"', c.mm->text() + "mm", dTLabel->text(), c.dt->text(),
                                dPLabel->text(),      c.dp->text(),        VLabel->text(),  c.v->text()};
    CopyRows[line] = pieces.join(FieldSeparator);
}

void TMainForm::ActionCopyExecute()
{
    // A value still being typed is committed first: what the screen shows is what is copied.
    Grid->commitEdit();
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
