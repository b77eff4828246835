#pragma once
// The selection table "Tabulated Line Size": per line on its own tab, every size of the fixed
// copper table that passes the suitability check, with velocity, pressure drop and temperature
// drop per length of pipe.
#include <QDialog>
#include <array>
#include <memory>

class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QAction;

namespace engine {
class TVantrel;
}

class TSelectionForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectionForm(QWidget* parent = nullptr);
    ~TSelectionForm() override;

    // The cycle of the main window's inputs; every line 1.0 m long, so the drops are per metre.
    // Raises the engine's error when the cycle cannot be computed.
    void SetConditions(double Duty, double EvapTemp, double CondTemp, double Superheat, double Subcooling);

    // Metric columns (the default) or imperial ones; set before each showing.
    bool Metric = true;

    // Empties the three lists, takes the refrigerant's name as caption and fills the lists.
    void FormActivate();
    void FillSelectionTable();
    void ListViewChange(int line);
    void ToolButton1Click();

    engine::TVantrel& Vantrel() const { return *FVantrel; }

    QToolBar* ToolBar1;
    QAction* ToolButton1;
    QTabWidget* PageControl1;
    std::array<QWidget*, 3> TabSheets{};
    std::array<QTableWidget*, 3> ListViews{};
    QStatusBar* StatusBar1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<engine::TVantrel> FVantrel;
};
