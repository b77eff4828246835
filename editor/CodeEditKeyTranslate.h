#pragma once
// Qt key events as the editor's virtual key codes and shift state, so that the key-binding table
// is written in one set of key numbers whatever keyboard layout is in use.
//
// How a Qt key becomes a virtual key:
// - Keys of the numeric keypad (Qt::KeypadModifier): digits give the keypad codes VK_NUMPAD0..9,
//   * + - / and the decimal key their keypad codes; the keypad's Enter and its navigation keys
//   (NumLock off, or Shift inverting NumLock) give the same codes as the main keys.
// - Latin letters give their upper-case code whatever Shift or Caps Lock, digits their digit.
// - Named keys (arrows, Home, F1...) come from a table; Backtab is Tab with Shift.
// - Other printable keys change their Qt code with Shift and with the layout ('1' becomes '!',
//   on a French layout the digit row types "&é..."), so they are placed by where the key is on
//   the keyboard when the platform reports that (the X key code, evdev code + 8):
//     1. a key of the digit row gives its digit (so Shift+Ctrl+1 is '1' with Shift and Ctrl);
//     2. the extra key of 102-key keyboards gives VK_OEM_102;
//     3. ASCII punctuation gives the punctuation key that carries it on a US keyboard, shifted
//        or not (';' and ':' both VK_OEM_1);
//     4. any other key (non-Latin letters, national letters, dead keys) gives the code of the key
//        at the same place on a US keyboard, so that Ctrl+C works with a Cyrillic layout.
//   Without a key position (synthetic events) the shifted digit characters !@#$%^&*() of a US
//   keyboard give their digits.
// - Anything else gives 0: no binding can match it, and its character is typed.
// Only Shift, Ctrl and Alt make the shift state; Meta (the system key), AltGr and the keypad flag
// are not part of it.
#include <cstdint>

#include <Qt>

#include "editor/CodeEditKeyCmds.h"

class QKeyEvent;

struct TCodeEditVirtualKey {
    std::uint16_t Key = 0; // 0: no virtual key
    TShiftState Shift;
    bool operator==(const TCodeEditVirtualKey&) const = default;
};

// Shift, Ctrl and Alt of a Qt modifier set.
TShiftState QtModifiersToShiftState(Qt::KeyboardModifiers Modifiers);

// The virtual key of a Qt key code. Keypad: the key is on the numeric keypad. NativeScanCode: the
// X key code of the key, 0 when unknown.
std::uint16_t QtKeyToVirtualKey(int QtKey, bool Keypad, std::uint32_t NativeScanCode = 0);

TCodeEditVirtualKey TranslateQtKey(int QtKey, Qt::KeyboardModifiers Modifiers, std::uint32_t NativeScanCode = 0);
TCodeEditVirtualKey TranslateQtKey(const QKeyEvent& Event);

// Whether the editor takes this key itself rather than letting a window shortcut have it: it is
// bound alone, it completes a chord after PendingFirst (the remembered first key, Key 0 when
// none), or it is the first key of a chord.
bool KeyStrokeWanted(const TCodeEditKeyStrokes& Strokes, const TCodeEditVirtualKey& Key,
                     const TCodeEditVirtualKey& PendingFirst);
