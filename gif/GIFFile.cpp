#include "gif/GIFFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "gif/GIFStream.h"

namespace vt::gif {

std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in) GIFError("Cannot open file \"" + fileName + "\"");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) GIFError("Cannot read file \"" + fileName + "\"");
    return bytes;
}

void WriteFileAtomic(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    const fs::path target(fileName);
    std::random_device rd;
    const fs::path temp = target.parent_path() /
                          (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) GIFError("Cannot create file \"" + fileName + "\"");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            GIFError("Cannot write file \"" + fileName + "\"");
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(temp, ignore);
        GIFError("Cannot create file \"" + fileName + "\"");
    }
}

} // namespace vt::gif
