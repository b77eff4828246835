// The program's main block: the application object, the real seams, the windows in their order.
#include "app/AppMain.h"

#include <QColorDialog>
#include <QDate>
#include <QDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPrintDialog>
#include <QPushButton>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "app/AppSettings.h"
#include "app/EndSignals.h"
#include "app/FontColorDialog.h"
#include "app/Main.h"
#include "app/MvAboutDlg.h"
#include "app/MvPropertiesDlg.h"
#include "app/Settings.h"
#include "engine/MvRefrig.h"
#include "editor/CodeEditTextBuffer.h"
#include "entry/MvFieldNote.h"
#include "inipad/MvCommandLine.h"
#include "inipad/MvIniPad.h"
#include "engine/VtTubes.h"
#include "foundation/MvInstallDataConfirm.h"
#include "foundation/MvLocaleInit.h"
#include "foundation/MvMergeINI.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Profile.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"
#include "reports/MvfReport.h"

TMainForm* MainForm = nullptr;

TVantrelApplication::TVantrelApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // QApplication adopts the user's LC_NUMERIC; numbers use "." everywhere.
    InitNumberFormat();
    // No display name: the platform would append it to every window title ("Settings - Vantrel").
    setApplicationName("Vantrel");
}

void ShowException(const char* text)
{
    platform::ShowMessage(text, "Vantrel");
    if (MainForm) MainForm->ModalReturned();
}

bool TVantrelApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unknown error");
    }
    return false;
}

int TitleRoom(const QWidget& window)
{
    // The window manager draws the title beside an icon and three buttons; a box sized to a
    // short text ("Line Count: 3") left the title as "V…l".
    // Titles are commonly drawn bold.
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(window.windowTitle()) + 8 * fm.height();
}

static void MakeRoomForTitle(QMessageBox& box)
{
    // The box fixes its own size from its layout when shown: a spacer across the layout's
    // bottom is the width it then keeps at the least.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleRoom(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
}

void InstallGuiSeams()
{
    platform::SetMessageHandler([](const platform::MessageRequest& r) {
        if (app::EndingOnSignal()) {
            // Ending on a signal: nobody is there to answer, and a box would keep the program
            // from ending. The text goes to the error output; a question gets the answer that
            // changes nothing.
            std::fprintf(stderr, "%s: %s\n", r.title.c_str(), r.text.c_str());
            switch (r.buttons) {
            case platform::mbYesNo:
            case platform::mbYesNoCancel: return platform::mrNo;
            case platform::mbOKCancel: return platform::mrCancel;
            case platform::mbOK: return platform::mrOK;
            }
            return platform::mrCancel;
        }
        EndSplash();
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(QString::fromStdString(r.title));
        box.setText(QString::fromStdString(r.text));
        switch (r.icon) {
        case platform::MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case platform::MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case platform::MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case platform::MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case platform::MsgIcon::None: break;
        }
        switch (r.buttons) {
        case platform::mbOKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case platform::mbYesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case platform::mbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case platform::mbOK: box.setStandardButtons(QMessageBox::Ok); break;
        }
        switch (platform::DefaultAnswer(r)) {
        case platform::mrOK: box.setDefaultButton(QMessageBox::Ok); break;
        case platform::mrCancel: box.setDefaultButton(QMessageBox::Cancel); break;
        case platform::mrYes: box.setDefaultButton(QMessageBox::Yes); break;
        case platform::mrNo: box.setDefaultButton(QMessageBox::No); break;
        case platform::mrNone: break;
        }
        MakeRoomForTitle(box);
        const int answer = box.exec();
        // Whatever the box said, the main window's results no longer stand once it is gone.
        if (::MainForm) ::MainForm->ModalReturned();
        switch (answer) {
        case QMessageBox::Ok: return platform::mrOK;
        case QMessageBox::Yes: return platform::mrYes;
        case QMessageBox::No: return platform::mrNo;
        case QMessageBox::Cancel: return platform::mrCancel;
        default: return platform::mrCancel;
        }
    });
    platform::SetBeepHandler([] { QApplication::beep(); });
    SetFieldNoteHandler(ShowFieldNoteAsToolTip);
    platform::SetOpenUrlHandler([](const std::string& url) {
        const QUrl u = QUrl::fromUserInput(QString::fromStdString(url));
        return u.isValid() && QDesktopServices::openUrl(u);
    });
    platform::SetFileDialogHandler([](const platform::FileDialogRequest& r) {
        if (app::EndingOnSignal()) return std::string();
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(r.title));
        dialog.setAcceptMode(r.kind == platform::FileDialogKind::Save ? QFileDialog::AcceptSave
                                                                       : QFileDialog::AcceptOpen);
        dialog.setFileMode(r.kind == platform::FileDialogKind::Save ? QFileDialog::AnyFile
                                                                     : QFileDialog::ExistingFile);
        if (!r.filter.empty()) dialog.setNameFilter(QString::fromStdString(r.filter));
        if (!r.defaultSuffix.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.defaultSuffix));
        if (!r.confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!r.directory.empty()) dialog.setDirectory(QString::fromStdString(r.directory));
        if (!r.fileName.empty()) dialog.selectFile(QString::fromStdString(r.fileName));
        const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (::MainForm) ::MainForm->ModalReturned();
        return accepted ? dialog.selectedFiles().first().toStdString() : std::string();
    });
    platform::SetFontDialogHandler([](QFont& font, QColor* color, const std::string& title) {
        if (app::EndingOnSignal()) return false;
        TFontColorDialog dialog(font, color, QApplication::activeWindow());
        dialog.setWindowTitle(QString::fromStdString(title));
        const bool ok = dialog.exec() == QDialog::Accepted;
        if (::MainForm) ::MainForm->ModalReturned();
        if (ok) {
            font = dialog.SelectedFont();
            if (color) *color = dialog.SelectedColor();
        }
        return ok;
    });
    platform::SetColorDialogHandler([](QColor& color, const std::string& title) {
        if (app::EndingOnSignal()) return false;
        const QColor chosen =
            QColorDialog::getColor(color, QApplication::activeWindow(), QString::fromStdString(title));
        if (::MainForm) ::MainForm->ModalReturned();
        if (chosen.isValid()) color = chosen;
        return chosen.isValid();
    });
    platform::SetPrintDialogHandler([](QPrinter& printer) {
        if (app::EndingOnSignal()) return false;
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        // Every caller sets the printer up; the job itself is started elsewhere.
        dialog.setWindowTitle(QObject::tr("Printer Setup"));
        if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(QObject::tr("&Set Up"));
        const bool accepted = dialog.exec() == QDialog::Accepted;
        if (::MainForm) ::MainForm->ModalReturned();
        return accepted;
    });
}

void InitialiseUnits()
{
    InitNumberFormat();
    // Before anything reads a data file: an update's new tube sets reach the user's copy first.
    MergeInstalledDataFiles(ConfirmChangeDecision());
    // A data file that is there but cannot be read is used as missing: said once, here.
    const std::string unreadable = app::UnreadableStartFilesMessage();
    if (!unreadable.empty()) platform::ShowMessage(unreadable, "Vantrel", platform::MsgIcon::Warning);
    LoadSplashWanted();
    QString owner, organization;
    GetRegisteredDefaults(owner, organization);
    // The refrigerant list, read before any window. What is wrong with the data file is said by
    // the main window, together with what became of the stored choice.
    engine::RefrigLib();
    engine::LoadLimits();
}

TApplicationWindows::TApplicationWindows()
{
    MainForm = std::make_unique<TMainForm>();
    // The solve uses the stored limits from the start; their dialog waits until it is opened.
    TSettingsForm::LoadStoredLimits();
    TMainForm* main = MainForm.get();
    SettingsForm = TLazyWindow<TSettingsForm>([main] { return std::make_unique<TSettingsForm>(main); });
    // The project date is the day the program started, whenever the dialog is first built.
    const QDate started = QDate::currentDate();
    PropertiesForm = TLazyWindow<TPropertiesForm>([main, started] {
        auto form = std::make_unique<TPropertiesForm>(main);
        form->SetStartDate(started);
        return form;
    });
    MainForm->SetDialogs(&SettingsForm, &PropertiesForm);
    // The report preview is made when first wanted, as a window of the main window.
    SetPreviewFormParent(MainForm.get());
    // A store without a report layout gives the report's own column stops, not the older ones
    // under which the value column started inside the label column.
    StdReport().SetColumnStops({6.0, 8.0});
    LoadReportLayout();
    // Published last: should a later window fail to build, no message box may reach a main
    // window that is being torn down.
    ::MainForm = MainForm.get();
}

TApplicationWindows::~TApplicationWindows()
{
    FreePreviewForm();
    SetPreviewFormParent(nullptr);
    PropertiesForm.reset();
    SettingsForm.reset();
    ::MainForm = nullptr;
    MainForm.reset();
}

namespace {
// Runs a callback once, right after the watched window's first paint.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(TMainForm& form, std::function<void(TMainForm&)> callback)
        : FForm(form), FCallback(std::move(callback))
    {
        form.installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (FCallback && watched == &FForm && event->type() == QEvent::Paint) {
            auto callback = std::move(FCallback);
            FCallback = nullptr;
            QTimer::singleShot(0, &FForm, [this, callback] { callback(FForm); });
        }
        return false;
    }

private:
    TMainForm& FForm;
    std::function<void(TMainForm&)> FCallback;
};
} // namespace

namespace {
// A file named on the command line opens in the data-file editor window, loaded when it exists
// and created by Save otherwise. One that cannot be read is reported, and the program runs on.
void OpenCommandLineFile(TMainForm& Form, const std::string& FileName)
{
    TIniPadForm& pad = Form.IniPadForm();
    pad.FileName = FileName;
    try {
        // Something other than a file under the name (a folder, a FIFO, a device) is refused by
        // the reader with its message, as a file that cannot be read; only a missing name is new.
        std::error_code ec;
        if (std::filesystem::exists(FileName, ec) && !std::filesystem::is_regular_file(FileName, ec))
            TCodeEditStringList().LoadFromFile(FileName);
        pad.LoadFile();
    } catch (const std::exception& e) {
        pad.FileName.clear();
        platform::ShowMessage(e.what(), "Vantrel");
        return;
    }
    pad.show();
}

bool g_mainLoopRunning = false;
// Set once the program's loop is about to run, and never cleared: the start is over.
bool g_started = false;

// An end signal taken up by the event loop. Every loop that runs (the program's and those of
// dialogs and message boxes above it) is left; the program then closes as from its close box.
void EndOnSignal()
{
    if (g_mainLoopRunning) {
        QCoreApplication::exit(0);
        return;
    }
    // Still starting: a box or window of the start that waits for the user is put away as its
    // close box does; the start then ends without running the program's loop.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal()) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    }
}

// The close box's way out, without a question: nobody is there to answer it. The data-file
// editor's unsaved text is not written over its file; that it was not is said on the error
// output.
void CloseOnSignal(TMainForm& Form)
{
    if (Form.HasIniPadForm() && Form.IniPadForm().Modified()) {
        const std::string& name = Form.IniPadForm().FileName;
        std::fprintf(stderr, "Vantrel: the changes to %s were not saved.\n",
                     name.empty() ? "a new text of the INI File Editor" : name.c_str());
        Form.IniPadForm().SetModified(false);
    }
    Form.close();
}
} // namespace

int RunWindows(const std::string& CommandLineFile, std::function<void(TMainForm&)> AfterFirstPaint)
{
    try {
        // The start reads the settings, the limits and the data files value by value: each file
        // is looked at on disk once for all of them (an open each, which a network file system
        // needs to tell a change), not once per value. Our own writes meanwhile are seen.
        std::optional<platform::ProfileReadSnapshot> startReads(std::in_place);
        InitialiseUnits();
        TApplicationWindows windows;
        windows.MainForm->AboutBoxDlg1->WaitForSplash();
        FirstPaintWatcher watcher(*windows.MainForm, std::move(AfterFirstPaint));
        windows.MainForm->show();
        startReads.reset();
        if (!app::SettingsKept())
            platform::ShowMessage("There is no folder of your own for the settings (no home folder, or a settings "
                                  "folder that belongs to another account or lies in a folder shared with others), "
                                  "so they are not saved in this session.",
                                  "Vantrel", platform::MsgIcon::Warning);
        if (!CommandLineFile.empty()) OpenCommandLineFile(*windows.MainForm, CommandLineFile);
        g_started = g_mainLoopRunning = true;
        const int rc = app::EndingOnSignal() ? 0 : QApplication::exec();
        g_mainLoopRunning = false;
        if (!app::EndingOnSignal()) return rc;
        CloseOnSignal(*windows.MainForm);
        // Nobody saw what the end could not write, nor a print it cut: the exit status is the one
        // trace left where the error output took nothing either.
        return app::EndFailed() || platform::PrintCutByEnd() ? 1 : rc;
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what(), "Vantrel");
        return 1;
    }
}

int RunVantrel(int& argc, char** argv, std::function<void(TMainForm&)> AfterFirstPaint)
{
    app::IgnoreFileSizeSignal();
    InitNumberFormat();
    TVantrelApplication app(argc, argv);
    InstallGuiSeams();
    app::WatchEndSignals(EndOnSignal);
    // A print job keeps the event loop from the signal: it asks between its pages.
    platform::SetPrintStopQuery(app::EndAsked);
    // So does a big file written while the program starts (the copy of a data file to its
    // backup). Nothing of the user's is written then, and a dropped write leaves the old file:
    // the start ends sooner. Later writes hold the user's work, and finish.
    platform::SetWriteStopQuery([] { return app::EndAsked() && !g_started; });
    return RunWindows(GetCommandLineFileName(), std::move(AfterFirstPaint));
}
