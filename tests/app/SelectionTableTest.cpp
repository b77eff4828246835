// The selection table: its command on the main window, its three lists in metric and imperial
// units, the status text of a selected row.
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <string>

#include "app/SelectionTable.h"
#include "app/UpDown.h"
#include "engine/MvConv.h"
#include "engine/MvRefrig.h"
#include "engine/VtCommon.h"
#include "foundation/MvFormat.h"

namespace {

QStringList Column(const QTableWidget* view, int col)
{
    QStringList texts;
    for (int row = 0; row < view->rowCount(); ++row) texts << view->item(row, col)->text();
    return texts;
}

QStringList Captions(const QTableWidget* view)
{
    QStringList texts;
    for (int col = 0; col < view->columnCount(); ++col) texts << view->horizontalHeaderItem(col)->text();
    return texts;
}

// The sizes the engine itself judges suitable for a line, in table order (a second engine object
// under the same conditions).
QStringList SuitableSizes(int line, bool metric)
{
    engine::TVantrel v;
    v.SetConditions(12.0, 5.0, 45.0, 7.5, 5.0, 1.0, 1.0, 1.0);
    QStringList sizes;
    for (int i = 0; i < engine::StdTubeCount; ++i) {
        std::string text;
        double drop = 0;
        if (line == 0) {
            v.SetSuctionSize(i);
            v.SuctionCheckText(text);
            drop = v.SuctionDrop;
        } else if (line == 1) {
            v.SetLiquidSize(i);
            v.LiquidCheckText(text);
            drop = v.LiquidDrop;
        } else {
            v.SetDischargeSize(i);
            v.DischargeCheckText(text);
            drop = v.DischargeDrop;
        }
        if (!text.empty() || drop <= 0.0001) continue;
        const auto k = static_cast<std::size_t>(i);
        sizes << (metric ? QString::fromStdString(Format("%0.0f", engine::StdTubeMetricNom[k]))
                         : QString(engine::StdTubeImperialOD[k]));
    }
    return sizes;
}

class SelectionTable : public AppFixture {
protected:
    // The window on its own, shown (which fills it) for 12 kW, 5 °C / 45 °C, 7.5 K, 5 K.
    TSelectionForm& Shown(bool metric)
    {
        Table = std::make_unique<TSelectionForm>();
        Table->SetConditions(12.0, 5.0, 45.0, 7.5, 5.0);
        Table->Metric = metric;
        Table->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Table.get()));
        return *Table;
    }
    std::unique_ptr<TSelectionForm> Table;
};

} // namespace

TEST_F(SelectionTable, TheCommandIsThereOnlyWhileAllThreeLinesAreSolved)
{
    Start();
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
    Form()->ActionSolveExecute();
    EXPECT_TRUE(Form()->ActionTable->isEnabled());
    // A size stepped by hand is a solved line too.
    Form()->UpDownClick(1, Form()->Lines[1].UpDown->Position() + 1);
    EXPECT_EQ(Form()->LineStates()[1], lsManual);
    EXPECT_TRUE(Form()->ActionTable->isEnabled());
    Enter(2, 20.0);
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
    Form()->ActionSolveExecute();
    EXPECT_TRUE(Form()->ActionTable->isEnabled());
    Form()->ModalReturned();
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
    EXPECT_FALSE(Form()->HasSelectionForm()) << "the window is made on first use";
}

TEST_F(SelectionTable, MetricLists)
{
    TSelectionForm& form = Shown(true);
    EXPECT_EQ(form.windowTitle().toStdString(), engine::RefrigLib().DisplayName());
    EXPECT_EQ(form.PageControl1->currentIndex(), 0);
    const char* const tabs[3] = {"Suction Line", "Liquid Line", "Discharge Line"};
    const QRegularExpression formats[4] = {QRegularExpression("^\\d+$"), QRegularExpression("^\\d+\\.\\d$"),
                                           QRegularExpression("^\\d+\\.\\d{3}$"), QRegularExpression("^\\d+\\.\\d{2}$")};
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(tabs[line]);
        const QTableWidget* view = form.ListViews[static_cast<std::size_t>(line)];
        EXPECT_EQ(form.PageControl1->tabText(line), tabs[line]);
        EXPECT_EQ(Column(view, 0), SuitableSizes(line, true));
        ASSERT_GT(view->rowCount(), 0);
        EXPECT_EQ(Captions(view), (QStringList{"mm", "m/s", "KPa/m", "\u00b0C/m"}));
        for (int col = 0; col < 4; ++col)
            for (const QString& text : Column(view, col)) EXPECT_TRUE(formats[col].match(text).hasMatch()) << text.toStdString();
        EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_TRUE(view->showGrid());
    }
    // A size that fails the check has no row: the suction line's largest sizes are too slow, and
    // no suction row lies below the smallest velocity.
    const QStringList suction = Column(form.ListViews[0], 0);
    EXPECT_LT(suction.size(), engine::StdTubeCount);
    EXPECT_FALSE(suction.contains("105"));
    for (const QString& v : Column(form.ListViews[0], 1)) EXPECT_GE(v.toDouble(), 1.0);
    // Temperature drops per metre stay within each line's largest drop.
    const double maxDt[3] = {1.1, 0.6, 1.1};
    for (int line = 0; line < 3; ++line)
        for (const QString& t : Column(form.ListViews[static_cast<std::size_t>(line)], 3))
            EXPECT_LE(t.toDouble(), maxDt[line] + 0.005);
}

TEST_F(SelectionTable, ImperialLists)
{
    TSelectionForm& form = Shown(false);
    QStringList sizes;
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const QTableWidget* view = form.ListViews[static_cast<std::size_t>(line)];
        EXPECT_EQ(Column(view, 0), SuitableSizes(line, false));
        EXPECT_EQ(Captions(view), (QStringList{"Inch", "fpm", "Psi/100ft", "\u00b0F/100ft"}));
        // Whole feet per minute; the gradients per 100 ft with one decimal.
        for (const QString& v : Column(view, 1)) EXPECT_TRUE(QRegularExpression("^\\d+$").match(v).hasMatch()) << v.toStdString();
        for (int col : {2, 3})
            for (const QString& v : Column(view, col))
                EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d$").match(v).hasMatch()) << v.toStdString();
        sizes << Column(view, 0);
    }
    EXPECT_TRUE(sizes.contains("1-1/8"));
    // The same size in both systems: velocity in fpm is m/s x 196.85.
    TSelectionForm metric;
    metric.SetConditions(12.0, 5.0, 45.0, 7.5, 5.0);
    metric.show();
    const QTableWidget* m = metric.ListViews[2];
    const QTableWidget* i = form.ListViews[2];
    ASSERT_EQ(m->rowCount(), i->rowCount());
    for (int row = 0; row < m->rowCount(); ++row)
        EXPECT_NEAR(i->item(row, 1)->text().toDouble(), m->item(row, 1)->text().toDouble() * 196.8503937007874, 20.0);
}

TEST_F(SelectionTable, SelectingARowShowsItsLineAndSize)
{
    TSelectionForm& form = Shown(true);
    form.PageControl1->setCurrentIndex(1);
    QTableWidget* view = form.ListViews[1];
    ASSERT_GT(view->rowCount(), 1);
    const QTableWidgetItem* item = view->item(1, 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
    EXPECT_EQ(form.StatusBar1->currentMessage(), "Liquid Line: " + view->item(1, 0)->text());
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), 1) << "the whole row is selected";
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(form.StatusBar1->currentMessage(), "Liquid Line: " + view->item(2, 0)->text());
}

TEST_F(SelectionTable, ShowingAgainRefillsForTheNewConditions)
{
    TSelectionForm& form = Shown(true);
    const QStringList before = Column(form.ListViews[0], 1);
    form.hide();
    // Twice the duty, twice the mass flow: faster gas in every tube.
    form.SetConditions(24.0, 5.0, 45.0, 7.5, 5.0);
    form.show();
    const QStringList after = Column(form.ListViews[0], 1);
    EXPECT_FALSE(after.isEmpty());
    EXPECT_NE(before, after);
    EXPECT_TRUE(form.StatusBar1->currentMessage().isEmpty());
}

TEST_F(SelectionTable, TheCommandShowsTheMainWindowsCaseAndEndsTheResultsStanding)
{
    Start();
    // Another refrigerant, imperial units, another duty.
    const auto& names = engine::RefrigLib().RefrigerantNames;
    const auto r134a = std::find(names.begin(), names.end(), "R134a");
    ASSERT_NE(r134a, names.end());
    Enter(1, static_cast<double>(r134a - names.begin()));
    Enter(2, 30.0);
    Form()->Imperial1Click();
    Form()->ActionSolveExecute();
    ASSERT_TRUE(Form()->ActionTable->isEnabled());
    bool seen = false;
    QTimer::singleShot(0, [&seen] {
        auto* form = qobject_cast<TSelectionForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        seen = true;
        EXPECT_FALSE(form->Metric);
        EXPECT_EQ(form->windowTitle().toStdString(), engine::RefrigLib().DisplayName());
        EXPECT_TRUE(form->windowTitle().startsWith("R134a"));
        EXPECT_DOUBLE_EQ(form->Vantrel().Duty, 30.0);
        EXPECT_DOUBLE_EQ(form->Vantrel().CondTemp, 47.0);
        EXPECT_DOUBLE_EQ(form->Vantrel().SuctionLength, 1.0);
        EXPECT_EQ(form->ListViews[0]->horizontalHeaderItem(0)->text(), "Inch");
        form->ToolButton1->trigger();
    });
    Form()->ActionTableExecute();
    EXPECT_TRUE(seen);
    // The table used the main window's refrigerant and left it selected.
    EXPECT_EQ(engine::RefrigLib().DisplayName().rfind("R134a", 0), 0u);
    EXPECT_EQ(Panel(0), "Not Solved...");
    EXPECT_FALSE(Form()->ActionTable->isEnabled());
    EXPECT_TRUE(Form()->HasSelectionForm());
}

TEST_F(SelectionTable, CaptionsFollowTheUnitSystemAlsoOverAnEmptyList)
{
    TSelectionForm& form = Shown(false);
    form.hide();
    // So little duty that the gas is too slow in every suction size: that list stays empty.
    form.SetConditions(0.01, 5.0, 45.0, 7.5, 5.0);
    form.Metric = true;
    form.show();
    ASSERT_EQ(form.ListViews[0]->rowCount(), 0);
    for (const QTableWidget* view : form.ListViews) EXPECT_EQ(Captions(view), (QStringList{"mm", "m/s", "KPa/m", "\u00b0C/m"}));
}

TEST_F(SelectionTable, AFillThatRaisesLeavesTheListsPainting)
{
    Table = std::make_unique<TSelectionForm>();
    // A duty so far out that the pressure drop in a tube is no longer a finite number.
    Table->SetConditions(1.0e300, 5.0, 45.0, 7.5, 5.0);
    EXPECT_THROW(Table->FillSelectionTable(), std::exception);
    for (const QTableWidget* view : Table->ListViews) EXPECT_TRUE(view->updatesEnabled());
}

TEST_F(SelectionTable, AltCClosesTheWindowWhereverTheFocusIs)
{
    struct Case {
        const char* name;
        int ctrlTabs; // tab pages turned with Ctrl+Tab
        int tabs;     // then Tab presses
        bool inList;  // where the focus is then
    };
    const Case cases[] = {
        {"as opened", 0, 0, false}, {"suction list", 0, 1, true}, {"discharge list", 2, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSelectionForm form;
        form.SetConditions(12.0, 5.0, 45.0, 7.5, 5.0);
        QWidget* focusAtClose = nullptr;
        QTimer::singleShot(0, &form, [&] {
            QApplication::setActiveWindow(&form);
            for (int i = 0; i < c.ctrlTabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            for (int i = 0; i < c.tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            focusAtClose = QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        });
        // A window the key could not close would hang here: close it after a while.
        QTimer::singleShot(3000, &form, [&form] {
            if (form.isVisible()) form.done(-1);
        });
        EXPECT_EQ(form.exec(), QDialog::Rejected);
        EXPECT_EQ(form.PageControl1->currentIndex(), c.ctrlTabs);
        EXPECT_EQ(focusAtClose == form.ListViews[c.ctrlTabs], c.inList);
    }
}
