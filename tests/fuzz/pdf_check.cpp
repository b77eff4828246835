// Feeds arbitrary bytes to the check that a PDF file was written whole (its end mark, the
// cross-reference table and the objects it points at). Any input must give an answer, never a
// crash or a read outside the file; a file it passes starts as a PDF and ends with its end mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "tests/common/ScratchFolder.h"
#include "platform/Printing.h"
#include "platform/Profile.h"

namespace {
const std::string& ScratchFile()
{
    static const std::string file = (vt::scratch::ProcessFolder("vt-fuzz-pdf") / "print.pdf").string();
    return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!platform::WriteFileAtomic(ScratchFile(), bytes)) return 0;
    const int fd = ::open(ScratchFile().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const bool whole = platform::PdfFileWhole(fd);
    ::close(fd);
    if (whole) {
        std::size_t end = bytes.size();
        while (end > 0 && std::string(" \r\n\t\f", 6).find(bytes[end - 1]) != std::string::npos) --end;
        if (bytes.compare(0, 5, "%PDF-") != 0 || end < 5 || bytes.compare(end - 5, 5, "%%EOF") != 0) std::abort();
    }
    return 0;
}
