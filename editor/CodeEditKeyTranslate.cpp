// Translation of Qt key codes and modifiers to virtual key codes and the shift state.
#include "editor/CodeEditKeyTranslate.h"

#include <QKeyEvent>

namespace {

// X key codes are evdev key codes + 8.
constexpr std::uint32_t kX = 8;
// The digit row runs contiguously from evdev 2 to 11, so DigitRowKeyAt can test one range and
// derive each digit by offset. The 0 key is the last code in that range, not the first.
constexpr std::uint32_t kEvdev1 = 2, kEvdev0 = 11; // digit row: 1..9 then 0
// QtKeyToVirtualKey tests this before punctuation, so the extra key keeps VK_OEM_102 whatever
// character the layout puts on it.
constexpr std::uint32_t kEvdev102nd = 86;
constexpr std::uint32_t kEvdevKpDot = 83;
// This separates the keypad's own comma key from the decimal key when both report Qt::Key_Comma.
constexpr std::uint32_t kEvdevKpComma = 121;

// Virtual key of the key at each X key code of a US keyboard's character block.
std::uint16_t UsKeyAt(std::uint32_t scan)
{
    // Codes below 8 would wrap around in the unsigned subtraction below, so they are answered 0
    // first. This includes 0, the code for an unknown position.
    if (scan < kX) return 0;
    // The switch is on the evdev code. For example, X code 54 is evdev 46, which gives 'C'.
    // Unlisted codes, the digit row among them, give 0.
    switch (scan - kX) {
    case 12: return VK_OEM_MINUS;
    case 13: return VK_OEM_PLUS;
    case 16: return 'Q';
    case 17: return 'W';
    case 18: return 'E';
    case 19: return 'R';
    case 20: return 'T';
    case 21: return 'Y';
    case 22: return 'U';
    case 23: return 'I';
    case 24: return 'O';
    case 25: return 'P';
    case 26: return VK_OEM_4;
    case 27: return VK_OEM_6;
    case 30: return 'A';
    case 31: return 'S';
    case 32: return 'D';
    case 33: return 'F';
    case 34: return 'G';
    case 35: return 'H';
    case 36: return 'J';
    case 37: return 'K';
    case 38: return 'L';
    case 39: return VK_OEM_1;
    case 40: return VK_OEM_7;
    case 41: return VK_OEM_3;
    case 43: return VK_OEM_5;
    case 44: return 'Z';
    case 45: return 'X';
    case 46: return 'C';
    case 47: return 'V';
    case 48: return 'B';
    case 49: return 'N';
    case 50: return 'M';
    case 51: return VK_OEM_COMMA;
    case 52: return VK_OEM_PERIOD;
    case 53: return VK_OEM_2;
    case kEvdev102nd: return VK_OEM_102;
    default: return 0;
    }
}

// The digit of a key of the digit row, 0 for any other key.
std::uint16_t DigitRowKeyAt(std::uint32_t scan)
{
    // The range test is done in X codes. Only 10..19 pass, so the unknown code 0 gives 0.
    if (scan < kX + kEvdev1 || scan > kX + kEvdev0) return 0;
    const std::uint32_t e = scan - kX;
    // Evdev 2..10 map to '1'..'9' by offset: X code 12 is evdev 4, giving '1' + 2 = '3'. Evdev 11
    // comes after 9 on the row but types 0, so it is special-cased.
    return static_cast<std::uint16_t>(e == kEvdev0 ? '0' : '1' + (e - kEvdev1));
}

// Punctuation of a US keyboard, unshifted and shifted, to its key.
std::uint16_t UsPunctuationKey(int qtKey)
{
    // Both characters of each key map to one code, so the result does not depend on Shift. Shift
    // travels separately in the shift state.
    switch (qtKey) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
    }
}

// The shifted digits of a US keyboard.
std::uint16_t UsShiftedDigitKey(int qtKey)
{
    // This is reached only when the key position is unknown. With a position, the digit row test
    // has already caught these characters.
    switch (qtKey) {
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

// Returns 0 for keys the keypad shares with the main block, so the caller can fall back to
// NamedKey.
std::uint16_t KeypadKey(int qtKey, std::uint32_t scan)
{
    // Qt::Key_0..Key_9 and VK_NUMPAD0..9 are both contiguous, so Key_7 gives VK_NUMPAD0 + 7.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<std::uint16_t>(VK_NUMPAD0 + (qtKey - Qt::Key_0));
    switch (qtKey) {
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    case Qt::Key_Slash: return VK_DIVIDE;
    case Qt::Key_Period: return VK_DECIMAL;
    // The decimal key types "," in some layouts; a separate comma key exists on a few keyboards.
    case Qt::Key_Comma: return scan == kX + kEvdevKpComma ? VK_SEPARATOR : VK_DECIMAL;
    default: return 0;
    }
}

std::uint16_t NamedKey(int qtKey)
{
    // Qt::Key_F1..F24 and VK_F1..VK_F24 are both contiguous, so F5 gives VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<std::uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    switch (qtKey) {
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab:
    // Backtab shares Tab's code. TranslateQtKey adds Shift to the shift state for it.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_Print:
    case Qt::Key_SysReq: return VK_SNAPSHOT;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt:
    case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return VK_LWIN;
    case Qt::Key_Super_R: return VK_RWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Select: return VK_SELECT;
    case Qt::Key_Execute: return VK_EXECUTE;
    case Qt::Key_Printer: return VK_PRINT;
    case Qt::Key_Sleep: return VK_SLEEP;
    case Qt::Key_Back: return VK_BROWSER_BACK;
    case Qt::Key_Forward: return VK_BROWSER_FORWARD;
    case Qt::Key_Refresh: return VK_BROWSER_REFRESH;
    case Qt::Key_Stop: return VK_BROWSER_STOP;
    case Qt::Key_Search: return VK_BROWSER_SEARCH;
    case Qt::Key_Favorites: return VK_BROWSER_FAVORITES;
    case Qt::Key_HomePage: return VK_BROWSER_HOME;
    case Qt::Key_VolumeMute: return VK_VOLUME_MUTE;
    case Qt::Key_VolumeDown: return VK_VOLUME_DOWN;
    case Qt::Key_VolumeUp: return VK_VOLUME_UP;
    case Qt::Key_MediaNext: return VK_MEDIA_NEXT_TRACK;
    case Qt::Key_MediaPrevious: return VK_MEDIA_PREV_TRACK;
    case Qt::Key_MediaStop: return VK_MEDIA_STOP;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaTogglePlayPause: return VK_MEDIA_PLAY_PAUSE;
    case Qt::Key_LaunchMail: return VK_LAUNCH_MAIL;
    case Qt::Key_LaunchMedia: return VK_LAUNCH_MEDIA_SELECT;
    case Qt::Key_Launch0: return VK_LAUNCH_APP1;
    case Qt::Key_Launch1: return VK_LAUNCH_APP2;
    case Qt::Key_Play: return VK_PLAY;
    case Qt::Key_Zoom: return VK_ZOOM;
    default: return 0;
    }
}

} // namespace

TShiftState QtModifiersToShiftState(Qt::KeyboardModifiers Modifiers)
{
    TShiftState s;
    if (Modifiers & Qt::ShiftModifier) s.Include(ssShift);
    if (Modifiers & Qt::AltModifier) s.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier) s.Include(ssCtrl);
    return s;
}

std::uint16_t QtKeyToVirtualKey(int QtKey, bool Keypad, std::uint32_t NativeScanCode)
{
    // Keypad keys are resolved first, so a keypad digit gives VK_NUMPAD*, not the main digit that
    // the letter/digit test below would return.
    if (Keypad) {
        if (const std::uint16_t vk = KeypadKey(QtKey, NativeScanCode)) return vk;
        // Enter and the navigation keys of the keypad are the main keys; nothing else there has
        // a code of its own.
        return NamedKey(QtKey);
    }
    // Qt's codes for A..Z and 0..9 are the ASCII upper-case letters and digits, which are also the
    // virtual key codes, so they pass through unchanged.
    if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9))
        return static_cast<std::uint16_t>(QtKey);
    // Named keys are checked before the position tests, so Space, Tab and the like keep their
    // codes whatever their X code is.
    if (const std::uint16_t vk = NamedKey(QtKey)) return vk;
    // Position catches shifted or relabelled digits. Shift+1 reports Qt '!', but X code 10 still
    // gives '1'.
    if (const std::uint16_t vk = DigitRowKeyAt(NativeScanCode)) return vk;
    if (NativeScanCode == kX + kEvdev102nd) return VK_OEM_102;
    if (const std::uint16_t vk = UsPunctuationKey(QtKey)) return vk;
    // Without a position UsKeyAt would only return 0, so this is the last chance to map the
    // shifted digit characters.
    if (NativeScanCode == 0) return UsShiftedDigitKey(QtKey);
    // As a last resort, the US key at the same place is used, so a Cyrillic letter on the C key
    // gives 'C'. Positions missing from the table give 0.
    return UsKeyAt(NativeScanCode);
}

TCodeEditVirtualKey TranslateQtKey(int QtKey, Qt::KeyboardModifiers Modifiers, std::uint32_t NativeScanCode)
{
    TCodeEditVirtualKey k;
    // The keypad flag only steers the key lookup and never enters the shift state.
    k.Key = QtKeyToVirtualKey(QtKey, Modifiers.testFlag(Qt::KeypadModifier), NativeScanCode);
    k.Shift = QtModifiersToShiftState(Modifiers);
    // Shift is included explicitly, so Backtab matches Shift+Tab bindings even when the modifier
    // set lacks Shift.
    if (QtKey == Qt::Key_Backtab) k.Shift.Include(ssShift);
    return k;
}

TCodeEditVirtualKey TranslateQtKey(const QKeyEvent& Event)
{
    return TranslateQtKey(Event.key(), Event.modifiers(), Event.nativeScanCode());
}

bool KeyStrokeWanted(const TCodeEditKeyStrokes& Strokes, const TCodeEditVirtualKey& Key,
                     const TCodeEditVirtualKey& PendingFirst)
{
    // A key with no virtual code can match no binding, so its character goes on to be typed.
    if (Key.Key == 0) return false;
    // The chord test needs a remembered first key. With PendingFirst.Key 0, only single bindings
    // and chord starts count.
    if (PendingFirst.Key != 0 && Strokes.FindKeyChord(PendingFirst.Key, PendingFirst.Shift, Key.Key, Key.Shift) >= 0)
        return true;
    if (Strokes.FindKey(Key.Key, Key.Shift) >= 0) return true;
    // A linear scan for chord starts: a stroke with a second key whose first key and shift state
    // equal this key means the editor keeps the key and waits for the second one.
    for (int i = 0; i < Strokes.Count(); ++i) {
        const TCodeEditKeyStroke& k = Strokes.Items(i);
        if (k.KeyCode2() != 0 && k.KeyCode() == Key.Key && k.ShiftState() == Key.Shift) return true;
    }
    return false;
}
