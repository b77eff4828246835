#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/Machine.h"
#include "platform/VersionRecord.h"

using namespace platform;

TEST(Machine, BuiltInValues)
{
    EXPECT_EQ(ExecutablePath().substr(ExecutablePath().rfind('/') + 1), "platform_tests");
    EXPECT_EQ(ExecutableDir().back(), '/');
    const auto owner = MachineValue("software\\microsoft\\windows nt\\currentversion", "RegisteredOwner");
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(*owner, AccountFullName());
    EXPECT_FALSE(AccountFullName().empty());
    EXPECT_FALSE(MachineValue("Software\\Microsoft\\Windows NT\\CurrentVersion", "RegisteredOrganization"));
    const auto common = MachineValue("Software\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir");
    ASSERT_TRUE(common.has_value());
    const std::filesystem::path bin = std::filesystem::path(ExecutableDir()).parent_path();
    EXPECT_EQ(*common, (bin.parent_path() / "share").lexically_normal().string());
}

// Run by the test below in a copy of this program: the copy replaces its own file, as an update
// or a rebuild does while the program runs, and prints the path it then reports.
TEST(Machine, ReplacedCopyReportsItsPath)
{
    if (!std::getenv("VT_REPLACE_OWN_EXECUTABLE")) GTEST_SKIP() << "run by PathOfAnExecutableReplacedWhileItRuns";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ASSERT_EQ(std::remove(self.c_str()), 0);
    std::ofstream(self) << "new build";
    std::printf("\nPATH=%s\n", ExecutablePath().c_str());
}

TEST(Machine, PathOfAnExecutableReplacedWhileItRuns)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vt-replaced-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path copy = dir / "vantrel";
    std::error_code ec;
    fs::create_hard_link(ExecutablePath(), copy, ec);
    if (ec) fs::copy_file(ExecutablePath(), copy);
    const std::string command = "VT_REPLACE_OWN_EXECUTABLE=1 '" + copy.string() +
                                "' --gtest_filter=Machine.ReplacedCopyReportsItsPath 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) output.append(buf, n);
        ::pclose(pipe);
    }
    fs::remove_all(dir);
    // Not "…/vantrel (deleted)": the settings and data files are named after the program.
    EXPECT_NE(output.find("\nPATH=" + copy.string() + "\n"), std::string::npos) << output;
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
