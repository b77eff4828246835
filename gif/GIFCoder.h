#pragma once
// LZW decoding of GIF image data, and the two encoders (LZW and run-length) that write it.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFStream.h"

namespace vt::gif {

using TGIFWarningProc = std::function<void(TGIFSeverity, const std::string&)>;

// Decodes the minimum code size byte and the data sub-blocks at the stream position into
// pixels (width x height, rows top to bottom), which the caller has filled with the fill value.
// The stream is left just behind the block terminator (or at its end).
void DecodeLZW(TGIFStream& s, uint8_t* pixels, int width, int height, bool interlaced,
               const TGIFWarningProc& warning);

// Bytes of coded data in the sub-blocks at p (which starts at a length byte), up to the
// terminator or the end of the data.
size_t CodedDataSize(const uint8_t* p, size_t size);

// Fills the block's pixels from the stream. The block's pixels are charged to the owning
// picture's PixelBudget first; a block that would exceed it is refused.
void Decompress(TGIFSubImage& subImage, TGIFStream& s);
void Compress(TGIFSubImage& subImage, TGIFStream& s);

// Row order of an interlaced image: 0, 8, 16, ... 4, 12, ... 2, 6, ... 1, 3, ...
std::vector<int> InterlacedRowOrder(int height);

// Collects bytes into data sub-blocks of at most 255 bytes.
class TGIFWriter {
public:
    explicit TGIFWriter(TGIFStream& out) : FOut(out) { FBuffer[0] = 0; }
    void Write(const void* buffer, size_t count);
    void WriteByte(uint8_t b)
    {
        FBuffer[FFill++] = b;
        if (FFill == 256) FlushBlock();
    }
    // Writes the pending partial block; an empty one is not written.
    void Finish();
    // A sub-block writer cannot be read or positioned.
    [[noreturn]] static void Read(void*, size_t);
    [[noreturn]] static void Seek(size_t);

private:
    void FlushBlock();
    TGIFStream& FOut;
    uint8_t FBuffer[256];
    int FFill = 1;
};

class TGIFEncoder {
public:
    virtual ~TGIFEncoder() = default;
    // Writes the minimum code size, the coded pixels in sub-blocks and the terminator.
    void Compress(TGIFStream& stream, int codeSize, int colors, const uint8_t* data, bool interlaced,
                  int height, int width, const TGIFWarningProc& warning);

protected:
    virtual void Output(int code);
    virtual void Clear();
    virtual void DoCompress() = 0;
    void CheckPixel(uint8_t p) const
    {
        if (p >= FColors) ColorNotInTable();
    }
    [[noreturn]] static void ColorNotInTable();

    TGIFWarningProc FWarning;
    int FColors = 0;
    int FMinCodeSize = 0;
    std::unique_ptr<TGIFWriter> FWriter;
    const uint8_t* FPixels = nullptr; // in coding order (rows already interlaced)
    size_t FPixelCount = 0;
    uint64_t FAccumulator = 0;
    int FBits = 0;
    bool FJustCleared = false;
    int FCodeWidth = 0, FInitWidth = 0;
    int FMaxCode = 0;
    int FClearCode = 0, FEOFCode = 0, FFirstFree = 0;
};

// String table of the LZW encoder: open addressing with linear probing on the (prefix, pixel)
// pair, each entry key * 4096 + code with key = prefix * 256 + pixel. It is sized for the
// strings an image can define, so a small frame clears little.
class THashTable {
public:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu; // code 4095 is never assigned
    // Room for `strings` entries at most a quarter full.
    explicit THashTable(size_t strings = 4096)
    {
        int bits = 6;
        while ((size_t{1} << bits) < 4 * strings && bits < 14) ++bits;
        FTable.assign(size_t{1} << bits, kEmpty);
    }
    void Clear() { std::fill(FTable.begin(), FTable.end(), kEmpty); }
    uint32_t* Data() { return FTable.data(); }
    size_t Size() const { return FTable.size(); }
    uint32_t Mask() const { return static_cast<uint32_t>(FTable.size() - 1); }
    // First entry to probe. The pixel, known early, is mixed; the prefix, which is on the path
    // from one pixel to the next, is only shifted.
    static uint32_t Slot(uint32_t prefix, uint32_t pixel, uint32_t mask)
    {
        return ((prefix << 2) ^ ((pixel * 0x9E3779B1u) >> 18)) & mask;
    }

private:
    std::vector<uint32_t> FTable;
};

class TLZWEncoder : public TGIFEncoder {
protected:
    void Output(int code) override;
    void Clear() override;
    void DoCompress() override;

private:
    int FNextFree = 0;
    std::unique_ptr<THashTable> FHash;
    // Last child found for each code, as (pixel + 1) << 16 | child code, 0 for none: runs and
    // repeated strings skip the hash table.
    std::vector<uint32_t> FChild;
};

// Every code stands for one pixel or a run of one pixel value, so any LZW decoder reads it.
class TRLEEncoder : public TGIFEncoder {
protected:
    void Clear() override;
    void DoCompress() override;

private:
    void OutputPlain(int code);
    void ResetCounters();
    void FlushRun(int pixel, int64_t count);
    void FlushFromClear(int64_t count);
    void FlushClearOrRepeat(int64_t count);
    void FlushWithTable(int64_t count);
    int64_t ComputeTriangleCount(int64_t count, int64_t nrepcodes) const;

    int FMaxOCodes = 0;
    int FOutBumpInit = 0, FOutClearInit = 0;
    int FRunPixel = -1;
    int FRunTableLen = 0, FRunTablePixel = 0;
    int FOutCount = 0, FOutClear = 0, FOutBump = 0;
};

} // namespace vt::gif
