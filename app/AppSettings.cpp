/*
 * Wraps a registry-backed ini file on the program's settings key, converting to and from QString,
 * and builds the helpers the windows use at start and close. Each SettingsStore opens the key
 * afresh, so most helpers create a temporary one per read or write. Start-up checks turn
 * unreadable data files into one warning text. Writes made by a closing window go through
 * StoreOrReport, which batches them and shows a failure instead of throwing. The remaining helpers
 * give placement, folder and version texts, and draw the program picture.
 */
#include "app/AppSettings.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <exception>

#include "app/EndSignals.h"
#include "foundation/MvApplicationPath.h"
#include "foundation/MvIniBatch.h"
#include "foundation/MvRegistryTools.h"
#include "foundation/MvRegistryToolsQt.h"
#include "foundation/MvVerInfo.h"
#include "platform/DrawnPictures.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/Seams.h"
#include "VtBuildVersion.h"

namespace app {

// Every store, including each temporary one below, opens the key anew through its own
// TRegistryIniFile.
SettingsStore::SettingsStore() : FIni(std::make_unique<TRegistryIniFile>(GetAppRegistryKey())) {}
SettingsStore::~SettingsStore() = default;

QString SettingsStore::ReadString(const char* section, const char* ident, const QString& fallback)
{
    return QString::fromStdString(FIni->ReadString(section, ident, fallback.toStdString()));
}

int SettingsStore::ReadInteger(const char* section, const char* ident, int fallback)
{
    return FIni->ReadInteger(section, ident, fallback);
}

double SettingsStore::ReadFloat(const char* section, const char* ident, double fallback)
{
    return FIni->ReadFloat(section, ident, fallback);
}

bool SettingsStore::ReadBool(const char* section, const char* ident, bool fallback)
{
    return FIni->ReadBool(section, ident, fallback);
}

void SettingsStore::WriteString(const char* section, const char* ident, const QString& value)
{
    FIni->WriteString(section, ident, value.toStdString());
}

void SettingsStore::WriteInteger(const char* section, const char* ident, int value)
{
    FIni->WriteInteger(section, ident, value);
}

void SettingsStore::WriteFloat(const char* section, const char* ident, double value)
{
    FIni->WriteFloat(section, ident, value);
}

void SettingsStore::WriteBool(const char* section, const char* ident, bool value)
{
    FIni->WriteBool(section, ident, value);
}

std::string SettingsFileName() { return platform::RegistryKeyFile(GetAppRegistryKey()); }

bool SettingsKept() { return !SettingsFileName().empty(); }

namespace {

const char* const kTubeDatabase = "the tube database";

// "Cannot read <what> <file>: <why>." where something under the name cannot be read; else empty.
std::string CannotReadSentence(const char* what, const std::string& file)
{
    // An empty name, as for settings that are not kept, gives no sentence without asking the
    // platform; a sentence is made only when the platform names a reason.
    const std::string why = file.empty() ? std::string() : platform::WhyUnreadable(file);
    return why.empty() ? std::string() : std::string("Cannot read ") + what + " " + file + ": " + why + ".";
}

} // namespace

std::string UnreadableStartFilesMessage()
{
    // The table's order is the order of the message. For example, with only the limits and the
    // settings unreadable, the text is two paragraphs: each "Cannot read …" sentence followed by
    // its own "instead" line.
    const struct {
        std::string file;
        const char* what;
        const char* instead;
    } files[] = {
        {TubeFileName(), kTubeDatabase, "The standard tube sizes are used."},
        {ExeDir() + "Limits.ini", "the colour limits", "The default limits are used."},
        {SettingsFileName(), "the settings", "The settings start from their defaults."},
    };
    std::string text;
    for (const auto& f : files) {
        const std::string cannot = CannotReadSentence(f.what, f.file);
        if (cannot.empty()) continue;
        // A blank line goes only between paragraphs, so a single unreadable file gives no leading
        // separator.
        if (!text.empty()) text += "\n\n";
        text += cannot + "\n" + f.instead;
    }
    return text;
}

std::string UnreadableTubeFileSentence(const std::string& file) { return CannotReadSentence(kTubeDatabase, file); }

bool ReadSettingBool(const char* ident, bool fallback)
{
    try {
        // A store that throws on opening or reading gives the fallback, so callers can read during
        // start without a guard.
        return SettingsStore().ReadBool("Settings", ident, fallback);
    } catch (const std::exception&) {
        return fallback;
    }
}

// Unlike the read, an exception from opening or writing reaches the caller.
void WriteSettingBool(const char* ident, bool value) { SettingsStore().WriteBool("Settings", ident, value); }

void StoreOrReport(const std::function<void()>& write)
{
    try {
        // One rewrite of each file the window changes, instead of one per value.
        TIniWriteBatch batch;
        write();
        batch.Commit();
    } catch (const std::exception& e) {
        // Ending on a signal, the text goes to the error output, which may take nothing either
        // (a file under the same size limit): the exit status says it too.
        if (EndingOnSignal()) NoteFailedEnd();
        // Ending on a signal, the message handler prints this to the error output rather than
        // opening a box.
        platform::ShowMessage(e.what(), "Vantrel");
    }
}

void GetRegisteredUser(QString& owner, QString& organization)
{
    std::string o, org;
    ::GetRegisteredUser(o, org);
    owner = QString::fromStdString(o);
    organization = QString::fromStdString(org);
}

void RestorePlacement(QWidget& form, bool restoreSize)
{
    bool stored = false;
    try {
        // A window counts as stored when its section, named by the object name, has a non-empty
        // "Left"; a failed read counts as nothing stored.
        stored = !SettingsStore().ReadString(form.objectName().toStdString().c_str(), "Left", "").isEmpty();
    } catch (const std::exception&) {
        stored = false;
    }
    if (stored)
        LoadFormPlacement(form, false, restoreSize);
    else
        KeepWhollyOnScreen(form);
}

std::string ExeDir() { return ApplicationDir(); }

std::string TubeFileName() { return ExeDir() + "Tubes.ini"; }

QString FileVersionText()
{
    std::string text;
    try {
        GetFileVersionText(QCoreApplication::applicationFilePath().toStdString(), text);
    } catch (const std::exception&) {
        text = std::to_string(VT_VERSION_MAJOR) + "." + std::to_string(VT_VERSION_MINOR) + "." +
               std::to_string(VT_VERSION_PATCH) + "." + std::to_string(VT_VERSION_BUILD);
    }
    return QString::fromStdString(text);
}

QString ProductVersionText() { return QString::fromStdString(GetProductVersionText()); }

QPixmap ProgramPicture()
{
    // Three refrigerant lines on a cold-to-warm ground: suction blue, liquid green, discharge red.
    // For the densest screen: shown there one pixel to one, and scaled down elsewhere.
    QPixmap pm = platform::BlankPixmap(QSize(96, 96), platform::LargestPictureRatio());
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 96, 96);
    ground.setColorAt(0, QColor(30, 70, 140));
    ground.setColorAt(1, QColor(150, 40, 40));
    p.fillRect(QRect(0, 0, 96, 96), ground);
    const QColor colours[3] = {QColor(120, 190, 255), QColor(120, 230, 140), QColor(255, 150, 110)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath path;
        // The lines lie at y 26, 48 and 70. Each runs right from x 10 to 60, bends clockwise
        // through a quarter arc in the 16-unit box at x 52, ending at (68, y+8), then runs down to
        // y 90.
        const double y = 26 + i * 22;
        path.moveTo(10, y);
        path.lineTo(60, y);
        path.arcTo(52, y, 16, 16, 90, -90);
        path.lineTo(68, 90);
        p.setPen(QPen(colours[i], 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    p.end();
    return pm;
}

} // namespace app
