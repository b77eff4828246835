#include "foundation/MvRegistryTools.h"

#include "foundation/MvIniBatch.h"
#include "platform/Machine.h"

namespace {
constexpr const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWinKey = "Software\\Microsoft\\Windows\\CurrentVersion";
} // namespace

void GetAppRegistryKey(const std::string& ExeName, std::string& Key)
{
    std::string name = ExeName.empty() ? platform::ExecutablePath() : ExeName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    Key = std::string(RegistryRoot) + name;
}

std::string GetAppRegistryKey(const std::string& ExeName)
{
    std::string key;
    GetAppRegistryKey(ExeName, key);
    return key;
}

// ---- TRegistryIniFile -----------------------------------------------------------------------

TRegistryIniFile::TRegistryIniFile(const std::string& KeyPath) : TCustomIniFile(KeyPath), FKey(KeyPath) {}

std::string TRegistryIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    return FKey.Read(Section, Ident).value_or(Default);
}

void TRegistryIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (!FKey.Write(Section, Ident, Value)) throw EIniFileException("Unable to write to " + FKey.FileName());
}

void TRegistryIniFile::ReadSection(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings = FKey.Names(Section);
}

void TRegistryIniFile::ReadSections(std::vector<std::string>& Strings) { Strings = FKey.Sections(); }

void TRegistryIniFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings.clear();
    for (const std::string& name : FKey.Names(Section)) Strings.push_back(name + "=" + ReadString(Section, name, ""));
}

void TRegistryIniFile::EraseSection(const std::string& Section)
{
    if (!FKey.EraseSection(Section)) throw EIniFileException("Unable to write to " + FKey.FileName());
}

void TRegistryIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    FKey.DeleteValue(Section, Ident);
}

// ---- Window placement -----------------------------------------------------------------------

void CorrectFormPosition(int& Left, int& Top, int ScreenWidth, int ScreenHeight)
{
    if (Left < 0) Left = 0;
    if (Left > ScreenWidth - 100) Left = ScreenWidth - 200;
    if (Top < 0) Top = 0;
    if (Top > ScreenHeight - 100) Top = ScreenHeight - 200;
}

void LoadFormPlacement(TFormPlacement& Form, bool RestoreVisible, bool RestoreSize, int ScreenWidth, int ScreenHeight)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    const std::string& s = Form.Name;
    Form.Left = ini.ReadInteger(s, "Left", Form.Left);
    Form.Top = ini.ReadInteger(s, "Top", Form.Top);
    if (RestoreSize) {
        Form.Width = ini.ReadInteger(s, "Width", Form.Width);
        Form.Height = ini.ReadInteger(s, "Height", Form.Height);
    }
    if (RestoreVisible) Form.Visible = ini.ReadBool(s, "Visible", false);
    CorrectFormPosition(Form.Left, Form.Top, ScreenWidth, ScreenHeight);
    const int state = ini.ReadInteger(s, "WinState", Form.WinState);
    // A window never comes back minimised: the user would not find it.
    if (state == wsMaximized)
        Form.WinState = wsMaximized;
    else if (state == wsNormal || state == wsMinimized)
        Form.WinState = wsNormal;
}

void SaveFormPlacement(const TFormPlacement& Form)
{
    TIniWriteBatch batch;
    TRegistryIniFile ini(GetAppRegistryKey());
    const std::string& s = Form.Name;
    ini.WriteInteger(s, "Left", Form.Left);
    ini.WriteInteger(s, "Top", Form.Top);
    ini.WriteInteger(s, "Width", Form.Width);
    ini.WriteInteger(s, "Height", Form.Height);
    ini.WriteBool(s, "Visible", Form.Visible);
    ini.WriteInteger(s, "WinState", Form.WinState);
    batch.Commit();
}

// ---- Fonts ----------------------------------------------------------------------------------

void SaveFontSettings(const TFontSettings& Font, const std::string& Section)
{
    TIniWriteBatch batch;
    TRegistryIniFile ini(GetAppRegistryKey());
    ini.WriteString(Section, "Name", Font.Name);
    ini.WriteInteger(Section, "Charset", Font.Charset);
    ini.WriteInteger(Section, "Style", Font.Style);
    ini.WriteInteger(Section, "Size", Font.Size);
    ini.WriteInteger(Section, "Color", Font.Color);
    batch.Commit();
}

void LoadFontSettings(TFontSettings& Font, const std::string& Section)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    Font.Name = ini.ReadString(Section, "Name", Font.Name);
    Font.Charset = ini.ReadInteger(Section, "Charset", Font.Charset);
    Font.Style = ini.ReadInteger(Section, "Style", Font.Style) & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    Font.Size = ini.ReadInteger(Section, "Size", Font.Size);
    Font.Color = ini.ReadInteger(Section, "Color", Font.Color);
}

void LoadFontSettings(std::unique_ptr<TFontSettings>& Font, const std::string& Section)
{
    if (!Font) Font = std::make_unique<TFontSettings>();
    LoadFontSettings(*Font, Section);
}

// ---- Machine values -------------------------------------------------------------------------

void GetRegisteredUser(std::string& Owner, std::string& Organization)
{
    Owner.clear();
    Organization.clear();
    Owner = platform::MachineValue(kNtKey, "RegisteredOwner").value_or("");
    Organization = platform::MachineValue(kNtKey, "RegisteredOrganization").value_or("");
    if (Owner.empty()) Owner = platform::MachineValue(kWinKey, "RegisteredOwner").value_or("");
    if (Organization.empty()) Organization = platform::MachineValue(kWinKey, "RegisteredOrganization").value_or("");
}

void GetCommonFilesDir(std::string& Dir)
{
    Dir = "/usr/share/";
    const std::optional<std::string> v = platform::MachineValue(kWinKey, "CommonFilesDir");
    if (v && !v->empty()) {
        Dir = *v;
        if (Dir.back() != '/') Dir += '/';
    }
}

std::string GetCommonFilesDir()
{
    std::string d;
    GetCommonFilesDir(d);
    return d;
}

void GetFileTypeDescription(const std::string& Extension, std::string& Description)
{
    Description = platform::FileTypeDescription(Extension);
}
