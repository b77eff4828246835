// Editor command names, the key-binding table with its defaults and stream form, and the
// keyboard handler chains.
#include "editor/CodeEditKeyCmds.h"

#include <charconv>
#include <stdexcept>
#include <unordered_set>

// Pairs each command value with its own identifier spelled as text, so the name in the table can
// never drift from the constant it names.
#define EC(name) {name, #name}

// Searched front to back by CommandToName and NameToCommand, so if two entries ever shared a value
// or a name, the first one would win.
const std::array<TCodeEditCommandName, 101> EditorCommandStrs = {{
    EC(ecNone),
    EC(ecLeft),
    EC(ecRight),
    EC(ecUp),
    EC(ecDown),
    EC(ecWordLeft),
    EC(ecWordRight),
    EC(ecLineStart),
    EC(ecLineEnd),
    EC(ecPageUp),
    EC(ecPageDown),
    EC(ecPageLeft),
    EC(ecPageRight),
    EC(ecPageTop),
    EC(ecPageBottom),
    EC(ecEditorTop),
    EC(ecEditorBottom),
    EC(ecGotoXY),
    EC(ecSelLeft),
    EC(ecSelRight),
    EC(ecSelUp),
    EC(ecSelDown),
    EC(ecSelWordLeft),
    EC(ecSelWordRight),
    EC(ecSelLineStart),
    EC(ecSelLineEnd),
    EC(ecSelPageUp),
    EC(ecSelPageDown),
    EC(ecSelPageLeft),
    EC(ecSelPageRight),
    EC(ecSelPageTop),
    EC(ecSelPageBottom),
    EC(ecSelEditorTop),
    EC(ecSelEditorBottom),
    EC(ecSelGotoXY),
    EC(ecSelWord),
    EC(ecSelectAll),
    EC(ecDeleteLastChar),
    EC(ecDeleteChar),
    EC(ecDeleteWord),
    EC(ecDeleteLastWord),
    EC(ecDeleteBOL),
    EC(ecDeleteEOL),
    EC(ecDeleteLine),
    EC(ecClearAll),
    EC(ecLineBreak),
    EC(ecInsertLine),
    EC(ecChar),
    EC(ecImeStr),
    EC(ecUndo),
    EC(ecRedo),
    EC(ecCut),
    EC(ecCopy),
    EC(ecPaste),
    EC(ecScrollUp),
    EC(ecScrollDown),
    EC(ecScrollLeft),
    EC(ecScrollRight),
    EC(ecInsertMode),
    EC(ecOverwriteMode),
    EC(ecToggleMode),
    EC(ecBlockIndent),
    EC(ecBlockUnindent),
    EC(ecTab),
    EC(ecShiftTab),
    EC(ecMatchBracket),
    EC(ecCommentBlock),
    EC(ecNormalSelect),
    EC(ecColumnSelect),
    EC(ecLineSelect),
    EC(ecAutoCompletion),
    EC(ecUserFirst),
    EC(ecContextHelp),
    EC(ecGotoMarker0),
    EC(ecGotoMarker1),
    EC(ecGotoMarker2),
    EC(ecGotoMarker3),
    EC(ecGotoMarker4),
    EC(ecGotoMarker5),
    EC(ecGotoMarker6),
    EC(ecGotoMarker7),
    EC(ecGotoMarker8),
    EC(ecGotoMarker9),
    EC(ecSetMarker0),
    EC(ecSetMarker1),
    EC(ecSetMarker2),
    EC(ecSetMarker3),
    EC(ecSetMarker4),
    EC(ecSetMarker5),
    EC(ecSetMarker6),
    EC(ecSetMarker7),
    EC(ecSetMarker8),
    EC(ecSetMarker9),
    EC(ecUpperCase),
    EC(ecLowerCase),
    EC(ecToggleCase),
    EC(ecTitleCase),
    EC(ecUpperCaseBlock),
    EC(ecLowerCaseBlock),
    EC(ecToggleCaseBlock),
    EC(ecString),
}};

#undef EC

namespace {

// The bit layout of TShiftState::ToBits that this file relies on: shift 1, alt 2, ctrl 4.
// CheckShift rejects a state with any other bit set, so a binding holds only these three
// modifiers.
constexpr std::uint8_t kShiftBit = 1; // bit 0 of a binding's shift state
constexpr std::uint8_t kAltBit = 2;
constexpr std::uint8_t kCtrlBit = 4;
constexpr std::uint8_t kKeyShiftBits = kShiftBit | kAltBit | kCtrlBit;
// A shortcut keeps the key code in its low byte and the modifiers in the sc flags. ShortCutToKey
// and ShortCutToText refuse a value with any bit outside these.
constexpr TShortCut kShortCutKeyBits = 0x00FF;
constexpr TShortCut kShortCutModifierBits = scShift | scCtrl | scAlt;

std::uint8_t ShiftBits(TShiftState s) { return s.ToBits(); }
TShiftState ShiftFromBits(std::uint8_t b) { return TShiftState::FromBits(b); }

// Folds only the ASCII letters a to z; bytes above 127 must match exactly. For example, "ECLEFT"
// matches "ecLeft", but strings of different lengths fail at once.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// A key above 0xFF could not be stored in a shortcut's low byte, so it is rejected here instead of
// being cut short later.
void CheckKey(std::uint16_t key)
{
    if (key > 0xFF) throw ECodeKeyError("Invalid key code " + std::to_string(key));
}

void CheckShift(TShiftState shift)
{
    if (ShiftBits(shift) & ~kKeyShiftBits)
        throw ECodeKeyError("Invalid shift state " + std::to_string(ShiftBits(shift)));
}

// One default binding with a single key; the stroke's second key is left as AddBinding leaves it.
struct TDefaultBinding {
    TCodeEditorCommand Command;
    std::uint16_t Key;
    TShiftState Shift;
};

// Added in this order by LoadDefaults, and the lookups return the first match. Some commands have
// more than one key, such as ecCopy on Ctrl+Ins and Ctrl+C, and ecLineBreak on Enter, Shift+Enter
// and Ctrl+M.
const TDefaultBinding kDefaults[] = {
    {ecUp, VK_UP, {}},
    {ecSelUp, VK_UP, {ssShift}},
    {ecScrollUp, VK_UP, {ssCtrl}},
    {ecDown, VK_DOWN, {}},
    {ecSelDown, VK_DOWN, {ssShift}},
    {ecScrollDown, VK_DOWN, {ssCtrl}},
    {ecLeft, VK_LEFT, {}},
    {ecSelLeft, VK_LEFT, {ssShift}},
    {ecWordLeft, VK_LEFT, {ssCtrl}},
    {ecSelWordLeft, VK_LEFT, {ssShift, ssCtrl}},
    {ecRight, VK_RIGHT, {}},
    {ecSelRight, VK_RIGHT, {ssShift}},
    {ecWordRight, VK_RIGHT, {ssCtrl}},
    {ecSelWordRight, VK_RIGHT, {ssShift, ssCtrl}},
    {ecPageDown, VK_NEXT, {}},
    {ecSelPageDown, VK_NEXT, {ssShift}},
    {ecPageBottom, VK_NEXT, {ssCtrl}},
    {ecSelPageBottom, VK_NEXT, {ssShift, ssCtrl}},
    {ecPageUp, VK_PRIOR, {}},
    {ecSelPageUp, VK_PRIOR, {ssShift}},
    {ecPageTop, VK_PRIOR, {ssCtrl}},
    {ecSelPageTop, VK_PRIOR, {ssShift, ssCtrl}},
    {ecLineStart, VK_HOME, {}},
    {ecSelLineStart, VK_HOME, {ssShift}},
    {ecEditorTop, VK_HOME, {ssCtrl}},
    {ecSelEditorTop, VK_HOME, {ssShift, ssCtrl}},
    {ecLineEnd, VK_END, {}},
    {ecSelLineEnd, VK_END, {ssShift}},
    {ecEditorBottom, VK_END, {ssCtrl}},
    {ecSelEditorBottom, VK_END, {ssShift, ssCtrl}},
    {ecToggleMode, VK_INSERT, {}},
    {ecCopy, VK_INSERT, {ssCtrl}},
    {ecCut, VK_DELETE, {ssShift}},
    {ecPaste, VK_INSERT, {ssShift}},
    {ecDeleteChar, VK_DELETE, {}},
    {ecDeleteLastChar, VK_BACK, {}},
    {ecDeleteLastChar, VK_BACK, {ssShift}},
    {ecDeleteLastWord, VK_BACK, {ssCtrl}},
    {ecUndo, VK_BACK, {ssAlt}},
    {ecRedo, VK_BACK, {ssShift, ssAlt}},
    {ecLineBreak, VK_RETURN, {}},
    {ecLineBreak, VK_RETURN, {ssShift}},
    {ecTab, VK_TAB, {}},
    {ecShiftTab, VK_TAB, {ssShift}},
    {ecContextHelp, VK_F1, {}},
    {ecSelectAll, 'A', {ssCtrl}},
    {ecCopy, 'C', {ssCtrl}},
    {ecPaste, 'V', {ssCtrl}},
    {ecCut, 'X', {ssCtrl}},
    {ecBlockIndent, 'I', {ssShift, ssCtrl}},
    {ecBlockUnindent, 'U', {ssShift, ssCtrl}},
    {ecLineBreak, 'M', {ssCtrl}},
    {ecInsertLine, 'N', {ssCtrl}},
    {ecDeleteWord, 'T', {ssCtrl}},
    {ecDeleteLine, 'Y', {ssCtrl}},
    {ecDeleteEOL, 'Y', {ssShift, ssCtrl}},
    {ecUndo, 'Z', {ssCtrl}},
    {ecRedo, 'Z', {ssShift, ssCtrl}},
    {ecGotoMarker0, '0', {ssCtrl}},
    {ecGotoMarker1, '1', {ssCtrl}},
    {ecGotoMarker2, '2', {ssCtrl}},
    {ecGotoMarker3, '3', {ssCtrl}},
    {ecGotoMarker4, '4', {ssCtrl}},
    {ecGotoMarker5, '5', {ssCtrl}},
    {ecGotoMarker6, '6', {ssCtrl}},
    {ecGotoMarker7, '7', {ssCtrl}},
    {ecGotoMarker8, '8', {ssCtrl}},
    {ecGotoMarker9, '9', {ssCtrl}},
    {ecSetMarker0, '0', {ssShift, ssCtrl}},
    {ecSetMarker1, '1', {ssShift, ssCtrl}},
    {ecSetMarker2, '2', {ssShift, ssCtrl}},
    {ecSetMarker3, '3', {ssShift, ssCtrl}},
    {ecSetMarker4, '4', {ssShift, ssCtrl}},
    {ecSetMarker5, '5', {ssShift, ssCtrl}},
    {ecSetMarker6, '6', {ssShift, ssCtrl}},
    {ecSetMarker7, '7', {ssShift, ssCtrl}},
    {ecSetMarker8, '8', {ssShift, ssCtrl}},
    {ecSetMarker9, '9', {ssShift, ssCtrl}},
    {ecNormalSelect, 'N', {ssShift, ssCtrl}},
    {ecColumnSelect, 'C', {ssShift, ssCtrl}},
    {ecLineSelect, 'L', {ssShift, ssCtrl}},
    {ecMatchBracket, 'B', {ssShift, ssCtrl}},
};
// Keeps the entry count in step with the table, so that an added or removed entry has to be
// noticed here.
static_assert(std::size(kDefaults) == 82);

} // namespace

// ---------------------------------------------------------------------------------------------
// Command names

bool CommandToName(TCodeEditorCommand Command, std::string& Ident)
{
    // Linear search; on false, Ident is left as it was.
    for (const TCodeEditCommandName& e : EditorCommandStrs) {
        if (e.Command == Command) {
            Ident = e.Name;
            return true;
        }
    }
    return false;
}

// Letter case does not matter, so "ecundo" finds ecUndo. On false, Command is left as it was.
bool NameToCommand(std::string_view Ident, TCodeEditorCommand& Command)
{
    for (const TCodeEditCommandName& e : EditorCommandStrs) {
        if (SameTextAscii(Ident, e.Name)) {
            Command = e.Command;
            return true;
        }
    }
    return false;
}

// A command without a name falls back to its decimal value; for example, a value of 1005 gives
// "1005". ReadBindings accepts both forms, so the text written by WriteBindings reads back.
std::string CommandToText(TCodeEditorCommand Command)
{
    std::string name;
    if (CommandToName(Command, name)) return name;
    return std::to_string(Command);
}

// ---------------------------------------------------------------------------------------------
// Shortcut values

TShortCut ShortCut(std::uint16_t Key, TShiftState Shift)
{
    // A key above 0xFF gives 0, the same value as "no shortcut". Modifiers other than Shift, Ctrl
    // and Alt are dropped. For example, 'A' with Ctrl gives 65 | scCtrl.
    if (Key > 0xFF) return 0;
    TShortCut sc = Key;
    if (Shift.Contains(ssShift)) sc |= scShift;
    if (Shift.Contains(ssCtrl)) sc |= scCtrl;
    if (Shift.Contains(ssAlt)) sc |= scAlt;
    return sc;
}

// The inverse of ShortCut. It raises ECodeKeyError on any bit outside the key byte and the three
// flags, and leaves Key and Shift untouched when it does. A value of 0 decodes to key 0 with no
// modifiers.
void ShortCutToKey(TShortCut Value, std::uint16_t& Key, TShiftState& Shift)
{
    if (Value & ~(kShortCutKeyBits | kShortCutModifierBits))
        throw ECodeKeyError("Invalid shortcut value " + std::to_string(Value));
    Key = Value & kShortCutKeyBits;
    std::uint8_t bits = 0;
    if (Value & scShift) bits |= kShiftBit;
    if (Value & scCtrl) bits |= kCtrlBit;
    if (Value & scAlt) bits |= kAltBit;
    Shift = ShiftFromBits(bits);
}

namespace {

// Letters and digits name themselves, the keypad digits give "Num 0" to "Num 9", and the function
// keys give F1 to F24. Any key not listed gives an empty name.
std::string KeyName(std::uint16_t key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return std::string(1, static_cast<char>(key));
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return "Num " + std::to_string(key - VK_NUMPAD0);
    if (key >= VK_F1 && key <= VK_F24) return "F" + std::to_string(key - VK_F1 + 1);
    switch (key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_CLEAR: return "Clear";
    case VK_RETURN: return "Enter";
    case VK_SHIFT: return "Shift";
    case VK_CONTROL: return "Ctrl";
    case VK_MENU: return "Alt";
    case VK_PAUSE: return "Pause";
    case VK_CAPITAL: return "Caps Lock";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_SNAPSHOT: return "Print Screen";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_HELP: return "Help";
    case VK_LWIN: return "Left Windows";
    case VK_RWIN: return "Right Windows";
    case VK_APPS: return "Menu";
    case VK_MULTIPLY: return "Num *";
    case VK_ADD: return "Num +";
    case VK_SEPARATOR: return "Num ,";
    case VK_SUBTRACT: return "Num -";
    case VK_DECIMAL: return "Num .";
    case VK_DIVIDE: return "Num /";
    case VK_NUMLOCK: return "Num Lock";
    case VK_SCROLL: return "Scroll Lock";
    case VK_OEM_1: return ";";
    case VK_OEM_PLUS: return "=";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_2: return "/";
    case VK_OEM_3: return "`";
    case VK_OEM_4: return "[";
    case VK_OEM_5: return "\\";
    case VK_OEM_6: return "]";
    case VK_OEM_7: return "'";
    case VK_OEM_102: return "<";
    default: return {};
    }
}

} // namespace

// Prefixes come in the order Shift, Ctrl, Alt; for example, 'Z' with Shift and Ctrl gives
// "Shift+Ctrl+Z". The result is empty for invalid bits or a key without a name, which includes 0.
std::string ShortCutToText(TShortCut Value)
{
    if (Value & ~(kShortCutKeyBits | kShortCutModifierBits)) return {};
    const std::string name = KeyName(Value & kShortCutKeyBits);
    if (name.empty()) return {};
    std::string text;
    if (Value & scShift) text += "Shift+";
    if (Value & scCtrl) text += "Ctrl+";
    if (Value & scAlt) text += "Alt+";
    return text + name;
}

// ---------------------------------------------------------------------------------------------
// TCodeEditKeyStroke

int TCodeEditKeyStroke::Index() const
{
    // Found by address in the owning table, so the cost grows with the table. A stroke with no
    // table gives -1.
    if (!Collection_) return -1;
    for (int i = 0; i < Collection_->Count(); ++i)
        if (&Collection_->Items(i) == this) return i;
    return -1;
}

// The four single-part setters check only the range of the key or shift. The uniqueness of the
// pair is checked only by SetShortCut and SetShortCut2.
void TCodeEditKeyStroke::SetKeyCode(std::uint16_t Value)
{
    CheckKey(Value);
    Key_ = Value;
}

void TCodeEditKeyStroke::SetShiftState(TShiftState Value)
{
    CheckShift(Value);
    Shift_ = Value;
}

void TCodeEditKeyStroke::SetKeyCode2(std::uint16_t Value)
{
    CheckKey(Value);
    Key2_ = Value;
}

void TCodeEditKeyStroke::SetShiftState2(TShiftState Value)
{
    CheckShift(Value);
    Shift2_ = Value;
}

TShortCut TCodeEditKeyStroke::ShortCut() const { return ::ShortCut(Key_, Shift_); }
TShortCut TCodeEditKeyStroke::ShortCut2() const { return ::ShortCut(Key2_, Shift2_); }

// A pair whose first shortcut is 0 is never checked. A match on this same stroke is allowed, so
// setting a stroke to the value it already has passes. Uniqueness is by pair, so one first key may
// lead two chords with different second keys.
void TCodeEditKeyStroke::CheckUnique(TShortCut Value, TShortCut Value2) const
{
    if (Value == 0 || !Collection_) return;
    const int i = Collection_->FindShortCutPair(Value, Value2);
    if (i >= 0 && &Collection_->Items(i) != this) throw ECodeKeyError("Shortcut already exists");
}

// The value is decoded before anything is stored, so an invalid value or a clash raises with the
// stroke unchanged. The new first shortcut is checked together with the current second one.
void TCodeEditKeyStroke::SetShortCut(TShortCut Value)
{
    std::uint16_t key;
    TShiftState shift;
    ShortCutToKey(Value, key, shift);
    CheckUnique(Value, ShortCut2());
    Key_ = key;
    Shift_ = shift;
}

// Same as SetShortCut, but the current first shortcut is checked together with the new second one.
void TCodeEditKeyStroke::SetShortCut2(TShortCut Value)
{
    std::uint16_t key;
    TShiftState shift;
    ShortCutToKey(Value, key, shift);
    CheckUnique(ShortCut(), Value);
    Key2_ = key;
    Shift2_ = shift;
}

// Copies the command and both keys but not the table link, so the target stays in its own table.
void TCodeEditKeyStroke::Assign(const TCodeEditKeyStroke& Source)
{
    Command_ = Source.Command_;
    Key_ = Source.Key_;
    Key2_ = Source.Key2_;
    Shift_ = Source.Shift_;
    Shift2_ = Source.Shift2_;
}

// For example, "ecCopy - Ctrl+C". When a first shortcut is set, a space and the second shortcut's
// text follow; that text is empty when there is no second key.
std::string TCodeEditKeyStroke::DisplayName() const
{
    std::string text = CommandToText(Command_) + " - " + ShortCutToText(ShortCut());
    if (ShortCut() != 0) text += " " + ShortCutToText(ShortCut2());
    return text;
}

// ---------------------------------------------------------------------------------------------
// TCodeEditKeyStrokes

TCodeEditKeyStrokes::TCodeEditKeyStrokes(TObject* AOwner) : Owner_(AOwner) {}

// The items are owned through unique_ptr and go with the table.
TCodeEditKeyStrokes::~TCodeEditKeyStrokes() = default;

// An index out of range raises std::out_of_range naming the index, instead of reading past the
// vector.
TCodeEditKeyStroke& TCodeEditKeyStrokes::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
    return *Items_[static_cast<std::size_t>(Index)];
}

// The item is held by pointer, so the returned reference stays valid while other items are added
// or erased, until this item itself is deleted or the table is cleared.
TCodeEditKeyStroke& TCodeEditKeyStrokes::Add()
{
    Items_.push_back(std::unique_ptr<TCodeEditKeyStroke>(new TCodeEditKeyStroke(this)));
    return *Items_.back();
}

// Key and shift are checked before the item is added, so a bad value leaves the table unchanged.
// No uniqueness check is made here, and only the first key is set.
TCodeEditKeyStroke& TCodeEditKeyStrokes::AddBinding(TCodeEditorCommand Command, std::uint16_t Key, TShiftState Shift)
{
    CheckKey(Key);
    CheckShift(Shift);
    TCodeEditKeyStroke& item = Add();
    item.Command_ = Command;
    item.Key_ = Key;
    item.Shift_ = Shift;
    return item;
}

// The bounds check in Items raises before erase could be given an invalid iterator.
void TCodeEditKeyStrokes::Delete(int Index)
{
    Items(Index); // range check
    Items_.erase(Items_.begin() + Index);
}

void TCodeEditKeyStrokes::Clear() { Items_.clear(); }

void TCodeEditKeyStrokes::Assign(const TCodeEditKeyStrokes& Source)
{
    if (&Source == this) return; // clearing first would lose every binding
    // The copies are made through Add, so each one points at this table rather than at Source.
    Clear();
    Items_.reserve(Source.Items_.size());
    for (const auto& item : Source.Items_) Add().Assign(*item);
}

// Matches only strokes that have no second key. The first match in table order wins.
int TCodeEditKeyStrokes::FindKey(std::uint16_t Key, TShiftState Shift) const
{
    for (int i = 0; i < Count(); ++i) {
        const TCodeEditKeyStroke& k = *Items_[static_cast<std::size_t>(i)];
        if (k.Key_ == Key && k.Shift_ == Shift && k.Key2_ == 0) return i;
    }
    return -1;
}

// All four parts must match. Passing Key2 of 0 behaves like FindKey except that Shift2 must also
// match.
int TCodeEditKeyStrokes::FindKeyChord(std::uint16_t Key, TShiftState Shift, std::uint16_t Key2, TShiftState Shift2) const
{
    for (int i = 0; i < Count(); ++i) {
        const TCodeEditKeyStroke& k = *Items_[static_cast<std::size_t>(i)];
        if (k.Key_ == Key && k.Shift_ == Shift && k.Key2_ == Key2 && k.Shift2_ == Shift2) return i;
    }
    return -1;
}

// Compares only the first shortcut; the second one is ignored.
int TCodeEditKeyStrokes::FindShortCutValue(TShortCut SC) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items_[static_cast<std::size_t>(i)]->ShortCut() == SC) return i;
    return -1;
}

int TCodeEditKeyStrokes::FindShortCutPair(TShortCut SC, TShortCut SC2) const
{
    for (int i = 0; i < Count(); ++i) {
        const TCodeEditKeyStroke& k = *Items_[static_cast<std::size_t>(i)];
        if (k.ShortCut() == SC && k.ShortCut2() == SC2) return i;
    }
    return -1;
}

// Replaces every binding, including user ones, with the built-in table.
void TCodeEditKeyStrokes::LoadDefaults()
{
    Clear();
    Items_.reserve(std::size(kDefaults));
    for (const TDefaultBinding& d : kDefaults) AddBinding(d.Command, d.Key, d.Shift);
}

// ---------------------------------------------------------------------------------------------
// Stream form

std::string TCodeEditKeyStrokes::WriteBindings() const
{
    // One line per stroke: the command's name (or its number), the first shortcut and the second
    // shortcut, each in decimal and separated by spaces. A missing second shortcut is written as
    // 0.
    std::string out;
    for (const auto& item : Items_) {
        out += CommandToText(item->Command());
        out += ' ';
        out += std::to_string(item->ShortCut());
        out += ' ';
        out += std::to_string(item->ShortCut2());
        out += '\n';
    }
    return out;
}

namespace {

// Line numbers count from 1 and include blank lines, so they match what an editor shows.
[[noreturn]] void BadLine(int line, const std::string& what)
{
    throw ECodeKeyError("Key bindings, line " + std::to_string(line) + ": " + what);
}

// A decimal number 0..65535 without sign, or false.
bool ParseWord(std::string_view s, std::uint16_t& v)
{
    // A field of more than five characters is refused before conversion, and only digits pass, so
    // there is no sign or space. "070" gives 70, and "65536" is refused after conversion.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    unsigned n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    if (n > 0xFFFF) return false;
    v = static_cast<std::uint16_t>(n);
    return true;
}

std::string Quoted(std::string_view s)
{
    constexpr std::size_t kShown = 40; // a bad token may be a whole binary file
    std::string q = "\"";
    for (char c : s.substr(0, kShown)) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes and bytes from 0x7F up are shown as \x escapes, so the message stays
        // printable.
        if (u < 0x20 || u >= 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            q += "\\x";
            q += hex[u >> 4];
            q += hex[u & 15];
        } else {
            q += c;
        }
    }
    if (s.size() > kShown) q += "...";
    return q + "\"";
}

} // namespace

// All or nothing: every line is parsed and checked into a local list first, and the table changes
// only at the end, so any error leaves the current bindings as they were.
void TCodeEditKeyStrokes::ReadBindings(std::string_view Data)
{
    struct TRead {
        TCodeEditorCommand Command;
        TShortCut SC, SC2;
    };
    std::vector<TRead> read;
    std::unordered_set<std::uint32_t> seen;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < Data.size()) {
        // Lines may end in CR, LF or CR LF. A CR LF pair counts as one line end, while a lone CR
        // ends a line by itself.
        std::size_t end = Data.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = Data.size();
        const std::string_view line = Data.substr(pos, end - pos);
        pos = end;
        if (pos < Data.size()) pos += (Data[pos] == '\r' && pos + 1 < Data.size() && Data[pos + 1] == '\n') ? 2 : 1;
        ++lineNo;

        std::vector<std::string_view> fields;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
            if (i >= line.size()) break;
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
            fields.push_back(line.substr(i, j - i));
            i = j;
        }
        // A line that is empty or all blanks is skipped but still counted.
        if (fields.empty()) continue;
        if (fields.size() < 2 || fields.size() > 3)
            BadLine(lineNo, "a binding is a command and one or two shortcuts");

        TRead r{};
        // The name is tried first and then a decimal number, so a command written as a number by
        // CommandToText reads back.
        if (!NameToCommand(fields[0], r.Command) && !ParseWord(fields[0], r.Command))
            BadLine(lineNo, "unknown command " + Quoted(fields[0]));
        std::uint16_t key;
        TShiftState shift;
        for (std::size_t f = 1; f < fields.size(); ++f) {
            std::uint16_t v;
            if (!ParseWord(fields[f], v)) BadLine(lineNo, "invalid shortcut " + Quoted(fields[f]));
            try {
                // Decoded only to check the bits; the key and shift found here are discarded, and
                // the table is filled from the raw values below.
                ShortCutToKey(v, key, shift);
            } catch (const ECodeKeyError& e) {
                BadLine(lineNo, e.what());
            }
            (f == 1 ? r.SC : r.SC2) = v;
        }
        // Each pair is packed into one 32-bit key, with the first shortcut in the high half and
        // the second in the low half. Both are below 65536, so distinct pairs never collide. Pairs
        // with a zero first shortcut are exempt, as in CheckUnique.
        if (r.SC != 0 && !seen.insert((std::uint32_t(r.SC) << 16) | r.SC2).second)
            throw ECodeKeyError("Shortcut already exists");
        read.push_back(r);
    }

    // Filled as a separate table. The values were already checked, so ShortCutToKey cannot raise
    // here and leave this table half built.
    TCodeEditKeyStrokes parsed;
    parsed.Items_.reserve(read.size());
    for (const TRead& r : read) {
        TCodeEditKeyStroke& item = parsed.Add();
        item.Command_ = r.Command;
        ShortCutToKey(r.SC, item.Key_, item.Shift_);
        ShortCutToKey(r.SC2, item.Key2_, item.Shift2_);
    }
    // Take the parsed items over; they must point at this table.
    Items_.swap(parsed.Items_);
    // After the swap, the items still point at the local table, which is about to be destroyed
    // together with the old items.
    for (auto& item : Items_) item->Collection_ = this;
}

// ---------------------------------------------------------------------------------------------
// TCodeEditKbdHandler

namespace {

// Runs List from the most recently added handler to the first while go() holds. The re-entry
// flag is cleared however the run ends, so a handler that raises does not silence the chain for
// good. Handlers are called from a copy of the list, and only while they are still in it.
template <typename Sig, typename Call, typename Go>
void FireChain(const TMethodList<Sig>& List, bool& InChain, Call call, Go go)
{
    // A fire that starts while the same chain is running is dropped; for example, a key-down
    // handler that causes another key-down reaches no handler the second time.
    if (InChain) return;
    InChain = true;
    struct Reset {
        bool& Flag;
        ~Reset() { Flag = false; }
    } reset{InChain};

    // The run works from a copy, so a handler may add or remove handlers without disturbing the
    // loop. Handlers added during the run are not called until the next fire.
    std::vector<TMethod<Sig>> handlers;
    handlers.reserve(static_cast<std::size_t>(List.Count()));
    for (int i = 0; i < List.Count(); ++i) handlers.push_back(List[i]);
    // go() is tested before each handler, so a key handler that sets the key to zero keeps every
    // older handler from seeing it.
    for (auto h = handlers.rbegin(); h != handlers.rend() && go(); ++h) {
        bool present = false;
        // A handler removed by an earlier one during this run is skipped.
        for (int i = 0; i < List.Count() && !present; ++i) present = List[i] == *h;
        if (present) call(*h);
    }
}

} // namespace

void TCodeEditKbdHandler::FireKeyPress(TObject* Sender, char& Key)
{
    // The chain stops once a handler sets Key to '\0', which also makes the key press ignored by
    // anything later that checks Key for '\0'.
    FireChain(FKeyPress, FInKeyPress, [&](const auto& h) { h(Sender, Key); }, [&] { return Key != '\0'; });
}

void TCodeEditKbdHandler::FireKeyDown(TObject* Sender, std::uint16_t& Key, TShiftState Shift)
{
    // The chain stops once a handler sets Key to 0. KeyDown in the editor then still runs its own
    // key translation, with a key code of 0.
    FireChain(FKeyDown, FInKeyDown, [&](const auto& h) { h(Sender, Key, Shift); }, [&] { return Key != 0; });
}

void TCodeEditKbdHandler::FireKeyUp(TObject* Sender, std::uint16_t& Key, TShiftState Shift)
{
    FireChain(FKeyUp, FInKeyUp, [&](const auto& h) { h(Sender, Key, Shift); }, [&] { return Key != 0; });
}

void TCodeEditKbdHandler::FireMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // Mouse chains have nothing to consume, so every handler present at the start is called.
    FireChain(FMouseDown, FInMouseDown, [&](const auto& h) { h(Sender, Button, Shift, X, Y); }, [] { return true; });
}

void TCodeEditKbdHandler::FireMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FireChain(FMouseUp, FInMouseUp, [&](const auto& h) { h(Sender, Button, Shift, X, Y); }, [] { return true; });
}

void TCodeEditKbdHandler::FireMouseMove(TObject* Sender, TShiftState Shift, int X, int Y)
{
    FireChain(FMouseMove, FInMouseMove, [&](const auto& h) { h(Sender, Shift, X, Y); }, [] { return true; });
}
