// The shared test helpers: fresh folders per process, file bytes, a folder lock held by another.
#include "tests/common/TestSupport.h"
#include "tests/common/ScratchFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

// Defaults for a test run without test.sh's environment (ctest or the executable by hand); the
// variables, where set, still override them.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" VT_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

namespace vt::test {
namespace {
std::filesystem::path g_root;
int g_counter = 0;
} // namespace

const std::filesystem::path& TempRoot() { return g_root; }

std::filesystem::path MakeTempDir(const std::string& name)
{
    auto p = g_root / (name + "-" + std::to_string(++g_counter));
    std::filesystem::create_directories(p);
    return p;
}

std::string ReadFileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + p.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunInChild(const std::function<void()>& body, unsigned alarmSeconds)
{
    const pid_t pid = ::fork();
    // No child: waitpid(-1) would reap any other child of the test instead.
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (alarmSeconds) ::alarm(alarmSeconds);
        body();
        ::_exit(0);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return status;
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    FBefore = limit.rlim_cur;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot set the file-size limit");
    FHandlerBefore = std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = FBefore;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, FHandlerBefore);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::filesystem::path SourceDataDir()
{
#ifdef VT_DATA_DIR
    return VT_DATA_DIR;
#else
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
#endif
}

FileReplacements::FileReplacements(const std::filesystem::path& dir, std::string name) : FName(std::move(name))
{
    FFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Moves away are watched too: the queue merges an event with an equal one right before it,
    // so two renames onto the name in a row would count once.
    if (FFd < 0 || ::inotify_add_watch(FFd, dir.c_str(), IN_MOVED_FROM | IN_MOVED_TO) < 0)
        throw std::runtime_error("cannot watch " + dir.string());
}

FileReplacements::~FileReplacements()
{
    if (FFd >= 0) ::close(FFd);
}

int FileReplacements::Count()
{
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(FFd, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if ((e->mask & IN_MOVED_TO) && e->len > 0 && FName == e->name) ++FCount;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return FCount;
}

ForeignFolderLock::ForeignFolderLock(const std::filesystem::path& dir, std::chrono::milliseconds limit)
{
    FFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0 || ::flock(FFd, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + dir.string());
    FHolder = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(FMutex);
        FTimedOut = !FReleased.wait_for(lock, limit, [this] { return FReleaseWanted; });
        ::close(FFd);
    });
}

ForeignFolderLock::~ForeignFolderLock() { Release(); }

bool ForeignFolderLock::Release()
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FReleaseWanted = true;
    }
    FReleased.notify_all();
    if (FHolder.joinable()) FHolder.join();
    return !FTimedOut;
}

void PointUserFoldersAt(const std::filesystem::path& root)
{
    for (const char* sub : {"home", "config", "data", "cache", "state", "runtime", "tmp"})
        std::filesystem::create_directories(root / sub);
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // Set by many desktops: left alone, files meant for the cache (mailed pages) and their
    // clean-up would reach the user's own.
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    // A per-user temporary folder (TMPDIR=~/tmp) is a user folder too.
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
}

void InitTestEnvironment()
{
    g_root = scratch::MakeFolder("vantrel-test");
    // Tests that run a step as another account make their folders in TMPDIR, below this one:
    // others may pass through it, not list it.
    std::filesystem::permissions(g_root, std::filesystem::perms(0711));
    PointUserFoldersAt(g_root);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The machine's print system is not the test's: a print server running there (with a default
    // queue) would turn every PDF printer of a test into that queue. A socket that is not there
    // gives the client library no queues, as on a machine without one.
    setenv("CUPS_SERVER", (g_root / "no-print-server").c_str(), 1);
}

void CleanupTestEnvironment()
{
    // Tests may leave read-only folders behind.
    scratch::RemoveFolder(g_root);
}

} // namespace vt::test
