// The design-limits dialog: the three largest temperature drops the automatic selection accepts.
#include "app/Settings.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/Main.h"
#include "foundation/MvRegistryToolsQt.h"
#include "engine/VtCalc.h"
#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"
#include "entry/MvFmtEdit.h"

namespace {
const char* const kSettings = "Settings";
const std::vector<std::string> kLines = {
    "Property; Value; Units",
    "Suction; %0.2f; \u00b0C; NPE; 0.1; 3.0",
    "Liquid; %0.2f; \u00b0C; NPE; 0.1; 3.0",
    "Discharge; %0.2f; \u00b0C; NPE; 0.1; 3.0",
};
// Design targets (K) for suction, liquid and discharge when none is stored, and after Reset.
constexpr double kDefaultDtSuction = 1.1;
constexpr double kDefaultDtLiquid = 0.6;
constexpr double kDefaultDtDischarge = 1.1;
} // namespace

TSettingsForm::TSettingsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("SettingsForm");
    setWindowTitle("Settings");
    KeepPlaceWhenShownAgain(*this);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolButton1 = ToolBar1->addAction("&Accept");
    ToolButton1->setToolTip("Accept changes");
    ToolButton3 = ToolBar1->addAction("&Reset");
    ToolButton3->setToolTip("Reset defaults");
    ToolButton2 = ToolBar1->addAction("&Cancel");
    ToolButton2->setToolTip("Ignore changes");
    ShowMnemonics(*ToolBar1);

    Heading = new QLabel("Design selection limits", this);
    QFont bold = Heading->font();
    bold.setBold(true);
    Heading->setFont(bold);

    EntryGrid1 = new TEntryGrid(this);
    EntryGrid1->setObjectName("EntryGrid1");

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->showMessage("Ready...");

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 6);
    body->addWidget(Heading);
    body->addWidget(EntryGrid1, 0, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(ToolBar1);
    layout->addLayout(body);
    layout->addWidget(StatusBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ToolButton1, &QAction::triggered, this, [this] { ToolButton1Click(); });
    connect(ToolButton3, &QAction::triggered, this, [this] { ToolButton3Click(); });
    connect(ToolButton2, &QAction::triggered, this, &QDialog::reject);

    // The limits were read at start-up; the values shown are those the solve uses.
    app::RestorePlacement(*this, false);
    EntryGrid1->SetLinesFromArray(kLines);
    FitEntryGrid(*EntryGrid1, {102, 64, 50}, {"-8.88"}, {});
}

void TSettingsForm::LoadStoredLimits()
{
    app::SettingsStore store;
    // A stored target is read back as the grid took it typed: one within the grid's tolerance
    // of a limit stands, one beyond it is pulled to that limit.
    auto read = [&store](const char* key, double fallback) {
        double v = store.ReadFloat(kSettings, key, fallback);
        if (!std::isfinite(v)) return fallback;
        HoldToRange(v, 0.1, 3.0);
        return v;
    };
    engine::DtSuction = read("dts", kDefaultDtSuction);
    engine::DtLiquid = read("dtl", kDefaultDtLiquid);
    engine::DtDischarge = read("dtd", kDefaultDtDischarge);
}

void TSettingsForm::SaveSelectionLimits()
{
    SaveFormPlacement(*this);
    app::SettingsStore store;
    store.WriteFloat(kSettings, "dts", engine::DtSuction);
    store.WriteFloat(kSettings, "dtl", engine::DtLiquid);
    store.WriteFloat(kSettings, "dtd", engine::DtDischarge);
}

void TSettingsForm::ShowTargets()
{
    EntryGrid1->SetRowValue(1, 1, engine::DtSuction);
    EntryGrid1->SetRowValue(1, 2, engine::DtLiquid);
    EntryGrid1->SetRowValue(1, 3, engine::DtDischarge);
}

void TSettingsForm::showEvent(QShowEvent* event)
{
    ShowTargets();
    QDialog::showEvent(event);
}

void TSettingsForm::ToolButton1Click()
{
    // The value being typed counts, after its range check (a refused value becomes the limit).
    // A value set to its limit or read from a text that had to be cleaned here stays on show
    // with its note; Accept again takes it.
    const MvInplaceEdit* editor = EntryGrid1->InplaceEditor();
    const bool editing = editor && editor->isVisible();
    EntryGrid1->commitEdit();
    if (editing && !EntryGrid1->LastCommitOk())
        return;
    engine::DtSuction = EntryGrid1->GetRowValue(1, 1).toDouble();
    engine::DtLiquid = EntryGrid1->GetRowValue(1, 2).toDouble();
    engine::DtDischarge = EntryGrid1->GetRowValue(1, 3).toDouble();
    accept();
}

void TSettingsForm::ToolButton3Click()
{
    engine::DtSuction = kDefaultDtSuction;
    engine::DtLiquid = kDefaultDtLiquid;
    engine::DtDischarge = kDefaultDtDischarge;
    ShowTargets();
    app::StoreOrReport([this] { SaveSelectionLimits(); });
}

void TSettingsForm::done(int result)
{
    QDialog::done(result);
    app::StoreOrReport([this] { SaveSelectionLimits(); });
}
