#pragma once
// Whole-file reading and atomic writing for the GIF codec.
#include <cstdint>
#include <string>
#include <vector>

namespace vt::gif {

// Raises GIFException when the file cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::string& fileName);
// Writes a temporary file beside the target and renames it over the target, so a failed
// write never leaves a truncated file behind. Raises GIFException on failure.
void WriteFileAtomic(const std::string& fileName, const std::vector<uint8_t>& bytes);

} // namespace vt::gif
