#pragma once
// Word wrap: the mapping between the editor's lines and its display rows, kept as the row count
// up to each line and the length of each row, updated when lines are inserted, deleted or
// replaced. The editor reaches it through its buffer plug-in interface.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscProcs.h"
#include "editor/CodeEditTypes.h"

class TCodeEditStringList;
class TCodeCustomHighlighter;

// How the editor maps its text to the screen while word wrap is on. Positions going in and out
// are 1-based; a buffer position's Char is its display column in the tab-expanded line.
class ICodeEditBufferPlugin {
public:
    virtual ~ICodeEditBufferPlugin() = default;
    // (column in the expanded line, line) -> (column, row) on screen.
    virtual TDisplayCoord BufferToDisplayPos(const TDisplayCoord& APos) = 0;
    // (column, row) on screen -> (column in the expanded line, line).
    virtual TBufferCoord DisplayToBufferPos(const TDisplayCoord& APos) = 0;
    virtual int RowCount() = 0;
    virtual int GetRowLength(int ARow) = 0;
    // Called after the line store changed; Index is 0-based. Each returns the rows added (or
    // removed, or the change of the row count for a replaced line).
    virtual int LinesInserted(int AIndex, int ACount) = 0;
    virtual int LinesDeleted(int AIndex, int ACount) = 0;
    virtual int LinePut(int AIndex, const std::string& OldLine) = 0;
    // The visible width (or the highlighter) changed.
    virtual void DisplayChanged() = 0;
    // The line store was cleared.
    virtual void Reset() = 0;
};

// What the word wrap asks of the editor that owns it.
class ICodeWordWrapHost {
public:
    virtual ~ICodeWordWrapHost() = default;
    virtual TCodeEditStringList& Lines() = 0;
    // Whole character columns in the text area.
    virtual int CharsInWindow() const = 0;
    // nullptr without highlighter.
    virtual TCodeCustomHighlighter* Highlighter() const = 0;
};

class TCodeWordWrapPlugin : public ICodeEditBufferPlugin {
public:
    // A null editor raises ECodeEditError "TCodeWordWrapPlugin must be owned by TCustomCodeEdit";
    // otherwise takes the row length and break characters and wraps all lines.
    explicit TCodeWordWrapPlugin(ICodeWordWrapHost* AOwner);

    TDisplayCoord BufferToDisplayPos(const TDisplayCoord& APos) override;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord& APos) override;
    int RowCount() override { return TotalRows(); }
    int TotalRows() const { return FLineEnds.empty() ? 0 : FLineEnds.back(); }
    // Raises EStringListError "List index out of bounds (%d)" outside 1..RowCount.
    int GetRowLength(int ARow) override;
    int LinesInserted(int AIndex, int ACount) override;
    int LinesDeleted(int AIndex, int ACount) override;
    int LinePut(int AIndex, const std::string& OldLine) override;
    // Lines AIndex .. AIndex + ACount - 1 were replaced; the change of the row count.
    int LinesReplaced(int AIndex, int ACount);
    void DisplayChanged() override;
    void Reset() override;

    int LineCount() const { return static_cast<int>(FLineEnds.size()); }
    // First row (1-based) of line ALine (1-based) and its number of rows.
    int LineToFirstRow(int ALine) const;
    int RowsOfLine(int ALine) const;
    int MaxRowLength() const { return FMaxRowLength; }
    int MinRowLength() const { return FMinRowLength; }
    const TCodeCharSet& BreakChars() const { return FBreakChars; }

    // Row lengths of one expanded line at a row length (exposed for tests).
    static void WrapLine(std::string_view Line, int MaxRowLength, int MinRowLength, int TabWidth,
                         const TCodeCharSet& BreakChars, std::vector<uint8_t>& Rows);

    // Throws std::logic_error naming the first broken rule: row ends rising by at least one per
    // line, every row at most 255 long, and each line's rows exactly those of wrapping it anew.
    void CheckInvariants() const;

private:
    void TakeDisplay();
    void WrapLines(int AIndex, int ACount, std::vector<uint8_t>& Rows) const;
    int RowStart(int Index) const { return Index == 0 ? 0 : FLineEnds[static_cast<std::size_t>(Index - 1)]; }

    ICodeWordWrapHost* FOwner;
    std::vector<int> FLineEnds;        // rows up to and including each line
    std::vector<uint8_t> FRowLengths;  // length of each row
    int FMinRowLength = 1;
    int FMaxRowLength = 1;
    TCodeCharSet FBreakChars;
};
