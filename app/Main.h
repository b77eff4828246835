#pragma once
// The main window: design inputs in the entry grid, the automatic sizing ("&Solve"), the three
// lines' results coloured by the limit check, manual stepping, unit systems, settings.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LazyWindow.h"
#include "engine/VtCalc.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class TEntryGrid;
class TUpDown;
class TAboutBoxDlg;
class TSettingsForm;
class TPropertiesForm;
class TReportForm;
class TSelectionForm;
class TTubeForm;
class TIniPadForm;

// Eight unit indices from a stored "CustomUnits" text, field by field; a bad field gives 0.
std::array<int, 8> ParseCustomUnits(const QString& text);

// Sizes an entry grid so that its texts fit: row height from the font, column widths from the
// cell texts and the samples (values get room for the row buttons), no scroll bars.
void FitEntryGrid(TEntryGrid& grid, const std::array<int, 3>& designWidths, const QStringList& valueSamples,
                  const QStringList& unitSamples);

// Tool buttons take the mnemonic of their action's caption ("&Solve": Alt+S presses the button).
void ShowMnemonics(QToolBar& toolBar);

// Line states, kept per line.
enum TLineState : int { lsNotSolved = 0, lsAuto = 1, lsManual = 2, lsPropEst = 3 };

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The dialogs of the main block, built when first used.
    void SetDialogs(TLazyWindowRef<TSettingsForm> settings, TLazyWindowRef<TPropertiesForm> properties);

    // Commands.
    void ActionSolveExecute();
    void ActionTableExecute();
    void ActionSettingsExecute();
    void ActionPropertiesExecute();
    void ActionHelpExecute();
    void ActionAboutExecute();
    void ActionExitExecute();
    void Metric1Click();
    void Imperial1Click();
    void Custom1Click();
    void dTLabelClick();
    void dPLabelClick();
    void VLabelClick();
    void UpDownClick(int line, int position);

    // Clipboard and graphic report (MainReports.cpp).
    void ActionCopyExecute();
    void ActionPrintExecute();
    // The graphic report's body and one line's section in it.
    void ReportBody();
    void ReportLineSection(int line, const QString& title);
    // The standing solve found no usable size for the line: it has no selection, and the
    // reports say why in its place.
    bool LineWithoutSize(int line) const { return FNoSize[static_cast<std::size_t>(line)].Found; }
    // Why the line has no usable size, in one line: its length, the size tried and the figures
    // that rule it out, in the units on screen or in the graphic report's (metric, or imperial
    // for any other unit system). Empty while the line is not such a line.
    QString NoSizeCause(int line, bool reportUnits) const;
    // Rebuilds a line's copy row from the texts on screen; empty while the line shows no values.
    void BuildCopyRow(int line);
    // Separator of the copy rows: "," for the clipboard, a tab for the text report. Each command
    // sets it and calls ShowResults before reading CopyRows.
    QChar FieldSeparator = QChar(',');
    std::array<QString, 3> CopyRows;

    // Text report (MainTextReport.cpp): the lines go to the text report window, shown modally.
    void ActionTextReportExecute();
    // The text report window, made on first use; it lives as long as this window.
    TReportForm* ReportForm();

    // Tube-set picker (MainTubes.cpp): on OK the picked set is loaded and the lines start over.
    void ActionEditTubesExecute();
    // The picker, made on first use; it lives as long as this window.
    TTubeForm& TubeForm();
    bool HasTubeForm() const { return FTubeForm.built(); }
    // How the picker's "Edit Database" edits the tube file; set before the picker is first made.
    // Unset, the data-file editor window opens the file, shown modally.
    std::function<void(const std::string& FileName)> EditTubeDatabase;
    // The data-file editor window (MainTubes.cpp), made on first use as a window of this one;
    // when it is made it opens StartFileName (the command line's file).
    TIniPadForm& IniPadForm(const std::string& StartFileName = std::string());
    bool HasIniPadForm() const { return FIniPadForm.built(); }
    // Opens FileName in the data-file editor window, shown modally until it closes.
    void EditInIniPad(const std::string& FileName);
    // Closes a shown editor window, which asks about unsaved edits; false when it stays open.
    bool CloseIniPad();

    // After a modal window or message box returns: the results no longer stand.
    void ModalReturned();
    // Report, text report and copy show current results: lines without a standing result are
    // sized as the solve does, except that a line whose size the user chose with its arrows
    // keeps that size and only its results are computed again. Where the inputs give no
    // results, says so and returns false.
    bool BringResultsUpToDate();

    void SetLineState(int line, int state);
    void SetAllLineStates(int state);
    void ShowLineResult(int line);
    void ShowResults();
    void ClearResults();
    // Status panel 2: mass flow per unit of duty and discharge temperature of the standing
    // solve in the current unit system; empty while no solve stands.
    void ShowCycleStatus();
    void ApplyUnitSystem();
    void UpdateColumnHeaders();
    void StoreCustomUnits();
    void LoadSettings();
    void SaveSettings();

    const std::array<int, 3>& LineStates() const { return FLineStates; }
    QString Units;
    QString CustomUnits;
    QString Options;
    QString TubeSet;
    bool VCol = false;
    bool PCol = false;
    bool TCol = false;

    // Components.
    TEntryGrid* Grid;
    QLabel* SpecLabel;
    QLabel* NominalLabel;
    QLabel* dTLabel;
    QLabel* dPLabel;
    QLabel* VLabel;
    struct LineControls {
        QLabel* Caption;  // "Suction (auto)" ...
        QLineEdit* Inch;  // size text
        TUpDown* UpDown;
        QLabel* mm;       // nominal size
        QLabel* dt;
        QLabel* dp;
        QLabel* v;
    };
    std::array<LineControls, 3> Lines;
    std::array<QLabel*, 3> StatusPanels;
    QToolBar* ToolBar1;
    QAction* ActionSolve;
    QAction* ActionPrint;
    QAction* ActionTextReport;
    QAction* ActionCopy;
    QAction* ActionTable;
    QAction* ActionEditTubes;
    QAction* ActionSettings;
    QAction* ActionProperties;
    QAction* ActionHelp;
    QAction* ActionAbout;
    QAction* ActionExit;
    QAction* Metric2;
    QAction* Imperial2;
    QAction* Custom2;
    std::unique_ptr<TAboutBoxDlg> AboutBoxDlg1;
    // The selection table, made on first use.
    TSelectionForm& SelectionForm();
    bool HasSelectionForm() const { return FSelectionForm.built(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormFirstActivate();
    void GridDoSetData(int col, int row);
    void CreateActions();
    void CreateMenus();
    void CreateLayout();
    void LoadTubes();
    // Metric or Imperial: the grid's units and the result columns' units together.
    void SelectFixedUnits(const char* units, bool imperialColumns);
    // One result column between metric and imperial units.
    void ToggleColumnUnits(bool& imperial);
    // Evaporating and condensing temperature within the refrigerant's usable range; otherwise
    // the message and false.
    bool TemperaturesInRange();
    // The text saying why the inputs give no results; empty when they are usable.
    std::string InputsError() const;
    // Sizes the lines as the solve does and shows the results; with keepHandSizes a line sized
    // with its arrows keeps its size and only its results are computed again. Throws where the
    // lines cannot be sized.
    void SizeLines(bool keepHandSizes);
    // One message for the lines the solve found no usable size for: why, with the figures of
    // the cause in the units on screen, and what would help. A command's solve that comes to
    // the very verdict said last, with no input changed since, says nothing new and stays quiet.
    void SayWhyNoSize(const std::vector<int>& lines, bool forCommand);
    // What the solve found for a line without a usable size, kept while the solve stands.
    enum TKeptSize { ksLargest, ksLast, ksByHand };
    struct TNoSize {
        bool Found = false;
        engine::TLineFault Fault;
        QString Size; // the size the figures are of ("4-1/8")
        TKeptSize Kept = ksLargest;
        bool operator==(const TNoSize&) const = default;
    };
    // The figures of a line's cause as the message and the reports write them; in the units on
    // screen, or in the report's.
    struct TCauseFigures {
        QString Length, Size, Lost, Against; // Lost and Against: the two figures set against each other
    };
    TCauseFigures CauseFigures(int line, bool reportUnits) const;
    // The line has a selection with a result: solved, or a size stepped to by hand that gives one.
    bool LineHasResult(int line) const;

    std::array<int, 3> FLineStates{};
    // The lines whose size the user chose with the arrows since the last solve or tube set.
    std::array<bool, 3> FSizedByHand{};
    std::array<TNoSize, 3> FNoSize{};
    // The verdict the no-usable-size message said last; none after an input change.
    std::optional<std::array<TNoSize, 3>> FNoSizeSaid;
    bool FFirstActivation = true;
    bool FCycleShown = false;
    bool FSettingsSaved = false;
    // The refrigerant is kept only once the user picked one: a fall-back (a missing file or
    // record) is not written back, so the stored choice comes back with the mended file.
    bool FRefrigerantPicked = false;
    // What the start says about the data file and the stored choice; empty when all is well.
    std::string FRefrigerantMessage;
    // The tube set the user chose (as stored, or picked since) is what the settings keep, also
    // while a fall-back is in use: a set that is missing or damaged for now comes back once the
    // file holds it again.
    QString FChosenTubeSet;
    // The start's word on a stored tube set that the tube file lacks (or a tube file that is not
    // there); empty when it has it.
    std::string MissingTubeSetNote() const;
    // The refrigerant's chemical name above the results.
    void ShowRefrigerantName();
    // Row 1's list: the refrigerants' names as text.
    std::vector<std::string> RefrigerantTexts() const;
    // While the report preview is up, its own dialogs do not end the standing results: the
    // report is laid out again from them after every such dialog.
    int FReportOpen = 0;
    // While the solve says why a line has no size, closing its message leaves the solve standing.
    int FSayingWhy = 0;
    TLazyWindowRef<TSettingsForm> FSettingsForm;
    TLazyWindowRef<TPropertiesForm> FPropertiesForm;
    // Windows of this one, made on first use.
    TLazyWindow<TReportForm> FReportForm;
    TLazyWindow<TTubeForm> FTubeForm;
    TLazyWindow<TIniPadForm> FIniPadForm;
    TLazyWindow<TSelectionForm> FSelectionForm;
};
