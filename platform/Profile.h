#pragma once
// Key-by-key INI file access with the rules the data files were written for:
// section and key names compared without regard to case, values trimmed, the first
// match wins, a write changes one line and keeps every other byte of the file.
// A file is read and split once and read again only when it changed on disk; a copy read while a
// change could still leave the file's size and times as they were is checked against the bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Longest value a read returns (the classic 2048-byte buffer less its terminator).
inline constexpr std::size_t kProfileValueMax = 2047;

// Value of Key in Section, trimmed; Default (as given) when the file, section or key is missing.
// maxLen cuts the value; pass std::string::npos for no limit.
std::string ProfileReadString(const std::string& fileName, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t maxLen = kProfileValueMax);

// True and the value when the key exists.
bool ProfileTryRead(const std::string& fileName, std::string_view section, std::string_view key,
                    std::string& value, std::size_t maxLen = kProfileValueMax);

// Section names in file order, each name once (first spelling seen).
std::vector<std::string> ProfileReadSectionNames(const std::string& fileName);

// Key names of the first section of that name, in file order, each once.
std::vector<std::string> ProfileReadKeys(const std::string& fileName, std::string_view section);
// Whether that section holds a key, without gathering the key names.
bool ProfileSectionHasKeys(const std::string& fileName, std::string_view section);

// Key names and values of that section as ProfileReadKeys and ProfileReadString give them, from
// one reading of the file.
std::vector<std::pair<std::string, std::string>> ProfileReadSectionValues(const std::string& fileName,
                                                                           std::string_view section,
                                                                           std::size_t maxLen = kProfileValueMax);

// Lines end at CR LF, LF or a lone CR; a write keeps the file's own line breaks.
//
// Writes Key=Value: replaces the first line of the key in place, or appends the key at the end of
// its section, or appends the section at the end of the file; creates a missing file (not its
// folder). Every change is a whole rewrite as WriteFileAtomic does it, read and written under the
// same lock, so concurrent writers (also in other processes) lose no update.
// Returns false when the file could not be written, or when a name could not be read back as
// written (a section with "]", a key with "=" or beginning "[" or ";", a name with a line break);
// the old file is then untouched.
bool ProfileWriteString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value);

// Chooses a key's value against the file as a write finds it: given the key's value there (none:
// the key is missing), the value to write, or none to leave the key as it stands.
using ProfileValueChoice = std::function<std::optional<std::string>(const std::optional<std::string>& current)>;

// ProfileWriteString with the value that choose gives. It is asked under the folder lock with the
// bytes the write replaces (in an open batch: when the batch commits), so a value that another
// process wrote a moment before is seen, however late.
bool ProfileWriteStringIf(const std::string& fileName, std::string_view section, std::string_view key,
                          ProfileValueChoice choose);

// Rewrites the section to hold these keys in this order and nothing else: the old section is
// removed and the new one appended at the end of the file, as erasing it and writing each key
// would. Each key's value is chosen as ProfileWriteStringIf chooses it, against the section as
// the write finds it (a key left as it stands keeps its value, or stays missing). A section that
// already holds exactly these keys and values is not written. The same name checks as
// ProfileWriteString.
bool ProfileRewriteSectionIf(const std::string& fileName, std::string_view section,
                             const std::vector<std::pair<std::string, ProfileValueChoice>>& keys);

// Removes the section's header and lines. A missing section or file is success.
bool ProfileEraseSection(const std::string& fileName, std::string_view section);

// Removes the key's line. A missing key is success.
bool ProfileDeleteKey(const std::string& fileName, std::string_view section, std::string_view key);

// Holds the changes this thread makes through the writers above while it is open, and writes
// each changed file once, when it commits: under the folder lock, every change is made again on
// the file as it is then, so keys that another process wrote meanwhile stay, and the choices of
// the conditional writers are made then. Reads of this thread see the changes at once. Only the checks of
// the names fail a change at once; a file that cannot be written fails the commit. A batch opened
// inside another is part of it. Left without a commit (an exception), it commits what it holds.
class ProfileWriteBatch {
public:
    ProfileWriteBatch();
    ~ProfileWriteBatch();
    ProfileWriteBatch(const ProfileWriteBatch&) = delete;
    ProfileWriteBatch& operator=(const ProfileWriteBatch&) = delete;

    // Writes what the batch holds; false when a file could not be written (the others are).
    bool Commit();
    // The first file that could not be written.
    const std::string& FailedFile() const { return failed_; }

    struct State;

private:
    std::unique_ptr<State> state_;
    std::string failed_;
};

// While a ProfileReadSnapshot is open on a thread, each file that thread reads is looked at once
// and later reads use that copy: a scan of many values (every record of a data file) sees one
// state of the file and does not ask the disk again for each value. A snapshot opened inside
// another is part of it. Changes of an open ProfileWriteBatch are still seen.
class ProfileReadSnapshot {
public:
    ProfileReadSnapshot();
    ~ProfileReadSnapshot();
    ProfileReadSnapshot(const ProfileReadSnapshot&) = delete;
    ProfileReadSnapshot& operator=(const ProfileReadSnapshot&) = delete;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The file a write of fileName replaces: the end of its chain of symbolic links. A link is followed
// only where the kernel's protected-links rule would follow it: not one in a sticky folder that
// everyone may write in (such as /tmp) that belongs neither to the user nor to the folder's owner.
// Empty for such a link, a loop, or a link that cannot be read.
std::string WriteTarget(const std::string& fileName);

// Replaces the file's bytes atomically: a temporary file in the same folder (without a name while
// it is written, so a process that dies mid-write leaves nothing; stale ones of a crash are
// removed), then a rename over the old one. A chain of symbolic links is followed to the file it
// ends at, which is the one replaced (as WriteTarget gives it; a link it refuses fails the write).
// Keeps the mode of an existing file, and its owner and group where the process may set them.
// Writers of one folder take an exclusive advisory lock on it for the time of the change (where
// the file system refuses that, on the hidden file ".vantrel-lock" in it; where no lock can be
// had at all, the write says so on the error output); a lock that someone else holds for more
// than two seconds fails the write. Returns false on any failure, leaving the old file as it was.
// Changes of the file that an open batch still holds are dropped: the new bytes replace them.
bool WriteFileAtomic(const std::string& fileName, std::string_view bytes);

// WriteFileAtomic, but the file gets the given mode whether it is new or replaced (a copy that
// keeps its source's mode).
bool WriteFileAtomicMode(const std::string& fileName, std::string_view bytes, unsigned mode);

// The bytes of a file handed over piece by piece: gives each piece in order to put and returns
// false as soon as put does (the write failed). Called once for each try of a write.
using ByteSource = std::function<bool(const std::function<bool(std::string_view)>& put)>;

enum class ReplaceOutcome { Replaced, Changed, Failed };
// WriteFileAtomic, provided the file still holds expected when it is read under the folder lock;
// Changed (and nothing written) when someone else changed it since.
ReplaceOutcome ReplaceFileIfUnchanged(const std::string& fileName, std::string_view expected, std::string_view bytes);

// WriteFileAtomic of the bytes given piece by piece, provided stillAsKnown, asked under the folder
// lock right before the file is replaced, says the file is still the one the caller knows (it may
// read the file itself); Changed (and nothing written) when it says no. An empty stillAsKnown
// writes unasked.
ReplaceOutcome ReplaceFileIf(const std::string& fileName, const std::function<bool()>& stillAsKnown,
                             const ByteSource& bytes);

// What a reader or writer last knew of a file, so that it can tell later whether someone else
// changed it since: the size and a hash of the bytes it read or wrote, and the file's status then
// (device, inode, mode, modification and change times); or that there was no file.
struct KnownFile {
    bool recorded = false; // nothing known yet
    bool exists = false;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    std::uint64_t device = 0, inode = 0;
    unsigned mode = 0;
    long long modified = 0, changed = 0; // nanoseconds since 1970
    // The status alone tells a later change: its times were older than the reading by more than
    // the file system's time step, so a rewrite of the same size shows in them.
    bool settled = false;
};

// Reads the whole file as ReadFileBytes does; known then records what was read.
bool ReadKnownFile(const std::string& fileName, std::string& bytes, KnownFile& known);

// The record of a name under which there is no file (a save that is to create it).
KnownFile KnownMissingFile();

enum class DiskState { Same, Changed, Gone };
// Whether the file is still what known records. The file is opened and the status of what is
// open taken (a network file system answers for a name from what it keeps; an open asks the
// server). The status decides where it can be trusted: no file, another size or something that
// is no plain file is a change; the status as recorded is none when the record is settled. Otherwise the bytes are read and their hash decides; found the
// same, known is brought up to date. Gone: known recorded a file and there is none. A file that
// cannot be read is Changed.
DiskState CompareWithKnown(const std::string& fileName, KnownFile& known);

// WriteFileAtomic, provided CompareWithKnown, asked under the folder lock right before the file is
// replaced, finds it still as known records (a known that records nothing writes unasked). When
// written, known records the new file; Changed: nothing written, and state (when given) says how
// the file differs.
ReplaceOutcome ReplaceKnownFile(const std::string& fileName, KnownFile& known, std::string_view bytes,
                                DiskState* state = nullptr);
// The same with the bytes given piece by piece, so that a big text need not be put together first.
ReplaceOutcome ReplaceKnownFile(const std::string& fileName, KnownFile& known, const ByteSource& bytes,
                                DiskState* state = nullptr);

// Creates an empty file that only its owner may read, unless something of that name exists
// (links are not followed). False when it cannot be created.
bool CreatePrivateFile(const std::string& fileName);

// The new bytes of a file that a writer of its own fills through the descriptor (a print job),
// put in place as WriteFileAtomic does: a temporary file in the file's folder, without a name
// while it is written where the file system allows (else a named one that holds a lock on itself
// so that no other writer takes it for stale), then a rename over the old file under the folder
// lock. Dropped, and the old file untouched, unless Commit succeeds.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& fileName);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file; false (errno set) when none can be made in the folder or when the file
    // named is not one that may be replaced (a folder, a link refused, not writable).
    bool Open();
    bool IsOpen() const { return FFd >= 0; }
    // Open for reading and writing; -1 when not open.
    int Descriptor() const { return FFd; }
    // The file that Commit replaces: the name given, links followed.
    const std::string& Target() const { return FTarget; }
    // Flushes the new file to disk and renames it over the old one, which keeps its mode (and its
    // owner and group where the process may set them). False (errno set) when anything failed:
    // the old file is then as it was and the new one gone.
    bool Commit();
    // Removes the new file; the old one stays.
    void Drop();

private:
    // Drop, errno kept as the failure left it; false.
    bool Failed();

    std::string FFileName;
    std::string FTarget;
    std::string FTempName; // a named temporary file's name, else empty
    int FFd = -1;
};

// Whole file as bytes; false when it cannot be read. Only a regular file is read: anything else
// (a folder, a FIFO, a device) fails at once, with errno EISDIR or EINVAL, and never blocks.
bool ReadFileBytes(const std::string& fileName, std::string& bytes);

// Why something under the name cannot be read as a file (the system's text: a folder in its place,
// no permission); empty when it can be read or nothing is there. The readers above take such a
// file as missing.
std::string WhyUnreadable(const std::string& fileName);

// One line of an INI text as the readers above see it, for changes made to a whole text in memory.
struct ProfileLine {
    enum Kind { Other, Section, Key, Comment };
    std::size_t begin = 0;    // content start in the text
    std::size_t length = 0;   // content length, without the line break
    std::size_t breakLen = 0; // 0 (last line without break), 1 or 2
    Kind kind = Other;
    std::string_view name;    // section or key name, trimmed (a view into the text)
    std::string_view value;   // key value, trimmed
};
std::vector<ProfileLine> ProfileSplitLines(std::string_view text);

// A file's whole text and its lines as the readers above split them (views into the text).
struct ProfileText {
    ProfileText() = default;
    ProfileText(const ProfileText&) = delete;
    ProfileText& operator=(const ProfileText&) = delete;
    std::string text;
    std::vector<ProfileLine> lines;
};
// The copy of the file that the readers above read (inside a ProfileReadSnapshot, the very one
// its later reads use); null when the file cannot be read (WhyUnreadable tells why, if it is there).
std::shared_ptr<const ProfileText> ProfileReadText(const std::string& fileName);
// The line break a write into text uses: CR LF when the text holds any CR LF, else LF when it
// holds any LF, else CR when it holds any CR; CR LF for a text without a break.
std::string_view ProfileLineBreak(std::string_view text);

// Where a write puts lines into the section whose header is lines[header]: after the section's
// last line that is not blank, so that the blank lines setting it off from the next section stay
// after them; with replaceBody, in place of every line from the header's to that one. bytes are
// newLines (each ended by its line break), after lineBreak where the line before them has none.
struct ProfileSplice {
    std::size_t from = 0, to = 0; // the bytes of the text that bytes replace
    std::string bytes;
};
ProfileSplice ProfileSectionSplice(std::string_view text, const std::vector<ProfileLine>& lines, std::size_t header,
                                   bool replaceBody, std::string_view newLines, std::string_view lineBreak);
// Appends a new section as a write adds it: lineBreak where the text ends without one, a blank
// line after a last line that is not blank, the header, then newLines (each ended by its break).
// lineBreak must not be a view into text.
void ProfileAppendSection(std::string& text, std::string_view section, std::string_view newLines,
                          std::string_view lineBreak);

// Where the line that starts at pos ends: the index of its line break (CR LF, a lone LF or a
// lone CR) and in breakLen that break's length; text.size() and 0 for a last line without one.
std::size_t NextLineBreak(std::string_view text, std::size_t pos, std::size_t& breakLen);

// Tests: the readers and CompareWithKnown take every file time as cut to whole steps of this many
// nanoseconds, as a file system that keeps coarse times (whole seconds, FAT's two) gives them; 0,
// the default, takes them as they are.
void SetProfileFileTimeStep(long long nanoseconds);

// Tests: a file system whose clock stopped at stoppedAt (nanoseconds since 1970): every file time
// from then on is taken as that time (cut as SetProfileFileTimeStep says), and the checks take
// now as the time of their reading, so that a change is certain to fall in the step of the
// reading before it. 0 and 0, the default: the real clocks.
void SetProfileFileClock(long long stoppedAt, long long now);

// Tests: the lock on a folder that every writer takes is refused with this error (as NFS refuses
// it with ENOLCK or EBADF); 0, the default: the file system answers.
void SetProfileFolderLockRefusal(int error);

// Tests: every folder as NFS without its lock service makes it: each lock, on a folder or on a
// file, refused with ENOLCK, and no file without a name (O_TMPFILE). false, the default: the
// file system answers.
void SetProfileNoLockService(bool on);

// A file is written in pieces of at most this many bytes: a signal that comes while a big file
// is written is taken between two of them.
inline constexpr std::size_t kWritePieceBytes = std::size_t{4} << 20;
// True when a write under way is to stop between its pieces (the program is to end): it then
// fails with ECANCELED and leaves the old file as it was. The application installs the question
// (none: a write never stops).
void SetWriteStopQuery(std::function<bool()> query);

// Tests: runs before a batch commits a file, before the folder lock is taken, with the file's
// name: the last moment at which another process may still write the file before this one
// replaces it. Empty: nothing runs.
void SetProfileBeforeCommit(std::function<void(const std::string& fileName)> hook);

// ASCII case-insensitive comparison, independent of the locale.
bool SameTextAscii(std::string_view a, std::string_view b);
// Blanks and control characters (bytes <= ' ') trimmed on both sides.
std::string_view TrimBlanks(std::string_view s);

} // namespace platform
