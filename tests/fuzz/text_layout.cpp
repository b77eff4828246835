// Feeds arbitrary bytes to the layout routines of printing and word wrap: header and footer
// macros, wrap positions and the rows of a wrapped line. The first byte picks the row width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditPrintHeaderFooter.h"
#include "editor/CodeEditPrintTypes.h"
#include "editor/CodeEditWordWrap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const int width = data[0] % 40;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    THeaderFooterItem item;
    item.Text = std::string(text);
    const std::string expanded = item.GetText(12, 7, width % 2 == 0, "T", "12:00:00", "2024-01-01");
    // Every macro is replaced by at most the longest replacement; nothing else grows.
    if (expanded.size() > text.size() * 22 + 1) std::abort();

    static const TCodeCharSet breaks = MakeCharSet("\t ,-");
    TWrapPosList list{-1};
    const bool placed = FindWrapPositions(text, breaks, width, list);
    if (!placed && list.size() != 1) std::abort();
    // A row is no wider than the width but for blanks at its end (the drawing clips them), and
    // no row after the first starts with a blank.
    auto blank = [&](int i) { return text[static_cast<std::size_t>(i)] == ' ' || text[static_cast<std::size_t>(i)] == '\t'; };
    auto checkRow = [&](int from, int to) {
        if (to <= from) std::abort();
        if (from > 0 && blank(from)) std::abort();
        while (to - from > std::max(width, 1) && blank(to - 1)) --to;
        if (to - from > std::max(width, 1)) std::abort();
    };
    int start = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        checkRow(start, list[i]);
        start = list[i];
    }
    if (placed && list.size() > 1) checkRow(start, static_cast<int>(text.size()));

    TCodeCharSet wrapBreaks;
    for (int c = 0; c <= 32; ++c) wrapBreaks.set(static_cast<std::size_t>(c));
    std::vector<uint8_t> rows;
    TCodeWordWrapPlugin::WrapLine(text, width, width - width / 3, 8, wrapBreaks, rows);
    std::size_t covered = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == 0 && !text.empty()) std::abort();
        covered += rows[i];
    }
    if (covered != text.size()) std::abort();
    return 0;
}
