// Feeds arbitrary bytes to the INI highlighter as one line: the tokens must be non-empty,
// follow each other without gaps, cover the line and end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editor/CodeHighlighterIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodeIniHighlighter highlighter;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    highlighter.StartLine(line, 0);
    std::size_t covered = 0;
    while (!highlighter.EndOfLine()) {
        const std::string_view token = highlighter.TokenText();
        if (token.empty() || static_cast<std::size_t>(highlighter.TokenStart()) != covered) std::abort();
        if (highlighter.TokenAttribute() == nullptr) std::abort();
        covered += token.size();
        if (covered > size) std::abort();
        highlighter.NextToken();
    }
    if (covered != size) std::abort();
    return 0;
}
