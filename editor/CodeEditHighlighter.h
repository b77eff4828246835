#pragma once
// The highlighter base: display attributes (colours and font style), the attribute list, the
// range state carried from line to line, token iteration over one line, change notification to
// the editors that use it, and the process-wide list of highlighter classes.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscClasses.h"
#include "editor/CodeEditPrintTypes.h"
#include "editor/CodeEditTypes.h"

class TCodeHighlighterAttributes : public TPersistent {
public:
    explicit TCodeHighlighterAttributes(std::string AName);

    TColor Background() const { return FBackground; }
    TColor Foreground() const { return FForeground; }
    TFontStyles Style() const { return FStyle; }
    const std::string& Name() const { return FName; }
    void SetBackground(TColor Value);
    void SetForeground(TColor Value);
    void SetStyle(TFontStyles Value);
    // Bold 1, italic 2, underline 4, strike-out 8, summed.
    int IntegerStyle() const { return FStyle.ToBits(); }
    void SetIntegerStyle(int Value);

    // The values the attribute had when its highlighter finished construction; a value equal to
    // its default is not stored.
    TColor BackgroundDefault() const { return FBackgroundDefault; }
    TColor ForegroundDefault() const { return FForegroundDefault; }
    TFontStyles StyleDefault() const { return FStyleDefault; }
    bool BackgroundStored() const { return FBackground != FBackgroundDefault; }
    bool ForegroundStored() const { return FForeground != FForegroundDefault; }
    bool StyleStored() const { return FStyle != FStyleDefault; }
    void InternalSaveDefaultValues();

    // Name, colours and style.
    void Assign(const TCodeHighlighterAttributes& Source);
    // Colours and style; one change notice when anything differed.
    void CopyColorsAndStyle(const TCodeHighlighterAttributes& Source);

    // Settings under a key of the per-user store: the values "Background", "Foreground" and
    // "Style" (integers) of the key's subkey named after the attribute. Reading keeps what is
    // missing; false when the subkey does not exist (reading) or cannot be written.
    bool LoadFromRegistry(const std::string& AttributeKey);
    bool SaveToRegistry(const std::string& AttributeKey) const;

    // Reads another editor's colour scheme from Key (see the two layouts in the source); true
    // when it was read, false with nothing changed otherwise.
    virtual bool ImportColorScheme(const std::string& Key, const std::string& AttrName, bool OldLayout);

    virtual void Changed();

    TNotifyEvent OnChange;

private:
    TColor FBackground = clNone;
    TColor FBackgroundDefault = clNone;
    TColor FForeground = clNone;
    TColor FForegroundDefault = clNone;
    std::string FName;
    TFontStyles FStyle;
    TFontStyles FStyleDefault;
};

// Default attribute roles of RoleAttribute.
enum : int {
    CODE_ATTRI_COMMENT = 0,
    CODE_ATTRI_IDENTIFIER = 1,
    CODE_ATTRI_KEYWORD = 2,
    CODE_ATTRI_STRING = 3,
    CODE_ATTRI_WHITESPACE = 4,
    CODE_ATTRI_SYMBOL = 5,
};

// Capabilities of a highlighter class (no code reads them).
enum THighlighterCapability { hcUserSettings, hcRegistry };
using THighlighterCapabilities = TSet<THighlighterCapability, uint8_t>;

class TCodeCustomHighlighter;

// A highlighter class as the process-wide list knows it.
struct TCodeHighlighterClass {
    std::string ClassName;
    std::function<std::unique_ptr<TCodeCustomHighlighter>()> Create;
};

// Appends the class unless a class of that name is already listed.
void RegisterHighlighterClass(const TCodeHighlighterClass& AClass);
const std::vector<TCodeHighlighterClass>& GetPlaceableHighlighters();

// A line is scanned by setting the range state kept for the previous line (or resetting it
// before the first line), StartLine, then reading TokenStart, TokenText, TokenAttribute and
// calling NextToken until EndOfLine; the range state read after the line belongs to that line.
// The text given to StartLine must stay alive and unchanged while its tokens are read.
class TCodeCustomHighlighter : public TPersistent {
public:
    using TChangeHandler = TCodeNotifyEventChain::Method;

    TCodeCustomHighlighter();
    ~TCodeCustomHighlighter() override;
    TCodeCustomHighlighter(const TCodeCustomHighlighter&) = delete;
    TCodeCustomHighlighter& operator=(const TCodeCustomHighlighter&) = delete;

    virtual std::string ClassName() const { return "TCodeCustomHighlighter"; }

    virtual int AttributeCount() const;
    // In name order; null outside 0 .. count - 1.
    virtual TCodeHighlighterAttributes* Attribute(int Index) const;
    // The attribute for a role code (CODE_ATTRI_...), null when none.
    virtual TCodeHighlighterAttributes* RoleAttribute(int Index) const = 0;
    virtual std::string DefaultFilter() const { return FDefaultFilter; }
    // Characters that may form identifiers; the base takes codes 33 to 255.
    virtual TCodeCharSet IdentifierChars() const;
    virtual std::string SampleText() const { return std::string(); }
    virtual bool FilterStored() const { return true; }
    virtual void SetDefaultFilter(const std::string& Value) { FDefaultFilter = Value; }
    virtual void SetSampleText(const std::string&) {}
    virtual void SetBreakCharacters(const TCodeCharSet& Value) { FWordBreakChars = Value; }
    virtual THighlighterCapabilities Capabilities() const { return {hcRegistry}; }
    virtual std::string LanguageLabel() const { return "<Unknown>"; }
    virtual bool EndOfLine() const = 0;
    virtual TCodeRangeState RangeState() const { return 0; }
    virtual std::string_view TokenText() const = 0;
    virtual TCodeHighlighterAttributes* TokenAttribute() const = 0;
    virtual int TokenKind() const = 0;
    // 0-based position of the current token in the line.
    virtual int TokenStart() const = 0;
    virtual bool IsKeywordText(std::string_view) const { return false; }
    virtual void NextToken() = 0;
    // LineNumber is the caller's number of the line (the print engine counts from 1).
    virtual void StartLine(std::string_view Text, int LineNumber) = 0;
    virtual void SetRangeState(TCodeRangeState) {}
    virtual void ResetRangeState() {}
    // False promises that every line scans alike whatever state it is started in, so that no
    // line's state matters to the next: the editor then starts each line from ResetRangeState,
    // keeps no states and scans no lines above the ones it paints. A highlighter whose answer
    // changes reports it as a change of the whole highlighter.
    virtual bool StateCrossesLines() const { return true; }
    // Scanning from inside a line, so that a change to a very long line is scanned again only
    // from shortly before it. A highlighter that answers true promises two things: ResumeLine
    // at the start of a token other than the line's first, with the ResumeState read while that
    // token was current, yields the same tokens from there on as a scan from the line's start;
    // and where a token ends depends on no text after the first character following it.
    virtual bool CanResumeInLine() const { return false; }
    virtual TCodeRangeState ResumeState() const { return RangeState(); }
    // Only called when CanResumeInLine is true.
    virtual void ResumeLine(std::string_view Text, int LineNumber, int Pos, TCodeRangeState State)
    {
        SetRangeState(State);
        StartLine(Text, LineNumber);
        while (!EndOfLine() && TokenStart() < Pos) NextToken();
    }
    virtual bool ApplyUserSetting(int) { return false; }
    virtual void ListUserSettings(std::vector<std::string>& List) { List.clear(); }
    // Attribute settings under Key of the per-user store (one subkey per attribute). Loading is
    // true when every attribute had its subkey (the others still load); saving when every
    // attribute was written.
    virtual bool LoadRegistrySettings(const std::string& Key);
    virtual bool SaveRegistrySettings(const std::string& Key);

    // Adds an attribute to the list (owned); a second attribute of the same name (letter case
    // aside) raises EStringListError.
    TCodeHighlighterAttributes* RegisterAttribute(std::unique_ptr<TCodeHighlighterAttributes> Attr);
    // Hooks every attribute's change to AttributeChanged and takes its values as its defaults.
    void HookAttributes();
    // Editors that want to know of attribute changes; the handler receives the attribute that
    // changed (null for a change of the whole highlighter).
    void AddChangeHandler(const TChangeHandler& Handler);
    void RemoveChangeHandler(const TChangeHandler& Handler);
    // Holders of a reference hear of the highlighter's end through these, before it goes.
    void FreeNotification(const TChangeHandler& Handler);
    void RemoveFreeNotification(const TChangeHandler& Handler);

    void NextToEndOfLine();
    void AttributeChanged(TObject* Sender);

    // While updating, changes are only noted; the last EndUpdate reports one change when any
    // was noted.
    void BeginUpdate();
    void EndUpdate();

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    const TCodeCharSet& WordBreakChars() const { return FWordBreakChars; }

    // Loading of stored settings: no notification until Loaded, which then reports one change.
    void BeginLoading() { FLoading = true; }
    void Loaded();

    // Same-named attributes, SampleText (from a highlighter of this class or a descendant),
    // word-break characters, DefaultFilter and Enabled.
    void Assign(const TCodeCustomHighlighter& Source);

protected:
    // True when Source is of this class or a descendant of it.
    virtual bool IsSameClassOrDescendant(const TCodeCustomHighlighter& Source) const;

private:
    std::vector<std::unique_ptr<TCodeHighlighterAttributes>> FAttributes; // in name order
    TCodeNotifyEventChain FChangeChain;
    TCodeFreeNotifier FFreeNotifier{this};
    int FUpdateCount = 0;
    bool FEnabled = true;
    TCodeCharSet FWordBreakChars;
    std::string FDefaultFilter;
    bool FUpdateChange = false;
    bool FLoading = false;
};
