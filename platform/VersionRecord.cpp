/*
 * Answers version queries from a file-local map of registered records, falling back to one record
 * built once from the build's version macros. VersionRecordOf looks in the map first, so a
 * registered path shadows even the running executable. An unregistered empty name, or a path
 * naming the same file as ExecutablePath, gets the compiled record; any other path gets none.
 */
#include "platform/VersionRecord.h"

#include <filesystem>
#include <string>

#include "VtBuildVersion.h"
#include "platform/Machine.h"

namespace platform {
namespace {
std::map<std::string, std::optional<VersionRecord>>& Registered()
{
    static std::map<std::string, std::optional<VersionRecord>> map;
    return map;
}

VersionRecord MakeCompiled()
{
    VersionRecord r;
    r.major = VT_VERSION_MAJOR;
    r.minor = VT_VERSION_MINOR;
    r.release = VT_VERSION_PATCH;
    r.build = VT_VERSION_BUILD;
    const std::string version = std::to_string(r.major) + "." + std::to_string(r.minor) + "." +
                                std::to_string(r.release) + "." + std::to_string(r.build);
    r.strings["CompanyName"] = VT_COMPANY_NAME;
    r.strings["FileDescription"] = VT_PRODUCT_NAME;
    r.strings["FileVersion"] = version;
    r.strings["InternalName"] = VT_PRODUCT_NAME;
    r.strings["OriginalFilename"] = "vantrel";
    r.strings["ProductName"] = VT_PRODUCT_NAME;
    r.strings["ProductVersion"] = version;
    return r;
}
} // namespace

const VersionRecord& CompiledVersionRecord()
{
    static const VersionRecord record = MakeCompiled();
    return record;
}

std::optional<VersionRecord> VersionRecordOf(const std::string& fileName)
{
    const auto it = Registered().find(fileName);
    if (it != Registered().end()) return it->second;
    if (fileName.empty()) return CompiledVersionRecord();
    std::error_code ec;
    const std::string self = ExecutablePath();
    // The error_code overload does not throw: a path that does not exist sets ec and counts as not
    // the executable.
    if (!self.empty() && std::filesystem::equivalent(fileName, self, ec) && !ec) return CompiledVersionRecord();
    return std::nullopt;
}

void RegisterVersionRecord(const std::string& fileName, std::optional<VersionRecord> record)
{
    // Registering none removes the entry instead of storing an empty one, so the path falls back
    // to the usual lookup again.
    if (record)
        Registered()[fileName] = std::move(record);
    else
        Registered().erase(fileName);
}

} // namespace platform
