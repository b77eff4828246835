/*
 * Wraps the platform file calls for the GIF codec: it reads a whole file into a byte vector and
 * writes bytes atomically, raising GIFException through GIFError when either call fails.
 */
#include "gif/GIFFile.h"

#include <string_view>

#include "gif/GIFStream.h"
#include "platform/Profile.h"

namespace vt::gif {

std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
    std::string bytes;
    if (!platform::ReadFileBytes(fileName, bytes)) GIFError("Cannot open file \"" + fileName + "\"");
    return {bytes.begin(), bytes.end()};
}

void WriteFileAtomic(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::WriteFileAtomic(fileName, view)) GIFError("Cannot create file \"" + fileName + "\"");
}

} // namespace vt::gif
