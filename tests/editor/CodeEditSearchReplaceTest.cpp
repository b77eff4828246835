// The editor control's search and replace over the plain-text engine: scopes, directions,
// the hit shown first, prompting, replace-all as one undo step, refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/CodeEditSearch.h"
#include "tests/editor/CodeEditCommandTestHost.h"

namespace {

using TLines = std::vector<std::string>;

struct TSearchEdit : TCommandTestEdit {
    TCodeEditSearch Engine;
    explicit TSearchEdit(const TLines& Text)
    {
        SetSearchEngine(&Engine);
        SetText(Text);
    }
    // The selection as (begin char, begin line, end char, end line).
    std::vector<int> Sel() const
    {
        const TBufferCoord b = BlockBegin(), e = BlockEnd();
        return {b.Char, b.Line, e.Char, e.Line};
    }
};

TCodeSearchOptions Opt(std::initializer_list<TCodeSearchOption> o)
{
    TCodeSearchOptions s;
    for (TCodeSearchOption x : o) s.Include(x);
    return s;
}

} // namespace

TEST(SearchReplace, FindingSelectsEachHitInTurnWithoutOverlap)
{
    TSearchEdit e({"aaaa"});
    EXPECT_EQ(e.SearchReplace("aa", "aa", {}), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{1, 1, 3, 1}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 1));
    EXPECT_EQ(e.SearchReplace("aa", "aa", {}), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{3, 1, 5, 1}));
    // Nothing further: the result is 0 and caret and selection stay.
    EXPECT_EQ(e.SearchReplace("aa", "aa", {}), 0);
    EXPECT_EQ(e.Sel(), (std::vector<int>{3, 1, 5, 1}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(5, 1));
}

TEST(SearchReplace, ScopeStartsAtTheCaretUnlessEntireScope)
{
    TSearchEdit e({"key here key", "key"});
    e.SetCaretXY(BufferCoord(3, 1));
    EXPECT_EQ(e.SearchReplace("key", "", {}), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{10, 1, 13, 1}));
    e.SetCaretXY(BufferCoord(3, 2));
    EXPECT_EQ(e.SearchReplace("key", "", {}), 0);
    EXPECT_EQ(e.SearchReplace("key", "", Opt({soEntireScope})), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{1, 1, 4, 1}));
}

TEST(SearchReplace, BackwardsLeavesTheCaretAtTheHitsStart)
{
    TSearchEdit e({"ab ab", "ab"});
    e.SetCaretXY(BufferCoord(3, 2));
    const auto back = Opt({soBackwards});
    EXPECT_EQ(e.SearchReplace("ab", "", back), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{1, 2, 3, 2}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 2));
    EXPECT_EQ(e.SearchReplace("ab", "", back), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{4, 1, 6, 1}));
    EXPECT_EQ(e.SearchReplace("ab", "", back), 1);
    EXPECT_EQ(e.Sel(), (std::vector<int>{1, 1, 3, 1}));
    EXPECT_EQ(e.SearchReplace("ab", "", back), 0);
}

TEST(SearchReplace, ReplaceAllIsOneUndoStep)
{
    struct TCase {
        TLines Text;
        std::string Search, Replace;
        TCodeSearchOptions Options;
        TLines After;
        int Hits;
    };
    const auto all = Opt({soReplaceAll, soEntireScope});
    const TCase cases[] = {
        {{"aaa"}, "a", "aa", all, {"aaaaaa"}, 3},
        {{"10 10"}, "10", "100", all, {"100 100"}, 2},
        {{"10 10"}, "10", "100", Opt({soReplaceAll, soEntireScope, soBackwards}), {"100 100"}, 2},
        {{"Nom MetricNom Nom_1 Nom=", "nom"}, "Nom", "X", Opt({soReplaceAll, soEntireScope, soWholeWord}),
         {"X MetricNom Nom_1 X=", "X"}, 3},
        {{"Nom nom", "NOM"}, "nom", "x", Opt({soReplaceAll, soEntireScope, soMatchCase}), {"Nom x", "NOM"}, 1},
        {{"abcabc", "", "xabc"}, "abc", "", all, {"", "", "x"}, 3},
        {{"no hit"}, "zz", "y", all, {"no hit"}, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Search + " -> " + c.Replace);
        TSearchEdit e(c.Text);
        EXPECT_EQ(e.SearchReplace(c.Search, c.Replace, c.Options), c.Hits);
        EXPECT_EQ(e.LinesOf(), c.After);
        EXPECT_EQ(e.Modified(), c.Hits > 0);
        e.Undo();
        EXPECT_EQ(e.LinesOf(), c.Text);
        e.Redo();
        EXPECT_EQ(e.LinesOf(), c.After);
    }
}

TEST(SearchReplace, HitsBeyondTheScrollWidthAreUndoneAndRedoneExactly)
{
    // A line longer than the columns the caret may reach (the INI editor scrolls past line ends
    // up to the scroll width): a replace-all there is undone to the very text it changed.
    const std::string longLine = std::string(1100, 'a') + "=xyz,xyz";
    for (const bool pastEol : {true, false}) {
        SCOPED_TRACE(pastEol ? "past line ends" : "within lines");
        TSearchEdit e({"xyz", longLine, "b"});
        e.Option(eoScrollPastEol, pastEol);
        ASSERT_EQ(e.MaxScrollWidth(), 1024);
        EXPECT_EQ(e.SearchReplace("xyz", "Q", Opt({soReplaceAll, soEntireScope})), 3);
        EXPECT_EQ(e.LinesOf(), (TLines{"Q", std::string(1100, 'a') + "=Q,Q", "b"}));
        e.Undo();
        EXPECT_EQ(e.LinesOf(), (TLines{"xyz", longLine, "b"}));
        e.Redo();
        EXPECT_EQ(e.LinesOf(), (TLines{"Q", std::string(1100, 'a') + "=Q,Q", "b"}));
        e.Undo();
        EXPECT_EQ(e.LinesOf(), (TLines{"xyz", longLine, "b"}));
    }
}

TEST(SearchReplace, ReplaceAllFromTheCaretTakesOnlyHitsAfterIt)
{
    TSearchEdit e({"x x", "x x"});
    e.SetCaretXY(BufferCoord(2, 1));
    EXPECT_EQ(e.SearchReplace("x", "yy", Opt({soReplaceAll})), 3);
    EXPECT_EQ(e.LinesOf(), (TLines{"x yy", "yy yy"}));
    // The caret stands after the last replacement.
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 2));
    EXPECT_FALSE(e.SelAvail());

    TSearchEdit b({"x x", "x x"});
    b.SetCaretXY(BufferCoord(2, 2));
    EXPECT_EQ(b.SearchReplace("x", "yy", Opt({soReplaceAll, soBackwards})), 3);
    EXPECT_EQ(b.LinesOf(), (TLines{"yy yy", "yy x"}));
    EXPECT_EQ(b.CaretXY(), BufferCoord(3, 1));
}

TEST(SearchReplace, AReplaceAllWithMoreHitsThanTheUndoLimitIsUndoneWhole)
{
    TLines text(3000, "a=1");
    TSearchEdit e(text);
    ASSERT_LT(e.MaxUndo(), 3000);
    EXPECT_EQ(e.SearchReplace("1", "22", Opt({soReplaceAll, soEntireScope})), 3000);
    EXPECT_EQ(e.LinesOf(), TLines(3000, "a=22"));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), text);
}

TEST(SearchReplace, ReplaceAllReportsOnceAndKeepsBookmarksOnTheirLines)
{
    TSearchEdit e({"a", "b a", "c", "a a"});
    e.SetBookMark(1, 1, 2);
    e.SetBookMark(2, 1, 4);
    int changes = 0, reports = 0;
    e.OnChange = [&](TObject*) { ++changes; };
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges) { ++reports; };
    EXPECT_EQ(e.SearchReplace("a", "zz", Opt({soReplaceAll, soEntireScope})), 4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(reports, 1);
    int x = 0, y = 0;
    ASSERT_TRUE(e.GetBookMark(1, x, y));
    EXPECT_EQ(y, 2);
    ASSERT_TRUE(e.GetBookMark(2, x, y));
    EXPECT_EQ(y, 4);
}

TEST(SearchReplace, ReplaceTakesTheHitShownFirst)
{
    struct TCase {
        const char* Name;
        TCodeSearchOptions FindOptions;
        TLines After;
    };
    const TCase cases[] = {
        {"forwards", {}, {"x bar foo FOO"}},
        {"backwards", Opt({soBackwards}), {"x foo bar FOO"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSearchEdit e({"x foo foo FOO"});
        if (c.FindOptions.Contains(soBackwards)) e.SetCaretXY(BufferCoord(10, 1));
        ASSERT_EQ(e.SearchReplace("foo", "foo", c.FindOptions + Opt({soMatchCase})), 1);
        // Replace with the same direction: the selected hit is replaced, not the next one.
        TCodeSearchOptions replace = c.FindOptions + Opt({soReplace, soMatchCase});
        EXPECT_EQ(e.SearchReplace("foo", "bar", replace), 1);
        EXPECT_EQ(e.LinesOf(), c.After);
    }
    // Case folded: a selection "FOO" is a hit of "foo".
    TSearchEdit e({"FOO foo"});
    e.SetCaretAndSelection(BufferCoord(4, 1), BufferCoord(1, 1), BufferCoord(4, 1));
    EXPECT_EQ(e.SearchReplace("foo", "x", Opt({soReplace})), 1);
    EXPECT_EQ(e.LinesOf(), (TLines{"x foo"}));
    // A selection that is only part of a word is no whole-word hit: the next hit goes.
    TSearchEdit w({"foox foo"});
    w.SetCaretAndSelection(BufferCoord(4, 1), BufferCoord(1, 1), BufferCoord(4, 1));
    EXPECT_EQ(w.SearchReplace("foo", "x", Opt({soReplace, soWholeWord})), 1);
    EXPECT_EQ(w.LinesOf(), (TLines{"foox x"}));
}

TEST(SearchReplace, OneReplaceReplacesOneHitAndStops)
{
    TSearchEdit e({"ab ab"});
    EXPECT_EQ(e.SearchReplace("ab", "xyz", Opt({soReplace})), 1);
    EXPECT_EQ(e.LinesOf(), (TLines{"xyz ab"}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(4, 1));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"ab ab"}));
}

TEST(SearchReplace, SelectedOnlyKeepsToTheSelection)
{
    {
        // Normal selection: from inside the first hit to inside the last.
        TSearchEdit e({"ab ab", "ab ab"});
        e.SetCaretAndSelection(BufferCoord(4, 2), BufferCoord(2, 1), BufferCoord(4, 2));
        EXPECT_EQ(e.SearchReplace("ab", "X", Opt({soReplaceAll, soSelectedOnly})), 2);
        EXPECT_EQ(e.LinesOf(), (TLines{"ab X", "X ab"}));
    }
    {
        // Line selection: whole lines.
        TSearchEdit e({"ab", "ab ab", "ab"});
        e.SetSelectionMode(smLine);
        e.SetCaretAndSelection(BufferCoord(2, 2), BufferCoord(2, 2), BufferCoord(2, 2));
        e.SetBlockEnd(BufferCoord(3, 2));
        EXPECT_EQ(e.SearchReplace("ab", "X", Opt({soReplaceAll, soSelectedOnly})), 2);
        EXPECT_EQ(e.LinesOf(), (TLines{"ab", "X X", "ab"}));
    }
    {
        // Column selection, in display columns (the tab is 8 wide).
        TSearchEdit e({"ab\tab", "abab", "\tabab"});
        e.SetSelectionMode(smColumn);
        // Columns 9 to 12: byte 4 of line 1 (after the tab) to byte 5 of line 3. Line 1 holds
        // "ab" at columns 9..10, line 3 at 9..10 and 11..12 (ending past the block), line 2
        // none there. Compared as bytes (4 to 5) line 1's hit would lie outside.
        e.SetCaretAndSelection(BufferCoord(5, 3), BufferCoord(4, 1), BufferCoord(5, 3));
        EXPECT_EQ(e.SearchReplace("ab", "X", Opt({soReplaceAll, soSelectedOnly})), 2);
        EXPECT_EQ(e.LinesOf(), (TLines{"ab\tX", "abab", "\tXab"}));
    }
    {
        // Without a selection "selected only" means the whole text.
        TSearchEdit e({"ab ab"});
        EXPECT_EQ(e.SearchReplace("ab", "X", Opt({soReplaceAll, soSelectedOnly})), 2);
    }
}

TEST(SearchReplace, PromptsDecideHitByHit)
{
    TSearchEdit e({"a a a", "a a"});
    std::vector<TCodeReplaceAction> answers{raSkip, raReplace, raReplaceAll};
    std::vector<std::pair<int, int>> asked;
    e.OnReplaceText = [&](TObject*, const std::string&, const std::string&, int Line, int Column,
                          TCodeReplaceAction& Action) {
        EXPECT_EQ(Action, raCancel);
        asked.emplace_back(Line, Column);
        Action = answers[asked.size() - 1];
    };
    EXPECT_EQ(e.SearchReplace("a", "bb", Opt({soReplaceAll, soPrompt})), 5);
    EXPECT_EQ(e.LinesOf(), (TLines{"a bb bb", "bb bb"}));
    // Asked for the first three (the third at its column after the second replacement); the
    // third said "all": no more questions.
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 6}}));
    // From the "all" answer on it is one undo step; the replacement before is another.
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"a bb a", "a a"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"a a a", "a a"}));

    // Cancel ends the run and keeps what was replaced.
    TSearchEdit c({"a a a"});
    int n = 0;
    c.OnReplaceText = [&](TObject*, const std::string&, const std::string&, int, int, TCodeReplaceAction& Action) {
        Action = n++ == 0 ? raReplace : raCancel;
    };
    EXPECT_EQ(c.SearchReplace("a", "b", Opt({soReplaceAll, soPrompt})), 2);
    EXPECT_EQ(c.LinesOf(), (TLines{"b a a"}));
}

TEST(SearchReplace, RefusalsAndEmptyPatterns)
{
    TSearchEdit e({"a b"});
    EXPECT_EQ(e.SearchReplace("", "x", Opt({soReplaceAll})), 0);
    for (const char* replacement : {"x\ny", "x\r\ny", "\r"}) {
        try {
            e.SearchReplace("a", replacement, Opt({soReplaceAll}));
            ADD_FAILURE() << "no error";
        } catch (const ECodeEditError& err) {
            EXPECT_STREQ(err.what(), "The replacement text cannot contain a line break");
        }
        EXPECT_EQ(e.LinesOf(), (TLines{"a b"}));
    }
    // Finding does not replace: a line break in the unused replacement is no matter.
    EXPECT_EQ(e.SearchReplace("b", "\n", {}), 1);

    TCommandTestEdit bare;
    bare.SetText({"a"});
    try {
        bare.SearchReplace("a", "b", {});
        ADD_FAILURE() << "no error";
    } catch (const ECodeEditError& err) {
        EXPECT_STREQ(err.what(), "No search engine has been assigned");
    }
}

TEST(SearchReplace, TrailingBlanksOfReplacedLinesAreTrimmedLikeTyping)
{
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "replace all" : "replace");
        TSearchEdit e({"ab;", "c"});
        e.Option(eoTrimTrailingSpaces, true);
        e.SearchReplace(";", " ", Opt({all ? soReplaceAll : soReplace, soEntireScope}));
        EXPECT_EQ(e.LinesOf(), (TLines{"ab", "c"}));
        e.Undo();
        EXPECT_EQ(e.LinesOf(), (TLines{"ab;", "c"}));
    }
}

TEST(SearchReplace, AReadOnlyTextIsSearchedButNeverChanged)
{
    TSearchEdit e({"ab ab"});
    e.SetReadOnly(true);
    EXPECT_EQ(e.SearchReplace("ab", "x", Opt({soReplaceAll, soEntireScope})), 1);
    EXPECT_EQ(e.LinesOf(), (TLines{"ab ab"}));
    EXPECT_EQ(e.Sel(), (std::vector<int>{1, 1, 3, 1}));
    EXPECT_FALSE(e.Modified());
}
