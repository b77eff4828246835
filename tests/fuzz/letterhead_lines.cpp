// Feeds arbitrary bytes to the letterhead's line reader. The first byte says how many lines the
// list held before (kept past what the file gives). Every line of the file is read once, ended by
// CR LF, a lone LF or a lone CR, and keeps none of its break.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/ScratchFolder.h"
#include "foundation/MvStringUtils.h"
#include "platform/Profile.h"

namespace {
const std::string& ScratchFile()
{
    static const std::string file = (vt::scratch::ProcessFolder("vt-fuzz-lines") / "Letterhead.txt").string();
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

    // The file with each break made one LF: CR LF, then a lone CR.
    std::string file;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        file += bytes[i] == '\r' ? '\n' : bytes[i];
    }
    const std::size_t read = static_cast<std::size_t>(std::count(file.begin(), file.end(), '\n')) +
                             (!file.empty() && file.back() != '\n' ? 1 : 0);
    Require(lines.size() == std::max(held, read));
    for (std::size_t i = read; i < lines.size(); ++i) Require(lines[i] == "held " + std::to_string(i));
    // The lines read, each with an LF after it (but a last one the file does not end), are that file.
    std::string joined;
    for (std::size_t i = 0; i < read; ++i) {
        Require(lines[i].find_first_of("\r\n") == std::string::npos);
        joined += lines[i];
        if (i + 1 < read || file.back() == '\n') joined += '\n';
    }
    Require(joined == file);
    return 0;
}
