#include <gtest/gtest.h>

#include <filesystem>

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
