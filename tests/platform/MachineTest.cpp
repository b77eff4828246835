/*
 * Checks the machine-information layer: the running executable's path and folder, machine values
 * looked up by key and name, a replaceable value provider, and the version record read from an
 * executable. Values are checked against each other rather than against fixed strings. The owner
 * value must equal the account's full name, and the common-files value must be the share folder
 * beside the executable's bin folder. One test runs a helper that replaces its own file, and it
 * requires the reported path to be the live one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/Machine.h"
#include "platform/VersionRecord.h"

using namespace platform;

TEST(Machine, BuiltInValues)
{
    // The part after the last slash must be the test binary's name; if there were no slash, npos +
    // 1 wraps to 0 and the whole path would be compared.
    EXPECT_EQ(ExecutablePath().substr(ExecutablePath().rfind('/') + 1), "platform_tests");
    EXPECT_EQ(ExecutableDir().back(), '/');
    // The key here is lower case while the keys at 23 and 61 are mixed case, so the lookup must
    // ignore the case of the key.
    const auto owner = MachineValue("software\\microsoft\\windows nt\\currentversion", "RegisteredOwner");
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(*owner, AccountFullName());
    EXPECT_FALSE(AccountFullName().empty());
    EXPECT_FALSE(MachineValue("Software\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOrganization"));
    const auto common = MachineValue("Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir");
    ASSERT_TRUE(common.has_value());
    // For an ExecutableDir of /opt/x/bin/, the trailing slash makes parent_path give /opt/x/bin,
    // so the expected common folder is /opt/x/share.
    const std::filesystem::path bin = std::filesystem::path(ExecutableDir()).parent_path();
    EXPECT_EQ(*common, (bin.parent_path() / "share").lexically_normal().string());
}

TEST(Machine, PathOfAnExecutableReplacedWhileItRuns)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vt-replaced-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A copy of a program that replaces its own file and says the path it then has.
    const fs::path copy = dir / "vantrel";
    std::error_code ec;
    // A hard link keeps the helper's bytes without copying; it fails across file systems, and a
    // copy is made then.
    fs::create_hard_link(VT_REPLACE_OWN_FILE, copy, ec);
    if (ec) fs::copy_file(VT_REPLACE_OWN_FILE, copy);
    const std::string command = "'" + copy.string() + "' 2>&1";
    std::string output;
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
        status = ::pclose(pipe);
    }
    fs::remove_all(dir);
    EXPECT_EQ(status, 0) << output;
    // Not "…/vantrel (deleted)": the settings and data files are named after the program.
    EXPECT_EQ(output, "PATH=" + copy.string() + "\n");
}

TEST(Machine, ProviderReplacesAndRestores)
{
    SetMachineValueProvider([](std::string_view, std::string_view name) -> std::optional<std::string> {
        return name == "RegisteredOwner" ? std::optional<std::string>("Test Owner") : std::nullopt;
    });
    EXPECT_EQ(MachineValue("x", "RegisteredOwner").value_or(""), "Test Owner");
    SetMachineValueProvider(nullptr);
    EXPECT_EQ(MachineValue("Software\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOwner").value_or(""),
              AccountFullName());
}

TEST(VersionRecord, OnlyTheRunningProgramHasOne)
{
    const auto self = VersionRecordOf(ExecutablePath());
    ASSERT_TRUE(self.has_value());
    EXPECT_EQ(self->strings.at("ProductName"), "Vantrel");
    EXPECT_EQ(self->strings.at("CompanyName"), "Morvane");
    EXPECT_TRUE(VersionRecordOf("").has_value());
    EXPECT_FALSE(VersionRecordOf("/bin/sh").has_value());
    EXPECT_FALSE(VersionRecordOf("/no/such/file").has_value());
}
