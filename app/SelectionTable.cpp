// The selection table window.
#include "app/SelectionTable.h"
#include "foundation/MvRegistryToolsQt.h"

#include <QAction>
#include <QHeaderView>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <string>

#include "app/Main.h"
#include "engine/MvConv.h"
#include "engine/MvRefrig.h"
#include "engine/VtCommon.h"
#include "foundation/MvFormat.h"

namespace {

// Indexed by line: 0 is suction, 1 liquid and 2 discharge, matching the switch in
// FillSelectionTable; the status text reuses these captions.
const char* const kTabCaptions[3] = {"Suction Line", "Liquid Line", "Discharge Line"};
// Headers only until the first fill, which overwrites them with the metric or imperial captions
// before any row is added.
const char* const kDesignCaptions[4] = {"Size, Inch", "Velocity, m/s", "Pressure, kPa/m", "Temp, \u00b0C/m"};
const char* const kMetricCaptions[4] = {"mm", "m/s", "KPa/m", "\u00b0C/m"};
const char* const kImperialCaptions[4] = {"Inch", "fpm", "Psi/100ft", "\u00b0F/100ft"};
// Pixel widths; the constructor also sums them to size the window: 80+80+95+90 = 345.
const int kColumnWidths[4] = {80, 80, 95, 90};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Builds one read-only list: four columns, and a whole row selected at a time.
QTableWidget* MakeListView(const QString& name, QWidget* parent)
{
    auto* view = new QTableWidget(0, 4, parent);
    view->setObjectName(name);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->verticalHeader()->hide();
    // The row height follows the font plus 6 px, so the constructor's window height scales with
    // it.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setSectionsClickable(false);
    view->horizontalHeader()->setStretchLastSection(true);
    for (int col = 0; col < 4; ++col) {
        auto* header = new QTableWidgetItem(QString::fromUtf8(kDesignCaptions[col]));
        // The numbers are right-aligned under right-aligned captions.
        header->setTextAlignment((col == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        view->setHorizontalHeaderItem(col, header);
        view->setColumnWidth(col, kColumnWidths[col]);
    }
    return view;
}

} // namespace

TSelectionForm::TSelectionForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("SelectionForm");
    setWindowTitle("Tabulated Line Size");
    KeepPlaceWhenShownAgain(*this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton1 = ToolBar1->addAction("&Close");
    ToolButton1->setObjectName("ToolButton1");
    // Alt+C closes the window from anywhere in it, the lists included.
    ShowMnemonics(*ToolBar1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    for (int line = 0; line < 3; ++line) {
        auto* sheet = new QWidget(PageControl1);
        sheet->setObjectName(QString("TabSheet%1").arg(line + 1));
        ListViews[line] = MakeListView(QString("ListView%1").arg(line + 1), sheet);
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(4, 4, 4, 4);
        sheetLayout->addWidget(ListViews[line]);
        TabSheets[line] = sheet;
        PageControl1->addTab(sheet, kTabCaptions[line]);
        // Only a new, valid row updates the status text. A move between columns of the same row
        // leaves it alone, and so does the -1 row left after setRowCount(0) empties the list.
        connect(ListViews[line], &QTableWidget::currentCellChanged, this,
                [this, line](int row, int, int previousRow, int) {
                    if (row >= 0 && row != previousRow) ListViewChange(line);
                });
    }

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(ToolBar1);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 4, 6, 4);
    body->addWidget(PageControl1);
    layout->addLayout(body, 1);
    layout->addWidget(StatusBar1);

    // Room for the four columns of the widest texts and the fourteen sizes.
    const int tableWidth = kColumnWidths[0] + kColumnWidths[1] + kColumnWidths[2] + kColumnWidths[3];
    const int rowHeight = ListViews[0]->verticalHeader()->defaultSectionSize();
    // A 16 px font gives 22 px rows: 15*22+150 = 480 px high and 345+40 = 385 px wide. The 150
    // leaves room for the tool bar, the tabs and the status bar.
    resize(tableWidth + 40, 15 * rowHeight + 150);

    connect(ToolButton1, &QAction::triggered, this, [this] { ToolButton1Click(); });

    // FormCreate: metric by default, the window's own engine, the suction tab first.
    FVantrel = std::make_unique<engine::TVantrel>();
    // The engine exists before any showing, because showEvent and SetConditions both dereference
    // FVantrel.
    PageControl1->setCurrentIndex(0);
}

TSelectionForm::~TSelectionForm() = default;

void TSelectionForm::SetConditions(double Duty, double EvapTemp, double CondTemp, double Superheat, double Subcooling)
{
    // Only this window's engine takes the cycle; each later SetXSize call in FillSelectionTable
    // works from it.
    FVantrel->SetConditions(Duty, EvapTemp, CondTemp, Superheat, Subcooling, 1.0, 1.0, 1.0);
}

void TSelectionForm::showEvent(QShowEvent* event)
{
    // The lists are filled before the base class shows the window, so it never appears with stale
    // rows.
    FormActivate();
    QDialog::showEvent(event);
}

void TSelectionForm::FormActivate()
{
    // FillSelectionTable only appends at rowCount, so without this each showing would add a second
    // copy of the rows.
    for (QTableWidget* view : ListViews) view->setRowCount(0);
    // The rows the status text named are gone.
    StatusBar1->clearMessage();
    setWindowTitle(Q(engine::DataFileText(FVantrel->Lib().DisplayName())));
    FillSelectionTable();
}

void TSelectionForm::FillSelectionTable()
{
    engine::TVantrel& v = *FVantrel;
    // One unit system is chosen for all three lists and for every cell in them.
    const char* const* captions = Metric ? kMetricCaptions : kImperialCaptions;
    for (int line = 0; line < 3; ++line) {
        QTableWidget* view = ListViews[line];
        // The captions follow the unit system, also over a list without rows.
        for (int col = 0; col < 4; ++col) view->horizontalHeaderItem(col)->setText(QString::fromUtf8(captions[col]));
        // The list is painted once, when it is full, and again also when the engine raises half way.
        view->setUpdatesEnabled(false);
        // The guard turns painting back on when each list's pass ends, even if the engine raises
        // part way through.
        const auto painting = qScopeGuard([view] { view->setUpdatesEnabled(true); });
        // Every size of the fixed table is tried in order, and i is its index into the StdTube
        // arrays.
        for (int i = 0; i < engine::StdTubeCount; ++i) {
            std::string check;
            double drop = 0, velocity = 0, dt = 0;
            switch (line) {
            case 0:
                // Setting a size returns the temperature drop and updates the drop and velocity
                // fields read just below. The check text must be taken after the size is set.
                dt = v.SetSuctionSize(i);
                v.SuctionCheckText(check);
                drop = v.SuctionDrop;
                velocity = v.SuctionVelocity;
                break;
            case 1:
                dt = v.SetLiquidSize(i);
                v.LiquidCheckText(check);
                drop = v.LiquidDrop;
                velocity = v.LiquidVelocity;
                break;
            default:
                dt = v.SetDischargeSize(i);
                v.DischargeCheckText(check);
                drop = v.DischargeDrop;
                velocity = v.DischargeVelocity;
                break;
            }
            // A size with a check text, or with a drop at or below 0.0001, gets no row. A list can
            // therefore be shorter than the size table, or empty.
            if (!check.empty() || drop <= 0.0001) continue;
            const auto k = static_cast<std::size_t>(i);
            QString cells[4];
            if (Metric) {
                cells[0] = Q(Format("%0.0f", engine::StdTubeMetricNom[k]));
                cells[1] = Q(Format("%0.1f", velocity));
                cells[2] = Q(Format("%0.3f", drop));
                cells[3] = Q(Format("%0.2f", dt));
            } else {
                cells[0] = QString::fromLatin1(engine::StdTubeImperialOD[k]);
                // Each per-length value is converted, then multiplied by 100 to give it per 100
                // ft. For example, a converted 0.012 psi/ft shows as "1.2".
                cells[1] = Q(Format("%0.0f", engine::MetresPerSecToFpm(velocity)));
                cells[2] = Q(Format("%0.1f", engine::PressureGradientToImperial(drop) * 100));
                cells[3] = Q(Format("%0.1f", engine::TempGradientToImperial(dt) * 100));
            }
            // Rows are appended, so they keep the size table's order, smallest index first.
            const int row = view->rowCount();
            view->insertRow(row);
            for (int col = 0; col < 4; ++col) {
                auto* item = new QTableWidgetItem(cells[col]);
                // Only the size column stays left-aligned, under its left-aligned caption.
                if (col > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                view->setItem(row, col, item);
            }
        }
    }
}

void TSelectionForm::ListViewChange(int line)
{
    QTableWidget* view = ListViews[line];
    // The item is null when no row is current; the status text is then kept.
    const QTableWidgetItem* item = view->item(view->currentRow(), 0);
    if (!item) return;
    // For example, "Suction Line: 28" for a metric 28 mm size.
    StatusBar1->showMessage(kTabCaptions[line] + QString(": ") + item->text());
}

// Closing rejects the dialog; nothing in the window is kept as a result.
void TSelectionForm::ToolButton1Click() { reject(); }
