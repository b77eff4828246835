/*
 * Wraps a file's platform version record: the constructor fetches it, checks it in a fixed order,
 * throwing at the first failure, and collects flag names; the getters then only format or look up
 * stored fields. The free functions build a TVerInfoRes per call, so they throw as the constructor
 * does.
 */
#include "foundation/MvVerInfo.h"

#include "foundation/MvFormat.h"
#include "platform/Machine.h"

namespace {
const char* const kKeyNames[] = {"CompanyName",     "FileDescription",  "FileVersion", "InternalName",
                                 "LegalCopyright",  "LegalTrademarks",  "OriginalFilename",
                                 "ProductName",     "ProductVersion",   "Comments"};
} // namespace

const char* VerInfoKeyName(TVerInfoKey Index)
{
    const int i = static_cast<int>(Index);
    // The table follows TVerInfoKey's order; an index outside its ten entries gives an empty name.
    return (i >= 0 && i < 10) ? kKeyNames[i] : "";
}

TVerInfoRes::TVerInfoRes(const std::string& FileName) : FFileName(FileName)
{
    std::optional<platform::VersionRecord> record = platform::VersionRecordOf(FileName);
    if (!record) throw ENoVerInfoError("No Version Info Available.");
    FRecord = std::move(*record);
    if (!FRecord.blockReadable) throw EVerInfoError("Cannot obtain version info.");
    if (!FRecord.hasTranslation) throw EVerInfoError("No language info.");
    if (FRecord.fixedInfoLength < 52) throw eNoFixeVerInfo("No fixed file info");
    // Only bits the record's mask marks valid count; names go in as pre-release, private build,
    // special build, then debug.
    const uint32_t flags = FRecord.fileFlags & FRecord.fileFlagsMask;
    if (flags & 2) FFlags.push_back("Pre-release");
    if (flags & 8) FFlags.push_back("Private build");
    if (flags & 32) FFlags.push_back("Special build");
    if (flags & 1) FFlags.push_back("Debug");
}

void TVerInfoRes::GetFileVersion(std::string& Text) const
{
    Text = Format("%d.%d.%d.%d", FRecord.major, FRecord.minor, FRecord.release, FRecord.build);
}

std::string TVerInfoRes::FileVersion() const
{
    std::string t;
    GetFileVersion(t);
    return t;
}

void TVerInfoRes::GetVersionString(TVerInfoKey Index, std::string& Value) const
{
    Value.clear();
    const auto it = FRecord.strings.find(VerInfoKeyName(Index));
    if (it != FRecord.strings.end()) Value = it->second;
}

void TVerInfoRes::GetProductName(std::string& Text) const { GetVersionString(viProductName, Text); }

std::string TVerInfoRes::ProductName() const
{
    std::string t;
    GetProductName(t);
    return t;
}

void GetFileVersionText(const std::string& FileName, std::string& Text)
{
    TVerInfoRes(FileName).GetFileVersion(Text);
}

void GetProductVersionText(const std::string& FileName, std::string& Text)
{
    const TVerInfoRes info(FileName);
    // Both parts come from one record: product name, a blank, then the dotted file version.
    Text = info.ProductName() + " " + info.FileVersion();
}

std::string GetProductVersionText()
{
    std::string t;
    GetProductVersionText(platform::ExecutablePath(), t);
    return t;
}
