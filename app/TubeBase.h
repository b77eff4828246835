#pragma once
// The tube-set picker "Tube Database": the sets (sections) of the tube file to pick from, editing
// the file in the data-file editor, and rewriting the file's default set.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QListWidget;
class QStatusBar;
class QToolBar;

class TTubeForm : public QDialog {
    Q_OBJECT
public:
    explicit TTubeForm(QWidget* parent = nullptr);
    ~TTubeForm() override;

    // Shows FileName in the data-file editor and returns once the editor has closed.
    using TEditDatabaseProc = std::function<void(const std::string& FileName)>;

    // The tube file's full path; the caller sets it before showing the window.
    std::string FileName;
    // The set picked with Accept (the section name as the file holds it); empty after Cancel.
    std::string TubeSet;

    // What "Edit Database" runs; without one the button is disabled.
    void SetEditDatabase(TEditDatabaseProc Proc);
    bool HasEditDatabase() const { return static_cast<bool>(FEditDatabase); }

    // Lists the sections of FileName in file order and selects the first. A file that is there
    // but cannot be read lists nothing, and the message says why.
    void ListTubeSets();
    // The section names listed, as the file holds them.
    const std::vector<std::string>& TubeSets() const { return FSections; }

    // The sets listed as the window shows; a file that cannot be read is said once it is up.
    void FormActivate();
    // Accept: the selected set, closing with OK. Nothing happens while no set is selected.
    void ToolButton1Click();
    void ListBox1DblClick();
    // Cancel: no set, closing with cancel.
    void ToolButton2Click();
    // Edit Database, then the sets again.
    void ToolButton3Click();
    // Rebuild default tube: the default set written into the file (raises when the file cannot
    // be written), then the sets again.
    void ToolButton4Click();

    QToolBar* ToolBar1;
    QAction* ToolButton1;
    QAction* ToolButton2;
    QAction* ToolButton3;
    QAction* ToolButton4;
    QListWidget* ListBox1;
    QStatusBar* StatusBar1;

    // Closing without Accept (Cancel, Escape, the close box) picks no set.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void UpdateButtons();
    // Lists the sets; what to say of a file that cannot be read, else empty.
    std::string FillList();

    std::vector<std::string> FSections;
    TEditDatabaseProc FEditDatabase;
};
