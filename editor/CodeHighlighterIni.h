#pragma once
// The INI highlighter: sections, keys, values, numbers, strings, symbols and comments of one
// line of INI text. It keeps no state between lines.
#include <cstdint>

#include "editor/CodeEditHighlighter.h"

// Token kinds as TokenKind reports them.
enum TtkTokenKind : int {
    tkComment = 0,
    tkText = 1,
    tkSection = 2,
    tkKey = 3,
    tkNull = 4, // end of line
    tkNumber = 5,
    tkSpace = 6,
    tkString = 7,
    tkSymbol = 8,
    tkUnknown = 9,
};

class TCodeIniHighlighter : public TCodeCustomHighlighter {
public:
    static constexpr const char* DefaultFilterText = "INI Files (*.ini)|*.ini";

    TCodeIniHighlighter();

    std::string ClassName() const override { return "TCodeIniHighlighter"; }

    TCodeHighlighterAttributes* RoleAttribute(int Index) const override;
    TCodeCharSet IdentifierChars() const override;
    std::string SampleText() const override;
    bool FilterStored() const override { return DefaultFilter() != DefaultFilterText; }
    std::string LanguageLabel() const override { return "INI"; }

    bool EndOfLine() const override { return FTokenID == tkNull; }
    std::string_view TokenText() const override { return FLine.substr(FTokenPos, FRun - FTokenPos); }
    TCodeHighlighterAttributes* TokenAttribute() const override;
    int TokenKind() const override { return FTokenID; }
    int TokenStart() const override { return static_cast<int>(FTokenPos); }
    void NextToken() override;
    void StartLine(std::string_view Text, int LineNumber) override;
    // Every line starts afresh.
    bool StateCrossesLines() const override { return false; }
    // A token depends only on the text from its start (and on whether it starts the line).
    bool CanResumeInLine() const override { return true; }
    void ResumeLine(std::string_view Text, int LineNumber, int Pos, TCodeRangeState State) override;

    TCodeHighlighterAttributes* CommentAttri() const { return FCommentAttri; }
    TCodeHighlighterAttributes* TextAttri() const { return FTextAttri; }
    TCodeHighlighterAttributes* SectionAttri() const { return FSectionAttri; }
    TCodeHighlighterAttributes* KeyAttri() const { return FKeyAttri; }
    TCodeHighlighterAttributes* NumberAttri() const { return FNumberAttri; }
    TCodeHighlighterAttributes* SpaceAttri() const { return FSpaceAttri; }
    TCodeHighlighterAttributes* StringAttri() const { return FStringAttri; }
    TCodeHighlighterAttributes* SymbolAttri() const { return FSymbolAttri; }

protected:
    bool IsSameClassOrDescendant(const TCodeCustomHighlighter& Source) const override;

private:
    // What a token starting with a given character is.
    enum TScanProc : uint8_t { spSpace, spLF, spCR, spString, spNumber, spComment, spEqual, spSection, spText };

    void ScanToken();
    void TextProc();
    void NumberProc();
    void StringProc();
    bool AtLineEnd(std::size_t pos) const;

    std::string_view FLine;
    std::size_t FRun = 0;
    std::size_t FTokenPos = 0;
    TtkTokenKind FTokenID = tkNull;
    TCodeHighlighterAttributes* FCommentAttri = nullptr;
    TCodeHighlighterAttributes* FTextAttri = nullptr;
    TCodeHighlighterAttributes* FSectionAttri = nullptr;
    TCodeHighlighterAttributes* FKeyAttri = nullptr;
    TCodeHighlighterAttributes* FNumberAttri = nullptr;
    TCodeHighlighterAttributes* FSpaceAttri = nullptr;
    TCodeHighlighterAttributes* FStringAttri = nullptr;
    TCodeHighlighterAttributes* FSymbolAttri = nullptr;
};

// The INI editor window's colours for its highlighter: sections white on blue (16744448) without
// style, keys maroon, strings 11170560 (hexadecimal AA7300).
void ApplyIniEditorColors(TCodeIniHighlighter& Highlighter);
