#pragma once
// Editor command codes and their names, the key-binding table (single keys and two-key chords)
// with its default bindings and its stream form, and the keyboard handler chains that plug-ins
// hook into the editor's input.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscClasses.h"
#include "editor/CodeEditTypes.h"

// ---------------------------------------------------------------------------------------------
// Command codes

using TCodeEditorCommand = std::uint16_t;

// Caret movement; the same movements extending the selection are the code + 100.
constexpr TCodeEditorCommand ecNone = 0;
constexpr TCodeEditorCommand ecLeft = 1;
constexpr TCodeEditorCommand ecRight = 2;
constexpr TCodeEditorCommand ecUp = 3;
constexpr TCodeEditorCommand ecDown = 4;
constexpr TCodeEditorCommand ecWordLeft = 5;
constexpr TCodeEditorCommand ecWordRight = 6;
constexpr TCodeEditorCommand ecLineStart = 7;
constexpr TCodeEditorCommand ecLineEnd = 8;
constexpr TCodeEditorCommand ecPageUp = 9;
constexpr TCodeEditorCommand ecPageDown = 10;
constexpr TCodeEditorCommand ecPageLeft = 11;
constexpr TCodeEditorCommand ecPageRight = 12;
constexpr TCodeEditorCommand ecPageTop = 13;
constexpr TCodeEditorCommand ecPageBottom = 14;
constexpr TCodeEditorCommand ecEditorTop = 15;
constexpr TCodeEditorCommand ecEditorBottom = 16;
constexpr TCodeEditorCommand ecGotoXY = 17;

constexpr TCodeEditorCommand ecSelection = 100; // added to a movement: the selecting form
constexpr TCodeEditorCommand ecSelLeft = ecLeft + ecSelection;
constexpr TCodeEditorCommand ecSelRight = ecRight + ecSelection;
constexpr TCodeEditorCommand ecSelUp = ecUp + ecSelection;
constexpr TCodeEditorCommand ecSelDown = ecDown + ecSelection;
constexpr TCodeEditorCommand ecSelWordLeft = ecWordLeft + ecSelection;
constexpr TCodeEditorCommand ecSelWordRight = ecWordRight + ecSelection;
constexpr TCodeEditorCommand ecSelLineStart = ecLineStart + ecSelection;
constexpr TCodeEditorCommand ecSelLineEnd = ecLineEnd + ecSelection;
constexpr TCodeEditorCommand ecSelPageUp = ecPageUp + ecSelection;
constexpr TCodeEditorCommand ecSelPageDown = ecPageDown + ecSelection;
constexpr TCodeEditorCommand ecSelPageLeft = ecPageLeft + ecSelection;
constexpr TCodeEditorCommand ecSelPageRight = ecPageRight + ecSelection;
constexpr TCodeEditorCommand ecSelPageTop = ecPageTop + ecSelection;
constexpr TCodeEditorCommand ecSelPageBottom = ecPageBottom + ecSelection;
constexpr TCodeEditorCommand ecSelEditorTop = ecEditorTop + ecSelection;
constexpr TCodeEditorCommand ecSelEditorBottom = ecEditorBottom + ecSelection;
constexpr TCodeEditorCommand ecSelGotoXY = ecGotoXY + ecSelection;

constexpr TCodeEditorCommand ecSelWord = 198;
constexpr TCodeEditorCommand ecSelectAll = 199;
constexpr TCodeEditorCommand ecCopy = 201;

constexpr TCodeEditorCommand ecScrollUp = 211;
constexpr TCodeEditorCommand ecScrollDown = 212;
constexpr TCodeEditorCommand ecScrollLeft = 213;
constexpr TCodeEditorCommand ecScrollRight = 214;

constexpr TCodeEditorCommand ecInsertMode = 221;
constexpr TCodeEditorCommand ecOverwriteMode = 222;
constexpr TCodeEditorCommand ecToggleMode = 223;

constexpr TCodeEditorCommand ecNormalSelect = 231;
constexpr TCodeEditorCommand ecColumnSelect = 232;
constexpr TCodeEditorCommand ecLineSelect = 233;

constexpr TCodeEditorCommand ecMatchBracket = 250;
constexpr TCodeEditorCommand ecCommentBlock = 251;

constexpr TCodeEditorCommand ecGotoMarker0 = 301; // ecGotoMarker0 + n: go to bookmark n
constexpr TCodeEditorCommand ecGotoMarker1 = 302;
constexpr TCodeEditorCommand ecGotoMarker2 = 303;
constexpr TCodeEditorCommand ecGotoMarker3 = 304;
constexpr TCodeEditorCommand ecGotoMarker4 = 305;
constexpr TCodeEditorCommand ecGotoMarker5 = 306;
constexpr TCodeEditorCommand ecGotoMarker6 = 307;
constexpr TCodeEditorCommand ecGotoMarker7 = 308;
constexpr TCodeEditorCommand ecGotoMarker8 = 309;
constexpr TCodeEditorCommand ecGotoMarker9 = 310;
constexpr TCodeEditorCommand ecSetMarker0 = 351; // ecSetMarker0 + n: set bookmark n
constexpr TCodeEditorCommand ecSetMarker1 = 352;
constexpr TCodeEditorCommand ecSetMarker2 = 353;
constexpr TCodeEditorCommand ecSetMarker3 = 354;
constexpr TCodeEditorCommand ecSetMarker4 = 355;
constexpr TCodeEditorCommand ecSetMarker5 = 356;
constexpr TCodeEditorCommand ecSetMarker6 = 357;
constexpr TCodeEditorCommand ecSetMarker7 = 358;
constexpr TCodeEditorCommand ecSetMarker8 = 359;
constexpr TCodeEditorCommand ecSetMarker9 = 360;

constexpr TCodeEditorCommand ecContextHelp = 490;

constexpr TCodeEditorCommand ecDeleteLastChar = 501;
constexpr TCodeEditorCommand ecDeleteChar = 502;
constexpr TCodeEditorCommand ecDeleteWord = 503;
constexpr TCodeEditorCommand ecDeleteLastWord = 504;
constexpr TCodeEditorCommand ecDeleteBOL = 505;
constexpr TCodeEditorCommand ecDeleteEOL = 506;
constexpr TCodeEditorCommand ecDeleteLine = 507;
constexpr TCodeEditorCommand ecClearAll = 508;
constexpr TCodeEditorCommand ecLineBreak = 509;
constexpr TCodeEditorCommand ecInsertLine = 510;
constexpr TCodeEditorCommand ecChar = 511;

constexpr TCodeEditorCommand ecImeStr = 550;

constexpr TCodeEditorCommand ecUndo = 601;
constexpr TCodeEditorCommand ecRedo = 602;
constexpr TCodeEditorCommand ecCut = 603;
constexpr TCodeEditorCommand ecPaste = 604;

constexpr TCodeEditorCommand ecBlockIndent = 610;
constexpr TCodeEditorCommand ecBlockUnindent = 611;
constexpr TCodeEditorCommand ecTab = 612;
constexpr TCodeEditorCommand ecShiftTab = 613;

constexpr TCodeEditorCommand ecUpperCase = 620;
constexpr TCodeEditorCommand ecLowerCase = 621;
constexpr TCodeEditorCommand ecToggleCase = 622;
constexpr TCodeEditorCommand ecTitleCase = 623;
constexpr TCodeEditorCommand ecUpperCaseBlock = 625;
constexpr TCodeEditorCommand ecLowerCaseBlock = 626;
constexpr TCodeEditorCommand ecToggleCaseBlock = 627;
constexpr TCodeEditorCommand ecString = 630;

constexpr TCodeEditorCommand ecAutoCompletion = 650;

constexpr TCodeEditorCommand ecUserFirst = 1001; // from here on: user commands

// ---------------------------------------------------------------------------------------------
// Command names

struct TCodeEditCommandName {
    TCodeEditorCommand Command;
    const char* Name;
};

// Every named command, in the order of the system's name table.
extern const std::array<TCodeEditCommandName, 101> EditorCommandStrs;

// True and the name when Command is in the name table.
bool CommandToName(TCodeEditorCommand Command, std::string& Ident);
// True and the code when Ident is a name of the table, compared without regard to letter case.
bool NameToCommand(std::string_view Ident, TCodeEditorCommand& Command);
// The name, or the decimal number for a code not in the table.
std::string CommandToText(TCodeEditorCommand Command);

// ---------------------------------------------------------------------------------------------
// Virtual key codes: the key numbers the bindings are written in, whatever keyboard layout is in
// use (letters and digits are their upper-case character codes).

constexpr std::uint16_t VK_BACK = 8;
constexpr std::uint16_t VK_TAB = 9;
constexpr std::uint16_t VK_CLEAR = 12;
constexpr std::uint16_t VK_RETURN = 13;
constexpr std::uint16_t VK_SHIFT = 16;
constexpr std::uint16_t VK_CONTROL = 17;
constexpr std::uint16_t VK_MENU = 18; // Alt
constexpr std::uint16_t VK_PAUSE = 19;
constexpr std::uint16_t VK_CAPITAL = 20;
constexpr std::uint16_t VK_ESCAPE = 27;
constexpr std::uint16_t VK_SPACE = 32;
constexpr std::uint16_t VK_PRIOR = 33; // Page Up
constexpr std::uint16_t VK_NEXT = 34;  // Page Down
constexpr std::uint16_t VK_END = 35;
constexpr std::uint16_t VK_HOME = 36;
constexpr std::uint16_t VK_LEFT = 37;
constexpr std::uint16_t VK_UP = 38;
constexpr std::uint16_t VK_RIGHT = 39;
constexpr std::uint16_t VK_DOWN = 40;
constexpr std::uint16_t VK_SELECT = 41;
constexpr std::uint16_t VK_PRINT = 42;
constexpr std::uint16_t VK_EXECUTE = 43;
constexpr std::uint16_t VK_SNAPSHOT = 44; // Print Screen
constexpr std::uint16_t VK_INSERT = 45;
constexpr std::uint16_t VK_DELETE = 46;
constexpr std::uint16_t VK_HELP = 47;
// '0'..'9' = 48..57, 'A'..'Z' = 65..90
constexpr std::uint16_t VK_LWIN = 91;
constexpr std::uint16_t VK_RWIN = 92;
constexpr std::uint16_t VK_APPS = 93; // context-menu key
constexpr std::uint16_t VK_SLEEP = 95;
constexpr std::uint16_t VK_NUMPAD0 = 96; // VK_NUMPAD0 + n: keypad digit n
constexpr std::uint16_t VK_MULTIPLY = 106;
constexpr std::uint16_t VK_ADD = 107;
constexpr std::uint16_t VK_SEPARATOR = 108;
constexpr std::uint16_t VK_SUBTRACT = 109;
constexpr std::uint16_t VK_DECIMAL = 110;
constexpr std::uint16_t VK_DIVIDE = 111;
constexpr std::uint16_t VK_F1 = 112; // VK_F1 + n - 1: Fn, up to F24
constexpr std::uint16_t VK_F24 = 135;
constexpr std::uint16_t VK_NUMLOCK = 144;
constexpr std::uint16_t VK_SCROLL = 145;
constexpr std::uint16_t VK_BROWSER_BACK = 166;
constexpr std::uint16_t VK_BROWSER_FORWARD = 167;
constexpr std::uint16_t VK_BROWSER_REFRESH = 168;
constexpr std::uint16_t VK_BROWSER_STOP = 169;
constexpr std::uint16_t VK_BROWSER_SEARCH = 170;
constexpr std::uint16_t VK_BROWSER_FAVORITES = 171;
constexpr std::uint16_t VK_BROWSER_HOME = 172;
constexpr std::uint16_t VK_VOLUME_MUTE = 173;
constexpr std::uint16_t VK_VOLUME_DOWN = 174;
constexpr std::uint16_t VK_VOLUME_UP = 175;
constexpr std::uint16_t VK_MEDIA_NEXT_TRACK = 176;
constexpr std::uint16_t VK_MEDIA_PREV_TRACK = 177;
constexpr std::uint16_t VK_MEDIA_STOP = 178;
constexpr std::uint16_t VK_MEDIA_PLAY_PAUSE = 179;
constexpr std::uint16_t VK_LAUNCH_MAIL = 180;
constexpr std::uint16_t VK_LAUNCH_MEDIA_SELECT = 181;
constexpr std::uint16_t VK_LAUNCH_APP1 = 182;
constexpr std::uint16_t VK_LAUNCH_APP2 = 183;
// Punctuation keys, named by what they carry on a US keyboard.
constexpr std::uint16_t VK_OEM_1 = 186;      // ; :
constexpr std::uint16_t VK_OEM_PLUS = 187;   // = +
constexpr std::uint16_t VK_OEM_COMMA = 188;  // , <
constexpr std::uint16_t VK_OEM_MINUS = 189;  // - _
constexpr std::uint16_t VK_OEM_PERIOD = 190; // . >
constexpr std::uint16_t VK_OEM_2 = 191;      // / ?
constexpr std::uint16_t VK_OEM_3 = 192;      // ` ~
constexpr std::uint16_t VK_OEM_4 = 219;      // [ {
constexpr std::uint16_t VK_OEM_5 = 220;      // \ |
constexpr std::uint16_t VK_OEM_6 = 221;      // ] }
constexpr std::uint16_t VK_OEM_7 = 222;      // ' "
constexpr std::uint16_t VK_OEM_102 = 226;    // the extra key beside left Shift on 102-key boards
constexpr std::uint16_t VK_PLAY = 250;
constexpr std::uint16_t VK_ZOOM = 251;

// ---------------------------------------------------------------------------------------------
// Shortcut values: the key code in the low byte plus the modifier bits.

using TShortCut = std::uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The shortcut of Key with the Shift, Ctrl and Alt members of Shift; 0 for a key code above 255
// (a shortcut has one byte for the key).
TShortCut ShortCut(std::uint16_t Key, TShiftState Shift);
// Splits a shortcut into key code and Shift/Ctrl/Alt. A value with any of the bits 8-12 set names
// no key: raises ECodeKeyError "Invalid shortcut value %d".
void ShortCutToKey(TShortCut Value, std::uint16_t& Key, TShiftState& Shift);
// "Shift+Ctrl+Alt+" (those that are set) and the key's name; "" for 0 or a key without a name.
std::string ShortCutToText(TShortCut Value);

// ---------------------------------------------------------------------------------------------
// Key bindings

class TCodeEditKeyStrokes;

// One binding: a key (or a chord of two keys) and the command it runs.
class TCodeEditKeyStroke {
public:
    TCodeEditKeyStroke(const TCodeEditKeyStroke&) = delete;
    TCodeEditKeyStroke& operator=(const TCodeEditKeyStroke&) = delete;

    TCodeEditKeyStrokes* Collection() const { return Collection_; }
    int Index() const;

    // The key fields. Virtual key codes are bytes: a code above 255 raises ECodeKeyError
    // "Invalid key code %d"; a shift state with members other than Shift, Alt and Ctrl raises
    // "Invalid shift state %d". KeyCode2 0 means a single-key binding. These setters do not look
    // for clashes; the shortcut setters do.
    std::uint16_t KeyCode() const { return Key_; }
    void SetKeyCode(std::uint16_t Value);
    TShiftState ShiftState() const { return Shift_; }
    void SetShiftState(TShiftState Value);
    std::uint16_t KeyCode2() const { return Key2_; }
    void SetKeyCode2(std::uint16_t Value);
    TShiftState ShiftState2() const { return Shift2_; }
    void SetShiftState2(TShiftState Value);
    TCodeEditorCommand Command() const { return Command_; }
    void SetCommand(TCodeEditorCommand Value) { Command_ = Value; }

    TShortCut ShortCut() const;
    TShortCut ShortCut2() const;
    // Raise ECodeKeyError "Shortcut already exists" when another binding of the collection has
    // the resulting pair of shortcuts (a pair whose first shortcut is 0 binds nothing and is not
    // checked); the binding is then unchanged. To give a chord a first key that is also bound
    // alone, set ShortCut2 before ShortCut. A value naming no key raises as ShortCutToKey does.
    void SetShortCut(TShortCut Value);
    void SetShortCut2(TShortCut Value);

    // Command, key codes and shift states of Source.
    void Assign(const TCodeEditKeyStroke& Source);

    // "<command> - <shortcut>", and when the first shortcut is set, " <second shortcut>".
    std::string DisplayName() const;

private:
    friend class TCodeEditKeyStrokes;
    explicit TCodeEditKeyStroke(TCodeEditKeyStrokes* Collection) : Collection_(Collection) {}
    void CheckUnique(TShortCut Value, TShortCut Value2) const;

    TCodeEditKeyStrokes* Collection_;
    std::uint16_t Key_ = 0;
    TShiftState Shift_;
    std::uint16_t Key2_ = 0;
    TShiftState Shift2_;
    TCodeEditorCommand Command_ = ecNone;
};

// The editor's key-binding table. Lookups return the index of the first match, -1 when none.
class TCodeEditKeyStrokes {
public:
    explicit TCodeEditKeyStrokes(TObject* AOwner = nullptr);
    ~TCodeEditKeyStrokes();
    TCodeEditKeyStrokes(const TCodeEditKeyStrokes&) = delete;
    TCodeEditKeyStrokes& operator=(const TCodeEditKeyStrokes&) = delete;

    // The editor that owns the table (null for a free-standing one).
    TObject* Owner() const { return Owner_; }

    int Count() const { return static_cast<int>(Items_.size()); }
    // Raises std::out_of_range "List index out of bounds (%d)" outside 0..Count-1.
    TCodeEditKeyStroke& Items(int Index) const;
    TCodeEditKeyStroke& operator[](int Index) const { return Items(Index); }

    // A new empty binding at the end.
    TCodeEditKeyStroke& Add();
    // A new binding of Key with Shift to Command, no second key (key and shift checked as the
    // field setters do).
    TCodeEditKeyStroke& AddBinding(TCodeEditorCommand Command, std::uint16_t Key, TShiftState Shift);
    void Delete(int Index);
    void Clear();
    // Clears, then copies every binding of Source in order. Assigning a table to itself keeps it.
    void Assign(const TCodeEditKeyStrokes& Source);

    int FindKey(std::uint16_t Key, TShiftState Shift) const;
    int FindKeyChord(std::uint16_t Key, TShiftState Shift, std::uint16_t Key2, TShiftState Shift2) const;
    int FindShortCutValue(TShortCut SC) const;
    int FindShortCutPair(TShortCut SC, TShortCut SC2) const;

    // Clears the table and adds the 82 default bindings in their order.
    void LoadDefaults();

    // Stream form: one binding per line, "<command> <shortcut> <shortcut2>", the command by name
    // (its number when it has none), the shortcuts as decimal shortcut values.
    std::string WriteBindings() const;
    // Replaces the table by the bindings of Data (LF, CR LF or CR line breaks; blank lines
    // skipped; the second shortcut may be left out). Nothing is changed when Data is bad: an
    // unknown command, a malformed or out-of-range number or a bad shortcut raises ECodeKeyError
    // "Key bindings, line %d: ..."; two bindings with the same shortcuts raise
    // "Shortcut already exists".
    void ReadBindings(std::string_view Data);

private:
    TObject* Owner_;
    std::vector<std::unique_ptr<TCodeEditKeyStroke>> Items_;
};

// ---------------------------------------------------------------------------------------------
// Keyboard handler chains

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };

// Extra key and mouse handlers that plug-ins hook into an editor's input. Each chain calls its
// handlers from the most recently added to the first. A key chain stops when a handler sets the
// key to 0 (the key is consumed); the mouse chains call every handler. A chain fired again from
// inside one of its handlers returns at once. Handlers added or removed while a chain runs take
// effect from its next run, except that a removed handler is never called again.
class TCodeEditKbdHandler {
public:
    using TKeyPressEvent = TMethod<void(TObject* Sender, char& Key)>;
    using TKeyEvent = TMethod<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
    using TMouseEvent = TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
    using TMouseMoveEvent = TMethod<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

    void AddKeyPressHandler(const TKeyPressEvent& AHandler) { FKeyPress.Add(AHandler); }
    void RemoveKeyPressHandler(const TKeyPressEvent& AHandler) { FKeyPress.Remove(AHandler); }
    void AddKeyDownHandler(const TKeyEvent& AHandler) { FKeyDown.Add(AHandler); }
    void RemoveKeyDownHandler(const TKeyEvent& AHandler) { FKeyDown.Remove(AHandler); }
    void AddKeyUpHandler(const TKeyEvent& AHandler) { FKeyUp.Add(AHandler); }
    void RemoveKeyUpHandler(const TKeyEvent& AHandler) { FKeyUp.Remove(AHandler); }
    void AddMouseDownHandler(const TMouseEvent& AHandler) { FMouseDown.Add(AHandler); }
    void RemoveMouseDownHandler(const TMouseEvent& AHandler) { FMouseDown.Remove(AHandler); }
    void AddMouseUpHandler(const TMouseEvent& AHandler) { FMouseUp.Add(AHandler); }
    void RemoveMouseUpHandler(const TMouseEvent& AHandler) { FMouseUp.Remove(AHandler); }
    void AddMouseMoveHandler(const TMouseMoveEvent& AHandler) { FMouseMove.Add(AHandler); }
    void RemoveMouseMoveHandler(const TMouseMoveEvent& AHandler) { FMouseMove.Remove(AHandler); }

    void FireKeyPress(TObject* Sender, char& Key);
    void FireKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    void FireKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift);
    void FireMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FireMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void FireMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

    int KeyPressCount() const { return FKeyPress.Count(); }
    int KeyDownCount() const { return FKeyDown.Count(); }
    int KeyUpCount() const { return FKeyUp.Count(); }
    int MouseDownCount() const { return FMouseDown.Count(); }
    int MouseUpCount() const { return FMouseUp.Count(); }
    int MouseMoveCount() const { return FMouseMove.Count(); }

private:
    TMethodList<void(TObject*, char&)> FKeyPress;
    TMethodList<void(TObject*, std::uint16_t&, TShiftState)> FKeyDown, FKeyUp;
    TMethodList<void(TObject*, TMouseButton, TShiftState, int, int)> FMouseDown, FMouseUp;
    TMethodList<void(TObject*, TShiftState, int, int)> FMouseMove;
    bool FInKeyPress = false;
    bool FInKeyDown = false;
    bool FInKeyUp = false;
    bool FInMouseDown = false;
    bool FInMouseUp = false;
    bool FInMouseMove = false;
};
