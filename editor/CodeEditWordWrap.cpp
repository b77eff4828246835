// Word wrap: lines to display rows and back.
#include "editor/CodeEditWordWrap.h"

#include <algorithm>
#include <stdexcept>

#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditTextBuffer.h"

namespace {

// Row lengths are kept in uint8_t, one byte per row, so 255 is the longest row the map can hold.
constexpr int kMaxRow = 255;

bool IsTabOrBlank(char c) { return c == '\t' || c == ' '; }

// The line as the screen shows it: tabs expanded (with tab characters as filler).
std::string_view ExpandedText(TCodeEditStringList& lines, int index, std::string& buffer)
{
    const std::string& line = lines.Get(index);
    // A line without tabs comes back as a view of the stored string, with no copy; the view is
    // usable only while that line stays unchanged.
    if (line.find('\t') == std::string::npos) return line;
    // A tabbed line is expanded into the caller's buffer and the view points into it, so the next
    // call with the same buffer overwrites it; callers use each view before fetching the next
    // line.
    buffer = lines.ExpandedLine(index);
    return buffer;
}

} // namespace

TCodeWordWrapPlugin::TCodeWordWrapPlugin(ICodeWordWrapHost* AOwner) : FOwner(AOwner)
{
    if (!FOwner) throw ECodeEditError("TCodeWordWrapPlugin must be owned by TCustomCodeEdit");
    // Must come before LinesInserted, which wraps with the row lengths and break characters taken
    // here.
    TakeDisplay();
    LinesInserted(0, FOwner->Lines().Count());
}

void TCodeWordWrapPlugin::TakeDisplay()
{
    // A row holds at least one character and at most what its length byte can say.
    FMaxRowLength = std::clamp(FOwner->CharsInWindow(), 1, kMaxRow);
    // For 80 columns the minimum is 80 - 26 = 54, so a row broken at a word boundary is never
    // shorter than that. A width of 1 gives 1.
    FMinRowLength = std::max(1, FMaxRowLength - FMaxRowLength / 3);
    if (const TCodeCustomHighlighter* h = FOwner->Highlighter()) {
        // Any character that cannot be part of an identifier may end a row.
        FBreakChars = ~h->IdentifierChars();
    } else {
        FBreakChars.reset();
        // Without a highlighter, only codes 0 to 32 are break characters: the control characters
        // and the blank.
        for (int c = 0; c <= 32; ++c) FBreakChars.set(static_cast<std::size_t>(c));
    }
}

void TCodeWordWrapPlugin::WrapLine(std::string_view Line, int MaxRowLength, int MinRowLength, int TabWidth,
                                   const TCodeCharSet& BreakChars, std::vector<uint8_t>& Rows)
{
    MaxRowLength = std::clamp(MaxRowLength, 1, kMaxRow);
    MinRowLength = std::clamp(MinRowLength, 1, MaxRowLength);
    const int len = static_cast<int>(Line.size());
    if (len == 0) {
        // An empty line still takes one row, of length 0, so every line owns at least one row, as
        // CheckInvariants requires.
        Rows.push_back(0);
        return;
    }
    int start = 0;
    while (start < len) {
        int end = start + MaxRowLength;
        if (end >= len) {
            end = len;
        } else if (!IsTabOrBlank(Line[static_cast<std::size_t>(end)])) {
            // End the row after the last break character, but keep the row at least the minimum.
            int p = end - 1;
            // Scans back from the last character that fits, but not below start + MinRowLength.
            // With MaxRowLength 10, MinRowLength 6 and no highlighter, the line "abcdefg hijklmn"
            // has 'j' at index 10, so the scan stops at the blank at 7. The rows are then "abcdefg
            // " (8) and "hijklmn" (7).
            while (p >= start + MinRowLength && !BreakChars.test(static_cast<unsigned char>(Line[static_cast<std::size_t>(p)])))
                --p;
            // With no break character in reach, the row is cut at MaxRowLength, in the middle of a
            // word.
            if (p >= start + MinRowLength) end = p + 1;
        } else {
            // Blanks and tabs at the edge hang at the end of the row.
            while (end < len && IsTabOrBlank(Line[static_cast<std::size_t>(end)])) ++end;
        }
        // Only hanging blanks can push a row past MaxRowLength; past 255 the row is cut back to
        // 255.
        if (end - start > kMaxRow) {
            end = start + kMaxRow;
            // Trailing tab filler is then dropped until the row is no longer than the largest
            // multiple of TabWidth not above 255: 252 for a TabWidth of 4. A TabWidth of 0 or less
            // keeps 255.
            const int floor = kMaxRow - (TabWidth > 0 ? kMaxRow % TabWidth : 0);
            while (end - start > floor && Line[static_cast<std::size_t>(end - 1)] == '\t') --end;
        }
        // Each row here is 1 to 255 long, so the loop always advances and the length fits its
        // byte.
        Rows.push_back(static_cast<uint8_t>(end - start));
        start = end;
    }
}

// Appends the rows of lines AIndex .. AIndex + ACount - 1 to Rows without clearing it.
void TCodeWordWrapPlugin::WrapLines(int AIndex, int ACount, std::vector<uint8_t>& Rows) const
{
    TCodeEditStringList& lines = FOwner->Lines();
    std::string buffer;
    for (int i = AIndex; i < AIndex + ACount; ++i)
        WrapLine(ExpandedText(lines, i, buffer), FMaxRowLength, FMinRowLength, lines.TabWidth(), FBreakChars, Rows);
}

int TCodeWordWrapPlugin::LineToFirstRow(int ALine) const
{
    if (ALine < 1) return ALine;
    if (ALine > LineCount()) return TotalRows() + (ALine - LineCount());
    return RowStart(ALine - 1) + 1;
}

int TCodeWordWrapPlugin::RowsOfLine(int ALine) const
{
    if (ALine < 1 || ALine > LineCount()) return 1;
    // Both values are running totals, so their difference is this line's row count.
    return FLineEnds[static_cast<std::size_t>(ALine - 1)] - RowStart(ALine - 1);
}

TDisplayCoord TCodeWordWrapPlugin::BufferToDisplayPos(const TDisplayCoord& APos)
{
    if (APos.Row < 1) return APos;
    if (APos.Row > LineCount()) return DisplayCoord(APos.Column, RowCount() + (APos.Row - LineCount()));
    int row = RowStart(APos.Row - 1);
    const int lastRow = FLineEnds[static_cast<std::size_t>(APos.Row - 1)] - 1;
    int column = APos.Column;
    // Subtracts row lengths while the column lies beyond the current row, but stops at the line's
    // last row. With rows of 8 and 7, column 9 becomes column 1 of the second row, while column 8
    // stays on the first.
    while (row < lastRow && column > FRowLengths[static_cast<std::size_t>(row)]) {
        column -= FRowLengths[static_cast<std::size_t>(row)];
        ++row;
    }
    return DisplayCoord(column, row + 1);
}

TBufferCoord TCodeWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord& APos)
{
    if (APos.Row < 1) return BufferCoord(APos.Column, APos.Row);
    const int rows = RowCount();
    if (APos.Row > rows) return BufferCoord(APos.Column, LineCount() + (APos.Row - rows));
    // The first line whose rows reach APos.Row.
    const auto it = std::lower_bound(FLineEnds.begin(), FLineEnds.end(), APos.Row);
    const int line = static_cast<int>(it - FLineEnds.begin()); // 0-based
    const int first = RowStart(line);
    const int row = APos.Row - 1; // 0-based
    const bool lastOfLine = row == *it - 1;
    // On a row inside a wrapped line, a column past its end is held to just after its last
    // character. On a line's last row, columns up to MaxRowLength + 1 are kept.
    const int limit = (lastOfLine ? FMaxRowLength : FRowLengths[static_cast<std::size_t>(row)]) + 1;
    int column = std::min(APos.Column, limit);
    // Adds the lengths of the line's earlier rows, turning the row's column into a column of the
    // whole line.
    for (int r = first; r < row; ++r) column += FRowLengths[static_cast<std::size_t>(r)];
    return BufferCoord(column, line + 1);
}

int TCodeWordWrapPlugin::GetRowLength(int ARow)
{
    if (ARow < 1 || ARow > RowCount()) throw EStringListError("List index out of bounds (" + std::to_string(ARow) + ")");
    return FRowLengths[static_cast<std::size_t>(ARow - 1)];
}

int TCodeWordWrapPlugin::LinesInserted(int AIndex, int ACount)
{
    // AIndex may equal LineCount, which appends. The new lines must already be in the store, since
    // they are wrapped from it.
    if (ACount <= 0 || AIndex < 0 || AIndex > LineCount()) return 0;
    std::vector<uint8_t> rows;
    std::vector<int> ends;
    ends.reserve(static_cast<std::size_t>(ACount));
    const int start = RowStart(AIndex);
    TCodeEditStringList& lines = FOwner->Lines();
    std::string buffer;
    for (int i = AIndex; i < AIndex + ACount; ++i) {
        WrapLine(ExpandedText(lines, i, buffer), FMaxRowLength, FMinRowLength, lines.TabWidth(), FBreakChars, rows);
        // Ends are running totals counted from start, the first row of the line now at AIndex.
        ends.push_back(start + static_cast<int>(rows.size()));
    }
    const int added = static_cast<int>(rows.size());
    FRowLengths.insert(FRowLengths.begin() + start, rows.begin(), rows.end());
    // Shifts the lines that will follow the new ones before the new ends go in. With ends {2, 3}
    // and one line of 2 rows inserted at index 1: start is 2, the new end is 4, the old 3 becomes
    // 5, giving {2, 4, 5}.
    for (auto it = FLineEnds.begin() + AIndex; it != FLineEnds.end(); ++it) *it += added;
    FLineEnds.insert(FLineEnds.begin() + AIndex, ends.begin(), ends.end());
    return added;
}

int TCodeWordWrapPlugin::LinesDeleted(int AIndex, int ACount)
{
    if (ACount <= 0 || AIndex < 0 || AIndex >= LineCount()) return 0;
    // No text is read, so this works after the lines have left the store; a count past the end is
    // cut to the lines mapped.
    ACount = std::min(ACount, LineCount() - AIndex);
    const int start = RowStart(AIndex);
    const int end = FLineEnds[static_cast<std::size_t>(AIndex + ACount - 1)];
    const int removed = end - start;
    FRowLengths.erase(FRowLengths.begin() + start, FRowLengths.begin() + end);
    FLineEnds.erase(FLineEnds.begin() + AIndex, FLineEnds.begin() + AIndex + ACount);
    // With ends {2, 4, 5}, deleting index 1 removes 2 rows and leaves {2, 3}.
    for (auto it = FLineEnds.begin() + AIndex; it != FLineEnds.end(); ++it) *it -= removed;
    return removed;
}

int TCodeWordWrapPlugin::LinesReplaced(int AIndex, int ACount)
{
    if (ACount <= 0 || AIndex < 0 || AIndex >= LineCount()) return 0;
    // Clamped here so the same count is deleted and then wrapped again from the current text.
    ACount = std::min(ACount, LineCount() - AIndex);
    const int removed = LinesDeleted(AIndex, ACount);
    const int added = LinesInserted(AIndex, ACount);
    return added - removed;
}

int TCodeWordWrapPlugin::LinePut(int AIndex, const std::string&) { return LinesReplaced(AIndex, 1); }

void TCodeWordWrapPlugin::DisplayChanged()
{
    const int oldMax = FMaxRowLength;
    const TCodeCharSet oldBreaks = FBreakChars;
    TakeDisplay();
    // The minimum follows from the maximum, so these two decide whether any row could wrap
    // differently.
    if (FMaxRowLength == oldMax && FBreakChars == oldBreaks) return;
    Reset();
    LinesInserted(0, FOwner->Lines().Count());
}

void TCodeWordWrapPlugin::Reset()
{
    FLineEnds.clear();
    FRowLengths.clear();
}

void TCodeWordWrapPlugin::CheckInvariants() const
{
    auto fail = [](const std::string& what) { throw std::logic_error("wrap map: " + what); };
    int previous = 0;
    for (std::size_t i = 0; i < FLineEnds.size(); ++i) {
        // Ends must rise strictly, one or more rows per line.
        if (FLineEnds[i] <= previous) fail("line " + std::to_string(i) + " has no row");
        previous = FLineEnds[i];
    }
    if (static_cast<std::size_t>(previous) != FRowLengths.size()) fail("row count differs from the last line end");
    TCodeEditStringList& lines = FOwner->Lines();
    if (lines.Count() != LineCount()) fail("line count " + std::to_string(LineCount()) + " differs from the text's");
    std::vector<uint8_t> expected;
    std::string buffer;
    for (int i = 0; i < LineCount(); ++i) {
        const std::string_view text = ExpandedText(lines, i, buffer);
        expected.clear();
        WrapLine(text, FMaxRowLength, FMinRowLength, lines.TabWidth(), FBreakChars, expected);
        const auto first = FRowLengths.begin() + RowStart(i);
        const auto last = FRowLengths.begin() + FLineEnds[static_cast<std::size_t>(i)];
        if (!std::equal(first, last, expected.begin(), expected.end())) fail("rows of line " + std::to_string(i) + " are stale");
        std::size_t sum = 0;
        for (auto it = first; it != last; ++it) sum += *it;
        // A line's rows cover its expanded text exactly, blanks and tab filler included.
        if (sum != text.size()) fail("rows of line " + std::to_string(i) + " do not cover it");
    }
}
