#pragma once
// The "INI File Editor" window: one editor control with the INI highlighter, a print engine, a
// search engine with the find and replace dialogs, a keystroke macro recorder, menus, actions,
// a tool bar and a two-panel status bar. It edits one data file (above all the tube database)
// and asks before unsaved edits are lost.
#include <QMainWindow>

#include <memory>
#include <string>

#include "editor/CodeEditPrint.h"
#include "editor/CodeEditSearch.h"
#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"
#include "editor/CodeMacroRecorder.h"
#include "inipad/MvFindDialogs.h"
#include "platform/Profile.h"

class QAction;
class QEventLoop;
class QLabel;
class QMenu;
class QPrinter;
class QToolBar;

class TIniPadForm : public QMainWindow {
    Q_OBJECT
public:
    // StartFileName: the file named on the command line (GetCommandLineFileName), loaded when
    // it exists; it stays the file name either way, so that Save creates it.
    explicit TIniPadForm(QWidget* Parent = nullptr, const std::string& StartFileName = std::string());
    ~TIniPadForm() override;

    // The file being edited, as the file system's bytes ('' when none).
    std::string FileName;

    // The modified flag, shown in status panel 0 ("Modified..." or "Ready...").
    bool Modified() const { return FModified; }
    void SetModified(bool Value);

    // When FileName names an existing file, its lines are loaded, the caption becomes FileName
    // and the flag is cleared; otherwise nothing happens. A file that cannot be read raises and
    // leaves text, name and flag as they were.
    void LoadFile();
    // Loads Name the same way; only a successful load makes it FileName.
    void OpenFile(const std::string& Name);
    // Writes the lines to FileName (the old file stays whole when that fails, which raises and
    // keeps the flag), then the caption becomes FileName and the flag is cleared. When the file
    // changed on disk (or went) since this window loaded or saved it, the user is asked first;
    // declined, nothing is written and text and flag stay.
    void SaveFile();
    // Whether the text may be replaced or the window closed: true when nothing is unsaved;
    // otherwise the user is asked, and Yes saves (false when that did not happen).
    bool AskSave();
    // Shows the window modally until it closes (closing answers OK).
    int ShowModal();
    // The file another window wants edited: loads Name when it is a file, else starts an empty
    // text that Save will write to Name. Edits of a shown window are asked about first; false
    // when the user keeps them. A file that cannot be read raises and changes nothing.
    bool EditFile(const std::string& Name);

    // -- Handlers
    void FileNew1Execute();
    void FileOpen1Execute();
    void FileSave1Execute();
    void FileSaveAs1Execute();
    void FilePrintSetup1Execute();
    // True when the print reached its file or printer.
    bool FilePrint1Execute();
    void SearchFindExecute();
    void SearchReplaceExecute();
    void Statistics1Click();
    void LineNumbers1Click();
    void ColorSelect1Execute();
    void FindDialog1Find(TFindDialog& Sender);
    void ReplaceDialog1Replace(TFindDialog& Sender);
    // The standard edit actions, carried out by the editor through its command pipeline.
    void EditCommand(TCodeEditorCommand Command);
    // Cut and copy with a selection, paste with text on the clipboard, undo with something to undo.
    void UpdateEditActions();

    // -- Components
    TCodeEdit* CodeEdit1;
    TCodeIniHighlighter CodeIniHighlighter1;
    TCodeEditSearch CodeEditSearch1;
    TCodeEditPrint CodeEditPrint1;
    TCodeMacroRecorder CodeMacroRecorder1;
    TFindDialog* FindDialog1;
    TReplaceDialog* ReplaceDialog1;
    QToolBar* ToolBar1;
    QLabel* StatusPanel0;
    QLabel* StatusPanel1;
    QMenu* File1;
    QMenu* Search1;
    QMenu* View1;
    QMenu* Edit1;
    QMenu* Help1;
    QAction* FileNew1;
    QAction* FileOpen1;
    QAction* FileSave1;
    QAction* FileSaveAs1;
    QAction* FilePrintSetup1;
    QAction* FilePrint1;
    QAction* FileExit1;
    QAction* SearchFind;
    QAction* SearchReplace;
    QAction* Statistics1;
    QAction* LineNumbers1;
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* EditSelectAll1;
    QAction* EditUndo1;
    QAction* ColorSelect1;

    // The printer that Print Setup set up and Print uses (made on first use).
    QPrinter& Printer();

protected:
    // Asks before unsaved edits go; closing stores the placement and ends a modal showing.
    void closeEvent(QCloseEvent* Event) override;

private:
    void BuildActions();
    void BuildMenus();
    void SetupEditor();
    void SetupPrint();
    void SetCaptionFromFileName();
    // Writes the lines to Name; on success it becomes FileName.
    void SaveFileAs(const std::string& Name);

    // The file as this window last read or wrote it (or that there was none), so that a save can
    // tell whether someone else changed it since.
    struct TDiskRecord {
        std::string Name;
        platform::KnownFile File;
    };
    void RecordMissing(const std::string& Name);
    // Whether a file changed or gone on disk may be written over; the user decides.
    bool AskOverwrite(const std::string& Name, platform::DiskState State);

    bool FModified = false;
    TDiskRecord FDisk;
    // Folders and names the open and save-as dialogs start with.
    std::string FOpenDir, FSaveDir, FSaveName;
    std::unique_ptr<QPrinter> FPrinter;
    QEventLoop* FModalLoop = nullptr;
    int FModalResult = 0;
};
