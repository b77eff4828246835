#pragma once
// Start-up merge of the data files an installation delivers into the user's copies. The program's
// own INI file lists them in section "Data files" (file name = user folder, installed folder,
// description). New sections are added silently; a section that differs is put to the user, who
// keeps theirs, takes the installed one, takes all of the file's, or decides later.
//
// The installed copies are read-only and shared by every user, so instead of deleting one once
// it is dealt with, each user keeps a record of the installed files already dealt with (path, time
// stamp, size and content hash); a recorded file counts as gone until it changes.
//
// No widgets here: the question goes to an injected decision (the dialog of MvInstallDataConfirm
// in the program, a table of answers in tests).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TCustomIniFile;

// Answers to a question about one section.
enum TConfirmResult : int {
    crKeepYourData = 0,
    crUseInstallData = 1,
    crDecideLater = 2,
    crAcceptAll = 3,
};

struct TMergeQuestion {
    std::string UserFile;                // full path of the user's file
    std::string Section;
    std::vector<std::string> UserLines;  // "[Section]", then the user's key=value lines
    std::vector<std::string> InstallLines; // the same for the installed file
};

// Returns a TConfirmResult; anything else counts as crDecideLater.
using TMergeDecision = std::function<int(const TMergeQuestion&)>;

// How the merge of one pair ended.
enum class TMergeOutcome {
    Done,        // every section dealt with: the installed file counts as gone
    DecideLater, // the user put it off: asked again at the next start
    Failed,      // a file could not be read or written: the user's file is as it was, tried again next start
};

// Merges InstalledFile into UserFile (both existing). The merge works on both texts in memory; the
// user's file is changed in one atomic replacement at the end, or not at all, and only while it
// still holds the text the merge read: a file saved meanwhile is merged again (a question already
// answered for the same lines is not put again). Sections added before a "decide later" stay; a
// section replaced by the installed one keeps its place in the file.
TMergeOutcome MergeIniFiles(const std::string& UserFile, const std::string& InstalledFile,
                            const TMergeDecision& Decide);

// What the placeholders of "Data files" stand for (each with trailing '/').
//   %ProgramDir%     the program folder the data files are read from (the user's copies)
//   %InstallDir%     the folder of the installed program (where an installation puts its copies)
//   %SharedDataDir%  the shared data folder
struct TMergeFolders {
    std::string ProgramDir;
    std::string InstallDir;
    std::string SharedDataDir;
};

// Time stamp, size and content hash of an installed file, as recorded; nullopt when it is no
// readable regular file.
std::optional<std::string> InstalledFileStamp(const std::string& FileName);

class TIniFileMerger {
public:
    // Record: where this user's dealt-with installed files are kept (the settings store in the
    // program). No Decide means every question is put off.
    TIniFileMerger(TMergeDecision Decide, TCustomIniFile& Record);

    // Reads section "Data files" of the program's INI file. An entry is skipped when its value
    // has fewer than three items, its key is no plain file name, or a folder does not come out
    // as an absolute path.
    void ReadList(const std::string& ProgramIniFile, const TMergeFolders& Folders);
    // Backs up every existing user file to its ".bak" name, then deals with the entries from the
    // last to the first. A user file that cannot be backed up is not merged.
    void Execute();

    std::vector<std::string> UserFiles;
    std::vector<std::string> InstalledFiles;
    std::vector<std::string> Descriptions;

private:
    void ProcessEntry(std::size_t i);
    bool IsRecorded(const std::string& Installed, const std::string& Stamp);
    void Record(const std::string& Installed, const std::string& Stamp);

    TMergeDecision FDecide;
    TCustomIniFile& FRecord;
};

// Section of the settings store that keeps the record.
inline constexpr const char* InstalledRecordSection = "Installed data files";

// The program's INI file: the running program's file with the extension ".ini".
std::string ProgramIniFileName();

// The start-up merge: the program's INI file beside the executable, the folders of
// MvApplicationPath, the record in the program's settings store. Never throws: a merge that
// cannot be done is tried again at the next start.
void MergeInstalledDataFiles(const TMergeDecision& Decide);
