#pragma once
// Settings under the program's settings key, window placement, fonts, the registered user
// and the common files folder. The settings live in the per-user store of platform/Registry.h.
#include <memory>
#include <optional>
#include <string>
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
class TRegistryIniFile : public TCustomIniFile {
public:
    explicit TRegistryIniFile(const std::string& KeyPath);

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, std::vector<std::string>& Strings) override;
    void ReadSections(std::vector<std::string>& Strings) override;
    void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    void UpdateFile() override {}

    const std::string& StoreFileName() const { return FKey.FileName(); }

private:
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
