// The highlighter's states of lines far down: what a jump there paints equals a scan of the file
// from its top, after loading and after edits; how much a jump scans, with a highlighter whose
// lines stand alone and with one whose state runs on from line to line.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"
#include "tests/editor/CodeEditTestHost.h"

namespace {

// "{" opens a comment and "}" closes one, across lines and nested: the state is the depth.
// Digits outside comments are numbers, everything else text; braces and what lies between them
// are comments.
class TBraceHighlighter : public TCodeCustomHighlighter {
public:
    TBraceHighlighter()
    {
        FComment = RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>("Comment"));
        FNumber = RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>("Number"));
        FText = RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>("Text"));
        HookAttributes();
    }
    TCodeHighlighterAttributes* RoleAttribute(int) const override { return nullptr; }
    bool EndOfLine() const override { return FAtEnd; }
    std::string_view TokenText() const override { return FLine.substr(FStart, FRun - FStart); }
    TCodeHighlighterAttributes* TokenAttribute() const override { return FAttr; }
    int TokenKind() const override { return 0; }
    int TokenStart() const override { return static_cast<int>(FStart); }
    void StartLine(std::string_view Text, int) override
    {
        ++Lines;
        FLine = Text;
        FRun = 0;
        NextToken();
    }
    void NextToken() override
    {
        FStart = FRun;
        FAtEnd = FRun >= FLine.size();
        if (FAtEnd) return;
        const char c = FLine[FRun++];
        FAttr = FComment;
        if (c == '{') {
            ++FDepth;
            return;
        }
        if (c == '}') {
            if (FDepth > 0) --FDepth;
            return;
        }
        const bool digit = IsDigit(c);
        if (FDepth == 0) FAttr = digit ? FNumber : FText;
        while (FRun < FLine.size() && FLine[FRun] != '{' && FLine[FRun] != '}' && IsDigit(FLine[FRun]) == digit) ++FRun;
    }
    TCodeRangeState RangeState() const override { return FDepth; }
    void SetRangeState(TCodeRangeState Value) override { FDepth = Value; }
    void ResetRangeState() override { FDepth = 0; }

    int Lines = 0;

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    TCodeHighlighterAttributes* FComment;
    TCodeHighlighterAttributes* FNumber;
    TCodeHighlighterAttributes* FText;
    TCodeHighlighterAttributes* FAttr = nullptr;
    std::string_view FLine;
    std::size_t FStart = 0, FRun = 0;
    bool FAtEnd = true;
    TCodeRangeState FDepth = 0;
};

// The INI highlighter, counting the lines it is given.
class TCountingIniHighlighter : public TCodeIniHighlighter {
public:
    void StartLine(std::string_view Text, int LineNumber) override
    {
        ++Lines;
        TCodeIniHighlighter::StartLine(Text, LineNumber);
    }
    int Lines = 0;
};

class TRangesEdit : public TTestCodeEdit {
public:
    using TCustomCodeEdit::HighlightTokens;
    using TCustomCodeEdit::TTokenRun;
    void Render()
    {
        QImage image(ClientWidth(), ClientHeight(), QImage::Format_RGB32);
        QPainter p(&image);
        Paint(p, ClientRect());
    }
    void Jump(TCodeEditorCommand Command)
    {
        CommandProcessor(Command, 0, nullptr);
        Render();
    }
};

// A token run by its attribute's name, so that runs of two highlighters of one class compare.
struct TRun {
    int Start, Length;
    std::string Attr;
    bool operator==(const TRun&) const = default;
};

std::string NameOf(const TCodeHighlighterAttributes* Attr) { return Attr ? Attr->Name() : std::string(); }

struct TScan {
    std::vector<std::vector<TRun>> Runs; // per line, neighbours of one attribute merged
    std::vector<TCodeRangeState> Ends;
};

// Every line scanned in turn from the top, each from the state the one before ended in.
TScan ScanFromTop(TCodeCustomHighlighter& H, const TCodeEditStringList& Lines)
{
    TScan scan;
    H.ResetRangeState();
    for (int i = 0; i < Lines.Count(); ++i) {
        if (i > 0) H.SetRangeState(scan.Ends.back());
        H.StartLine(Lines.Get(i), i + 1);
        std::vector<TRun> runs;
        while (!H.EndOfLine()) {
            const TRun run{H.TokenStart(), static_cast<int>(H.TokenText().size()), NameOf(H.TokenAttribute())};
            if (!runs.empty() && runs.back().Attr == run.Attr && runs.back().Start + runs.back().Length == run.Start)
                runs.back().Length += run.Length;
            else
                runs.push_back(run);
            H.NextToken();
        }
        scan.Runs.push_back(std::move(runs));
        scan.Ends.push_back(H.RangeState());
    }
    return scan;
}

std::vector<TRun> EditorRuns(TRangesEdit& E, int Line)
{
    std::vector<TRangesEdit::TTokenRun> tokens;
    E.HighlightTokens(Line, tokens);
    std::vector<TRun> runs;
    for (const auto& t : tokens) runs.push_back({t.Start, t.Length, NameOf(t.Attr)});
    return runs;
}

// INI lines with braces: sections, keys with numbers and short comments in braces, and now and
// then a comment in braces over a few lines, one of them nested.
std::vector<std::string> BraceText(int Count)
{
    std::vector<std::string> lines;
    for (int i = 0; i < Count; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 40) {
        case 0: lines.push_back("[Set " + n + "]"); break;
        case 7: lines.push_back("Note=opens { here " + n); break;
        case 9: lines.push_back("still { deeper } inside " + n); break;
        case 11: lines.push_back("closes } then Key=" + n); break;
        case 20: lines.push_back("; comment " + n); break;
        default: lines.push_back("Key" + n + "=1.5,{" + n + "} x" + n); break;
        }
    }
    return lines;
}

using TStep = std::function<void(TRangesEdit&)>;

void SeenToTheEnd(TRangesEdit& e) { e.EnsureRangesScanned(INT_MAX); }

} // namespace

// Each script ends with Ctrl+End: the lines far down that the jump painted, then every line, are
// compared with a scan of the text as it then is from the top; with a highlighter whose state runs
// on, so are the stored states.
TEST(CodeEditRanges, AJumpFarDownHighlightsAsAScanFromTheTop)
{
    constexpr int kLines = 3000;
    struct Case {
        const char* name;
        std::vector<TStep> steps;
    };
    auto insert = [](int at, const char* text) { return [=](TRangesEdit& e) { e.Lines().Insert(at, text); }; };
    auto put = [](int at, const char* text) { return [=](TRangesEdit& e) { e.Lines().Put(at, text); }; };
    auto remove = [](int at, int count) { return [=](TRangesEdit& e) { e.Lines().DeleteLineRange(at, count); }; };
    auto seenThrough = [](int index) { return [=](TRangesEdit& e) { e.EnsureRangesScanned(index); }; };
    const Case cases[] = {
        {"opened, nothing seen", {}},
        {"seen to the end, a comment left open near the top", {SeenToTheEnd, insert(5, "{ open")}},
        {"seen to the end, a comment opened and closed two lines below",
         {SeenToTheEnd, insert(5, "{ open"), insert(7, "close }")}},
        {"seen to the end, the line that closed a comment deleted", {SeenToTheEnd, remove(11, 1)}},
        {"seen to the end, a plain line inserted, then a comment left open far down",
         {SeenToTheEnd, insert(5, "plain"), put(2000, "{ left open")}},
        {"seen to the end, a plain line inserted, then a line closing a comment far down deleted",
         {SeenToTheEnd, insert(5, "plain"), remove(1812, 1)}},
        {"seen to the end, a plain line deleted, then a comment closed far down early",
         {SeenToTheEnd, remove(3, 1), put(1806, "} early")}},
        {"seen halfway, lines deleted above that", {seenThrough(1500), remove(40, 30)}},
        {"seen halfway, a comment opened below that, then lines inserted above",
         {seenThrough(1500), put(2500, "{ open"), insert(10, "plain 1"), insert(10, "plain 2")}},
        {"seen to the end, lines deleted across a comment's end, then a closing brace and blank lines far down",
         {SeenToTheEnd, remove(40, 30), insert(1000, "}"),
          [](TRangesEdit& e) { e.Lines().InsertEmptyLines(2000, 3); }}},
        {"seen to the end, a comment opened, seen halfway, then closed above what was seen",
         {SeenToTheEnd, insert(5, "{"), seenThrough(1500), insert(8, "}")}},
        {"seen to the end, a kept line changed keeping its state, then one opening a comment below it",
         {SeenToTheEnd, insert(0, "top"), put(100, "Key=changed"), put(101, "{")}},
        {"seen to the end, Enter and an open brace typed near the top",
         {SeenToTheEnd,
          [](TRangesEdit& e) {
              e.SetCaretXY(BufferCoord(1, 4));
              e.CommandProcessor(ecLineBreak, 0, nullptr);
              e.CommandProcessor(ecChar, '{', nullptr);
              e.Render();
          }}},
    };
    for (const bool braces : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(braces ? "braces: " : "INI: ") + c.name);
            TBraceHighlighter braceHl, braceRef;
            TCodeIniHighlighter iniHl, iniRef;
            TCodeCustomHighlighter& hl = braces ? static_cast<TCodeCustomHighlighter&>(braceHl) : iniHl;
            TCodeCustomHighlighter& ref = braces ? static_cast<TCodeCustomHighlighter&>(braceRef) : iniRef;
            TRangesEdit e;
            e.SetHighlighter(&hl);
            e.Lines().Assign(BraceText(kLines));
            for (const TStep& step : c.steps) step(e);
            e.Jump(ecEditorBottom);
            const TScan expected = ScanFromTop(ref, e.Lines());
            const int count = e.Lines().Count();
            ASSERT_GT(e.TopLine(), count - e.LinesInWindow());
            for (int line = e.TopLine(); line <= count; ++line)
                ASSERT_EQ(EditorRuns(e, line), expected.Runs[static_cast<std::size_t>(line - 1)]) << "line " << line;
            for (int line = 1; line <= count; ++line)
                ASSERT_EQ(EditorRuns(e, line), expected.Runs[static_cast<std::size_t>(line - 1)]) << "line " << line;
            if (braces) {
                e.EnsureRangesScanned(INT_MAX);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(e.Lines().LineRange(i), expected.Ends[static_cast<std::size_t>(i)]) << "line " << i + 1;
            }
        }
    }
}

// With a highlighter whose lines stand alone, going far down scans only the lines painted there.
TEST(CodeEditRanges, LinesThatStandAloneAreScannedOnlyWherePainted)
{
    constexpr int kLines = 100000;
    struct Case {
        const char* name;
        TStep move;
    };
    const Case cases[] = {
        {"Ctrl+End", [](TRangesEdit& e) { e.Jump(ecEditorBottom); }},
        {"the scroll bar's thumb dragged to three quarters",
         [](TRangesEdit& e) {
             e.WMVScroll(SB_THUMBTRACK, MAX_SCROLL / 4 * 3);
             e.Render();
         }},
        {"the caret put on a line far down",
         [](TRangesEdit& e) {
             e.SetCaretXY(BufferCoord(1, 90000));
             e.EnsureCursorPosVisible();
             e.Render();
         }},
        {"a page down from far down",
         [](TRangesEdit& e) {
             e.SetTopLine(80000);
             e.WMVScroll(SB_PAGEDOWN, 0);
             e.Render();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCountingIniHighlighter hl;
        TRangesEdit e;
        e.SetHighlighter(&hl);
        e.Lines().Assign(BraceText(kLines));
        e.Render();
        hl.Lines = 0;
        c.move(e);
        EXPECT_GT(e.TopLine(), kLines / 2);
        EXPECT_LE(hl.Lines, e.LinesInWindow() + 1);
        EXPECT_GT(hl.Lines, 0) << "the lines shown are highlighted";
    }
}

// With a highlighter whose state runs on, a jump after an edit near the top scans the lines from
// the edit until one ends as it did before, not every line below it.
TEST(CodeEditRanges, AfterAnEditAJumpScansOnlyUntilTheStatesAgreeAgain)
{
    constexpr int kLines = 20000;
    struct Case {
        const char* name;
        TStep edit;
        int most; // lines scanned beyond those painted
    };
    const Case cases[] = {
        {"a plain line inserted", [](TRangesEdit& e) { e.Lines().Insert(10, "plain"); }, 2},
        {"a line deleted", [](TRangesEdit& e) { e.Lines().Delete(10); }, 2},
        {"a block of lines deleted across a comment", [](TRangesEdit& e) { e.Lines().DeleteLineRange(5, 100); }, 2},
        {"a comment opened, then closed two lines below",
         [](TRangesEdit& e) {
             e.Lines().Insert(10, "{");
             e.Lines().Insert(12, "}");
         },
         5},
        {"Enter typed near the top",
         [](TRangesEdit& e) {
             e.SetCaretXY(BufferCoord(3, 10));
             e.CommandProcessor(ecLineBreak, 0, nullptr);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBraceHighlighter hl, ref;
        TRangesEdit e;
        e.SetHighlighter(&hl);
        e.Lines().Assign(BraceText(kLines));
        SeenToTheEnd(e);
        c.edit(e);
        hl.Lines = 0;
        e.Jump(ecEditorBottom);
        EXPECT_LE(hl.Lines, e.LinesInWindow() + c.most);
        const TScan expected = ScanFromTop(ref, e.Lines());
        const int last = e.Lines().Count() - 1;
        EXPECT_EQ(e.Lines().LineRange(last - 1), expected.Ends[static_cast<std::size_t>(last - 1)]);
    }
}
