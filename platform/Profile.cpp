// Key-by-key INI access over plain files, and the atomic, locked rewrite every writer uses.
#include "platform/Profile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

using Line = ProfileLine;

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    // A UTF-8 byte-order mark (left by some editors) is no part of the first line; it stays in the file.
    std::size_t pos = text.substr(0, 3) == kUtf8Bom ? 3 : 0;
    while (pos < text.size()) {
        Line l;
        l.begin = pos;
        // A line ends at CR LF, at a lone LF or at a lone CR (old files, damaged copies).
        const std::size_t end = NextLineBreak(text, pos, l.breakLen);
        l.length = end - pos;
        pos = end + l.breakLen;
        const std::string_view content = TrimBlanks(text.substr(l.begin, l.length));
        if (!content.empty() && content.front() == '[') {
            l.kind = ProfileLine::Section;
            std::string_view inner = content.substr(1);
            const std::size_t close = inner.find(']');
            if (close != std::string_view::npos) inner = inner.substr(0, close);
            l.name = TrimBlanks(inner);
        } else if (!content.empty() && content.front() == ';') {
            l.kind = ProfileLine::Comment;
        } else {
            const std::size_t eq = content.find('=');
            if (eq != std::string_view::npos) {
                l.kind = ProfileLine::Key;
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
        if (lines[i].kind == ProfileLine::Section && SameTextAscii(lines[i].name, section)) return static_cast<long>(i);
    return -1;
}

// One past the last line of the section that starts at header index h.
std::size_t SectionEnd(const std::vector<Line>& lines, std::size_t h)
{
    std::size_t i = h + 1;
    while (i < lines.size() && lines[i].kind != ProfileLine::Section) ++i;
    return i;
}

long FindKey(const std::vector<Line>& lines, std::size_t h, std::string_view key)
{
    const std::size_t end = SectionEnd(lines, h);
    for (std::size_t i = h + 1; i < end; ++i)
        if (lines[i].kind == ProfileLine::Key && SameTextAscii(lines[i].name, key)) return static_cast<long>(i);
    return -1;
}

// The file's own line break (its first one); CR LF for a file that has none yet.
std::string_view LineBreakOf(std::string_view text)
{
    std::size_t breakLen = 0;
    const std::size_t at = NextLineBreak(text, 0, breakLen);
    return breakLen == 0 ? std::string_view("\r\n") : text.substr(at, breakLen);
}

// Upper-case ASCII copy: the key of a name in a set of names compared without regard to case.
std::string UpperKey(std::string_view s)
{
    std::string k(s);
    for (char& c : k) c = UpperAscii(c);
    return k;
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
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) return errno == ENOENT;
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

namespace fs = std::filesystem;

// A link the kernel's protected-links rule would not follow: one in a folder everyone may write
// in and only owners may delete from (sticky, as /tmp) that belongs neither to the user nor to the
// folder's owner. Another account may have planted it there to turn our write onto a file of ours;
// as the links are read here, the kernel's own rule never sees them.
bool IsPlantedLink(const fs::path& link, const struct stat& lst)
{
    if (lst.st_uid == ::geteuid()) return false;
    fs::path dir = link.parent_path();
    if (dir.empty()) dir = ".";
    struct stat ds{};
    if (::stat(dir.c_str(), &ds) != 0) return true;
    const bool shared = (ds.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return shared && ds.st_uid != lst.st_uid;
}

// The file a name finally stands for, every symbolic link of a chain followed; false for a loop,
// a link that cannot be read or one that is not to be followed (IsPlantedLink). A missing final
// target is fine: the write creates it.
bool ResolveLinks(const std::string& fileName, fs::path& target)
{
    fs::path p(fileName);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st{};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        if (IsPlantedLink(p, st)) return false;
        std::error_code ec;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return false;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return false;
}

// Exclusive advisory lock on a folder for one read-modify-write of a file in it: writers of this
// program (in any process) wait for each other, so no update is lost. Readers need none: they
// see the old or the new file whole. Where the file system has no locks, writes go unlocked.
// Anyone who may read the folder may hold its lock, so the wait is bounded: a lock still held
// after kLockWait makes the write fail rather than stop the program.
class FolderLock {
public:
    static constexpr std::chrono::milliseconds kLockWait{2000};

    explicit FolderLock(const fs::path& dir)
    {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) return;
        const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            busy_ = errno == EWOULDBLOCK;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return fd_ >= 0; }
    // Another holder kept the lock for the whole wait.
    bool Busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};

// Temporary names beside a data file: "." + its name + ".tmp-" + six letters or digits.
std::string TempPrefix(const fs::path& target) { return "." + target.filename().string() + ".tmp-"; }

bool IsTempName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return true;
}

// Temporary files a process left when it died mid-write. Called under the folder lock, so no
// writer of ours is between naming its temporary file and renaming it: every match is stale.
void RemoveStaleTemps(const fs::path& dir, const fs::path& target)
{
    const std::string prefix = TempPrefix(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!IsTempName(e->d_name, prefix)) continue;
        const fs::path p = dir / e->d_name;
        struct stat st{};
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(p.c_str());
    }
    ::closedir(d);
}

std::string RandomTempName(const fs::path& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng(std::random_device{}());
    std::string name = TempPrefix(target);
    for (int i = 0; i < 6; ++i) name += letters[rng() % (sizeof letters - 1)];
    return name;
}

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives a file written through fd the name tmp in dir: an unnamed file is linked in, a named
// one already has it.
bool LinkUnnamed(int fd, const fs::path& dir, const fs::path& target, fs::path& tmp)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = dir / RandomTempName(target);
        if (::linkat(fd, "", AT_FDCWD, tmp.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno == EEXIST) continue;
        // Linking an open file by descriptor needs a privilege; its /proc name does not.
        const std::string proc = "/proc/self/fd/" + std::to_string(fd);
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// One attempt at replacing target with bytes. unnamed: write into a file without a name first,
// so that a process dying mid-write leaves nothing behind.
bool ReplaceFile(const fs::path& target, const fs::path& dir, const struct stat* old, std::string_view bytes,
                 bool unnamed, const mode_t* newMode)
{
    const mode_t mode = newMode ? *newMode : old ? (old->st_mode & 07777) : (0666 & ~CurrentUmask());
    fs::path tmp;
    int fd = -1;
    if (unnamed) {
        fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return false;
    } else {
        std::string tmpl = (dir / (TempPrefix(target) + "XXXXXX")).string();
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) return false;
        tmp = tmpl;
    }
    // The owner and group of the old file stay where the process may set them (root editing
    // another account's file); the mode is set after, as changing the owner may clear bits.
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok && unnamed) ok = LinkUnnamed(fd, dir, target, tmp);
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok && !tmp.empty()) ::unlink(tmp.c_str());
    return ok;
}

// The locked read-modify-write behind every writer. change gets the current bytes (empty for a
// missing file; not read when readOld is false) and returns false when nothing is to be written.
// newMode, when given, is the mode of the written file instead of the old file's or the default.
bool RewriteFile(const std::string& fileName, bool readOld, const std::function<bool(std::string&)>& change,
                 const mode_t* newMode = nullptr)
{
    fs::path target;
    if (!ResolveLinks(fileName, target)) return false;
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const FolderLock lock(dir);
    if (lock.Busy()) return false;
    if (lock.Held()) RemoveStaleTemps(dir, target);
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) return false;
    std::string text;
    if (readOld && !ReadForWrite(target.string(), text)) return false;
    if (!change(text)) return true;
    return ReplaceFile(target, dir, exists ? &st : nullptr, text, true, newMode) ||
           ReplaceFile(target, dir, exists ? &st : nullptr, text, false, newMode);
}

// ---- Parsed copies --------------------------------------------------------------------------
// The program reads the same few files value by value (the settings store, the refrigerant data,
// the limits) dozens of times while it starts. Each file is read and split once; a later read
// uses that copy while the file on disk is still the one it was made from.

// Tests: the step the file times are cut to (see SetProfileFileTimeStep); 0 keeps them.
std::atomic<long long> g_timeStep{0};

// Tests: see SetProfileBeforeCommit.
std::function<void(const std::string&)> g_beforeCommit;

struct timespec CutToStep(struct timespec t)
{
    const long long step = g_timeStep.load(std::memory_order_relaxed);
    if (step <= 0) return t;
    long long ns = (static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec) / step * step;
    t.tv_sec = static_cast<time_t>(ns / 1'000'000'000LL);
    t.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
    return t;
}

// What tells one state of a file from another without reading it. Every writer of ours renames a
// new file over the old one (a new inode); an editor that writes in place changes the size or
// the times, unless it writes within the step of the file system's clock that the times already
// show (see IsRacy).
struct FileStamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    mode_t mode = 0;
    struct timespec mtime{};
    struct timespec ctime{};

    explicit FileStamp(const struct stat& st)
        : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mode(st.st_mode), mtime(CutToStep(st.st_mtim)),
          ctime(CutToStep(st.st_ctim))
    {
    }
    bool operator==(const FileStamp& o) const
    {
        return dev == o.dev && ino == o.ino && size == o.size && mode == o.mode && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};

// A file's bytes and its lines (views into the bytes, so the object never moves).
struct ParsedText {
    explicit ParsedText(std::string bytes) : text(std::move(bytes)), lines(SplitLines(text)), headers(Headers(lines)) {}
    ParsedText(const ParsedText&) = delete;
    ParsedText& operator=(const ParsedText&) = delete;
    // The first header of the section; -1 when there is none. A data file is read value by value,
    // each read looking for its section: among the headers alone, not every line.
    long FindSection(std::string_view section) const
    {
        for (const std::size_t i : headers)
            if (SameTextAscii(lines[i].name, section)) return static_cast<long>(i);
        return -1;
    }
    const std::string text;
    const std::vector<Line> lines;
    const std::vector<std::size_t> headers; // indices of the section header lines

private:
    static std::vector<std::size_t> Headers(const std::vector<Line>& lines)
    {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == ProfileLine::Section) found.push_back(i);
        return found;
    }
};
using ParsedPtr = std::shared_ptr<const ParsedText>;

struct CachedFile {
    FileStamp stamp;
    // Read while a change could still leave every field of the stamp as it was (IsRacy): the copy
    // is checked against the bytes on each use.
    bool recent = false;
    ParsedPtr parsed;
};

// Copies beyond this many bytes together push the older ones out (a big tube file read once).
constexpr std::size_t kCacheBudget = 16u << 20;

std::mutex g_cacheMutex;
std::unordered_map<std::string, CachedFile> g_cache;

// The coarsest step a file system keeps its times in (FAT: two seconds; ext4 with small inodes,
// several network file systems: one).
constexpr long long kCoarsestTimeStep = 2'000'000'000LL;
// A file system that keeps fractions of a second takes its times from the kernel's coarse clock,
// which moves at least every 10 ms (the slowest tick Linux has); twice that for margin.
constexpr long long kFineTimeStep = 20'000'000LL;

long long Nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

// True when bytes read at `now` may yet change without changing the stamp: a later write in place
// of the same length gets times of the same step as the stamp's as long as that step has not
// passed. Times in whole seconds may come from a file system whose step is as long as
// kCoarsestTimeStep; times with a fraction (the change time is the kernel's own, never set by a
// program) show one that keeps fine times. Times ahead of the clock count as well.
bool IsRacy(const FileStamp& stamp, const struct timespec& now)
{
    const bool fine = stamp.mtime.tv_nsec != 0 && stamp.ctime.tv_nsec != 0;
    const long long settled = Nanoseconds(now) - (fine ? kFineTimeStep : kCoarsestTimeStep);
    return Nanoseconds(stamp.mtime) > settled || Nanoseconds(stamp.ctime) > settled;
}

// The copies of an open ProfileReadSnapshot of this thread.
thread_local std::vector<std::pair<std::string, ParsedPtr>>* t_snapshot = nullptr;

// The file changed (a write of ours) or cannot be read: no copy of it stands any more, not even
// the one a snapshot holds.
void ForgetCopy(const std::string& fileName)
{
    if (t_snapshot) std::erase_if(*t_snapshot, [&](const auto& file) { return file.first == fileName; });
    const std::lock_guard<std::mutex> hold(g_cacheMutex);
    g_cache.erase(fileName);
}

// The parsed file as it is on disk now; null when it cannot be read (a missing file).
ParsedPtr ReadParsedFromDisk(const std::string& fileName)
{
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) {
        // Missing (the settings before their first write): nothing to open.
        ForgetCopy(fileName);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        // Only plain files are read (see ReadFileBytes).
        ForgetCopy(fileName);
        return nullptr;
    }
    const FileStamp stamp(st);
    ParsedPtr known;
    {
        const std::lock_guard<std::mutex> hold(g_cacheMutex);
        const auto it = g_cache.find(fileName);
        if (it != g_cache.end() && it->second.stamp == stamp) {
            if (!it->second.recent) return it->second.parsed;
            known = it->second.parsed;
        }
    }
    // Stamped before the read: a change after the stamp shows in the next one. The clock is read
    // before the bytes too, so that it is never later than the read it stands for (the coarse
    // clock lags, which errs on the safe side).
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    std::string bytes;
    if (!ReadFileBytes(fileName, bytes)) {
        ForgetCopy(fileName);
        return nullptr;
    }
    const bool recent = IsRacy(stamp, now);
    ParsedPtr parsed = known && known->text == bytes ? known : std::make_shared<const ParsedText>(std::move(bytes));
    const std::lock_guard<std::mutex> hold(g_cacheMutex);
    std::size_t held = 0;
    for (const auto& [name, copy] : g_cache)
        if (name != fileName) held += copy.parsed->text.size();
    if (held + parsed->text.size() > kCacheBudget) g_cache.clear();
    g_cache.insert_or_assign(fileName, CachedFile{stamp, recent, parsed});
    return parsed;
}

// ---- Batched writes -----------------------------------------------------------------------------
// While a ProfileWriteBatch is open on a thread, the changes of that thread are kept per file and
// replayed, under the folder lock, on the file as it is when the batch commits: one rewrite per
// file that holds every change, and keys another process wrote meanwhile stay.

using Change = std::function<bool(std::string&)>;

struct PendingFile {
    std::string fileName;
    std::vector<Change> changes;
    ParsedPtr base; // the file as the view was made from it
    ParsedPtr view; // base with the first `applied` changes made, built when read
    std::size_t applied = 0;
};

} // namespace

struct ProfileWriteBatch::State {
    std::vector<PendingFile> files;
    PendingFile* Find(const std::string& fileName)
    {
        for (PendingFile& f : files)
            if (f.fileName == fileName) return &f;
        return nullptr;
    }
};

namespace {

thread_local ProfileWriteBatch::State* t_batch = nullptr;

ParsedPtr ReadParsed(const std::string& fileName)
{
    if (t_batch) {
        if (PendingFile* pending = t_batch->Find(fileName)) {
            // The changes over the file as it is now, as the commit will make them.
            ParsedPtr disk = ReadParsedFromDisk(fileName);
            // Reads and writes alternate in a batch (a value is read before it is written back):
            // while the file stays as it was, only the changes made since the last read are made.
            const bool sameBase = pending->view && disk == pending->base;
            if (!sameBase || pending->applied < pending->changes.size()) {
                std::string text = sameBase ? pending->view->text : disk ? disk->text : std::string();
                for (std::size_t i = sameBase ? pending->applied : 0; i < pending->changes.size(); ++i)
                    pending->changes[i](text);
                pending->view = std::make_shared<const ParsedText>(std::move(text));
                pending->base = std::move(disk);
                pending->applied = pending->changes.size();
            }
            return pending->view;
        }
    }
    if (t_snapshot) {
        for (const auto& [name, parsed] : *t_snapshot)
            if (name == fileName) return parsed;
        return t_snapshot->emplace_back(fileName, ReadParsedFromDisk(fileName)).second;
    }
    return ReadParsedFromDisk(fileName);
}

// A change of one file: kept in the open batch, else written at once.
bool ApplyChange(const std::string& fileName, Change change)
{
    if (t_batch) {
        PendingFile* pending = t_batch->Find(fileName);
        if (!pending) pending = &t_batch->files.emplace_back(PendingFile{fileName, {}, nullptr, nullptr, 0});
        pending->changes.push_back(std::move(change));
        return true;
    }
    const bool ok = RewriteFile(fileName, true, change);
    ForgetCopy(fileName);
    return ok;
}

} // namespace

std::size_t NextLineBreak(std::string_view text, std::size_t pos, std::size_t& breakLen)
{
    // Two byte searches instead of one over a set of two: the library's search for one byte is
    // many times faster, and reading the data files is most of the program's start.
    if (pos >= text.size()) {
        breakLen = 0;
        return text.size();
    }
    const char* const begin = text.data() + pos;
    const std::size_t rest = text.size() - pos;
    const void* lf = std::memchr(begin, '\n', rest);
    const std::size_t lfAt = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : rest;
    if (const void* cr = std::memchr(begin, '\r', lfAt)) {
        const std::size_t crAt = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
        breakLen = lf && crAt + 1 == lfAt ? 2 : 1;
        return pos + crAt;
    }
    breakLen = lf ? 1 : 0;
    return pos + lfAt;
}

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
    struct stat st{};
    // A device is not even opened (opening some has effects of its own); without O_NONBLOCK a FIFO
    // put in a data file's place meanwhile would hold the program in open() for ever.
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return false;
    }
    // The size is a hint only: the file may change while it is read, and /proc files show 0.
    std::size_t size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 65536;
    std::size_t done = 0;
    bool ok = true;
    for (;;) {
        if (done == size) size *= 2;
        bytes.resize(size);
        const ssize_t n = ::read(fd, bytes.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    const int err = errno;
    ::close(fd);
    bytes.resize(ok ? done : 0);
    errno = err;
    return ok;
}

namespace {

bool WriteWhole(const std::string& fileName, std::string_view bytes, const mode_t* mode)
{
    // The new bytes replace whatever changes of this file a batch still holds.
    if (t_batch)
        std::erase_if(t_batch->files, [&fileName](const PendingFile& f) { return f.fileName == fileName; });
    const bool ok = RewriteFile(
        fileName, false,
        [bytes](std::string& text) {
            text.assign(bytes);
            return true;
        },
        mode);
    ForgetCopy(fileName);
    return ok;
}

} // namespace

std::string WriteTarget(const std::string& fileName)
{
    fs::path target;
    return ResolveLinks(fileName, target) ? target.string() : std::string();
}

void SetProfileFileTimeStep(long long nanoseconds) { g_timeStep.store(nanoseconds, std::memory_order_relaxed); }

void SetProfileBeforeCommit(std::function<void(const std::string& fileName)> hook) { g_beforeCommit = std::move(hook); }

bool WriteFileAtomic(const std::string& fileName, std::string_view bytes)
{
    return WriteWhole(fileName, bytes, nullptr);
}

struct ProfileReadSnapshot::State {
    std::vector<std::pair<std::string, ParsedPtr>> files;
};

ProfileReadSnapshot::ProfileReadSnapshot()
{
    if (t_snapshot) return;
    state_ = std::make_unique<State>();
    t_snapshot = &state_->files;
}

ProfileReadSnapshot::~ProfileReadSnapshot()
{
    if (state_ && t_snapshot == &state_->files) t_snapshot = nullptr;
}

ProfileWriteBatch::ProfileWriteBatch()
{
    // An inner batch is part of the outer one, which writes.
    if (t_batch) return;
    state_ = std::make_unique<State>();
    t_batch = state_.get();
}

ProfileWriteBatch::~ProfileWriteBatch()
{
    // Left by an exception: what was changed before it is written as each change used to be.
    Commit();
    if (state_ && t_batch == state_.get()) t_batch = nullptr;
}

bool ProfileWriteBatch::Commit()
{
    if (!state_) return true;
    std::vector<PendingFile> files = std::move(state_->files);
    state_->files.clear();
    bool ok = true;
    for (PendingFile& f : files) {
        if (g_beforeCommit) g_beforeCommit(f.fileName);
        const bool written = RewriteFile(f.fileName, true, [&f](std::string& text) {
            bool changed = false;
            for (const Change& change : f.changes) changed = change(text) || changed;
            return changed;
        });
        ForgetCopy(f.fileName);
        if (!written && ok) {
            failed_ = f.fileName;
            ok = false;
        }
    }
    return ok;
}

bool WriteFileAtomicMode(const std::string& fileName, std::string_view bytes, unsigned mode)
{
    const mode_t m = static_cast<mode_t>(mode & 07777);
    return WriteWhole(fileName, bytes, &m);
}

namespace {

// The file replaced by bytes, provided keep, asked under the folder lock with the file's text
// (read only with readOld), says it is still the one the caller knows.
ReplaceOutcome ReplaceWhen(const std::string& fileName, bool readOld,
                           const std::function<bool(const std::string&)>& keep, std::string_view bytes)
{
    bool changed = false;
    const bool ok = RewriteFile(fileName, readOld, [&](std::string& text) {
        if (keep && !keep(text)) {
            changed = true;
            return false;
        }
        text.assign(bytes);
        return true;
    });
    const int err = errno;
    ForgetCopy(fileName);
    errno = err;
    if (!ok) return ReplaceOutcome::Failed;
    return changed ? ReplaceOutcome::Changed : ReplaceOutcome::Replaced;
}

} // namespace

ReplaceOutcome ReplaceFileIfUnchanged(const std::string& fileName, std::string_view expected, std::string_view bytes)
{
    return ReplaceWhen(fileName, true, [expected](const std::string& text) { return text == expected; }, bytes);
}

ReplaceOutcome ReplaceFileIf(const std::string& fileName, const std::function<bool()>& stillAsKnown,
                             std::string_view bytes)
{
    if (!stillAsKnown) return ReplaceWhen(fileName, false, nullptr, bytes);
    return ReplaceWhen(fileName, false, [&stillAsKnown](const std::string&) { return stillAsKnown(); }, bytes);
}

bool CreatePrivateFile(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

std::vector<ProfileLine> ProfileSplitLines(std::string_view text) { return SplitLines(text); }

std::string_view ProfileLineBreak(std::string_view text) { return LineBreakOf(text); }

ProfileSplice ProfileSectionSplice(std::string_view text, const std::vector<ProfileLine>& lines, std::size_t header,
                                   bool replaceBody, std::string_view newLines, std::string_view lineBreak)
{
    const std::size_t end = SectionEnd(lines, header);
    std::size_t last = header;
    for (std::size_t i = header + 1; i < end; ++i)
        if (!TrimBlanks(text.substr(lines[i].begin, lines[i].length)).empty()) last = i;
    const Line& before = lines[replaceBody ? header : last];
    const Line& tail = lines[last];
    ProfileSplice s;
    s.from = before.begin + before.length + before.breakLen;
    s.to = tail.begin + tail.length + tail.breakLen;
    if (before.breakLen == 0) s.bytes = lineBreak;
    s.bytes += newLines;
    return s;
}

void ProfileAppendSection(std::string& text, std::string_view section, std::string_view newLines,
                          std::string_view lineBreak)
{
    // Only the text's last line counts: found from the end, without splitting the whole text.
    const std::size_t first = std::string_view(text).substr(0, 3) == kUtf8Bom ? 3 : 0;
    if (text.size() > first) {
        std::size_t end = text.size();
        const bool endsWithBreak = text.back() == '\n' || text.back() == '\r';
        if (endsWithBreak) end -= (end - first >= 2 && text[end - 2] == '\r' && text[end - 1] == '\n') ? 2 : 1;
        const std::size_t brk = end > first ? text.find_last_of("\r\n", end - 1) : std::string::npos;
        const std::size_t begin = brk == std::string::npos || brk < first ? first : brk + 1;
        if (!endsWithBreak) text.append(lineBreak);
        if (!TrimBlanks(std::string_view(text).substr(begin, end - begin)).empty()) text.append(lineBreak);
    }
    text += '[';
    text.append(section);
    text += ']';
    text.append(lineBreak);
    text.append(newLines);
}

bool ProfileTryRead(const std::string& fileName, std::string_view section, std::string_view key, std::string& value,
                    std::size_t maxLen)
{
    const ParsedPtr file = ReadParsed(fileName);
    if (!file) return false;
    const std::vector<Line>& lines = file->lines;
    const long h = file->FindSection(TrimBlanks(section));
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
    const ParsedPtr file = ReadParsed(fileName);
    if (!file) return names;
    std::unordered_set<std::string> seen;
    for (const Line& l : file->lines)
        if (l.kind == ProfileLine::Section && seen.insert(UpperKey(l.name)).second) names.emplace_back(l.name);
    return names;
}

std::vector<std::string> ProfileReadKeys(const std::string& fileName, std::string_view section)
{
    std::vector<std::string> keys;
    const ParsedPtr file = ReadParsed(fileName);
    if (!file) return keys;
    const std::vector<Line>& lines = file->lines;
    const long h = FindSection(lines, TrimBlanks(section));
    if (h < 0) return keys;
    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(h));
    std::unordered_set<std::string> seen;
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < end; ++i) {
        const Line& l = lines[i];
        if (l.kind == ProfileLine::Key && !l.name.empty() && seen.insert(UpperKey(l.name)).second)
            keys.emplace_back(l.name);
    }
    return keys;
}

std::vector<std::pair<std::string, std::string>> ProfileReadSectionValues(const std::string& fileName,
                                                                           std::string_view section,
                                                                           std::size_t maxLen)
{
    std::vector<std::pair<std::string, std::string>> values;
    const ParsedPtr file = ReadParsed(fileName);
    if (!file) return values;
    const std::vector<Line>& lines = file->lines;
    const long h = FindSection(lines, TrimBlanks(section));
    if (h < 0) return values;
    const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(h));
    std::unordered_set<std::string> seen;
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < end; ++i) {
        const Line& l = lines[i];
        if (l.kind == ProfileLine::Key && !l.name.empty() && seen.insert(UpperKey(l.name)).second)
            values.emplace_back(std::string(l.name), CutValue(l.value, maxLen));
    }
    return values;
}

namespace {

// Names that would read back as something else ("[x" as a section header, ";x" as a comment,
// "a=b" as the key "a", "a]b" as the section "a", a line break as two lines) are refused rather
// than corrupt the file.
bool WritableNames(std::string_view sec, std::string_view key)
{
    return sec.find_first_of("]\r\n") == std::string_view::npos && key.find_first_of("=\r\n") == std::string_view::npos &&
           (key.empty() || (key.front() != '[' && key.front() != ';'));
}

// The line of the key in the text's lines: the first of the first section of that name.
long KeyLine(const std::vector<Line>& lines, std::string_view sec, std::string_view key)
{
    const long h = FindSection(lines, sec);
    return h < 0 ? -1 : FindKey(lines, static_cast<std::size_t>(h), key);
}

// Puts "key=value" (entry) into the text: in place of the key's line, at the end of its section,
// or in a new section at the end.
void SetKeyLine(std::string& text, const std::vector<Line>& lines, const std::string& sec, const std::string& key,
                const std::string& entry)
{
    // A copy: the text itself changes below.
    const std::string lb(LineBreakOf(text));
    const std::string newLine = entry + lb;
    const long h = FindSection(lines, sec);
    if (h < 0) {
        ProfileAppendSection(text, sec, newLine, lb);
        return;
    }
    const long ki = FindKey(lines, static_cast<std::size_t>(h), key);
    if (ki >= 0) {
        const Line& l = lines[static_cast<std::size_t>(ki)];
        text.replace(l.begin, l.length, entry);
    } else {
        const ProfileSplice s = ProfileSectionSplice(text, lines, static_cast<std::size_t>(h), false, newLine, lb);
        text.replace(s.from, s.to - s.from, s.bytes);
    }
}

std::string KeyEntry(const std::string& key, std::string_view value) { return key + "=" + OneLine(TrimBlanks(value)); }

} // namespace

bool ProfileWriteString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value)
{
    const std::string sec(TrimBlanks(section));
    const std::string k(TrimBlanks(key));
    if (!WritableNames(sec, k)) return false;
    return ApplyChange(fileName, [sec, k, entry = KeyEntry(k, value)](std::string& text) {
        SetKeyLine(text, SplitLines(text), sec, k, entry);
        return true;
    });
}

bool ProfileWriteStringIf(const std::string& fileName, std::string_view section, std::string_view key,
                          ProfileValueChoice choose)
{
    const std::string sec(TrimBlanks(section));
    const std::string k(TrimBlanks(key));
    if (!WritableNames(sec, k)) return false;
    return ApplyChange(fileName, [sec, k, choose = std::move(choose)](std::string& text) {
        const std::vector<Line> lines = SplitLines(text);
        const long at = KeyLine(lines, sec, k);
        const std::optional<std::string> value =
            choose(at < 0 ? std::nullopt : std::optional<std::string>(lines[static_cast<std::size_t>(at)].value));
        if (!value) return false;
        SetKeyLine(text, lines, sec, k, KeyEntry(k, *value));
        return true;
    });
}

bool ProfileRewriteSectionIf(const std::string& fileName, std::string_view section,
                             const std::vector<std::pair<std::string, ProfileValueChoice>>& keys)
{
    const std::string sec(TrimBlanks(section));
    std::vector<std::pair<std::string, ProfileValueChoice>> wanted;
    for (const auto& [key, choose] : keys) {
        wanted.emplace_back(std::string(TrimBlanks(key)), choose);
        if (!WritableNames(sec, wanted.back().first)) return false;
    }
    return ApplyChange(fileName, [sec, wanted = std::move(wanted)](std::string& text) {
        const std::vector<Line> lines = SplitLines(text);
        const long h = FindSection(lines, sec);
        // The section as the readers see it: each key once, its first value.
        std::vector<std::pair<std::string_view, std::string_view>> now;
        std::size_t end = 0;
        if (h >= 0) {
            end = SectionEnd(lines, static_cast<std::size_t>(h));
            std::unordered_set<std::string> seen;
            for (std::size_t i = static_cast<std::size_t>(h) + 1; i < end; ++i) {
                const Line& l = lines[i];
                if (l.kind == ProfileLine::Key && !l.name.empty() && seen.insert(UpperKey(l.name)).second)
                    now.emplace_back(l.name, l.value);
            }
        }
        std::vector<std::pair<std::string, std::string>> next;
        for (const auto& [key, choose] : wanted) {
            std::optional<std::string> current;
            for (const auto& [name, value] : now)
                if (SameTextAscii(name, key)) {
                    current = std::string(value);
                    break;
                }
            std::optional<std::string> value = choose(current);
            if (!value) value = std::move(current);
            if (value) next.emplace_back(key, OneLine(TrimBlanks(*value)));
        }
        const bool same = h >= 0 && now.size() == next.size() &&
                          std::equal(now.begin(), now.end(), next.begin(), [](const auto& a, const auto& b) {
                              return a.first == b.first && a.second == b.second;
                          });
        if (same || (h < 0 && next.empty())) return false;
        if (h >= 0) {
            const std::size_t from = lines[static_cast<std::size_t>(h)].begin;
            const std::size_t to = end < lines.size() ? lines[end].begin : text.size();
            text.erase(from, to - from);
        }
        if (next.empty()) return true;
        // The break of the text as it is without the section, as a write after the erase takes it.
        const std::string lb(LineBreakOf(text));
        std::string newLines;
        for (const auto& [key, value] : next) newLines += key + "=" + value + lb;
        ProfileAppendSection(text, sec, newLines, lb);
        return true;
    });
}

bool ProfileEraseSection(const std::string& fileName, std::string_view section)
{
    return ApplyChange(fileName, [section = std::string(section)](std::string& text) {
        const std::vector<Line> lines = SplitLines(text);
        const long h = FindSection(lines, TrimBlanks(section));
        if (h < 0) return false;
        const std::size_t end = SectionEnd(lines, static_cast<std::size_t>(h));
        const std::size_t from = lines[static_cast<std::size_t>(h)].begin;
        const std::size_t to = end < lines.size() ? lines[end].begin : text.size();
        text.erase(from, to - from);
        return true;
    });
}

bool ProfileDeleteKey(const std::string& fileName, std::string_view section, std::string_view key)
{
    return ApplyChange(fileName, [section = std::string(section), key = std::string(key)](std::string& text) {
        const std::vector<Line> lines = SplitLines(text);
        const long h = FindSection(lines, TrimBlanks(section));
        if (h < 0) return false;
        const long k = FindKey(lines, static_cast<std::size_t>(h), TrimBlanks(key));
        if (k < 0) return false;
        const Line& l = lines[static_cast<std::size_t>(k)];
        text.erase(l.begin, l.length + l.breakLen);
        return true;
    });
}

} // namespace platform
