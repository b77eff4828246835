#pragma once
// Helpers every test shares: the process's fresh folders, whole-file bytes, the shipped data.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace vt::test {

// The fresh folder this test process got for HOME, the XDG folders and TMPDIR.
const std::filesystem::path& TempRoot();

// A new empty folder below TempRoot().
std::filesystem::path MakeTempDir(const std::string& name);

// Whole file as bytes / write bytes.
std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes);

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

// Points HOME, every per-user XDG folder and TMPDIR at folders below root (made here).
void PointUserFoldersAt(const std::filesystem::path& root);

// Sets up the environment; called by the test mains before anything else.
void InitTestEnvironment();
void CleanupTestEnvironment();

} // namespace vt::test
