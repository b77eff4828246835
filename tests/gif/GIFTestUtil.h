#pragma once
// Small helpers shared by the GIF codec tests: byte builders and a warning recorder.
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "gif/GIFCoder.h"
#include "gif/GIFImage.h"

namespace vt::gif::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }

// "GIF89a", a w x h logical screen, and an optional global table of 2^(bits) grey entries.
inline Bytes Header(int w, int h, int globalBits = 1, const char* version = "89a")
{
    Bytes b = Str(std::string("GIF") + version);
    uint8_t packed = 0;
    if (globalBits > 0) packed = static_cast<uint8_t>(0x80 | (globalBits - 1));
    b.insert(b.end(), {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed, 0, 0});
    for (int i = 0; globalBits > 0 && i < (1 << globalBits); ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 255 / ((1 << globalBits) - 1));
        b.insert(b.end(), {v, v, v});
    }
    return b;
}

inline Bytes Descriptor(int w, int h, uint8_t packed = 0, int left = 0, int top = 0)
{
    return {',', uint8_t(left), uint8_t(left >> 8), uint8_t(top), uint8_t(top >> 8),
            uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed};
}

// Packs codes LSB first at the given widths into data sub-blocks of at most blockSize bytes,
// preceded by the minimum code size and followed by the terminator.
inline Bytes CodeStream(int minCode, const std::vector<std::pair<int, int>>& codesAndWidths, size_t blockSize = 255,
                        bool terminator = true)
{
    Bytes data;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codesAndWidths) {
        acc |= static_cast<uint64_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            data.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) data.push_back(static_cast<uint8_t>(acc));
    Bytes out{static_cast<uint8_t>(minCode)};
    for (size_t i = 0; i < data.size(); i += blockSize) {
        const size_t n = std::min(blockSize, data.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    if (terminator) out.push_back(0);
    return out;
}

struct WarningLog {
    std::vector<std::string> messages;
    void Attach(TGIFImage& image)
    {
        image.OnWarning = [this](TGIFImage&, TGIFSeverity, const std::string& m) { messages.push_back(m); };
    }
    bool Has(const std::string& m) const
    {
        for (const auto& x : messages)
            if (x == m) return true;
        return false;
    }
};

inline std::vector<uint8_t> RandomPixels(size_t n, int colors, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, colors - 1);
    std::vector<uint8_t> out(n);
    for (auto& p : out) p = static_cast<uint8_t>(d(rng));
    return out;
}

} // namespace vt::gif::test
