// LZW decoding and the LZW and run-length encoders of GIF image data.
#include "gif/GIFCoder.h"

#include <algorithm>
#include <cstring>

namespace vt::gif {

std::vector<int> InterlacedRowOrder(int height)
{
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(std::max(height, 0)));
    static const int start[4] = {0, 4, 2, 1};
    static const int step[4] = {8, 8, 4, 2};
    // Every pass is visited, also when an earlier one had no row inside the image.
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
    return rows;
}

// ---- decoding ----

size_t CodedDataSize(const uint8_t* p, size_t size)
{
    size_t total = 0, pos = 0;
    while (pos < size) {
        const size_t n = p[pos++];
        if (n == 0) break;
        const size_t take = std::min(n, size - pos);
        total += take;
        pos += take;
    }
    return total;
}

namespace {

struct BitReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint64_t acc = 0;
    int bits = 0;

    // Next code of n bits, or -1 when the data is used up.
    int Get(int n)
    {
        if (bits < n) {
            if (pos + 8 <= size) {
                uint64_t v;
                std::memcpy(&v, data + pos, 8);
                const int take = (63 - bits) >> 3;
                acc |= v << bits;
                pos += static_cast<size_t>(take);
                bits += take * 8;
                acc &= (bits >= 64) ? ~0ull : ((1ull << bits) - 1);
            } else {
                // Short tail: refill byte by byte until the code is complete.
                while (bits < n) {
                    if (pos >= size) return -1;
                    acc |= static_cast<uint64_t>(data[pos++]) << bits;
                    bits += 8;
                }
            }
        }
        const int code = static_cast<int>(acc & ((1u << n) - 1));
        acc >>= n;
        bits -= n;
        return code;
    }
};

} // namespace

void DecodeLZW(TGIFStream& s, uint8_t* pixels, int width, int height, bool interlaced,
               const TGIFWarningProc& warning)
{
    auto warn = [&](const char* text) {
        if (warning) warning(gsWarning, text);
    };
    if (s.AtEnd()) return;
    int minCode = ReadByte(s);
    if (minCode > 8) minCode = 8;

    // Collect every data sub-block up to the terminator: the stream is then positioned just
    // behind it whatever the code stream holds.
    std::vector<uint8_t> data;
    data.reserve(CodedDataSize(s.Current(), s.Remaining()));
    while (!s.AtEnd()) {
        size_t n = ReadByte(s);
        if (n == 0) break;
        if (n > s.Remaining()) {
            warn("Premature end of data");
            n = s.Remaining();
        }
        data.insert(data.end(), s.Current(), s.Current() + n);
        s.Skip(static_cast<int64_t>(n));
    }

    const size_t total = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (total == 0) return;
    std::vector<uint8_t> linear;
    uint8_t* out = pixels;
    if (interlaced && height > 1) {
        linear.assign(total, pixels[0]);
        out = linear.data();
    }

    const int clear = 1 << minCode;
    const int eoi = clear + 1;
    int codeSize = minCode + 1;
    int limit = 2 * clear;
    int next = clear + 2;
    int prev = -1;

    uint16_t prefix[4096];
    uint8_t suffix[4096];
    uint16_t length[4096];
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = static_cast<uint8_t>(i);
        length[i] = 1;
    }
    // Entries from the clear code up are only read once defined (a code is used only below
    // the next free one, or equal to it while it is being defined); clearing them would cost
    // more than decoding a tiny frame, of which a hostile file holds many.

    BitReader bits{data.data(), data.size()};
    size_t pos = 0;
    uint8_t tail[4097];
    while (pos < total) {
        const int code = bits.Get(codeSize);
        if (code < 0) {
            warn("Decoder bit buffer under-run");
            break;
        }
        if (code == clear) {
            codeSize = minCode + 1;
            limit = 2 * clear;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == eoi) break;
        if (prev < 0) {
            // First code after a clear must be a plain pixel value.
            if (code > eoi) GIFError("Invalid GIF data");
            out[pos++] = static_cast<uint8_t>(code);
            prev = code;
            continue;
        }
        int c;
        size_t len;
        bool repeat = false;
        if (code < next) {
            c = code;
            len = length[c];
        } else if (code == next && next < 4096) {
            // The code being defined: the previous string plus its own first byte.
            c = prev;
            len = static_cast<size_t>(length[prev]) + 1;
            repeat = true;
        } else {
            GIFError("Invalid GIF data");
        }
        const size_t strLen = repeat ? len - 1 : len;
        // Write the string of c back to front; a string that runs past the image goes to a
        // scratch buffer and only its head is kept.
        const bool fits = pos + len <= total;
        uint8_t* dst = fits ? out + pos : tail;
        uint8_t* p = dst + strLen - 1;
        int walk = c;
        while (walk >= clear) {
            *p-- = suffix[walk];
            walk = prefix[walk];
        }
        *p = static_cast<uint8_t>(walk);
        const uint8_t first = dst[0];
        if (repeat) dst[len - 1] = first;
        if (!fits) std::memcpy(out + pos, tail, total - pos);
        pos = std::min(pos + len, total);

        if (next < 4096) {
            prefix[next] = static_cast<uint16_t>(prev);
            suffix[next] = first;
            length[next] = static_cast<uint16_t>(length[prev] + 1);
            ++next;
            if (next >= limit && limit < 4096) {
                limit *= 2;
                ++codeSize;
            }
        }
        prev = code;
    }

    if (out != pixels) {
        const auto rows = InterlacedRowOrder(height);
        const size_t w = static_cast<size_t>(width);
        for (size_t i = 0; i < rows.size(); ++i)
            std::memcpy(pixels + static_cast<size_t>(rows[i]) * w, out + i * w, w);
    }
}

void Decompress(TGIFSubImage& sub, TGIFStream& s)
{
    const size_t total = static_cast<size_t>(sub.Width()) * static_cast<size_t>(sub.Height());
    if (auto* owner = sub.Image()) {
        // Every frame's pixels count against the load's budget before they are allocated.
        if (total > owner->PixelBudget) GIFError("Invalid image dimensions");
        owner->PixelBudget -= total;
    }
    int fill = 0;
    if (sub.Transparent() && sub.GraphicControlExtension()) fill = sub.GraphicControlExtension()->TransparentColorIndex();
    sub.Data().assign(total, static_cast<uint8_t>(fill));
    DecodeLZW(s, sub.Data().data(), sub.Width(), sub.Height(), sub.Interlaced(),
              [&sub](TGIFSeverity sev, const std::string& m) { sub.Warning(sev, m); });
}

void Compress(TGIFSubImage& sub, TGIFStream& s)
{
    int codeSize, colors;
    if (sub.ColorMap().Count() > 0) {
        colors = sub.ColorMap().Count();
        codeSize = sub.ColorMap().BitsPerPixel();
    } else {
        codeSize = sub.Image() ? sub.Image()->BitsPerPixel() : 8;
        colors = 1 << codeSize;
    }
    const bool rle = sub.Image() && sub.Image()->Compression() == 1;
    std::unique_ptr<TGIFEncoder> encoder;
    if (rle) encoder = std::make_unique<TRLEEncoder>();
    else encoder = std::make_unique<TLZWEncoder>();
    encoder->Compress(s, codeSize, colors, sub.Data().empty() ? nullptr : sub.Data().data(), sub.Interlaced(),
                      sub.Height(), sub.Width(),
                      [&sub](TGIFSeverity sev, const std::string& m) { sub.Warning(sev, m); });
}

// ---- sub-block writer ----

void TGIFWriter::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const size_t n = std::min(count, static_cast<size_t>(256 - FFill));
        std::memcpy(FBuffer + FFill, p, n);
        FFill += static_cast<int>(n);
        p += n;
        count -= n;
        if (FFill == 256) FlushBlock();
    }
}

void TGIFWriter::FlushBlock()
{
    FBuffer[0] = static_cast<uint8_t>(FFill - 1);
    FOut.Write(FBuffer, static_cast<size_t>(FFill));
    FFill = 1;
}

void TGIFWriter::Finish()
{
    if (FFill > 1) FlushBlock();
}

void TGIFWriter::Read(void*, size_t) { throw std::runtime_error("Invalid stream operation"); }
void TGIFWriter::Seek(size_t) { throw std::runtime_error("Invalid stream operation"); }

// ---- encoders ----

void TGIFEncoder::Compress(TGIFStream& stream, int codeSize, int colors, const uint8_t* data, bool interlaced,
                           int height, int width, const TGIFWarningProc& warning)
{
    FWarning = warning;
    FColors = colors;
    FMinCodeSize = std::clamp(codeSize, 2, 8);
    WriteByte(stream, static_cast<uint8_t>(FMinCodeSize));
    FWriter = std::make_unique<TGIFWriter>(stream);
    FInitWidth = FCodeWidth = FMinCodeSize + 1;
    FMaxCode = (1 << FCodeWidth) - 1;
    FClearCode = 1 << FMinCodeSize;
    FEOFCode = FClearCode + 1;
    FFirstFree = FClearCode + 2;
    FAccumulator = 0;
    FBits = 0;
    FJustCleared = false;

    std::vector<uint8_t> ordered;
    if (data && width >= 1 && height >= 1) {
        FPixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
        FPixels = data;
        if (interlaced && height > 1) {
            ordered.resize(FPixelCount);
            const auto rows = InterlacedRowOrder(height);
            for (size_t i = 0; i < rows.size(); ++i)
                std::memcpy(ordered.data() + i * static_cast<size_t>(width),
                            data + static_cast<size_t>(rows[i]) * static_cast<size_t>(width), static_cast<size_t>(width));
            FPixels = ordered.data();
        }
        DoCompress();
    }
    Output(FEOFCode);
    FWriter->Finish();
    FWriter.reset();
    WriteByte(stream, 0);
}

void TGIFEncoder::ColorNotInTable() { GIFError("Color not in color table"); }

void TGIFEncoder::Output(int code)
{
    FAccumulator |= static_cast<uint64_t>(code) << FBits;
    FBits += FCodeWidth;
    while (FBits >= 8) {
        FWriter->WriteByte(static_cast<uint8_t>(FAccumulator));
        FAccumulator >>= 8;
        FBits -= 8;
    }
    // Only a partial byte is left to write; none when the bits ended on a byte boundary.
    if (code == FEOFCode && FBits > 0) {
        FWriter->WriteByte(static_cast<uint8_t>(FAccumulator));
        FAccumulator = 0;
        FBits = 0;
    }
}

void TGIFEncoder::Clear()
{
    FJustCleared = true;
    Output(FClearCode);
}

void TLZWEncoder::Output(int code)
{
    TGIFEncoder::Output(code);
    if (FJustCleared) {
        FCodeWidth = FInitWidth;
        FMaxCode = (1 << FCodeWidth) - 1;
        FJustCleared = false;
    } else if (FNextFree > FMaxCode) {
        ++FCodeWidth;
        FMaxCode = FCodeWidth >= 12 ? 4096 : (1 << FCodeWidth) - 1;
    }
}

void TLZWEncoder::Clear()
{
    FHash->Clear();
    std::fill(FChild.begin(), FChild.end(), 0u);
    FNextFree = FClearCode + 2;
    TGIFEncoder::Clear();
}

void TLZWEncoder::DoCompress()
{
    const uint8_t* p = FPixels;
    const uint8_t* const end = FPixels + FPixelCount;
    // Every pixel must index the colour table; checked before any code is written.
    if (FColors < 256) CheckPixel(*std::max_element(p, end));
    // An image defines at most one string per pixel.
    const size_t strings = std::min<size_t>(FPixelCount, 4096);
    FHash = std::make_unique<THashTable>(strings);
    FChild.assign(std::min<size_t>(4096, static_cast<size_t>(FFirstFree) + strings), 0u);
    Clear();

    // The loop keeps the bit packer, the code width and the tables in locals; what it does on a
    // new string and on a full table is what Output and Clear do.
    uint32_t* const table = FHash->Data();
    const uint32_t mask = FHash->Mask();
    const size_t tableBytes = FHash->Size() * sizeof(uint32_t);
    uint32_t* const child = FChild.data();
    const size_t childBytes = FChild.size() * sizeof(uint32_t);
    uint64_t acc = FAccumulator;
    int bits = FBits;
    int width = FCodeWidth, maxCode = FMaxCode;
    int nextFree = FNextFree;
    const int initWidth = FInitWidth, clearCode = FClearCode, firstFree = FFirstFree;
    // Whole bytes gather in a local buffer, four at a time, and go to the writer in batches.
    uint8_t staged[1024];
    size_t fill = 0;
    const auto put = [&](uint32_t code) {
        acc |= static_cast<uint64_t>(code) << bits;
        bits += width;
        if (bits >= 32) {
            const uint32_t word = static_cast<uint32_t>(acc);
            staged[fill] = static_cast<uint8_t>(word);
            staged[fill + 1] = static_cast<uint8_t>(word >> 8);
            staged[fill + 2] = static_cast<uint8_t>(word >> 16);
            staged[fill + 3] = static_cast<uint8_t>(word >> 24);
            fill += 4;
            acc >>= 32;
            bits -= 32;
            if (fill == sizeof staged) {
                FWriter->Write(staged, fill);
                fill = 0;
            }
        }
    };

    uint32_t prefix = *p++;
    int codes = 0;
    // Probes on from a first entry that did not hold the key; defines the string
    // when it is new.
    const auto probe = [&](uint32_t c, uint32_t key, uint32_t i, uint32_t e) {
        while (e != THashTable::kEmpty && (e >> 12) != key) {
            i = (i + 1) & mask;
            e = table[i];
        }
        if (e != THashTable::kEmpty) {
            const uint32_t code = e & 0xFFF;
            child[prefix] = ((c + 1) << 16) | code;
            prefix = code;
            return;
        }
        put(prefix);
        ++codes;
        if (nextFree > maxCode) {
            ++width;
            maxCode = width >= 12 ? 4096 : (1 << width) - 1;
        }
        if (nextFree >= 4095) {
            std::memset(table, 0xFF, tableBytes);
            std::memset(child, 0, childBytes);
            nextFree = firstFree;
            put(static_cast<uint32_t>(clearCode));
            width = initWidth;
            maxCode = (1 << width) - 1;
        } else {
            child[prefix] = ((c + 1) << 16) | static_cast<uint32_t>(nextFree);
            table[i] = (key << 12) | static_cast<uint32_t>(nextFree++);
        }
        prefix = c;
    };
    // Runs and repeated strings mostly hit the child, and a branch on it is cheap. On noisy
    // pixels strings are short and child and table each serve about half the hits, so a branch
    // between them is mispredicted so often that going to the table alone is faster. The mode
    // follows the length of the strings over the last stretch of pixels.
    bool runs = true;
    while (p < end) {
        const size_t stretch = std::min<size_t>(static_cast<size_t>(end - p), 8192);
        const uint8_t* const stop = p + stretch;
        const int codesBefore = codes;
        if (runs) {
            while (p < stop) {
                const uint32_t c = *p++;
                const uint32_t hit = child[prefix];
                if ((hit >> 16) == c + 1) {
                    prefix = hit & 0xFFFF;
                    continue;
                }
                const uint32_t key = (prefix << 8) | c;
                const uint32_t i = THashTable::Slot(prefix, c, mask);
                const uint32_t e = table[i];
                if ((e >> 12) == key) {
                    const uint32_t code = e & 0xFFF;
                    child[prefix] = ((c + 1) << 16) | code;
                    prefix = code;
                    continue;
                }
                probe(c, key, i, e);
            }
        } else {
            while (p < stop) {
                const uint32_t c = *p++;
                const uint32_t key = (prefix << 8) | c;
                const uint32_t i = THashTable::Slot(prefix, c, mask);
                const uint32_t e = table[i];
                if ((e >> 12) == key) {
                    prefix = e & 0xFFF;
                    continue;
                }
                probe(c, key, i, e);
            }
        }
        runs = stretch >= 8 * static_cast<size_t>(codes - codesBefore);
    }
    for (; bits >= 8; bits -= 8, acc >>= 8) staged[fill++] = static_cast<uint8_t>(acc);
    FWriter->Write(staged, fill);
    FAccumulator = acc;
    FBits = bits;
    FCodeWidth = width;
    FMaxCode = maxCode;
    FNextFree = nextFree;
    FJustCleared = false;
    Output(static_cast<int>(prefix));
    FHash.reset();
}

// ---- run-length encoder ----

void TRLEEncoder::ResetCounters()
{
    FOutBump = FOutBumpInit;
    FOutClear = FOutClearInit;
    FOutCount = 0;
    FRunTableLen = 0;
}

void TRLEEncoder::Clear()
{
    TGIFEncoder::Clear(); // the clear code goes out at the width in force
    ResetCounters();
    FCodeWidth = FInitWidth;
}

void TRLEEncoder::OutputPlain(int code)
{
    FJustCleared = false;
    Output(code);
    ++FOutCount;
    if (FOutCount >= FOutBump) {
        ++FCodeWidth;
        FOutBump += 1 << (FCodeWidth - 1);
    }
    if (FOutCount >= FOutClear) Clear();
}

static int64_t ISqrt(int64_t x)
{
    if (x < 2) return x;
    int64_t r = 1;
    while (r * r < x) r <<= 1; // power-of-two start above the root
    for (;;) {
        const int64_t nr = (r + x / r) / 2;
        if (nr >= r) return r;
        r = nr;
    }
}

int64_t TRLEEncoder::ComputeTriangleCount(int64_t count, int64_t nrepcodes) const
{
    int64_t cost = 0;
    const int64_t perrep = nrepcodes * (nrepcodes + 1) / 2;
    if (perrep > 0 && count >= perrep) {
        cost += (count / perrep) * nrepcodes;
        count %= perrep;
    }
    if (count > 0) {
        int64_t k = ISqrt(count);
        while (k > 0 && k * (k + 1) >= 2 * count) --k;
        while (k * (k + 1) < 2 * count) ++k;
        cost += k;
    }
    return cost;
}

void TRLEEncoder::FlushFromClear(int64_t count)
{
    FOutClear = FMaxOCodes;
    FRunTablePixel = FRunPixel;
    int64_t n = 1;
    while (count > 0) {
        if (n == 1) {
            FRunTableLen = 1;
            OutputPlain(FRunPixel);
            --count;
        } else if (count >= n) {
            FRunTableLen = static_cast<int>(n);
            OutputPlain(FFirstFree + static_cast<int>(n) - 2);
            count -= n;
        } else if (count == 1) {
            ++FRunTableLen;
            OutputPlain(FRunPixel);
            count = 0;
        } else {
            ++FRunTableLen;
            OutputPlain(FFirstFree + static_cast<int>(count) - 2);
            count = 0;
        }
        n = FOutCount == 0 ? 1 : n + 1;
    }
    FOutClear = FOutClearInit;
    if (FOutCount >= FOutClear) Clear();
}

void TRLEEncoder::FlushClearOrRepeat(int64_t count)
{
    const int64_t withClear = 1 + ComputeTriangleCount(count, FMaxOCodes);
    if (withClear < count) {
        Clear();
        FlushFromClear(count);
    } else {
        for (; count > 0; --count) OutputPlain(FRunPixel);
    }
}

void TRLEEncoder::FlushWithTable(int64_t count)
{
    int64_t repmax = count / FRunTableLen;
    int64_t leftover = count % FRunTableLen;
    int64_t repleft = leftover ? 1 : 0;
    if (FOutCount + repmax + repleft > FMaxOCodes) {
        repmax = FMaxOCodes - FOutCount;
        leftover = count - repmax * FRunTableLen;
        repleft = 1 + ComputeTriangleCount(leftover, FMaxOCodes);
    }
    if (1 + ComputeTriangleCount(count, FMaxOCodes) < repmax + repleft) {
        Clear();
        FlushFromClear(count);
        return;
    }
    FOutClear = FMaxOCodes;
    for (; repmax > 0; --repmax) OutputPlain(FFirstFree + FRunTableLen - 2);
    if (leftover) {
        if (FJustCleared) FlushFromClear(leftover);
        else if (leftover == 1) OutputPlain(FRunPixel);
        else OutputPlain(FFirstFree + static_cast<int>(leftover) - 2);
    }
    FOutClear = FOutClearInit;
    if (FOutCount >= FOutClear) Clear();
}

void TRLEEncoder::FlushRun(int pixel, int64_t count)
{
    FRunPixel = pixel;
    if (count == 1) {
        OutputPlain(pixel);
        return;
    }
    if (FJustCleared) FlushFromClear(count);
    else if (FRunTableLen < 2 || FRunTablePixel != pixel) FlushClearOrRepeat(count);
    else FlushWithTable(count);
}

void TRLEEncoder::DoCompress()
{
    FOutBumpInit = FClearCode - 1;
    FOutClearInit = FMinCodeSize > 3 ? FClearCode - 2 : 9;
    FMaxOCodes = 4095 - FFirstFree;
    FRunPixel = -1;
    Clear();
    int run = -1;
    int64_t count = 0;
    for (size_t i = 0; i < FPixelCount; ++i) {
        const uint8_t c = FPixels[i];
        CheckPixel(c);
        if (count > 0 && c != run) {
            FlushRun(run, count);
            count = 0;
        }
        run = c;
        ++count;
    }
    if (count > 0) FlushRun(run, count);
}

} // namespace vt::gif
