// Tokens of INI lines and the INI highlighter's attributes.
#include <gtest/gtest.h>

#include "editor/CodeHighlighterIni.h"

namespace {

struct Tok {
    int kind;
    std::string text;
    // Tokens are compared by kind and text only; positions are checked inside Tokens.
    bool operator==(const Tok& o) const { return kind == o.kind && text == o.text; }
};

// Lets gtest print a Tok in failure messages.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "(" << t.kind << " \"" << t.text << "\")"; }

// Every token of the line; checks on the way that tokens are contiguous and cover the line.
std::vector<Tok> Tokens(TCodeIniHighlighter& h, std::string_view line)
{
    std::vector<Tok> tokens;
    h.StartLine(line, 0);
    // Holds the sum of the lengths of the tokens seen so far. Each TokenStart must equal it, so
    // tokens neither overlap nor leave gaps, and at the end it must equal the line length.
    std::size_t expectedStart = 0;
    while (!h.EndOfLine()) {
        EXPECT_EQ(h.TokenStart(), static_cast<int>(expectedStart));
        EXPECT_FALSE(h.TokenText().empty());
        expectedStart += h.TokenText().size();
        tokens.push_back({h.TokenKind(), std::string(h.TokenText())});
        h.NextToken();
        // A line of n bytes holds at most n non-empty tokens, so more than that means the scanner
        // no longer advances.
        if (tokens.size() > line.size()) break; // no progress: fail below instead of hanging
    }
    EXPECT_EQ(expectedStart, line.size());
    EXPECT_EQ(h.TokenAttribute(), nullptr);
    EXPECT_EQ(h.TokenKind(), tkNull);
    return tokens;
}

} // namespace

TEST(IniHighlighter, TokensOfLines)
{
    using namespace std::string_literals;
    // The table pins down these rules. A key is only the text before '=' at the very start of the
    // line, and a blank before '=' stays in it. ';' opens a comment only as the first character. A
    // section runs from '[' at the start to ']' or the end of the line. A string ends at the next
    // matching quote or at the line end, so a doubled quote closes one string and opens another.
    struct Case {
        std::string line;
        std::vector<Tok> tokens;
    } cases[] = {
        {"Key = v", {{tkKey, "Key "}, {tkSymbol, "="}, {tkSpace, " "}, {tkText, "v"}}},
        {"Key=value", {{tkKey, "Key"}, {tkSymbol, "="}, {tkText, "value"}}},
        {"  Key=1.5e3", {{tkSpace, "  "}, {tkText, "Key"}, {tkSymbol, "="}, {tkNumber, "1.5e3"}}},
        {"[Section]", {{tkSection, "[Section]"}}},
        {"[Copper tubes] x", {{tkSection, "[Copper tubes]"}, {tkSpace, " "}, {tkText, "x"}}},
        {"[Section", {{tkSection, "[Section"}}},
        {"[", {{tkSection, "["}}},
        {"a=[b]", {{tkKey, "a"}, {tkSymbol, "="}, {tkText, "["}, {tkText, "b"}, {tkText, "]"}}},
        {"; comment = \"x\"", {{tkComment, "; comment = \"x\""}}},
        {" ; one two three",
         {{tkSpace, " "}, {tkText, ";"}, {tkSpace, " "}, {tkText, "one"}, {tkSpace, " "}, {tkText, "two"},
          {tkSpace, " "}, {tkText, "three"}}},
        {"", {}},
        {"Name=\"a;b\"", {{tkKey, "Name"}, {tkSymbol, "="}, {tkString, "\"a;b\""}}},
        {"x=\"open", {{tkKey, "x"}, {tkSymbol, "="}, {tkString, "\"open"}}},
        {"k='it''s'", {{tkKey, "k"}, {tkSymbol, "="}, {tkString, "'it'"}, {tkString, "'s'"}}},
        {"k=\"\"\"abc\"\"\"", {{tkKey, "k"}, {tkSymbol, "="}, {tkString, "\"\"\"abc\""}, {tkString, "\"\""}}},
        {"k=\"\"", {{tkKey, "k"}, {tkSymbol, "="}, {tkString, "\"\""}}},
        {"=x", {{tkSymbol, "="}, {tkText, "x"}}},
        {"a=12ab", {{tkKey, "a"}, {tkSymbol, "="}, {tkText, "12ab"}}},
        // A text token takes the letters and digits that follow its first character.
        {"a=12.5,3", {{tkKey, "a"}, {tkSymbol, "="}, {tkNumber, "12.5"}, {tkText, ",3"}}},
        {"12=x", {{tkKey, "12"}, {tkSymbol, "="}, {tkText, "x"}}},
        {"MetricOD=6.35, 9.52", {{tkKey, "MetricOD"}, {tkSymbol, "="}, {tkNumber, "6.35"}, {tkText, ","}, {tkSpace, " "}, {tkNumber, "9.52"}}},
        {"\tKey", {{tkSpace, "\t"}, {tkText, "Key"}}},
        {"a=b\r\n", {{tkKey, "a"}, {tkSymbol, "="}, {tkText, "b"}, {tkSpace, "\r\n"}}},
        {"a=b\rc", {{tkKey, "a"}, {tkSymbol, "="}, {tkText, "b"}, {tkSpace, "\r"}, {tkText, "c"}}},
        {"\xE9t\xE9=1", {{tkKey, "\xE9t\xE9"}, {tkSymbol, "="}, {tkNumber, "1"}}},
        // A NUL byte is a character like others: it does not end the line.
        {"Key=a\0b c"s, {{tkKey, "Key"}, {tkSymbol, "="}, {tkText, "a"}, {tkSpace, "\0"s}, {tkText, "b"}, {tkSpace, " "}, {tkText, "c"}}},
        {"\0Key=1"s, {{tkSpace, "\0"s}, {tkText, "Key"}, {tkSymbol, "="}, {tkNumber, "1"}}},
        {"[Sec\0tion] x"s, {{tkSection, "[Sec\0tion]"s}, {tkSpace, " "}, {tkText, "x"}}},
        {"; note\0hidden"s, {{tkComment, "; note\0hidden"s}}},
        {"k=\"a\0b\""s, {{tkKey, "k"}, {tkSymbol, "="}, {tkString, "\"a\0b\""s}}},
        {"Ke\0y=1"s, {{tkKey, "Ke\0y"s}, {tkSymbol, "="}, {tkNumber, "1"}}},
    };
    // One highlighter serves all cases, so each StartLine must clear whatever the previous line
    // left behind.
    TCodeIniHighlighter h;
    // Numbers may have a decimal point and an exponent, as in 1.5e3, but digits followed by
    // letters are text. CR, LF, tab and NUL are space tokens, and bytes above 127 may form a key.
    for (const Case& c : cases) {
        // PrintToString escapes NUL and control bytes, so a failing case can be read.
        SCOPED_TRACE(testing::PrintToString(c.line));
        EXPECT_EQ(Tokens(h, c.line), c.tokens);
    }
}

TEST(IniHighlighter, EachKindHasItsAttribute)
{
    TCodeIniHighlighter h;
    struct Case {
        const char* line;
        int skip; // tokens to step over
        TCodeHighlighterAttributes* attr;
    } cases[] = {
        {"; c", 0, h.CommentAttri()}, {"[S]", 0, h.SectionAttri()}, {"K=v", 0, h.KeyAttri()},
        {"K=v", 1, h.SymbolAttri()},  {"K=v", 2, h.TextAttri()},    {"K=1", 2, h.NumberAttri()},
        {" K", 0, h.SpaceAttri()},    {"K=\"s\"", 2, h.StringAttri()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        h.StartLine(c.line, 0);
        // Steps over skip tokens, so for "K=v" a skip of 2 lands on the value v.
        for (int i = 0; i < c.skip; ++i) h.NextToken();
        EXPECT_EQ(h.TokenAttribute(), c.attr);
    }
    // An empty line is at its end at once and has no attribute.
    h.StartLine("", 0);
    EXPECT_TRUE(h.EndOfLine());
    EXPECT_EQ(h.TokenAttribute(), nullptr);
}

TEST(IniHighlighter, AttributesNamesAndDefaults)
{
    TCodeIniHighlighter h;
    ASSERT_EQ(h.AttributeCount(), 8);
    // Attribute indexes follow name order, not the order of the accessors.
    const char* sorted[] = {"Comment", "Key", "Number", "Section", "Space", "String", "Symbol", "Text"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h.Attribute(i)->Name(), sorted[i]);
    EXPECT_EQ(h.Attribute(-1), nullptr);
    EXPECT_EQ(h.Attribute(8), nullptr);

    EXPECT_EQ(h.CommentAttri()->Foreground(), 32768);
    EXPECT_EQ(h.CommentAttri()->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(h.CommentAttri()->Background(), clNone);
    EXPECT_EQ(h.SectionAttri()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(h.SectionAttri()->Foreground(), clNone);
    for (auto* a : {h.TextAttri(), h.KeyAttri(), h.NumberAttri(), h.SpaceAttri(), h.StringAttri(), h.SymbolAttri()}) {
        SCOPED_TRACE(a->Name());
        EXPECT_EQ(a->Foreground(), clNone);
        EXPECT_EQ(a->Background(), clNone);
        EXPECT_TRUE(a->Style().Empty());
    }
    // Construction's values are the defaults: nothing to store.
    for (int i = 0; i < 8; ++i) {
        // Stored means different from the construction value: setting the comment back to its
        // construction colour clGreen makes it unstored again.
        EXPECT_FALSE(h.Attribute(i)->ForegroundStored());
        EXPECT_FALSE(h.Attribute(i)->BackgroundStored());
        EXPECT_FALSE(h.Attribute(i)->StyleStored());
    }
    h.CommentAttri()->SetForeground(clRed);
    EXPECT_TRUE(h.CommentAttri()->ForegroundStored());
    EXPECT_FALSE(h.CommentAttri()->StyleStored());
    h.CommentAttri()->SetForeground(clGreen);
    EXPECT_FALSE(h.CommentAttri()->ForegroundStored());
}

TEST(IniHighlighter, RolesLanguageAndFilter)
{
    TCodeIniHighlighter h;
    // Roles map onto INI kinds: the keyword role gives the key attribute, the identifier role
    // gives none, and numbers outside the defined roles give null.
    EXPECT_EQ(h.RoleAttribute(CODE_ATTRI_COMMENT), h.CommentAttri());
    EXPECT_EQ(h.RoleAttribute(CODE_ATTRI_IDENTIFIER), nullptr);
    EXPECT_EQ(h.RoleAttribute(CODE_ATTRI_KEYWORD), h.KeyAttri());
    EXPECT_EQ(h.RoleAttribute(CODE_ATTRI_STRING), h.StringAttri());
    EXPECT_EQ(h.RoleAttribute(CODE_ATTRI_WHITESPACE), h.SpaceAttri());
    EXPECT_EQ(h.RoleAttribute(CODE_ATTRI_SYMBOL), h.SymbolAttri());
    EXPECT_EQ(h.RoleAttribute(6), nullptr);
    EXPECT_EQ(h.RoleAttribute(-1), nullptr);

    EXPECT_EQ(h.LanguageLabel(), "INI");
    EXPECT_EQ(h.DefaultFilter(), "INI Files (*.ini)|*.ini");
    // FilterStored is false while the filter equals the built-in one, and true once it differs.
    EXPECT_FALSE(h.FilterStored());
    h.SetDefaultFilter("All (*.*)|*.*");
    EXPECT_TRUE(h.FilterStored());
    EXPECT_EQ(h.SampleText(), "; Syntax highlighting\r\n[Section]\r\nKey=value\r\nString=\"Arial\"\r\nNumber=123456");
    EXPECT_EQ(h.RangeState(), 0u);

    const TCodeCharSet id = h.IdentifierChars();
    // The count is written as underscore, ten digits, 52 ASCII letters and 62 codes above 127; 192
    // is in, while 215, 247 and 191 are out.
    EXPECT_EQ(id.count(), 1u + 10 + 52 + 62);
    EXPECT_TRUE(id.test('_'));
    EXPECT_TRUE(id.test(192));
    EXPECT_FALSE(id.test(215));
    EXPECT_FALSE(id.test(247));
    EXPECT_FALSE(id.test('-'));
    EXPECT_FALSE(id.test(191));
}

TEST(IniHighlighter, KeepsNoStateBetweenLines)
{
    TCodeIniHighlighter h;
    // An unclosed string or section does not reach into the next line.
    h.StartLine("x=\"open", 0);
    // Scanning the rest of a line with an unclosed string leaves range state 0, and the next line
    // tokenizes as if it were scanned alone.
    h.NextToEndOfLine();
    EXPECT_EQ(h.RangeState(), 0u);
    EXPECT_EQ(Tokens(h, "k=1"), (std::vector<Tok>{{tkKey, "k"}, {tkSymbol, "="}, {tkNumber, "1"}}));
}

TEST(IniHighlighter, EditorWindowColoursTakeTheDecimalStringColour)
{
    TCodeIniHighlighter h;
    int notices = 0;
    TObject token;
    h.AddChangeHandler({&token, &token, [&](TObject*) { ++notices; }});
    ApplyIniEditorColors(h);
    // All the colour changes arrive as a single notice.
    EXPECT_EQ(notices, 1);
    // 0xAA7300 and 11170560 are the same value, written in hex and in decimal.
    EXPECT_EQ(h.StringAttri()->Foreground(), 0xAA7300);
    EXPECT_EQ(h.StringAttri()->Foreground(), 11170560);
    EXPECT_EQ(h.SectionAttri()->Background(), 0xFF8000);
    EXPECT_EQ(h.SectionAttri()->Foreground(), clWhite);
    // The section's bold construction style is cleared.
    EXPECT_TRUE(h.SectionAttri()->Style().Empty());
    EXPECT_EQ(h.KeyAttri()->Foreground(), clMaroon);
}

TEST(IniHighlighter, RegisteredAsPlaceableClass)
{
    TCodeIniHighlighter keepLinked;
    const auto& classes = GetPlaceableHighlighters();
    int found = 0;
    // Exactly one entry must carry the class name, and the factory it holds must build an INI
    // highlighter.
    for (const auto& c : classes)
        if (c.ClassName == "TCodeIniHighlighter") {
            ++found;
            EXPECT_EQ(c.Create()->LanguageLabel(), "INI");
        }
    EXPECT_EQ(found, 1);
    // Registering a class already on the list leaves the list's size unchanged.
    RegisterHighlighterClass({"TCodeIniHighlighter", [] { return std::make_unique<TCodeIniHighlighter>(); }});
    EXPECT_EQ(GetPlaceableHighlighters().size(), classes.size());
}

// A scan resumed at a token start gives the tokens of a whole scan from there on, and where a
// token ends does not depend on the text after the character that follows it: what lets a long
// line be scanned again only from shortly before a change.
TEST(IniHighlighter, ResumingAtATokenGivesTheWholeScansTokens)
{
    using namespace std::string_literals;
    const std::string lines[] = {
        "Key = v",   "  Key=1.5e3,\t3.5 ",   "[Copper tubes] x",   " ; one two",        "Name=\"a;b\" 'it''s'",
        "k=\"\"\"abc\"\"\" 12ab", "a=12.5,3 9.52e", "a=b\rc\r\nd", "Key=a\0b c"s, "=x[y]z;w",
    };
    // Characters appended after a token's following character; each could extend or end a token if
    // the scanner looked further ahead.
    const std::string tails[] = {"", "x", "1", "\"", "'", " ", "\t", "=", "[", ";", "\r", "\n", "]", "."};
    TCodeIniHighlighter h;
    ASSERT_TRUE(h.CanResumeInLine());
    for (const std::string& line : lines) {
        SCOPED_TRACE(testing::PrintToString(line));
        struct Run {
            int start;
            Tok tok;
        };
        // Scans text from position from, either with a fresh StartLine or by resuming at that
        // offset, and records the start, kind and text of every token.
        auto scan = [&](std::string_view text, int from) {
            std::vector<Run> runs;
            if (from == 0)
                h.StartLine(text, 1);
            else
                h.ResumeLine(text, 1, from, 0);
            for (; !h.EndOfLine(); h.NextToken()) runs.push_back({h.TokenStart(), {h.TokenKind(), std::string(h.TokenText())}});
            return runs;
        };
        const std::vector<Run> whole = scan(line, 0);
        // Resuming at the start of token i must give tokens i to the end, with the same starts,
        // kinds and texts.
        for (std::size_t i = 1; i < whole.size(); ++i) {
            const std::vector<Run> resumed = scan(line, whole[i].start);
            ASSERT_EQ(resumed.size(), whole.size() - i) << "from " << whole[i].start;
            for (std::size_t k = 0; k < resumed.size(); ++k) {
                EXPECT_EQ(resumed[k].start, whole[i + k].start);
                EXPECT_EQ(resumed[k].tok, whole[i + k].tok);
            }
        }
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // For example, in "Key = v" the token "=" starts at 4 and ends at 5. The line is cut
            // after the blank at 5 and each tail is added. The tokens up to "=" must come out
            // unchanged, so no token looks more than one character past its end.
            const std::size_t end = static_cast<std::size_t>(whole[i].start) + whole[i].tok.text.size();
            // The last token has no following character to keep, so it is skipped.
            if (end >= line.size()) continue;
            for (const std::string& tail : tails) {
                const std::vector<Run> other = scan(line.substr(0, end + 1) + tail, 0);
                ASSERT_GT(other.size(), i) << "tail " << testing::PrintToString(tail);
                for (std::size_t k = 0; k <= i; ++k) EXPECT_EQ(other[k].tok, whole[k].tok) << "tail " << testing::PrintToString(tail);
            }
        }
    }
}
