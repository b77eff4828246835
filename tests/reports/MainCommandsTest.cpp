// The main window's clipboard copy and graphic report commands, end to end.
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

#include "engine/VtCalc.h"

namespace {

QString Clipboard() { return QGuiApplication::clipboard()->text(); }

const char* const kInputRows =
    "Refrigerant,R22,\r\n"
    "Cooling duty,12.000,kW\r\n"
    "Evaporating,5.0,\u00b0C\r\n"
    "Condensing,47.0,\u00b0C\r\n"
    "Superheat,7.5,\u00b0C\r\n"
    "Sub-cooling,5.0,\u00b0C\r\n"
    "Suction length,10.0,m\r\n"
    "Liquid length,10.0,m\r\n"
    "Discharge length,1.0,m\r\n";

// The last three lines of a copied text.
QStringList LineRows(const QString& text) { return text.split("\r\n").mid(12); }

} // namespace

using MainCommandsTest = AppFixture;

TEST_F(MainCommandsTest, CopyOfTheWorkedExample)
{
    Start();
    ASSERT_TRUE(Form()->ActionCopy->isEnabled());
    Form()->ActionSolveExecute();
    Form()->ActionCopy->trigger();
    const QString expected = QString("Vantrel\r\n\r\n") + kInputRows + "\r\n" +
                             "\"Suction (auto)\",3/4\",18mm,dT,\u00b0C,1.0,dP,kPa,17.9,V,m/s,13.4\r\n"
                             "\"Liquid (auto)\",3/8\",10mm,dT,\u00b0C,0.5,dP,kPa,22.6,V,m/s,1.3\r\n"
                             "\"Discharge (auto)\",3/8\",10mm,dT,\u00b0C,0.7,dP,kPa,30.5,V,m/s,22.9";
    EXPECT_EQ(Clipboard().toStdString(), expected.toStdString());
}

TEST_F(MainCommandsTest, CopyRowsFollowTheColumnUnits)
{
    Start();
    Form()->ActionSolveExecute();
    struct Case {
        const char* name;
        std::function<void(TMainForm&)> act;
        QStringList headers; // the three captions as they stand in each copy row
    };
    const Case cases[] = {
        {"imperial", [](TMainForm& f) { f.Imperial1Click(); }, {"dT,\u00b0F", "dP,Psi", "V,fpm"}},
        {"velocity only", [](TMainForm& f) { f.Metric1Click(); f.VLabelClick(); }, {"dT,\u00b0C", "dP,kPa", "V,fpm"}},
        {"metric", [](TMainForm& f) { f.Metric1Click(); }, {"dT,\u00b0C", "dP,kPa", "V,m/s"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act(*Form());
        Form()->ActionSolveExecute();
        Form()->ActionCopyExecute();
        const QStringList rows = LineRows(Clipboard());
        ASSERT_EQ(rows.size(), 3);
        for (int line = 0; line < 3; ++line) {
            const QStringList fields = rows[line].split(',');
            // The quoted caption, then eleven fields.
            ASSERT_EQ(fields.size(), 12) << rows[line].toStdString();
            EXPECT_EQ(fields[3] + ',' + fields[4], c.headers[0]);
            EXPECT_EQ(fields[6] + ',' + fields[7], c.headers[1]);
            EXPECT_EQ(fields[9] + ',' + fields[10], c.headers[2]);
            // The values are the ones on screen.
            EXPECT_EQ(fields[5], Form()->Lines[line].dt->text());
            EXPECT_EQ(fields[8], Form()->Lines[line].dp->text());
            EXPECT_EQ(fields[11], Form()->Lines[line].v->text());
        }
    }
}

TEST_F(MainCommandsTest, CopyWithoutAStandingSolveHasNoValues)
{
    Start();
    Form()->ActionCopyExecute();
    // No sizing yet: the screen shows "***" and the copy rows are empty rather than zeros that
    // would read as a result.
    EXPECT_EQ(LineRows(Clipboard()),
              QStringList({"\"Suction (no selection)\",", "\"Liquid (no selection)\",", "\"Discharge (no selection)\","}));
    Form()->ActionSolveExecute();
    Enter(3, 2.0); // an input change: the results no longer stand
    Form()->ActionCopyExecute();
    EXPECT_EQ(LineRows(Clipboard())[0], "\"Suction (no selection)\",");
    EXPECT_TRUE(Clipboard().contains("Evaporating,2.0,\u00b0C\r\n"));
}

TEST_F(MainCommandsTest, CopyTakesTheValueBeingTyped)
{
    Start();
    Form()->ActionSolveExecute();
    QApplication::setActiveWindow(Form());
    Form()->Grid->setFocus();
    Form()->Grid->FocusCell(1, 2, true);
    QTest::keyClicks(Form()->Grid, "20");
    ASSERT_TRUE(Form()->Grid->EditorMode());
    Form()->ActionCopy->trigger();
    EXPECT_FALSE(Form()->Grid->EditorMode());
    EXPECT_DOUBLE_EQ(engine::Duty, 20.0);
    EXPECT_TRUE(Clipboard().contains("Cooling duty,20.000,kW\r\n")) << Clipboard().toStdString();
    // The results belonged to the old duty.
    EXPECT_EQ(LineRows(Clipboard())[0], "\"Suction (no selection)\",");
}

TEST_F(MainCommandsTest, CopyRowsUseTheSeparatorInForce)
{
    Start();
    Form()->ActionSolveExecute();
    Form()->FieldSeparator = '\t';
    Form()->ShowResults();
    EXPECT_EQ(Form()->CopyRows[0].toStdString(), "3/4\"\t18mm\tdT,\u00b0C\t1.0\tdP,kPa\t17.9\tV,m/s\t13.4");
    // The copy command goes back to commas before it rebuilds the rows.
    Form()->ActionCopyExecute();
    EXPECT_EQ(Form()->FieldSeparator, QChar(','));
    EXPECT_EQ(LineRows(Clipboard())[0].toStdString(), "\"Suction (auto)\",3/4\",18mm,dT,\u00b0C,1.0,dP,kPa,17.9,V,m/s,13.4");
}
