// The command name table, the key-binding table with its defaults, chords, lookups, errors and
// stream form.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "editor/CodeEditKeyCmds.h"
#include "tests/editor/KeyTestUtil.h"

using keytest::Shift;

namespace {

// One row of the expected command-name table: the name the system must report and the numeric
// command code it must map to.
struct NameCase {
    const char* Name;
    int Code;
};

// The system's name table, in its order.
const NameCase kNames[] = {
    {"ecNone", 0}, {"ecLeft", 1}, {"ecRight", 2}, {"ecUp", 3}, {"ecDown", 4}, {"ecWordLeft", 5},
    {"ecWordRight", 6}, {"ecLineStart", 7}, {"ecLineEnd", 8}, {"ecPageUp", 9}, {"ecPageDown", 10},
    {"ecPageLeft", 11}, {"ecPageRight", 12}, {"ecPageTop", 13}, {"ecPageBottom", 14},
    {"ecEditorTop", 15}, {"ecEditorBottom", 16}, {"ecGotoXY", 17}, {"ecSelLeft", 101},
    {"ecSelRight", 102}, {"ecSelUp", 103}, {"ecSelDown", 104}, {"ecSelWordLeft", 105},
    {"ecSelWordRight", 106}, {"ecSelLineStart", 107}, {"ecSelLineEnd", 108}, {"ecSelPageUp", 109},
    {"ecSelPageDown", 110}, {"ecSelPageLeft", 111}, {"ecSelPageRight", 112}, {"ecSelPageTop", 113},
    {"ecSelPageBottom", 114}, {"ecSelEditorTop", 115}, {"ecSelEditorBottom", 116},
    {"ecSelGotoXY", 117}, {"ecSelWord", 198}, {"ecSelectAll", 199}, {"ecDeleteLastChar", 501},
    {"ecDeleteChar", 502}, {"ecDeleteWord", 503}, {"ecDeleteLastWord", 504}, {"ecDeleteBOL", 505},
    {"ecDeleteEOL", 506}, {"ecDeleteLine", 507}, {"ecClearAll", 508}, {"ecLineBreak", 509},
    {"ecInsertLine", 510}, {"ecChar", 511}, {"ecImeStr", 550}, {"ecUndo", 601}, {"ecRedo", 602},
    {"ecCut", 603}, {"ecCopy", 201}, {"ecPaste", 604}, {"ecScrollUp", 211}, {"ecScrollDown", 212},
    {"ecScrollLeft", 213}, {"ecScrollRight", 214}, {"ecInsertMode", 221}, {"ecOverwriteMode", 222},
    {"ecToggleMode", 223}, {"ecBlockIndent", 610}, {"ecBlockUnindent", 611}, {"ecTab", 612},
    {"ecShiftTab", 613}, {"ecMatchBracket", 250}, {"ecCommentBlock", 251}, {"ecNormalSelect", 231},
    {"ecColumnSelect", 232}, {"ecLineSelect", 233}, {"ecAutoCompletion", 650},
    {"ecUserFirst", 1001}, {"ecContextHelp", 490}, {"ecGotoMarker0", 301}, {"ecGotoMarker1", 302},
    {"ecGotoMarker2", 303}, {"ecGotoMarker3", 304}, {"ecGotoMarker4", 305}, {"ecGotoMarker5", 306},
    {"ecGotoMarker6", 307}, {"ecGotoMarker7", 308}, {"ecGotoMarker8", 309}, {"ecGotoMarker9", 310},
    {"ecSetMarker0", 351}, {"ecSetMarker1", 352}, {"ecSetMarker2", 353}, {"ecSetMarker3", 354},
    {"ecSetMarker4", 355}, {"ecSetMarker5", 356}, {"ecSetMarker6", 357}, {"ecSetMarker7", 358},
    {"ecSetMarker8", 359}, {"ecSetMarker9", 360}, {"ecUpperCase", 620}, {"ecLowerCase", 621},
    {"ecToggleCase", 622}, {"ecTitleCase", 623}, {"ecUpperCaseBlock", 625},
    {"ecLowerCaseBlock", 626}, {"ecToggleCaseBlock", 627}, {"ecString", 630},
};

// One expected default binding: the key code, the shift state written in the text form that
// keytest::Shift parses (empty for no modifier), and the command code the binding must carry.
struct DefaultCase {
    int Key;
    const char* Shift;
    int Command;
};

// The default bindings, in the order they are installed.
const DefaultCase kDefaults[] = {
    {38, "", 3}, {38, "Shift", 103}, {38, "Ctrl", 211}, {40, "", 4}, {40, "Shift", 104},
    {40, "Ctrl", 212}, {37, "", 1}, {37, "Shift", 101}, {37, "Ctrl", 5}, {37, "Shift+Ctrl", 105},
    {39, "", 2}, {39, "Shift", 102}, {39, "Ctrl", 6}, {39, "Shift+Ctrl", 106}, {34, "", 10},
    {34, "Shift", 110}, {34, "Ctrl", 14}, {34, "Shift+Ctrl", 114}, {33, "", 9}, {33, "Shift", 109},
    {33, "Ctrl", 13}, {33, "Shift+Ctrl", 113}, {36, "", 7}, {36, "Shift", 107}, {36, "Ctrl", 15},
    {36, "Shift+Ctrl", 115}, {35, "", 8}, {35, "Shift", 108}, {35, "Ctrl", 16},
    {35, "Shift+Ctrl", 116}, {45, "", 223}, {45, "Ctrl", 201}, {46, "Shift", 603},
    {45, "Shift", 604}, {46, "", 502}, {8, "", 501}, {8, "Shift", 501}, {8, "Ctrl", 504},
    {8, "Alt", 601}, {8, "Shift+Alt", 602}, {13, "", 509}, {13, "Shift", 509}, {9, "", 612},
    {9, "Shift", 613}, {112, "", 490}, {65, "Ctrl", 199}, {67, "Ctrl", 201}, {86, "Ctrl", 604},
    {88, "Ctrl", 603}, {73, "Shift+Ctrl", 610}, {85, "Shift+Ctrl", 611}, {77, "Ctrl", 509},
    {78, "Ctrl", 510}, {84, "Ctrl", 503}, {89, "Ctrl", 507}, {89, "Shift+Ctrl", 506},
    {90, "Ctrl", 601}, {90, "Shift+Ctrl", 602}, {48, "Ctrl", 301}, {49, "Ctrl", 302},
    {50, "Ctrl", 303}, {51, "Ctrl", 304}, {52, "Ctrl", 305}, {53, "Ctrl", 306}, {54, "Ctrl", 307},
    {55, "Ctrl", 308}, {56, "Ctrl", 309}, {57, "Ctrl", 310}, {48, "Shift+Ctrl", 351},
    {49, "Shift+Ctrl", 352}, {50, "Shift+Ctrl", 353}, {51, "Shift+Ctrl", 354},
    {52, "Shift+Ctrl", 355}, {53, "Shift+Ctrl", 356}, {54, "Shift+Ctrl", 357},
    {55, "Shift+Ctrl", 358}, {56, "Shift+Ctrl", 359}, {57, "Shift+Ctrl", 360},
    {78, "Shift+Ctrl", 231}, {67, "Shift+Ctrl", 232}, {76, "Shift+Ctrl", 233},
    {66, "Shift+Ctrl", 250},
};

// Uppercases ASCII letters only and leaves every other byte as it is, so the case-insensitive name
// lookup can be checked on an all-capitals spelling; the argument is taken by value and the
// changed copy is returned.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The lowercase counterpart of Upper, used for the third spelling of each command name.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Builds a shortcut value from a character key and a shift text, for example SC('A', "Ctrl")
// passes key 65 with Ctrl to ShortCut.
TShortCut SC(char key, const char* shift = "") { return ShortCut(static_cast<std::uint16_t>(key), Shift(shift)); }

// A chord binding added field by field. The second stroke goes first: while it is unset, the
// first stroke alone would clash with a single binding of the same key.
TCodeEditKeyStroke& AddChord(TCodeEditKeyStrokes& k, TCodeEditorCommand cmd, TShortCut first, TShortCut second)
{
    // Add appends an item with command ecNone and shortcut 0, so setting the command first raises
    // no clash; the reference is returned so tests can change a stroke later and provoke a clash.
    TCodeEditKeyStroke& item = k.Add();
    item.SetCommand(cmd);
    item.SetShortCut2(second);
    item.SetShortCut(first);
    return item;
}

} // namespace

// The table must match entry by entry, so any insertion, removal or reordering of a name or code
// fails here.
TEST(CommandNames, TableHoldsEveryNameInOrder)
{
    // ASSERT rather than EXPECT: on a size mismatch the test stops before the loop can index past
    // the end of the shorter table.
    ASSERT_EQ(EditorCommandStrs.size(), std::size(kNames));
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        SCOPED_TRACE(kNames[i].Name);
        EXPECT_STREQ(EditorCommandStrs[i].Name, kNames[i].Name);
        EXPECT_EQ(EditorCommandStrs[i].Command, kNames[i].Code);
    }
}

// Every table code must turn into its name through both CommandToName (a bool with an out
// parameter) and CommandToText, and every name must turn back into its code however its letters
// are cased.
TEST(CommandNames, BothWaysAndWithoutRegardToCase)
{
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.Name);
        std::string name;
        ASSERT_TRUE(CommandToName(static_cast<TCodeEditorCommand>(c.Code), name));
        EXPECT_EQ(name, c.Name);
        EXPECT_EQ(CommandToText(static_cast<TCodeEditorCommand>(c.Code)), c.Name);
        for (const std::string& spelling : {std::string(c.Name), Upper(c.Name), Lower(c.Name)}) {
            // 9999 is not a code in the table, so a lookup that returned true without writing cmd
            // would fail the check below.
            TCodeEditorCommand cmd = 9999;
            ASSERT_TRUE(NameToCommand(spelling, cmd)) << spelling;
            EXPECT_EQ(cmd, c.Code) << spelling;
        }
    }
}

// Codes outside the table become their decimal text, and failed lookups report false and leave the
// caller's variable untouched.
TEST(CommandNames, CodesAndNamesOutsideTheTable)
{
    EXPECT_EQ(CommandToText(1500), "1500");
    EXPECT_EQ(CommandToText(480), "480"); // focus notices have no name
    EXPECT_EQ(CommandToText(65535), "65535");
    std::string name = "kept";
    // 64000 has no entry, so the call fails and the preset string "kept" must survive.
    EXPECT_FALSE(CommandToName(64000, name));
    EXPECT_EQ(name, "kept");

    TCodeEditorCommand cmd = 7;
    // Partial names, names with extra letters, names without the prefix, padded names and a bare
    // number are all rejected; name matching is exact apart from letter case.
    for (const char* bad : {"", "ec", "ecUndoX", "Undo", " ecUndo", "ecUndo ", "601"}) {
        EXPECT_FALSE(NameToCommand(bad, cmd)) << bad;
        EXPECT_EQ(cmd, 7) << bad;
    }
    // A case-insensitive match still succeeds after all those failures and finally writes the
    // code.
    ASSERT_TRUE(NameToCommand("ECUNDO", cmd));
    EXPECT_EQ(cmd, 601);
}

// LoadDefaults must install exactly the bindings of kDefaults, one item per row, in the same
// order, with no second stroke.
TEST(KeyStrokes, DefaultsInTheirOrder)
{
    TCodeEditKeyStrokes k;
    k.AddBinding(ecUserFirst, 'Q', Shift("Ctrl")); // LoadDefaults replaces what was there
    k.LoadDefaults();
    // 82 items, not 83: the Ctrl+Q binding added above was dropped rather than kept ahead of the
    // defaults.
    ASSERT_EQ(k.Count(), 82);
    // Guards the expected table itself, so kDefaults[i] stays in range for every i below Count.
    ASSERT_EQ(std::size(kDefaults), 82u);
    for (int i = 0; i < k.Count(); ++i) {
        SCOPED_TRACE("binding " + std::to_string(i + 1));
        const DefaultCase& d = kDefaults[i];
        EXPECT_EQ(k[i].KeyCode(), d.Key);
        EXPECT_EQ(k[i].ShiftState(), Shift(d.Shift));
        EXPECT_EQ(k[i].Command(), d.Command);
        EXPECT_EQ(k[i].KeyCode2(), 0);
        EXPECT_EQ(k[i].ShiftState2(), TShiftState());
        // Each item knows its own position and its owning table; later tests rely on these for
        // clash checks.
        EXPECT_EQ(k[i].Index(), i);
        EXPECT_EQ(k[i].Collection(), &k);
    }
}

// FindKey on the defaults: several commands are reached by two keys (Ctrl+Ins and Ctrl+C both
// copy), and shift states or keys with no default binding return -1.
TEST(KeyStrokes, FindKeyOnTheDefaults)
{
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    struct Case {
        std::uint16_t Key;
        const char* Shift;
        int Command; // -1: unbound
    };
    const Case cases[] = {
        {VK_UP, "", ecUp},
        {VK_BACK, "", ecDeleteLastChar},
        {VK_BACK, "Shift", ecDeleteLastChar},
        {VK_BACK, "Ctrl", ecDeleteLastWord},
        {VK_BACK, "Alt", ecUndo},
        {VK_BACK, "Shift+Alt", ecRedo},
        {VK_INSERT, "Ctrl", ecCopy},
        {'C', "Ctrl", ecCopy},
        {VK_DELETE, "Shift", ecCut},
        {'X', "Ctrl", ecCut},
        {VK_INSERT, "Shift", ecPaste},
        {'V', "Ctrl", ecPaste},
        {VK_RETURN, "", ecLineBreak},
        {VK_RETURN, "Shift", ecLineBreak},
        {'M', "Ctrl", ecLineBreak},
        {'B', "Shift+Ctrl", ecMatchBracket},
        {'5', "Ctrl", ecGotoMarker5},
        {'5', "Shift+Ctrl", ecSetMarker5},
        {VK_F1, "", ecContextHelp},
        {VK_UP, "Alt", -1},
        {'B', "Ctrl", -1},
        {'B', "Shift+Ctrl+Alt", -1},
        {'C', "", -1},
        {VK_NUMPAD0 + 5, "Ctrl", -1},
        {0, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Key) + " " + c.Shift);
        const int i = k.FindKey(c.Key, Shift(c.Shift));
        // A negative expected command marks a key that must be unbound.
        if (c.Command < 0) {
            EXPECT_EQ(i, -1);
        } else {
            // ASSERT so that k[i] is never read with i equal to -1.
            ASSERT_GE(i, 0);
            EXPECT_EQ(k[i].Command(), c.Command);
        }
    }
    // The unshifted up-arrow is the first row of kDefaults, so its index is 0.
    EXPECT_EQ(k.FindKey(VK_UP, Shift("")), 0); // the first binding
}

// Worked values of the shortcut encoding: the key sits in the low byte, Shift adds 0x2000, Ctrl
// 0x4000 and Alt 0x8000; for example 'R' (82) plus 0x6000 gives 24658, and VK_BACK (8) plus 0x8000
// gives 0x8008.
TEST(KeyStrokes, ShortCutValues)
{
    EXPECT_EQ(SC('R', "Shift+Ctrl"), 24658);
    EXPECT_EQ(SC('P', "Shift+Ctrl"), 24656);
    EXPECT_EQ(ShortCut(VK_BACK, Shift("Alt")), 0x8008);
    EXPECT_EQ(ShortCut(VK_UP, Shift("")), 38);
    // 0x141 does not fit in the low byte, so ShortCut yields 0 rather than a value that would
    // alias another key.
    EXPECT_EQ(ShortCut(0x141, Shift("Ctrl")), 0); // no key byte for it

    std::uint16_t key = 0;
    TShiftState shift;
    // 0xE041 splits into 0xE000, all three modifier bits, and 0x41, which is 'A'.
    ShortCutToKey(0xE041, key, shift);
    EXPECT_EQ(key, 'A');
    EXPECT_EQ(shift, Shift("Shift+Ctrl+Alt"));
    // Each of these sets a bit that is neither in the key byte nor one of the three modifier bits
    // (0x100, 0x1000 or 0x1F00), so decoding throws.
    for (TShortCut bad : {0x0100, 0x1041, 0x1F00}) {
        EXPECT_THROW(ShortCutToKey(bad, key, shift), ECodeKeyError) << bad;
    }

    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    // Row 45 of kDefaults is Ctrl+A for ecSelectAll, and the row after it is Ctrl+C, hence 46
    // below.
    EXPECT_EQ(k[45].ShortCut(), SC('A', "Ctrl"));
    EXPECT_EQ(k[45].ShortCut2(), 0);
    EXPECT_EQ(k.FindShortCutValue(SC('C', "Ctrl")), 46);
    EXPECT_EQ(k.FindShortCutValue(SC('Q', "Ctrl")), -1);
}

// Setting a shortcut that another item already holds throws and leaves the item's old shortcut in
// place; re-setting an item's own shortcut is not a clash.
TEST(KeyStrokes, DuplicateShortCutRaisesAndKeepsTheBinding)
{
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    TCodeEditKeyStroke& selectAll = k[45];
    ASSERT_EQ(selectAll.Command(), ecSelectAll);
    try {
        selectAll.SetShortCut(SC('C', "Ctrl"));
        FAIL() << "no error";
    } catch (const ECodeKeyError& e) {
        // The exact message text is part of what is checked.
        EXPECT_STREQ(e.what(), "Shortcut already exists");
    }
    EXPECT_EQ(selectAll.ShortCut(), SC('A', "Ctrl"));

    EXPECT_NO_THROW(selectAll.SetShortCut(SC('A', "Ctrl"))); // its own shortcut
    EXPECT_NO_THROW(selectAll.SetShortCut(SC('Q', "Ctrl")));
    // A successful SetShortCut is seen through the key-code and shift-state accessors as well,
    // since both are parts of the one value.
    EXPECT_EQ(selectAll.KeyCode(), 'Q');
    EXPECT_EQ(selectAll.ShiftState(), Shift("Ctrl"));
    // After the change, lookups follow it: the new key finds item 45 and the old one finds
    // nothing.
    EXPECT_EQ(k.FindKey('Q', Shift("Ctrl")), 45);
    EXPECT_EQ(k.FindKey('A', Shift("Ctrl")), -1);

    // Zero binds nothing, so two unset bindings do not clash.
    EXPECT_NO_THROW(k[0].SetShortCut(0));
    EXPECT_NO_THROW(k[1].SetShortCut(0));
}

// A chord is two strokes on one item; FindKey never returns it, only FindKeyChord,
// FindShortCutPair or FindShortCutValue do.
TEST(KeyStrokes, ChordsAreFoundOnlyAsChords)
{
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    AddChord(k, ecUpperCase, SC('K', "Ctrl"), SC('U', "Ctrl"));
    AddChord(k, ecLowerCase, SC('K', "Ctrl"), SC('L', "Ctrl"));

    // Two items start with Ctrl+K, but both are chords, so a lookup of Ctrl+K alone finds nothing.
    EXPECT_EQ(k.FindKey('K', Shift("Ctrl")), -1);
    const int u = k.FindKeyChord('K', Shift("Ctrl"), 'U', Shift("Ctrl"));
    const int l = k.FindKeyChord('K', Shift("Ctrl"), 'L', Shift("Ctrl"));
    // The chords follow the 82 defaults, so they take indexes 82 and 83.
    ASSERT_EQ(u, 82);
    ASSERT_EQ(l, 83);
    EXPECT_EQ(k[u].Command(), ecUpperCase);
    EXPECT_EQ(k[l].Command(), ecLowerCase);
    // The second stroke must match in shift state as well as key: U without Ctrl is not part of
    // any chord.
    EXPECT_EQ(k.FindKeyChord('K', Shift("Ctrl"), 'U', Shift("")), -1);
    EXPECT_EQ(k.FindShortCutPair(SC('K', "Ctrl"), SC('L', "Ctrl")), 83);
    // FindShortCutValue compares only the first stroke, so it stops at the first chord that begins
    // with Ctrl+K.
    EXPECT_EQ(k.FindShortCutValue(SC('K', "Ctrl")), 82);
    // A single binding of the chord's first key does not clash with the chord.
    EXPECT_NO_THROW(k.Add().SetShortCut(SC('K', "Ctrl")));
    // The plain Ctrl+K item is appended after the two chords at index 84, and FindKey now finds
    // it.
    EXPECT_EQ(k.FindKey('K', Shift("Ctrl")), 84);

    // The same chord twice, by either stroke.
    TCodeEditKeyStroke& dup = AddChord(k, ecTitleCase, SC('J', "Ctrl"), SC('U', "Ctrl"));
    // dup starts as Ctrl+J then Ctrl+U; changing its first stroke to Ctrl+K would make a copy of
    // the chord at index 82.
    EXPECT_THROW(dup.SetShortCut(SC('K', "Ctrl")), ECodeKeyError);
    TCodeEditKeyStroke& dup2 = AddChord(k, ecTitleCase, SC('K', "Ctrl"), SC('T', "Ctrl"));
    // dup2 is Ctrl+K then Ctrl+T; changing its second stroke to Ctrl+L would copy the chord at
    // index 83, so it throws and T is kept.
    EXPECT_THROW(dup2.SetShortCut2(SC('L', "Ctrl")), ECodeKeyError);
    EXPECT_EQ(dup2.ShortCut2(), SC('T', "Ctrl"));
    // Dropping the second stroke would make it a second Ctrl+K alone.
    EXPECT_THROW(dup2.SetShortCut2(0), ECodeKeyError);
    EXPECT_EQ(dup2.KeyCode2(), 'T');
}

// Key codes above one byte and shift states holding ssLeft, ssDouble or ssMiddle are refused, by
// AddBinding and by every single-field setter.
TEST(KeyStrokes, InvalidKeysAndShiftStatesAreRefused)
{
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    try {
        k.AddBinding(ecUserFirst, 256, Shift(""));
        FAIL() << "no error";
    } catch (const ECodeKeyError& e) {
        // The message gives the refused key code in decimal.
        EXPECT_STREQ(e.what(), "Invalid key code 256");
    }
    EXPECT_THROW(k.AddBinding(ecUserFirst, 'A', TShiftState{ssLeft}), ECodeKeyError);
    // Neither failed AddBinding left a partly set item behind: the count is still the 82 defaults.
    EXPECT_EQ(k.Count(), 82);

    TCodeEditKeyStroke& up = k[0];
    EXPECT_THROW(up.SetKeyCode(0x1FF), ECodeKeyError);
    EXPECT_THROW(up.SetKeyCode2(0x100), ECodeKeyError);
    EXPECT_THROW(up.SetShiftState(TShiftState{ssDouble}), ECodeKeyError);
    EXPECT_THROW(up.SetShiftState2(TShiftState{ssShift, ssMiddle}), ECodeKeyError);
    try {
        // 0x0126 is 294 in decimal; its 0x100 bit lies outside the key byte, and the message shows
        // the value in decimal.
        up.SetShortCut(0x0126);
        FAIL() << "no error";
    } catch (const ECodeKeyError& e) {
        EXPECT_STREQ(e.what(), "Invalid shortcut value 294");
    }
    EXPECT_THROW(up.SetShortCut2(0x1000), ECodeKeyError);
    // After all six failures, item 0 still holds its loaded binding, the unshifted up-arrow with
    // no second stroke.
    EXPECT_EQ(up.KeyCode(), VK_UP);
    EXPECT_EQ(up.ShiftState(), TShiftState());
    EXPECT_EQ(up.KeyCode2(), 0);
    EXPECT_EQ(up.ShiftState2(), TShiftState());
}

// Item access and deletion check their index against Count and throw std::out_of_range, also on an
// empty table; Add appends at the end and Delete shifts the later items down.
TEST(KeyStrokes, ItemsAddDeleteAndRange)
{
    TCodeEditKeyStrokes k;
    EXPECT_EQ(k.Owner(), nullptr);
    EXPECT_THROW(k.Items(0), std::out_of_range);
    k.LoadDefaults();
    EXPECT_THROW(k.Items(-1), std::out_of_range);
    EXPECT_THROW(k.Items(82), std::out_of_range);
    EXPECT_THROW(k.Delete(82), std::out_of_range);

    TCodeEditKeyStroke& added = k.Add();
    // The new item takes the index equal to the old count.
    EXPECT_EQ(added.Index(), 82);
    EXPECT_EQ(added.Command(), ecNone);
    EXPECT_EQ(added.ShortCut(), 0);

    // The test goes on using the reference from Add after this Delete, so it relies on items
    // staying in place when an earlier one is removed; only their Index changes.
    k.Delete(0);
    EXPECT_EQ(k.Count(), 82);
    // Old row 1, Shift+up for ecSelUp, moves to the front.
    EXPECT_EQ(k[0].Command(), ecSelUp);
    EXPECT_EQ(added.Index(), 81);
    // Deleting row 0 took its binding with it, so the unshifted up-arrow is now unbound.
    EXPECT_EQ(k.FindKey(VK_UP, Shift("")), -1);
    k.Clear();
    EXPECT_EQ(k.Count(), 0);
}

// Assign replaces the target's contents with copies of every source item, chords included, and the
// copies become items of the target table.
TEST(KeyStrokes, AssignCopiesEveryBindingInOrder)
{
    TCodeEditKeyStrokes a, b;
    a.LoadDefaults();
    AddChord(a, ecUserFirst + 5, SC('K', "Ctrl"), SC('B', "Ctrl"));
    b.AddBinding(ecUndo, 'Q', Shift("Alt"));
    b.Assign(a);
    ASSERT_EQ(b.Count(), a.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(b[i].Command(), a[i].Command());
        EXPECT_EQ(b[i].ShortCut(), a[i].ShortCut());
        EXPECT_EQ(b[i].ShortCut2(), a[i].ShortCut2());
        EXPECT_EQ(b[i].Collection(), &b);
    }
    // b's own Alt+Q binding did not survive the Assign.
    EXPECT_EQ(b.FindKey('Q', Shift("Alt")), -1);
    // The copies belong to b: a clash is checked against b's bindings.
    EXPECT_THROW(b[0].SetShortCut(SC('C', "Ctrl")), ECodeKeyError);

    // Assigning a table to itself keeps it (clearing first would lose it).
    b.Assign(b);
    // 83 is the 82 defaults plus the chord added to a.
    EXPECT_EQ(b.Count(), 83);
    EXPECT_EQ(b[82].Command(), ecUserFirst + 5);

    TCodeEditKeyStroke& one = b.Add();
    // Item-level Assign copies the command and both strokes, including the second stroke's shift
    // state.
    one.Assign(a[82]);
    EXPECT_EQ(one.Command(), ecUserFirst + 5);
    EXPECT_EQ(one.KeyCode(), 'K');
    EXPECT_EQ(one.KeyCode2(), 'B');
    EXPECT_EQ(one.ShiftState2(), Shift("Ctrl"));
}

// ShortCutToText writes modifiers in the order Shift, Ctrl, Alt, joined by "+", before the key's
// name; zero, keys without a name and values with stray bits all give empty text.
TEST(KeyStrokes, ShortCutTextsAndDisplayNames)
{
    struct TextCase {
        TShortCut Value;
        const char* Text;
    };
    const TextCase texts[] = {
        {0, ""},
        {SC('Z', "Shift+Ctrl"), "Shift+Ctrl+Z"},
        {ShortCut(VK_BACK, Shift("Shift+Alt")), "Shift+Alt+BkSp"},
        {ShortCut(VK_INSERT, Shift("Shift")), "Shift+Ins"},
        {ShortCut(VK_NEXT, Shift("")), "PgDn"},
        {ShortCut(VK_F1 + 11, Shift("Ctrl")), "Ctrl+F12"},
        {ShortCut(VK_NUMPAD0 + 7, Shift("")), "Num 7"},
        {ShortCut(VK_OEM_5, Shift("Ctrl")), "Ctrl+\\"},
        {ShortCut('7', Shift("Shift+Ctrl+Alt")), "Shift+Ctrl+Alt+7"},
        {ShortCut(0xFF, Shift("Ctrl")), ""},   // a key without a name
        {0x0141, ""},                           // not a shortcut
    };
    for (const TextCase& t : texts) EXPECT_EQ(ShortCutToText(t.Value), t.Text) << t.Value;

    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    // The display name is the command name, " - ", then the first stroke's text and a space and
    // the second stroke's text, which is why a binding without a second stroke ends in a space.
    EXPECT_EQ(k[0].DisplayName(), "ecUp - Up ");
    EXPECT_EQ(k[81].DisplayName(), "ecMatchBracket - Shift+Ctrl+B ");
    EXPECT_EQ(AddChord(k, ecUpperCase, SC('K', "Ctrl"), SC('U', "Ctrl")).DisplayName(),
              "ecUpperCase - Ctrl+K Ctrl+U");
    TCodeEditKeyStroke& bare = k.Add();
    bare.SetCommand(1500);
    // A command with no name shows its number, and an unset item shows nothing after the dash.
    EXPECT_EQ(bare.DisplayName(), "1500 - ");
}

// --- stream form ---

TEST(KeyStrokesStream, DefaultsWrittenByNameAndReadBack)
{
    // The stream form is one line per item: command name, first shortcut and second shortcut in
    // decimal; for example ecSelUp is 0x2000 plus 38, giving 8230.
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    const std::string text = k.WriteBindings();
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the first three defaults in order.
    EXPECT_EQ(text.rfind("ecUp 38 0\necSelUp 8230 0\necScrollUp 16422 0\n", 0), 0u);
    // 24642 is 0x6000 (Shift+Ctrl) plus 66 ('B').
    EXPECT_NE(text.find("\necMatchBracket 24642 0\n"), std::string::npos);

    TCodeEditKeyStrokes r;
    r.ReadBindings(text);
    ASSERT_EQ(r.Count(), 82);
    for (int i = 0; i < 82; ++i) {
        EXPECT_EQ(r[i].Command(), k[i].Command());
        EXPECT_EQ(r[i].KeyCode(), k[i].KeyCode());
        EXPECT_EQ(r[i].ShiftState(), k[i].ShiftState());
        EXPECT_EQ(r[i].KeyCode2(), 0);
    }
    // Writing what was read gives back the same bytes, so the form is stable across a round trip.
    EXPECT_EQ(r.WriteBindings(), text);
}

// A command without a name is written as its number, and unset items are written as "0 0"; 16459
// is Ctrl (0x4000) plus 'K' (75), and 24661 is Shift+Ctrl plus 'U'.
TEST(KeyStrokesStream, ChordsUnnamedCommandsAndUnsetBindingsRoundTrip)
{
    TCodeEditKeyStrokes k;
    AddChord(k, 64000, SC('K', "Ctrl"), SC('U', "Shift+Ctrl"));
    k.AddBinding(ecContextHelp, VK_F1, Shift("Ctrl"));
    k.Add().SetCommand(ecCopy);  // no key yet
    k.Add();                     // a second unset one
    k.AddBinding(ecUndo, VK_BACK, Shift("Alt"));
    const std::string text = k.WriteBindings();
    EXPECT_EQ(text, "64000 16459 24661\necContextHelp 16496 0\necCopy 0 0\necNone 0 0\necUndo 32776 0\n");

    TCodeEditKeyStrokes r;
    r.AddBinding(ecRedo, 'Y', Shift("Ctrl")); // replaced
    r.ReadBindings(text);
    ASSERT_EQ(r.Count(), 5);
    EXPECT_EQ(r[0].Command(), 64000);
    EXPECT_EQ(r[0].KeyCode2(), 'U');
    EXPECT_EQ(r[0].ShiftState2(), Shift("Shift+Ctrl"));
    EXPECT_EQ(r[4].ShiftState(), Shift("Alt"));
    EXPECT_EQ(r.WriteBindings(), text);
    // The items read belong to r.
    EXPECT_EQ(r[4].Collection(), &r);
    EXPECT_EQ(r[4].Index(), 4);
    // r[1] is ecContextHelp; Alt+BkSp is already held by r[4], so the clash check runs against r's
    // own items.
    EXPECT_THROW(r[1].SetShortCut(ShortCut(VK_BACK, Shift("Alt"))), ECodeKeyError);
}

// The reader takes LF, CR or CRLF line ends, skips blank lines, trims spaces and tabs, matches
// names in any case, allows a missing second shortcut and accepts a plain number as the command.
TEST(KeyStrokesStream, ReaderAcceptsLineBreaksBlanksAndAnyCase)
{
    TCodeEditKeyStrokes r;
    r.ReadBindings("\r\n  ECUNDO\t32776 \r\n\r\necredo 40968\rEcCopy 16451 0\n\n1001 16459 16450");
    ASSERT_EQ(r.Count(), 4);
    EXPECT_EQ(r[0].Command(), ecUndo);
    EXPECT_EQ(r[1].Command(), ecRedo);
    // 40968 is 0x8000 (Alt) plus 0x2000 (Shift) plus 8, the backspace key.
    EXPECT_EQ(r[1].ShiftState(), Shift("Shift+Alt"));
    EXPECT_EQ(r[2].Command(), ecCopy);
    // Unlike NameToCommand, the reader maps the number 1001 to a command.
    EXPECT_EQ(r[3].Command(), ecUserFirst);
    EXPECT_EQ(r[3].KeyCode2(), 'B');

    // Empty text is a valid stream with no bindings, so it clears the table.
    r.ReadBindings("");
    EXPECT_EQ(r.Count(), 0);
}

TEST(KeyStrokesStream, SingleKeyBeforeAChordOfTheSameFirstKeyReads)
{
    // Read one field at a time, the chord would pass through (Ctrl+K, none) and clash with the
    // single binding above it.
    TCodeEditKeyStrokes r;
    // Each line is applied as a whole pair, so the chord Ctrl+K then Ctrl+L (16460 is Ctrl plus
    // 'L') never exists as a lone Ctrl+K.
    r.ReadBindings("ecUpperCase 16459 0\necLowerCase 16459 16460\n");
    ASSERT_EQ(r.Count(), 2);
    EXPECT_EQ(r.FindKey('K', Shift("Ctrl")), 0);
    EXPECT_EQ(r.FindKeyChord('K', Shift("Ctrl"), 'L', Shift("Ctrl")), 1);
}

// Every bad stream throws ECodeKeyError and leaves the loaded defaults untouched; messages from
// parsing carry the line number, while clash messages do not.
TEST(KeyStrokesStream, BadStreamsRaiseAndChangeNothing)
{
    struct Case {
        const char* Data;
        const char* Message;
    };
    const Case cases[] = {
        {"ecUp 38 0\necFoo 40 0\n", "Key bindings, line 2: unknown command \"ecFoo\""},
        {"ecUp\n", "Key bindings, line 1: a binding is a command and one or two shortcuts"},
        {"ecUp 38 0 0\n", "Key bindings, line 1: a binding is a command and one or two shortcuts"},
        {"\r\n\r\necUp -38\n", "Key bindings, line 3: invalid shortcut \"-38\""},
        {"ecUp 65536\n", "Key bindings, line 1: invalid shortcut \"65536\""},
        {"ecUp 0x26\n", "Key bindings, line 1: invalid shortcut \"0x26\""},
        {"ecUp 3.8e1\n", "Key bindings, line 1: invalid shortcut \"3.8e1\""},
        {"ecUp 38 256\n", "Key bindings, line 1: Invalid shortcut value 256"},
        {"65536 38\n", "Key bindings, line 1: unknown command \"65536\""},
        {"ec\x01\xff 38\n", "Key bindings, line 1: unknown command \"ec\\x01\\xFF\""},
        {"ecUp 38\necDown 38 0\n", "Shortcut already exists"},
        {"1001 16459 16460\n1002 16459 16460\n", "Shortcut already exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Data);
        TCodeEditKeyStrokes k;
        k.LoadDefaults();
        const std::string before = k.WriteBindings();
        try {
            k.ReadBindings(c.Data);
            ADD_FAILURE() << "no error";
        } catch (const ECodeKeyError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        // The table is compared through its stream form, so even a failure on a later line must
        // undo the earlier ones.
        EXPECT_EQ(k.WriteBindings(), before);
    }

    // A very long bad name is cut in the message.
    TCodeEditKeyStrokes k;
    try {
        // 100000 bytes of 'x' give an unknown command, yet the message must stay under 120
        // characters.
        k.ReadBindings(std::string(100000, 'x') + " 38");
        ADD_FAILURE() << "no error";
    } catch (const ECodeKeyError& e) {
        EXPECT_LT(std::string(e.what()).size(), 120u);
    }
}

// --- keyboard handler chains ---

namespace {

// A plug-in with one handler of each kind; it writes what it saw into a shared log.
struct Hook {
    // Prefixes each log entry so the order of handler calls can be read from the shared log.
    std::string Name;
    // Points to a log owned by the test; every Hook in a test writes to the same one.
    std::vector<std::string>* Log;
    std::uint16_t SetKeyTo = 0xFFFF; // 0xFFFF: leave the key alone
    char SetCharTo = '\x7f';         // '\x7f': leave the character alone

    // Logs the key in decimal, then may overwrite it, which is how tests make a handler consume
    // the key (0) or change it for the handlers after it.
    void KeyDown(TObject*, std::uint16_t& Key, TShiftState Shift)
    {
        Log->push_back(Name + " down " + std::to_string(Key) + (Shift.Contains(ssCtrl) ? " ctrl" : ""));
        if (SetKeyTo != 0xFFFF) Key = SetKeyTo;
    }
    void KeyUp(TObject*, std::uint16_t& Key, TShiftState)
    {
        Log->push_back(Name + " up " + std::to_string(Key));
        if (SetKeyTo != 0xFFFF) Key = SetKeyTo;
    }
    // Setting SetCharTo to '\0' consumes the character for the rest of the chain.
    void KeyPress(TObject*, char& Key)
    {
        Log->push_back(Name + " press " + std::string(1, Key));
        if (SetCharTo != '\x7f') Key = SetCharTo;
    }
    void MouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y)
    {
        Log->push_back(Name + " mdown " + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TObject*, TMouseButton Button, TShiftState, int, int)
    {
        Log->push_back(Name + " mup " + std::to_string(Button));
    }
    // " sender" is logged only when a non-null sender was passed in.
    void MouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
    {
        Log->push_back(Name + " move " + std::to_string(X) + "," + std::to_string(Y) +
                       (Shift.Contains(ssShift) ? " shift" : "") + (Sender ? " sender" : ""));
    }

    // Each handler is registered as the pair of this object and a member function; removing it
    // needs the same pair.
    void HookAll(TCodeEditKbdHandler& h)
    {
        h.AddKeyDownHandler({this, &Hook::KeyDown});
        h.AddKeyUpHandler({this, &Hook::KeyUp});
        h.AddKeyPressHandler({this, &Hook::KeyPress});
        h.AddMouseDownHandler({this, &Hook::MouseDown});
        h.AddMouseUpHandler({this, &Hook::MouseUp});
        h.AddMouseMoveHandler({this, &Hook::MouseMove});
    }
};

using Log = std::vector<std::string>;

} // namespace

// Handlers run newest first, and a key chain stops as soon as a handler sets the key to 0.
TEST(KbdHandler, NewestFirstAndKeyChainsStopWhenTheKeyIsConsumed)
{
    Log log;
    Hook a{"a", &log}, b{"b", &log}, c{"c", &log};
    TCodeEditKbdHandler h;
    a.HookAll(h);
    b.HookAll(h);
    c.HookAll(h);
    TObject editor;

    std::uint16_t key = 'K';
    h.FireKeyDown(&editor, key, TShiftState{ssCtrl});
    // Registration order was a, b, c, so c runs first; 75 is 'K'.
    EXPECT_EQ(log, (Log{"c down 75 ctrl", "b down 75 ctrl", "a down 75 ctrl"}));

    // b consumes the key: a, added before it, never sees it.
    log.clear();
    b.SetKeyTo = 0;
    key = 'K';
    h.FireKeyDown(&editor, key, {});
    // The assignment resets key to 'K' before the call, since FireKeyDown left it at 0.
    h.FireKeyUp(&editor, key = 'K', {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(log, (Log{"c down 75", "b down 75", "c up 75", "b up 75"}));

    // c changes the key; b sees the new one.
    log.clear();
    b.SetKeyTo = 0xFFFF;
    c.SetKeyTo = 'Q';
    key = 'K';
    h.FireKeyDown(&editor, key, {});
    EXPECT_EQ(key, 'Q');
    // c turned 'K' (75) into 'Q' (81) before b and a ran, and the caller sees the final value.
    EXPECT_EQ(log, (Log{"c down 75", "b down 81", "a down 81"}));

    // A key that arrives consumed reaches nobody.
    log.clear();
    key = 0;
    h.FireKeyDown(&editor, key, {});
    EXPECT_TRUE(log.empty());

    log.clear();
    // A key-press chain stops on '\0' the same way, so b and a are never called.
    c.SetCharTo = '\0';
    char ch = 'x';
    h.FireKeyPress(&editor, ch);
    EXPECT_EQ(ch, '\0');
    EXPECT_EQ(log, (Log{"c press x"}));
}

// Mouse chains have no consumed state: both handlers run newest first even though each would zero
// a key.
TEST(KbdHandler, MouseChainsCallEveryHandler)
{
    Log log;
    Hook a{"a", &log}, b{"b", &log};
    a.SetKeyTo = 0;
    b.SetKeyTo = 0;
    TCodeEditKbdHandler h;
    a.HookAll(h);
    b.HookAll(h);
    TObject editor;
    h.FireMouseDown(&editor, mbRight, {}, 10, 20);
    h.FireMouseUp(&editor, mbMiddle, {}, 1, 2);
    h.FireMouseMove(&editor, TShiftState{ssShift}, 3, 4);
    EXPECT_EQ(log, (Log{"b mdown 1 10,20", "a mdown 1 10,20", "b mup 2", "a mup 2", "b move 3,4 shift sender",
                        "a move 3,4 shift sender"}));
}

TEST(KbdHandler, AddAndRemoveByTheSameReference)
{
    Log log;
    Hook a{"a", &log}, b{"b", &log};
    TCodeEditKbdHandler h;
    a.HookAll(h);
    b.HookAll(h);
    EXPECT_EQ(h.KeyDownCount(), 2);
    // Removal matches both the object and the member function, so only a's KeyDown handler goes.
    h.RemoveKeyDownHandler({&a, &Hook::KeyDown});
    h.RemoveMouseMoveHandler({&b, &Hook::MouseMove});
    // a's KeyDown handler was never in the key-up chain, so all its counts below are unchanged.
    h.RemoveKeyUpHandler({&a, &Hook::KeyDown}); // another chain's handler: nothing happens
    EXPECT_EQ(h.KeyDownCount(), 1);
    EXPECT_EQ(h.KeyUpCount(), 2);
    EXPECT_EQ(h.MouseMoveCount(), 1);
    EXPECT_EQ(h.KeyPressCount(), 2);
    EXPECT_EQ(h.MouseDownCount(), 2);
    EXPECT_EQ(h.MouseUpCount(), 2);
    h.AddKeyDownHandler({}); // an empty reference is not added
    EXPECT_EQ(h.KeyDownCount(), 1);

    std::uint16_t key = 1;
    h.FireKeyDown(nullptr, key, {});
    h.FireMouseMove(nullptr, {}, 0, 0);
    // Only b remains in the key-down chain and only a in the mouse-move chain; a null sender
    // leaves " sender" out of the log.
    EXPECT_EQ(log, (Log{"b down 1", "a move 0,0"}));
}

// While a chain is running, firing the same chain again returns without calling anyone, while a
// different chain still runs.
TEST(KbdHandler, AChainFiredFromItsOwnHandlerReturnsAtOnce)
{
    TCodeEditKbdHandler h;
    int outer = 0, inner = 0, moves = 0;
    // Each lambda handler is built from h, a distinct pointer and the lambda itself.
    h.AddMouseMoveHandler({&h, &moves, [&](TObject*, TShiftState, int, int) { ++moves; }});
    h.AddKeyDownHandler({&h, &inner, [&](TObject*, std::uint16_t&, TShiftState) { ++inner; }});
    h.AddKeyDownHandler({&h, &outer, [&](TObject* s, std::uint16_t&, TShiftState sh) {
                             ++outer;
                             std::uint16_t again = 5;
                             h.FireKeyDown(s, again, sh);  // the same chain: ignored
                             h.FireMouseMove(s, sh, 0, 0); // another chain runs
                         }});
    std::uint16_t key = 9;
    h.FireKeyDown(nullptr, key, {});
    // outer ran once, its nested FireKeyDown did nothing, and inner ran once as the next handler
    // in the first firing.
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(moves, 1);
}

// An exception from a handler reaches the caller of Fire, yet the chain can still be fired
// afterwards: if it stayed marked as running, the second call would return at once and calls would
// be 1.
TEST(KbdHandler, AHandlerThatRaisesDoesNotSilenceTheChain)
{
    TCodeEditKbdHandler h;
    int calls = 0;
    bool raise = true;
    h.AddKeyPressHandler({&h, &calls, [&](TObject*, char&) {
                              ++calls;
                              if (raise) throw ECodeEditError("handler failed");
                          }});
    char ch = 'a';
    EXPECT_THROW(h.FireKeyPress(nullptr, ch), ECodeEditError);
    raise = false;
    h.FireKeyPress(nullptr, ch);
    EXPECT_EQ(calls, 2);
}

// A handler removed during a run is skipped for the rest of that run, and one added during a run
// is not called until the next firing.
TEST(KbdHandler, HandlersRemovedOrAddedWhileTheChainRuns)
{
    Log log;
    TCodeEditKbdHandler h;
    Hook a{"a", &log}, late{"late", &log};
    h.AddKeyDownHandler({&a, &Hook::KeyDown});
    int self = 0;
    // Called first (newest): removes a, which was added before it, and adds another one.
    h.AddKeyDownHandler({&h, &self, [&](TObject*, std::uint16_t&, TShiftState) {
                             log.push_back("remover");
                             h.RemoveKeyDownHandler({&a, &Hook::KeyDown});
                             h.AddKeyDownHandler({&late, &Hook::KeyDown});
                         }});
    std::uint16_t key = 7;
    h.FireKeyDown(nullptr, key, {});
    // a was removed before its turn came, and late was added too late for this firing.
    EXPECT_EQ(log, (Log{"remover"}));

    log.clear();
    h.FireKeyDown(nullptr, key, {});
    // On the next firing late is the newest handler and runs first; a stays removed.
    EXPECT_EQ(log, (Log{"late down 7", "remover"}));
}
