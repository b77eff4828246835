// Start-up merge of installed data files into the user's copies.
#include "foundation/MvMergeINI.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/MvApplicationPath.h"
#include "foundation/MvIniFiles.h"
#include "foundation/MvNameValue.h"
#include "foundation/MvRegistryTools.h"
#include "foundation/MvStringUtils.h"
#include "platform/Machine.h"
#include "platform/Profile.h"

namespace fs = std::filesystem;

namespace {

const char* const kDataFiles = "Data files";

bool StatRegular(const std::string& fileName, struct stat& st)
{
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsRegularFile(const std::string& fileName)
{
    struct stat st{};
    return StatRegular(fileName, st);
}

// Copies the bytes (atomically) and the last-write time, as a file copy of the system does.
bool CopyFileKeepingTime(const std::string& from, const std::string& to)
{
    struct stat st{};
    std::string bytes;
    if (!StatRegular(from, st) || !platform::ReadFileBytes(from, bytes)) return false;
    if (!platform::WriteFileAtomic(to, bytes)) return false;
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    (void)::utimensat(AT_FDCWD, to.c_str(), times, 0);
    return true;
}

bool SameModificationTime(const std::string& a, const std::string& b)
{
    struct stat sa{}, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_mtim.tv_sec == sb.st_mtim.tv_sec && sa.st_mtim.tv_nsec == sb.st_mtim.tv_nsec;
}

bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// A private scratch copy of the user's file that the merge writes key by key; removed on exit.
// It lies beside the user's file, in a folder the merge must write anyway: in a shared folder
// such as /tmp any other user could hold up every write to it.
class ScratchCopy {
public:
    bool Create(const std::string& userFile, const std::string& bytes)
    {
        const fs::path user(userFile);
        std::string tmpl = (user.parent_path() / ("." + user.filename().string() + ".merge-XXXXXX")).string();
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0) return false;
        ::close(fd);
        FName = tmpl;
        return platform::WriteFileAtomic(FName, bytes);
    }
    ~ScratchCopy()
    {
        if (!FName.empty()) ::unlink(FName.c_str());
    }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

std::vector<std::string> QuestionLines(TCustomIniFile& ini, const std::string& section)
{
    std::vector<std::string> lines;
    ini.ReadSectionValues(section, lines);
    lines.insert(lines.begin(), "[" + section + "]");
    return lines;
}

void ReplaceSection(TCustomIniFile& user, TCustomIniFile& installed, const std::string& section)
{
    std::vector<std::string> lines;
    installed.ReadSectionValues(section, lines);
    user.EraseSection(section);
    WriteSectionStrings(user, section, lines);
}

// True when a key of the installed section is missing in the user's or holds another value
// (letter case aside). Keys only the user has do not count.
bool SectionDiffers(TCustomIniFile& user, TCustomIniFile& installed, const std::string& section)
{
    std::vector<std::string> userKeys, installedKeys;
    user.ReadSection(section, userKeys);
    installed.ReadSection(section, installedKeys);
    for (const std::string& key : installedKeys) {
        bool present = false;
        for (const std::string& k : userKeys)
            if (platform::SameTextAscii(k, key)) {
                present = true;
                break;
            }
        if (!present) return true;
        if (!platform::SameTextAscii(user.ReadString(section, key, ""), installed.ReadString(section, key, "")))
            return true;
    }
    return false;
}

std::string ReplaceAll(std::string s, const std::string& what, const std::string& with)
{
    for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
        s.replace(pos, what.size(), with);
    return s;
}

// A folder item of "Data files" with its placeholders expanded; empty when it is no absolute path.
std::string ExpandFolder(std::string item, const TMergeFolders& folders)
{
    item = std::string(platform::TrimBlanks(item));
    item = ReplaceAll(item, "%ProgramDir%", folders.ProgramDir);
    item = ReplaceAll(item, "%InstallDir%", folders.InstallDir);
    item = ReplaceAll(item, "%SharedDataDir%", folders.SharedDataDir);
    if (item.empty() || item.front() != '/') return {};
    if (item.back() != '/') item += '/';
    return item;
}

// The key must name a file in the folder, nothing above or below it.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Record keys are paths; "=" cannot stand in a key name.
std::string RecordKey(const std::string& path)
{
    std::string key;
    for (char c : path) {
        if (c == '%') key += "%25";
        else if (c == '=') key += "%3D";
        else key += c;
    }
    return key;
}

} // namespace

std::optional<std::string> InstalledFileStamp(const std::string& FileName)
{
    struct stat st{};
    std::string bytes;
    if (!StatRegular(FileName, st) || !platform::ReadFileBytes(FileName, bytes)) return std::nullopt;
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                     QCryptographicHash::Sha256)
                                .toHex();
    return std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "," +
           std::to_string(bytes.size()) + "," + hash.toStdString();
}

TMergeOutcome MergeIniFiles(const std::string& UserFile, const std::string& InstalledFile,
                            const TMergeDecision& Decide)
{
    std::string original;
    if (!platform::ReadFileBytes(UserFile, original)) return TMergeOutcome::Failed;
    // Answers that could not be kept are not asked for.
    if (::faccessat(AT_FDCWD, UserFile.c_str(), W_OK, AT_EACCESS) != 0) return TMergeOutcome::Failed;
    ScratchCopy work;
    if (!work.Create(UserFile, original)) return TMergeOutcome::Failed;
    bool later = false;
    try {
        TwIniFile user(work.Name());
        TwIniFile installed(InstalledFile);
        std::vector<std::string> userSections, installedSections;
        user.ReadSections(userSections);
        installed.ReadSections(installedSections);
        bool acceptAll = false;
        for (const std::string& section : installedSections) {
            bool inUser = false;
            for (const std::string& s : userSections)
                if (platform::SameTextAscii(s, section)) {
                    inUser = true;
                    break;
                }
            if (!inUser) {
                std::vector<std::string> lines;
                installed.ReadSectionValues(section, lines);
                WriteSectionStrings(user, section, lines);
                continue;
            }
            if (!SectionDiffers(user, installed, section)) continue;
            if (acceptAll) {
                ReplaceSection(user, installed, section);
                continue;
            }
            TMergeQuestion question{UserFile, section, QuestionLines(user, section), QuestionLines(installed, section)};
            const int answer = Decide ? Decide(question) : crDecideLater;
            if (answer == crUseInstallData || answer == crAcceptAll) {
                ReplaceSection(user, installed, section);
                acceptAll = answer == crAcceptAll;
            } else if (answer != crKeepYourData) {
                later = true;
                break;
            }
        }
    } catch (const std::exception&) {
        return TMergeOutcome::Failed;
    }
    std::string merged;
    if (!platform::ReadFileBytes(work.Name(), merged)) return TMergeOutcome::Failed;
    if (merged != original && !platform::WriteFileAtomic(UserFile, merged)) return TMergeOutcome::Failed;
    return later ? TMergeOutcome::DecideLater : TMergeOutcome::Done;
}

TIniFileMerger::TIniFileMerger(TMergeDecision Decide, TCustomIniFile& Record)
    : FDecide(std::move(Decide)), FRecord(Record)
{
}

void TIniFileMerger::ReadList(const std::string& ProgramIniFile, const TMergeFolders& Folders)
{
    UserFiles.clear();
    InstalledFiles.clear();
    Descriptions.clear();
    if (!IsRegularFile(ProgramIniFile)) return;
    TPowerIniFile ini(ProgramIniFile);
    std::vector<std::string> lines;
    ini.ReadSectionValues(kDataFiles, lines);
    for (const std::string& line : lines) {
        std::string name, value;
        if (!SplitNameValue(line, name, value) || !IsPlainFileName(name)) continue;
        std::vector<std::string> items;
        SplitToArray(value, ',', items);
        if (items.size() < 3) continue;
        const std::string userDir = ExpandFolder(items[0], Folders);
        const std::string installedDir = ExpandFolder(items[1], Folders);
        if (userDir.empty() || installedDir.empty()) continue;
        UserFiles.push_back(userDir + name);
        InstalledFiles.push_back(installedDir + name);
        Descriptions.push_back(std::string(platform::TrimBlanks(items[2])));
    }
}

void TIniFileMerger::Execute()
{
    std::vector<bool> backedUp(UserFiles.size(), true);
    for (std::size_t i = 0; i < UserFiles.size(); ++i) {
        if (!IsRegularFile(UserFiles[i])) continue;
        const std::string bak = fs::path(UserFiles[i]).replace_extension(".bak").string();
        backedUp[i] = CopyFileKeepingTime(UserFiles[i], bak);
    }
    for (std::size_t i = UserFiles.size(); i-- > 0;)
        if (backedUp[i]) ProcessEntry(i);
}

void TIniFileMerger::ProcessEntry(std::size_t i)
{
    const std::string& user = UserFiles[i];
    const std::string& installed = InstalledFiles[i];
    const std::optional<std::string> stamp = InstalledFileStamp(installed);
    // No installed file, or one dealt with already (it counts as deleted): nothing to do.
    if (!stamp || IsRecorded(installed, *stamp)) return;
    if (!IsRegularFile(user)) {
        std::error_code ec;
        // Something else in the user file's place is left alone.
        if (fs::exists(fs::symlink_status(user, ec))) return;
        if (CopyFileKeepingTime(installed, user)) Record(installed, *stamp);
        return;
    }
    if (SameFile(user, installed)) return;
    if (SameModificationTime(user, installed)) {
        Record(installed, *stamp);
        return;
    }
    if (MergeIniFiles(user, installed, FDecide) == TMergeOutcome::Done) Record(installed, *stamp);
}

bool TIniFileMerger::IsRecorded(const std::string& Installed, const std::string& Stamp)
{
    try {
        return FRecord.ReadString(InstalledRecordSection, RecordKey(Installed), "") == Stamp;
    } catch (const std::exception&) {
        return false;
    }
}

void TIniFileMerger::Record(const std::string& Installed, const std::string& Stamp)
{
    try {
        FRecord.WriteString(InstalledRecordSection, RecordKey(Installed), Stamp);
    } catch (const std::exception&) {
        // Not recorded: the next start deals with the file again.
    }
}

std::string ProgramIniFileName()
{
    return fs::path(platform::ExecutablePath()).replace_extension(".ini").string();
}

void MergeInstalledDataFiles(const TMergeDecision& Decide)
{
    try {
        TRegistryIniFile record(GetAppRegistryKey());
        TIniFileMerger merger(Decide, record);
        merger.ReadList(ProgramIniFileName(), {ApplicationDir(), platform::ExecutableDir(), SharedDataDir()});
        merger.Execute();
    } catch (const std::exception&) {
        // A merge that cannot be done leaves every file as it was; the next start tries again.
    }
}
