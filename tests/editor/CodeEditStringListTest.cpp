// The line store: loading and saving with the three line-break conventions, bad input, line
// operations and their events, the width cache and the longest line, atomic saving.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/CodeEditTextBuffer.h"
#include "platform/Profile.h"
#include "tests/common/ScratchFolder.h"
#include "tests/common/TestSupport.h"

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Copies the list's lines in order through Get, for comparison with plain vectors.
std::vector<std::string> Lines(const TCodeEditStringList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Get(i));
    return out;
}

// Records the list's events in order, as short words.
struct EventLog {
    std::string text;
    void Hook(TCodeEditStringList& list)
    {
        list.OnChanging = [this](TObject*) { text += "changing "; };
        list.OnChange = [this](TObject*) { text += "change "; };
        list.OnLinesCleared = [this](TObject*) { text += "cleared "; };
        list.OnLinesInserted = [this](TObject*, int i, int n) { text += "ins" + std::to_string(i) + "," + std::to_string(n) + " "; };
        list.OnLinesDeleted = [this](TObject*, int i, int n) { text += "del" + std::to_string(i) + "," + std::to_string(n) + " "; };
        list.OnLinesReplaced = [this](TObject*, int i, int n) { text += "rep" + std::to_string(i) + "," + std::to_string(n) + " "; };
    }
    // Returns the log and empties it, so each check sees only the events since the last one.
    std::string Take()
    {
        std::string t = text;
        text.clear();
        return t;
    }
};

// Runs f, fails the test if it does not throw, and checks the exact message, which names the bad
// index.
void ExpectInvalidIndex(const std::function<void()>& f, int index)
{
    try {
        f();
        ADD_FAILURE() << "no exception for index " << index;
    } catch (const ECodeEditStringList& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid stringlist index " + std::to_string(index));
    }
}

} // namespace

// Each case loads bytes, checks the lines and the detected break format, saves them back and
// checks the events, then repeats the load and save with the stream forms.
TEST(CodeEditStringList, LoadAndSaveTable)
{
    struct Case {
        std::string data;
        bool appendBreakAtEnd;
        std::vector<std::string> lines;
        uint8_t format;
        std::string saved;
    };
    // A break at the very end starts an empty last line unless AppendLineBreakAtEnd is set:
    // "a\r\nb\r\n" gives three lines without the flag and two with it, and both save back the same
    // bytes. With the flag, an unbroken "ab" gains CR LF on save. LF followed by CR makes two
    // breaks, so "a\n\rb" has an empty middle line and, being mixed, saves with CR LF. Empty input
    // gives no lines, the CR LF format and no bytes either way.
    const Case cases[] = {
        {"a\r\nb\r\n", false, {"a", "b", ""}, kLineBreakCRLF, "a\r\nb\r\n"},
        {"a\r\nb\r\n", true, {"a", "b"}, kLineBreakCRLF, "a\r\nb\r\n"},
        {"a\nb", false, {"a", "b"}, kLineBreakLF, "a\nb"},
        {"a\rb", false, {"a", "b"}, kLineBreakCR, "a\rb"},
        {"ab", false, {"ab"}, kLineBreakCRLF, "ab"},
        {"ab", true, {"ab"}, kLineBreakCRLF, "ab\r\n"},
        {"a\n\rb", false, {"a", "", "b"}, kLineBreakCRLF, "a\r\n\r\nb"},
        {"", false, {}, kLineBreakCRLF, ""},
        {"", true, {}, kLineBreakCRLF, ""},
        {"\n", false, {"", ""}, kLineBreakLF, "\n"},
        {"\n", true, {""}, kLineBreakLF, "\n"},
        {"\r\n\r\n\r\n", false, {"", "", "", ""}, kLineBreakCRLF, "\r\n\r\n\r\n"},
        {"\r\r\r", false, {"", "", "", ""}, kLineBreakCR, "\r\r\r"},
        {"x\n", true, {"x"}, kLineBreakLF, "x\n"},
        // Mixed breaks: each CR, LF or CR LF ends a line; they are written back as CR LF.
        {"a\nb\r\nc\rd", false, {"a", "b", "c", "d"}, kLineBreakCRLF, "a\r\nb\r\nc\r\nd"},
        {"a\r\r\nb\n", false, {"a", "", "b", ""}, kLineBreakCRLF, "a\r\n\r\nb\r\n"},
        {"a\n\n\rb", false, {"a", "", "", "b"}, kLineBreakCRLF, "a\r\n\r\n\r\nb"},
        // NUL bytes are text like any other.
        {"a\0b\nc\0"s, false, {"a\0b"s, "c\0"s}, kLineBreakLF, "a\0b\nc\0"s},
        {"\0"s, false, {"\0"s}, kLineBreakCRLF, "\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "data \"" << c.data << "\" append " << c.appendBreakAtEnd);
        TCodeEditStringList list;
        // The flag is set before loading because it decides how a trailing break is read.
        list.SetAppendLineBreakAtEnd(c.appendBreakAtEnd);
        EventLog events;
        events.Hook(list);
        list.LoadFromBytes(c.data);
        EXPECT_EQ(Lines(list), c.lines);
        EXPECT_EQ(list.LineBreakFormat(), c.format);
        EXPECT_EQ(list.SaveToBytes(), c.saved);
        // Loading into an empty list inserts all lines at index 0 in one event and reports no
        // clearing; an empty input inserts nothing, but changing and change still come.
        const std::string inserted = c.lines.empty() ? "" : "ins0," + std::to_string(c.lines.size()) + " ";
        EXPECT_EQ(events.Take(), "changing " + inserted + "change ");
        list.CheckInvariants();

        // The stream forms read and write the same bytes.
        std::istringstream in(c.data);
        TCodeEditStringList viaStream;
        viaStream.SetAppendLineBreakAtEnd(c.appendBreakAtEnd);
        viaStream.LoadFromStream(in);
        EXPECT_EQ(Lines(viaStream), c.lines);
        std::ostringstream out;
        viaStream.SaveToStream(out);
        EXPECT_EQ(out.str(), c.saved);
    }
}

// Loading into a list that holds lines reports the clearing first and then the insert, all inside
// one changing/change pair.
TEST(CodeEditStringList, ReloadingClearsAndReportsIt)
{
    TCodeEditStringList list;
    list.LoadFromBytes("one\ntwo");
    EventLog events;
    events.Hook(list);
    list.LoadFromBytes("x\r\ny");
    EXPECT_EQ(events.Take(), "changing cleared ins0,2 change ");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(list.LineBreakFormat(), kLineBreakCRLF);
    // Reloading with no bytes clears the list and inserts nothing.
    list.LoadFromBytes("");
    EXPECT_EQ(events.Take(), "changing cleared change ");
    EXPECT_EQ(list.Count(), 0);
}

// Every byte value except CR and LF passes through load and save unchanged, under each break
// convention.
TEST(CodeEditStringList, EveryByteRoundTrips)
{
    std::string line;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') line += static_cast<char>(b);
    for (uint8_t format : {kLineBreakCRLF, kLineBreakLF, kLineBreakCR}) {
        const std::string br = format == kLineBreakCRLF ? "\r\n" : format == kLineBreakLF ? "\n" : "\r";
        // Line, break, line, break, break, line: four lines, the third one empty.
        const std::string data = line + br + line + br + br + line;
        TCodeEditStringList list;
        list.LoadFromBytes(data);
        ASSERT_EQ(list.Count(), 4);
        EXPECT_EQ(list.Get(0), line);
        EXPECT_EQ(list.Get(2), "");
        EXPECT_EQ(list.LineBreakFormat(), format);
        // One convention is used throughout, so the bytes come back exactly.
        EXPECT_EQ(list.SaveToBytes(), data);
        list.CheckInvariants();
    }
}

// Large, random or degenerate input loads without error and, where only one break convention is
// used, saves back byte for byte.
TEST(CodeEditStringList, BadInputLoadsAndSavesBack)
{
    std::mt19937 rng(15);
    auto randomBytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& ch : s) ch = static_cast<char>(rng() & 0xFF);
        return s;
    };
    struct Case {
        const char* name;
        std::string data;
    };
    std::string binaryLF = randomBytes(256 * 1024);
    for (char& ch : binaryLF)
        if (ch == '\r') ch = '\n'; // one break convention: must come back byte for byte
    // LF is turned into CR, so CR is the only break here.
    std::string binaryCR = randomBytes(64 * 1024);
    for (char& ch : binaryCR)
        if (ch == '\n') ch = '\r';
    std::string loneCRs;
    for (int i = 0; i < 200000; ++i) loneCRs += "ab\r"; // each lookup of the next LF must not rescan
    const Case cases[] = {
        {"binary with LF breaks", binaryLF},
        {"binary with CR breaks", binaryCR},
        {"NUL bytes inside lines", "key=\0value\r\n\0\0\0\r\n[sec\0tion]"s},
        {"one 10 MB line", std::string(10 * 1024 * 1024, 'q')},
        {"one 10 MB line with tabs and NULs", std::string(5 * 1024 * 1024, '\t') + std::string(5 * 1024 * 1024, '\0')},
        {"only line breaks", std::string(300000, '\n')},
        {"only CR LF", [] {
             std::string s;
             for (int i = 0; i < 100000; ++i) s += "\r\n";
             return s;
         }()},
        {"lone CRs", loneCRs},
    };
    // Every case uses at most one break convention, which is why the saved bytes must equal the
    // input.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCodeEditStringList list;
        list.LoadFromBytes(c.data);
        EXPECT_EQ(list.SaveToBytes(), c.data);
        // The longest expanded width of megabyte lines, tabs included, must still be a
        // non-negative int.
        EXPECT_GE(list.MaxExpandedLength(), 0);
        list.CheckInvariants();
    }

    // Random bytes with both breaks: the lines survive a save and reload, and the text is
    // written with CR LF throughout.
    const std::string mixed = randomBytes(128 * 1024);
    TCodeEditStringList list;
    list.LoadFromBytes(mixed);
    EXPECT_EQ(list.LineBreakFormat(), kLineBreakCRLF);
    const std::string saved = list.SaveToBytes();
    TCodeEditStringList again;
    again.LoadFromBytes(saved);
    EXPECT_EQ(Lines(again), Lines(list));
    EXPECT_EQ(again.SaveToBytes(), saved);
    // Every CR in the saved text is followed by an LF, which the loop steps over, and no LF stands
    // alone.
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (saved[i] == '\r') {
            ASSERT_LT(i + 1, saved.size());
            ASSERT_EQ(saved[i + 1], '\n') << i;
            ++i;
        } else {
            ASSERT_NE(saved[i], '\n') << i;
        }
    }
}

// An empty list writes no bytes for any format or end flag, and its sizes stay at zero.
TEST(CodeEditStringList, EmptyListSizesNeverGoNegative)
{
    TCodeEditStringList list;
    for (uint8_t format : {kLineBreakCRLF, kLineBreakLF, kLineBreakCR})
        for (bool append : {false, true}) {
            list.SetLineBreakFormat(format);
            list.SetAppendLineBreakAtEnd(append);
            EXPECT_EQ(list.SaveToBytes(), "");
            std::ostringstream out;
            list.SaveToStream(out);
            EXPECT_EQ(out.str(), "");
        }
    EXPECT_EQ(list.GetTextStr(), "");
    EXPECT_EQ(list.MaxExpandedLength(), 0);
    // With one empty line the joined text is still empty.
    list.Add("");
    EXPECT_EQ(list.GetTextStr(), "");
    list.SetLineBreakFormat(kLineBreakCRLF);
    // The end flag is still true from the last loop pass, so the one empty line saves as a single
    // CR LF; without the flag nothing is written.
    EXPECT_EQ(list.SaveToBytes(), "\r\n");
    list.SetAppendLineBreakAtEnd(false);
    EXPECT_EQ(list.SaveToBytes(), "");
}

// Reads outside the list give empty values, while writes, inserts and deletes outside it throw
// ECodeEditStringList with the index.
TEST(CodeEditStringList, GetAndPutAtTheEdges)
{
    TCodeEditStringList list;
    list.Put(0, "first"); // Put at Count appends, also on an empty list
    list.Put(1, "second");
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"first", "second"}));
    // Get, GetObject, LineRange and the expanded forms accept -1 and Count without throwing.
    EXPECT_EQ(list.Get(-1), "");
    EXPECT_EQ(list.Get(2), "");
    EXPECT_EQ(list.GetObject(-1), nullptr);
    EXPECT_EQ(list.GetObject(2), nullptr);
    EXPECT_EQ(list.LineRange(-1), 0u);
    EXPECT_EQ(list.LineRange(2), 0u);
    EXPECT_EQ(list.ExpandedLine(5), "");
    EXPECT_EQ(list.ExpandedLineLength(-3), 0);
    // Put, Insert and InsertEmptyLines accept Count itself, so with 2 lines index 3 is the first
    // bad one; PutObject, Delete, Exchange, SetLineRange and DeleteLineRange accept only 0 and 1.
    ExpectInvalidIndex([&] { list.Put(3, "x"); }, 3);
    ExpectInvalidIndex([&] { list.Put(-1, "x"); }, -1);
    ExpectInvalidIndex([&] { list.PutObject(2, nullptr); }, 2);
    ExpectInvalidIndex([&] { list.Insert(3, "x"); }, 3);
    ExpectInvalidIndex([&] { list.Delete(2); }, 2);
    ExpectInvalidIndex([&] { list.Exchange(0, 2); }, 2);
    ExpectInvalidIndex([&] { list.SetLineRange(2, 1); }, 2);
    ExpectInvalidIndex([&] { list.InsertEmptyLines(3, 1); }, 3);
    ExpectInvalidIndex([&] { list.DeleteLineRange(2, 1); }, 2);
    ExpectInvalidIndex([&] { list.DeleteLineRange(-1, 1); }, -1);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"first", "second"}));

    // A line put from a view of itself.
    list.Put(0, std::string_view(list.Get(0)).substr(1));
    // Insert and Add get a reference to a line of the list itself, which must still be read
    // correctly while the list makes room.
    list.Insert(0, list.Get(1));
    list.Add(list.Get(0));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"second", "irst", "second", "second"}));
    list.CheckInvariants();
}

// Each operation in turn, with the exact events it raises and the lines it leaves.
TEST(CodeEditStringList, EventsOfEachOperation)
{
    TCodeEditStringList list;
    list.LoadFromBytes("a\nb\nc");
    EventLog events;
    events.Hook(list);
    struct Step {
        const char* name;
        std::function<void()> run;
        std::string events;
        std::vector<std::string> lines;
    };
    TObject tag;
    // Exchange raises no events. PutObject and SetLineRange raise only changing and change.
    // DeleteLineRange raises only its del event, clipped to the lines that exist, and nothing for
    // a count of 0. Updates nested in BeginUpdate and EndUpdate share one changing/change pair.
    // Clearing an empty list is silent. SetTextStr into an empty list reports no clearing and
    // reads the final CR LF as the end of the last line.
    const Step steps[] = {
        {"Put", [&] { list.Put(1, "B"); }, "changing rep1,1 change ", {"a", "B", "c"}},
        {"Add", [&] { list.Add("d"); }, "changing ins3,1 change ", {"a", "B", "c", "d"}},
        {"Insert", [&] { list.Insert(0, "z"); }, "changing ins0,1 change ", {"z", "a", "B", "c", "d"}},
        {"Delete", [&] { list.Delete(4); }, "changing del4,1 change ", {"z", "a", "B", "c"}},
        {"PutObject", [&] { list.PutObject(0, &tag); }, "changing change ", {"z", "a", "B", "c"}},
        {"LineRange", [&] { list.SetLineRange(0, 7); }, "changing change ", {"z", "a", "B", "c"}},
        {"Exchange", [&] { list.Exchange(0, 3); }, "", {"c", "a", "B", "z"}},
        {"InsertEmptyLines", [&] { list.InsertEmptyLines(1, 2); }, "changing ins1,2 change ", {"c", "", "", "a", "B", "z"}},
        {"InsertEmptyLines 0", [&] { list.InsertEmptyLines(1, 0); }, "", {"c", "", "", "a", "B", "z"}},
        {"DeleteLineRange", [&] { list.DeleteLineRange(1, 2); }, "del1,2 ", {"c", "a", "B", "z"}},
        {"DeleteLineRange clipped", [&] { list.DeleteLineRange(2, 99); }, "del2,2 ", {"c", "a"}},
        {"DeleteLineRange 0", [&] { list.DeleteLineRange(9, 0); }, "", {"c", "a"}},
        {"Nested update", [&] {
             list.BeginUpdate();
             list.Put(0, "C");
             list.Add("x");
             list.EndUpdate();
         }, "changing rep0,1 ins2,1 change ", {"C", "a", "x"}},
        {"Clear", [&] { list.Clear(); }, "changing cleared change ", {}},
        {"Clear empty", [&] { list.Clear(); }, "", {}},
        {"SetTextStr", [&] { list.SetTextStr("p\r\nq\nr\rs\r\n"); }, "changing ins0,4 change ", {"p", "q", "r", "s"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The steps run in order on one list, each starting from the lines the previous step left.
        s.run();
        EXPECT_EQ(events.Take(), s.events);
        EXPECT_EQ(Lines(list), s.lines);
        list.CheckInvariants();
    }
}

// Objects and range states travel with their lines when lines are inserted or deleted before them.
TEST(CodeEditStringList, LineRecordsMoveWithTheirLines)
{
    TCodeEditStringList list;
    list.LoadFromBytes("l0\nl1\nl2\nl3");
    TObject o1, o3;
    list.PutObject(1, &o1);
    list.PutObject(3, &o3);
    list.SetLineRange(1, 11);
    list.SetLineRange(3, 33);
    // A line never given a range state reads kRangeUnknown.
    EXPECT_EQ(list.LineRange(0), kRangeUnknown);

    // Three new lines at the front: the old lines move down by 3, and the new ones have no object,
    // an unknown range and only the lfLengthUnknown flag.
    list.InsertEmptyLines(0, 3);
    ASSERT_EQ(list.Count(), 7);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.Get(i), "");
        EXPECT_EQ(list.LineRange(i), kRangeUnknown);
        EXPECT_EQ(list.GetObject(i), nullptr);
        EXPECT_TRUE(list.Record(i).LineFlags == TCodeEditLineFlags{lfLengthUnknown});
    }
    EXPECT_EQ(list.Get(4), "l1");
    EXPECT_EQ(list.GetObject(4), &o1);
    EXPECT_EQ(list.LineRange(4), 11u);
    EXPECT_EQ(list.GetObject(6), &o3);
    EXPECT_EQ(list.LineRange(6), 33u);

    list.DeleteLineRange(2, 3); // "", l0, l1
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"", "", "l2", "l3"}));
    EXPECT_EQ(list.GetObject(3), &o3);
    EXPECT_EQ(list.LineRange(3), 33u);

    // Objects come along when the lines are appended to another list.
    TCodeEditStringList other;
    other.Add("head");
    EventLog events;
    events.Hook(other);
    other.AddStrings(list);
    EXPECT_EQ(events.Take(), "changing ins1,4 change ");
    EXPECT_EQ(other.GetObject(4), &o3);
    EXPECT_EQ(other.LineRange(4), kRangeUnknown);
    // Appending a list to itself copies the 5 lines it held at the call, making 10.
    other.AddStrings(other); // appending itself doubles it
    EXPECT_EQ(other.Count(), 10);
    EXPECT_EQ(other.Get(9), "l3");
    EXPECT_EQ(other.GetObject(9), &o3);
    // Appending an empty list raises nothing, so the log holds only the self-append.
    other.AddStrings(TCodeEditStringList());
    EXPECT_EQ(events.Take(), "changing ins5,5 change ");
    // Assign reports clearing the old lines before it inserts the new ones.
    other.Assign(std::vector<std::string>{"x", "y"});
    EXPECT_EQ(events.Take(), "changing cleared ins0,2 change ");
    other.CheckInvariants();
}

// Capacity grows in steps as lines are added and drops to zero on Clear; it cannot be set below
// Count.
TEST(CodeEditStringList, CapacityGrowth)
{
    TCodeEditStringList list;
    EXPECT_EQ(list.Capacity(), 0);
    std::vector<int> capacities;
    // Each distinct capacity is recorded: 16, 32, 48 and 64, then 64 + 16 = 80, 80 + 20 = 100, 100
    // + 25 = 125, and 125 * 1.25 = 156.25, kept as 156.
    for (int i = 0; i < 130; ++i) {
        list.Add("x");
        if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
    }
    // 16 at a time up to 64 records, then a quarter more each time.
    EXPECT_EQ(capacities, (std::vector<int>{16, 32, 48, 64, 80, 100, 125, 156}));
    try {
        // 129 is below the Count of 130, so this must throw.
        list.SetCapacity(129);
        FAIL() << "no exception";
    } catch (const EStringListError& e) {
        EXPECT_STREQ(e.what(), "Stringlist capacity cannot be smaller than count");
    }
    // Exactly Count is allowed, and the lines stay intact.
    list.SetCapacity(130);
    EXPECT_EQ(list.Capacity(), 130);
    EXPECT_EQ(list.Get(129), "x");
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

// A loaded file keeps room for new lines: typing Enter right after opening a big file must not
// copy the whole line array.
TEST(CodeEditStringList, LoadLeavesRoomForInsertedLines)
{
    // Sizes from one line to many, each line ended by LF, so the list holds one more (empty) line
    // than the count.
    for (int lines : {1, 2, 100, 50000}) {
        SCOPED_TRACE(lines);
        std::string text;
        for (int i = 0; i < lines; ++i) text += "k" + std::to_string(i) + "=v\n";
        TCodeEditStringList list;
        list.LoadFromBytes(text);
        ASSERT_EQ(list.Count(), lines + 1);
        const int capacity = list.Capacity();
        EXPECT_GT(capacity, list.Count());
        const std::string* first = &list.Get(0);
        // Net one line more, and the capacity must not change.
        list.Insert(0, "new");
        list.InsertEmptyLines(1, 1);
        list.Delete(1);
        EXPECT_EQ(list.Capacity(), capacity);
        EXPECT_EQ(list.Get(0), "new");
        EXPECT_EQ(list.Get(1), "k0=v");
        EXPECT_EQ(list.Get(lines), "k" + std::to_string(lines - 1) + "=v");
        // The lines below the edit stayed where they were.
        EXPECT_EQ(&list.Get(1), first);
        list.CheckInvariants();
    }
}

// Random edits anywhere, checked against a plain array of lines after each step.
TEST(CodeEditStringList, RandomEditsMatchAPlainArray)
{
    // Model of one line: text, object and range state; kRangeUnknown is what the list gives a new
    // line.
    struct Line {
        std::string text;
        TObject* object = nullptr;
        TCodeRangeState range = kRangeUnknown;
    };
    TObject objects[4];
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto word = [&] {
            std::string w;
            // pick(6) also reaches index 5, the literal's terminating NUL, so words may hold NUL
            // bytes as well as tabs.
            for (int i = pick(6); i > 0; --i) w += "ab\tcd"[pick(6)];
            return w;
        };
        TCodeEditStringList list;
        std::vector<Line> model;
        for (int step = 0; step < 300; ++step) {
            const int n = static_cast<int>(model.size());
            std::string what;
            // Eleven operations, numbered 0 to 10, chosen with equal chance.
            switch (pick(11)) {
            case 0: {
                const int at = pick(n + 1);
                const std::string w = word();
                what = "insert";
                list.Insert(at, w);
                model.insert(model.begin() + at, Line{w});
                break;
            }
            case 1: {
                const int at = pick(n + 1), count = 1 + pick(40);
                what = "insert empty";
                list.InsertEmptyLines(at, count);
                model.insert(model.begin() + at, static_cast<std::size_t>(count), Line{});
                break;
            }
            case 2:
                // continue also skips this step's checks; the operation needs a line to act on.
                if (n == 0) continue;
                {
                    const int at = pick(n);
                    what = "delete";
                    list.Delete(at);
                    model.erase(model.begin() + at);
                }
                break;
            case 3:
                if (n == 0) continue;
                {
                    const int at = pick(n), count = 1 + pick(30);
                    what = "delete range";
                    list.DeleteLineRange(at, count);
                    // The list clips the range at the end, so the model erases at most up to n.
                    model.erase(model.begin() + at, model.begin() + std::min(n, at + count));
                }
                break;
            case 4: {
                const int at = pick(n + 1);
                const std::string w = word();
                what = "put";
                list.Put(at, w);
                // Put at Count appends, which the model mirrors with push_back.
                if (at == n)
                    model.push_back(Line{w});
                else
                    model[static_cast<std::size_t>(at)].text = w;
                break;
            }
            case 5:
                if (n == 0) continue;
                {
                    const int at = pick(n);
                    TObject* o = &objects[pick(4)];
                    const auto r = static_cast<TCodeRangeState>(pick(1000));
                    what = "object and range";
                    list.PutObject(at, o);
                    list.SetLineRange(at, r);
                    model[static_cast<std::size_t>(at)].object = o;
                    model[static_cast<std::size_t>(at)].range = r;
                }
                break;
            case 6:
                if (n == 0) continue;
                {
                    const int a = pick(n), b = pick(n);
                    what = "exchange";
                    list.Exchange(a, b);
                    std::swap(model[static_cast<std::size_t>(a)], model[static_cast<std::size_t>(b)]);
                }
                break;
            case 7:
                // Self-appending doubles the list, so it is skipped above 200 lines to bound the
                // size.
                if (n > 200) continue;
                what = "append itself";
                list.AddStrings(list);
                // The copies carry text and object but an unknown range, as AddStrings does.
                for (int i = 0; i < n; ++i) model.push_back(Line{model[static_cast<std::size_t>(i)].text, model[static_cast<std::size_t>(i)].object});
                break;
            case 8:
                what = "capacity";
                // The capacity is never set below Count, so this does not throw.
                list.SetCapacity(n + pick(5));
                break;
            case 9: {
                // A line put from a view of another line of the list.
                if (n < 2) continue;
                const int from = pick(n), at = pick(n);
                what = "insert own line";
                // The argument refers into the list; both the list and the model copy the line
                // before the insertion shifts it.
                list.Insert(at, list.Get(from));
                model.insert(model.begin() + at, Line{model[static_cast<std::size_t>(from)].text});
                break;
            }
            case 10:
                // Only about one in ten picks of this case loads, so loads stay rare.
                if (pick(10) != 0) continue;
                what = "load";
                list.SetTextStr("x\ny\tz\n\nw");
                // A load resets objects and ranges as well as text.
                model = {Line{"x"}, Line{"y\tz"}, Line{""}, Line{"w"}};
                break;
            }
            SCOPED_TRACE(what + " at step " + std::to_string(step));
            ASSERT_NO_THROW(list.CheckInvariants());
            ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
            int longest = 0;
            for (int i = 0; i < list.Count(); ++i) {
                const Line& m = model[static_cast<std::size_t>(i)];
                ASSERT_EQ(list.Get(i), m.text) << i;
                ASSERT_EQ(list.GetObject(i), m.object) << i;
                ASSERT_EQ(list.LineRange(i), m.range) << i;
                // The expected longest width is recomputed from the model with the list's tab
                // width.
                longest = std::max(longest, static_cast<int>(ExpandedLength(m.text, list.TabWidth())));
            }
            // The longest width is asked for only on some steps, so the cache also goes unread
            // across several edits.
            if (pick(4) == 0) {
                ASSERT_EQ(list.MaxExpandedLength(), longest);
                ASSERT_NO_THROW(list.CheckInvariants());
            }
        }
        std::string saved;
        // GetTextStr joins the lines with CR LF and no trailing break.
        for (std::size_t i = 0; i < model.size(); ++i) saved += (i ? "\r\n" : "") + model[i].text;
        EXPECT_EQ(list.GetTextStr(), saved);
    }
}

// Expanded lengths depend on the tab width; changing the width marks every line's length unknown
// and drops the longest-line index until lengths are asked for again.
TEST(CodeEditStringList, WidthCacheFollowsTheTabWidth)
{
    TCodeEditStringList list;
    list.LoadFromBytes("a\tb\nplain\n\t\tx\n");
    EXPECT_EQ(list.TabWidth(), 8);
    // At width 8, in "a\tb" the tab runs from column 1 to 8 and b makes 9; "\t\tx" is 16 + 1 = 17;
    // the fourth line, after the last LF, is empty.
    EXPECT_EQ(list.ExpandedLineLength(0), 9);
    EXPECT_EQ(list.ExpandedLineLength(1), 5);
    EXPECT_EQ(list.ExpandedLineLength(2), 17);
    EXPECT_EQ(list.ExpandedLineLength(3), 0);
    // The expanded line fills the tab's cells with tab characters: 'a', then 7 tabs, then 'b'.
    EXPECT_EQ(list.ExpandedLine(0), "a" + std::string(7, '\t') + "b");
    EXPECT_EQ(list.ExpandedLine(1), "plain");
    EXPECT_EQ(list.MaxExpandedLength(), 17);
    EXPECT_EQ(list.LongestLineIndex(), 2);
    list.CheckInvariants();

    struct Case {
        int width;
        std::vector<int> lengths;
        std::string line0;
    };
    // At width 4, "a\tb" is 1 + 3 + 1 = 5 and "\t\tx" is 4 + 4 + 1 = 9. At width 3 they are 1 + 2
    // + 1 = 4 and 3 + 3 + 1 = 7. Width 1 makes each tab one cell, shown as a space, and width 0
    // gives the same results as 1.
    const Case cases[] = {
        {4, {5, 5, 9, 0}, "a\t\t\tb"},
        {3, {4, 5, 7, 0}, "a\t\tb"},
        {1, {3, 5, 3, 0}, "a b"},
        {0, {3, 5, 3, 0}, "a b"},
        {8, {9, 5, 17, 0}, "a" + std::string(7, '\t') + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // Right after the change nothing is measured: there is no longest index, and every line is
        // flagged lfLengthUnknown.
        list.SetTabWidth(c.width);
        EXPECT_EQ(list.LongestLineIndex(), -1);
        for (int i = 0; i < list.Count(); ++i) EXPECT_TRUE(list.Record(i).LineFlags.Contains(lfLengthUnknown)) << i;
        list.CheckInvariants();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(list.ExpandedLineLength(i), c.lengths[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(list.ExpandedLine(0), c.line0);
        EXPECT_EQ(list.MaxExpandedLength(), *std::max_element(c.lengths.begin(), c.lengths.end()));
        list.CheckInvariants();
    }
}

// The longest line's width and index stay up to date through edits, and among equal lines the
// first one wins.
TEST(CodeEditStringList, LongestLineCache)
{
    TCodeEditStringList list;
    list.LoadFromBytes("1234\n123456\n12\n123456");
    EXPECT_EQ(list.MaxExpandedLength(), 6);
    EXPECT_EQ(list.LongestLineIndex(), 1); // the first of equals
    struct Step {
        const char* name;
        std::function<void()> run;
        int longest;
        int index;
    };
    // Exchanging moves the cached index with the line; deleting the longest falls back to the
    // first 6-wide line; two tabs at width 8 are 16; a range past the end is clipped; empty lines
    // inserted before it shift the index to 3; clearing leaves 0 and -1.
    const Step steps[] = {
        {"longer line put", [&] { list.Put(2, "123456789"); }, 9, 2},
        {"exchange keeps the cache", [&] { list.Exchange(2, 0); }, 9, 0},
        {"longest deleted", [&] { list.Delete(0); }, 6, 0},
        {"longer tab line inserted", [&] { list.Insert(3, "\t\t"); }, 16, 3},
        {"range deleted", [&] { list.DeleteLineRange(2, 5); }, 6, 0},
        {"empty lines", [&] { list.InsertEmptyLines(0, 3); }, 6, 3},
        {"cleared", [&] { list.Clear(); }, 0, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.run();
        list.CheckInvariants();
        EXPECT_EQ(list.MaxExpandedLength(), s.longest);
        EXPECT_EQ(list.LongestLineIndex(), s.index);
        list.CheckInvariants();
    }
}

// GetTextStr joins with CR LF whatever break format the list has.
TEST(CodeEditStringList, TextStringJoinsWithCRLF)
{
    TCodeEditStringList list;
    list.LoadFromBytes("a\nb\n");
    EXPECT_EQ(list.GetTextStr(), "a\r\nb\r\n");
    list.SetLineBreakFormat(kLineBreakCR);
    // SetTextStr keeps the CR format set before it, and NUL bytes stay in the line.
    list.SetTextStr("x\0y\ry"s);
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"x\0y"s, "y"}));
    EXPECT_EQ(list.LineBreakFormat(), kLineBreakCR);
    EXPECT_EQ(list.GetTextStr(), "x\0y\r\ny"s);
    // SetTextStr and LoadFromBytes get a reference to a line of the list itself, which they
    // replace while reading it.
    list.SetTextStr(list.Get(0)); // from a view of its own line
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"x\0y"s}));
    list.Add("a\r\nb");
    // The bytes "a\r\nb", added as one line, load as two lines.
    list.LoadFromBytes(list.Get(1));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));
    list.SetTextStr("");
    EXPECT_EQ(list.Count(), 0);
}

// Handlers still assigned when the list is destroyed are not called.
TEST(CodeEditStringList, DestructionFiresNoChangeEvents)
{
    int changes = 0;
    {
        TCodeEditStringList list;
        list.LoadFromBytes("a\nb");
        list.OnChange = [&](TObject*) { ++changes; };
        list.OnChanging = [&](TObject*) { ++changes; };
    }
    EXPECT_EQ(changes, 0);
}

// Round trip through a file, then a failed load that leaves the list as it was.
TEST(CodeEditStringList, FilesLoadAndSave)
{
    const fs::path dir = vt::test::MakeTempDir("store");
    const fs::path file = dir / "Tubes.ini";
    vt::test::WriteFileBytes(file, "[Copper]\r\nImperialOD=1/4\r\n");
    TCodeEditStringList list;
    list.LoadFromFile(file.string());
    // The final CR LF gives an empty last line, and saving joins it back as the file's trailing CR
    // LF.
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"[Copper]", "ImperialOD=1/4", ""}));
    list.Put(1, "ImperialOD=3/8");
    list.SaveToFile(file.string());
    EXPECT_EQ(vt::test::ReadFileBytes(file), "[Copper]\r\nImperialOD=3/8\r\n");

    try {
        list.LoadFromFile((dir / "missing.ini").string());
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        // rfind at position 0 checks that the message starts with the expected text; more may
        // follow.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + (dir / "missing.ini").string() + "\"", 0), 0u)
            << e.what();
    }
    EXPECT_EQ(list.Count(), 3); // the failed load changed nothing
}

// A save that is to find the file as it was read hands the text over in pieces: the file gets the
// bytes of the whole text, whatever the lengths of the lines around the pieces' ends, and the
// record knows them; a write that fails half way leaves the old file whole.
TEST(CodeEditStringList, AConditionalSaveWritesTheWholeTextInPieces)
{
    const fs::path dir = vt::test::MakeTempDir("pieces");
    const std::string file = (dir / "Tubes.ini").string();
    // One piece is 1 MiB.
    const std::size_t piece = std::size_t{1} << 20;
    std::vector<std::vector<std::string>> texts = {{}, {"[Copper]"}, {"", ""}};
    std::vector<std::string> many;
    // 59-character lines, each counted as 61 bytes with CR LF, until the total is just over 1 1/3
    // pieces; the letters cycle from a to z.
    for (std::size_t total = 0; total < piece + piece / 3; total += 61) many.push_back(std::string(59, 'a' + many.size() % 26));
    texts.push_back(many);
    // The line lengths are chosen so that piece ends fall just before, on and after line breaks,
    // and some lines are longer than a piece.
    texts.push_back({std::string(piece - 2, 'x'), "y", std::string(piece, 'z'), std::string(2 * piece, 'w'), "end"});
    texts.push_back({std::string(piece - 1, 'x'), std::string(piece + 1, 'y')});
    const std::pair<uint8_t, bool> ends[] = {{kLineBreakCRLF, false}, {kLineBreakLF, true}, {kLineBreakCR, false}};
    for (const auto& lines : texts)
        for (const auto& [format, breakAtEnd] : ends) {
            SCOPED_TRACE(std::to_string(lines.size()) + " lines, break format " + std::to_string(format) +
                         (breakAtEnd ? ", break at the end" : ""));
            TCodeEditStringList list;
            for (const std::string& l : lines) list.Add(l);
            list.SetLineBreakFormat(format);
            list.SetAppendLineBreakAtEnd(breakAtEnd);
            vt::test::WriteFileBytes(file, "old");
            platform::KnownFile known;
            platform::DiskState state = platform::DiskState::Gone;
            // The save must report success when replacing a file that holds "old".
            ASSERT_TRUE(list.SaveToFileIf(file, known, state));
            const std::string written = vt::test::ReadFileBytes(file);
            ASSERT_EQ(written, list.SaveToBytes());
            // The record gets the size written, and comparing the file with it gives Same.
            EXPECT_EQ(known.size, written.size());
            EXPECT_EQ(platform::CompareWithKnown(file, known), platform::DiskState::Same);
        }

    // No file may grow beyond one piece, and the signal of that is ignored, as the program does.
    vt::test::WriteFileBytes(file, "old");
    // Runs in a child process so the file size limit stays out of the test process; the child
    // exits 0 only if the save raised EFileError.
    const int status = vt::test::RunInChild(
        [&] {
            // many is larger than one piece, so the write must hit the limit.
            const vt::test::FileSizeLimit limit(piece);
            TCodeEditStringList list;
            for (const std::string& l : many) list.Add(l);
            platform::KnownFile known;
            platform::DiskState state;
            try {
                list.SaveToFileIf(file, known, state);
            } catch (const EFileError&) {
                ::_exit(0);
            }
            ::_exit(1);
        },
        60);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The failed save left the old contents in place.
    EXPECT_EQ(vt::test::ReadFileBytes(file), "old");
}

// Saving writes a new file and puts it in the old one's place: a hard link to the old file keeps
// the old bytes, the mode carries over, and no temporary file remains.
TEST(CodeEditStringList, SaveReplacesTheFileWholeAndNeverInPlace)
{
    const fs::path dir = vt::test::MakeTempDir("atomic");
    const fs::path file = dir / "Tubes.ini";
    const fs::path link = dir / "old-copy";
    vt::test::WriteFileBytes(file, "old contents\n");
    ::chmod(file.c_str(), 0640);
    fs::create_hard_link(file, link);
    TCodeEditStringList list;
    list.LoadFromBytes("new\ncontents");
    list.SaveToFile(file.string());
    EXPECT_EQ(vt::test::ReadFileBytes(file), "new\ncontents");
    // The old file was never truncated or rewritten: its second name still holds it.
    EXPECT_EQ(vt::test::ReadFileBytes(link), "old contents\n");
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left behind.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2);
}

// A save that cannot create its file throws EFileError and leaves any existing file untouched.
TEST(CodeEditStringList, FailedSaveRaisesAndLeavesTheOldFile)
{
    TCodeEditStringList list;
    list.LoadFromBytes("new text");

    // A folder that does not exist.
    const fs::path dir = vt::test::MakeTempDir("failing");
    const std::string nowhere = (dir / "no-such-folder" / "x.ini").string();
    try {
        list.SaveToFile(nowhere);
        FAIL() << "no exception";
    } catch (const EFileError& e) {
        // The message starts with "Cannot create file" and the path.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + nowhere + "\"", 0), 0u) << e.what();
    }
    EXPECT_FALSE(fs::exists(nowhere));

    // A folder that refuses new files, also when the tests run as root (then as another user).
    const std::string ro = vt::scratch::MakeFolder("vt-ro").string();
    const std::string roFile = ro + "/Tubes.ini";
    vt::test::WriteFileBytes(roFile, "old\r\ntext\r\n");
    ::chmod(roFile.c_str(), 0666);
    ::chmod(ro.c_str(), 0555);
    const bool root = ::geteuid() == 0;
    // Root ignores permission bits, so the effective user is switched to uid 65534 for the save.
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    bool raised = false;
    try {
        list.SaveToFile(roFile);
    } catch (const EFileError&) {
        raised = true;
    }
    // Root is restored before the checks, so the cleanup of the folder runs with the old rights.
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(vt::test::ReadFileBytes(roFile), "old\r\ntext\r\n");
    vt::scratch::RemoveFolder(ro);

    // A folder in place of the file.
    const fs::path folder = dir / "folder.ini";
    // A folder stands where the file should be; the save throws and the folder stays.
    fs::create_directory(folder);
    EXPECT_THROW(list.SaveToFile(folder.string()), EFileError);
    EXPECT_TRUE(fs::is_directory(folder));
}
