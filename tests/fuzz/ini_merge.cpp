// Feeds arbitrary bytes to the start-up merge: a program file's "Data files" list, a user file and
// an installed file, cut from the input at zero bytes; the answers come from the input too. Any
// input must merge, or leave the user's file as it was, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/ScratchFolder.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvMergeINI.h"
#include "platform/Profile.h"

namespace {
const std::string& ScratchDir()
{
    static const std::string dir = (vt::scratch::ProcessFolder("vt-fuzz-merge") / "").string();
    return dir;
}

std::vector<std::string> Parts(const std::string& bytes)
{
    std::vector<std::string> parts(3);
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? bytes.find('\0', start) : std::string::npos;
        parts[i] = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> parts = Parts(bytes);
    const std::string& dir = ScratchDir();
    const std::string user = dir + "user.ini", installed = dir + "installed.ini", list = dir + "list.ini";
    if (!platform::WriteFileAtomic(user, parts[1]) || !platform::WriteFileAtomic(installed, parts[2]) ||
        !platform::WriteFileAtomic(list, parts[0]))
        return 0;

    std::size_t next = 0;
    const TMergeDecision decide = [&bytes, &next](const TMergeQuestion& q) {
        // Every question shows both sections, each headed by its name.
        if (q.UserLines.empty() || q.InstallLines.empty()) std::abort();
        return bytes.empty() ? crDecideLater : static_cast<unsigned char>(bytes[next++ % bytes.size()]) % 5;
    };
    const std::string before = parts[1];
    const TMergeOutcome outcome = MergeIniFiles(user, installed, decide);
    std::string after;
    if (!platform::ReadFileBytes(user, after)) std::abort();
    if (outcome == TMergeOutcome::Failed && after != before) std::abort();
    // The merge leaves nothing of its own beside the files.
    std::size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++entries;
    }
    if (entries != 3) std::abort();

    // The list of data files with placeholders: every entry names a file in its folder, never the
    // folder itself or one above it. (A folder may well climb with "..", as "%InstallDir%../x/".)
    TMemIniFile record("");
    TIniFileMerger merger(decide, record);
    merger.ReadList(list, {"/p/", "/i/", "/s/"});
    for (const std::vector<std::string>* files : {&merger.UserFiles, &merger.InstalledFiles})
        for (const std::string& f : *files) {
            const std::string name = f.substr(f.find_last_of('/') + 1);
            if (f.empty() || f.front() != '/' || name.empty() || name == "." || name == "..") std::abort();
        }
    return 0;
}
