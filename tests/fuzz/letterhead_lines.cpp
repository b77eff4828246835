// Feeds arbitrary bytes to the letterhead's line reader. The first byte says how many lines the
// list held before (kept past what the file gives). Every line of the file is read once: one per
// LF where the file has one, else one per CR; a line keeps no LF, nor the CR of a CR LF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzScratch.h"
#include "foundation/MvStringUtils.h"
#include "platform/Profile.h"

namespace {
const std::string& ScratchFile()
{
    static const std::string file = fuzzsupport::ScratchPath("lines", "Letterhead.txt").string();
    return file;
}

void Require(bool ok)
{
    if (!ok) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::size_t held = size > 0 ? data[0] % 8 : 0;
    const std::string bytes = size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    if (!platform::WriteFileAtomic(ScratchFile(), bytes)) return 0;
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < held; ++i) lines.push_back("held " + std::to_string(i));
    ReadTextFileLines(ScratchFile(), lines);

    const char lineEnd = bytes.find('\n') == std::string::npos ? '\r' : '\n';
    std::size_t read = 0;
    for (const char c : bytes) read += c == lineEnd;
    if (!bytes.empty() && bytes.back() != lineEnd) ++read;
    Require(lines.size() == std::max(held, read));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i >= read) {
            Require(lines[i] == "held " + std::to_string(i));
            continue;
        }
        Require(lines[i].find(lineEnd) == std::string::npos);
    }
    // The lines joined again are the file, less the CR before each LF (and one at its end).
    std::string joined, file;
    for (std::size_t i = 0; i < read; ++i) joined += lines[i] + (i + 1 < read || bytes.back() == lineEnd ? "\r" : "");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (lineEnd == '\n' && bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] == '\n')) continue;
        file += bytes[i] == lineEnd ? '\r' : bytes[i];
    }
    Require(joined == file);
    return 0;
}
