#include "app/Main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "app/AppSettings.h"
#include "foundation/MvRegistryToolsQt.h"
#include "app/MvAboutDlg.h"
#include "app/MvPropertiesDlg.h"
#include "app/SelectionTable.h"
#include "app/Settings.h"
#include "app/UpDown.h"
#include "engine/MvConv.h"
#include "engine/MvRefrig.h"
#include "engine/VtCalc.h"
#include "engine/VtTubes.h"
#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"
#include "entry/MvFmtEdit.h"
#include "entry/MvUnitsForm.h"
#include "foundation/MvFormat.h"
#include "foundation/MvStringUtils.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvNumConv.h"
#include "platform/Profile.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"

namespace {

const char* const kSettings = "Settings";
const char* const kAppTitle = "Vantrel";
const char* const kStateTexts[] = {"Not Solved...", "Auto Solved...", "Manual...", "PropEst..."};
const char* const kLineNames[] = {"Suction", "Liquid", "Discharge"};
const char* const kLinePrefixes[] = {"Suct", "Liq", "Disch"};

const std::vector<std::string> kGridLines = {
    "Property; Value; Units",
    "Refrigerant; enum; ; R22",
    "Cooling duty; %0.3f; kW; NPE; 0.1; 5000",
    "Evaporating; %0.1f; \u00b0C; NPE; -60; 20",
    "Condensing; %0.1f; \u00b0C; NPE; -15; 80",
    "Superheat; %0.1f; \u00b0C; NPE; 0; 20",
    "Sub-cooling; %0.1f; \u00b0C; NPE; 0; 20",
    "Suction length; %0.1f; m; NPE; 0.1; 1500",
    "Liquid length; %0.1f; m; NPE; 0.1; 1500",
    "Discharge length; %0.1f; m; NPE; 0.1; 1500",
};

// Rows 2 to 9: unit category, range (base units) and the engine input they feed.
struct InputRow {
    engine::TUnitCategory category;
    double lo, hi;
    const char* key;
    double fallback;
    double* value;
};
const std::array<InputRow, 8>& InputRows()
{
    static const std::array<InputRow, 8> rows = {{
        {engine::ucDutyPrimary, 0.1, 5000, "Duty", 12.0, &engine::Duty},
        {engine::ucTemperature, -60, 20, "Evaporating", 5.0, &engine::EvapTemp},
        {engine::ucTemperature, -15, 80, "Condensing", 47.0, &engine::CondTemp},
        {engine::ucTemperatureChange, 0, 20, "Superheat", 7.5, &engine::Superheat},
        {engine::ucTemperatureChange, 0, 20, "Subcool", 5.0, &engine::Subcooling},
        {engine::ucLengthPrimary, 0.1, 1500, "Suction", 10.0, &engine::SuctionLength},
        {engine::ucLengthPrimary, 0.1, 1500, "Liquid", 10.0, &engine::LiquidLength},
        {engine::ucLengthPrimary, 0.1, 1500, "Discharge", 1.0, &engine::DischargeLength},
    }};
    return rows;
}

const int kImperialUnits[8] = {2, 1, 1, 1, 1, 4, 4, 4};

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetTextColor(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// "***" in the plain text colour: a red or green left over from the last result would read as
// a verdict on a value that is not there.
void ShowNoValue(QLabel* label)
{
    label->setText("***");
    label->setPalette(QPalette());
}

// A unit of a kind of input (an index into the kind's unit list).
struct RowUnit {
    std::string name, format = "%0.1f";
    double factor = 1, offset = 0;
    double Shown(double baseValue) const { return static_cast<double>(engine::ToDisplayUnits(baseValue, factor, offset)); }
};
RowUnit UnitOf(int category, int unit)
{
    RowUnit u;
    engine::GetUnitInfo(category, unit, 0, u.name, u.factor, u.offset, u.format);
    return u;
}

// A stored input as its row would have taken it typed: a value that some unit of the row's
// kind takes within its tolerance of a limit stands (the unit it was typed in is not kept);
// one beyond that in every unit is brought to the limit.
double StoredInput(const InputRow& row, double value)
{
    for (int unit = 0; unit <= engine::HighestUnitIndex(row.category); ++unit) {
        const RowUnit u = UnitOf(row.category, unit);
        double typed = u.Shown(value);
        if (HoldToRange(typed, u.Shown(row.lo), u.Shown(row.hi))) return value;
    }
    return std::clamp(value, row.lo, row.hi);
}

// The unit an input row shows, or another of its units.
RowUnit RowUnitOf(TEntryGrid& grid, int row, int unitIndex = -1)
{
    return UnitOf(InputRows()[static_cast<std::size_t>(row - 2)].category,
                  unitIndex < 0 ? grid.GetRowUnitIndex(row) : unitIndex);
}

// A range of an input row's kind in the unit that row shows, its ends rounded inwards to the
// figures shown: every value the text names is one the range takes (R22's 88.88 °C reads 88.8,
// not 88.9, which it refuses).
std::pair<std::array<QString, 2>, QString> RangeInRowUnits(TEntryGrid& grid, int row, double low, double high)
{
    const RowUnit u = RowUnitOf(grid, row);
    const double scale = std::pow(10.0, std::max(0, DecimalsFromFormat(u.format)));
    // Only a conversion's last bits below a figure shown round it away.
    constexpr double slack = 1e-6;
    const double a = std::ceil(u.Shown(low) * scale - slack) / scale, b = std::floor(u.Shown(high) * scale + slack) / scale;
    return {{Q(Format(u.format, a)), Q(Format(u.format, b))}, Q(u.name)};
}

// A value of an input row's kind in the unit that row shows, as the row shows it ("1500.0 m"), or
// in another of its units.
QString InRowUnits(TEntryGrid& grid, int row, double baseValue, int moreDecimals = 0, int unitIndex = -1)
{
    RowUnit u = RowUnitOf(grid, row, unitIndex);
    if (moreDecimals > 0)
        u.format = "%0." + std::to_string(std::max(0, DecimalsFromFormat(u.format)) + moreDecimals) + "f";
    return Q(Format(u.format, u.Shown(baseValue))) + ' ' + Q(u.name);
}

// Two figures set against each other, written with as many more decimals than shown as it takes
// for them not to read alike (a few at most).
std::pair<QString, QString> Apart(const std::function<QString(double, int)>& write, double a, double b)
{
    for (int more = 0;; ++more) {
        QString x = write(a, more), y = write(b, more);
        if (x != y || more == 4) return {x, y};
    }
}

} // namespace

void FitEntryGrid(TEntryGrid& grid, const std::array<int, 3>& designWidths, const QStringList& valueSamples,
                  const QStringList& unitSamples)
{
    // The design widths suit a small bitmap font; here the texts decide, the design is the floor.
    const QFontMetrics fm(grid.font());
    const int rowHeight = std::max(16, fm.height() + 4);
    grid.SetDefaultRowHeight(rowHeight);
    grid.SetScrollBars(MvScrollStyle::ssNone);
    const int pad = 8;
    // Each text measured once per column: the unit lists repeat from row to row, and every
    // measurement lays the text out afresh.
    std::array<QStringList, 3> texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < 3; ++col) texts[col] << grid.GetCells(col, row);
    texts[1] << valueSamples;
    texts[2] << unitSamples;
    const std::array<int, 3> extra = {pad, pad + rowHeight, pad};
    // A text from a data file may be of any length: past a third of the screen it is cut off in
    // its cell rather than widening the window beyond the screen.
    const int widest = grid.screen()->availableGeometry().width() / 3;
    std::array<int, 3> widths = designWidths;
    for (int col = 0; col < 3; ++col) {
        texts[col].removeDuplicates();
        for (const QString& t : texts[col])
            widths[col] = std::max(widths[col], std::min(fm.horizontalAdvance(t) + extra[col], widest));
    }
    int total = 0;
    for (int col = 0; col < 3; ++col) {
        grid.SetColWidths(col, widths[col]);
        total += widths[col] + grid.GridLineWidth();
    }
    const int frame = grid.BorderStyle() == MvBorderStyle::bsNone ? 0 : 2 * grid.frameWidth();
    grid.setFixedSize(total + frame, grid.RowCount() * (rowHeight + grid.GridLineWidth()) + frame);
}

void ShowMnemonics(QToolBar& toolBar)
{
    // A tool button shows the action's icon text, which drops the "&" of the caption; given
    // the caption itself, the button underlines the letter and Alt+letter presses it.
    for (QAction* a : toolBar.actions())
        if (QKeySequence::mnemonic(a->text()) != QKeySequence()) a->setIconText(a->text());
}

// Eight unit indices from a stored text, field by field; a missing or bad field gives 0.
std::array<int, 8> ParseCustomUnits(const QString& text)
{
    std::array<int, 8> result{};
    const QStringList fields = text.split(' ', Qt::SkipEmptyParts);
    for (int k = 0; k < 8 && k < fields.size(); ++k)
        result[k] = std::max(0, StrToIntDef(fields[k].toStdString(), 0));
    return result;
}

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName("MainForm");
    CreateActions();
    CreateMenus();
    CreateLayout();
    resize(510, 311);
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::SetDialogs(TLazyWindowRef<TSettingsForm> settings, TLazyWindowRef<TPropertiesForm> properties)
{
    FSettingsForm = settings;
    FPropertiesForm = properties;
}

void TMainForm::CreateActions()
{
    auto make = [this](const char* name, const QString& caption, const QString& hint) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(hint.isEmpty() ? QString(caption).remove('&') : hint);
        return a;
    };
    ActionSolve = make("ActionSolve", "&Solve", "Auto Size Tubes");
    ActionSolve->setShortcut(Qt::Key_F9);
    ActionPrint = make("ActionPrint", "&Report", "Report Preview");
    ActionTextReport = make("ActionTextReport", "&Text Report", "Send results to text editor");
    ActionCopy = make("ActionCopy", "&Copy", "Copy results to Windows Clipboard");
    ActionTable = make("ActionTable", "Selection &Table", "");
    ActionEditTubes = make("ActionEditTubes", "Edit Tube &Database", "");
    ActionSettings = make("ActionSettings", "S&ettings", "Settings");
    ActionProperties = make("ActionProperties", "Project", "");
    ActionHelp = make("ActionHelp", "&Help", "");
    ActionHelp->setShortcut(Qt::Key_F1);
    ActionAbout = make("ActionAbout", "&About", "");
    ActionExit = make("ActionExit", "&Exit", "");
    ActionTable->setEnabled(false); // until all three lines are solved

    Metric2 = new QAction("Metric", this);
    Metric2->setObjectName("Metric2");
    Imperial2 = new QAction("Imperial", this);
    Imperial2->setObjectName("Imperial2");
    Custom2 = new QAction("Custom", this);
    Custom2->setObjectName("Custom2");
    for (QAction* a : {Metric2, Imperial2, Custom2}) a->setCheckable(true);

    connect(ActionSolve, &QAction::triggered, this, [this] { ActionSolveExecute(); });
    connect(ActionCopy, &QAction::triggered, this, [this] { ActionCopyExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(ActionTextReport, &QAction::triggered, this, [this] { ActionTextReportExecute(); });
    connect(ActionTable, &QAction::triggered, this, [this] { ActionTableExecute(); });
    connect(ActionEditTubes, &QAction::triggered, this, [this] { ActionEditTubesExecute(); });
    connect(ActionSettings, &QAction::triggered, this, [this] { ActionSettingsExecute(); });
    connect(ActionProperties, &QAction::triggered, this, [this] { ActionPropertiesExecute(); });
    connect(ActionHelp, &QAction::triggered, this, [this] { ActionHelpExecute(); });
    connect(ActionAbout, &QAction::triggered, this, [this] { ActionAboutExecute(); });
    connect(ActionExit, &QAction::triggered, this, [this] { ActionExitExecute(); });
    connect(Metric2, &QAction::triggered, this, [this] { Metric1Click(); });
    connect(Imperial2, &QAction::triggered, this, [this] { Imperial1Click(); });
    connect(Custom2, &QAction::triggered, this, [this] { Custom1Click(); });
}

void TMainForm::CreateMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(ActionPrint);
    file->addAction(ActionTextReport);
    file->addSeparator();
    file->addAction(ActionProperties);
    file->addSeparator();
    file->addAction(ActionExit);
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(ActionCopy);
    QMenu* calc = menuBar()->addMenu("&Calculate");
    calc->addAction(ActionSolve);
    calc->addAction(ActionTable);
    calc->addSeparator();
    calc->addAction(ActionSettings);
    calc->addAction(ActionEditTubes);
    QMenu* units = calc->addMenu("&Units");
    units->addAction(Metric2);
    units->addAction(Imperial2);
    units->addAction(Custom2);
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(ActionHelp);
    help->addSeparator();
    help->addAction(ActionAbout);

    ToolBar1 = addToolBar("Tools");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    ToolBar1->addAction(ActionSolve);
    ToolBar1->addAction(ActionPrint);
    ToolBar1->addAction(ActionProperties);
    ShowMnemonics(*ToolBar1);
}

void TMainForm::CreateLayout()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);

    Grid = new TEntryGrid(central);
    Grid->setObjectName("Grid");

    SpecLabel = new QLabel(central);
    SpecLabel->setObjectName("SpecLabel");
    QFont bold = SpecLabel->font();
    bold.setBold(true);
    SpecLabel->setFont(bold);

    NominalLabel = new QLabel("Nominal diameter", central);
    auto makeHeader = [central](const char* name) {
        auto* l = new QLabel(central);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setCursor(Qt::PointingHandCursor);
        l->setToolTip("Click to switch units");
        return l;
    };
    dTLabel = makeHeader("dTLabel");
    dPLabel = makeHeader("dPLabel");
    VLabel = makeHeader("VLabel");
    for (QLabel* l : {dTLabel, dPLabel, VLabel}) l->installEventFilter(this);

    auto* results = new QGridLayout;
    results->setHorizontalSpacing(6);
    results->setVerticalSpacing(1);
    results->addWidget(SpecLabel, 0, 0, 1, 6);
    results->addWidget(NominalLabel, 1, 0, 1, 3);
    results->addWidget(dTLabel, 1, 3);
    results->addWidget(dPLabel, 1, 4);
    results->addWidget(VLabel, 1, 5);
    auto* rule = new QFrame(central);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    results->addWidget(rule, 2, 0, 1, 6);

    const QFontMetrics fm(font());
    const int valueWidth = fm.horizontalAdvance("-8888.8") + 6;
    for (int line = 0; line < 3; ++line) {
        LineControls& c = Lines[line];
        const QString prefix = kLinePrefixes[line];
        c.Caption = new QLabel(central);
        c.Caption->setObjectName(prefix + "Caption");
        c.Inch = new QLineEdit(central);
        c.Inch->setObjectName(prefix + "Inch");
        c.Inch->setReadOnly(true); // a tab stop: Tab leaves the grid to it, and its text can be copied
        c.Inch->setFixedWidth(fm.horizontalAdvance("1 5/8\"") + 14);
        c.Caption->setBuddy(c.Inch);
        c.Inch->installEventFilter(this); // Up and Down step the size as the arrows beside it do
        c.UpDown = new TUpDown(central);
        c.UpDown->setObjectName(prefix + "UpDown");
        c.mm = new QLabel(central);
        c.mm->setObjectName(prefix + "mm");
        c.mm->setFrameShape(QFrame::Panel);
        c.mm->setFrameShadow(QFrame::Sunken);
        c.mm->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c.mm->setMinimumWidth(fm.horizontalAdvance("888 mm") + 8);
        c.mm->setFixedHeight(c.Inch->sizeHint().height());
        c.UpDown->setFixedHeight(c.Inch->sizeHint().height());
        c.dt = new QLabel(central);
        c.dp = new QLabel(central);
        c.v = new QLabel(central);
        c.dt->setObjectName(prefix + "dt");
        c.dp->setObjectName(prefix + "dp");
        c.v->setObjectName(prefix + "v");
        for (QLabel* l : {c.dt, c.dp, c.v}) {
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            l->setMinimumWidth(valueWidth);
            l->setFont(bold);
        }
        const int row = 3 + line * 2;
        results->addWidget(c.Caption, row, 0, 1, 6);
        results->addWidget(c.Inch, row + 1, 0);
        results->addWidget(c.UpDown, row + 1, 1);
        results->addWidget(c.mm, row + 1, 2);
        results->addWidget(c.dt, row + 1, 3);
        results->addWidget(c.dp, row + 1, 4);
        results->addWidget(c.v, row + 1, 5);
        if (line < 2) results->setRowMinimumHeight(row + 2, 0);
        connect(c.UpDown, &TUpDown::Clicked, this, [this, line](int position) { UpDownClick(line, position); });
    }
    results->setColumnStretch(3, 1);
    results->setColumnStretch(4, 1);
    results->setColumnStretch(5, 1);
    results->setRowStretch(9, 1);
    results->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 9, 0);

    auto* body = new QHBoxLayout(central);
    body->setContentsMargins(6, 6, 8, 4);
    body->setSpacing(12);
    body->addWidget(Grid, 0, Qt::AlignTop);
    body->addLayout(results, 1);

    const int panelWidths[3] = {100, 160, 100};
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QString("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(panelWidths[i]);
        StatusPanels[i] = l;
        statusBar()->addPermanentWidget(l, i == 1 ? 1 : 0);
    }
    statusBar()->setSizeGripEnabled(false);
    // Without the size grip the last panel would end on the window edge and lose its right
    // border; keep the same gap as on the left.
    statusBar()->setContentsMargins(0, 0, 2, 0);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        for (LineControls& c : Lines)
            if (watched == c.Inch && plain && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
                if (key->key() == Qt::Key_Up)
                    c.UpDown->StepUp();
                else
                    c.UpDown->StepDown();
                return true;
            }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == dTLabel) dTLabelClick();
        else if (watched == dPLabel) dPLabelClick();
        else if (watched == VLabel) VLabelClick();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::FormCreate()
{
    LoadSettings();
    // The data file's faults and the stored choices' fate are said once, before the splash.
    std::string startNote = FRefrigerantMessage;
    if (const std::string tubes = MissingTubeSetNote(); !tubes.empty())
        startNote += (startNote.empty() ? "" : "\n\n") + tubes;
    if (!startNote.empty()) platform::ShowMessage(startNote, kAppTitle, platform::MsgIcon::Warning);

    AboutBoxDlg1 = std::make_unique<TAboutBoxDlg>();
    AboutBoxDlg1->DeveloperName = "Morvane";
    AboutBoxDlg1->ProductName = "Vantrel";
    AboutBoxDlg1->Comment = "Loading...";
    AboutBoxDlg1->ProductFont.setPixelSize(37);
    // Drawn for a box that shows it: without a splash the start does not wait for the drawing.
    if (SplashWanted) AboutBoxDlg1->Picture = app::ProgramPicture();
    AboutBoxDlg1->StretchPic = true;
    AboutBoxDlg1->ShowMemo = true;
    AboutBoxDlg1->ShowWebb = true;
    AboutBoxDlg1->Interval = 2500;
    AboutBoxDlg1->Description = "Refrigerant line sizing";
    AboutBoxDlg1->DetailLines = {"Sizes the suction, liquid and discharge lines",
                                 "of a vapour-compression refrigeration system."};
    AboutBoxDlg1->Version = app::FileVersionText();
    AboutBoxDlg1->SetSplashMode(true);
    AboutBoxDlg1->Execute();

    setWindowTitle(app::ProductVersionText());

    Grid->SetLinesFromArray(kGridLines);
    Grid->SetRowEnumStrings(1, RefrigerantTexts());
    Grid->SetRowValue(1, 1, engine::RefrigerantIndex);
    const auto& rows = InputRows();
    for (int k = 0; k < 8; ++k) Grid->SetRowValue(1, k + 2, *rows[k].value);
    Grid->SetUnitsColumn(2);
    Grid->SetUnitsPopup(PopupUnits);
    for (int k = 0; k < 8; ++k) Grid->SetRowUnits(k + 2, rows[k].category, 0, 0, 1, 1.0, 0.0);
    Grid->OnDoSetData = [this](MvDrawGrid&, int col, int row) {
        // Changed inputs make a new round: a verdict on them is said again, even if it reads alike.
        FNoSizeSaid.reset();
        GridDoSetData(col, row);
    };

    if (!engine::LengthFormats().empty()) engine::LengthFormats()[0] = "%0.1f";
    ApplyUnitSystem();
    QStringList units;
    for (const InputRow& row : InputRows())
        if (const engine::TUnitList* list = engine::UnitCategoryTable(row.category))
            for (const std::string& name : list->Names) units << Q(name);
    QStringList values;
    for (const std::string& name : RefrigerantTexts()) values << Q(name);
    values << "-888888.888";
    FitEntryGrid(*Grid, {94, 65, 50}, values, units);
    LoadTubes();
    UpdateColumnHeaders();
    ClearResults();
    SetAllLineStates(lsNotSolved);

    // The layout decides the size the texts need; the design size is the floor and the screen
    // the ceiling, whatever a data file names.
    centralWidget()->adjustSize();
    const QSize room = screen()->availableGeometry().size();
    const QSize need = minimumSizeHint().expandedTo(QSize(510, 296)).boundedTo(room);
    setMinimumSize(need);
    setMaximumSize(need.expandedTo(QSize(650, 350)).expandedTo(need + QSize(140, 54)).boundedTo(room));
}

void TMainForm::LoadSettings()
{
    app::RestorePlacement(*this, true);
    app::SettingsStore store;
    const engine::TRefrigLib& lib = engine::RefrigLib();
    // The choice follows the refrigerant's name, wherever its record now stands in the file. The
    // place alone is what settings written before the name was kept hold; without either, R22.
    const std::string name = store.Ini().ReadString(kSettings, "RefrigerantName", "");
    std::string note;
    int index = -1;
    if (!name.empty()) {
        index = lib.IndexOfChoice(name, note);
    } else if (const std::string place = store.Ini().ReadString(kSettings, "Refrigerant", ""); !place.empty()) {
        index = lib.IndexOfStoredPlace(store.ReadInteger(kSettings, "Refrigerant", INT32_MIN), place, note);
    }
    // Without a stored choice, R22, which is always listed.
    if (index < 0) index = lib.IndexOf("R22");
    engine::RefrigerantIndex = index;
    FRefrigerantMessage = lib.DamageMessage();
    if (!note.empty()) FRefrigerantMessage += (FRefrigerantMessage.empty() ? "" : "\n") + note;
    for (const InputRow& row : InputRows()) {
        const double v = store.ReadFloat(kSettings, row.key, row.fallback);
        *row.value = std::isfinite(v) ? StoredInput(row, v) : row.fallback;
    }
    Options = store.ReadString(kSettings, "Options", "1 0 1 0 0 0");
    Units = store.ReadString(kSettings, "Units", "Metric");
    CustomUnits = store.ReadString(kSettings, "CustomUnits", "0 0 0 0 0 0 0 0");
    VCol = store.ReadBool(kSettings, "VCol", false);
    PCol = store.ReadBool(kSettings, "PCol", false);
    TCol = store.ReadBool(kSettings, "TCol", false);
    TubeSet = store.ReadString(kSettings, "TubeSet", "Standard Copper Tube");
    FChosenTubeSet = TubeSet;
}

std::string TMainForm::MissingTubeSetNote() const
{
    // An unreadable file is the tube file's own matter (said at start); here a file that lacks
    // the set, or is not there at all, so that the sizing replaces the set.
    const std::string file = app::TubeFileName();
    const std::string name = TubeSet.toStdString();
    std::error_code ec;
    if (name.empty() || platform::SameTextAscii(name, engine::DefaultTubeSection)) return {};
    const bool missing = !std::filesystem::exists(file, ec) && !ec;
    if (!missing) {
        if (!std::filesystem::is_regular_file(file, ec) || !platform::WhyUnreadable(file).empty()) return {};
        TIniFile tubes(file);
        if (tubes.SectionExists(name)) return {};
    }
    return "The tube set \"" + name + "\" is not in " + file + (missing ? ", which is missing" : "") + "; \"" +
           engine::DefaultTubeSection + "\" is used. It is chosen again once the file holds it.";
}

void TMainForm::SaveSettings()
{
    SaveFormPlacement(*this);
    app::SettingsStore store;
    if (FRefrigerantPicked) {
        // The place for older copies of the program, the name as the file spells it for this one.
        // The built-in R22 has no place in the file: no place is kept then, not one that names
        // another record.
        const engine::TRefrigLib& lib = engine::RefrigLib();
        const int place = lib.FilePositionOfListIndex(engine::RefrigerantIndex);
        if (place >= 0)
            store.WriteInteger(kSettings, "Refrigerant", place);
        else
            store.Ini().DeleteKey(kSettings, "Refrigerant");
        store.Ini().WriteString(kSettings, "RefrigerantName",
                                lib.RefrigerantNames.at(static_cast<std::size_t>(engine::RefrigerantIndex)));
    }
    for (const InputRow& row : InputRows()) store.WriteFloat(kSettings, row.key, *row.value);
    store.WriteString(kSettings, "Options", Options);
    store.WriteString(kSettings, "Units", Units);
    store.WriteString(kSettings, "CustomUnits", CustomUnits);
    store.WriteBool(kSettings, "VCol", VCol);
    store.WriteBool(kSettings, "PCol", PCol);
    store.WriteBool(kSettings, "TCol", TCol);
    SaveReportLayout(store.Ini());
    store.WriteString(kSettings, "TubeSet", FChosenTubeSet);
}

std::vector<std::string> TMainForm::RefrigerantTexts() const
{
    std::vector<std::string> texts;
    for (const std::string& name : engine::RefrigLib().RefrigerantNames) texts.push_back(engine::DataFileText(name));
    return texts;
}

void TMainForm::ShowRefrigerantName()
{
    SpecLabel->setText(Q(engine::DataFileText(engine::RefrigLib().GetChemicalName())));
}

void TMainForm::LoadTubes()
{
    std::string name = TubeSet.toStdString();
    // Damaged set data falls back to the built-in sizes, and the engine says so only through a
    // message box; the panel must not then name a set of the file whose sizes are not in use.
    const int messagesBefore = platform::MessageCount();
    bool builtIn = false;
    try {
        engine::LoadTubeType(app::TubeFileName(), name);
        builtIn = platform::MessageCount() != messagesBefore && name == engine::StandardTubeSection;
    } catch (const std::exception& e) {
        // A tube file that cannot be written must not stop the program; the set stays as it was.
        platform::ShowMessage(e.what(), kAppTitle);
    }
    TubeSet = QString::fromStdString(name);
    // A position means another size in another set: no size chosen by hand stands.
    FSizedByHand = {};
    const int count = engine::TubeCount();
    for (LineControls& c : Lines) {
        c.UpDown->SetMin(0);
        c.UpDown->SetMax(std::max(0, count - 1));
    }
    StatusPanels[1]->setText(builtIn ? TubeSet + " (built-in)" : TubeSet);
}

void TMainForm::ApplyUnitSystem()
{
    std::array<int, 8> indices{};
    if (Units == "Metric") {
        CustomUnits = "0 0 0 0 0 0 0 0";
    } else if (Units == "Imperial") {
        QStringList parts;
        for (int k = 0; k < 8; ++k) {
            indices[k] = kImperialUnits[k];
            parts << QString::number(indices[k]);
        }
        CustomUnits = parts.join(' ');
    } else {
        Units = "Custom";
        indices = ParseCustomUnits(CustomUnits);
    }
    for (int k = 0; k < 8; ++k) Grid->SetRowUnitIndex(k + 2, indices[k]);
    Metric2->setChecked(Units == "Metric");
    Imperial2->setChecked(Units == "Imperial");
    Custom2->setChecked(Units == "Custom");
}

void TMainForm::StoreCustomUnits()
{
    QStringList parts;
    for (int row = 2; row <= 9; ++row) parts << QString::number(Grid->GetRowUnitIndex(row));
    CustomUnits = parts.join(' ');
}

void TMainForm::UpdateColumnHeaders()
{
    dTLabel->setText(TCol ? "dT,\u00b0F" : "dT,\u00b0C");
    dPLabel->setText(PCol ? "dP,Psi" : "dP,kPa");
    VLabel->setText(VCol ? "V,fpm" : "V,m/s");
}

void TMainForm::SelectFixedUnits(const char* units, bool imperialColumns)
{
    Units = units;
    ApplyUnitSystem();
    VCol = PCol = TCol = imperialColumns;
    UpdateColumnHeaders();
    ShowResults();
    ShowCycleStatus();
}

void TMainForm::Metric1Click() { SelectFixedUnits("Metric", false); }

void TMainForm::Imperial1Click() { SelectFixedUnits("Imperial", true); }

void TMainForm::Custom1Click()
{
    // Custom keeps the units now on screen.
    StoreCustomUnits();
    Units = "Custom";
    ApplyUnitSystem();
    ShowResults();
    ShowCycleStatus();
}

void TMainForm::ToggleColumnUnits(bool& imperial)
{
    imperial = !imperial;
    UpdateColumnHeaders();
    ShowResults();
}

void TMainForm::dTLabelClick() { ToggleColumnUnits(TCol); }

void TMainForm::dPLabelClick() { ToggleColumnUnits(PCol); }

void TMainForm::VLabelClick() { ToggleColumnUnits(VCol); }

void TMainForm::GridDoSetData(int /*col*/, int row)
{
    if (row == 1) {
        engine::TRefrigLib& lib = engine::RefrigLib();
        try {
            lib.SelectByIndex(Grid->GetRowValue(1, 1).toInt());
        } catch (...) {
            // A damaged section leaves the library on the refrigerant it had: the grid and the
            // stored index go back to it, or a solve would show its results under the new name.
            if (lib.SelectedIndex() >= 0) engine::RefrigerantIndex = lib.SelectedIndex();
            Grid->SetRowValue(1, 1, engine::RefrigerantIndex);
            SetAllLineStates(lsNotSolved);
            throw;
        }
        // Only a step onto another refrigerant is the user's pick: an arrow or a list choice that
        // lands on the one in use (the only entry where the data file is missing) must not put
        // it in place of the stored choice.
        const int picked = Grid->GetRowValue(1, 1).toInt();
        if (picked != engine::RefrigerantIndex) FRefrigerantPicked = true;
        engine::RefrigerantIndex = picked;
        ShowRefrigerantName();
    } else if (row >= 2 && row <= 9) {
        *InputRows()[row - 2].value = Grid->GetRowValue(1, row).toDouble();
    }
    SetAllLineStates(lsNotSolved);
}

void TMainForm::ActionSolveExecute()
{
    Grid->commitEdit();
    try {
        if (!TemperaturesInRange()) return;
        SizeLines(false);
    } catch (const std::exception&) {
        // Nothing of a failed solve may stand: no values, no selection table, no mass flow.
        for (auto& r : engine::LineResults) r.TempPenalty = -1.0;
        SetAllLineStates(lsNotSolved);
        FLineStates = {lsPropEst, lsPropEst, lsPropEst};
        ClearResults();
        StatusPanels[0]->setText("No solution...");
    }
}

void TMainForm::SizeLines(bool keepHandSizes)
{
    engine::TRefrigLib& lib = engine::RefrigLib();
    int indices[3] = {0, 0, 0};
    lib.ClearErrorForSolve();
    engine::SizeAllLines(indices[0], indices[1], indices[2]);
    if (!keepHandSizes) FSizedByHand = {};
    const int solved = lib.GetError() == 0 ? lsAuto : lsPropEst;
    std::array<int, 3> states{};
    for (int line = 0; line < 3; ++line) {
        if (FSizedByHand[line]) {
            engine::ApplyTubeSize(line, Lines[line].UpDown->Position());
            states[line] = lsManual;
        } else {
            Lines[line].UpDown->SetPosition(indices[line]);
            states[line] = solved;
        }
    }
    // A line that no size serves is left without a selection, as after an input change, and the
    // user is told why; the other lines keep their sizes.
    std::vector<int> unusable;
    for (int line = 0; line < 3; ++line) {
        if (engine::IsLineResultValid(line)) continue;
        states[line] = lsNotSolved;
        unusable.push_back(line);
    }
    for (int line = 0; line < 3; ++line) SetLineState(line, states[line]);
    ShowResults();
    for (int line : unusable) {
        // What the figures are of, read right after the sizing: the reports laid out later
        // say the same as the message.
        TNoSize& n = FNoSize[static_cast<std::size_t>(line)];
        n.Found = true;
        n.Fault = engine::ExplainLineResult(line);
        n.Size = Q(engine::LineResults[line].ImperialOD);
        // Where no size serves, the sizing keeps the set's last size: the largest in a set that
        // runs from small to large, which a user's set need not.
        const int kept = Lines[line].UpDown->Position();
        bool largest = kept >= 0 && static_cast<std::size_t>(kept) < engine::TubeMetricID.size();
        for (double id : engine::TubeMetricID)
            largest = largest && id <= engine::TubeMetricID[static_cast<std::size_t>(kept)];
        n.Kept = FSizedByHand[line] ? ksByHand : largest ? ksLargest : ksLast;
        // No selection: the size box is left empty, as before any solve; the arrows stay where
        // the sizing ended, and the message names that size.
        Lines[line].Inch->clear();
        Lines[line].mm->clear();
    }
    FCycleShown = true;
    ShowCycleStatus();
    if (unusable.empty())
        FNoSizeSaid.reset();
    else
        SayWhyNoSize(unusable, keepHandSizes);
}

TMainForm::TCauseFigures TMainForm::CauseFigures(int line, bool reportUnits) const
{
    static const int kLengthRows[] = {7, 8, 9};
    static const int kTemperatureRows[] = {3, 4, 4};
    const TNoSize& n = FNoSize[static_cast<std::size_t>(line)];
    const engine::TLineFault& f = n.Fault;
    // The report prints metric, or imperial for any other unit system, as its results do.
    const bool metric = Metric2->isChecked();
    const auto unitOf = [&](int row) { return reportUnits ? (metric ? 0 : kImperialUnits[row - 2]) : -1; };
    const bool psi = reportUnits ? !metric : PCol;
    TCauseFigures figures;
    figures.Length = InRowUnits(*Grid, kLengthRows[line], f.Length, 0, unitOf(kLengthRows[line]));
    figures.Size = n.Size + '"';
    switch (f.Cause) {
    case engine::lcPressureUsedUp: {
        const auto pressure = [psi](double kPa, int more) {
            const std::string format = "%0." + std::to_string(1 + more) + "f";
            return psi ? Q(Format(format + " Psi", engine::KPaToPsi(kPa))) : Q(Format(format + " kPa", kPa));
        };
        std::tie(figures.Lost, figures.Against) = Apart(pressure, f.PressureDrop, f.LinePressure);
        break;
    }
    case engine::lcBelowTriplePoint: {
        const int row = kTemperatureRows[line];
        const int unit = unitOf(row);
        std::tie(figures.Lost, figures.Against) =
            Apart([this, row, unit](double t, int more) { return InRowUnits(*Grid, row, t, more, unit); }, f.EndTemp,
                  f.TripleTemp);
        break;
    }
    default: break;
    }
    return figures;
}

QString TMainForm::NoSizeCause(int line, bool reportUnits) const
{
    if (!LineWithoutSize(line)) return QString();
    const TCauseFigures fig = CauseFigures(line, reportUnits);
    switch (FNoSize[static_cast<std::size_t>(line)].Fault.Cause) {
    case engine::lcPressureUsedUp:
        return fig.Length + ", " + fig.Size + ": loses " + fig.Lost + ", more than the line's " + fig.Against;
    case engine::lcBelowTriplePoint:
        return fig.Length + ", " + fig.Size + ": ends at " + fig.Lost + ", below the triple point of " +
               Q(engine::RefrigLib().Data().RNumber) + " (" + fig.Against + ")";
    default: return fig.Length + ": the tube set offers no size for it";
    }
}

void TMainForm::SayWhyNoSize(const std::vector<int>& lines, bool forCommand)
{
    QStringList parts;
    bool byHand = false;
    for (int line : lines) {
        const TNoSize& n = FNoSize[static_cast<std::size_t>(line)];
        const TCauseFigures fig = CauseFigures(line, false);
        const QString head = QString("%1 line, %2: ").arg(kLineNames[line], fig.Length);
        const QString size = n.Kept == ksByHand  ? "with the size chosen by hand, " + fig.Size + ", "
                             : n.Kept == ksLargest ? "with even the largest size of the set, " + fig.Size + ", "
                                                   : "with the last size of the set, " + fig.Size + ", ";
        byHand = byHand || n.Kept == ksByHand;
        switch (n.Fault.Cause) {
        case engine::lcPressureUsedUp:
            parts << head + size + "the line loses " + fig.Lost + ", more than the line's pressure of " + fig.Against +
                         ".";
            break;
        case engine::lcBelowTriplePoint:
            parts << head + size + "the line ends at a saturation temperature of " + fig.Lost +
                         ", below the triple point of " + Q(engine::RefrigLib().Data().RNumber) + " (" + fig.Against +
                         ").";
            break;
        default: parts << head + "the tube set offers no size for it."; break;
        }
    }
    QString text = lines.size() == 1 ? "A line without a usable tube size:" : "Lines without a usable tube size:";
    text += "\n\n" + parts.join("\n\n") + "\n\n";
    text += byHand ? "A larger size, a shorter line, a lower duty or a tube set with larger sizes would help."
                   : "A shorter line, a lower duty or a tube set with larger sizes would help.";
    text += lines.size() == 1 ? " The line is left without a selection" : " These lines are left without a selection";
    text += lines.size() < 3 ? "; the other lines keep their sizes." : ".";
    // Solve (F9) always answers; a command that had to solve again after a window closed (which
    // ends the standing results) and came to the same verdict has nothing new to say, also
    // where the units on screen have changed since.
    const bool said = forCommand && FNoSizeSaid == FNoSize;
    FNoSizeSaid = FNoSize;
    if (said) return;
    // The message belongs to the solve: closing it leaves the solve standing.
    ++FSayingWhy;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{FSayingWhy};
    platform::ShowMessage(text.toStdString(), kAppTitle, platform::MsgIcon::Warning);
}

bool TMainForm::BringResultsUpToDate()
{
    Grid->commitEdit();
    // A size stepped to by hand that gives no result is sized again as well, so that what is
    // left out is said; a line the standing solve found no size for stands, its verdict said.
    bool current = true;
    for (int line = 0; line < 3; ++line) current = current && (LineHasResult(line) || LineWithoutSize(line));
    if (current) return true;
    std::string why = InputsError();
    std::string detail;
    if (why.empty()) {
        try {
            SizeLines(true);
            return true;
        } catch (const std::exception& e) {
            for (auto& r : engine::LineResults) r.TempPenalty = -1.0;
            SetAllLineStates(lsNotSolved);
            StatusPanels[0]->setText("No solution...");
            why = "The lines cannot be sized for these inputs:";
            detail = e.what();
        }
    }
    platform::ShowMessage(why + (detail.empty() ? "" : "\n" + detail) +
                              "\nThe results of the lines are left out.",
                          kAppTitle, platform::MsgIcon::Warning);
    return false;
}

std::string TMainForm::InputsError() const
{
    engine::TRefrigLib& lib = engine::RefrigLib();
    const double low = lib.MinTemperature(), high = lib.HighTemperature();
    // The refrigerant's range lies within the row's own, which the help gives: the message says
    // which figures it takes, in the units on screen.
    const auto outOfRange = [&](const char* which, int row) {
        const auto [figures, unit] = RangeInRowUnits(*Grid, row, low, high);
        const auto& names = lib.RefrigerantNames;
        const std::string name =
            engine::RefrigerantIndex >= 0 && engine::RefrigerantIndex < static_cast<int>(names.size())
                ? engine::DataFileText(names[static_cast<std::size_t>(engine::RefrigerantIndex)])
                : lib.Data().RNumber;
        return std::string(which) + " temperature is out of range: " + name + " takes " + figures[0].toStdString() +
               " to " + figures[1].toStdString() + " " + unit.toStdString() + ".";
    };
    const auto inRange = [&](double t) { return t >= low && t <= high; };
    if (!inRange(engine::EvapTemp)) return outOfRange("Evaporating", 3);
    if (!inRange(engine::CondTemp)) return outOfRange("Condensing", 4);
    // No cycle condenses at or below its evaporating temperature: a result would be meaningless.
    if (engine::CondTemp <= engine::EvapTemp) return "Condensing temperature must be above the evaporating temperature...";
    return {};
}

bool TMainForm::TemperaturesInRange()
{
    const std::string rangeError = InputsError();
    if (rangeError.empty()) return true;
    platform::ShowMessage(rangeError, kAppTitle);
    ModalReturned();
    return false;
}

void TMainForm::UpDownClick(int line, int position)
{
    // The arrows take no focus: a value still being typed is committed here, so the step
    // computes with what the grid shows.
    Grid->commitEdit();
    try {
        // A manual size computes the cycle too; it must not do so where the solve refuses.
        if (!TemperaturesInRange()) return;
        engine::ApplyTubeSize(line, position);
        FSizedByHand[line] = true;
        SetLineState(line, lsManual);
        ShowLineResult(line);
    } catch (const std::exception&) {
        FSizedByHand[line] = false;
        engine::LineResults[line].TempPenalty = -1.0;
        SetLineState(line, lsNotSolved);
        StatusPanels[0]->setText("No solution...");
    }
}

bool TMainForm::LineHasResult(int line) const
{
    // A size stepped to by hand that gives no result leaves its line without a usable size, as
    // a solve that finds none does.
    return FLineStates[line] != lsNotSolved && (FLineStates[line] != lsManual || engine::IsLineResultValid(line));
}

void TMainForm::SetLineState(int line, int state)
{
    FLineStates[line] = state;
    // Whatever the line's verdict was, it belonged to the solve that set it.
    FNoSize[static_cast<std::size_t>(line)] = TNoSize{};
    std::array<bool, 3> usable{};
    for (int i = 0; i < 3; ++i) usable[i] = LineHasResult(i);
    ActionTable->setEnabled(std::all_of(usable.begin(), usable.end(), [](bool u) { return u; }));
    for (int i = 0; i < 3; ++i) {
        LineControls& c = Lines[i];
        const QString name = kLineNames[i];
        switch (FLineStates[i]) {
        case lsNotSolved:
            for (QLabel* l : {c.dt, c.dp, c.v}) ShowNoValue(l);
            CopyRows[i].clear();
            c.Caption->setText(name + " (no selection)");
            break;
        case lsAuto: c.Caption->setText(name + " (auto)"); break;
        case lsManual: c.Caption->setText(name + " (manual)"); break;
        default: break;
        }
    }
    // The status speaks for all three lines, not for the one set last: while any line has no
    // result they are not solved; a size chosen by hand among them makes them manual; else a
    // property estimate among them shows.
    const auto any = [this](int s) {
        return std::find(FLineStates.begin(), FLineStates.end(), s) != FLineStates.end();
    };
    const bool unsolved = std::any_of(usable.begin(), usable.end(), [](bool u) { return !u; });
    const int overall = unsolved ? lsNotSolved : any(lsManual) ? lsManual : any(lsPropEst) ? lsPropEst : lsAuto;
    StatusPanels[0]->setText(kStateTexts[overall]);
}

void TMainForm::SetAllLineStates(int state)
{
    for (int line = 0; line < 3; ++line) SetLineState(line, state);
    if (state == lsNotSolved) {
        // The mass flow and discharge temperature belong to the solve that no longer stands.
        FCycleShown = false;
        ShowCycleStatus();
    }
}

void TMainForm::ShowCycleStatus()
{
    if (!FCycleShown) {
        StatusPanels[2]->clear();
    } else if (Imperial2->isChecked()) {
        // Mass flow per ton of refrigeration: lb/min per 12 000 Btu/h.
        StatusPanels[2]->setText(Q(Format("mr=%0.2f lb/min/ton  Td=%0.1f\u00b0F",
                                          465.19 * engine::MassFlow / engine::Duty,
                                          engine::CelsiusToFahrenheit(engine::DischargeTemp))));
    } else {
        StatusPanels[2]->setText(Q(Format("mr=%0.1f kg/kWh  Td=%0.1f\u00b0C",
                                          3600.0 * engine::MassFlow / engine::Duty, engine::DischargeTemp)));
    }
}

void TMainForm::ModalReturned()
{
    if (FReportOpen == 0 && FSayingWhy == 0) SetAllLineStates(lsNotSolved);
}

void TMainForm::ShowLineResult(int line)
{
    LineControls& c = Lines[line];
    if (FLineStates[line] == lsNotSolved) {
        // The record belongs to inputs that have changed since (or to no solve at all): a unit
        // switch or a header click must not bring it back.
        for (QLabel* l : {c.dt, c.dp, c.v}) ShowNoValue(l);
        CopyRows[line].clear();
        return;
    }
    const engine::TDataRec& r = engine::LineResults[line];
    c.Inch->setText(Q(r.ImperialOD));
    c.mm->setText(Q(Format("%0.0f", r.Nominal)));
    if (engine::IsLineResultValid(line)) {
        bool dtBad = false, dpBad = false, vBad = false;
        engine::CheckLineLimits(line, dtBad, dpBad, vBad);
        SetTextColor(c.dt, dtBad ? kRed : kGreen);
        SetTextColor(c.dp, dpBad ? kRed : kGreen);
        SetTextColor(c.v, vBad ? kRed : kGreen);
        c.dt->setText(Q(Format("%0.1f", TCol ? engine::TempDiffToFahrenheit(r.TempPenalty) : r.TempPenalty)));
        c.dp->setText(Q(Format("%0.1f", PCol ? engine::KPaToPsi(r.PressureDrop) : r.PressureDrop)));
        c.v->setText(VCol ? Q(Format("%0.0f", engine::MetresPerSecToFpm(r.Velocity)))
                          : Q(Format("%0.1f", r.Velocity)));
        BuildCopyRow(line);
    } else {
        for (QLabel* l : {c.dt, c.dp, c.v}) ShowNoValue(l);
        CopyRows[line].clear();
    }
}

void TMainForm::ShowResults()
{
    for (int line = 0; line < 3; ++line) ShowLineResult(line);
}

void TMainForm::ClearResults()
{
    for (LineControls& c : Lines)
        for (QLabel* l : {c.dt, c.dp, c.v}) ShowNoValue(l);
}

TSelectionForm& TMainForm::SelectionForm()
{
    // Made on first use: most sessions never open it, and start-up stays quick.
    return *FSelectionForm.get([this] { return std::make_unique<TSelectionForm>(this); });
}

void TMainForm::ActionTableExecute()
{
    TSelectionForm& form = SelectionForm();
    form.SetConditions(engine::Duty, engine::EvapTemp, engine::CondTemp, engine::Superheat, engine::Subcooling);
    form.Metric = !Imperial2->isChecked();
    form.exec();
    ModalReturned();
}

void TMainForm::ActionSettingsExecute()
{
    if (FSettingsForm) FSettingsForm->exec();
    ModalReturned();
}

void TMainForm::ActionPropertiesExecute()
{
    if (FPropertiesForm) FPropertiesForm->Execute();
    ModalReturned();
}

void TMainForm::ActionHelpExecute()
{
    const std::string page = app::ExeDir() + "help/Vantrel.htm";
    if (!platform::OpenUrl(page)) {
        platform::ShowMessage("Cannot open the help page " + page, kAppTitle);
        ModalReturned();
    }
}

void TMainForm::ActionAboutExecute()
{
    if (AboutBoxDlg1->Picture.isNull()) AboutBoxDlg1->Picture = app::ProgramPicture();
    AboutBoxDlg1->Execute();
    ModalReturned();
}

void TMainForm::ActionExitExecute() { close(); }

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FFirstActivation) {
        FFirstActivation = false;
        FormFirstActivate();
    }
}

void TMainForm::FormFirstActivate()
{
    SetAllLineStates(lsNotSolved);
    engine::TRefrigLib& lib = engine::RefrigLib();
    try {
        if (engine::RefrigerantIndex >= 0 && engine::RefrigerantIndex < static_cast<int>(lib.RefrigerantNames.size()))
            lib.SelectByIndex(engine::RefrigerantIndex);
    } catch (const std::exception& e) {
        // The file changed since its list was read (while the start message was up, say): the
        // grid shows what the library kept, R22, and the stored choice stays as it was.
        engine::RefrigerantIndex = lib.SelectedIndex() >= 0 ? lib.SelectedIndex() : lib.IndexOf("R22");
        Grid->SetRowValue(1, 1, engine::RefrigerantIndex);
        platform::ShowMessage(e.what(), kAppTitle, platform::MsgIcon::Warning);
    }
    ShowRefrigerantName();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The editor window (a file named on the command line) asks about its unsaved edits first;
    // Cancel there keeps the program open. Left to the end of the program instead, its question
    // came back after every Cancel.
    if (!CloseIniPad()) {
        event->ignore();
        return;
    }
    if (!FSettingsSaved) {
        FSettingsSaved = true;
        // A value still being typed is kept like one confirmed with Enter.
        Grid->commitEdit();
        StoreCustomUnits();
        app::StoreOrReport([this] { SaveSettings(); });
    }
    QMainWindow::closeEvent(event);
}
