// The plain-text search engine: hits, case folding, whole words, tables kept across searches,
// reads that stay inside the line, agreement with a direct search on random text.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/CodeEditSearch.h"

namespace {

TCodeSearchOptions Opts(bool matchCase, bool wholeWord)
{
    TCodeSearchOptions o;
    if (matchCase) o.Include(soMatchCase);
    if (wholeWord) o.Include(soWholeWord);
    return o;
}

std::vector<int> Hits(TCodeEditSearch& s)
{
    std::vector<int> r;
    for (int i = 0; i < s.GetResultCount(); ++i) r.push_back(s.GetResult(i));
    return r;
}

std::vector<int> Find(const std::string& pattern, const std::string& line, TCodeSearchOptions options = {})
{
    TCodeEditSearch s;
    s.SetOptions(options);
    s.SetPattern(pattern);
    const int n = s.FindAll(line);
    std::vector<int> r = Hits(s);
    EXPECT_EQ(n, static_cast<int>(r.size()));
    return r;
}

// Left to right, a hit resumes the scan after its end; folding and word test as the engine
// defines them.
std::vector<int> Direct(const std::string& pattern, const std::string& text, bool matchCase, bool wholeWord)
{
    auto fold = [&](char c) {
        const auto u = static_cast<unsigned char>(c);
        return matchCase ? u : TCodeEditSearch::FoldedChar(u);
    };
    auto delim = [](char c) { return TCodeEditSearch::IsDelimiter(static_cast<unsigned char>(c)); };
    std::vector<int> r;
    const std::size_t m = pattern.size();
    std::size_t i = 0;
    while (i + m <= text.size()) {
        bool match = true;
        for (std::size_t j = 0; j < m && match; ++j) match = fold(text[i + j]) == fold(pattern[j]);
        if (match && wholeWord)
            match = (i == 0 || delim(text[i - 1])) && (i + m == text.size() || delim(text[i + m]));
        if (match) {
            r.push_back(static_cast<int>(i + 1));
            i += m;
        } else {
            ++i;
        }
    }
    return r;
}

} // namespace

TEST(CodeEditSearch, HitsNeverOverlap)
{
    struct Case {
        const char* pattern;
        const char* line;
        std::vector<int> hits;
    };
    const Case cases[] = {
        {"aa", "aaaa", {1, 3}},
        {"aa", "aaa", {1}},
        {"aa", "aaaaa", {1, 3}},
        {"a", "aaa", {1, 2, 3}},
        {"abab", "abababab", {1, 5}},
        {"aab", "aaab", {2}},
        {"aba", "ababa", {1}},
        {"10", "10 10", {1, 4}},
        {"Nom", "MetricNom=10,12", {7}},
        {"x", "", {}},
        {"long pattern", "short", {}},
        {"abc", "abc", {1}},
        {"abc", "xxabc", {3}},
        {"abc", "abcxx", {1}},
        {"bc", "abcabcab", {2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" in \"" << c.line << '"');
        EXPECT_EQ(Find(c.pattern, c.line), c.hits);
    }
}

TEST(CodeEditSearch, MatchCaseTable)
{
    struct Case {
        const char* pattern;
        std::string line;
        std::vector<int> folded;
        std::vector<int> exact;
    };
    const Case cases[] = {
        {"NOM", "nom", {1}, {}},
        {"nom", "NOM Nom nom", {1, 5, 9}, {9}},
        {"ImperialOD", "imperialod=1/4", {1}, {}},
        {"aB", "ab aB AB", {1, 4, 7}, {4}},
        // Latin-1 letters fold as that character set does.
        {"\xC4" "rger", "\xE4rger \xC4rger", {1, 7}, {7}},
        {"\xE9t\xE9", "\xC9T\xC9", {1}, {}},
        // Digits and signs have no case.
        {"1/4", "1/4", {1}, {1}},
        {"[", "[Section]", {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" in \"" << c.line << '"');
        EXPECT_EQ(Find(c.pattern, c.line, Opts(false, false)), c.folded);
        EXPECT_EQ(Find(c.pattern, c.line, Opts(true, false)), c.exact);
    }
}

TEST(CodeEditSearch, WholeWordTable)
{
    struct Case {
        const char* pattern;
        std::string line;
        std::vector<int> hits;
    };
    const Case cases[] = {
        {"Nom", "MetricNom=6,10", {}},
        {"Nom", "Nom_1=6", {}},
        {"Nom", "Nom=6", {1}},
        {"Nom", "key = Nom", {7}},
        {"Nom", "Nom", {1}},
        {"Nom", "(Nom)", {2}},
        {"Nom", "Nom1 Nom", {6}},
        {"Nom", "_Nom Nom_ Nom", {11}},
        {"10", "10,100,10", {1, 8}},
        // Latin-1 letters belong to words; a no-break space does not.
        {"Nom", "\xE9Nom Nom\xE9 Nom\xA0", {11}},
        {"a b", "a b ca b", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" in \"" << c.line << '"');
        EXPECT_EQ(Find(c.pattern, c.line, Opts(false, true)), c.hits);
        EXPECT_EQ(Find(c.pattern, c.line, Opts(true, true)), c.hits);
    }
    // Folded and whole together: only the separate word, in any case.
    EXPECT_EQ(Find("nom", "METRICNOM NOM", Opts(false, true)), (std::vector<int>{11}));
}

TEST(CodeEditSearch, OptionsThatBelongToTheWalkerLeaveTheHitsAlone)
{
    // Backwards, scope, selection and replace options are the editor's: the engine still lists
    // every hit from left to right, so a backwards walk takes them from the last.
    TCodeSearchOptions walker;
    for (TCodeSearchOption o : {soBackwards, soEntireScope, soSelectedOnly, soReplace, soReplaceAll, soPrompt})
        walker.Include(o);
    EXPECT_EQ(Find("ab", "ab xab AB", walker), (std::vector<int>{1, 5, 8}));
    EXPECT_EQ(Find("ab", "ab xab AB", walker + Opts(true, true)), (std::vector<int>{1}));
}

TEST(CodeEditSearch, ResultsLengthsAndCounter)
{
    TCodeEditSearch s;
    EXPECT_FALSE(s.Sensitive());
    EXPECT_FALSE(s.Whole());
    s.SetPattern("key");
    EXPECT_EQ(s.GetPattern(), "key");
    EXPECT_EQ(s.FindAll("key=key;key"), 3);
    EXPECT_EQ(Hits(s), (std::vector<int>{1, 5, 9}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.GetLength(i), 3);
    EXPECT_EQ(s.GetResult(-1), 0);
    EXPECT_EQ(s.GetResult(3), 0);
    EXPECT_EQ(s.HitCount(), 3);
    EXPECT_EQ(s.FindAll("a key"), 1);
    EXPECT_EQ(s.HitCount(), 4);
    EXPECT_EQ(Hits(s), (std::vector<int>{3}));
    // A line without hits empties the results.
    EXPECT_EQ(s.FindAll("nothing"), 0);
    EXPECT_EQ(s.GetResult(0), 0);
    // Setting the pattern, even the same one, restarts the counter.
    s.SetPattern("key");
    EXPECT_EQ(s.HitCount(), 0);
    EXPECT_EQ(s.Replace("key", "value"), "value");
    EXPECT_EQ(s.Replace("key", ""), "");
}

TEST(CodeEditSearch, EmptyPatternIsRefused)
{
    TCodeEditSearch s;
    try {
        s.FindAll("text");
        FAIL() << "no exception";
    } catch (const ECodeEditError& e) {
        EXPECT_STREQ(e.what(), "Pattern is empty");
    }
    s.SetPattern("x");
    EXPECT_EQ(s.FindAll("axa"), 1);
    s.SetPattern("");
    EXPECT_THROW(s.FindAll(""), ECodeEditError);
}

TEST(CodeEditSearch, TablesFollowPatternAndCaseMode)
{
    // Each change of pattern or case mode between searches must rebuild what it affects.
    TCodeEditSearch s;
    s.SetPattern("aB");
    EXPECT_EQ(s.FindAll("ab aB"), 2);
    s.SetOptions(Opts(true, false));
    EXPECT_TRUE(s.Sensitive());
    EXPECT_EQ(s.FindAll("ab aB"), 1);
    EXPECT_EQ(s.GetResult(0), 4);
    s.SetPattern("ab");
    EXPECT_EQ(s.FindAll("ab aB"), 1);
    EXPECT_EQ(s.GetResult(0), 1);
    s.SetOptions(Opts(false, false));
    EXPECT_EQ(s.FindAll("ab aB"), 2);
    // The shift of a pattern whose last letter repeats must fold too: "xAa" folded ends in two
    // equal letters.
    s.SetPattern("xAa");
    EXPECT_EQ(s.FindAll("xaa XAA xAa"), 3);
    s.SetOptions(Opts(true, false));
    EXPECT_EQ(s.FindAll("xaa XAA xAa"), 1);
    EXPECT_EQ(s.GetResult(0), 9);
}

TEST(CodeEditSearch, EveryByteValueCanBeSearched)
{
    std::string line;
    for (int c = 0; c < 256; ++c) line += static_cast<char>(c);
    for (int c = 0; c < 256; ++c) {
        const std::string pattern(1, static_cast<char>(c));
        SCOPED_TRACE(c);
        EXPECT_EQ(Find(pattern, line, Opts(true, false)), (std::vector<int>{c + 1}));
        EXPECT_EQ(Find(pattern, line, Opts(false, false)), Direct(pattern, line, false, false));
    }
    EXPECT_EQ(Find(std::string("\0\xFF", 2), std::string("a\0\xFF\0\xFF", 5), Opts(true, false)),
              (std::vector<int>{2, 4}));
}

TEST(CodeEditSearch, ReadsStayInsideTheLine)
{
    // Each text sits in a heap block of exactly its size, so a read past its end is caught
    // (under the address sanitizer) instead of finding the terminating zero of a string.
    struct Case {
        const char* pattern;
        const char* text;
        bool wholeWord;
        std::vector<int> hits;
    };
    const Case cases[] = {
        {"ab", "xab", false, {2}},
        {"ab", "xaX", false, {}},
        {"ab", "abxa", false, {1}},
        {"aa", "aaa", false, {1}},
        {"ab", "ab", true, {1}},
        {"ab", "x ab", true, {3}},
        {"ab", "x abc", true, {}},
        {"aba", "abab", false, {1}},
        {"abc", "xyzq", false, {}},
        {"q", "xyz q", true, {5}},
        {"q", "xyzq", true, {}},
        {"q", "xyzq", false, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" in \"" << c.text << '"');
        const std::size_t n = std::strlen(c.text);
        std::unique_ptr<char[]> block(new char[n]);
        std::memcpy(block.get(), c.text, n);
        TCodeEditSearch s;
        s.SetOptions(Opts(false, c.wholeWord));
        s.SetPattern(c.pattern);
        EXPECT_EQ(s.FindAllIn(std::string_view(block.get(), n)), static_cast<int>(c.hits.size()));
        EXPECT_EQ(Hits(s), c.hits);
    }
}

TEST(CodeEditSearch, AgreesWithADirectSearch)
{
    // Small alphabets make repeated letters, near misses and word edges common.
    const std::string alphabet = "aAbB_ 1=\xE4\xC4";
    std::mt19937 random(20261212);
    auto randomText = [&](int maxLength) {
        std::string t(static_cast<std::size_t>(random() % static_cast<unsigned>(maxLength + 1)), ' ');
        for (char& c : t) c = alphabet[random() % alphabet.size()];
        return t;
    };
    TCodeEditSearch s;
    for (int round = 0; round < 4000; ++round) {
        std::string pattern = randomText(4);
        if (pattern.empty()) pattern = "a";
        const std::string text = randomText(40);
        const bool matchCase = round % 2 == 0;
        const bool wholeWord = round % 4 >= 2;
        s.SetOptions(Opts(matchCase, wholeWord));
        s.SetPattern(pattern);
        s.FindAll(text);
        ASSERT_EQ(Hits(s), Direct(pattern, text, matchCase, wholeWord))
            << '"' << pattern << "\" in \"" << text << "\" case " << matchCase << " whole " << wholeWord;
    }
}
