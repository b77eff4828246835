// The INI highlighter.
#include "editor/CodeHighlighterIni.h"

#include <algorithm>
#include <array>

namespace {

// ASCII only: bytes from 128 up are neither digits nor letters here.
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAlnum(unsigned char c) { return IsDigit(c) || IsLetter(c); }

// Blanks and control characters that form a space token. A NUL byte is one of them: it is a
// character of the line like any other, not its end.
constexpr bool IsSpaceChar(unsigned char c) { return c <= 32 && c != 10 && c != 13; }

// Gives the kind of token each first byte starts. The values 0 to 8 follow the order of TScanProc,
// to which ScanToken casts them.
struct TDispatch {
    std::array<uint8_t, 256> Proc{};
    constexpr TDispatch()
    {
        for (int c = 0; c < 256; ++c) {
            const auto uc = static_cast<unsigned char>(c);
            // Any byte not matched below starts text. Line feed and carriage return are left out
            // of the space class, so they reach their own entries.
            uint8_t p = 8; // text
            if (IsSpaceChar(uc)) p = 0;
            else if (c == 10) p = 1;
            else if (c == 13) p = 2;
            else if (c == '"' || c == '\'') p = 3;
            else if (IsDigit(uc)) p = 4;
            else if (c == ';') p = 5;
            else if (c == '=') p = 6;
            else if (c == '[') p = 7;
            Proc[static_cast<std::size_t>(c)] = p;
        }
    }
};
constexpr TDispatch kDispatch;

} // namespace

TCodeIniHighlighter::TCodeIniHighlighter()
{
    // Each attribute goes to RegisterAttribute as a unique_ptr; the highlighter keeps only the raw
    // pointers it returns.
    auto make = [this](const char* name) { return RegisterAttribute(std::make_unique<TCodeHighlighterAttributes>(name)); };
    FCommentAttri = make("Comment");
    FCommentAttri->SetStyle({fsItalic});
    FCommentAttri->SetForeground(clGreen);
    FTextAttri = make("Text");
    FSectionAttri = make("Section");
    FSectionAttri->SetStyle({fsBold});
    FKeyAttri = make("Key");
    FNumberAttri = make("Number");
    FSpaceAttri = make("Space");
    FStringAttri = make("String");
    FSymbolAttri = make("Symbol");
    HookAttributes();
    SetDefaultFilter(DefaultFilterText);
}

namespace {
// Registers the class by name, with a factory, while this file's namespace-scope variables are
// initialized.
const bool kRegistered = [] {
    RegisterHighlighterClass({"TCodeIniHighlighter", [] { return std::make_unique<TCodeIniHighlighter>(); }});
    return true;
}();
} // namespace

bool TCodeIniHighlighter::IsSameClassOrDescendant(const TCodeCustomHighlighter& Source) const
{
    // True for this class and any class derived from it.
    return dynamic_cast<const TCodeIniHighlighter*>(&Source) != nullptr;
}

TCodeHighlighterAttributes* TCodeIniHighlighter::RoleAttribute(int Index) const
{
    switch (Index) {
    case CODE_ATTRI_COMMENT: return FCommentAttri;
    // The key attribute serves as the keyword role; roles with no INI counterpart get nullptr.
    case CODE_ATTRI_KEYWORD: return FKeyAttri;
    case CODE_ATTRI_STRING: return FStringAttri;
    case CODE_ATTRI_WHITESPACE: return FSpaceAttri;
    case CODE_ATTRI_SYMBOL: return FSymbolAttri;
    default: return nullptr;
    }
}

TCodeCharSet TCodeIniHighlighter::IdentifierChars() const
{
    // ASCII letters, digits and underscore, plus bytes 192 to 255 but for two. The word wrap can
    // break rows at every character outside this set.
    TCodeCharSet set = MakeCharSet("_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (int c = 192; c <= 255; ++c)
        if (c != 215 && c != 247) set.set(static_cast<std::size_t>(c));
    return set;
}

std::string TCodeIniHighlighter::SampleText() const
{
    return "; Syntax highlighting\r\n"
           "[Section]\r\n"
           "Key=value\r\n"
           "String=\"Arial\"\r\n"
           "Number=123456";
}

// Unknown tokens look like text; tkNull, the end of the line, has no attribute.
TCodeHighlighterAttributes* TCodeIniHighlighter::TokenAttribute() const
{
    switch (FTokenID) {
    case tkComment: return FCommentAttri;
    case tkText: return FTextAttri;
    case tkSection: return FSectionAttri;
    case tkKey: return FKeyAttri;
    case tkNumber: return FNumberAttri;
    case tkSpace: return FSpaceAttri;
    case tkString: return FStringAttri;
    case tkSymbol: return FSymbolAttri;
    case tkUnknown: return FTextAttri;
    case tkNull: break;
    }
    return nullptr;
}

void TCodeIniHighlighter::StartLine(std::string_view Text, int)
{
    // Only a view is kept, so the text must outlive the scan of the line. The first token is
    // scanned at once, so TokenText is valid straight away.
    FLine = Text;
    FRun = 0;
    NextToken();
}

void TCodeIniHighlighter::ResumeLine(std::string_view Text, int, int Pos, TCodeRangeState)
{
    FLine = Text;
    // Pos is held within the text. Resuming at Pos > 0 scans its first token as mid-line, which
    // changes what ';', '[', a letter or a digit there starts.
    FRun = std::min(static_cast<std::size_t>(std::max(Pos, 0)), Text.size());
    NextToken();
}

void TCodeIniHighlighter::NextToken()
{
    FTokenPos = FRun;
    ScanToken();
}

// The end of the text, a line feed or a carriage return ends a section, comment, key or string.
bool TCodeIniHighlighter::AtLineEnd(std::size_t pos) const
{
    if (pos >= FLine.size()) return true;
    const char c = FLine[pos];
    return c == '\n' || c == '\r';
}

void TCodeIniHighlighter::ScanToken()
{
    const std::size_t len = FLine.size();
    // EndOfLine now reports true.
    if (FRun >= len) {
        FTokenID = tkNull;
        return;
    }
    const auto first = static_cast<unsigned char>(FLine[FRun]);
    switch (static_cast<TScanProc>(kDispatch.Proc[first])) {
    case spSpace:
        FTokenID = tkSpace;
        do ++FRun;
        while (FRun < len && IsSpaceChar(static_cast<unsigned char>(FLine[FRun])));
        break;
    case spLF:
        FTokenID = tkSpace;
        ++FRun;
        break;
    case spCR:
        FTokenID = tkSpace;
        ++FRun;
        // A CR LF pair makes one space token.
        if (FRun < len && FLine[FRun] == '\n') ++FRun;
        break;
    case spString: StringProc(); break;
    case spNumber: NumberProc(); break;
    case spComment:
        // ';' opens a comment only in the first column; anywhere else it is a one-character text
        // token.
        if (FRun == 0) {
            FTokenID = tkComment;
            while (!AtLineEnd(FRun)) ++FRun;
        } else {
            FTokenID = tkText;
            ++FRun;
        }
        break;
    case spEqual:
        FTokenID = tkSymbol;
        ++FRun;
        break;
    case spSection:
        if (FRun == 0) {
            FTokenID = tkSection;
            ++FRun;
            while (!AtLineEnd(FRun)) {
                // A section runs up to and including the first ']', or to the line end: "[Sec] x"
                // gives "[Sec]".
                if (FLine[FRun++] == ']') break;
            }
        } else {
            FTokenID = tkText;
            ++FRun;
        }
        break;
    case spText: TextProc(); break;
    }
}

void TCodeIniHighlighter::TextProc()
{
    // "Key name=v" gives the key "Key name"; the '=' is left for the next token.
    if (FRun == 0) {
        // A key runs to the "=" and may hold blanks.
        FTokenID = tkKey;
        while (!AtLineEnd(FRun) && FLine[FRun] != '=') ++FRun;
        return;
    }
    FTokenID = tkText;
    // Elsewhere, text is one character of any kind that reaches here, followed by any ASCII
    // letters and digits.
    ++FRun;
    while (FRun < FLine.size() && IsAlnum(static_cast<unsigned char>(FLine[FRun]))) ++FRun;
}

void TCodeIniHighlighter::NumberProc()
{
    // A line that starts with a digit starts with a key.
    if (FRun == 0) {
        TextProc();
        return;
    }
    FTokenID = tkNumber;
    ++FRun;
    const std::size_t len = FLine.size();
    while (FRun < len) {
        const char c = FLine[FRun];
        // No sign is taken, so "-1" is a single text token.
        if (!(IsDigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E')) break;
        ++FRun;
    }
    // "12ab" is text, not a number followed by text.
    if (FRun < len && IsLetter(static_cast<unsigned char>(FLine[FRun]))) {
        FTokenID = tkText;
        while (FRun < len && IsAlnum(static_cast<unsigned char>(FLine[FRun]))) ++FRun;
    }
}

void TCodeIniHighlighter::StringProc()
{
    FTokenID = tkString;
    const char quote = FLine[FRun];
    // A tripled quote opens the string.
    if (FRun + 2 < FLine.size() && FLine[FRun + 1] == quote && FLine[FRun + 2] == quote) FRun += 2;
    ++FRun;
    while (!AtLineEnd(FRun)) {
        if (FLine[FRun++] == quote) break;
    }
}

void ApplyIniEditorColors(TCodeIniHighlighter& Highlighter)
{
    Highlighter.BeginUpdate();
    Highlighter.SectionAttri()->SetBackground(16744448);
    Highlighter.SectionAttri()->SetForeground(clWhite);
    // Clears the bold that the constructor gives sections.
    Highlighter.SectionAttri()->SetStyle({});
    Highlighter.KeyAttri()->SetForeground(clMaroon);
    Highlighter.StringAttri()->SetForeground(11170560);
    Highlighter.EndUpdate();
}
