#pragma once
// INI text files. Two families share one interface:
//   TIniFile     key by key on the file itself (profile rules; nothing cached), for the data files;
//   TMemIniFile  the whole file in memory with hashed, case-insensitive lookup, written back whole.
// Strings are 8-bit data, byte for byte.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/MvDateTime.h"
#include "foundation/MvNameValue.h"

class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string FileName);
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    virtual std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) = 0;
    virtual void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) = 0;
    // "0x1F" reads as hexadecimal; text that is no integer gives Default.
    virtual int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
    virtual void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    virtual bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    virtual void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
    // Hexadecimal text, two characters per byte, written into Stream at its put position;
    // the position is restored and the byte count returned.
    virtual int ReadBinaryStream(const std::string& Section, const std::string& Ident, std::iostream& Stream);
    virtual TDateTime ReadDate(const std::string& Section, const std::string& Ident, TDateTime Default);
    virtual TDateTime ReadDateTime(const std::string& Section, const std::string& Ident, TDateTime Default);
    virtual double ReadFloat(const std::string& Section, const std::string& Ident, double Default);
    virtual TDateTime ReadTime(const std::string& Section, const std::string& Ident, TDateTime Default);
    // From the stream's get position to its end, as upper-case hexadecimal text.
    virtual void WriteBinaryStream(const std::string& Section, const std::string& Ident, std::istream& Stream);
    virtual void WriteDate(const std::string& Section, const std::string& Ident, TDateTime Value);
    virtual void WriteDateTime(const std::string& Section, const std::string& Ident, TDateTime Value);
    virtual void WriteFloat(const std::string& Section, const std::string& Ident, double Value);
    virtual void WriteTime(const std::string& Section, const std::string& Ident, TDateTime Value);
    virtual void ReadSection(const std::string& Section, std::vector<std::string>& Strings) = 0;
    virtual void ReadSections(std::vector<std::string>& Strings) = 0;
    // "key=value" lines.
    virtual void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) = 0;
    virtual void EraseSection(const std::string& Section) = 0;
    virtual void DeleteKey(const std::string& Section, const std::string& Ident) = 0;
    virtual void UpdateFile() = 0;

    // True when the section holds at least one key.
    virtual bool SectionExists(const std::string& Section);
    bool ValueExists(const std::string& Section, const std::string& Ident);

private:
    std::string FFileName;
};

// Each line of Lines that holds "=" is written with WriteString (name and value trimmed).
void WriteSectionStrings(TCustomIniFile& Ini, const std::string& Section, const std::vector<std::string>& Lines);

// Key by key on the file. Section and key names without regard to case, values trimmed and
// cut at 2047 characters, a missing file reads as defaults, writes are atomic and keep the
// other lines byte for byte. A write that fails raises EIniFileException "Unable to write to %s".
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string FileName);
    ~TIniFile() override;

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, std::vector<std::string>& Strings) override;
    bool SectionExists(const std::string& Section) override;
    void ReadSections(std::vector<std::string>& Strings) override;
    void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    void UpdateFile() override;
};

// The profile-rule file the data-file merge writes user files through.
class TwIniFile : public TIniFile {
public:
    using TIniFile::TIniFile;
};

// String list with lazily built hash tables over whole strings (IndexOf) and over names, the
// part before the first "=" (IndexOfName). Case-insensitive by default. Among equal strings the
// LAST one in the list is found. Each string may carry an owned object.
class THashedStringList {
public:
    THashedStringList() = default;
    THashedStringList(const THashedStringList&) = delete;
    THashedStringList& operator=(const THashedStringList&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int Index) const;
    void SetString(int Index, std::string S);
    int Add(std::string S);
    int AddObject(std::string S, std::shared_ptr<void> Object);
    void Insert(int Index, std::string S);
    void Delete(int Index);
    void Clear();

    std::shared_ptr<void> Objects(int Index) const;
    template <class T>
    T* ObjectAs(int Index) const { return static_cast<T*>(Objects(Index).get()); }

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    int IndexOf(std::string_view S) const;
    int IndexOfName(std::string_view Name) const;
    // Part before the first "=" (empty when there is none).
    std::string Names(int Index) const;
    std::string ValueFromIndex(int Index) const;

    std::string Text(std::string_view LineBreak) const;

private:
    struct Item {
        std::string S;
        std::shared_ptr<void> Object;
    };
    struct Table {
        bool valid = false;
        std::vector<int> heads; // 256 bucket heads
        std::vector<int> next;  // chain link per item
    };
    std::string Key(std::string_view s) const;
    void Changed();
    void Build(Table& t, bool names) const;
    int Find(const Table& t, bool names, std::string_view key) const;

    std::vector<Item> FItems;
    bool FCaseSensitive = false;
    mutable Table FValueHash;
    mutable Table FNameHash;
};

// Hash of the lookup: h = rotl(h, 2) xor byte, over the key as given.
uint32_t HashedStringListHash(std::string_view key);

class TMemIniFile : public TCustomIniFile {
public:
    // Loads FileName when it is not empty and exists; otherwise starts empty.
    explicit TMemIniFile(std::string FileName);
    ~TMemIniFile() override;

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) override;
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value) override;
    void ReadSection(const std::string& Section, std::vector<std::string>& Strings) override;
    void ReadSections(std::vector<std::string>& Strings) override;
    void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) override;
    void EraseSection(const std::string& Section) override;
    void DeleteKey(const std::string& Section, const std::string& Ident) override;
    // Writes the whole text to FileName (atomically); failure raises "Unable to write to %s".
    void UpdateFile() override;

    void Clear();
    // Parses lines (the object is emptied first).
    void SetStrings(const std::vector<std::string>& Lines);
    // "[name]", the section's lines, an empty line, for each section.
    std::string GetText() const;

    const THashedStringList& Sections() const { return FSections; }

private:
    THashedStringList* SectionList(const std::string& Section) const;
    THashedStringList FSections;
    std::string FLineBreak = "\r\n";
    bool FBom = false; // the file began with a UTF-8 byte-order mark
};

class TPowerIniFile : public TMemIniFile {
public:
    using TMemIniFile::TMemIniFile;
    int32_t FFlags = 0; // free for the merge's own use
};
