#pragma once
// The design-limits dialog: the largest temperature drop per line that the automatic
// selection accepts ("dts", "dtl", "dtd" in "Settings").
#include <QDialog>

class QLabel;
class QToolBar;
class QAction;
class QStatusBar;
class TEntryGrid;

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* parent = nullptr);

    // The stored limits into the solve, without the dialog.
    static void LoadStoredLimits();
    void SaveSelectionLimits();

    QLabel* Heading;
    TEntryGrid* EntryGrid1;
    QToolBar* ToolBar1;
    QAction* ToolButton1; // Accept
    QAction* ToolButton3; // Reset
    QAction* ToolButton2; // Cancel
    QStatusBar* StatusBar1;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowTargets();
    void ToolButton1Click();
    void ToolButton3Click();
};
