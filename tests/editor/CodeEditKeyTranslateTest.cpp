// Qt key codes and modifiers as virtual keys and shift states, and which keys the editor takes
// before window shortcuts.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "editor/CodeEditKeyTranslate.h"
#include "tests/editor/KeyTestUtil.h"

using keytest::Shift;

namespace {

// X key codes (evdev key code + 8) of some keys.
constexpr std::uint32_t xKey1 = 10, xKey2 = 11, xKey0 = 19, xKeyMinus = 20, xKeyLeftBrace = 34,
                        xKeySemicolon = 47, xKeyApostrophe = 48, xKeyC = 54, xKeyM = 58,
                        xKeyComma = 59, xKeyKpDot = 91, xKey102nd = 94, xKeyKpComma = 129;

// Short names for the modifier sets keep each table row on one line; Kp is the flag Qt sets for
// keys on the numeric keypad, and the rows expect it to select the keypad's own virtual keys
// rather than the main-row ones.
constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Sh = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers Ct = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers Al = Qt::AltModifier;
constexpr Qt::KeyboardModifiers Kp = Qt::KeypadModifier;

// One translation row: a Qt key code, its modifiers and a key position go in, and a virtual key
// and a shift state are expected out.
struct Case {
    // Label passed to SCOPED_TRACE so that a failing row can be told apart from the others.
    const char* What;
    int QtKey;
    Qt::KeyboardModifiers Mods;
    // X key code of the physical key, or 0 where the row simulates an event with no key position;
    // the rows labelled synthetic must translate from the reported key alone.
    std::uint32_t Scan;
    // A value of 0 means the key has no virtual key, as for keypad = or a Cyrillic letter whose
    // position is unknown.
    int Key;           // virtual key expected
    // Written as the modifier names joined with '+', in the order Shift, Ctrl, Alt, and parsed by
    // keytest::Shift.
    const char* Shift; // shift state expected
};

// Rows pair keys that Qt reports differently but that must reach the same binding: Shift+Ctrl+1
// arrives as Key_Exclam and must still give '1' with Shift+Ctrl, and Qt::Key_5 gives '5' on the
// main row but VK_NUMPAD0 + 5 with the keypad flag.
const Case kCases[] = {
    // The combinations the default bindings are written for.
    {"Ctrl+Shift+B", Qt::Key_B, Ct | Sh, 0, 'B', "Shift+Ctrl"},
    {"Alt+Backspace", Qt::Key_Backspace, Al, 0, VK_BACK, "Alt"},
    {"Shift+Alt+Backspace", Qt::Key_Backspace, Al | Sh, 0, VK_BACK, "Shift+Alt"},
    {"Shift+Insert", Qt::Key_Insert, Sh, 0, VK_INSERT, "Shift"},
    {"Ctrl+Insert", Qt::Key_Insert, Ct, 0, VK_INSERT, "Ctrl"},
    {"Shift+Delete", Qt::Key_Delete, Sh, 0, VK_DELETE, "Shift"},
    {"Enter", Qt::Key_Return, None, 0, VK_RETURN, ""},
    {"Shift+Enter", Qt::Key_Return, Sh, 0, VK_RETURN, "Shift"},
    {"Tab", Qt::Key_Tab, None, 0, VK_TAB, ""},
    {"Shift+Tab arrives as Backtab", Qt::Key_Backtab, Sh, 0, VK_TAB, "Shift"},
    {"Backtab without a reported Shift", Qt::Key_Backtab, None, 0, VK_TAB, "Shift"},
    {"Ctrl+Shift+Tab", Qt::Key_Backtab, Ct | Sh, 0, VK_TAB, "Shift+Ctrl"},
    {"F1", Qt::Key_F1, None, 0, VK_F1, ""},
    {"Ctrl+F1", Qt::Key_F1, Ct, 0, VK_F1, "Ctrl"},
    {"F12", Qt::Key_F12, None, 0, VK_F1 + 11, ""},
    {"F24", Qt::Key_F24, None, 0, VK_F24, ""},
    {"Up", Qt::Key_Up, None, 0, VK_UP, ""},
    {"Ctrl+Down", Qt::Key_Down, Ct, 0, VK_DOWN, "Ctrl"},
    {"Shift+Ctrl+Left", Qt::Key_Left, Sh | Ct, 0, VK_LEFT, "Shift+Ctrl"},
    {"Right", Qt::Key_Right, None, 0, VK_RIGHT, ""},
    {"PageUp", Qt::Key_PageUp, None, 0, VK_PRIOR, ""},
    {"PageDown", Qt::Key_PageDown, None, 0, VK_NEXT, ""},
    {"Home", Qt::Key_Home, None, 0, VK_HOME, ""},
    {"End", Qt::Key_End, None, 0, VK_END, ""},
    {"Escape", Qt::Key_Escape, None, 0, VK_ESCAPE, ""},
    {"Space", Qt::Key_Space, None, 0, VK_SPACE, ""},
    {"Menu key", Qt::Key_Menu, None, 0, VK_APPS, ""},
    {"Pause", Qt::Key_Pause, None, 0, VK_PAUSE, ""},
    {"Print", Qt::Key_Print, None, 0, VK_SNAPSHOT, ""},
    {"Caps Lock", Qt::Key_CapsLock, None, 0, VK_CAPITAL, ""},
    {"Shift key itself", Qt::Key_Shift, Sh, 0, VK_SHIFT, "Shift"},
    {"Ctrl key itself", Qt::Key_Control, Ct, 0, VK_CONTROL, "Ctrl"},
    {"Alt key itself", Qt::Key_Alt, Al, 0, VK_MENU, "Alt"},

    // Letters are their upper-case code whatever Shift.
    {"a", Qt::Key_A, None, 0, 'A', ""},
    {"Shift+a", Qt::Key_A, Sh, 0, 'A', "Shift"},
    {"Ctrl+z", Qt::Key_Z, Ct, 0, 'Z', "Ctrl"},
    {"Ctrl+M", Qt::Key_M, Ct, xKeyM, 'M', "Ctrl"},

    // Main digits and the keypad are different keys.
    {"5", Qt::Key_5, None, 0, '5', ""},
    {"Ctrl+0", Qt::Key_0, Ct, xKey0, '0', "Ctrl"},
    {"keypad 5", Qt::Key_5, Kp, 0, VK_NUMPAD0 + 5, ""},
    {"keypad 0", Qt::Key_0, Kp, 0, VK_NUMPAD0, ""},
    {"Ctrl+keypad 9", Qt::Key_9, Kp | Ct, 0, VK_NUMPAD0 + 9, "Ctrl"},
    {"keypad *", Qt::Key_Asterisk, Kp, 0, VK_MULTIPLY, ""},
    {"keypad +", Qt::Key_Plus, Kp, 0, VK_ADD, ""},
    {"keypad -", Qt::Key_Minus, Kp, 0, VK_SUBTRACT, ""},
    {"keypad /", Qt::Key_Slash, Kp, 0, VK_DIVIDE, ""},
    {"keypad .", Qt::Key_Period, Kp, xKeyKpDot, VK_DECIMAL, ""},
    {"keypad decimal typing a comma", Qt::Key_Comma, Kp, xKeyKpDot, VK_DECIMAL, ""},
    {"keypad comma key", Qt::Key_Comma, Kp, xKeyKpComma, VK_SEPARATOR, ""},
    {"keypad Enter", Qt::Key_Enter, Kp, 0, VK_RETURN, ""},
    {"keypad Home (NumLock off)", Qt::Key_Home, Kp, 0, VK_HOME, ""},
    {"Shift+keypad Insert", Qt::Key_Insert, Kp | Sh, 0, VK_INSERT, "Shift"},
    {"keypad Delete", Qt::Key_Delete, Kp, 0, VK_DELETE, ""},
    {"keypad 5 (NumLock off)", Qt::Key_Clear, Kp, 0, VK_CLEAR, ""},
    {"keypad =", Qt::Key_Equal, Kp, 0, 0, ""},
    {"main -", Qt::Key_Minus, None, xKeyMinus, VK_OEM_MINUS, ""},
    {"main + (Shift+=)", Qt::Key_Plus, Sh, 0, VK_OEM_PLUS, "Shift"},
    {"main .", Qt::Key_Period, None, 0, VK_OEM_PERIOD, ""},
    {"main Enter reported as Enter", Qt::Key_Enter, None, 0, VK_RETURN, ""},

    // Digits under Shift: Qt reports the shifted character.
    {"Shift+Ctrl+1, key position known", Qt::Key_Exclam, Sh | Ct, xKey1, '1', "Shift+Ctrl"},
    {"Shift+Ctrl+1, synthetic", Qt::Key_Exclam, Sh | Ct, 0, '1', "Shift+Ctrl"},
    {"Shift+2, synthetic", Qt::Key_At, Sh, 0, '2', "Shift"},
    {"Shift+6, synthetic", Qt::Key_AsciiCircum, Sh, 0, '6', "Shift"},
    {"Shift+8, synthetic", Qt::Key_Asterisk, Sh, 0, '8', "Shift"},
    {"Shift+0, synthetic", Qt::Key_ParenRight, Sh, 0, '0', "Shift"},
    {"French digit row: & is 1", Qt::Key_Ampersand, Ct, xKey1, '1', "Ctrl"},
    {"French digit row: e acute is 2", Qt::Key_Eacute, Ct, xKey2, '2', "Ctrl"},

    // Punctuation keys, shifted or not.
    {";", Qt::Key_Semicolon, None, xKeySemicolon, VK_OEM_1, ""},
    {"Shift+; gives :", Qt::Key_Colon, Sh, 0, VK_OEM_1, "Shift"},
    {"'", Qt::Key_Apostrophe, None, 0, VK_OEM_7, ""},
    {"Shift+' gives \"", Qt::Key_QuoteDbl, Sh, xKeyApostrophe, VK_OEM_7, "Shift"},
    {"Shift+` gives ~", Qt::Key_AsciiTilde, Sh, 0, VK_OEM_3, "Shift"},
    {"Shift+\\ gives |", Qt::Key_Bar, Sh, 0, VK_OEM_5, "Shift"},
    {"Shift+[ gives {", Qt::Key_BraceLeft, Sh, 0, VK_OEM_4, "Shift"},
    {"Shift+] gives }", Qt::Key_BraceRight, Sh, 0, VK_OEM_6, "Shift"},
    {"Shift+/ gives ?", Qt::Key_Question, Sh, 0, VK_OEM_2, "Shift"},
    {"Shift+, gives <", Qt::Key_Less, Sh, 0, VK_OEM_COMMA, "Shift"},
    {"extra key of 102-key boards", Qt::Key_Less, None, xKey102nd, VK_OEM_102, ""},
    {"French comma where US has M", Qt::Key_Comma, Ct, xKeyM, VK_OEM_COMMA, "Ctrl"},

    // Keys whose character is not Latin: the key at the same place on a US keyboard.
    {"Ctrl+C on a Cyrillic layout", 0x0421, Ct, xKeyC, 'C', "Ctrl"},
    {"Cyrillic letter without position", 0x0421, None, 0, 0, ""},
    {"German o umlaut", Qt::Key_Odiaeresis, None, xKeySemicolon, VK_OEM_1, ""},
    {"dead circumflex", Qt::Key_Dead_Circumflex, None, xKeyLeftBrace, VK_OEM_4, ""},
    {"national letter without position", Qt::Key_Adiaeresis, None, 0, 0, ""},
    {"unknown key", Qt::Key_unknown, None, 0, 0, ""},
    {"unknown key at the comma's place", Qt::Key_unknown, None, xKeyComma, VK_OEM_COMMA, ""},

    // Modifiers that are not part of the shift state.
    {"Meta+Ctrl+C", Qt::Key_C, Qt::MetaModifier | Ct, 0, 'C', "Ctrl"},
    {"AltGr", Qt::Key_Q, Qt::GroupSwitchModifier, 0, 'Q', ""},
    {"Alt+Ctrl+Shift+F5", Qt::Key_F5, Al | Ct | Sh, 0, VK_F1 + 4, "Shift+Ctrl+Alt"},
};

} // namespace

// Checks every row twice: through the direct call with key, modifiers and position, and through
// the overload that reads a QKeyEvent, which must give the same virtual key and shift state.
TEST(KeyTranslate, QtKeysToVirtualKeysAndShiftStates)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.What);
        const TCodeEditVirtualKey k = TranslateQtKey(c.QtKey, c.Mods, c.Scan);
        EXPECT_EQ(k.Key, c.Key);
        // The expected state comes from the row, so a Backtab with no reported Shift must still
        // carry Shift in the result.
        EXPECT_EQ(k.Shift, Shift(c.Shift));

        // The same through a key event as the view receives it, press and release alike (the
        // event of a modifier key itself reports its modifiers in its own way).
        if (c.QtKey == Qt::Key_Shift || c.QtKey == Qt::Key_Control || c.QtKey == Qt::Key_Alt) continue;
        // ShortcutOverride is included with press and release, so a key translates the same
        // whether it arrives before shortcuts are matched or as an ordinary key event.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::ShortcutOverride}) {
            // The row's position goes in as the native scan code; the native virtual key and
            // native modifiers are left 0.
            const QKeyEvent event(type, c.QtKey, c.Mods, c.Scan, 0, 0);
            // Compares whole results, so the event overload must also agree on the shift state.
            EXPECT_EQ(TranslateQtKey(event), k);
        }
    }
}

// Feeds translated keys into the default key table to show they reach the intended commands,
// including a Cyrillic Ctrl+C that can only match through its key position.
TEST(KeyTranslate, TranslatedKeysFindTheDefaultCommands)
{
    TCodeEditKeyStrokes k;
    // LoadDefaults fills the table with the default bindings that the lookups below expect.
    k.LoadDefaults();
    struct Bound {
        const char* What;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        std::uint32_t Scan;
        TCodeEditorCommand Command;
    };
    // Scan 12 follows the X key codes above (1 is 10, 2 is 11), so it is the 3 key; Ctrl+Shift+3
    // arrives as Key_NumberSign and must still find ecSetMarker3.
    const Bound cases[] = {
        {"Ctrl+Shift+B", Qt::Key_B, Ct | Sh, 0, ecMatchBracket},
        {"Alt+Backspace", Qt::Key_Backspace, Al, 0, ecUndo},
        {"Shift+Insert", Qt::Key_Insert, Sh, 0, ecPaste},
        {"Shift+keypad Insert", Qt::Key_Insert, Sh | Kp, 0, ecPaste},
        {"keypad Enter", Qt::Key_Enter, Kp, 0, ecLineBreak},
        {"Shift+Tab", Qt::Key_Backtab, Sh, 0, ecShiftTab},
        {"Ctrl+Shift+3", Qt::Key_NumberSign, Ct | Sh, 12, ecSetMarker3},
        {"Ctrl+3", Qt::Key_3, Ct, 12, ecGotoMarker3},
        {"Ctrl+Shift+z", Qt::Key_Z, Ct | Sh, 0, ecRedo},
        {"Ctrl+C, Cyrillic layout", 0x0421, Ct, xKeyC, ecCopy},
    };
    for (const Bound& b : cases) {
        SCOPED_TRACE(b.What);
        const TCodeEditVirtualKey v = TranslateQtKey(b.QtKey, b.Mods, b.Scan);
        // FindKey returns the index of the stroke bound to this key and shift state, or -1 when
        // there is none.
        const int i = k.FindKey(v.Key, v.Shift);
        // ASSERT rather than EXPECT, so that a -1 is never used to index the table.
        ASSERT_GE(i, 0);
        EXPECT_EQ(k[i].Command(), b.Command);
    }
    // Ctrl+keypad 3 is not Ctrl+3.
    const TCodeEditVirtualKey kp3 = TranslateQtKey(Qt::Key_3, Ct | Kp);
    // The keypad flag turns Qt::Key_3 into VK_NUMPAD0 + 3, which no default binding uses.
    EXPECT_EQ(k.FindKey(kp3.Key, kp3.Shift), -1);
}

// KeyStrokeWanted tells whether the editor claims a key, given the key pressed just before it in a
// chord; keys it declines are left for window shortcuts.
TEST(KeyTranslate, KeysTheEditorTakesBeforeWindowShortcuts)
{
    TCodeEditKeyStrokes k;
    k.LoadDefaults();
    // Add returns a reference to the new stroke; giving it a second shortcut makes it a two-key
    // chord, Ctrl+K then Ctrl+U.
    TCodeEditKeyStroke& chord = k.Add();
    chord.SetCommand(ecUpperCase);
    chord.SetShortCut(ShortCut('K', Shift("Ctrl")));
    chord.SetShortCut2(ShortCut('U', Shift("Ctrl")));

    // A default-built key serves both as the previous key when no chord is pending and, at the
    // end, as an empty key that is never wanted.
    const TCodeEditVirtualKey none;
    const TCodeEditVirtualKey ctrlK{'K', Shift("Ctrl")};
    const TCodeEditVirtualKey ctrlU{'U', Shift("Ctrl")};
    const TCodeEditVirtualKey ctrlQ{'Q', Shift("Ctrl")};
    // Ctrl+C and plain F1 have default bindings, so the editor keeps them; Ctrl+Q and Ctrl+F1 have
    // none and stay free for shortcuts.
    EXPECT_TRUE(KeyStrokeWanted(k, {'C', Shift("Ctrl")}, none));
    EXPECT_TRUE(KeyStrokeWanted(k, {VK_F1, Shift("")}, none));
    EXPECT_FALSE(KeyStrokeWanted(k, ctrlQ, none));
    EXPECT_FALSE(KeyStrokeWanted(k, {VK_F1, Shift("Ctrl")}, none));
    // Ctrl+K is wanted because it begins the chord; Ctrl+U is wanted only when Ctrl+K came just
    // before it, and a key that does not finish the chord, such as Ctrl+Q, is still declined after
    // Ctrl+K.
    EXPECT_TRUE(KeyStrokeWanted(k, ctrlK, none));  // starts a chord
    EXPECT_FALSE(KeyStrokeWanted(k, ctrlU, none)); // Ctrl+U alone is free
    EXPECT_TRUE(KeyStrokeWanted(k, ctrlU, ctrlK)); // ends the chord
    EXPECT_FALSE(KeyStrokeWanted(k, ctrlQ, ctrlK));
    EXPECT_FALSE(KeyStrokeWanted(k, none, none));

    // After moving F1 to Ctrl+F1 the way the INI editor does, Ctrl+F1 is the editor's.
    k.Items(k.FindKey(VK_F1, Shift(""))).SetShortCut(ShortCut(VK_F1, Shift("Ctrl")));
    // The lookup follows the current shortcut, not the default one, so plain F1 is now free and
    // Ctrl+F1 is claimed.
    EXPECT_FALSE(KeyStrokeWanted(k, {VK_F1, Shift("")}, none));
    EXPECT_TRUE(KeyStrokeWanted(k, {VK_F1, Shift("Ctrl")}, none));
}
