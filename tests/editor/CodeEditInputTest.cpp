// The editor control and the keyboard, without a window: keys through the key table, the
// characters their commands swallow, the key events and handler chains, input-method text, focus
// gained and lost, and the edit-control methods (dialog codes, window text, clipboard, undo).
#include <gtest/gtest.h>

#include "editor/CodeEdit.h"
#include "tests/editor/CodeEditInputTestHost.h"
#include "tests/editor/EditTestUtil.h"

namespace {

// The commands and characters that reached the pipeline's end.
struct TCommandLog {
    // Each entry pairs a command with the character that came with it, in the order
    // OnCommandProcessed fired; tests clear it between cases, so counts and Items[0] refer only to
    // the current key.
    std::vector<std::pair<TCodeEditorCommand, char>> Items;
    void Attach(TCustomCodeEdit& e)
    {
        // This replaces any earlier OnCommandProcessed handler, and the lambda captures this, so
        // the log must stay alive while the editor can still process commands.
        e.OnCommandProcessed = [this](TObject*, TCodeEditorCommand& c, char& ch, void*) { Items.emplace_back(c, ch); };
    }
    bool Has(TCodeEditorCommand c) const
    {
        // True if any entry carries command c, whatever its character; the order and number of
        // such entries are not checked.
        return std::any_of(Items.begin(), Items.end(), [c](const auto& i) { return i.first == c; });
    }
};

// A key as the widget hands it on: key down, then the character it types (if any).
void Key(TCustomCodeEdit& e, uint16_t vk, TShiftState shift, char typed = 0)
{
    // KeyDown takes the key by reference and may zero or replace it, so it gets a copy and vk
    // stays intact for KeyUp.
    uint16_t key = vk;
    e.KeyDown(key, shift);
    // KeyPress is sent only for a nonzero typed character, which models keys such as the arrows
    // that post none.
    if (typed) e.KeyPress(typed);
    // A fresh copy, because KeyDown may have cleared the first one.
    uint16_t up = vk;
    e.KeyUp(up, shift);
}

// Counts caret destructions so the focus test can tell whether losing focus took the caret away.
class TFocusEdit : public TInputTestEdit {
public:
    using TInputTestEdit::TInputTestEdit;
    int Destroyed = 0;

protected:
    void HostDestroyCaret() override
    {
        ++Destroyed;
        // Cleared here so the test reads the caret as gone after each destruction.
        CaretCreated = false;
    }
};

} // namespace

// ---- Keys

TEST(CodeEditInput, ABoundKeyRunsItsCommandAndItsCharacterIsDropped)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"abc", "def"});
    TCommandLog log;
    log.Attach(e);
    // One row per key: the key, its modifiers, the character posted after it (0 for none) and the
    // one command it must produce.
    const struct {
        uint16_t Vk;
        TShiftState Shift;
        char Typed; // the character the system would post for the key
        TCodeEditorCommand Command;
    } cases[] = {
        {'A', Keys({ssCtrl}), '\x01', ecSelectAll},
        {VK_RETURN, {}, '\r', ecLineBreak},
        {VK_TAB, {}, '\t', ecTab},
        {VK_BACK, {}, '\b', ecDeleteLastChar},
        {VK_LEFT, {}, 0, ecLeft},
        {VK_BACK, Keys({ssAlt}), '\b', ecUndo},
    };
    for (const auto& c : cases) {
        log.Items.clear();
        uint16_t key = c.Vk;
        e.KeyDown(key, c.Shift);
        // KeyDown writes 0 back into a key it matched in the table, so the key goes no further.
        EXPECT_EQ(key, 0) << "consumed: " << c.Command;
        // A matched key sets IgnoreNextChar so the character posted next is swallowed; for example
        // Ctrl+A posts '\x01', which must not reach the text.
        EXPECT_TRUE(e.StateFlags().Contains(TCodeStateFlag::IgnoreNextChar));
        // Left posts no character, so for it only KeyDown is sent.
        if (c.Typed) {
            char ch = c.Typed;
            e.KeyPress(ch);
        }
        // If the swallowed character had been inserted, a second entry (ecChar) would follow the
        // command here.
        ASSERT_EQ(log.Items.size(), 1u) << c.Command << ": only the command, no ecChar";
        EXPECT_EQ(log.Items[0].first, c.Command);
    }
}

TEST(CodeEditInput, AnUnboundKeyTypesItsCharacter)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{""});
    TCommandLog log;
    log.Attach(e);
    // Left runs ecLeft and leaves the caret at column 1 of the empty line; it is logged but is not
    // an ecChar.
    Key(e, VK_LEFT, {});                  // a command that types nothing
    // The character comes from KeyPress, not the virtual key, so Shift+A types 'A' and B types
    // 'b'.
    Key(e, 'A', Keys({ssShift}), 'A');    // unbound: the next character is typed
    Key(e, 'B', {}, 'b');
    Key(e, VK_OEM_PLUS, {}, '=');
    // Virtual code 0 matches no keystroke, so the byte 0xE9 is typed as it stands.
    Key(e, 0, {}, '\xE9');                // a key without a virtual code (a national letter)
    // Four ecChar insertions in order: 'A', 'b', '=', 0xE9.
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"Ab=\xE9"});
    // The last key was unbound, so the flag is left clear.
    EXPECT_FALSE(e.StateFlags().Contains(TCodeStateFlag::IgnoreNextChar));
    // Exactly four ecChar entries; the ecLeft entry is not counted.
    EXPECT_EQ(std::count_if(log.Items.begin(), log.Items.end(), [](const auto& i) { return i.first == ecChar; }), 4);
}

TEST(CodeEditInput, KeyEventsAndHandlerChainsComeFirstAndMayChangeTheKey)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"abc"});
    // Caret at column 2, between 'a' and 'b'.
    e.SetCaretXY(BufferCoord(2, 1));
    std::vector<std::string> order;
    // OnKeyDown runs before the handler chain and the key table, so changing k here changes what
    // both of them see.
    e.OnKeyDown = [&](TObject*, uint16_t& k, TShiftState) {
        order.push_back("event");
        if (k == VK_LEFT) k = VK_RIGHT; // the key becomes another
    };
    struct TPlugin : TObject {
        std::vector<std::string>* Order;
        void Down(TObject*, uint16_t& k, TShiftState)
        {
            Order->push_back("chain");
            // Setting k to 0 consumes the key, so no command runs for it.
            if (k == VK_HOME) k = 0; // consumed by the plug-in
        }
        void Press(TObject*, char& c)
        {
            Order->push_back("press chain");
            // Press handlers run before the character reaches the text, so 'x' is inserted as 'y'.
            if (c == 'x') c = 'y';
        }
    } plugin;
    plugin.Order = &order;
    e.KbdHandler().AddKeyDownHandler(TCodeEditKbdHandler::TKeyEvent(&plugin, &TPlugin::Down));
    e.KbdHandler().AddKeyPressHandler(TCodeEditKbdHandler::TKeyPressEvent(&plugin, &TPlugin::Press));
    Key(e, VK_LEFT, {});
    // Right moved the caret from column 2 to 3.
    EXPECT_EQ(e.CaretX(), 3) << "the event turned Left into Right";
    Key(e, VK_HOME, {});
    EXPECT_EQ(e.CaretX(), 3) << "the chain consumed Home";
    // 'X' is unbound; its character becomes 'y' and lands at column 3, between 'b' and 'c'.
    Key(e, 'X', {}, 'x');
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"abyc"}) << "the press chain changed the character";
    // For each key down, the event comes before the chain; the press chain appears once, for the
    // only key that posted a character.
    const std::vector<std::string> expected = {"event", "chain", "event", "chain", "event", "chain", "press chain"};
    EXPECT_EQ(order, expected);
    int ups = 0;
    // Set only now, so earlier key ups are not counted.
    e.OnKeyUp = [&](TObject*, uint16_t&, TShiftState) { ++ups; };
    Key(e, VK_RIGHT, {});
    // One Key call sends exactly one KeyUp.
    EXPECT_EQ(ups, 1);
}

TEST(CodeEditInput, TwoKeyChordsReachTheirCommand)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"abc def"});
    // A new table entry: Ctrl+Q followed by Ctrl+E runs ecLineEnd.
    TCodeEditKeyStroke& chord = e.Keystrokes().Add();
    chord.SetCommand(ecLineEnd);
    chord.SetKeyCode('Q');
    chord.SetShiftState(Keys({ssCtrl}));
    chord.SetKeyCode2('E');
    chord.SetShiftState2(Keys({ssCtrl}));
    // Ctrl+Q posts '\x11'; as the first key of the chord it is consumed and its character
    // swallowed.
    Key(e, 'Q', Keys({ssCtrl}), '\x11');
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"abc def"}) << "the first key of a chord types nothing";
    Key(e, 'E', Keys({ssCtrl}), '\x05');
    // "abc def" has 7 characters, so the end of the line is column 8.
    EXPECT_EQ(e.CaretX(), 8);
}

// ---- Input method

TEST(CodeEditInput, InputMethodTextIsInsertedAndItsRepeatsDropped)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"[]"});
    // Caret between the brackets.
    e.SetCaretXY(BufferCoord(2, 1));
    TCommandLog log;
    log.Attach(e);
    // A platform that repeats the result as 4 character messages.
    e.WMImeComposition("abcd", 4);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[abcd]"});
    ASSERT_FALSE(log.Items.empty());
    EXPECT_EQ(log.Items[0].first, ecImeStr);
    // ImeCount is the number of repeated characters still to be dropped: 4 for "abcd".
    EXPECT_EQ(e.ImeCount(), 4);
    // Each repeat is swallowed and counts down until none is left.
    for (char c : std::string("abcd")) e.KeyPress(c);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[abcd]"}) << "the repeats are dropped";
    char next = 'z';
    // The count is used up, so 'z' is typed.
    e.KeyPress(next);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[abcdz]"});
    // Qt repeats nothing: the next key types at once.
    e.WMImeComposition("\xE4\xF6", 0);
    char after = '!';
    e.KeyPress(after);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[abcdz\xE4\xF6!]"});
    // An empty result inserts nothing.
    log.Items.clear();
    e.WMImeComposition("", 0);
    // An empty result reaches no command at all.
    EXPECT_TRUE(log.Items.empty());
    // One undo takes the text back.
    e.Undo();
    // Three undos in all bring the line back to "[]" from two composition results and two typed
    // characters.
    e.Undo();
    e.Undo();
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[]"});
}

// ---- Focus

TEST(CodeEditInput, FocusGainedAndLostPassThePipelineAndShowTheCaret)
{
    TFocusEdit e;
    e.Lines().Assign(std::vector<std::string>{"abc", "def", "ghi"});
    TCommandLog log;
    log.Attach(e);
    // The focus state is set first, then the message is delivered, in the order of a real focus
    // change.
    e.SetFocused(true);
    e.WMSetFocus();
    // The command logged on gaining focus must pass OnCommandProcessed like any other.
    EXPECT_TRUE(log.Has(480));
    EXPECT_TRUE(e.CaretCreated);
    EXPECT_EQ(LinesOf(e), (std::vector<std::string>{"abc", "def", "ghi"})) << "the focus commands change nothing";

    // With HideSelection the selection is drawn only while focused, so a focus change must repaint
    // its cells.
    e.SetHideSelection(true);
    e.SetBlockBegin(BufferCoord(1, 2));
    e.SetBlockEnd(BufferCoord(3, 2));
    // Resets the host's record so the next check sees only what losing focus invalidated.
    e.ClearRecord();
    e.SetFocused(false);
    e.WMKillFocus();
    EXPECT_TRUE(log.Has(481));
    // Losing focus destroyed the caret exactly once.
    EXPECT_EQ(e.Destroyed, 1);
    EXPECT_FALSE(e.CaretVisible);
    // Cell (1,2) lies inside the selection from (1,2) to (3,2).
    EXPECT_TRUE(e.Invalid.intersects(QRect(e.CellPoint(1, 2), QSize(1, 1)))) << "a hidden selection repaints";

    e.ClearRecord();
    e.SetFocused(true);
    e.WMSetFocus();
    EXPECT_TRUE(e.Invalid.intersects(QRect(e.CellPoint(1, 2), QSize(1, 1)))) << "and shows again";

    // With ShowCaretUnfocused the caret stays.
    e.SetShowCaretUnfocused(true);
    e.SetFocused(false);
    e.WMKillFocus();
    // Still 1: with ShowCaretUnfocused, losing focus destroys nothing.
    EXPECT_EQ(e.Destroyed, 1);
}

// ---- What an edit control answers

TEST(CodeEditInput, DialogCodes)
{
    TInputTestEdit e;
    const struct {
        bool Tabs, Returns;
        int Code;
    } cases[] = {{false, false, 1 | 128}, {true, false, 1 | 2 | 128}, {false, true, 1 | 4 | 128}, {true, true, 1 | 2 | 4 | 128}};
    for (const auto& c : cases) {
        e.FWantTabs = c.Tabs;
        e.FWantReturns = c.Returns;
        EXPECT_EQ(e.WMGetDlgCode(), c.Code) << c.Tabs << c.Returns;
        // A code passed in is ORed into the answer, not replaced by it.
        EXPECT_EQ(e.WMGetDlgCode(0x2000), c.Code | 0x2000) << "the inherited answer is kept";
    }
}

TEST(CodeEditInput, WindowText)
{
    TInputTestEdit e;
    for (const std::vector<std::string>& text :
         {std::vector<std::string>{}, {""}, {"one"}, {"one", "", "three"}, {"a\tb", "\xFF\x80"}}) {
        e.Lines().Assign(text);
        EXPECT_EQ(e.WMGetTextLength(), static_cast<int>(e.Text().size()));
        // One byte larger than the text and filled with 'x', so a missing terminator would show in
        // the string read back.
        std::vector<char> all(e.Text().size() + 1, 'x');
        EXPECT_EQ(e.WMGetText(all.data(), static_cast<int>(all.size())), static_cast<int>(e.Text().size()));
        EXPECT_EQ(std::string(all.data()), e.Text());
    }
    e.Lines().Assign(std::vector<std::string>{"first line", "second"});
    char buffer[10];
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    // A buffer of 10 holds 9 characters and the terminator, so the text is cut to "first lin".
    EXPECT_EQ(e.WMGetText(buffer, 10), 9);
    EXPECT_EQ(std::string(buffer), "first lin");
    // A size of 1 leaves room only for the terminator.
    EXPECT_EQ(e.WMGetText(buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    // A size of 0 writes nothing and returns 0.
    EXPECT_EQ(e.WMGetText(buffer, 0), 0);

    // Both CRLF and a lone LF end a line, giving three lines; the call is expected to return -1.
    EXPECT_EQ(e.WMSetText("a\r\nb\nc"), -1);
    EXPECT_EQ(LinesOf(e), (std::vector<std::string>{"a", "b", "c"}));
    // A null text empties the editor.
    e.WMSetText(nullptr);
    EXPECT_EQ(e.WMGetTextLength(), 0);
}

TEST(CodeEditInput, ClipboardAndUndoRequests)
{
    TInputTestEdit e;
    e.Lines().Assign(std::vector<std::string>{"hello world"});
    e.SetBlockBegin(BufferCoord(1, 1));
    // Columns 1 to 6 select "hello".
    e.SetBlockEnd(BufferCoord(6, 1));
    EXPECT_EQ(e.WMCopy(), 1);
    EXPECT_EQ(e.ClipText, "hello");
    // Cut removes the selection, leaving " world".
    EXPECT_EQ(e.WMCut(), 1);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{" world"});
    // Column 7 is just past the 6 characters of " world".
    e.SetCaretXY(BufferCoord(7, 1));
    EXPECT_EQ(e.WMPaste(), 1);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{" worldhello"});
    e.SetBlockBegin(BufferCoord(1, 1));
    e.SetBlockEnd(BufferCoord(7, 1));
    // Columns 1 to 7 cover " world", leaving "hello".
    e.WMClear();
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"hello"});
    e.WMUndo();
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{" worldhello"}) << "a cleared selection comes back";

    // Read-only: cut, paste and clear do nothing and are answered as handled; copy works.
    e.SetReadOnly(true);
    e.SetBlockBegin(BufferCoord(1, 1));
    e.SetBlockEnd(BufferCoord(7, 1));
    // Returns 1 although nothing changes.
    EXPECT_EQ(e.WMCut(), 1);
    EXPECT_EQ(e.WMPaste(), 1);
    e.WMClear();
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{" worldhello"});
    // Copy still works read-only and replaces the clipboard's "hello" with " world".
    EXPECT_EQ(e.WMCopy(), 1);
    EXPECT_EQ(e.ClipText, " world");
}
