#pragma once
// Small helpers over the foundation for the windows of this folder: the settings store of the
// program's settings key with QString values, folders, version texts and the program picture.
#include <QPixmap>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class TRegistryIniFile;
class QWidget;

namespace app {

// The settings key of the running program, opened for one load or save.
class SettingsStore {
public:
    SettingsStore();
    ~SettingsStore();
    QString ReadString(const char* section, const char* ident, const QString& fallback);
    int ReadInteger(const char* section, const char* ident, int fallback);
    double ReadFloat(const char* section, const char* ident, double fallback);
    bool ReadBool(const char* section, const char* ident, bool fallback);
    void WriteString(const char* section, const char* ident, const QString& value);
    void WriteInteger(const char* section, const char* ident, int value);
    void WriteFloat(const char* section, const char* ident, double value);
    void WriteBool(const char* section, const char* ident, bool value);
    TRegistryIniFile& Ini() { return *FIni; }

private:
    std::unique_ptr<TRegistryIniFile> FIni;
};

// The file that keeps the settings; empty when they are not kept (see SettingsKept).
std::string SettingsFileName();

// False when the settings have no folder of the user's own (none at all, or one that another
// account made or that links into a folder everyone may write in): nothing is kept then.
bool SettingsKept();

// What the start says of the tube database, the colour limits and the settings file when
// something is under their names that cannot be read (a folder, no permission): each file's path
// and why, and that it is used as missing. Empty when each can be read or is not there.
std::string UnreadableStartFilesMessage();
// The start message's sentence on a tube file (at any path) that is there but cannot be read:
// "Cannot read the tube database <file>: <why>."; empty when it can be read or is not there.
std::string UnreadableTubeFileSentence(const std::string& file);

// A Boolean of section "Settings"; reading never fails (the fallback stands).
bool ReadSettingBool(const char* ident, bool fallback);
void WriteSettingBool(const char* ident, bool value);

// Runs a write of the settings store that a closing window does on its way out. A store that
// cannot be written must not keep the window open (or end the program): the failure's text is
// shown and the caller goes on. Ending on a signal, the failure is noted for the exit status.
void StoreOrReport(const std::function<void()>& write);

void GetRegisteredUser(QString& owner, QString& organization);

// Restores a window's stored placement (position, and size when asked). A window with nothing
// stored is left alone, so that the first showing places it as usual (a dialog centred over
// its parent) instead of in the screen's corner.
void RestorePlacement(QWidget& form, bool restoreSize);

// The program folder with a trailing '/'.
std::string ExeDir();
// The tube database, Tubes.ini in the program folder.
std::string TubeFileName();
// "1.0.0.0" and "Vantrel 1.0.0.0".
QString FileVersionText();
QString ProductVersionText();

// The picture of the about box and splash screen, drawn once.
QPixmap ProgramPicture();

} // namespace app
