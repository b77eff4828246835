#pragma once
// Helpers every test shares: the process's fresh folders, whole-file bytes, the shipped data.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vt::test {

// The fresh folder this test process got for HOME, the XDG folders and TMPDIR.
const std::filesystem::path& TempRoot();

// A new empty folder below TempRoot().
std::filesystem::path MakeTempDir(const std::string& name);

// Whole file as bytes / write bytes.
std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

// Runs body in a forked child and returns its wait status; the child ends with _exit(0) unless
// body ends it otherwise. With alarmSeconds, an alarm ends a child that hangs, so a read that
// blocks fails the test instead of holding it up.
int RunInChild(const std::function<void()>& body, unsigned alarmSeconds = 0);

// Folder of the shipped data files in the source tree.
std::filesystem::path SourceDataDir();

// The lock that a writer of the program takes on a folder, held by someone else (an open file of
// its own) until Release() or until `limit` has passed, whichever comes first.
class ForeignFolderLock {
public:
    ForeignFolderLock(const std::filesystem::path& dir, std::chrono::milliseconds limit);
    ~ForeignFolderLock();
    ForeignFolderLock(const ForeignFolderLock&) = delete;
    ForeignFolderLock& operator=(const ForeignFolderLock&) = delete;
    // Lets the lock go; false when it had gone already because the limit passed.
    bool Release();

private:
    int FFd = -1;
    std::mutex FMutex;
    std::condition_variable FReleased;
    bool FReleaseWanted = false;
    bool FTimedOut = false;
    std::thread FHolder;
};

// Counts the times the file Name in a folder is replaced by a rename, as every rewrite of the
// program replaces it, from construction on.
class FileReplacements {
public:
    FileReplacements(const std::filesystem::path& dir, std::string name);
    ~FileReplacements();
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;
    int Count();

private:
    int FFd = -1;
    std::string FName;
    int FCount = 0;
};

// While it lives, a write past `bytes` fails as on a file system that is full (EFBIG, the signal
// of the limit ignored); the limit before comes back when it goes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long FBefore = 0;
    void (*FHandlerBefore)(int) = nullptr;
};

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& dir);

// Points HOME, every per-user XDG folder and TMPDIR at folders below root (made here).
void PointUserFoldersAt(const std::filesystem::path& root);

// Sets up the environment; called by the test mains before anything else.
void InitTestEnvironment();
void CleanupTestEnvironment();

} // namespace vt::test
