// The highlighter base: attribute list, change notification, registry settings, assignment.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/CodeEditHighlighter.h"
#include "editor/CodeHighlighterIni.h"
#include "platform/Registry.h"

namespace {

// The smallest concrete highlighter: the whole line is one token of one attribute.
class TPlainHighlighter : public TCodeCustomHighlighter {
public:
    // Each name becomes an attribute, and FLast keeps the one registered last, which
    // TokenAttribute hands out. The change tests below rely on edits to these attributes reaching
    // the highlighter's handlers once HookAttributes has run.
    explicit TPlainHighlighter(std::vector<const char*> names = {"Text"})
    {
        // RegisterAttribute files attributes by name, so FLast need not be the highest index. A
        // second name that differs only in case throws EStringListError, as the name-order test
        // shows.
        for (const char* n : names) FLast = RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>(n));
        HookAttributes();
    }
    TCodeHighlighterAttributes* RoleAttribute(int) const override { return nullptr; }
    bool EndOfLine() const override { return FDone; }
    std::string_view TokenText() const override { return FLine; }
    // After NextToken the token attribute is null, the same end-of-line answer that the INI
    // scanner tests expect.
    TCodeHighlighterAttributes* TokenAttribute() const override { return FDone ? nullptr : FLast; }
    int TokenKind() const override { return 0; }
    int TokenStart() const override { return 0; }
    void NextToken() override { FDone = true; }
    void StartLine(std::string_view Text, int) override
    {
        FLine = Text;
        // An empty line starts at its end, so scanning it yields no token; any other line is one
        // token until NextToken.
        FDone = Text.empty();
    }

private:
    std::string_view FLine;
    bool FDone = true;
    TCodeHighlighterAttributes* FLast = nullptr;
};

// Counts notices and remembers the last sender.
struct Listener : TObject {
    int count = 0;
    TObject* last = nullptr;
    // Used as a change or free-notification handler: count is how many notices arrived and last is
    // the sender of the latest one.
    void Changed(TObject* sender)
    {
        ++count;
        last = sender;
    }
};

} // namespace

TEST(HighlighterBase, Defaults)
{
    TPlainHighlighter h;
    EXPECT_EQ(h.LanguageLabel(), "<Unknown>");
    EXPECT_TRUE(h.Enabled());
    EXPECT_EQ(h.DefaultFilter(), "");
    EXPECT_EQ(h.SampleText(), "");
    EXPECT_TRUE(h.FilterStored());
    EXPECT_EQ(h.Capabilities().ToBits(), 2);
    EXPECT_FALSE(h.IsKeywordText("x"));
    // The base has no user settings: ApplyUserSetting fails, and ListUserSettings empties the list
    // it is given rather than leaving the "a" in it.
    EXPECT_FALSE(h.ApplyUserSetting(0));
    std::vector<std::string> list{"a"};
    h.ListUserSettings(list);
    EXPECT_TRUE(list.empty());

    const TCodeCharSet breaks = h.WordBreakChars();
    // The 22 characters listed below make up the whole set, and the blank is not among them.
    EXPECT_EQ(breaks.count(), 22u);
    for (char c : std::string("\"!'()*+,-./:;=?[\\]^{|}")) EXPECT_TRUE(breaks.test(static_cast<unsigned char>(c))) << c;
    EXPECT_FALSE(breaks.test(static_cast<unsigned char>(' ')));
    const TCodeCharSet id = h.IdentifierChars();
    // 223 codes, with 32 out and 33 and 255 in, is exactly the range 33..255, so the break
    // characters above count as identifier characters too.
    EXPECT_EQ(id.count(), 223u);
    EXPECT_FALSE(id.test(32));
    EXPECT_TRUE(id.test(33));
    EXPECT_TRUE(id.test(255));
}

TEST(HighlighterBase, AttributesAreKeptInNameOrderAndNamesAreUnique)
{
    // Given in the order Zeta, alpha, Mid, the attributes come back sorted without regard to case;
    // in plain byte order the capitalised names would come before "alpha".
    TPlainHighlighter h({"Zeta", "alpha", "Mid"});
    ASSERT_EQ(h.AttributeCount(), 3);
    EXPECT_EQ(h.Attribute(0)->Name(), "alpha");
    EXPECT_EQ(h.Attribute(1)->Name(), "Mid");
    EXPECT_EQ(h.Attribute(2)->Name(), "Zeta");
    // An index outside 0..AttributeCount-1 gives null instead of throwing.
    EXPECT_EQ(h.Attribute(-1), nullptr);
    EXPECT_EQ(h.Attribute(3), nullptr);
    EXPECT_THROW(TPlainHighlighter({"Key", "KEY"}), EStringListError);
}

TEST(HighlighterBase, ChangesReachEveryHookedEditorOnceAndWaitDuringUpdates)
{
    TPlainHighlighter h;
    Listener a, b;
    h.AddChangeHandler({&a, &Listener::Changed});
    h.AddChangeHandler({&b, &Listener::Changed});
    TCodeHighlighterAttributes* attr = h.Attribute(0);

    // Each hooked handler gets one notice per actual change, with the changed attribute as sender;
    // setting the same value again sends nothing.
    attr->SetForeground(clRed);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(b.count, 1);
    EXPECT_EQ(a.last, attr);
    attr->SetForeground(clRed); // no change, no notice
    EXPECT_EQ(a.count, 1);

    // Updates nest: three changes made inside two BeginUpdate calls send nothing until the outer
    // EndUpdate, then a single notice whose sender is null rather than an attribute.
    h.BeginUpdate();
    h.BeginUpdate();
    attr->SetBackground(clBlue);
    attr->SetStyle({fsBold, fsUnderline});
    h.EndUpdate();
    EXPECT_EQ(a.count, 1);
    h.EndUpdate();
    EXPECT_EQ(a.count, 2);
    EXPECT_EQ(a.last, nullptr);
    h.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(a.count, 2);

    // Enabled notifies only when its value changes.
    h.SetEnabled(false);
    EXPECT_EQ(a.count, 3);
    h.SetEnabled(false);
    EXPECT_EQ(a.count, 3);

    h.RemoveChangeHandler({&b, &Listener::Changed});
    // After b is removed only a hears this change. 2 gives italic alone, in the same scheme where
    // 5 is bold plus underline and 15 is all four styles.
    attr->SetIntegerStyle(2);
    EXPECT_EQ(attr->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(a.count, 4);
    EXPECT_EQ(b.count, 3);

    // While stored settings load, nothing is reported until Loaded.
    h.BeginLoading();
    attr->SetForeground(clLime);
    EXPECT_EQ(a.count, 4);
    h.Loaded();
    EXPECT_EQ(a.count, 5);
}

TEST(HighlighterBase, HoldersHearOfTheEnd)
{
    Listener holder;
    {
        TPlainHighlighter h;
        // Registering the same handler twice still gives one call when the highlighter is
        // destroyed at the end of the block.
        h.FreeNotification({&holder, &Listener::Changed});
        h.FreeNotification({&holder, &Listener::Changed}); // once is enough
        EXPECT_EQ(holder.count, 0);
    }
    EXPECT_EQ(holder.count, 1);
    Listener gone;
    {
        TPlainHighlighter h;
        h.FreeNotification({&gone, &Listener::Changed});
        // A notification removed before destruction is never called.
        h.RemoveFreeNotification({&gone, &Listener::Changed});
    }
    EXPECT_EQ(gone.count, 0);
}

TEST(HighlighterAttributes, IntegerStyleAndCopy)
{
    TCodeHighlighterAttributes a("A"), b("B");
    int notices = 0;
    b.OnChange = [&](TObject*) { ++notices; };
    a.SetStyle({fsBold, fsItalic, fsUnderline, fsStrikeOut});
    EXPECT_EQ(a.IntegerStyle(), 15);
    a.SetIntegerStyle(5);
    EXPECT_EQ(a.Style(), (TFontStyles{fsBold, fsUnderline}));
    a.SetForeground(clRed);
    a.SetBackground(clYellow);
    // Copying colours and style sends one notice when something differs and none when b already
    // matches a; Assign then copies the name as well.
    b.CopyColorsAndStyle(a);
    EXPECT_EQ(notices, 1);
    b.CopyColorsAndStyle(a);
    EXPECT_EQ(notices, 1);
    b.Assign(a);
    EXPECT_EQ(b.Name(), "A");
    EXPECT_EQ(b.Foreground(), clRed);
    EXPECT_EQ(b.Background(), clYellow);
}

TEST(HighlighterBase, AssignCopiesSameNamedAttributesAndSettings)
{
    TCodeIniHighlighter src, dst;
    src.KeyAttri()->SetForeground(clNavy);
    src.SetBreakCharacters(MakeCharSet(" "));
    src.SetDefaultFilter("X|*.x");
    src.SetEnabled(false);
    TPlainHighlighter other({"Key", "Unrelated"});
    other.Attribute(0)->SetForeground(clPurple);

    // From a highlighter of the same kind, Assign copies the attributes together with the break
    // characters, the filter and Enabled.
    dst.Assign(src);
    EXPECT_EQ(dst.KeyAttri()->Foreground(), clNavy);
    EXPECT_EQ(dst.WordBreakChars(), MakeCharSet(" "));
    EXPECT_EQ(dst.DefaultFilter(), "X|*.x");
    EXPECT_FALSE(dst.Enabled());

    // From another kind only attributes with matching names are copied: Comment keeps its
    // construction colour, while Enabled is still taken from the source, which is enabled.
    dst.Assign(other); // only "Key" matches by name
    EXPECT_EQ(dst.KeyAttri()->Foreground(), clPurple);
    EXPECT_EQ(dst.CommentAttri()->Foreground(), clGreen);
    EXPECT_TRUE(dst.Enabled());
}

TEST(HighlighterRegistry, SaveAndLoadRoundTrip)
{
    const std::string key = "Software\\Morvane\\Vantrel\\Highlighters\\INI";
    TCodeIniHighlighter saved;
    saved.CommentAttri()->SetForeground(clRed);
    saved.SectionAttri()->SetBackground(clWindow);
    saved.StringAttri()->SetStyle({fsUnderline, fsStrikeOut});
    // Only changed values are set; the comment's style stays at its construction value and must
    // survive the round trip.
    ASSERT_TRUE(saved.SaveRegistrySettings(key));

    TCodeIniHighlighter loaded;
    ASSERT_TRUE(loaded.LoadRegistrySettings(key));
    EXPECT_EQ(loaded.CommentAttri()->Foreground(), clRed);
    EXPECT_EQ(loaded.CommentAttri()->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(loaded.SectionAttri()->Background(), clWindow);
    EXPECT_EQ(loaded.StringAttri()->Style(), (TFontStyles{fsUnderline, fsStrikeOut}));

    EXPECT_FALSE(loaded.LoadRegistrySettings("Software\\Morvane\\Vantrel\\Highlighters\\Missing"));
}

TEST(HighlighterRegistry, AMissingAttributeFailsTheWholeButTheOthersLoad)
{
    const std::string key = "Software\\Morvane\\Vantrel\\Partial";
    platform::RegistryKey store(key);
    ASSERT_TRUE(store.Write("Comment", "Foreground", "255"));
    ASSERT_TRUE(store.Write("Key", "Style", "1"));
    ASSERT_TRUE(store.Write("Key", "Background", "not a number"));
    TCodeIniHighlighter h;
    // The load reports failure, yet the values it could read are applied; the comment's unwritten
    // style and the key's unreadable background stay as they were.
    EXPECT_FALSE(h.LoadRegistrySettings(key));
    EXPECT_EQ(h.CommentAttri()->Foreground(), clRed);
    EXPECT_EQ(h.CommentAttri()->Style(), TFontStyles{fsItalic}); // kept
    EXPECT_EQ(h.KeyAttri()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(h.KeyAttri()->Background(), clNone); // unreadable value kept as it was
}

TEST(HighlighterRegistry, ImportColorSchemeOfBothLayouts)
{
    const std::string key = "Software\\Other\\Editor\\Colors";
    // Old layout: a value named after the attribute under the key.
    platform::RegistryKey parent("Software\\Other\\Editor");
    ASSERT_TRUE(parent.Write("Colors", "Comment", "x,y,BI,0,1,9,3"));
    ASSERT_TRUE(parent.Write("Colors", "Bad", "x,y,B,0,0,16,3"));
    TCodeHighlighterAttributes a("Comment");
    int notices = 0;
    a.OnChange = [&](TObject*) { ++notices; };
    // In the old layout, one comma-separated value per attribute sets foreground, background and
    // style at once, and the three changes reach OnChange as a single notice.
    ASSERT_TRUE(a.ImportColorScheme(key, "Comment", true));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(a.Foreground(), clRed);
    EXPECT_EQ(a.Background(), clWindow);
    EXPECT_EQ(a.Style(), (TFontStyles{fsBold, fsItalic}));
    // An entry whose fields cannot be used and an absent entry both return false, and both leave
    // the attribute as the first import set it.
    EXPECT_FALSE(a.ImportColorScheme(key, "Bad", true));
    EXPECT_FALSE(a.ImportColorScheme(key, "Missing", true));
    EXPECT_EQ(a.Foreground(), clRed);

    // New layout: a subkey per attribute.
    platform::RegistryKey store(key);
    // In the new layout each property is its own value, and colours are accepted both as names and
    // as numbers.
    ASSERT_TRUE(store.Write("Key", "Foreground Color New", "clNavy"));
    ASSERT_TRUE(store.Write("Key", "Background Color", "14"));
    ASSERT_TRUE(store.Write("Key", "Bold", "FALSE"));
    ASSERT_TRUE(store.Write("Key", "Italic", "0"));
    ASSERT_TRUE(store.Write("Key", "Underline", "True"));
    ASSERT_TRUE(store.Write("Key", "Default Foreground", "0"));
    ASSERT_TRUE(store.Write("Key", "Default Background", "0"));
    TCodeHighlighterAttributes k("Key");
    ASSERT_TRUE(k.ImportColorScheme(key, "Key", false));
    EXPECT_EQ(k.Foreground(), clNavy);
    EXPECT_EQ(k.Background(), clAqua);
    EXPECT_EQ(k.Style(), TFontStyles{fsUnderline});

    // With Default Foreground set to 1, the written colour is ignored and the foreground becomes
    // clWindowText.
    ASSERT_TRUE(store.Write("Key", "Default Foreground", "1"));
    ASSERT_TRUE(store.Write("Key", "Foreground Color New", "$0000FF"));
    ASSERT_TRUE(k.ImportColorScheme(key, "Key", false));
    EXPECT_EQ(k.Foreground(), clWindowText);

    // "FALSE" counts in any case; other texts but "0" are true.
    const struct {
        const char* text;
        bool bold;
    } flags[] = {{"FALSE", false}, {"false", false}, {"False", false}, {"0", false},
                 {"TRUE", true},   {"1", true},      {"no", true},     {"FALSEX", true}};
    for (const auto& f : flags) {
        SCOPED_TRACE(f.text);
        ASSERT_TRUE(store.Write("Key", "Bold", f.text));
        ASSERT_TRUE(k.ImportColorScheme(key, "Key", false));
        EXPECT_EQ(k.Style().Contains(fsBold), f.bold);
    }

    // One missing value: nothing changes.
    ASSERT_TRUE(store.DeleteValue("Key", "Italic"));
    k.SetForeground(clLime);
    // With one value missing, the import fails as a whole and the foreground set just before is
    // kept. This differs from LoadRegistrySettings, which applies what it can read.
    EXPECT_FALSE(k.ImportColorScheme(key, "Key", false));
    EXPECT_EQ(k.Foreground(), clLime);
}
