#include "platform/Profile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

enum class LineKind { Other, Section, Key, Comment };

struct Line {
    std::size_t begin = 0;   // content start in the file text
    std::size_t length = 0;  // content length, without the line break
    std::size_t breakLen = 0; // 0 (last line without break), 1 ("\n") or 2 ("\r\n")
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed
};

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    // A UTF-8 byte-order mark (left by some editors) is no part of the first line; it stays in the file.
    std::size_t pos = text.substr(0, 3) == kUtf8Bom ? 3 : 0;
    while (pos < text.size()) {
        Line l;
        l.begin = pos;
        const std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            l.length = text.size() - pos;
            pos = text.size();
        } else {
            l.length = nl - pos;
            l.breakLen = 1;
            if (l.length > 0 && text[nl - 1] == '\r') {
                --l.length;
                l.breakLen = 2;
            }
            pos = nl + 1;
        }
        const std::string_view content = TrimBlanks(text.substr(l.begin, l.length));
        if (!content.empty() && content.front() == '[') {
            l.kind = LineKind::Section;
            std::string_view inner = content.substr(1);
            const std::size_t close = inner.find(']');
            if (close != std::string_view::npos) inner = inner.substr(0, close);
            l.name = TrimBlanks(inner);
        } else if (!content.empty() && content.front() == ';') {
            l.kind = LineKind::Comment;
        } else {
            const std::size_t eq = content.find('=');
            if (eq != std::string_view::npos) {
                l.kind = LineKind::Key;
                l.name = TrimBlanks(content.substr(0, eq));
                l.value = TrimBlanks(content.substr(eq + 1));
            }
        }
        lines.push_back(l);
    }
    return lines;
}

// Index of the first header of the section, or -1.
long FindSection(const std::vector<Line>& lines, std::string_view section)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].kind == LineKind::Section && SameTextAscii(lines[i].name, section)) return static_cast<long>(i);
    return -1;
}

// One past the last line of the section that starts at header index h.
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t h)
{
    std::size_t i = h + 1;
    while (i < lines.size() && lines[i].kind != LineKind::Section) ++i;
    return i;
}

long FindKey(const std::vector<Line>& lines, std::size_t h, std::string_view key)
{
    const std::size_t end = SectionEnd(lines, h);
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines[i].kind == LineKind::Key && SameTextAscii(lines[i].name, key)) return static_cast<long>(i);
    return -1;
}

std::string_view LineBreakOf(std::string_view text)
{
    const std::size_t nl = text.find('\n');
    if (nl != std::string_view::npos && (nl == 0 || text[nl - 1] != '\r')) return "\n";
    return "\r\n";
}

std::string CutValue(std::string_view v, std::size_t maxLen)
{
    if (maxLen != std::string::npos && v.size() > maxLen) v = v.substr(0, maxLen);
    return std::string(v);
}

// A value never spans lines in the file.
std::string OneLine(std::string_view v)
{
    std::string s(v);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

// Reads the file for a change: a missing file is empty; an existing one that cannot be read fails.
bool ReadForWrite(const std::string& fileName, std::string& text)
{
    text.clear();
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec)) return !ec;
    return ReadFileBytes(fileName, text);
}

// The process's file-creation mask, read without changing it (other threads may create files).
mode_t CurrentUmask()
{
    std::string status;
    if (ReadFileBytes("/proc/self/status", status)) {
        const std::size_t at = status.find("Umask:");
        if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 6, nullptr, 8));
    }
    return 022;
}

} // namespace

bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

std::string_view TrimBlanks(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

bool ReadFileBytes(const std::string& fileName, std::string& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        bytes.append(buf, n);
        if (n < sizeof buf) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

bool WriteFileAtomic(const std::string& fileName, std::string_view bytes)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(fileName);
    // Write through a symbolic link to the file it names.
    if (fs::is_symlink(target, ec)) {
        fs::path to = fs::read_symlink(target, ec);
        if (ec) return false;
        target = to.is_absolute() ? to : target.parent_path() / to;
    }
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) return false;
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        mode = 0666 & ~CurrentUmask();
    }
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::string base = ".";
    base += target.filename().string();
    base += ".XXXXXX";
    std::string tmpl = (dir / base).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmpl.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

bool ProfileTryRead(const std::string& fileName, std::string_view section, std::string_view key, std::string& value,
                    std::size_t maxLen)
{
    std::string text;
    if (!ReadFileBytes(fileName, text)) return false;
    const std::vector<Line> lines = SplitLines(text);
    const long h = FindSection(lines, TrimBlanks(section));
    if (h < 0) return false;
    const long k = FindKey(lines, static_cast<std::size_t>(h), TrimBlanks(key));
    if (k < 0) return false;
    value = CutValue(lines[static_cast<std::size_t>(k)].value, maxLen);
    return true;
}

std::string ProfileReadString(const std::string& fileName, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t maxLen)
{
    std::string value;
    if (ProfileTryRead(fileName, section, key, value, maxLen)) return value;
    return CutValue(defaultValue, maxLen);
}

std::vector<std::string> ProfileReadSectionNames(const std::string& fileName)
{
    std::vector<std::string> names;
    std::string text;
    if (!ReadFileBytes(fileName, text)) return names;
    for (const Line& l : SplitLines(text)) {
        if (l.kind != LineKind::Section) continue;
        bool seen = false;
        for (const std::string& n : names)
            if (SameTextAscii(n, l.name)) { seen = true; break; }
        if (!seen) names.emplace_back(l.name);
    }
    return names;
}

std::vector<std::string> ProfileReadKeys(const std::string& fileName, std::string_view section)
{
    std::vector<std::string> keys;
    std::string text;
    if (!ReadFileBytes(fileName, text)) return keys;
    const std::vector<Line> lines = SplitLines(text);
    const long h = FindSection(lines, TrimBlanks(section));
    if (h < 0) return keys;
    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(h));
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < end; ++i) {
        const Line& l = lines[i];
        if (l.kind != LineKind::Key || l.name.empty()) continue;
        bool seen = false;
        for (const std::string& k : keys)
            if (SameTextAscii(k, l.name)) { seen = true; break; }
        if (!seen) keys.emplace_back(l.name);
    }
    return keys;
}

bool ProfileWriteString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value)
{
    const std::string sec = OneLine(TrimBlanks(section));
    const std::string k = OneLine(TrimBlanks(key));
    // Names that would read back as something else ("[x" as a section header, ";x" as a comment,
    // "a=b" as the key "a", "a]b" as the section "a") are refused rather than corrupt the file.
    if (sec.find(']') != std::string::npos || k.find('=') != std::string::npos ||
        (!k.empty() && (k.front() == '[' || k.front() == ';')))
        return false;
    std::string text;
    if (!ReadForWrite(fileName, text)) return false;
    const std::string entry = k + "=" + OneLine(TrimBlanks(value));
    const std::string_view lb = LineBreakOf(text);
    const std::vector<Line> lines = SplitLines(text);
    std::string out;
    out.reserve(text.size() + entry.size() + sec.size() + 8);
    const long h = FindSection(lines, sec);
    if (h >= 0) {
        const long ki = FindKey(lines, static_cast<std::size_t>(h), k);
        if (ki >= 0) {
            const Line& l = lines[static_cast<std::size_t>(ki)];
            out.append(text, 0, l.begin);
            out += entry;
            out.append(text, l.begin + l.length, std::string::npos);
        } else {
            // After the section's last non-blank line, so blank separators stay before the next one.
            const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(h));
            std::size_t last = static_cast<std::size_t>(h);
            for (std::size_t i = static_cast<std::size_t>(h) + 1; i < end; ++i)
                if (!TrimBlanks(std::string_view(text).substr(lines[i].begin, lines[i].length)).empty()) last = i;
            const Line& l = lines[last];
            const std::size_t cut = l.begin + l.length + l.breakLen;
            out.append(text, 0, cut);
            if (l.breakLen == 0) out += lb;
            out += entry;
            out += lb;
            out.append(text, cut, std::string::npos);
        }
    } else {
        out = text;
        if (!lines.empty()) {
            if (out.back() != '\n') out += lb;
            if (!lines.empty() && !TrimBlanks(std::string_view(text).substr(lines.back().begin, lines.back().length)).empty())
                out += lb;
        }
        out += "[" + sec + "]";
        out += lb;
        out += entry;
        out += lb;
    }
    return WriteFileAtomic(fileName, out);
}

bool ProfileEraseSection(const std::string& fileName, std::string_view section)
{
    std::string text;
    if (!ReadForWrite(fileName, text)) return false;
    const std::vector<Line> lines = SplitLines(text);
    const long h = FindSection(lines, TrimBlanks(section));
    if (h < 0) return true;
    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(h));
    const std::size_t from = lines[static_cast<std::size_t>(h)].begin;
    const std::size_t to = end < lines.size() ? lines[end].begin : text.size();
    std::string out = text.substr(0, from) + text.substr(to);
    return WriteFileAtomic(fileName, out);
}

bool ProfileDeleteKey(const std::string& fileName, std::string_view section, std::string_view key)
{
    std::string text;
    if (!ReadForWrite(fileName, text)) return false;
    const std::vector<Line> lines = SplitLines(text);
    const long h = FindSection(lines, TrimBlanks(section));
    if (h < 0) return true;
    const long k = FindKey(lines, static_cast<std::size_t>(h), TrimBlanks(key));
    if (k < 0) return true;
    const Line& l = lines[static_cast<std::size_t>(k)];
    std::string out = text.substr(0, l.begin) + text.substr(l.begin + l.length + l.breakLen);
    return WriteFileAtomic(fileName, out);
}

} // namespace platform
