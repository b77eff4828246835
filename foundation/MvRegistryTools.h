#pragma once
// Settings under the program's settings key, window placement, fonts, the registered user
// and the common files folder. The settings live in the per-user store of platform/Registry.h.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/MvFileTime.h"
#include "foundation/MvIniFiles.h"
#include "platform/Registry.h"

inline constexpr const char* RegistryRoot = "Software\\Morvane\\";

// "Software\Morvane\" + the base name of ExeName without extension; empty: the running program.
void GetAppRegistryKey(const std::string& ExeName, std::string& Key);
std::string GetAppRegistryKey(const std::string& ExeName = std::string());

// INI-style accessor on a settings key: a section is a subkey, an ident a value name.
// Values keep their exact text; a write that fails raises EIniFileException "Unable to write to %s".
//
// Several instances of the program share one store, and each writes its settings back when it
// closes. So that one does not undo what another saved meanwhile, the process remembers each value
// as it last read or wrote it (the file as first opened, for values it never read). A write then
// leaves a value alone that someone else changed since while this process did not: it writes only
// what this process changed, or what nobody else did. That is decided against the stored bytes
// the write replaces, under the store's lock (in an open batch: when it commits), so two
// instances that end at the same moment keep each other's changes too.
class TRegistryIniFile : public TCustomIniFile {
public:
    explicit TRegistryIniFile(const std::string& KeyPath);

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    // The typed readers remember the value as the program holds it, in the text its writer gives.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default) override;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) override;
    double ReadFloat(const std::string& Section, const std::string& Ident, double Default) override;
    // Writes Value unless the stored value is another's newer one that this process has not changed.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    // The section rewritten to hold these values in this order and nothing else, each written as
    // WriteString writes it (another's newer value that this process has not changed stays, and
    // so does its removal). A section that holds them already is not written.
    void RewriteSection(const std::string& Section, const std::vector<std::pair<std::string, std::string>>& Values);
    void ReadSection(const std::string& Section, std::vector<std::string>& Strings) override;
    void ReadSections(std::vector<std::string>& Strings) override;
    // A look at what is stored: the values are not taken as read.
    void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    void UpdateFile() override {}

    const std::string& StoreFileName() const { return FKey.FileName(); }

private:
    void Remember(const std::string& Section, const std::string& Ident, const std::optional<std::string>& Stored,
                  const std::string& Held);
    void RememberHeld(const std::string& Section, const std::string& Ident, const std::string& Held);

    platform::RegistryKey FKey;
};

// Window placement as stored: section = the window's name.
enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
struct TFormPlacement {
    std::string Name;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = false;
    TWindowState WinState = wsNormal;
};

// Reads the placement over Form's current values (defaults) and pulls it back onto a screen
// of ScreenWidth x ScreenHeight pixels. A stored minimised state restores as normal.
void LoadFormPlacement(TFormPlacement& Form, bool RestoreVisible, bool RestoreSize, int ScreenWidth, int ScreenHeight);
// Writes all six values; Left/Top/Width/Height are the window's normal (restored) geometry.
void SaveFormPlacement(const TFormPlacement& Form);
// The position correction alone.
void CorrectFormPosition(int& Left, int& Top, int ScreenWidth, int ScreenHeight);

// A rectangle of the desktop in pixels (a screen's area free of panels).
struct TScreenArea {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};
// What the window manager's frame adds around a window's client area, in pixels.
struct TFrameExtents {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Brings a window (its client rectangle Left, Top, Width, Height with Frame around it) wholly
// into Area: moved in at its size where it fits, else first made as large as Area allows (not
// below MinWidth x MinHeight; what is still too large keeps its title bar, top left, in Area).
// The correction above leaves all but 200 pixels of a window outside the screen; this does not.
void FitFormIntoArea(int& Left, int& Top, int& Width, int& Height, const TFrameExtents& Frame, const TScreenArea& Area,
                     int MinWidth = 0, int MinHeight = 0);

// Font settings; Style bits: 1 bold, 2 italic, 4 underline, 8 strike-out.
enum TFontStyleBits { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
struct TFontSettings {
    std::string Name = "Arial";
    int Charset = 1;
    int Style = 0;
    int Size = 10;
    int Color = 0; // 0x00BBGGRR
};
void SaveFontSettings(const TFontSettings& Font, const std::string& Section);
// Creates the font when Font is empty, then reads the stored values over the font's own.
void LoadFontSettings(std::unique_ptr<TFontSettings>& Font, const std::string& Section);
void LoadFontSettings(TFontSettings& Font, const std::string& Section);

// Owner: the account's full name; Organization: empty unless the machine says otherwise.
void GetRegisteredUser(std::string& Owner, std::string& Organization);
// <bin>/../share/ (with trailing '/'); "/usr/share/" when the machine has no answer.
void GetCommonFilesDir(std::string& Dir);
std::string GetCommonFilesDir();
// Description of the file type of Extension (".ini"); empty when unknown.
void GetFileTypeDescription(const std::string& Extension, std::string& Description);
