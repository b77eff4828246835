// INI text files: the key-by-key family on the profile stand-in and the in-memory family.
#include "foundation/MvIniFiles.h"
#include "foundation/MvIniBatch.h"

#include <charconv>
#include <istream>
#include <iterator>
#include <sstream>

#include "foundation/MvNumConv.h"
#include "platform/Profile.h"

using platform::TrimBlanks;

namespace {

// Every failure to write a file, or to write a blank section or key, ends here as
// `EIniFileException`.
[[noreturn]] void CannotWrite(const std::string& fileName)
{
    throw EIniFileException("Unable to write to " + fileName);
}

// A name made of blanks only counts as empty. `TIniFile` refuses such names before touching the
// file.
bool IsBlank(const std::string& s) { return TrimBlanks(s).empty(); }

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

// ---- TCustomIniFile -------------------------------------------------------------------------

TCustomIniFile::TCustomIniFile(std::string FileName) : FFileName(std::move(FileName)) {}
TCustomIniFile::~TCustomIniFile() = default;

int TCustomIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default)
{
    const std::string text = ReadString(Section, Ident, "");
    // Needs at least one digit after "0x". A bare "0x" falls through to `StrToIntDef` and gives
    // `Default` when that cannot parse it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'X' || text[1] == 'x')) {
        // Hexadecimal up to 32 bits; "0xFFFFFFFF" is -1 as the value was written from an int.
        const std::string_view hex = std::string_view(text).substr(2);
        uint32_t v = 0;
        const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
        // Trailing non-hex characters, or more than 32 bits ("0x100000000"), give `Default`.
        if (r.ec != std::errc() || r.ptr != hex.data() + hex.size()) return Default;
        return static_cast<int32_t>(v);
    }
    return StrToIntDef(text, Default);
}

void TCustomIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    // Any non-zero integer is true ("2" too). Text that is no integer gives `Default`, which was
    // passed in as 1 or 0.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

int TCustomIniFile::ReadBinaryStream(const std::string& Section, const std::string& Ident, std::iostream& Stream)
{
    const std::string text = ReadString(Section, Ident, "");
    if (text.empty()) return 0;
    auto hex = [](char h) -> int {
        if (h >= '0' && h <= '9') return h - '0';
        if (h >= 'A' && h <= 'F') return h - 'A' + 10;
        if (h >= 'a' && h <= 'f') return h - 'a' + 10;
        return -1;
    };
    std::string bytes;
    // Characters are read in pairs. An odd last character is dropped, so "4A6" gives one byte,
    // 0x4A.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hex(text[i]), lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0) break; // the decoding stops at the first character that is no hex digit
        bytes += static_cast<char>(hi * 16 + lo);
    }
    // The bytes go in at the stream's put position, which is then restored. The caller reads them
    // from there, and the return value tells how many there are.
    const auto pos = Stream.tellp();
    Stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Stream.seekp(pos);
    return static_cast<int>(bytes.size());
}

void TCustomIniFile::WriteBinaryStream(const std::string& Section, const std::string& Ident, std::istream& Stream)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Consumes the stream from its current read position to its end.
    const std::string bytes((std::istreambuf_iterator<char>(Stream)), std::istreambuf_iterator<char>());
    text.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // Two upper-case hex digits per byte, high nibble first: byte 0x4A becomes "4A".
        // `ReadBinaryStream` reads this form back.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    WriteString(Section, Ident, text);
}

namespace {
template <class F>
TDateTime ReadConverted(TCustomIniFile& ini, const std::string& Section, const std::string& Ident, TDateTime Default, F convert)
{
    const std::string text = ini.ReadString(Section, Ident, "");
    // A missing or empty value gives `Default` without calling the converter.
    if (text.empty()) return Default;
    try {
        return convert(text);
    } catch (const EConvertError&) {
        return Default;
    }
}
} // namespace

TDateTime TCustomIniFile::ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default)
{
    return ReadConverted(*this, Section, Ident, Default, [](const std::string& s) { return StrToDate(s); });
}

TDateTime TCustomIniFile::ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default)
{
    return ReadConverted(*this, Section, Ident, Default, [](const std::string& s) { return StrToDateTime(s); });
}

double TCustomIniFile::ReadFloat(const std::string& Section, const std::string& Ident, double Default)
{
    return ReadConverted(*this, Section, Ident, Default, [](const std::string& s) { return StrToFloat(s); });
}

TDateTime TCustomIniFile::ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default)
{
    return ReadConverted(*this, Section, Ident, Default, [](const std::string& s) { return StrToTime(s); });
}

void TCustomIniFile::WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value)
{
    WriteString(Section, Ident, DateToStr(Value));
}

void TCustomIniFile::WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value)
{
    WriteString(Section, Ident, DateTimeToStr(Value));
}

void TCustomIniFile::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    WriteString(Section, Ident, FloatToStr(Value));
}

void TCustomIniFile::WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value)
{
    WriteString(Section, Ident, TimeToStr(Value));
}

bool TCustomIniFile::SectionExists(const std::string& Section)
{
    std::vector<std::string> keys;
    // `ReadSection` is virtual, so subclasses decide what a key list is. A section with a header
    // but no keys counts as absent.
    ReadSection(Section, keys);
    return !keys.empty();
}

bool TCustomIniFile::ValueExists(const std::string& Section, const std::string& Ident)
{
    std::vector<std::string> keys;
    ReadSection(Section, keys);
    for (const std::string& k : keys)
        if (platform::SameTextAscii(k, Ident)) return true;
    return false;
}

TIniWriteBatch::TIniWriteBatch() : FBatch(std::make_unique<platform::ProfileWriteBatch>()) {}
TIniWriteBatch::~TIniWriteBatch() = default;

void TIniWriteBatch::Commit()
{
    // `ProfileWriteBatch` reports the file that failed. That name goes into the exception message.
    if (!FBatch->Commit()) CannotWrite(FBatch->FailedFile());
}

void WriteSectionStrings(TCustomIniFile& Ini, const std::string& Section, const std::vector<std::string>& Lines)
{
    std::string name, value;
    // Lines that `SplitNameValue` rejects are skipped. The others are written one by one, so
    // inside a batch they reach the file together.
    for (const std::string& line : Lines)
        if (SplitNameValue(line, name, value)) Ini.WriteString(Section, name, value);
}

// ---- TIniFile -------------------------------------------------------------------------------

TIniFile::TIniFile(std::string FileName) : TCustomIniFile(std::move(FileName)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    // Reads with a blank section or key return `Default` without opening the file.
    if (IsBlank(Section) || IsBlank(Ident)) return Default;
    return platform::ProfileReadString(FileName(), Section, Ident, Default);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    // A blank section or key is reported as a write failure, the same as a failed profile write.
    if (IsBlank(Section) || IsBlank(Ident) || !platform::ProfileWriteString(FileName(), Section, Ident, Value))
        CannotWrite(FileName());
}

void TIniFile::ReadSections(std::vector<std::string>& Strings)
{
    Strings = platform::ProfileReadSectionNames(FileName());
}

void TIniFile::ReadSection(const std::string& Section, std::vector<std::string>& Strings)
{
    // A blank section returns early without clearing `Strings`, which keeps whatever it held.
    if (IsBlank(Section)) return;
    Strings = platform::ProfileReadKeys(FileName(), Section);
}

bool TIniFile::SectionExists(const std::string& Section)
{
    return !IsBlank(Section) && platform::ProfileSectionHasKeys(FileName(), Section);
}

void TIniFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings.clear();
    if (IsBlank(Section)) return;
    // Each entry comes back as "key=value", the same form as `TMemIniFile`'s section lines.
    for (const auto& [key, value] : platform::ProfileReadSectionValues(FileName(), Section))
        Strings.push_back(key + "=" + value);
}

void TIniFile::EraseSection(const std::string& Section)
{
    // Erasing a section that is absent is left to `ProfileEraseSection`. Only a reported failure
    // throws.
    if (!platform::ProfileEraseSection(FileName(), Section)) CannotWrite(FileName());
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    // The result of the profile call is not checked, so a failed delete throws nothing.
    platform::ProfileDeleteKey(FileName(), Section, Ident);
}

void TIniFile::UpdateFile()
{
    // Every write already reached the file.
}

// ---- THashedStringList ----------------------------------------------------------------------

uint32_t HashedStringListHash(std::string_view key)
{
    uint32_t h = 0;
    // Rotates left by 2 bits, then XORs in the next byte. "AB": 65, then (65<<2)^66 = 326, which
    // `Build` puts in bucket 326 % 256 = 70.
    for (unsigned char c : key) h = ((h << 2) | (h >> 30)) ^ c;
    return h;
}

namespace {
constexpr std::size_t kBuckets = 256;
}

// `at()` throws `std::out_of_range` for a bad index. `Insert` and `Delete` check their ranges
// themselves to give their own message.
const std::string& THashedStringList::Strings(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).S; }

void THashedStringList::SetString(int Index, std::string S)
{
    FItems.at(static_cast<std::size_t>(Index)).S = std::move(S);
    // Every change to the lines or to case sensitivity goes through `Changed`. Lookups rely on
    // that to know when their tables must be rebuilt.
    Changed();
}

int THashedStringList::Add(std::string S) { return AddObject(std::move(S), nullptr); }

int THashedStringList::AddObject(std::string S, std::shared_ptr<void> Object)
{
    FItems.push_back(Item{std::move(S), std::move(Object)});
    Changed();
    return Count() - 1;
}

void THashedStringList::Insert(int Index, std::string S)
{
    if (Index < 0 || Index > Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.insert(FItems.begin() + Index, Item{std::move(S), nullptr});
    Changed();
}

void THashedStringList::Delete(int Index)
{
    if (Index < 0 || Index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void THashedStringList::Clear()
{
    FItems.clear();
    Changed();
}

std::shared_ptr<void> THashedStringList::Objects(int Index) const
{
    return FItems.at(static_cast<std::size_t>(Index)).Object;
}

void THashedStringList::SetCaseSensitive(bool Value)
{
    FCaseSensitive = Value;
    Changed();
}

void THashedStringList::Changed()
{
    // Both tables are only marked stale here. The next `IndexOf` or `IndexOfName` rebuilds the one
    // it needs, so a run of edits costs a single rebuild.
    FValueHash.valid = false;
    FNameHash.valid = false;
}

std::string THashedStringList::Key(std::string_view s) const
{
    std::string k(s);
    if (!FCaseSensitive)
        for (char& c : k) c = UpperAscii(c);
    return k;
}

std::string THashedStringList::Names(int Index) const
{
    const std::string& s = Strings(Index);
    const std::size_t eq = s.find('=');
    // A line without '=' has an empty name and an empty value.
    return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string THashedStringList::ValueFromIndex(int Index) const
{
    const std::string& s = Strings(Index);
    const std::size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

void THashedStringList::Build(Table& t, bool names) const
{
    // Rebuilds the whole table: 256 chain heads plus one next link per line. -1 ends a chain.
    t.heads.assign(kBuckets, -1);
    t.next.assign(FItems.size(), -1);
    // Filled in list order, each at the head of its chain: the last of equal keys is met first.
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const std::string& s = FItems[i].S;
        std::string_view part = s;
        if (names) {
            const std::size_t eq = s.find('=');
            if (eq == std::string::npos) continue; // a line without "=" has no name
            part = std::string_view(s).substr(0, eq);
        }
        const std::size_t b = HashedStringListHash(Key(part)) % kBuckets;
        t.next[i] = t.heads[b];
        t.heads[b] = static_cast<int>(i);
    }
    t.valid = true;
}

int THashedStringList::Find(const Table& t, bool names, std::string_view key) const
{
    const std::string k = Key(key);
    for (int i = t.heads[HashedStringListHash(k) % kBuckets]; i >= 0; i = t.next[static_cast<std::size_t>(i)]) {
        const std::string& s = FItems[static_cast<std::size_t>(i)].S;
        std::string_view part = s;
        // With names, the part before '=' is compared. `Build` left lines without '=' out of the
        // name chains, so they are never met here.
        if (names) part = part.substr(0, s.find('='));
        // A hash bucket mixes different keys, so each candidate is compared in full.
        if (Key(part) == k) return i;
    }
    return -1;
}

int THashedStringList::IndexOf(std::string_view S) const
{
    // The tables are rebuilt from a const method, so they must be mutable members.
    if (!FValueHash.valid) Build(FValueHash, false);
    return Find(FValueHash, false, S);
}

int THashedStringList::IndexOfName(std::string_view Name) const
{
    if (!FNameHash.valid) Build(FNameHash, true);
    return Find(FNameHash, true, Name);
}

std::string THashedStringList::Text(std::string_view LineBreak) const
{
    std::string out;
    for (const Item& it : FItems) {
        // Every line, the last included, is followed by the break.
        out += it.S;
        out += LineBreak;
    }
    return out;
}

// ---- TMemIniFile ----------------------------------------------------------------------------

TMemIniFile::TMemIniFile(std::string FileName) : TCustomIniFile(std::move(FileName))
{
    std::string text;
    // An empty file name, or a file that cannot be read, leaves an empty INI and raises nothing.
    if (this->FileName().empty() || !platform::ReadFileBytes(this->FileName(), text)) return;
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // A UTF-8 byte-order mark is kept for the write-back but is no part of the first line.
    if (text.compare(0, 3, kUtf8Bom) == 0) {
        FBom = true;
        pos = 3;
    }
    // Written back with the break the profile writes give the file.
    FLineBreak = platform::ProfileLineBreak(text);
    while (pos < text.size()) {
        // Lines end at CR LF, LF or a lone CR.
        std::size_t breakLen = 0;
        const std::size_t end = platform::NextLineBreak(text, pos, breakLen);
        // The break itself is not part of the line. A last line without a break is still kept.
        lines.emplace_back(text, pos, end - pos);
        pos = end + breakLen;
    }
    SetStrings(lines);
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Clear() { FSections.Clear(); }

void TMemIniFile::SetStrings(const std::vector<std::string>& Lines)
{
    Clear();
    THashedStringList* current = nullptr;
    for (const std::string& raw : Lines) {
        const std::string_view line = TrimBlanks(raw);
        // Blank lines and ';' comments are dropped here, so `UpdateFile` writes the file back
        // without them.
        if (line.empty() || line.front() == ';') continue;
        // A header needs both brackets. Its name is trimmed, so "[ Main ]" is section "Main". A
        // line such as "[x" counts as a key line.
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            auto list = std::make_shared<THashedStringList>();
            list->SetCaseSensitive(FSections.CaseSensitive());
            current = list.get();
            // A repeated header adds a second list. Lookups by name reach the later one, because
            // the last of equal keys is found first.
            FSections.AddObject(std::string(TrimBlanks(line.substr(1, line.size() - 2))), std::move(list));
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (!current) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            current->Add(std::string(line));
        } else {
            // Blanks around the name and value are trimmed: " a = b " becomes "a=b". A line
            // without '=' is kept as it stands.
            current->Add(std::string(TrimBlanks(line.substr(0, eq))) + "=" + std::string(TrimBlanks(line.substr(eq + 1))));
        }
    }
}

THashedStringList* TMemIniFile::SectionList(const std::string& Section) const
{
    const int i = FSections.IndexOf(Section);
    return i < 0 ? nullptr : FSections.ObjectAs<THashedStringList>(i);
}

std::string TMemIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    const THashedStringList* list = SectionList(Section);
    if (!list) return Default;
    const int k = list->IndexOfName(Ident);
    // With repeated keys the last one is read.
    return k < 0 ? Default : list->ValueFromIndex(k);
}

void TMemIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    THashedStringList* list = SectionList(Section);
    // A missing section is created at the end with the same case sensitivity as the section names.
    if (!list) {
        auto created = std::make_shared<THashedStringList>();
        created->SetCaseSensitive(FSections.CaseSensitive());
        list = created.get();
        FSections.AddObject(Section, std::move(created));
    }
    const std::string line = Ident + "=" + Value;
    const int k = list->IndexOfName(Ident);
    // An existing key is replaced in place, keeping its position in the section. A new key is
    // appended.
    if (k >= 0)
        list->SetString(k, line);
    else
        list->Add(line);
}

void TMemIniFile::ReadSection(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings.clear();
    const THashedStringList* list = SectionList(Section);
    if (!list) return;
    // Lines without '=' appear as empty names.
    for (int i = 0; i < list->Count(); ++i) Strings.push_back(list->Names(i));
}

void TMemIniFile::ReadSections(std::vector<std::string>& Strings)
{
    Strings.clear();
    for (int i = 0; i < FSections.Count(); ++i) Strings.push_back(FSections.Strings(i));
}

void TMemIniFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings)
{
    Strings.clear();
    const THashedStringList* list = SectionList(Section);
    if (!list) return;
    for (int i = 0; i < list->Count(); ++i) Strings.push_back(list->Strings(i));
}

void TMemIniFile::EraseSection(const std::string& Section)
{
    const int i = FSections.IndexOf(Section);
    // With repeated sections, only the later one is removed, and the earlier one becomes visible
    // again.
    if (i >= 0) FSections.Delete(i);
}

void TMemIniFile::DeleteKey(const std::string& Section, const std::string& Ident)
{
    THashedStringList* list = SectionList(Section);
    if (!list) return;
    const int k = list->IndexOfName(Ident);
    if (k >= 0) list->Delete(k);
}

std::string TMemIniFile::GetText() const
{
    std::string out;
    for (int i = 0; i < FSections.Count(); ++i) {
        // Each section is written as its header, its lines, then an empty line. The break is the
        // one taken from the file on load.
        out += "[" + FSections.Strings(i) + "]" + FLineBreak;
        out += FSections.ObjectAs<THashedStringList>(i)->Text(FLineBreak);
        out += FLineBreak;
    }
    return out;
}

void TMemIniFile::UpdateFile()
{
    // Changes exist only in memory until this call, which writes the whole file at once. A
    // byte-order mark is written only when the loaded file had one.
    if (!platform::WriteFileAtomic(FileName(), (FBom ? std::string(kUtf8Bom) : std::string()) + GetText()))
        CannotWrite(FileName());
}
