#pragma once
// The program's main block and the application object that keeps exceptions out of the
// event loop.
#include <QApplication>
#include <functional>
#include <memory>
#include <string>

#include "app/LazyWindow.h"

class QWidget;
class TMainForm;
class TSettingsForm;
class TPropertiesForm;

class TVantrelApplication : public QApplication {
    Q_OBJECT
public:
    TVantrelApplication(int& argc, char** argv);
    // Every exception of an event handler ends here: its text in a message box titled "Vantrel".
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows an exception's text the way the event loop does and resets the main window's lines.
void ShowException(const char* text);

// The real message box, beep, URL opener, common dialogs and printer set-up behind the
// platform seams.
void InstallGuiSeams();
// The width a window needs to show its whole title beside the window manager's icon and buttons;
// the real message box is never narrower.
int TitleRoom(const QWidget& window);

// Units that work at start-up before any window: number format, folders, installed data
// merge, splash wish, registered user, refrigerant list, limit table.
void InitialiseUnits();

// The windows of the program, created in the program's order and freed in reverse. The dialogs
// are built when first used.
struct TApplicationWindows {
    TApplicationWindows();
    ~TApplicationWindows();
    std::unique_ptr<TMainForm> MainForm;
    TLazyWindow<TSettingsForm> SettingsForm;
    TLazyWindow<TPropertiesForm> PropertiesForm;
};

// The main window of the running program (null before it exists and after it is freed).
extern TMainForm* MainForm;

// The program inside a running application whose seams are installed: the start-up units, the
// windows, CommandLineFile (when not empty) in the data-file editor window, then the event loop
// until the program quits. AfterFirstPaint (optional) runs once the main window has painted.
int RunWindows(const std::string& CommandLineFile, std::function<void(TMainForm&)> AfterFirstPaint = {});

// The whole program. AfterFirstPaint (optional) runs once the main window has painted.
int RunVantrel(int& argc, char** argv, std::function<void(TMainForm&)> AfterFirstPaint = {});
