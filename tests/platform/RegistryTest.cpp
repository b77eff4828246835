#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Registry.h"
#include "tests/common/TestSupport.h"

using namespace platform;

TEST(Registry, KeyPathsMapToFilesBelowTheConfigFolder)
{
    const std::string home = (vt::test::TempRoot() / "config").string() + "/";
    EXPECT_EQ(ConfigHome(), home);
    struct Case {
        const char* key;
        const char* file;
    } cases[] = {
        {"Software\\Morvane\\Vantrel", "Morvane/Vantrel.ini"},
        {"software\\Morvane\\Tool\\", "Morvane/Tool.ini"},
        {"Morvane\\..\\..\\etc", "Morvane/_/_/etc.ini"}, // never leaves the folder
        {"Software\\a/b", "a_b.ini"},
        {"", "settings.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(RegistryKeyFile(c.key), home + c.file) << c.key;
}

TEST(Registry, ValuesRoundTripExactly)
{
    RegistryKey key("Software\\Morvane\\Vantrel");
    const std::string values[] = {"plain", "", "  leading and trailing  ", "two\nlines\r\n", "\"quoted\"",
                                  "tab\there", "back\\slash", std::string("nul\0byte", 8), "\x01\x7F\xFF"};
    int i = 0;
    for (const std::string& v : values) {
        const std::string name = "v" + std::to_string(i++);
        ASSERT_TRUE(key.Write("File Properties", name, v));
        EXPECT_EQ(key.Read("file properties", name).value_or("<missing>"), v) << name;
    }
    EXPECT_FALSE(key.Read("File Properties", "absent").has_value());
    // A second accessor on the same key sees the values.
    RegistryKey other("software\\morvane\\vantrel");
    EXPECT_EQ(other.Read("FILE PROPERTIES", "v0").value_or(""), "plain");
}

TEST(Registry, SectionsNamesAndRemoval)
{
    RegistryKey key("Software\\Morvane\\Vantrel");
    ASSERT_TRUE(key.Write("Settings", "dts", "1.1"));
    ASSERT_TRUE(key.Write("Report", "mX1", "6"));
    ASSERT_TRUE(key.Write("Settings", "dtl", "0.6"));
    EXPECT_EQ(key.Sections(), (std::vector<std::string>{"Settings", "Report"}));
    EXPECT_EQ(key.Names("settings"), (std::vector<std::string>{"dts", "dtl"}));
    ASSERT_TRUE(key.DeleteValue("Settings", "DTS"));
    EXPECT_EQ(key.Names("Settings"), (std::vector<std::string>{"dtl"}));
    ASSERT_TRUE(key.EraseSection("report"));
    EXPECT_EQ(key.Sections(), (std::vector<std::string>{"Settings"}));
}

TEST(Registry, EncodingIsPlainWhereThatIsExact)
{
    EXPECT_EQ(EncodeRegistryValue("Arial"), "Arial");
    EXPECT_EQ(EncodeRegistryValue("C:\\path"), "C:\\path");
    EXPECT_EQ(EncodeRegistryValue(" x"), "\" x\"");
    EXPECT_EQ(EncodeRegistryValue("a\nb"), "\"a\\nb\"");
    // Hand-edited files: a lone quote or a broken escape reads as written.
    EXPECT_EQ(DecodeRegistryValue("\""), "\"");
    EXPECT_EQ(DecodeRegistryValue("\"a\\x4\""), "ax4");
    EXPECT_EQ(DecodeRegistryValue("\"end\\\""), "end\\");
}
