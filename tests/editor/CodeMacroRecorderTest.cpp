// Macro events: the class chosen for each command, the byte form, the text form, playback into
// an editor's command entry, damaged streams, input-method text and focus commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/CodeMacroRecorder.h"

namespace {

// What an editor's command entry received.
struct Received {
    TCodeEditorCommand Command;
    char AChar;
    // Set when the call came with a non-null data pointer; only then is Position filled in and
    // compared.
    bool HasData;
    TBufferCoord Position;
    friend bool operator==(const Received& a, const Received& b)
    {
        // Positions count only when both sides carry data, so expected entries without data may
        // leave Position at its default.
        return a.Command == b.Command && a.AChar == b.AChar && a.HasData == b.HasData &&
               (!a.HasData || a.Position == b.Position);
    }
};

// Lets gtest print mismatched calls; the key is printed as its unsigned byte value, so a byte such
// as 0xE9 shows as a number rather than a raw character.
std::ostream& operator<<(std::ostream& os, const Received& r)
{
    os << "{" << r.Command << ", " << int(static_cast<unsigned char>(r.AChar));
    if (r.HasData) os << ", (" << r.Position.Char << ", " << r.Position.Line << ")";
    return os << "}";
}

// Collects what a played-back macro sends: the processor it hands out appends every call it gets
// to Calls, in order.
struct Editor {
    std::vector<Received> Calls;
    TCodeCommandProcessor Processor()
    {
        // The lambda captures this, so the Editor must outlive any playback that uses the
        // processor.
        return [this](TCodeEditorCommand c, char ch, void* data) {
            Received r{c, ch, data != nullptr, {}};
            // Only position commands carry a data pointer when played back.
            if (data) r.Position = *static_cast<TBufferCoord*>(data);
            Calls.push_back(r);
        };
    }
};

std::string Bytes(const TCodeMacroEvent& e)
{
    std::ostringstream os;
    e.SaveToStream(os);
    return os.str();
}

// Builds a byte string from small integers, each cast to one char, to spell out expected stream
// contents.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
}

std::unique_ptr<TCodeMacroEvent> Record(TCodeEditorCommand c, char ch = '\0', const void* data = nullptr)
{
    return RecordMacroEvent(c, ch, data);
}

// Reads a whole byte string into a fresh list; a damaged stream raises from LoadFromStream, which
// the tests check with EXPECT_THROW.
TCodeMacroEventList Load(const std::string& bytes)
{
    std::istringstream is(bytes);
    TCodeMacroEventList list;
    list.LoadFromStream(is);
    return list;
}

// The text form split into name and parameters, read back into a fresh event of that command.
std::unique_ptr<TCodeMacroEvent> FromText(const std::string& text)
{
    // The name ends at the first blank; with no blank the whole text is the name and the
    // parameters are empty.
    const std::size_t blank = text.find(' ');
    const std::string name = text.substr(0, blank);
    TCodeEditorCommand c = ecNone;
    // Names unknown to NameToCommand are read as a command number, as in the text form "1006";
    // std::stoi throws on anything else.
    if (!NameToCommand(name, c)) c = static_cast<TCodeEditorCommand>(std::stoi(name));
    auto e = CreateMacroEvent(c);
    e->InitEventParameters(blank == std::string::npos ? std::string_view() : std::string_view(text).substr(blank + 1));
    return e;
}

} // namespace

// Each command is recorded with no data and classified by the event class it casts to; the
// commands one below ecSetMarker0 and one above ecSetMarker9 check that the marker range ends
// where it should.
TEST(CodeMacroEvents, EachCommandGetsItsClass)
{
    struct Case {
        TCodeEditorCommand command;
        const char* kind;
    };
    const Case cases[] = {
        {ecChar, "char"},           {ecString, "string"},      {ecImeStr, "string"},     {ecGotoXY, "position"},
        {ecSelGotoXY, "position"},  {ecSetMarker0, "position"}, {ecSetMarker9, "position"}, {ecSetMarker0 - 1, "basic"},
        {ecSetMarker9 + 1, "basic"}, {ecRight, "basic"},        {ecDeleteChar, "basic"},  {ecUserFirst, "basic"},
        {ecNone, "basic"},          {65535, "basic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const auto e = Record(c.command);
        ASSERT_NE(e, nullptr);
        // The first class the event casts to names its kind; no match gives "?", which fails the
        // check.
        const char* kind = dynamic_cast<TCodePositionEvent*>(e.get()) ? "position"
                           : dynamic_cast<TCodeBasicEvent*>(e.get())  ? "basic"
                           : dynamic_cast<TCodeCharEvent*>(e.get())   ? "char"
                           : dynamic_cast<TCodeStringEvent*>(e.get()) ? "string"
                                                                       : "?";
        EXPECT_STREQ(kind, c.kind);
        // A freshly recorded event starts with a repeat count of 1.
        EXPECT_EQ(e->RepeatCount(), 1);
    }
}

// Commands 480 and 481 give no event and are not macro commands, while their neighbours 479 and
// 482 and the other listed commands are.
TEST(CodeMacroEvents, FocusCommandsAreNotRecorded)
{
    EXPECT_EQ(Record(480), nullptr);
    EXPECT_EQ(Record(481), nullptr);
    EXPECT_FALSE(IsMacroCommand(480));
    EXPECT_FALSE(IsMacroCommand(481));
    for (TCodeEditorCommand c : {ecNone, ecChar, ecImeStr, ecContextHelp, TCodeEditorCommand(479), TCodeEditorCommand(482)})
        EXPECT_TRUE(IsMacroCommand(c)) << c;
}

TEST(CodeMacroEvents, ByteForms)
{
    const TBufferCoord at{5, 300};
    struct Case {
        std::unique_ptr<TCodeMacroEvent> event;
        std::string bytes;
    };
    // Position events write the repeat count right after the command, while char, string and basic
    // events write it last; a position event recorded without data writes column and line as 0,
    // and a string without data writes a length + 1 of 1 and just the zero.
    Case cases[] = {
        // A typed "a": 511 (16 bits), the key, the repeat count.
        {Record(ecChar, 'a'), Bytes({0xFF, 0x01, 'a', 1})},
        {Record(ecRight), Bytes({0x02, 0x00, 1})},
        {Record(ecDeleteChar), Bytes({0xF6, 0x01, 1})},
        {Record(ecUserFirst + 2), Bytes({0xEB, 0x03, 1})},
        // 630, length + 1 (32 bits), the text and its zero, the repeat count.
        {Record(ecString, '\0', "ab"), Bytes({0x76, 0x02, 3, 0, 0, 0, 'a', 'b', 0, 1})},
        {Record(ecString), Bytes({0x76, 0x02, 1, 0, 0, 0, 0, 1})},
        // Command, repeat count, column and line (32 bits each).
        {Record(ecGotoXY, '\0', &at), Bytes({0x11, 0x00, 1, 5, 0, 0, 0, 0x2C, 0x01, 0, 0})},
        {Record(ecSelGotoXY), Bytes({0x75, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0})},
        {Record(ecSetMarker0 + 3, '\0', &at), Bytes({0x62, 0x01, 1, 5, 0, 0, 0, 0x2C, 0x01, 0, 0})},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.event->AsString());
        EXPECT_EQ(Bytes(*c.event), c.bytes);
        // Reading the bytes back gives the same event.
        std::istringstream is(c.bytes);
        const auto back = ReadMacroEvent(is);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->AsString(), c.event->AsString());
        EXPECT_EQ(Bytes(*back), c.bytes);
        EXPECT_EQ(ReadMacroEvent(is), nullptr); // the stream is used up exactly
    }
    // Counts, negative positions and every key byte survive.
    TCodePositionEvent p;
    // Column -1 comes out as four 0xFF bytes and 0x7FFFFFFF as FF FF FF 7F, low byte first; a
    // count of 255 fits the single count byte.
    p.SetCommand(ecGotoXY);
    p.SetPosition({-1, 0x7FFFFFFF});
    p.SetRepeatCount(255);
    EXPECT_EQ(Bytes(p), Bytes({0x11, 0, 255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    // A key with its high bit set and a repeat count of 0 are both written unchanged.
    TCodeCharEvent k;
    k.SetKey('\xE4');
    k.SetRepeatCount(0);
    EXPECT_EQ(Bytes(k), Bytes({0xFF, 0x01, 0xE4, 0}));
}

TEST(CodeMacroEvents, AMacroStreamsAndReadsBack)
{
    TCodeMacroEventList list;
    const TBufferCoord at{3, 2};
    list.Add(Record(ecChar, 'x'));
    list.Add(Record(ecString, '\0', "it's"));
    list.Add(Record(ecGotoXY, '\0', &at));
    list.Add(Record(ecDeleteLastChar));
    std::ostringstream os;
    list.SaveToStream(os);
    const std::string bytes = os.str();
    // 4 for the char (command, key, count), 12 for "it's" (2 for the command, 4 for the length,
    // four characters, the zero, the count), 11 for the position and 3 for the basic command.
    EXPECT_EQ(bytes.size(), 4u + 12u + 11u + 3u);

    TCodeMacroEventList back = Load(bytes);
    ASSERT_EQ(back.Count(), 4);
    // Events are compared by their text form, and the list saved again must match the original
    // bytes.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back.Items(i).AsString(), list.Items(i).AsString());
    std::ostringstream again;
    back.SaveToStream(again);
    EXPECT_EQ(again.str(), bytes);

    // An empty stream loads as an empty list without raising.
    EXPECT_EQ(Load("").Count(), 0);
}

TEST(CodeMacroEvents, DamagedStreamsRaiseAndChangeNothing)
{
    TCodeMacroEventList good;
    good.Add(Record(ecString, '\0', "abc"));
    good.Add(Record(ecChar, 'q'));
    const TBufferCoord at{1, 1};
    good.Add(Record(ecGotoXY, '\0', &at));
    good.Add(Record(ecRight));
    std::ostringstream os;
    good.SaveToStream(os);
    const std::string bytes = os.str();

    // Cut anywhere inside an event.
    const std::size_t ends[] = {11, 15, 26, 29};
    // The events end at 11 ("abc": 2 + 4 + 3 characters + zero + count), 15, 26 and 29, the whole
    // stream; every other cut ends inside an event.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        if (std::find(std::begin(ends), std::end(ends), cut) != std::end(ends)) continue;
        SCOPED_TRACE(cut);
        TCodeMacroEventList list;
        // The list already holds one event, so the checks below show that a failed load leaves it
        // as it was rather than cleared or partly filled.
        list.Add(Record(ecUp));
        std::istringstream is(bytes.substr(0, cut));
        try {
            list.LoadFromStream(is);
            ADD_FAILURE() << "read a cut stream";
        } catch (const ECodeEditError& e) {
            EXPECT_STREQ(e.what(), "Stream read error");
        }
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Items(0).Command(), ecUp);
    }
    // Cut between events: the whole events before the cut.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Load(bytes.substr(0, ends[i])).Count(), static_cast<int>(i + 1));

    // Each stream is well formed except for one field, and every one must raise ECodeEditError.
    const std::string damaged[] = {
        Bytes({0x76, 0x02, 0, 0, 0, 0, 1}),            // length + 1 of 0
        Bytes({0x76, 0x02, 2, 0, 0, 0, 'a', 'b', 1}),  // no terminating zero
        Bytes({0x76, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 1}), // a length the stream does not hold
        Bytes({0x76, 0x02, 0x00, 0x00, 0x00, 0x80, 'a', 0, 1}),
        Bytes({0x02}),                                  // half a command number
    };
    for (const std::string& d : damaged) EXPECT_THROW(Load(d), ECodeEditError);
}

TEST(CodeMacroEvents, PlaybackRepeatsTypingDeletionAndMoves)
{
    const TBufferCoord at{7, 3};
    TCodeMacroEventList list;
    list.Add(Record(ecChar, 'a'));
    list.Add(Record(ecDeleteLastChar));
    list.Add(Record(ecRight));
    // Items(2) is the ecRight just added; a count of 3 makes playback send it three times.
    list.Items(2).SetRepeatCount(3);
    list.Add(Record(ecString, '\0', "xy"));
    // A string with count 2 is typed as its characters, the whole text twice: x, y, x, y.
    list.Items(3).SetRepeatCount(2);
    list.Add(Record(ecGotoXY, '\0', &at));
    list.Items(4).SetRepeatCount(5); // a position plays once
    list.Add(Record(ecSelGotoXY));    // without a position: no data
    auto none = Record(ecChar, 'z');
    // With a count of 0 the event sends nothing, so the expected calls end with ecSelGotoXY.
    none->SetRepeatCount(0);
    list.Add(std::move(none));

    Editor editor;
    list.Playback(editor.Processor());
    const std::vector<Received> expected = {
        {ecChar, 'a', false, {}},       {ecDeleteLastChar, 0, false, {}}, {ecRight, 0, false, {}},
        {ecRight, 0, false, {}},        {ecRight, 0, false, {}},          {ecChar, 'x', false, {}},
        {ecChar, 'y', false, {}},       {ecChar, 'x', false, {}},         {ecChar, 'y', false, {}},
        {ecGotoXY, 0, true, {7, 3}},    {ecSelGotoXY, 0, false, {}},
    };
    EXPECT_EQ(editor.Calls, expected);

    // Played back from its bytes, the macro does the same.
    std::ostringstream os;
    list.SaveToStream(os);
    Editor again;
    Load(os.str()).Playback(again.Processor());
    EXPECT_EQ(again.Calls, expected);
}

TEST(CodeMacroEvents, InputMethodTextIsRecordedAsText)
{
    // The composed text lives only while its command runs; the event keeps its own copy and
    // plays it back as typed characters, never as the command with a null text.
    auto buffer = std::make_unique<char[]>(4);
    // Copies the three bytes and the terminating zero; the buffer is freed before playback, so
    // only the event's own copy can be played.
    std::memcpy(buffer.get(), "\xE9t\xE9", 4);
    auto e = Record(ecImeStr, '\0', buffer.get());
    buffer.reset();
    ASSERT_NE(dynamic_cast<TCodeStringEvent*>(e.get()), nullptr);
    // Input-method text is stored as an ecString event, which is why its text form reads ecString.
    EXPECT_EQ(e->Command(), ecString);
    EXPECT_EQ(e->AsString(), "ecString '\xE9t\xE9'");
    Editor editor;
    e->Playback(editor.Processor());
    const std::vector<Received> expected = {{ecChar, '\xE9', false, {}}, {ecChar, 't', false, {}}, {ecChar, '\xE9', false, {}}};
    EXPECT_EQ(editor.Calls, expected);
    // Without text nothing is typed.
    Editor quiet;
    Record(ecImeStr)->Playback(quiet.Processor());
    EXPECT_TRUE(quiet.Calls.empty());
}

TEST(CodeMacroEvents, UserCommandsMayBringTheirOwnEvent)
{
    std::vector<TCodeEditorCommand> asked;
    // The hook is asked about each user command and may fill event; leaving it empty keeps the
    // default event for that command.
    TCodeUserCommandEvent hook = [&](TCodeEditorCommand c, std::unique_ptr<TCodeMacroEvent>& event) {
        asked.push_back(c);
        if (c == ecUserFirst + 1) {
            auto s = std::make_unique<TCodeStringEvent>();
            s->SetValue("user");
            event = std::move(s);
        }
    };
    const auto own = RecordMacroEvent(ecUserFirst + 1, '\0', nullptr, hook);
    EXPECT_NE(dynamic_cast<TCodeStringEvent*>(own.get()), nullptr);
    const auto plain = RecordMacroEvent(ecUserFirst + 2, '\0', nullptr, hook);
    EXPECT_EQ(plain->Command(), ecUserFirst + 2);
    // Commands below the user range never ask.
    RecordMacroEvent(ecRight, '\0', nullptr, hook);
    EXPECT_EQ(asked, (std::vector<TCodeEditorCommand>{ecUserFirst + 1, ecUserFirst + 2}));

    // Reading a user command's bytes asks the hook for the class too.
    asked.clear();
    // Command ecUserFirst + 2 (0x03EB, low byte first) with a count of 4 in the basic form; the
    // hook is still asked for the class before the event is read.
    std::istringstream is(Bytes({0xEB, 0x03, 4}));
    const auto read = ReadMacroEvent(is, hook);
    EXPECT_EQ(asked, (std::vector<TCodeEditorCommand>{ecUserFirst + 2}));
    EXPECT_EQ(read->RepeatCount(), 4);
}

TEST(CodeMacroEvents, TextForms)
{
    const TBufferCoord at{12, 4};
    struct Case {
        std::unique_ptr<TCodeMacroEvent> event;
        int count;
        const char* text;
    };
    // A char event writes its key as is, so a blank key gives three blanks before the count;
    // string text is quoted with each quote doubled, so "''" becomes four quotes inside the outer
    // pair; an unnamed command is written as its number.
    Case cases[] = {
        {Record(ecRight), 1, "ecRight"},
        {Record(ecRight), 3, "ecRight 3"},
        {Record(ecChar, 'a'), 1, "ecChar a"},
        {Record(ecChar, ' '), 2, "ecChar   2"},
        {Record(ecString, '\0', "it's"), 1, "ecString 'it''s'"},
        {Record(ecString, '\0', "''"), 4, "ecString '''''' 4"},
        {Record(ecString, '\0', ""), 1, "ecString ''"},
        {Record(ecGotoXY, '\0', &at), 1, "ecGotoXY (12, 4)"},
        {Record(ecSetMarker0 + 2, '\0', &at), 2, "ecSetMarker2 (12, 4) 2"},
        {Record(ecUserFirst + 5), 1, "1006"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The count is set after recording; the text form adds it only when it is above 1, as in
        // "ecRight 3".
        c.event->SetRepeatCount(static_cast<std::uint8_t>(c.count));
        EXPECT_EQ(c.event->AsString(), c.text);
        const auto back = FromText(c.text);
        EXPECT_EQ(back->AsString(), c.text);
        // Reading the text back must give the same bytes too, so command, count, key, text and
        // position all survive the text form.
        EXPECT_EQ(Bytes(*back), Bytes(*c.event));
    }
}

TEST(CodeMacroEvents, ParametersFromText)
{
    struct Case {
        TCodeEditorCommand command;
        const char* params;
        const char* text; // the event afterwards
    };
    // Unreadable parameters leave the event at its defaults: a count that is not a number keeps 1,
    // text without a closing quote stays empty, a position needs both parentheses, and a lone
    // quote followed by more text is kept as part of the text.
    const Case cases[] = {
        {ecRight, "", "ecRight"},
        {ecRight, " 7 ", "ecRight 7"},
        {ecRight, "x", "ecRight"},
        {ecRight, "300", "ecRight 255"}, // held to the count's byte, not wrapped round to 44
        {ecRight, "-2", "ecRight"},      // 0: written without a count
        {ecChar, "", "ecChar  "},        // no key: a blank
        {ecChar, "b5", "ecChar b 5"},
        {ecChar, "bz", "ecChar b"},
        {ecString, "'a''b' 3", "ecString 'a''b' 3"},
        {ecString, "no quotes", "ecString ''"},
        {ecString, "'open 2", "ecString ''"},
        {ecString, "'open' 2", "ecString 'open' 2"},
        {ecString, "'x'y' 2", "ecString 'x''y' 2"},
        {ecGotoXY, "(5, 7) 2", "ecGotoXY (5, 7) 2"},
        {ecGotoXY, "( 5 ,7 )", "ecGotoXY (5, 7)"},
        {ecGotoXY, "5, 7", "ecGotoXY (1, 1)"},      // marks missing: unchanged
        {ecGotoXY, "(5) 7,", "ecGotoXY (1, 1)"},
        {ecGotoXY, "(x, 9) 3", "ecGotoXY (1, 9) 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " \"" << c.params << '"');
        auto e = CreateMacroEvent(c.command);
        if (auto* p = dynamic_cast<TCodePositionEvent*>(e.get())) p->SetPosition({1, 1});
        e->InitEventParameters(c.params);
        EXPECT_EQ(e->AsString(), c.text);
    }
}
