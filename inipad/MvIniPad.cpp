// The "INI File Editor" window: menus, actions, tool bar and status bar; loading, saving and
// asking before unsaved edits go; find and replace; printing; line count, line numbers and
// background colour; dropped files.
#include "inipad/MvIniPad.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "editor/CodeEditQtPrintTarget.h"
#include "foundation/MvApplicationPath.h"
#include "foundation/MvFormPlacementQt.h"
#include "platform/Dialogs.h"
#include "platform/DrawnPictures.h"
#include "platform/Printing.h"
#include "platform/Profile.h"
#include "platform/Seams.h"

namespace {

constexpr const char* kCaption = "INI File Editor";
constexpr const char* kFilter = "Text Files (*.ini *.txt)";

QString FromFileBytes(const std::string& Name)
{
    return QFile::decodeName(QByteArray::fromStdString(Name));
}

// The folder of a file name, with its trailing '/'.
std::string FolderOf(const std::string& Name)
{
    const std::size_t slash = Name.find_last_of('/');
    return slash == std::string::npos ? std::string() : Name.substr(0, slash + 1);
}

std::string NamePart(const std::string& Name)
{
    const std::size_t slash = Name.find_last_of('/');
    return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

enum class Glyph { New, Open, Save, Cut, Copy, Paste };

// The tool bar's pictures, drawn here so the window needs no image files.
QPixmap GlyphPicture(Glyph glyph, double ratio)
{
    QPixmap pm = platform::BlankPixmap(QSize(16, 16), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen outline(QColor(64, 64, 64), 1);
    auto page = [&](QRectF r) {
        p.setPen(outline);
        p.setBrush(Qt::white);
        QPainterPath path;
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - 3, r.top());
        path.lineTo(r.right(), r.top() + 3);
        path.lineTo(r.right(), r.bottom());
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (glyph) {
    case Glyph::New:
        page(QRectF(3.5, 1.5, 9, 13));
        break;
    case Glyph::Open: // a yellow folder
        p.setPen(QPen(QColor(128, 96, 0), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        p.setBrush(QColor(255, 225, 120));
        p.drawPolygon(QPolygonF({{1.5, 13.5}, {4.5, 7.5}, {15.5, 7.5}, {12.5, 13.5}}));
        break;
    case Glyph::Save: // a blue disk with its label
        p.setPen(QPen(QColor(0, 0, 96), 1));
        p.setBrush(QColor(40, 80, 180));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        break;
    case Glyph::Cut: // scissors
        p.setPen(QPen(QColor(0, 0, 128), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 10, 4, 4));
        p.drawEllipse(QRectF(10, 10, 4, 4));
        p.setPen(QPen(QColor(64, 64, 64), 1.2));
        p.drawLine(QPointF(5.5, 10.5), QPointF(10.5, 1.5));
        p.drawLine(QPointF(10.5, 10.5), QPointF(5.5, 1.5));
        break;
    case Glyph::Copy:
        page(QRectF(1.5, 1.5, 8, 10));
        page(QRectF(6.5, 4.5, 8, 10));
        break;
    case Glyph::Paste: // a clipboard with a page
        p.setPen(QPen(QColor(96, 64, 0), 1));
        p.setBrush(QColor(190, 140, 70));
        p.drawRect(QRectF(1.5, 2.5, 10, 12));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(4.5, 1.5, 4, 3));
        page(QRectF(7.5, 6.5, 7, 8));
        break;
    }
    return pm;
}

QIcon MakeIcon(Glyph glyph)
{
    return platform::DrawnIcon([glyph](double ratio) { return GlyphPicture(glyph, ratio); });
}

// An action with the two parts of a hint: before "|" the tool tip, after it the status-bar text
// (a hint without "|" is both).
QAction* MakeAction(QObject* Owner, const char* Name, const QString& Caption, const QString& Hint,
                    const QKeySequence& Key = QKeySequence())
{
    auto* a = new QAction(Caption, Owner);
    a->setObjectName(Name);
    const qsizetype bar = Hint.indexOf('|');
    a->setToolTip(bar < 0 ? Hint : Hint.left(bar));
    a->setStatusTip(bar < 0 ? Hint : Hint.mid(bar + 1));
    if (!Key.isEmpty()) a->setShortcut(Key);
    return a;
}

// The scroll width a new text starts from, as the editor has it at first.
constexpr int kScrollWidth = 1024;

// A new text's scroll width: its longest line, at least the first width. The editor's own
// rule measures only the first of the lines inserted at once, and a whole file is inserted
// at once; nor does it narrow after a wider file.
void FitScrollWidth(TCodeEdit& Edit)
{
    Edit.SetMaxScrollWidth(std::max(kScrollWidth, Edit.Lines().MaxExpandedLength()));
}

} // namespace

TIniPadForm::TIniPadForm(QWidget* Parent, const std::string& StartFileName) : QMainWindow(Parent)
{
    setObjectName("IniPadForm");
    setWindowFlag(Qt::Window, true);
    setWindowTitle(kCaption);
    setGeometry(294, 205, 511, 388);

    CodeEdit1 = new TCodeEdit(this);
    CodeEdit1->setObjectName("CodeEdit1");
    setCentralWidget(CodeEdit1);
    FindDialog1 = new TFindDialog(this);
    FindDialog1->setObjectName("FindDialog1");
    ReplaceDialog1 = new TReplaceDialog(this);
    ReplaceDialog1->setObjectName("ReplaceDialog1");
    ReplaceDialog1->SetOptions({frDown, frFindNext});

    BuildActions();
    BuildMenus();

    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->toggleViewAction()->setEnabled(false);
    for (QAction* a : {FileNew1, FileOpen1, FileSave1}) ToolBar1->addAction(a);
    ToolBar1->addSeparator();
    for (QAction* a : {EditCut1, EditCopy1, EditPaste1}) ToolBar1->addAction(a);
    for (QAction* a : ToolBar1->actions())
        if (QWidget* button = ToolBar1->widgetForAction(a)) button->setMinimumWidth(32);

    StatusPanel0 = new QLabel(this);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(120);
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel1->setFixedWidth(50);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);
    // One text for the clear flag, from the start.
    StatusPanel0->setText("Ready...");

    SetupEditor();
    SetupPrint();

    // Placement as stored (position, size and state; not the visibility).
    LoadFormPlacement(*this, false, true);
    CodeEdit1->OnChange = [this](TObject*) { SetModified(true); };
    FOpenDir = FSaveDir = ApplicationDir();
    FileName = StartFileName;
    LoadFile();
    UpdateEditActions();
}

TIniPadForm::~TIniPadForm()
{
    CodeEdit1->OnChange = nullptr;
    CodeEdit1->OnStatusChange = nullptr;
}

void TIniPadForm::BuildActions()
{
    FileNew1 = MakeAction(this, "FileNew1", "&New", "Start new file", QKeySequence(Qt::CTRL | Qt::Key_N));
    FileNew1->setIcon(MakeIcon(Glyph::New));
    FileOpen1 = MakeAction(this, "FileOpen1", "&Open...", "Open|Opens an existing file",
                           QKeySequence(Qt::CTRL | Qt::Key_O));
    FileOpen1->setIcon(MakeIcon(Glyph::Open));
    FileSave1 = MakeAction(this, "FileSave1", "&Save", "Save current file", QKeySequence(Qt::CTRL | Qt::Key_S));
    FileSave1->setIcon(MakeIcon(Glyph::Save));
    FileSaveAs1 = MakeAction(this, "FileSaveAs1", "Save &As..", "Save As|Saves the active file with a new name");
    FilePrintSetup1 = MakeAction(this, "FilePrintSetup1", "Print Set&up...", "Print Setup");
    FilePrint1 = MakeAction(this, "FilePrint1", "&Print", "Print current file", QKeySequence(Qt::CTRL | Qt::Key_P));
    FileExit1 = MakeAction(this, "FileExit1", "E&xit", "Exit|Quits the application");
    SearchFind = MakeAction(this, "SearchFind", "&Find", "", QKeySequence(Qt::CTRL | Qt::Key_F));
    SearchReplace = MakeAction(this, "SearchReplace", "&Replace", "");
    Statistics1 = MakeAction(this, "Statistics1", "&Line Count", "");
    LineNumbers1 = MakeAction(this, "LineNumbers1", "Line &Numbers", "");
    LineNumbers1->setCheckable(true);
    EditCut1 = MakeAction(this, "EditCut1", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard",
                          QKeySequence(Qt::CTRL | Qt::Key_X));
    EditCut1->setIcon(MakeIcon(Glyph::Cut));
    EditCopy1 = MakeAction(this, "EditCopy1", "&Copy", "Copy|Copies the selection and puts it on the Clipboard",
                           QKeySequence(Qt::CTRL | Qt::Key_C));
    EditCopy1->setIcon(MakeIcon(Glyph::Copy));
    EditPaste1 = MakeAction(this, "EditPaste1", "&Paste", "Paste|Inserts Clipboard contents",
                            QKeySequence(Qt::CTRL | Qt::Key_V));
    EditPaste1->setIcon(MakeIcon(Glyph::Paste));
    EditSelectAll1 = MakeAction(this, "EditSelectAll1", "Select &All", "Select All|Selects the entire document",
                                QKeySequence(Qt::CTRL | Qt::Key_A));
    EditUndo1 = MakeAction(this, "EditUndo1", "&Undo", "Undo|Reverts the last action",
                           QKeySequence(Qt::CTRL | Qt::Key_Z));
    ColorSelect1 = MakeAction(this, "ColorSelect1", "Select &Background Color...", "Color Select");

    // Shortcuts work wherever the focus is inside the window (the tool bar's New included).
    for (QAction* a : {FileNew1, FileOpen1, FileSave1, FileSaveAs1, FilePrintSetup1, FilePrint1, FileExit1, SearchFind,
                       SearchReplace, Statistics1, LineNumbers1, EditCut1, EditCopy1, EditPaste1, EditSelectAll1,
                       EditUndo1, ColorSelect1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    connect(FileNew1, &QAction::triggered, this, [this] { FileNew1Execute(); });
    connect(FileOpen1, &QAction::triggered, this, [this] { FileOpen1Execute(); });
    connect(FileSave1, &QAction::triggered, this, [this] { FileSave1Execute(); });
    connect(FileSaveAs1, &QAction::triggered, this, [this] { FileSaveAs1Execute(); });
    connect(FilePrintSetup1, &QAction::triggered, this, [this] { FilePrintSetup1Execute(); });
    connect(FilePrint1, &QAction::triggered, this, [this] { FilePrint1Execute(); });
    connect(FileExit1, &QAction::triggered, this, [this] { close(); });
    connect(SearchFind, &QAction::triggered, this, [this] { SearchFindExecute(); });
    connect(SearchReplace, &QAction::triggered, this, [this] { SearchReplaceExecute(); });
    connect(Statistics1, &QAction::triggered, this, [this] { Statistics1Click(); });
    connect(LineNumbers1, &QAction::triggered, this, [this] { LineNumbers1Click(); });
    connect(EditCut1, &QAction::triggered, this, [this] { EditCommand(ecCut); });
    connect(EditCopy1, &QAction::triggered, this, [this] { EditCommand(ecCopy); });
    connect(EditPaste1, &QAction::triggered, this, [this] { EditCommand(ecPaste); });
    connect(EditSelectAll1, &QAction::triggered, this, [this] { EditCommand(ecSelectAll); });
    connect(EditUndo1, &QAction::triggered, this, [this] { EditCommand(ecUndo); });
    connect(ColorSelect1, &QAction::triggered, this, [this] { ColorSelect1Execute(); });
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateEditActions(); });
}

void TIniPadForm::BuildMenus()
{
    File1 = menuBar()->addMenu("&File");
    File1->addActions({FileOpen1, FileSave1, FileSaveAs1});
    File1->addSeparator();
    File1->addActions({FilePrintSetup1, FilePrint1});
    File1->addSeparator();
    File1->addAction(FileExit1);
    Search1 = menuBar()->addMenu("&Search");
    Search1->addActions({SearchFind, SearchReplace});
    View1 = menuBar()->addMenu("&View");
    View1->addActions({Statistics1, LineNumbers1});
    Edit1 = menuBar()->addMenu("&Edit");
    Edit1->addActions({EditCut1, EditCopy1, EditPaste1, EditSelectAll1, EditUndo1});
    connect(Edit1, &QMenu::aboutToShow, this, [this] { UpdateEditActions(); });
    Help1 = menuBar()->addMenu("&Help");
    Help1->addAction(ColorSelect1);
    for (QMenu* m : {File1, Search1, View1, Edit1, Help1}) m->setToolTipsVisible(false);
}

void TIniPadForm::SetupEditor()
{
    TCodeEdit& e = *CodeEdit1;
    QFont font("Courier New");
    font.setPixelSize(13);
    font.setStyleHint(QFont::Monospace);
    e.SetFont(TFont(font, clWindowText));
    e.SetBorderStyle(bsNone);
    QFont gutterFont("Terminal");
    gutterFont.setPixelSize(11);
    gutterFont.setStyleHint(QFont::Monospace);
    e.Gutter().SetFont(TFont(gutterFont, clWindowText));

    ApplyIniEditorColors(CodeIniHighlighter1);
    e.SetHighlighter(&CodeIniHighlighter1);
    e.SetSearchEngine(&CodeEditSearch1);
    // The scroll width follows the text, so that the end of a line of any length can be shown,
    // reached and typed at; the tab options act on a Tab the editor takes (Ctrl+Tab still moves
    // the focus on).
    e.SetOptions({eoAltSetsColumnMode, eoAutoIndent, eoAutoSizeMaxScrollWidth, eoDragDropEditing, eoDropFiles,
                  eoGroupUndo, eoScrollPastEol, eoShowScrollHint, eoSmartTabDelete, eoSmartTabs, eoTabsToSpaces,
                  eoTrimTrailingSpaces});
    e.SetWantTabs(true);

    // Context help moves from F1 to Ctrl+F1. Ctrl+N is the window's New: the editor's binding
    // of it (insert a line) goes, so that the key reaches the window's action instead of being
    // taken by the editor first.
    TCodeEditKeyStrokes& keys = e.Keystrokes();
    const int help = keys.FindKey(VK_F1, {});
    if (help >= 0) keys.Items(help).SetShortCut(ShortCut(VK_F1, {ssCtrl}));
    const int insertLine = keys.FindKey('N', {ssCtrl});
    if (insertLine >= 0) keys.Delete(insertLine);

    e.OnDropFiles = [this](TObject*, int, int, const std::vector<std::string>& Files) {
        if (Files.empty() || !AskSave()) return;
        OpenFile(Files.front());
    };
    e.OnGutterClick = [this](TObject*, TMouseButton, int, int, int Line, TCodeEditMark*) {
        // Plain marks of the line go; bookmarks stay.
        CodeEdit1->Marks().ClearLine(Line);
    };
    e.OnStatusChange = [this](TObject*, TCodeStatusChanges) { UpdateEditActions(); };

    CodeMacroRecorder1.SetEditor(&e);

    FindDialog1->OnFind = [this](TFindDialog& Sender) { FindDialog1Find(Sender); };
    ReplaceDialog1->OnFind = [this](TFindDialog& Sender) { FindDialog1Find(Sender); };
    ReplaceDialog1->OnReplace = [this](TFindDialog& Sender) { ReplaceDialog1Replace(Sender); };
}

void TIniPadForm::SetupPrint()
{
    TCodeEditPrint& p = CodeEditPrint1;
    p.Copies = 1;
    p.Header().SetDefaultFont(PrintFont("Arial", 10, clBlack));
    p.Footer().SetDefaultFont(PrintFont("Arial", 10, clBlack));
    TCodeEditPrintMargins& m = p.Margins();
    m.SetUnitSystem(usMM);
    m.SetLeft(25);
    m.SetRight(15);
    m.SetTop(25);
    m.SetBottom(25);
    m.SetHeader(15);
    m.SetFooter(15);
    m.SetLeftHFTextIndent(2);
    m.SetRightHFTextIndent(2);
    m.SetHFInternalMargin(0.5);
    m.SetMirrorMargins(false);
    p.SetFont(PrintFont("MS Sans Serif", 8, clBlack));
    p.SetHighlighter(&CodeIniHighlighter1);
    p.TabWidth = 8;
    p.Color = clWhite;
}

QPrinter& TIniPadForm::Printer()
{
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

// ---- State

void TIniPadForm::SetModified(bool Value)
{
    FModified = Value;
    StatusPanel0->setText(Value ? "Modified..." : "Ready...");
}

void TIniPadForm::SetCaptionFromFileName()
{
    setWindowTitle(FileName.empty() ? QString(kCaption) : FromFileBytes(FileName));
}

void TIniPadForm::LoadFile()
{
    // A name with no file yet: Save will create it, unless someone else does so first. A record
    // of this name's contents stays, so that a file deleted meanwhile is not made again unasked.
    std::error_code ec;
    if (!FileName.empty() && !std::filesystem::exists(FileName, ec) && !ec &&
        !(FDisk.File.recorded && FDisk.Name == FileName))
        RecordMissing(FileName);
    OpenFile(FileName);
}

void TIniPadForm::OpenFile(const std::string& Name)
{
    std::error_code ec;
    if (Name.empty() || !std::filesystem::is_regular_file(Name, ec)) return;
    // The store reads the whole file before it replaces anything: a failure changes nothing.
    platform::KnownFile known;
    CodeEdit1->Lines().LoadFromFile(Name, known);
    FitScrollWidth(*CodeEdit1);
    FDisk = {Name, known};
    FileName = Name;
    SetCaptionFromFileName();
    CodeEdit1->SetModified(false);
    SetModified(false);
}

void TIniPadForm::SaveFile()
{
    SaveFileAs(FileName);
}

void TIniPadForm::SaveFileAs(const std::string& Name)
{
    // A temporary file replaces the old one only once it is whole. The file this window read or
    // wrote is checked under the writers' lock, so that another window's save, also one made
    // the moment before, is not written over unasked; another name was asked about by the
    // save dialog.
    TCodeEditStringList& lines = CodeEdit1->Lines();
    platform::KnownFile known = FDisk.Name == Name ? FDisk.File : platform::KnownFile();
    platform::DiskState state = platform::DiskState::Same;
    if (!lines.SaveToFileIf(Name, known, state)) {
        if (!AskOverwrite(Name, state)) return;
        known = platform::KnownFile();
        lines.SaveToFileIf(Name, known, state);
    }
    FDisk = {Name, known};
    FileName = Name;
    SetCaptionFromFileName();
    CodeEdit1->SetModified(false);
    SetModified(false);
}

void TIniPadForm::RecordMissing(const std::string& Name)
{
    FDisk = {Name, platform::KnownMissingFile()};
}

bool TIniPadForm::AskOverwrite(const std::string& Name, platform::DiskState State)
{
    platform::MessageRequest r;
    r.title = "Confirm";
    r.text = NamePart(Name) + (State == platform::DiskState::Gone ? " no longer exists.\nSave it again?"
                                                         : " has changed on disk.\nOverwrite it?");
    r.icon = platform::MsgIcon::Question;
    r.buttons = platform::mbYesNo;
    // Another's save is not written over by a reflexive Enter.
    r.defaultButton = platform::mrNo;
    return platform::ShowMessage(r) == platform::mrYes;
}

bool TIniPadForm::AskSave()
{
    if (!FModified) return true;
    platform::MessageRequest r;
    r.title = "Confirm";
    r.text = (FileName.empty() ? std::string("File") : NamePart(FileName)) + " not saved.\nSave now?";
    r.icon = platform::MsgIcon::Question;
    r.buttons = platform::mbYesNoCancel;
    switch (platform::ShowMessage(r)) {
    case platform::mrYes:
        try {
            FileSave1Execute();
        } catch (const std::exception& e) {
            platform::ShowMessage(e.what());
            return false;
        }
        // A save-as dialog cancelled saved nothing: the text must not go.
        return !FModified;
    case platform::mrNo:
        return true;
    default:
        return false;
    }
}

int TIniPadForm::ShowModal()
{
    // The modality of a shown window changes only when it is shown again.
    if (isVisible()) hide();
    setWindowModality(Qt::ApplicationModal);
    FModalResult = 0;
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    FModalLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    FModalLoop = nullptr;
    setWindowModality(Qt::NonModal);
    return FModalResult;
}

bool TIniPadForm::EditFile(const std::string& Name)
{
    // A hidden window's edits were declined when it closed; a shown one's are asked about.
    if (isVisible() && !AskSave()) return false;
    std::error_code ec;
    if (std::filesystem::is_regular_file(Name, ec)) {
        OpenFile(Name);
        return true;
    }
    // No such file yet: an empty text, so that no other file's text can be saved under its name.
    CodeEdit1->ExecuteCommand(ecClearAll, '\0', nullptr);
    FitScrollWidth(*CodeEdit1);
    RecordMissing(Name);
    FileName = Name;
    SetCaptionFromFileName();
    SetModified(false);
    return true;
}

void TIniPadForm::closeEvent(QCloseEvent* Event)
{
    if (!AskSave()) {
        Event->ignore();
        return;
    }
    try {
        SaveFormPlacement(*this);
    } catch (const std::exception& e) {
        // A store that cannot be written must not keep the window open.
        platform::ShowMessage(e.what());
    }
    FindDialog1->CloseDialog();
    ReplaceDialog1->CloseDialog();
    FModalResult = platform::mrOK;
    Event->accept();
    if (FModalLoop) FModalLoop->quit();
}

// ---- File commands

void TIniPadForm::FileNew1Execute()
{
    if (!AskSave()) return;
    CodeEdit1->ExecuteCommand(ecClearAll, '\0', nullptr);
    FitScrollWidth(*CodeEdit1);
    // The new text has no file yet: Save must not write it over the old one.
    FileName.clear();
    FDisk = {};
    SetCaptionFromFileName();
    SetModified(false);
}

void TIniPadForm::FileOpen1Execute()
{
    platform::FileDialogRequest r;
    r.kind = platform::FileDialogKind::Open;
    r.title = "Open";
    r.filter = kFilter;
    r.fileName = FileName;
    r.directory = FileName.empty() ? FOpenDir : FolderOf(FileName);
    const std::string chosen = platform::ChooseFile(r);
    if (chosen.empty() || !AskSave()) return;
    OpenFile(chosen);
    FOpenDir = FolderOf(chosen);
    FSaveName = chosen;
}

void TIniPadForm::FileSave1Execute()
{
    if (FileName.empty())
        FileSaveAs1Execute();
    else
        SaveFile();
}

void TIniPadForm::FileSaveAs1Execute()
{
    platform::FileDialogRequest r;
    r.kind = platform::FileDialogKind::Save;
    r.title = "Save As";
    r.filter = kFilter;
    r.fileName = FileName.empty() ? FSaveName : FileName;
    r.directory = FileName.empty() ? FSaveDir : FolderOf(FileName);
    const std::string chosen = platform::ChooseFile(r);
    if (chosen.empty()) return;
    SaveFileAs(chosen);
    FSaveDir = FolderOf(chosen);
}

void TIniPadForm::FilePrintSetup1Execute()
{
    platform::ShowPrintDialog(Printer());
}

bool TIniPadForm::FilePrint1Execute()
{
    TCodePrintSource source;
    const TCodeEditStringList& lines = CodeEdit1->Lines();
    source.LineCount = static_cast<std::size_t>(lines.Count());
    source.Line = [&lines](std::size_t I) -> std::string_view { return lines.Get(static_cast<int>(I)); };
    source.Highlighter = CodeEdit1->Highlighter();
    source.Font = CodeEdit1->Font();
    source.TabWidth = CodeEdit1->TabWidth();
    CodeEditPrint1.CopyFromEditor(source);
    CodeEditPrint1.Title = FileName.empty() ? std::string(kCaption) : NamePart(FileName);
    return PrintOnPrinter(CodeEditPrint1, Printer());
}

// ---- Search

void TIniPadForm::SearchFindExecute()
{
    if (FindDialog1->FindText().isEmpty()) FindDialog1->SetFindText(ReplaceDialog1->FindText());
    FindDialog1->Execute();
}

void TIniPadForm::SearchReplaceExecute()
{
    if (ReplaceDialog1->FindText().isEmpty()) ReplaceDialog1->SetFindText(FindDialog1->FindText());
    ReplaceDialog1->Execute();
}

void TIniPadForm::FindDialog1Find(TFindDialog& Sender)
{
    const std::string text = Sender.FindText().toLatin1().toStdString();
    CodeEdit1->SearchReplace(text, text, FindOptionsToSearchOptions(Sender.Options()));
}

void TIniPadForm::ReplaceDialog1Replace(TFindDialog& Sender)
{
    auto& dialog = static_cast<TReplaceDialog&>(Sender);
    CodeEdit1->SearchReplace(dialog.FindText().toLatin1().toStdString(), dialog.ReplaceText().toLatin1().toStdString(),
                             FindOptionsToSearchOptions(dialog.Options()));
}

// ---- View, edit, colour

void TIniPadForm::Statistics1Click()
{
    platform::ShowMessage("Line Count: " + std::to_string(CodeEdit1->Lines().Count()));
}

void TIniPadForm::LineNumbers1Click()
{
    CodeEdit1->Gutter().SetShowLineNumbers(LineNumbers1->isChecked());
}

void TIniPadForm::ColorSelect1Execute()
{
    QColor color = ColorToQColor(CodeEdit1->Color());
    if (platform::ChooseColor(color)) CodeEdit1->SetColor(QColorToColor(color));
}

void TIniPadForm::EditCommand(TCodeEditorCommand Command)
{
    // Through the pipeline, so that a recording macro keeps it.
    CodeEdit1->CommandProcessor(Command, '\0', nullptr);
    UpdateEditActions();
}

void TIniPadForm::UpdateEditActions()
{
    const bool selection = CodeEdit1->SelAvail();
    EditCut1->setEnabled(selection && !CodeEdit1->ReadOnly());
    EditCopy1->setEnabled(selection);
    EditPaste1->setEnabled(CodeEdit1->CanPaste());
    EditUndo1->setEnabled(CodeEdit1->CanUndo());
    EditSelectAll1->setEnabled(true);
}
