#include "platform/Registry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/Machine.h"
#include "platform/Profile.h"

namespace platform {

std::string ConfigHome() { return OwnUserFolder("XDG_CONFIG_HOME", ".config"); }

namespace {

std::string FindKeyFile(std::string_view keyPath)
{
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= keyPath.size()) {
        std::size_t next = keyPath.find('\\', pos);
        if (next == std::string_view::npos) next = keyPath.size();
        std::string part(TrimBlanks(keyPath.substr(pos, next - pos)));
        // A part never leaves the settings folder.
        for (char& c : part)
            if (c == '/' || c == '\0') c = '_';
        if (part == "." || part == "..") part = "_";
        if (!part.empty()) parts.push_back(part);
        pos = next + 1;
    }
    if (!parts.empty() && SameTextAscii(parts.front(), "Software")) parts.erase(parts.begin());
    const std::string root = ConfigHome();
    if (root.empty()) return {};
    std::string file = root;
    if (parts.empty()) file += "settings.ini";
    // Key names are not case-sensitive: an existing folder or file of another case is the same key.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string name = last ? parts[i] + ".ini" : parts[i];
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(file, ec)) {
            const std::string existing = entry.path().filename().string();
            if (existing != name && SameTextAscii(existing, name)) {
                name = existing;
                break;
            }
        }
        file += name;
        if (!last) file += '/';
    }
    // The folder the file is written in must be the user's as well, and so must the one its links
    // finally lead to: a settings folder that links into a folder everyone may write in would let
    // another account choose the file that the settings are written over.
    const std::size_t cut = file.rfind('/') + 1;
    if (OwnSubFolder(root, std::string_view(file).substr(root.size(), cut - root.size())).empty()) return {};
    const std::string target = WriteTarget(file);
    if (target.empty() || !IsNoForeignFolder(std::filesystem::path(target).parent_path().string() + "/")) return {};
    return file;
}

} // namespace

std::string RegistryKeyFile(std::string_view keyPath)
{
    // Every accessor of the settings asks for its file: the folders are searched once for a
    // name of another case, and again only while the file found does not exist.
    static std::mutex mutex;
    static std::unordered_map<std::string, std::string> found;
    std::string key = ConfigHome();
    key += '\0';
    key += keyPath;
    {
        const std::lock_guard<std::mutex> hold(mutex);
        const auto it = found.find(key);
        struct stat st{};
        if (it != found.end() && ::stat(it->second.c_str(), &st) == 0) return it->second;
    }
    std::string file = FindKeyFile(keyPath);
    const std::lock_guard<std::mutex> hold(mutex);
    found.insert_or_assign(std::move(key), file);
    return file;
}

RegistryKey::RegistryKey(std::string keyPath) : path_(std::move(keyPath)), file_(RegistryKeyFile(path_)) {}

std::optional<std::string> RegistryKey::Read(std::string_view section, std::string_view name) const
{
    std::string stored;
    if (!ProfileTryRead(file_, section, name, stored, std::string::npos)) return std::nullopt;
    return DecodeRegistryValue(stored);
}

void RegistryKey::MakeStore() const
{
    // The settings are the user's own: others may not read a store this program creates. A store
    // that cannot be made fails at the write itself, which a batch of writes reports at its commit.
    // One look tells a store that is there (the usual case) from one still to be made.
    struct stat st{};
    if (::lstat(file_.c_str(), &st) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
        (void)CreatePrivateFile(file_);
    }
}

namespace {

// A choice over stored values made over the file's encoded ones.
ProfileValueChoice Encoded(RegistryKey::Choice choose)
{
    return [choose = std::move(choose)](const std::optional<std::string>& stored) -> std::optional<std::string> {
        const std::optional<std::string> value =
            choose(stored ? std::optional<std::string>(DecodeRegistryValue(*stored)) : std::nullopt);
        if (!value) return std::nullopt;
        return EncodeRegistryValue(*value);
    };
}

} // namespace

bool RegistryKey::Write(std::string_view section, std::string_view name, std::string_view value)
{
    // No settings folder of the user's own: the program runs without keeping settings (and has
    // said so at its start), so the write is dropped rather than failed time and again.
    if (file_.empty()) return true;
    MakeStore();
    return ProfileWriteString(file_, section, name, EncodeRegistryValue(value));
}

bool RegistryKey::WriteIf(std::string_view section, std::string_view name, Choice choose)
{
    if (file_.empty()) return true;
    MakeStore();
    return ProfileWriteStringIf(file_, section, name, Encoded(std::move(choose)));
}

bool RegistryKey::RewriteSectionIf(std::string_view section, const std::vector<std::pair<std::string, Choice>>& values)
{
    if (file_.empty()) return true;
    MakeStore();
    std::vector<std::pair<std::string, ProfileValueChoice>> keys;
    keys.reserve(values.size());
    for (const auto& [name, choose] : values) keys.emplace_back(name, Encoded(choose));
    return ProfileRewriteSectionIf(file_, section, keys);
}

std::vector<std::string> RegistryKey::Sections() const { return ProfileReadSectionNames(file_); }
std::vector<std::string> RegistryKey::Names(std::string_view section) const { return ProfileReadKeys(file_, section); }
bool RegistryKey::EraseSection(std::string_view section)
{
    return file_.empty() || ProfileEraseSection(file_, section);
}
bool RegistryKey::DeleteValue(std::string_view section, std::string_view name)
{
    return file_.empty() || ProfileDeleteKey(file_, section, name);
}

std::string EncodeRegistryValue(std::string_view value)
{
    bool plain = value.empty() || (TrimBlanks(value).size() == value.size() && value.front() != '"');
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7F) plain = false;
    if (plain) return std::string(value);
    std::string out = "\"";
    for (unsigned char c : value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[5];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string DecodeRegistryValue(std::string_view stored)
{
    if (stored.size() < 2 || stored.front() != '"' || stored.back() != '"') return std::string(stored);
    const std::string_view body = stored.substr(1, stored.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        const char e = body[++i];
        switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            auto hex = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                return -1;
            };
            if (i + 2 < body.size() + 0 && hex(body[i + 1]) >= 0 && hex(body[i + 2]) >= 0) {
                out += static_cast<char>(hex(body[i + 1]) * 16 + hex(body[i + 2]));
                i += 2;
            } else {
                out += 'x';
            }
            break;
        }
        default: out += e; // \\ and \" and anything unknown
        }
    }
    return out;
}

} // namespace platform
