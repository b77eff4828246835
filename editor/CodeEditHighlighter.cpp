// The highlighter base, its attributes and the list of highlighter classes.
#include "editor/CodeEditHighlighter.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/MvNumConv.h"
#include "platform/Registry.h"

namespace {

// Case-insensitive three-way compare that returns only -1, 0 or 1. Upper-cased bytes are compared
// up to the shorter length, then the shorter string sorts first. For example, "abc" against "ABD"
// gives -1, "ab" against "AB" gives 0, and "ab" against "abc" gives -1.
int CompareText(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative
        // values.
        const int ca = std::toupper(static_cast<unsigned char>(a[i]));
        const int cb = std::toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one string is a prefix of the other, length alone decides the order.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A key of the per-user store seen as the file of its parent key and the section named after
// its last part, so that "K\Comment" is the section "Comment" of K's file.
struct TKeyPlace {
    platform::RegistryKey File;
    std::string Section;
};

// Trailing backslashes are dropped, then the path is split at the last backslash. For example,
// "A\B\Comment\" becomes file key "A\B" and section "Comment". Text with no backslash gives a key
// built from an empty path, with the whole text as the section.
TKeyPlace PlaceOf(const std::string& keyPath)
{
    std::string path = keyPath;
    while (!path.empty() && path.back() == '\\') path.pop_back();
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return {platform::RegistryKey(std::string()), path};
    return {platform::RegistryKey(path.substr(0, slash)), path.substr(slash + 1)};
}

// The key counts as present only when the parent's backing file exists on disk and one of its
// sections matches the last part, ignoring case. A filesystem error is caught in ec and counts as
// absent.
bool KeyExists(const TKeyPlace& place)
{
    std::error_code ec;
    if (!std::filesystem::exists(place.File.FileName(), ec)) return false;
    for (const std::string& s : place.File.Sections())
        if (CompareText(s, place.Section) == 0) return true;
    return false;
}

// Empty when the value is missing or is not integer text, so callers can keep their current
// setting.
std::optional<int> ReadInt(const TKeyPlace& place, const char* name)
{
    const std::optional<std::string> text = place.File.Read(place.Section, name);
    int v = 0;
    if (!text || !TryStrToInt(*text, v)) return std::nullopt;
    return v;
}

// The 16 colours of the classic palette, in palette order.
constexpr TColor kPalette16[16] = {clBlack, clMaroon, clGreen, clOlive, clNavy,   clPurple, clTeal, clSilver,
                                   clGray,  clRed,    clLime,  clYellow, clBlue,  clFuchsia, clAqua, clWhite};

// Accepts only integer text from 0 to 15 and maps it through the palette, so "9" gives clRed.
// "16", "-1" or "x" return false and leave color untouched.
bool PaletteColor(const std::string& text, TColor& color)
{
    int index = 0;
    if (!TryStrToInt(text, index) || index < 0 || index > 15) return false;
    color = kPalette16[index];
    return true;
}

// A colour written as a name ("clRed") or a number (decimal, or hexadecimal after "$").
bool TextToColor(std::string text, TColor& color)
{
    // Each name is matched against the trimmed text, ignoring case.
    static const struct {
        const char* name;
        TColor value;
    } names[] = {{"clBlack", clBlack},   {"clMaroon", clMaroon}, {"clGreen", clGreen},   {"clOlive", clOlive},
                 {"clNavy", clNavy},     {"clPurple", clPurple}, {"clTeal", clTeal},     {"clGray", clGray},
                 {"clSilver", clSilver}, {"clRed", clRed},       {"clLime", clLime},     {"clYellow", clYellow},
                 {"clBlue", clBlue},     {"clFuchsia", clFuchsia}, {"clAqua", clAqua},   {"clWhite", clWhite},
                 {"clNone", clNone},     {"clDefault", clDefault}, {"clWindow", clWindow},
                 {"clWindowText", clWindowText}};
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(text.begin());
    for (const auto& n : names)
        if (CompareText(text, n.name) == 0) {
            color = n.value;
            return true;
        }
    // The hex form is "$" followed by hex digits in either case; a non-hex character fails. For
    // example, "$FF" gives 15*16+15 = 255.
    if (!text.empty() && text[0] == '$') {
        // A length of at most 9 means at most eight hex digits, so the value fits in 32 bits
        // before the cast.
        if (text.size() < 2 || text.size() > 9) return false;
        unsigned long v = 0;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const int c = std::tolower(static_cast<unsigned char>(text[i]));
            if (!std::isxdigit(c)) return false;
            v = v * 16 + static_cast<unsigned long>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
        }
        color = static_cast<TColor>(static_cast<uint32_t>(v));
        return true;
    }
    // When neither a name nor a "$" form matched, plain decimal integer text is taken as the
    // colour value as is.
    int v = 0;
    if (!TryStrToInt(text, v)) return false;
    color = v;
    return true;
}

// "0" and "FALSE" in any case are false, any other text true.
bool TextToBool(const std::string& text) { return !(text == "0" || CompareText(text, "FALSE") == 0); }

// The result always holds at least one field. Empty text gives one empty field, and "a,,b" gives
// "a", "" and "b", so runs of commas and a trailing comma produce empty fields.
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (true) {
        const std::size_t comma = text.find(',', pos);
        fields.push_back(text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return fields;
}

// A function-local static is built on first use, so registrations made during static
// initialisation find the list ready.
std::vector<TCodeHighlighterClass>& HighlighterClasses()
{
    static std::vector<TCodeHighlighterClass> classes;
    return classes;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TCodeHighlighterAttributes::TCodeHighlighterAttributes(std::string AName) : FName(std::move(AName)) {}

// Calls the single OnChange handler when one is set; the owning highlighter installs it in
// HookAttributes.
void TCodeHighlighterAttributes::Changed()
{
    if (OnChange) OnChange(this);
}

// Each setter notifies only on a real change, so assigning the current value is silent.
void TCodeHighlighterAttributes::SetBackground(TColor Value)
{
    if (FBackground == Value) return;
    FBackground = Value;
    Changed();
}

void TCodeHighlighterAttributes::SetForeground(TColor Value)
{
    if (FForeground == Value) return;
    FForeground = Value;
    Changed();
}

void TCodeHighlighterAttributes::SetStyle(TFontStyles Value)
{
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

// Only the low four bits are kept as style bits, so 21 (binary 10101) becomes 5.
void TCodeHighlighterAttributes::SetIntegerStyle(int Value) { SetStyle(TFontStyles::FromBits(static_cast<uint8_t>(Value & 15))); }

// The defaults become whatever colours and style the attribute holds at the time of the call.
void TCodeHighlighterAttributes::InternalSaveDefaultValues()
{
    FBackgroundDefault = FBackground;
    FForegroundDefault = FForeground;
    FStyleDefault = FStyle;
}

// Unlike CopyColorsAndStyle, this also copies the name. At most one change notice follows.
void TCodeHighlighterAttributes::Assign(const TCodeHighlighterAttributes& Source)
{
    if (&Source == this) return;
    FName = Source.FName;
    CopyColorsAndStyle(Source);
}

// Changes are collected first, so one Changed call follows however many of the three values
// differ, and none when all match.
void TCodeHighlighterAttributes::CopyColorsAndStyle(const TCodeHighlighterAttributes& Source)
{
    bool changed = false;
    if (FBackground != Source.FBackground) {
        FBackground = Source.FBackground;
        changed = true;
    }
    if (FForeground != Source.FForeground) {
        FForeground = Source.FForeground;
        changed = true;
    }
    if (FStyle != Source.FStyle) {
        FStyle = Source.FStyle;
        changed = true;
    }
    if (changed) Changed();
}

// Returns false without touching anything when the key is absent. When the key exists, any value
// that is missing or not numeric keeps its current setting, and the call still returns true.
bool TCodeHighlighterAttributes::LoadFromRegistry(const std::string& AttributeKey)
{
    const TKeyPlace place = PlaceOf(AttributeKey);
    if (!KeyExists(place)) return false;
    if (const auto v = ReadInt(place, "Background")) SetBackground(*v);
    if (const auto v = ReadInt(place, "Foreground")) SetForeground(*v);
    if (const auto v = ReadInt(place, "Style")) SetIntegerStyle(*v);
    return true;
}

// The && chain stops at the first failed write, so the values after it are not written.
bool TCodeHighlighterAttributes::SaveToRegistry(const std::string& AttributeKey) const
{
    TKeyPlace place = PlaceOf(AttributeKey);
    return place.File.Write(place.Section, "Background", IntToStr(FBackground)) &&
           place.File.Write(place.Section, "Foreground", IntToStr(FForeground)) &&
           place.File.Write(place.Section, "Style", IntToStr(IntegerStyle()));
}

// Old layout: Key holds a value named after the attribute with seven comma-separated fields:
// 3 the style letters (B, I, U), 4 "1" for the default foreground, 5 "1" for the default
// background, 6 and 7 the foreground and background palette indexes.
// New layout: Key\AttrName holds "Foreground Color" (palette index) or else "Foreground Color
// New" (colour text), the same for the background, and "Bold", "Italic", "Underline", "Default
// Foreground", "Default Background". A default colour becomes the window text or window colour.
bool TCodeHighlighterAttributes::ImportColorScheme(const std::string& Key, const std::string& AttrName, bool OldLayout)
{
    TColor foreground = clNone, background = clNone;
    TFontStyles style;
    bool defaultForeground = false, defaultBackground = false;
    if (OldLayout) {
        const TKeyPlace place = PlaceOf(Key);
        const std::optional<std::string> value = place.File.Read(place.Section, AttrName);
        if (!value) return false;
        const std::vector<std::string> fields = SplitComma(*value);
        // A value with fewer than seven fields is rejected before anything changes.
        if (fields.size() < 7) return false;
        for (char c : fields[2]) {
            const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (u == 'B') style.Include(fsBold);
            if (u == 'I') style.Include(fsItalic);
            if (u == 'U') style.Include(fsUnderline);
        }
        defaultForeground = fields[3] == "1";
        defaultBackground = fields[4] == "1";
        // The palette index is parsed only when the default flag is off. A bad index aborts with
        // the attribute unchanged.
        if (!defaultForeground && !PaletteColor(fields[5], foreground)) return false;
        if (!defaultBackground && !PaletteColor(fields[6], background)) return false;
    } else {
        const TKeyPlace place = PlaceOf(Key + "\\" + AttrName);
        auto read = [&](const char* name) { return place.File.Read(place.Section, name); };
        // When the palette-index value is present it decides the result, even if it fails to
        // parse. The colour-text value is tried only when the index value is absent.
        auto color = [&](const char* indexName, const char* textName, TColor& out) {
            if (const auto index = read(indexName)) return PaletteColor(*index, out);
            if (const auto text = read(textName)) return TextToColor(*text, out);
            return false;
        };
        const auto bold = read("Bold"), italic = read("Italic"), underline = read("Underline");
        const auto defFg = read("Default Foreground"), defBg = read("Default Background");
        // All five flag values must be present; if any is missing the import aborts with no
        // change.
        if (!bold || !italic || !underline || !defFg || !defBg) return false;
        if (!color("Foreground Color", "Foreground Color New", foreground)) return false;
        if (!color("Background Color", "Background Color New", background)) return false;
        if (TextToBool(*bold)) style.Include(fsBold);
        if (TextToBool(*italic)) style.Include(fsItalic);
        if (TextToBool(*underline)) style.Include(fsUnderline);
        defaultForeground = TextToBool(*defFg);
        defaultBackground = TextToBool(*defBg);
    }
    // A set default flag replaces whatever colour was read.
    if (defaultForeground) foreground = clWindowText;
    if (defaultBackground) background = clWindow;
    // One change notice for the whole scheme.
    TCodeHighlighterAttributes scheme(FName);
    // Setting the fields of a temporary directly fires none of its setters. CopyColorsAndStyle
    // then applies all three values to this attribute and keeps its name.
    scheme.FForeground = foreground;
    scheme.FBackground = background;
    scheme.FStyle = style;
    CopyColorsAndStyle(scheme);
    return true;
}

// ---------------------------------------------------------------------------------------------

void RegisterHighlighterClass(const TCodeHighlighterClass& AClass)
{
    // A second registration under the same name, compared case-sensitively, is ignored, and the
    // first one stays.
    auto& classes = HighlighterClasses();
    for (const auto& c : classes)
        if (c.ClassName == AClass.ClassName) return;
    classes.push_back(AClass);
}

// The shared list, in registration order.
const std::vector<TCodeHighlighterClass>& GetPlaceableHighlighters() { return HighlighterClasses(); }

// ---------------------------------------------------------------------------------------------

TCodeCustomHighlighter::TCodeCustomHighlighter()
    : FChangeChain(this), FWordBreakChars(MakeCharSet("\"!'()*+,-./:;=?[\\]^{|}"))
{
}

TCodeCustomHighlighter::~TCodeCustomHighlighter()
{
    // Holders drop their reference while the attributes are still there.
    FFreeNotifier.Fire();
    while (!FAttributes.empty()) FAttributes.pop_back();
}

int TCodeCustomHighlighter::AttributeCount() const { return static_cast<int>(FAttributes.size()); }

// An out-of-range index gives nullptr instead of throwing. The attribute stays owned by the
// highlighter.
TCodeHighlighterAttributes* TCodeCustomHighlighter::Attribute(int Index) const
{
    if (Index < 0 || Index >= AttributeCount()) return nullptr;
    return FAttributes[static_cast<std::size_t>(Index)].get();
}

TCodeCharSet TCodeCustomHighlighter::IdentifierChars() const
{
    TCodeCharSet set;
    // Every byte from 33 to 255 counts as an identifier character, so only control characters and
    // space are left out.
    for (int c = 33; c <= 255; ++c) set.set(static_cast<std::size_t>(c));
    return set;
}

// FAttributes stays sorted by name, ignoring case, through a binary search for the insert
// position. A name that equals an existing one when case is ignored throws, and Attr is destroyed
// on the way out. The returned pointer is owned by the list.
TCodeHighlighterAttributes* TCodeCustomHighlighter::RegisterAttribute(std::unique_ptr<TCodeHighlighterAttributes> Attr)
{
    auto pos = std::lower_bound(FAttributes.begin(), FAttributes.end(), Attr->Name(),
                                [](const auto& a, const std::string& name) { return CompareText(a->Name(), name) < 0; });
    if (pos != FAttributes.end() && CompareText((*pos)->Name(), Attr->Name()) == 0)
        throw EStringListError("String list does not allow duplicates");
    return FAttributes.insert(pos, std::move(Attr))->get();
}

void TCodeCustomHighlighter::HookAttributes()
{
    // The list is walked from back to front. Each attribute routes its notices to AttributeChanged
    // and takes its current values as defaults, so values set before this call become the
    // defaults.
    for (auto i = FAttributes.size(); i-- > 0;) {
        TCodeHighlighterAttributes& attr = *FAttributes[i];
        attr.OnChange = [this](TObject* Sender) { AttributeChanged(Sender); };
        attr.InternalSaveDefaultValues();
    }
}

void TCodeCustomHighlighter::AddChangeHandler(const TChangeHandler& Handler) { FChangeChain.Add(Handler); }

void TCodeCustomHighlighter::RemoveChangeHandler(const TChangeHandler& Handler) { FChangeChain.Remove(Handler); }

void TCodeCustomHighlighter::FreeNotification(const TChangeHandler& Handler) { FFreeNotifier.Add(Handler); }

void TCodeCustomHighlighter::RemoveFreeNotification(const TChangeHandler& Handler) { FFreeNotifier.Remove(Handler); }

// Relies on the scanner's EndOfLine and NextToken, advancing token by token until the line is
// finished.
void TCodeCustomHighlighter::NextToEndOfLine()
{
    while (!EndOfLine()) NextToken();
}

// While an update is open the change is only flagged for EndUpdate. While loading, notices are
// dropped until Loaded sends one. A null sender marks a change to the whole highlighter.
void TCodeCustomHighlighter::AttributeChanged(TObject* Sender)
{
    if (FUpdateCount > 0) {
        FUpdateChange = true;
        return;
    }
    if (FLoading) return;
    FChangeChain.SetSender(Sender);
    FChangeChain.Fire();
}

void TCodeCustomHighlighter::BeginUpdate() { ++FUpdateCount; }

// Extra EndUpdate calls are ignored. Nested pairs fire at most one notice, on the outermost end,
// and only if something changed. For example, Begin, Begin, change, End leaves the count at 1 with
// nothing fired, and the next End brings it to 0 and fires.
void TCodeCustomHighlighter::EndUpdate()
{
    if (FUpdateCount == 0) return;
    if (--FUpdateCount == 0 && FUpdateChange) {
        FUpdateChange = false;
        AttributeChanged(nullptr);
    }
}

// A toggle sends a highlighter-wide notice with a null sender, which is still deferred during an
// update.
void TCodeCustomHighlighter::SetEnabled(bool Value)
{
    if (FEnabled == Value) return;
    FEnabled = Value;
    AttributeChanged(nullptr);
}

void TCodeCustomHighlighter::Loaded()
{
    // Clearing the flag first lets this one notice through, unless an update is open, in which
    // case it is deferred.
    FLoading = false;
    AttributeChanged(nullptr);
}

bool TCodeCustomHighlighter::IsSameClassOrDescendant(const TCodeCustomHighlighter&) const { return true; }

void TCodeCustomHighlighter::Assign(const TCodeCustomHighlighter& Source)
{
    if (&Source == this) return;
    // Attributes are paired by exact, case-sensitive name, and attributes found on only one side
    // are left alone. Each paired Assign may send its own notice.
    for (const auto& own : FAttributes) {
        for (int j = 0; j < Source.AttributeCount(); ++j) {
            const TCodeHighlighterAttributes* theirs = Source.Attribute(j);
            if (theirs->Name() == own->Name()) {
                own->Assign(*theirs);
                break;
            }
        }
    }
    // The sample text, break characters, filter and enabled state then go through their setters,
    // so each can notify in turn.
    if (IsSameClassOrDescendant(Source)) SetSampleText(Source.SampleText());
    SetBreakCharacters(Source.FWordBreakChars);
    SetDefaultFilter(Source.DefaultFilter());
    SetEnabled(Source.Enabled());
}

bool TCodeCustomHighlighter::LoadRegistrySettings(const std::string& Key)
{
    std::error_code ec;
    // Returns false when the key's backing file does not exist. Otherwise every attribute is
    // tried, even after one fails.
    if (!std::filesystem::exists(platform::RegistryKeyFile(Key), ec)) return false;
    bool all = true;
    // Each attribute reads from the subkey named after it, and the result is true only if every
    // attribute's key was found.
    for (const auto& attr : FAttributes)
        if (!attr->LoadFromRegistry(Key + "\\" + attr->Name())) all = false;
    return all;
}

bool TCodeCustomHighlighter::SaveRegistrySettings(const std::string& Key)
{
    bool all = true;
    // Every attribute is written, even after a failure; the result is true only when all writes
    // succeeded.
    for (const auto& attr : FAttributes)
        if (!attr->SaveToRegistry(Key + "\\" + attr->Name())) all = false;
    return all;
}
