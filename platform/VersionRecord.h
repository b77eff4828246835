#pragma once
// The version record compiled into the program from the build's project version.
// It stands in for the version resource of the executable file.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform {

struct VersionRecord {
    uint16_t major = 0, minor = 0, release = 0, build = 0;
    uint32_t fileFlags = 0;     // bits: 1 debug, 2 pre-release, 8 private build, 32 special build
    uint32_t fileFlagsMask = 0x3F;
    uint16_t language = 0x0409; // first translation pair
    uint16_t codePage = 0x04E4;
    std::map<std::string, std::string> strings; // "CompanyName", "ProductName", "FileVersion", ...
    // Parts of the block that a damaged record of another file may lack (registered records).
    bool blockReadable = true;      // the block itself could be fetched
    bool hasTranslation = true;     // a language/code-page pair is present
    uint32_t fixedInfoLength = 52;  // bytes of fixed file information (52 when complete)
};

// The running program's record.
const VersionRecord& CompiledVersionRecord();

// The record of a file: the compiled one for the running executable (empty name or the same
// file), none for any other file. Tests may register a record for a given path.
std::optional<VersionRecord> VersionRecordOf(const std::string& fileName);
void RegisterVersionRecord(const std::string& fileName, std::optional<VersionRecord> record);

} // namespace platform
