// Feeds arbitrary bytes to every INI reader: the in-memory file, the key-by-key file and the
// settings store. Any input must give defaults or an exception of ours, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/MvIniFiles.h"
#include "platform/Profile.h"
#include "platform/Registry.h"

namespace {
const std::string& ScratchFile()
{
    static const std::string file = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "vt-fuzz-ini-XXXXXX").string();
        if (!mkdtemp(dir.data())) return std::string("/tmp/vt-fuzz-ini.ini");
        static std::string toRemove;
        toRemove = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(toRemove, ec);
        });
        return dir + "/input.ini";
    }();
    return file;
}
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
    try {
        ini.WriteString("Fuzz", "Key", "Value");
        if (ini.ReadString("Fuzz", "Key", "") != "Value") __builtin_trap();
        ini.DeleteKey("Fuzz", "Key");
        if (!sections.empty()) ini.EraseSection(sections.front());
    } catch (const EIniFileException&) {
    }
    for (const std::string& s : sections) platform::DecodeRegistryValue(s);
    return 0;
}
