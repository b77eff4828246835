#include "foundation/MvRegistryTools.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "foundation/MvIniBatch.h"
#include "foundation/MvNumConv.h"
#include "platform/Machine.h"
#include "platform/Profile.h"

namespace {
constexpr const char* kNtKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWinKey = "Software\\Microsoft\\Windows\\CurrentVersion";

// A settings value as this process last saw it: the stored text (none: absent) and, once the
// program has taken it as a value, that value in the text its writer gives (a stored "12.0" is
// held as "12", so writing 12 back is no change).
struct TSeenValue {
    std::optional<std::string> Stored;
    std::optional<std::string> Held;
};

// Per store file, keyed by section and ident without regard to case.
struct TSeenValues {
    std::mutex Mutex;
    std::unordered_map<std::string, std::unordered_map<std::string, TSeenValue>> Files;
};

TSeenValues& Seen()
{
    static TSeenValues seen;
    return seen;
}

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string SeenKey(std::string_view Section, std::string_view Ident)
{
    return LowerAscii(Section) + '\0' + LowerAscii(Ident);
}

// Runs f on the values seen of one store, under the lock.
template <class F>
decltype(auto) WithSeen(const std::string& FileName, F&& f)
{
    TSeenValues& seen = Seen();
    const std::lock_guard<std::mutex> hold(seen.Mutex);
    return f(seen.Files[FileName]);
}

// The value as this process last saw it; both parts absent when it never did.
TSeenValue SeenValue(const std::string& FileName, std::string_view Section, std::string_view Ident)
{
    return WithSeen(FileName, [&](const auto& values) {
        const auto it = values.find(SeenKey(Section, Ident));
        return it == values.end() ? TSeenValue{} : it->second;
    });
}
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

TRegistryIniFile::TRegistryIniFile(const std::string& KeyPath) : TCustomIniFile(KeyPath), FKey(KeyPath)
{
    if (FKey.FileName().empty()) return;
    TSeenValues& seen = Seen();
    const std::lock_guard<std::mutex> hold(seen.Mutex);
    const auto [file, first] = seen.Files.try_emplace(FKey.FileName());
    if (!first) return;
    // The store as this process first finds it stands for every value it never reads.
    const platform::ProfileReadSnapshot snapshot;
    for (const std::string& section : FKey.Sections())
        for (const std::string& name : FKey.Names(section))
            file->second.try_emplace(SeenKey(section, name), TSeenValue{FKey.Read(section, name), {}});
}

void TRegistryIniFile::Remember(const std::string& Section, const std::string& Ident,
                                const std::optional<std::string>& Stored, const std::string& Held)
{
    if (FKey.FileName().empty()) return;
    WithSeen(FKey.FileName(), [&](auto& values) { values[SeenKey(Section, Ident)] = TSeenValue{Stored, Held}; });
}

void TRegistryIniFile::RememberHeld(const std::string& Section, const std::string& Ident, const std::string& Held)
{
    if (FKey.FileName().empty()) return;
    WithSeen(FKey.FileName(), [&](auto& values) { values[SeenKey(Section, Ident)].Held = Held; });
}

std::string TRegistryIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    std::optional<std::string> stored = FKey.Read(Section, Ident);
    std::string value = stored.value_or(Default);
    Remember(Section, Ident, stored, value);
    return value;
}

int TRegistryIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default)
{
    const int value = TCustomIniFile::ReadInteger(Section, Ident, Default);
    RememberHeld(Section, Ident, IntToStr(value));
    return value;
}

bool TRegistryIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    const bool value = TCustomIniFile::ReadBool(Section, Ident, Default);
    RememberHeld(Section, Ident, value ? "1" : "0");
    return value;
}

double TRegistryIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default)
{
    const double value = TCustomIniFile::ReadFloat(Section, Ident, Default);
    RememberHeld(Section, Ident, FloatToStr(value));
    return value;
}

namespace {

// Whether Value is written over what the store holds now: yes unless someone else changed the
// value since this process saw it (as seen) while this process did not change it.
platform::RegistryKey::Choice ChooseValue(const TSeenValue& seen, const std::string& Value)
{
    return [seen, Value](const std::optional<std::string>& stored) -> std::optional<std::string> {
        // Nobody else has changed it since: this process's value, as always.
        if (stored == seen.Stored) return Value;
        // Someone else has: theirs stays unless this process changed it too (then the later wins).
        const std::optional<std::string>& held = seen.Held ? seen.Held : seen.Stored;
        if (held && *held == Value) return std::nullopt;
        return Value;
    };
}

} // namespace

void TRegistryIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (FKey.FileName().empty()) return;
    // The value as this process found it stored and took it: the store holds it still, or holds
    // what someone else wrote since, which stays. Either way nothing to write, and no need to look
    // (most of what a close writes back is unchanged).
    const TSeenValue seen = SeenValue(FKey.FileName(), Section, Ident);
    if (seen.Stored == Value && (!seen.Held || *seen.Held == Value)) return;
    if (!FKey.WriteIf(Section, Ident, ChooseValue(seen, Value)))
        throw EIniFileException("Unable to write to " + FKey.FileName());
    // Taken as written even where the store keeps another's value: writing Value again is then no
    // change of this process's either, and theirs still stays.
    Remember(Section, Ident, Value, Value);
}

void TRegistryIniFile::RewriteSection(const std::string& Section,
                                      const std::vector<std::pair<std::string, std::string>>& Values)
{
    if (FKey.FileName().empty()) return;
    std::vector<std::pair<std::string, platform::RegistryKey::Choice>> choices;
    std::vector<std::string> wanted;
    bool unchanged = true;
    for (const auto& [ident, value] : Values) {
        const TSeenValue seen = SeenValue(FKey.FileName(), Section, ident);
        unchanged = unchanged && seen.Stored == value && (!seen.Held || *seen.Held == value);
        choices.emplace_back(ident, ChooseValue(seen, value));
        wanted.push_back(ident + "=" + value);
    }
    // Nothing of this process's own to write, and the section holds just these values: no write,
    // and no need to take the lock (most closes change nothing here). What another writes later
    // stays either way.
    if (unchanged) {
        std::vector<std::string> stored;
        ReadSectionValues(Section, stored);
        if (stored == wanted) return;
    }
    if (!FKey.RewriteSectionIf(Section, choices)) throw EIniFileException("Unable to write to " + FKey.FileName());
    for (const auto& [ident, value] : Values) Remember(Section, ident, value, value);
}

void TRegistryIniFile::ReadSection(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings = FKey.Names(Section);
}

void TRegistryIniFile::ReadSections(std::vector<std::string>& Strings) { Strings = FKey.Sections(); }

void TRegistryIniFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings.clear();
    for (const std::string& name : FKey.Names(Section)) Strings.push_back(name + "=" + FKey.Read(Section, name).value_or(""));
}

void TRegistryIniFile::EraseSection(const std::string& Section)
{
    if (!FKey.EraseSection(Section)) throw EIniFileException("Unable to write to " + FKey.FileName());
    if (FKey.FileName().empty()) return;
    // Gone by this process's own hand: writing the values again is no change of someone else's.
    const std::string prefix = SeenKey(Section, "");
    WithSeen(FKey.FileName(), [&](auto& values) {
        for (auto& [key, value] : values)
            if (key.compare(0, prefix.size(), prefix) == 0) value = TSeenValue{};
    });
}

void TRegistryIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    if (!FKey.DeleteValue(Section, Ident) || FKey.FileName().empty()) return;
    WithSeen(FKey.FileName(), [&](auto& values) { values[SeenKey(Section, Ident)] = TSeenValue{}; });
}

// ---- Window placement -----------------------------------------------------------------------

void CorrectFormPosition(int& Left, int& Top, int ScreenWidth, int ScreenHeight)
{
    if (Left < 0) Left = 0;
    if (Left > ScreenWidth - 100) Left = ScreenWidth - 200;
    if (Top < 0) Top = 0;
    if (Top > ScreenHeight - 100) Top = ScreenHeight - 200;
}

namespace {
// One axis of FitFormIntoArea: Pos and Size of the client part, Before and After the frame.
void FitSpan(int& Pos, int& Size, int Before, int After, int AreaPos, int AreaSize, int MinSize)
{
    const long long room = static_cast<long long>(AreaSize) - Before - After;
    if (Size > room) Size = static_cast<int>(std::max<long long>({room, MinSize, 1}));
    long long outer = static_cast<long long>(Pos) - Before;
    const long long outerSize = static_cast<long long>(Size) + Before + After;
    const long long areaEnd = static_cast<long long>(AreaPos) + AreaSize;
    if (outer + outerSize > areaEnd) outer = areaEnd - outerSize;
    if (outer < AreaPos) outer = AreaPos;
    Pos = static_cast<int>(outer + Before);
}
} // namespace

void FitFormIntoArea(int& Left, int& Top, int& Width, int& Height, const TFrameExtents& Frame, const TScreenArea& Area,
                     int MinWidth, int MinHeight)
{
    if (Area.Width <= 0 || Area.Height <= 0) return;
    FitSpan(Left, Width, Frame.Left, Frame.Right, Area.Left, Area.Width, MinWidth);
    FitSpan(Top, Height, Frame.Top, Frame.Bottom, Area.Top, Area.Height, MinHeight);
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
