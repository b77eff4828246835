// Start-up merge of installed data files into the user's copies.
#include "foundation/MvMergeINI.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <exception>
#include <filesystem>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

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

// Copies the bytes (atomically) and the last-write time, as a file copy of the system does. The
// copy keeps who else may read it from its source (a private file stays private); its owner may
// always read and write it, so that the next copy can replace it.
bool CopyFileKeepingTime(const std::string& from, const std::string& to)
{
    struct stat st{};
    std::string bytes;
    if (!StatRegular(from, st) || !platform::ReadFileBytes(from, bytes)) return false;
    if (!platform::WriteFileAtomicMode(to, bytes, (st.st_mode & 0777) | S_IRUSR | S_IWUSR)) return false;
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

// Earlier versions merged through a scratch copy ".<name>.merge-" + six letters or digits beside
// the user's file, left behind when the program was killed meanwhile. None is made any more, so
// every one of them is stale.
void RemoveStaleMergeCopies(const std::string& userFile)
{
    const fs::path user(userFile);
    const std::string prefix = "." + user.filename().string() + ".merge-";
    DIR* d = ::opendir(user.parent_path().c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) continue;
        bool ours = true;
        for (char c : name.substr(prefix.size()))
            ours = ours && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        const fs::path p = user.parent_path() / e->d_name;
        struct stat st{};
        if (ours && ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(p.c_str());
    }
    ::closedir(d);
}

std::string UpperAscii(std::string_view s)
{
    std::string k(s);
    for (char& c : k)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
}

using KeyValues = std::vector<std::pair<std::string_view, std::string_view>>;

// An INI text read once, seen as the profile readers see it: the first section of a name counts,
// and in it the first line of a key.
class IniText {
public:
    explicit IniText(std::string text) : FText(std::move(text)), FLines(platform::ProfileSplitLines(FText))
    {
        for (std::size_t i = 0; i < FLines.size(); ++i)
            if (FLines[i].kind == platform::ProfileLine::Section) {
                if (FSectionAt.emplace(UpperAscii(FLines[i].name), i).second) FOrder.push_back(i);
            }
    }
    const std::string& Text() const { return FText; }
    const platform::ProfileLine& Line(std::size_t i) const { return FLines[i]; }
    const std::vector<platform::ProfileLine>& Lines() const { return FLines; }
    // Header lines of the sections in file order, each name once.
    const std::vector<std::size_t>& Sections() const { return FOrder; }
    // Header line of the section, or npos.
    std::size_t Find(std::string_view section) const
    {
        const auto it = FSectionAt.find(UpperAscii(section));
        return it == FSectionAt.end() ? std::string::npos : it->second;
    }
    // One past the section's last line.
    std::size_t End(std::size_t h) const
    {
        std::size_t i = h + 1;
        while (i < FLines.size() && FLines[i].kind != platform::ProfileLine::Section) ++i;
        return i;
    }
    // The section's keys with their values, in file order, each key once.
    KeyValues Values(std::size_t h) const
    {
        KeyValues values;
        const std::size_t end = End(h);
        std::unordered_set<std::string> seen;
        for (std::size_t i = h + 1; i < end; ++i) {
            const platform::ProfileLine& l = FLines[i];
            if (l.kind == platform::ProfileLine::Key && !l.name.empty() && seen.insert(UpperAscii(l.name)).second)
                values.emplace_back(l.name, l.value);
        }
        return values;
    }

private:
    std::string FText;
    std::vector<platform::ProfileLine> FLines;
    std::unordered_map<std::string, std::size_t> FSectionAt;
    std::vector<std::size_t> FOrder;
};

std::vector<std::string> QuestionLines(std::string_view section, const KeyValues& values)
{
    std::vector<std::string> lines;
    lines.reserve(values.size() + 1);
    lines.push_back("[" + std::string(section) + "]");
    for (const auto& [key, value] : values) lines.push_back(std::string(key) + "=" + std::string(value));
    return lines;
}

// True when a key of the installed section is missing in the user's or holds another value
// (letter case aside). Keys only the user has do not count.
bool SectionDiffers(const KeyValues& user, const KeyValues& installed)
{
    std::unordered_map<std::string, std::string_view> userValues;
    for (const auto& [key, value] : user) userValues.emplace(UpperAscii(key), value);
    for (const auto& [key, value] : installed) {
        const auto it = userValues.find(UpperAscii(key));
        if (it == userValues.end() || !platform::SameTextAscii(it->second, value)) return true;
    }
    return false;
}

std::string Entries(const KeyValues& values, std::string_view lb)
{
    std::string out;
    for (const auto& [key, value] : values) {
        out.append(key);
        out += '=';
        out.append(value);
        out.append(lb);
    }
    return out;
}

// One pass of the merge over the texts as they are now; later tells that a question was put off.
std::string MergeTexts(const IniText& user, const IniText& installed, const TMergeDecision& decide,
                       const std::string& userFile, bool& later)
{
    const std::string_view lb = platform::ProfileLineBreak(user.Text());
    // The installed lines in place of the user's section: its header and the blank lines that
    // set it off from the next one stay where they are.
    std::vector<platform::ProfileSplice> replacements;
    std::string added;
    std::vector<std::pair<std::string_view, KeyValues>> newSections;
    bool acceptAll = false;
    later = false;
    for (const std::size_t ih : installed.Sections()) {
        const std::string_view section = installed.Line(ih).name;
        // A section without a name is never read.
        if (section.empty()) continue;
        KeyValues values = installed.Values(ih);
        const std::size_t uh = user.Find(section);
        if (uh == std::string::npos) {
            if (!values.empty()) newSections.emplace_back(section, std::move(values));
            continue;
        }
        const KeyValues userValues = user.Values(uh);
        if (!SectionDiffers(userValues, values)) continue;
        if (!acceptAll) {
            const TMergeQuestion question{userFile, std::string(section), QuestionLines(section, userValues),
                                          QuestionLines(section, values)};
            const int answer = decide ? decide(question) : crDecideLater;
            if (answer == crKeepYourData) continue;
            if (answer != crUseInstallData && answer != crAcceptAll) {
                later = true;
                break;
            }
            acceptAll = answer == crAcceptAll;
        }
        replacements.push_back(
            platform::ProfileSectionSplice(user.Text(), user.Lines(), uh, true, Entries(values, lb), lb));
    }
    const std::string& text = user.Text();
    std::string out;
    out.reserve(text.size() + installed.Text().size());
    std::size_t at = 0;
    std::sort(replacements.begin(), replacements.end(),
              [](const platform::ProfileSplice& a, const platform::ProfileSplice& b) { return a.from < b.from; });
    for (const platform::ProfileSplice& r : replacements) {
        out.append(text, at, r.from - at);
        out += r.bytes;
        at = r.to;
    }
    out.append(text, at, std::string::npos);
    // A new section at the end, set off by a blank line as a key-by-key write would add it.
    for (const auto& [section, values] : newSections)
        platform::ProfileAppendSection(out, section, Entries(values, lb), lb);
    return out;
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
    std::string installedBytes;
    if (!platform::ReadFileBytes(InstalledFile, installedBytes)) return TMergeOutcome::Failed;
    const IniText installed(std::move(installedBytes));
    // The user's file may be saved by another window or instance while the questions are open.
    // The result replaces it only if it is still as it was read; else the merge starts over on the
    // new text, and a question already answered for the same sections is not put again.
    std::map<std::vector<std::string>, int> answers;
    const TMergeDecision remembered = [&](const TMergeQuestion& q) {
        std::vector<std::string> key = q.UserLines;
        key.emplace_back();
        key.insert(key.end(), q.InstallLines.begin(), q.InstallLines.end());
        const auto it = answers.find(key);
        if (it != answers.end()) return it->second;
        const int answer = Decide ? Decide(q) : crDecideLater;
        answers.emplace(std::move(key), answer);
        return answer;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::string original;
        if (!platform::ReadFileBytes(UserFile, original)) return TMergeOutcome::Failed;
        // Answers that could not be kept are not asked for.
        if (::faccessat(AT_FDCWD, UserFile.c_str(), W_OK, AT_EACCESS) != 0) return TMergeOutcome::Failed;
        const IniText user(std::move(original));
        bool later = false;
        std::string merged;
        try {
            merged = MergeTexts(user, installed, remembered, UserFile, later);
        } catch (const std::exception&) {
            return TMergeOutcome::Failed;
        }
        const TMergeOutcome done = later ? TMergeOutcome::DecideLater : TMergeOutcome::Done;
        if (merged == user.Text()) return done;
        switch (platform::ReplaceFileIfUnchanged(UserFile, user.Text(), merged)) {
        case platform::ReplaceOutcome::Replaced: return done;
        case platform::ReplaceOutcome::Changed: continue;
        case platform::ReplaceOutcome::Failed: return TMergeOutcome::Failed;
        }
    }
    // Changed again and again: tried at the next start.
    return TMergeOutcome::Failed;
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
        RemoveStaleMergeCopies(UserFiles[i]);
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
