/*
 * Tests the settings store and the placement helpers without Qt. GetAppRegistryKey turns an
 * executable path into a key, and TRegistryIniFile maps that key to an ini file under the test
 * temp root and matches sections and keys without regard to case. A write that cannot reach the
 * file raises EIniFileException, either at once or at a TIniWriteBatch commit. CorrectFormPosition
 * and FitFormIntoArea clamp window rectangles. The plain TFormPlacement and TFontSettings structs
 * round-trip through the store, and GetRegisteredUser and GetCommonFilesDir read machine values
 * through the replaceable provider in platform.
 */
#include <gtest/gtest.h>

#include "foundation/MvIniBatch.h"
#include "foundation/MvRegistryTools.h"
#include "platform/Machine.h"
#include "tests/common/TestSupport.h"

TEST(RegistryTools, AppRegistryKey)
{
    // Only the file name without its extension is kept, after either kind of separator, and the
    // prefix is always Software\Morvane here.
    EXPECT_EQ(GetAppRegistryKey("C:\\Program Files\\Morvane\\Tool.exe"), "Software\\Morvane\\Tool");
    EXPECT_EQ(GetAppRegistryKey("/opt/morvane/bin/Tool.exe"), "Software\\Morvane\\Tool");
    EXPECT_EQ(GetAppRegistryKey("/usr/bin/vantrel"), "Software\\Morvane\\vantrel");
    // An empty path falls back to the running program's name, here foundation_tests.
    EXPECT_EQ(GetAppRegistryKey(""), "Software\\Morvane\\foundation_tests");
    std::string key;
    // This overload fills an output string instead of returning one.
    GetAppRegistryKey("Tool.exe", key);
    EXPECT_EQ(key, "Software\\Morvane\\Tool");
}

TEST(RegistryTools, RegistryIniFileKeepsValuesAndTypes)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    // The middle part of the key becomes a folder under config and the last part becomes the file
    // name.
    EXPECT_EQ(ini.StoreFileName(), (vt::test::TempRoot() / "config/Morvane/foundation_tests.ini").string());
    EXPECT_EQ(ini.ReadInteger("Settings", "Missing", 7), 7);
    // The leading and trailing spaces and the newline must survive the store.
    ini.WriteString("File Properties", "Comments", "  line one\nline two  ");
    ini.WriteInteger("Settings", "Units", 2);
    ini.WriteBool("Settings", "SplashScreen", true);
    ini.WriteFloat("Settings", "dts", 1.1);
    // The report font's charset is written under one spelling and read under another.
    ini.WriteInteger("ReportForm", "FontCharSet", 238);

    // A second object on the same key must read what the first one wrote.
    TRegistryIniFile again(GetAppRegistryKey());
    // Section and key names match regardless of case.
    EXPECT_EQ(again.ReadString("file properties", "comments", ""), "  line one\nline two  ");
    EXPECT_EQ(again.ReadInteger("SETTINGS", "units", 0), 2);
    EXPECT_TRUE(again.ReadBool("Settings", "SplashScreen", false));
    EXPECT_DOUBLE_EQ(again.ReadFloat("Settings", "dts", 0), 1.1);
    EXPECT_EQ(again.ReadInteger("ReportForm", "FontCharset", 0), 238);
    std::vector<std::string> s;
    again.ReadSections(s);
    // Sections come back in the order they were first written, with their first spelling.
    EXPECT_EQ(s, (std::vector<std::string>{"File Properties", "Settings", "ReportForm"}));
    again.ReadSectionValues("Settings", s);
    // Values come back as key=value text in write order: true is stored as 1 and 1.1 as its short
    // text.
    EXPECT_EQ(s, (std::vector<std::string>{"Units=2", "SplashScreen=1", "dts=1.1"}));
    // Deleting also matches the key without regard to case.
    again.DeleteKey("Settings", "units");
    again.EraseSection("ReportForm");
    EXPECT_FALSE(again.ValueExists("Settings", "Units"));
    EXPECT_FALSE(again.SectionExists("ReportForm"));
}

TEST(RegistryTools, UnwritableStoreRaises)
{
    // A plain file where the settings folder should be.
    vt::test::WriteFileBytes(vt::test::TempRoot() / "config/Blocked", "x");
    TRegistryIniFile ini("Software\\Blocked\\Tool");
    try {
        ini.WriteString("S", "k", "v");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.StoreFileName());
    }
    // The failed write leaves nothing to read, so the default comes back.
    EXPECT_EQ(ini.ReadString("S", "k", "dflt"), "dflt");
}

TEST(RegistryTools, GatheredWritesToAnUnwritableStoreRaiseAtTheCommit)
{
    vt::test::WriteFileBytes(vt::test::TempRoot() / "config/Walled", "x");
    TRegistryIniFile ini("Software\\Walled\\Tool");
    {
        // While the batch lives, writes are gathered: they can be read at once but reach the file
        // only at Commit, which is where the failure is raised.
        TIniWriteBatch batch;
        ini.WriteString("S", "k", "v");
        EXPECT_EQ(ini.ReadString("S", "k", "dflt"), "v");
        try {
            batch.Commit();
            FAIL() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.StoreFileName());
        }
    }
    // After the failed commit and the end of the batch, the gathered value is gone.
    EXPECT_EQ(ini.ReadString("S", "k", "dflt"), "dflt");
}

TEST(RegistryTools, PositionCorrection)
{
    // Width and height are the screen's size. Left is capped at width - 200 and top at height -
    // 200, and negatives become 0. Traced: 925 becomes 1024 - 200 = 824 and 669 becomes 768 - 200
    // = 568, while 924 and 668 already sit at the caps and stay.
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop;
    } cases[] = {
        {5000, 10, 1024, 768, 824, 10},  {-5, 10, 1024, 768, 0, 10},  {10, -20, 1024, 768, 10, 0},
        {924, 668, 1024, 768, 924, 668}, {925, 669, 1024, 768, 824, 568}, {0, 5000, 1920, 1080, 0, 880},
    };
    for (const Case& c : cases) {
        int l = c.left, t = c.top;
        CorrectFormPosition(l, t, c.width, c.height);
        EXPECT_EQ(l, c.wantLeft) << c.left;
        EXPECT_EQ(t, c.wantTop) << c.top;
    }
}

TEST(RegistryTools, FitIntoAreaBringsTheWholeWindowInside)
{
    // The frame of a window manager with a title bar: 1 pixel at the sides, 20 above, 5 below.
    const TFrameExtents frame{1, 20, 1, 5};
    // Areas are left, top, width and height, so {800, 0, 1280, 1024} ends at x 2080.
    const TScreenArea small{0, 0, 800, 600};
    struct Case {
        const char* name;
        TScreenArea area;
        int left, top, width, height, minWidth, minHeight;
        // The rectangle is the client area and the frame lies outside it. Traced for the
        // lower-right case: 600 + 510 + 1 passes 800, so left becomes 800 - 1 - 510 = 289, and top
        // becomes 600 - 5 - 296 = 299.
        int wantLeft, wantTop, wantWidth, wantHeight;
    } cases[] = {
        {"inside stays", small, 100, 100, 400, 300, 0, 0, 100, 100, 400, 300},
        {"past the lower right: moved in at its size", small, 600, 400, 510, 296, 0, 0, 289, 299, 510, 296},
        {"at the corner: title bar and border shown", small, 0, 0, 300, 200, 0, 0, 1, 20, 300, 200},
        {"above and left of the screen", small, -500, -300, 300, 200, 0, 0, 1, 20, 300, 200},
        {"larger than the area: made to fit", small, 50, 40, 1800, 1300, 0, 0, 1, 20, 798, 575},
        {"wider than the area only", small, 300, 100, 900, 300, 0, 0, 1, 100, 798, 300},
        {"not below its minimum: its title bar in the area", small, 300, 100, 900, 300, 850, 0, 1, 100, 850, 300},
        {"an area beside the primary screen", {800, 0, 1280, 1024}, 1900, 900, 400, 300, 0, 0, 1679, 719, 400, 300},
        {"an area below a panel", {0, 30, 800, 570}, 10, 0, 300, 200, 0, 0, 10, 50, 300, 200},
        {"the editor's first place on 800 x 600", small, 294, 205, 511, 388, 0, 0, 288, 205, 511, 388},
        {"the editor's first place on 1024 x 768", {0, 0, 1024, 768}, 294, 205, 511, 388, 0, 0, 294, 205, 511, 388},
    };
    for (const Case& c : cases) {
        int l = c.left, t = c.top, w = c.width, h = c.height;
        // A window too large shrinks to 800 - 1 - 1 = 798 by 600 - 20 - 5 = 575, but never below
        // its minimum. With minWidth 850 it stays 850 wide and its left goes to 1.
        FitFormIntoArea(l, t, w, h, frame, c.area, c.minWidth, c.minHeight);
        EXPECT_EQ(l, c.wantLeft) << c.name;
        EXPECT_EQ(t, c.wantTop) << c.name;
        EXPECT_EQ(w, c.wantWidth) << c.name;
        EXPECT_EQ(h, c.wantHeight) << c.name;
    }
}

TEST(RegistryTools, FormPlacementRoundTrip)
{
    // The saved left of 5000 and top of -20 are both off a 1024 x 768 screen.
    TFormPlacement saved{"MainForm", 5000, -20, 640, 480, true, wsMaximized};
    SaveFormPlacement(saved);
    TFormPlacement f{"MainForm", 1, 2, 300, 200, false, wsNormal};
    // The last two arguments are the screen size used for the clamp: left 5000 becomes 824 and top
    // -20 becomes 0. The two flags ask for visibility and size.
    LoadFormPlacement(f, false, false, 1024, 768);
    EXPECT_EQ(f.Left, 824);
    EXPECT_EQ(f.Top, 0);
    EXPECT_EQ(f.Width, 300) << "size kept unless asked";
    EXPECT_FALSE(f.Visible) << "visibility kept unless asked";
    EXPECT_EQ(f.WinState, wsMaximized);
    LoadFormPlacement(f, true, true, 1024, 768);
    EXPECT_EQ(f.Width, 640);
    EXPECT_EQ(f.Height, 480);
    EXPECT_TRUE(f.Visible);

    // The "Other" section has no stored values, so the current ones act as defaults, but Visible
    // still reads as false.
    TFormPlacement fresh{"Other", 50, 60, 300, 200, true, wsNormal};
    LoadFormPlacement(fresh, true, true, 1024, 768);
    EXPECT_EQ(fresh.Left, 50) << "current values are the defaults";
    EXPECT_FALSE(fresh.Visible) << "no stored Visible hides the window";

    TFormPlacement minimised{"Mini", 10, 10, 100, 100, true, wsMinimized};
    SaveFormPlacement(minimised);
    // The current wsMaximized is overwritten, because a stored wsMinimized loads as wsNormal.
    TFormPlacement back{"Mini", 0, 0, 0, 0, false, wsMaximized};
    LoadFormPlacement(back, false, true, 1024, 768);
    EXPECT_EQ(back.WinState, wsNormal) << "never restored minimised";
    // 7 is not one of the window states.
    TRegistryIniFile(GetAppRegistryKey()).WriteInteger("Odd", "WinState", 7);
    TFormPlacement odd{"Odd", 0, 0, 0, 0, false, wsMaximized};
    LoadFormPlacement(odd, false, false, 1024, 768);
    EXPECT_EQ(odd.WinState, wsMaximized) << "an unknown state keeps the current one";
}

TEST(RegistryTools, FontSettings)
{
    std::unique_ptr<TFontSettings> font;
    // Given an empty pointer, LoadFontSettings creates the settings, with Arial as the name when
    // nothing is stored.
    LoadFontSettings(font, "ReportFont");
    ASSERT_TRUE(font) << "created when empty";
    EXPECT_EQ(font->Name, "Arial");
    TFontSettings f{"Courier New", 0, fsBold | fsUnderline, 12, 0x0000FF};
    SaveFontSettings(f, "ReportFont");
    // The section name matches without regard to case here too.
    LoadFontSettings(font, "reportfont");
    EXPECT_EQ(font->Name, "Courier New");
    EXPECT_EQ(font->Style, 5);
    EXPECT_EQ(font->Size, 12);
    EXPECT_EQ(font->Color, 0xFF);
    EXPECT_EQ(font->Charset, 0);
    // The stored 0x7FFF is cut to its low four bits on loading, giving 15.
    TRegistryIniFile(GetAppRegistryKey()).WriteInteger("ReportFont", "Style", 0x7FFF);
    LoadFontSettings(*font, "ReportFont");
    EXPECT_EQ(font->Style, 15) << "only the four style bits";
}

TEST(RegistryTools, RegisteredUserLooksInBothKeys)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> values;
        const char* owner;
        const char* organization;
    } cases[] = {
        {"owner under NT, organisation under the other key",
         {{"NT|RegisteredOwner", "Ann"}, {"WIN|RegisteredOrganization", "Cold Ltd"}}, "Ann", "Cold Ltd"},
        {"NT key wins", {{"NT|RegisteredOwner", "Ann"}, {"WIN|RegisteredOwner", "Bob"}}, "Ann", ""},
        {"other key only", {{"WIN|RegisteredOwner", "Bob"}}, "Bob", ""},
        {"nothing", {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto values = c.values;
        // The stub tags each lookup by whether the key path contains NT, so a single map can hold
        // answers for both keys.
        platform::SetMachineValueProvider([values](std::string_view key, std::string_view name) {
            const std::string k = (key.find("NT") != std::string_view::npos ? "NT|" : "WIN|") + std::string(name);
            const auto it = values.find(k);
            return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
        });
        std::string owner = "stale", org = "stale";
        // Both outputs are overwritten even when nothing is found, so "stale" becomes empty.
        GetRegisteredUser(owner, org);
        EXPECT_EQ(owner, c.owner);
        EXPECT_EQ(org, c.organization);
    }
    // With the provider cleared, the owner comes from the account's full name and the organisation
    // is empty.
    platform::SetMachineValueProvider(nullptr);
    std::string owner, org;
    GetRegisteredUser(owner, org);
    EXPECT_EQ(owner, platform::AccountFullName());
    EXPECT_EQ(org, "");
}

TEST(RegistryTools, CommonFilesDir)
{
    const std::string bin = platform::ExecutableDir();
    const std::string parent = std::filesystem::path(bin).parent_path().parent_path().string();
    // By default the folder is share/ under the parent of the executable's directory.
    EXPECT_EQ(GetCommonFilesDir(), parent + "/share/");
    // A provider that answers nothing makes the result fall back to /usr/share/.
    platform::SetMachineValueProvider([](std::string_view, std::string_view) { return std::nullopt; });
    EXPECT_EQ(GetCommonFilesDir(), "/usr/share/");
    platform::SetMachineValueProvider(nullptr);
}
