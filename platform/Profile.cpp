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

// The break written lines get: CR LF where the file has any CR LF, else LF where it has any LF,
// else CR where it has lone CRs; CR LF for a file without a break. Not simply the first break:
// a file converted twice (CR CR LF) or with one stray break must not have everything added to it
// joined by bare CRs, which its own lines do not use.
std::string_view LineBreakOf(std::string_view text)
{
    if (text.find("\r\n") != std::string_view::npos) return "\r\n";
    if (text.find('\n') != std::string_view::npos) return "\n";
    if (text.find('\r') != std::string_view::npos) return "\r";
    return "\r\n";
}

// Upper-case ASCII copy: the key of a name in a set of names compared without regard to case.
std::string UpperKey(std::string_view s)
{
    std::string k(s);
    for (char& c : k) c = UpperAscii(c);
    return k;
}

// The key lines of the section whose header is lines[h] as the readers see them: each name once
// (its first line; names compared without regard to case), in file order.
std::vector<const Line*> SectionKeyLines(const std::vector<Line>& lines, std::size_t h)
{
    std::vector<const Line*> keys;
    std::unordered_set<std::string> seen;
    const std::size_t end = SectionEnd(lines, h);
    for (std::size_t i = h + 1; i < end; ++i) {
        const Line& l = lines[i];
        if (l.kind == ProfileLine::Key && !l.name.empty() && seen.insert(UpperKey(l.name)).second) keys.push_back(&l);
    }
    return keys;
}

// Removes from text the header lines[h] and the lines of its section.
void EraseSectionLines(std::string& text, const std::vector<Line>& lines, std::size_t h)
{
    const std::size_t end = SectionEnd(lines, h);
    const std::size_t to = end < lines.size() ? lines[end].begin : text.size();
    text.erase(lines[h].begin, to - lines[h].begin);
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

// The folder a file is in ("." for a bare name).
fs::path FolderOf(const fs::path& file)
{
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// A link the kernel's protected-links rule would not follow: one in a folder everyone may write
// in and only owners may delete from (sticky, as /tmp) that belongs neither to the user nor to the
// folder's owner. Another account may have planted it there to turn our write onto a file of ours;
// as the links are read here, the kernel's own rule never sees them.
bool IsPlantedLink(const fs::path& link, const struct stat& lst)
{
    if (lst.st_uid == ::geteuid()) return false;
    struct stat ds{};
    if (::stat(FolderOf(link).c_str(), &ds) != 0) return true;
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

// Tests: the error the folder's own lock is refused with (see SetProfileFolderLockRefusal).
std::atomic<int> g_folderLockRefusal{0};
// Tests: a folder on NFS without its lock service (see SetProfileNoLockService).
std::atomic<bool> g_noLockService{false};

// Takes an exclusive lock on fd without waiting; false with errno set when it cannot.
int TryLock(int fd, int folderRefusal)
{
    const int refusal = g_noLockService.load(std::memory_order_relaxed) ? ENOLCK : folderRefusal;
    if (refusal != 0) {
        errno = refusal;
        return -1;
    }
    return ::flock(fd, LOCK_EX | LOCK_NB);
}

// A file without a name in dir, or -1 (errno set).
int OpenUnnamed(const fs::path& dir, int flags)
{
    if (g_noLockService.load(std::memory_order_relaxed)) {
        errno = EOPNOTSUPP; // NFS makes none
        return -1;
    }
    return ::open(dir.c_str(), O_TMPFILE | flags | O_CLOEXEC, 0600);
}

// The file locked in place of a folder whose own lock the file system refuses. Hidden, without a
// data file's extension and left in place: removing it would let two writers lock two files.
constexpr const char* kLockFileName = ".vantrel-lock";

// The lock file of dir, open for writing (a network file system locks only files open so); -1
// (errno set) when there is none to be had. Links are not followed and only a plain file will do,
// so that nothing planted under the name turns the lock onto something else.
int OpenLockFile(const fs::path& dir)
{
    const fs::path p = dir / kLockFileName;
    const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Exclusive advisory lock on a folder for one read-modify-write of a file in it: writers of this
// program (in any process) wait for each other, so no update is lost. Readers need none: they
// see the old or the new file whole. The folder itself is locked, as every version of the program
// does; where the file system refuses that for another reason than a holder (NFS gives ENOLCK or
// EBADF for a folder), a lock file in it is locked instead. Where neither can be had, the write
// goes ahead unlocked and says so (SayUnlocked).
// Anyone who may read the folder may hold its lock, so the wait is bounded: a lock still held
// after kLockWait makes the write fail rather than stop the program.
class FolderLock {
public:
    static constexpr std::chrono::milliseconds kLockWait{2000};

    explicit FolderLock(const fs::path& dir)
    {
        if (Take(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), true) || busy_) return;
        onFolder_ = false;
        Take(OpenLockFile(dir), false);
    }
    ~FolderLock()
    {
        if (fd_ >= 0) ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Held() const { return fd_ >= 0; }
    // Held on the folder itself, which every version of the program locks: what no writer holds
    // a lock for is then stale.
    bool HeldOnFolder() const { return Held() && onFolder_; }
    // Another holder kept the lock for the whole wait.
    bool Busy() const { return busy_; }
    // Says on the error output, as the file is written, that it is written without a lock.
    void SayUnlocked(const fs::path& file) const
    {
        if (Held() || busy_) return;
        std::fprintf(stderr,
                     "Vantrel: %s is written without a lock (%s): a change that another copy of the program "
                     "makes to it at the same moment may be lost.\n",
                     file.c_str(), std::strerror(refused_));
    }

private:
    // Locks fd (closed unless the lock is held); false with refused_ set when it cannot.
    bool Take(int fd, bool folder)
    {
        if (fd < 0) {
            refused_ = errno;
            return false;
        }
        const int refusal = folder ? g_folderLockRefusal.load(std::memory_order_relaxed) : 0;
        const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
        for (;;) {
            if (TryLock(fd, refusal) == 0) {
                fd_ = fd;
                return true;
            }
            if (errno == EINTR) continue;
            if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            busy_ = errno == EWOULDBLOCK;
            refused_ = errno;
            ::close(fd);
            return false;
        }
    }

    int fd_ = -1;
    bool onFolder_ = true;
    bool busy_ = false;
    int refused_ = 0;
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

// A named temporary file that its writer still fills without the folder lock (a print job) holds
// a lock on itself for that time.
bool InUse(const fs::path& p)
{
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// Temporary files a process left when it died mid-write. Called under the folder lock, so no
// writer of ours is between naming its temporary file and renaming it, unless it holds a lock on
// the file: every other match is stale.
void RemoveStaleTemps(const fs::path& dir, const fs::path& target)
{
    const std::string prefix = TempPrefix(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        if (!IsTempName(e->d_name, prefix)) continue;
        const fs::path p = dir / e->d_name;
        struct stat st{};
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && !InUse(p))
            ::unlink(p.c_str());
    }
    ::closedir(d);
}

// A new file under a temporary name beside target, open for reading and writing; -1 (errno set)
// when none can be made.
int MakeNamedTemp(const fs::path& dir, const fs::path& target, std::string& name)
{
    std::string tmpl = (dir / (TempPrefix(target) + "XXXXXX")).string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) name = std::move(tmpl);
    return fd;
}

std::string RandomTempName(const fs::path& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 rng(std::random_device{}());
    std::string name = TempPrefix(target);
    for (int i = 0; i < 6; ++i) name += letters[rng() % (sizeof letters - 1)];
    return name;
}

// Tests and the application: see SetWriteStopQuery.
std::function<bool()> g_writeStop;

// Writes bytes in pieces of at most kWritePieceBytes: a signal that comes meanwhile is taken
// between two of them, not only once a whole big file is written (a second Ctrl+C would merge with
// the first), and from a file's second piece on, a write asked to stop stops (ECANCELED). started
// tells whether a piece of the file was written before.
bool WriteAll(int fd, std::string_view bytes, bool& started)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (started && g_writeStop && g_writeStop()) {
            errno = ECANCELED;
            return false;
        }
        const ssize_t n = ::write(fd, bytes.data() + done, std::min(kWritePieceBytes, bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        started = true;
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

// Gives the new file open as fd what the file it replaces (old; none for a new file) had: its
// owner and group where the process may set them (root editing another account's file), and
// mode, else the old file's mode, else the default. The mode is set last, as changing the owner
// may clear bits.
bool TakeOwnerAndMode(int fd, const struct stat* old, const mode_t* mode)
{
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
        if (::fchown(fd, old->st_uid, old->st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    return ::fchmod(fd, mode ? *mode : old ? (old->st_mode & 07777) : (0666 & ~CurrentUmask())) == 0;
}

// One attempt at replacing target with bytes. unnamed: write into a file without a name first,
// so that a process dying mid-write leaves nothing behind.
bool ReplaceFile(const fs::path& target, const fs::path& dir, const struct stat* old, const ByteSource& bytes,
                 bool unnamed, const mode_t* newMode)
{
    fs::path tmp;
    int fd = -1;
    if (unnamed) {
        fd = OpenUnnamed(dir, O_WRONLY);
        if (fd < 0) return false;
    } else {
        std::string name;
        fd = MakeNamedTemp(dir, target, name);
        if (fd < 0) return false;
        tmp = name;
    }
    bool started = false;
    bool ok = TakeOwnerAndMode(fd, old, newMode) &&
              bytes([fd, &started](std::string_view piece) { return WriteAll(fd, piece, started); }) &&
              ::fsync(fd) == 0;
    if (ok && unnamed) ok = LinkUnnamed(fd, dir, target, tmp);
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok && !tmp.empty()) ::unlink(tmp.c_str());
    if (!ok) errno = err;
    return ok;
}

// Bytes that are at hand whole.
ByteSource Whole(std::string_view bytes)
{
    return [bytes](const std::function<bool(std::string_view)>& put) { return put(bytes); };
}

// The locked read-modify-write behind every writer. change gets the current bytes (empty for a
// missing file; not read when readOld is false) and returns false when nothing is to be written.
// newMode, when given, is the mode of the written file instead of the old file's or the default.
// source, when given, gives the bytes written instead of the changed text.
bool RewriteFile(const std::string& fileName, bool readOld, const std::function<bool(std::string&)>& change,
                 const mode_t* newMode = nullptr, const ByteSource* source = nullptr)
{
    fs::path target;
    if (!ResolveLinks(fileName, target)) return false;
    const fs::path dir = FolderOf(target);
    const FolderLock lock(dir);
    if (lock.Busy()) return false;
    if (lock.HeldOnFolder()) RemoveStaleTemps(dir, target);
    struct stat st{};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && (!S_ISREG(st.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) return false;
    std::string text;
    if (readOld && !ReadForWrite(target.string(), text)) return false;
    if (!change(text)) return true;
    lock.SayUnlocked(target);
    const ByteSource ofText = Whole(text);
    const ByteSource& bytes = source ? *source : ofText;
    if (ReplaceFile(target, dir, exists ? &st : nullptr, bytes, true, newMode)) return true;
    // A write stopped for the end is not tried again with a named file.
    if (errno == ECANCELED) return false;
    return ReplaceFile(target, dir, exists ? &st : nullptr, bytes, false, newMode);
}

// ---- Whether a file is still the one known --------------------------------------------------
// Every writer of ours renames a new file over the old one (a new inode); an editor that writes in
// place changes the size or the times, unless it writes within the step of the file system's
// clock that the times already show (see IsRacy). Where the status can tell, it does, as
// version-control tools do; elsewhere the bytes are read and hashed.

// Tests: the step the file times are cut to (see SetProfileFileTimeStep); 0 keeps them.
std::atomic<long long> g_timeStep{0};
// Tests: the file system's clock stopped at this time, and the time now (see SetProfileFileClock).
std::atomic<long long> g_fileClockStopped{0}, g_clockNow{0};

long long Nanoseconds(const struct timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }

long long CutToStep(const struct timespec& t)
{
    const long long step = g_timeStep.load(std::memory_order_relaxed);
    const long long stopped = g_fileClockStopped.load(std::memory_order_relaxed);
    long long ns = Nanoseconds(t);
    if (stopped > 0 && ns > stopped) ns = stopped;
    return step <= 0 ? ns : ns / step * step;
}

// The time now as the file system's clock gives it (the kernel's coarse clock).
struct timespec ClockNow()
{
    struct timespec now{};
    const long long fixed = g_clockNow.load(std::memory_order_relaxed);
    if (fixed > 0) {
        now.tv_sec = static_cast<time_t>(fixed / 1'000'000'000LL);
        now.tv_nsec = static_cast<long>(fixed % 1'000'000'000LL);
    } else {
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    }
    return now;
}

void SetStatus(KnownFile& known, const struct stat& st)
{
    known.device = static_cast<std::uint64_t>(st.st_dev);
    known.inode = static_cast<std::uint64_t>(st.st_ino);
    known.mode = static_cast<unsigned>(st.st_mode);
    known.modified = CutToStep(st.st_mtim);
    known.changed = CutToStep(st.st_ctim);
}

bool SameStatus(const KnownFile& known, const struct stat& st)
{
    KnownFile now;
    SetStatus(now, st);
    return static_cast<std::uint64_t>(st.st_size) == known.size && now.device == known.device &&
           now.inode == known.inode && now.mode == known.mode && now.modified == known.modified &&
           now.changed == known.changed;
}

// The coarsest step a file system keeps its times in (FAT: two seconds; ext4 with small inodes,
// several network file systems: one).
constexpr long long kCoarsestTimeStep = 2'000'000'000LL;
// A file system that keeps fractions of a second takes its times from the kernel's coarse clock,
// which moves at least every 10 ms (the slowest tick Linux has); twice that for margin.
constexpr long long kFineTimeStep = 20'000'000LL;

// True when bytes read at `now` may yet change without changing the status: a later write in
// place of the same length gets times of the same step as the recorded ones as long as that step
// has not passed. Times in whole seconds may come from a file system whose step is as long as
// kCoarsestTimeStep; times with a fraction (the change time is the kernel's own, never set by a
// program) show one that keeps fine times. Times ahead of the clock count as well, and a file
// system that keeps no change time gives no step at all.
bool IsRacy(const KnownFile& known, const struct timespec& now)
{
    if (known.changed == 0) return true;
    const bool fine = known.modified % 1'000'000'000LL != 0 && known.changed % 1'000'000'000LL != 0;
    const long long settled = Nanoseconds(now) - (fine ? kFineTimeStep : kCoarsestTimeStep);
    return known.modified > settled || known.changed > settled;
}

// A 64-bit hash of bytes fed in pieces of any size (the same bytes give the same value however
// they are split): four lanes side by side, so that it runs at about the speed memory is read.
class ContentHash {
public:
    void Add(std::string_view bytes)
    {
        const char* p = bytes.data();
        std::size_t n = bytes.size();
        length_ += n;
        if (tailLength_ > 0) {
            const std::size_t take = std::min(n, sizeof tail_ - tailLength_);
            std::memcpy(tail_ + tailLength_, p, take);
            tailLength_ += take;
            p += take;
            n -= take;
            if (tailLength_ < sizeof tail_) return;
            Block(tail_);
            tailLength_ = 0;
        }
        for (; n >= sizeof tail_; p += sizeof tail_, n -= sizeof tail_) Block(p);
        std::memcpy(tail_, p, n);
        tailLength_ = n;
    }
    std::uint64_t Length() const { return length_; }
    std::uint64_t Value() const
    {
        std::uint64_t h = length_;
        for (const std::uint64_t lane : lanes_) h = Mix(h, lane);
        for (std::size_t i = 0; i < tailLength_; i += 8) {
            char word[8] = {};
            std::memcpy(word, tail_ + i, std::min<std::size_t>(8, tailLength_ - i));
            h = Mix(h, Word(word));
        }
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }

private:
    static constexpr std::uint64_t kMul = 0xC6A4A7935BD1E995ull;
    static std::uint64_t Word(const char* p)
    {
        std::uint64_t k;
        std::memcpy(&k, p, 8);
        return k;
    }
    static std::uint64_t Mix(std::uint64_t h, std::uint64_t k)
    {
        k *= kMul;
        k ^= k >> 47;
        k *= kMul;
        return (h ^ k) * kMul;
    }
    void Block(const char* p)
    {
        for (int i = 0; i < 4; ++i) lanes_[i] = Mix(lanes_[i], Word(p + 8 * i));
    }

    std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15ull, 0xBF58476D1CE4E5B9ull, 0x94D049BB133111EBull,
                               0x2545F4914F6CDD1Dull};
    std::uint64_t length_ = 0;
    char tail_[32] = {};
    std::size_t tailLength_ = 0;
};

// Opens a plain file for reading, st its status; -1 (errno set) for anything else. A device is
// not even opened (opening some has effects of its own); without O_NONBLOCK a FIFO put in a data
// file's place meanwhile would hold the program in open() for ever.
int OpenPlainFile(const std::string& fileName, struct stat& st)
{
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Reads fd to its end into bytes; the size is a hint only: the file may change while it is read,
// and /proc files show 0.
bool ReadToEnd(int fd, off_t sizeHint, std::string& bytes)
{
    std::size_t size = sizeHint > 0 ? static_cast<std::size_t>(sizeHint) + 1 : 65536;
    std::size_t done = 0;
    for (;;) {
        if (done == size) size *= 2;
        bytes.resize(size);
        const ssize_t n = ::read(fd, bytes.data() + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// Reads the file open as fd (its status st, taken before) to its end and records it in known:
// into *bytes when given, else in pieces that are only hashed. now is the clock as it was before
// the status was taken, so that a change during the read shows at the next look.
bool RecordFrom(int fd, const struct stat& st, const struct timespec& now, std::string* bytes, KnownFile& known)
{
    known = KnownFile{};
    ContentHash hash;
    bool ok = true;
    if (bytes) {
        ok = ReadToEnd(fd, st.st_size, *bytes);
        if (ok) hash.Add(*bytes);
    } else {
        std::vector<char> buffer(std::size_t{1} << 20);
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            hash.Add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
    if (!ok) return false;
    known.recorded = known.exists = true;
    SetStatus(known, st);
    known.size = static_cast<std::uint64_t>(st.st_size);
    known.hash = hash.Value();
    // Bytes that do not match the status (the file changed while it was read) never settle.
    const std::uint64_t read = hash.Length();
    known.settled = read == known.size && !IsRacy(known, now);
    known.size = read;
    return true;
}

// Reads the file and records it in known (see RecordFrom).
bool ReadAndRecord(const std::string& fileName, std::string* bytes, KnownFile& known)
{
    known = KnownFile{};
    const struct timespec now = ClockNow();
    struct stat st{};
    const int fd = OpenPlainFile(fileName, st);
    if (fd < 0) return false;
    const bool ok = RecordFrom(fd, st, now, bytes, known);
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

// The one check behind CompareWithKnown, ReplaceKnownFile and the readers' copies. When the bytes
// had to be read, current records what was read (and *bytes holds it, when asked for); otherwise
// current records nothing.
DiskState CheckKnown(const std::string& fileName, const KnownFile& known, KnownFile& current, std::string* bytes)
{
    current = KnownFile{};
    const struct timespec now = ClockNow();
    struct stat st{};
    // The status of the file opened, not of its name looked up: a network file system answers a
    // lookup from what it keeps (NFS: up to a minute), an open asks the server whether the file
    // changed since it was last opened.
    const int fd = OpenPlainFile(fileName, st);
    if (fd < 0) {
        if (errno == ENOENT) return known.exists ? DiskState::Gone : DiskState::Same;
        // Out of descriptors: the name's status is all there is to go by, where a settled record
        // lets it decide.
        const bool noDescriptor = errno == EMFILE || errno == ENFILE;
        if (noDescriptor && known.exists && known.settled && ::stat(fileName.c_str(), &st) == 0 &&
            S_ISREG(st.st_mode) && SameStatus(known, st))
            return DiskState::Same;
        return DiskState::Changed; // there, but not to be looked at: not the file known
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (!known.exists || static_cast<std::uint64_t>(st.st_size) != known.size) return DiskState::Changed;
    if (known.settled && SameStatus(known, st)) return DiskState::Same;
    // The same size, and a status that was recorded too early to tell or that changed since (a
    // file touched, or saved again with the same bytes): the bytes decide.
    if (!RecordFrom(fd, st, now, bytes, current)) {
        current = KnownFile{};
        return DiskState::Changed;
    }
    return current.size == known.size && current.hash == known.hash ? DiskState::Same : DiskState::Changed;
}

// ---- Parsed copies --------------------------------------------------------------------------
// The program reads the same few files value by value (the settings store, the refrigerant data,
// the limits) dozens of times while it starts. Each file is read and split once; a later read
// uses that copy while the file on disk is still the one it was made from.

// Tests: see SetProfileBeforeCommit.
std::function<void(const std::string&)> g_beforeCommit;

// Section names as the profile rules compare them: without regard to ASCII case.
struct NameHash {
    std::size_t operator()(std::string_view s) const
    {
        std::uint64_t h = 0xCBF29CE484222325ull;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(UpperAscii(c))) * 0x100000001B3ull;
        return static_cast<std::size_t>(h);
    }
};
struct SameName {
    bool operator()(std::string_view a, std::string_view b) const { return SameTextAscii(a, b); }
};

// A file's bytes and its lines (views into the bytes, so the object never moves).
struct ParsedText : ProfileText {
    explicit ParsedText(std::string bytes)
    {
        text = std::move(bytes);
        lines = SplitLines(text);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].kind == ProfileLine::Section) sectionAt.emplace(lines[i].name, i); // the first stays
    }
    // The first header of the section; -1 when there is none. A data file is read value by value,
    // each read looking for its section: through the index, as a walk over the headers would make
    // reading a file of many sections take the square of their number.
    long FindSection(std::string_view section) const
    {
        const auto it = sectionAt.find(section);
        return it == sectionAt.end() ? -1 : static_cast<long>(it->second);
    }

private:
    // The header line of each section name's first section.
    std::unordered_map<std::string_view, std::size_t, NameHash, SameName> sectionAt;
};
using ParsedPtr = std::shared_ptr<const ParsedText>;

struct CachedFile {
    KnownFile known;
    ParsedPtr parsed;
};

// Copies beyond this many bytes together push the older ones out (a big tube file read once).
constexpr std::size_t kCacheBudget = 16u << 20;

std::mutex g_cacheMutex;
std::unordered_map<std::string, CachedFile> g_cache;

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
    KnownFile known;
    ParsedPtr parsed;
    {
        const std::lock_guard<std::mutex> hold(g_cacheMutex);
        const auto it = g_cache.find(fileName);
        if (it != g_cache.end()) {
            known = it->second.known;
            parsed = it->second.parsed;
        }
    }
    std::string bytes;
    KnownFile current;
    if (parsed) {
        switch (CheckKnown(fileName, known, current, &bytes)) {
        case DiskState::Same:
            if (!current.recorded) return parsed;
            break; // read again and found the same: the copy stands, its record is brought up to date
        case DiskState::Gone:
            // Missing (the settings before their first write): nothing to open.
            ForgetCopy(fileName);
            return nullptr;
        case DiskState::Changed:
            parsed = nullptr;
            break;
        }
    }
    if (!current.recorded && !ReadAndRecord(fileName, &bytes, current)) {
        ForgetCopy(fileName);
        return nullptr;
    }
    if (!parsed) parsed = std::make_shared<const ParsedText>(std::move(bytes));
    const std::lock_guard<std::mutex> hold(g_cacheMutex);
    std::size_t held = 0;
    for (const auto& [name, copy] : g_cache)
        if (name != fileName) held += copy.parsed->text.size();
    if (held + parsed->text.size() > kCacheBudget) g_cache.clear();
    g_cache.insert_or_assign(fileName, CachedFile{current, parsed});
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
    // many times faster, and reading the data files is most of the program's start. Each search
    // looks at a window that doubles until a break is in it: a search for LF over the whole rest
    // of a file of lone CRs would make reading it quadratic.
    const std::size_t size = text.size();
    std::size_t window = 256;
    for (std::size_t from = pos; from < size; from += window, window *= 2) {
        const char* const begin = text.data() + from;
        const std::size_t span = std::min(window, size - from);
        const void* lf = std::memchr(begin, '\n', span);
        const std::size_t lfAt = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : span;
        if (const void* cr = std::memchr(begin, '\r', lfAt)) {
            const std::size_t crAt = from + static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
            breakLen = crAt + 1 < size && text[crAt + 1] == '\n' ? 2 : 1;
            return crAt;
        }
        if (lf) {
            breakLen = 1;
            return from + lfAt;
        }
    }
    breakLen = 0;
    return size;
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
    const int fd = OpenPlainFile(fileName, st);
    if (fd < 0) return false;
    const bool ok = ReadToEnd(fd, st.st_size, bytes);
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

std::shared_ptr<const ProfileText> ProfileReadText(const std::string& fileName) { return ReadParsed(fileName); }

std::string WhyUnreadable(const std::string& fileName)
{
    struct stat st{};
    if (::stat(fileName.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a plain file";
    const int fd = OpenPlainFile(fileName, st);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return std::string();
}

bool ReadKnownFile(const std::string& fileName, std::string& bytes, KnownFile& known)
{
    bytes.clear();
    return ReadAndRecord(fileName, &bytes, known);
}

KnownFile KnownMissingFile()
{
    KnownFile known;
    known.recorded = true;
    return known;
}

DiskState CompareWithKnown(const std::string& fileName, KnownFile& known)
{
    KnownFile current;
    const DiskState state = CheckKnown(fileName, known, current, nullptr);
    if (state == DiskState::Same && current.recorded) known = current;
    return state;
}

namespace {

bool WriteWhole(const std::string& fileName, std::string_view bytes, const mode_t* mode)
{
    // The new bytes replace whatever changes of this file a batch still holds.
    if (t_batch)
        std::erase_if(t_batch->files, [&fileName](const PendingFile& f) { return f.fileName == fileName; });
    // Written from where they are, not copied first.
    const ByteSource whole = Whole(bytes);
    const bool ok = RewriteFile(fileName, false, [](std::string&) { return true; }, mode, &whole);
    const int err = errno;
    ForgetCopy(fileName);
    errno = err;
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

void SetProfileFileClock(long long stoppedAt, long long now)
{
    g_fileClockStopped.store(stoppedAt, std::memory_order_relaxed);
    g_clockNow.store(now, std::memory_order_relaxed);
}

void SetProfileFolderLockRefusal(int error) { g_folderLockRefusal.store(error, std::memory_order_relaxed); }

void SetProfileNoLockService(bool on) { g_noLockService.store(on, std::memory_order_relaxed); }

void SetWriteStopQuery(std::function<bool()> query) { g_writeStop = std::move(query); }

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
                           const std::function<bool(const std::string&)>& keep, const ByteSource& bytes)
{
    bool changed = false;
    const bool ok = RewriteFile(
        fileName, readOld,
        [&](std::string& text) {
            changed = keep && !keep(text);
            return !changed;
        },
        nullptr, &bytes);
    const int err = errno;
    ForgetCopy(fileName);
    errno = err;
    if (!ok) return ReplaceOutcome::Failed;
    return changed ? ReplaceOutcome::Changed : ReplaceOutcome::Replaced;
}

} // namespace

ReplaceOutcome ReplaceFileIfUnchanged(const std::string& fileName, std::string_view expected, std::string_view bytes)
{
    return ReplaceWhen(fileName, true, [expected](const std::string& text) { return text == expected; }, Whole(bytes));
}

ReplaceOutcome ReplaceFileIf(const std::string& fileName, const std::function<bool()>& stillAsKnown,
                             const ByteSource& bytes)
{
    if (!stillAsKnown) return ReplaceWhen(fileName, false, nullptr, bytes);
    return ReplaceWhen(fileName, false, [&stillAsKnown](const std::string&) { return stillAsKnown(); }, bytes);
}

ReplaceOutcome ReplaceKnownFile(const std::string& fileName, KnownFile& known, const ByteSource& bytes,
                                DiskState* state)
{
    DiskState found = DiskState::Same;
    std::function<bool()> stillAsKnown;
    if (known.recorded)
        stillAsKnown = [&] {
            KnownFile current;
            found = CheckKnown(fileName, known, current, nullptr);
            return found == DiskState::Same;
        };
    // Hashed as they are written: each try of the write starts again.
    ContentHash hash;
    const ByteSource hashed = [&](const std::function<bool(std::string_view)>& put) {
        hash = ContentHash();
        return bytes([&](std::string_view piece) {
            hash.Add(piece);
            return put(piece);
        });
    };
    const ReplaceOutcome outcome = ReplaceFileIf(fileName, stillAsKnown, hashed);
    if (state) *state = found;
    if (outcome != ReplaceOutcome::Replaced) return outcome;
    // What was written, with the status of the file as it is now: looked at outside the lock, so
    // another's write may already show in it, and the record never settles without the bytes
    // being read again.
    known = KnownMissingFile();
    known.exists = true;
    known.size = hash.Length();
    known.hash = hash.Value();
    struct stat st{};
    if (::stat(fileName.c_str(), &st) == 0) SetStatus(known, st);
    return outcome;
}

ReplaceOutcome ReplaceKnownFile(const std::string& fileName, KnownFile& known, std::string_view bytes,
                                DiskState* state)
{
    return ReplaceKnownFile(fileName, known, Whole(bytes), state);
}

bool CreatePrivateFile(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EEXIST;
    ::close(fd);
    return true;
}

ReplacementFile::ReplacementFile(const std::string& fileName) : FFileName(fileName) {}

ReplacementFile::~ReplacementFile() { Drop(); }

bool ReplacementFile::Open()
{
    Drop();
    fs::path target;
    if (!ResolveLinks(FFileName, target)) {
        errno = ELOOP;
        return false;
    }
    FTarget = target.string();
    const fs::path dir = FolderOf(target);
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return false;
        }
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    } else if (errno != ENOENT) {
        return false;
    }
    FFd = OpenUnnamed(dir, O_RDWR);
    if (FFd >= 0) return true;
    FFd = MakeNamedTemp(dir, target, FTempName);
    if (FFd < 0) return false;
    // The lock only keeps a writer that holds the folder's lock from taking the file for stale.
    // Where the file system refuses locks (NFS without its lock service, which makes no file
    // without a name either), no writer holds that lock: the job goes on, and its commit says
    // that it is unlocked.
    if (TryLock(FFd, 0) != 0 && errno == EWOULDBLOCK) return Failed();
    return true;
}

bool ReplacementFile::Commit()
{
    if (FFd < 0) {
        errno = EBADF;
        return false;
    }
    const fs::path target(FTarget);
    const fs::path dir = FolderOf(target);
    if (::fsync(FFd) != 0) return Failed();
    const FolderLock lock(dir);
    if (lock.Busy()) {
        errno = EWOULDBLOCK;
        return Failed();
    }
    if (lock.HeldOnFolder()) RemoveStaleTemps(dir, target);
    struct stat old{};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return Failed();
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return Failed();
    }
    if (!TakeOwnerAndMode(FFd, exists ? &old : nullptr, nullptr)) return Failed();
    lock.SayUnlocked(target);
    fs::path tmp = FTempName;
    if (tmp.empty()) {
        if (!LinkUnnamed(FFd, dir, target, tmp)) return Failed();
        FTempName = tmp.string();
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) return Failed();
    FTempName.clear();
    // In place, and on the disk since the flush: a late error of the close changes nothing.
    ::close(FFd);
    FFd = -1;
    ForgetCopy(FTarget);
    return true;
}

bool ReplacementFile::Failed()
{
    const int err = errno;
    Drop();
    errno = err;
    return false;
}

void ReplacementFile::Drop()
{
    if (!FTempName.empty()) ::unlink(FTempName.c_str());
    FTempName.clear();
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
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

namespace {

// The copy of the file and in it the header line of the first section of that name: what every
// reader of a section starts from. No header when the file cannot be read or has no such section.
struct FoundSection {
    ParsedPtr file;
    std::size_t header = 0;
    explicit operator bool() const { return file != nullptr; }
    const std::vector<Line>& Lines() const { return file->lines; }
    std::vector<const Line*> KeyLines() const { return SectionKeyLines(file->lines, header); }
};

FoundSection ReadSection(const std::string& fileName, std::string_view section)
{
    ParsedPtr file = ReadParsed(fileName);
    if (!file) return {};
    const long h = file->FindSection(TrimBlanks(section));
    if (h < 0) return {};
    return {std::move(file), static_cast<std::size_t>(h)};
}

} // namespace

bool ProfileTryRead(const std::string& fileName, std::string_view section, std::string_view key, std::string& value,
                    std::size_t maxLen)
{
    const FoundSection found = ReadSection(fileName, section);
    if (!found) return false;
    const long k = FindKey(found.Lines(), found.header, TrimBlanks(key));
    if (k < 0) return false;
    value = CutValue(found.Lines()[static_cast<std::size_t>(k)].value, maxLen);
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
    const FoundSection found = ReadSection(fileName, section);
    if (!found) return keys;
    for (const Line* l : found.KeyLines()) keys.emplace_back(l->name);
    return keys;
}

bool ProfileSectionHasKeys(const std::string& fileName, std::string_view section)
{
    const FoundSection found = ReadSection(fileName, section);
    if (!found) return false;
    const std::vector<Line>& lines = found.Lines();
    const std::size_t end = SectionEnd(lines, found.header);
    for (std::size_t i = found.header + 1; i < end; ++i)
        if (lines[i].kind == ProfileLine::Key && !lines[i].name.empty()) return true;
    return false;
}

std::vector<std::pair<std::string, std::string>> ProfileReadSectionValues(const std::string& fileName,
                                                                           std::string_view section,
                                                                           std::size_t maxLen)
{
    std::vector<std::pair<std::string, std::string>> values;
    const FoundSection found = ReadSection(fileName, section);
    if (!found) return values;
    for (const Line* l : found.KeyLines()) values.emplace_back(std::string(l->name), CutValue(l->value, maxLen));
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
        if (h >= 0)
            for (const Line* l : SectionKeyLines(lines, static_cast<std::size_t>(h))) now.emplace_back(l->name, l->value);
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
        if (h >= 0) EraseSectionLines(text, lines, static_cast<std::size_t>(h));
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
        EraseSectionLines(text, lines, static_cast<std::size_t>(h));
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
