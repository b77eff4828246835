#pragma once
// The per-user settings store: one INI file per settings key below $XDG_CONFIG_HOME
// (default ~/.config). Key "Software\Morvane\Vantrel" lives in <config>/Morvane/Vantrel.ini;
// a subkey of it is a section of that file. Names are compared without regard to case.
// Values are kept exactly (blanks, line breaks): values that need it are written quoted with escapes.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Folder of the settings files: $XDG_CONFIG_HOME (else <home>/.config), with trailing '/'; empty
// when there is none of the user's own (see HomeFolder and IsOwnFolder): settings are then not kept.
std::string ConfigHome();

// File that holds the settings key (backslash-separated path; a leading "Software\" is dropped);
// empty without a settings folder.
std::string RegistryKeyFile(std::string_view keyPath);

class RegistryKey {
public:
    explicit RegistryKey(std::string keyPath);

    const std::string& Path() const { return path_; }
    const std::string& FileName() const { return file_; }

    std::optional<std::string> Read(std::string_view section, std::string_view name) const;
    // False when the store could not be written (the old file stays as it was). Without a settings
    // folder (FileName() empty) every change is dropped and counts as done.
    bool Write(std::string_view section, std::string_view name, std::string_view value);
    // Chooses a value against the store as a write finds it: given the stored value (none: missing),
    // the value to write, or none to leave it as it stands. Asked under the store's lock with the
    // bytes the write replaces (in an open batch: when it commits).
    using Choice = std::function<std::optional<std::string>(const std::optional<std::string>& stored)>;
    // Write with the value that choose gives.
    bool WriteIf(std::string_view section, std::string_view name, Choice choose);
    // The section rewritten to hold these values in this order and nothing else, each as its
    // choice gives it (see platform::ProfileRewriteSectionIf); not written when it holds them.
    bool RewriteSectionIf(std::string_view section, const std::vector<std::pair<std::string, Choice>>& values);
    std::vector<std::string> Sections() const;
    std::vector<std::string> Names(std::string_view section) const;
    bool EraseSection(std::string_view section);
    bool DeleteValue(std::string_view section, std::string_view name);

private:
    // A store that is not there yet is made, private to the user.
    void MakeStore() const;

    std::string path_;
    std::string file_;
};

// Encoding of a stored value (exposed for tests): plain when it survives trimming, else quoted.
std::string EncodeRegistryValue(std::string_view value);
std::string DecodeRegistryValue(std::string_view stored);

} // namespace platform
