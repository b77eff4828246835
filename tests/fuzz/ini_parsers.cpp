// Feeds arbitrary bytes to every INI reader: the in-memory file, the key-by-key file and the
// settings store. Any input must give defaults or an exception of ours, never a crash. The input
// also chooses a section and key to write (its last two bytes pick among those the file holds,
// or a name cut from the input): the write must read back, and every other readable key must
// keep its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/common/ScratchFolder.h"
#include "foundation/MvIniFiles.h"
#include "platform/Profile.h"
#include "platform/Registry.h"

namespace {
const std::string& ScratchFile()
{
    static const std::string file = (vt::scratch::ProcessFolder("vt-fuzz-ini") / "input.ini").string();
    return file;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Every readable value, by section and key without regard to case.
using Snapshot = std::map<std::pair<std::string, std::string>, std::string>;
Snapshot Readable(TIniFile& ini)
{
    Snapshot all;
    std::vector<std::string> sections, keys;
    ini.ReadSections(sections);
    for (const std::string& s : sections) {
        keys.clear(); // a blank section name leaves the list as it was
        ini.ReadSection(s, keys);
        for (const std::string& k : keys) all.emplace(std::make_pair(Upper(s), Upper(k)), ini.ReadString(s, k, ""));
    }
    return all;
}

// A name cut from the input: up to 12 bytes from a position the input gives.
std::string NameFrom(const std::string& bytes, uint8_t at)
{
    if (bytes.empty()) return "Fuzz";
    const std::size_t from = at % bytes.size();
    return bytes.substr(from, 1 + at % 12);
}

[[noreturn]] void Fail() { __builtin_trap(); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string& file = ScratchFile();
    if (!platform::WriteFileAtomic(file, bytes)) return 0;

    TMemIniFile mem(file);
    std::vector<std::string> sections, lines;
    mem.ReadSections(sections);
    for (const std::string& s : sections) {
        mem.ReadSectionValues(s, lines);
        for (const std::string& line : lines) {
            std::string name, value;
            if (SplitNameValue(line, name, value)) {
                mem.ReadInteger(s, name, 0);
                mem.ReadFloat(s, name, 0.0);
                mem.ReadDateTime(s, name, 0.0);
            }
        }
    }
    mem.GetText();

    TIniFile ini(file);
    ini.ReadSections(sections);
    for (const std::string& s : sections) {
        std::vector<std::string> keys;
        ini.ReadSection(s, keys);
        // The settings store reads the same lines and decodes quoted values.
        for (const std::string& k : keys) platform::DecodeRegistryValue(ini.ReadString(s, k, ""));
    }

    // The write the input chooses: an existing section or a new name, an existing key or a new one.
    const uint8_t pickSection = size > 0 ? data[size - 1] : 0;
    const uint8_t pickKey = size > 1 ? data[size - 2] : 0;
    std::string section = pickSection % (sections.size() + 1) < sections.size()
                              ? sections[pickSection % (sections.size() + 1)]
                              : NameFrom(bytes, pickSection);
    std::vector<std::string> keys;
    ini.ReadSection(section, keys);
    const std::string key = pickKey % (keys.size() + 1) < keys.size() ? keys[pickKey % (keys.size() + 1)]
                                                                     : NameFrom(bytes, pickKey ^ 0x5A);
    const std::string value = NameFrom(bytes, static_cast<uint8_t>(pickSection + pickKey)) + " value";
    const Snapshot before = Readable(ini);
    bool written = true;
    try {
        ini.WriteString(section, key, value);
    } catch (const EIniFileException&) {
        written = false;
    }
    if (!written) {
        // A refused name leaves the file as it was.
        std::string now;
        if (!platform::ReadFileBytes(file, now) || now != bytes) Fail();
    } else {
        std::string expected(platform::TrimBlanks(value));
        for (char& c : expected)
            if (c == '\r' || c == '\n') c = ' ';
        expected = std::string(platform::TrimBlanks(expected)).substr(0, platform::kProfileValueMax);
        if (ini.ReadString(section, key, "<none>") != expected) Fail();
        Snapshot after = Readable(ini);
        const auto target = std::make_pair(Upper(std::string(platform::TrimBlanks(section))),
                                           Upper(std::string(platform::TrimBlanks(key))));
        if (after.erase(target) != 1) Fail();
        Snapshot others = before;
        others.erase(target);
        if (after != others) Fail();
    }

    try {
        ini.WriteString("Fuzz", "Key", "Value");
        if (ini.ReadString("Fuzz", "Key", "") != "Value") Fail();
        ini.DeleteKey("Fuzz", "Key");
        if (!sections.empty()) ini.EraseSection(sections.front());
    } catch (const EIniFileException&) {
    }
    for (const std::string& s : sections) platform::DecodeRegistryValue(s);
    return 0;
}
