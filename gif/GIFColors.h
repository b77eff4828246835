#pragma once
// Colour reduction: palettes, colour lookups, error-diffusion ditherers and the octree quantiser.
// Plain C++; ReduceColors (GIFReduce.h) applies them to bitmaps.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/GIFStream.h"

namespace vt::gif {

using TGIFPalette = std::vector<TGIFColor>;

// Colour reduction methods.
enum TColorReduction : uint8_t {
    rmNone = 0,
    rmWindows20 = 1,
    rmHalftone = 2,
    rmWindowsGray = 3,
    rmMonochrome = 4,
    rmGrayScale = 5,
    rmNetscape = 6,
    rmQuantize = 7,
    rmQuantizeWindows = 8,
    rmPalette = 9,
};

enum TDitherMode : uint8_t {
    dmNearest = 0,
    dmFloydSteinberg = 1,
    dmStucki = 2,
    dmSierra = 3,
    dmJaJuNI = 4,
    dmSteveArche = 5,
    dmBurkes = 6,
};

// The 216 web colours: entry r*36 + g*6 + b has channels r*51, g*51, b*51.
TGIFPalette NetscapePalette();
// The system's default 20 colours (first ten and last ten of the default palette).
TGIFPalette Windows20Palette();
// A 256-colour halftone palette: the 20 system colours, the web cube and greys.
TGIFPalette HalftonePalette();
TGIFPalette WindowsGrayPalette(); // 0, 128, 192, 255

class TColorLookup {
public:
    explicit TColorLookup(int colors) : FColors(colors) {}
    virtual ~TColorLookup() = default;
    virtual int Lookup(int red, int green, int blue, int& r, int& g, int& b) = 0;
    // Indices of n pixels (0xAARRGGBB) without diffusion: Lookup on each.
    virtual void LookupRow(const uint32_t* pixels, uint8_t* indices, int n);
    int Colors() const { return FColors; }

protected:
    int FColors;
};

// Nearest entry by squared distance; the first of equal distances wins. The colour cube is cut
// into blocks of 16 x 16 x 16 and those into cells of 4 x 4 x 4. The first colour looked up in a
// block lists the entries that can be nearest to any colour of it, and the first in a cell
// narrows that list for the cell (lists keep palette order); lookups then search only the
// cell's few entries. Lists grow by whole cells, so a lookup allocates nothing per pixel.
class TSlowColorLookup : public TColorLookup {
public:
    explicit TSlowColorLookup(const TGIFPalette& palette);
    int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
    void LookupRow(const uint32_t* pixels, uint8_t* indices, int n) override;

private:
    // A palette entry as searched: channels and its index.
    struct Entry {
        uint8_t Red, Green, Blue, Index;
    };
    int Nearest(int red, int green, int blue);
    // The list of the cell of an in-cube colour, built when it is the cell's first.
    uint32_t CellList(int red, int green, int blue)
    {
        const int block = (red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4);
        const uint32_t first = FBlockCells[static_cast<size_t>(block)];
        const uint32_t list = first ? FCells[first + static_cast<size_t>(((red >> 2) & 3) << 4 | ((green >> 2) & 3) << 2 | ((blue >> 2) & 3))] : 0u;
        return list ? list : BuildCell(red, green, blue);
    }
    // Nearest entry of a list, as distance << 8 | index: the smallest value is the nearest
    // entry, and of equal distances the first.
    int NearestOf(uint32_t list, int red, int green, int blue) const
    {
        const Entry* e = FCandidates.data() + (list >> 9);
        const int n = static_cast<int>(list & 511);
        int best = INT32_MAX;
        for (int k = 0; k < n; ++k) {
            const int dr = e[k].Red - red, dg = e[k].Green - green, db = e[k].Blue - blue;
            best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | e[k].Index);
        }
        return best & 0xFF;
    }
    uint32_t BuildBlock(int block);
    uint32_t BuildCell(int red, int green, int blue);
    // Entries of `from` that can be nearest to a colour of the cube lo .. lo + span, appended to
    // FCandidates; gives its list (start << 9 | length). The list is padded to a multiple of
    // four with its last entry, which changes no result.
    uint32_t Narrow(const Entry* from, int count, const int lo[3], int span);
    TGIFPalette FPalette;
    // Per block 0 (not built yet) or its list.
    std::vector<uint32_t> FBlocks;
    // Per block the start of its 64 cells in FCells (0: none yet; the first 64 are unused).
    std::vector<uint32_t> FBlockCells;
    // Per cell 0 (not built yet) or its list.
    std::vector<uint32_t> FCells;
    std::vector<Entry> FCandidates;
    std::vector<Entry> FAll; // the whole palette
};

class TNetscapeColorLookup : public TColorLookup {
public:
    TNetscapeColorLookup() : TColorLookup(216) {}
    int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
};

class TGrayScaleLookup : public TColorLookup {
public:
    TGrayScaleLookup() : TColorLookup(256) {}
    int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
};

class TMonochromeLookup : public TColorLookup {
public:
    TMonochromeLookup() : TColorLookup(2) {}
    int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
};

// Nearest colour without diffusion; rows are walked serpentine like the diffusing ones.
class TDitherEngine {
public:
    TDitherEngine(int width, TColorLookup& lookup) : FLookup(lookup), FWidth(width) {}
    virtual ~TDitherEngine() = default;
    virtual int Dither(int red, int green, int blue, int& r, int& g, int& b);
    virtual void NextLine();
    int Direction() const { return FDirection; }
    int Column() const { return FColumn; }

protected:
    int FDirection = 1;
    int FColumn = 0;
    TColorLookup& FLookup;
    int FWidth;
};

// Error diffusion over a kernel of taps (dx ahead in the walking direction, dy rows below).
class TErrorDiffusionDitherer : public TDitherEngine {
public:
    struct Tap {
        int dx, dy, weight;
    };
    TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<Tap> kernel, int divisor);
    int Dither(int red, int green, int blue, int& r, int& g, int& b) override;
    void NextLine() override;

private:
    std::vector<Tap> FKernel;
    int FDivisor, FRounding;
    int FMargin, FRows;
    // Error rows per channel, FRows rows of width + 2 * margin; row 0 is the current one.
    std::vector<std::vector<int32_t>> FErrors[3];
};

class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
public:
    TFloydSteinbergDitherer(int width, TColorLookup& lookup);
};

class T5by3Ditherer : public TErrorDiffusionDitherer {
public:
    using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};

class TStuckiDitherer : public T5by3Ditherer {
public:
    TStuckiDitherer(int width, TColorLookup& lookup);
};

class TSierraDitherer : public T5by3Ditherer {
public:
    TSierraDitherer(int width, TColorLookup& lookup);
};

class TJaJuNiDitherer : public T5by3Ditherer {
public:
    TJaJuNiDitherer(int width, TColorLookup& lookup);
};

class TSteveArcheDitherer : public TErrorDiffusionDitherer {
public:
    TSteveArcheDitherer(int width, TColorLookup& lookup);
};

class TBurkesDitherer : public TErrorDiffusionDitherer {
public:
    TBurkesDitherer(int width, TColorLookup& lookup);
};

// Raises GIFException for an unknown mode.
std::unique_ptr<TDitherEngine> CreateDitherer(int mode, int width, TColorLookup& lookup);

// Nodes live in one pool owned by the quantiser and refer to each other by index (-1 none).
struct TOctreeNode {
    bool Leaf = false;
    uint32_t PixelCount = 0;
    uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
    int32_t NextReducible = -1; // also links the free nodes
    std::array<int32_t, 8> Children{-1, -1, -1, -1, -1, -1, -1, -1};
};

class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits = 8);
    void AddColor(uint8_t red, uint8_t green, uint8_t blue);
    TGIFPalette Colors() const;
    int LeafCount() const { return FLeafCount; }

private:
    int32_t NewNode(int level);
    void Reduce();
    // Colours alike in their top four bits share the way down to level 4: the node reached there
    // (or the leaf above it) is kept per such group, with the count of shallow reductions it
    // was found at; a reduction at level 3 or above may free it.
    static constexpr int kShortcutLevel = 4;
    std::vector<uint32_t> FShortcut; // node << 4 | level
    std::vector<uint32_t> FShortcutEpoch;
    uint32_t FEpoch = 1;
    // The tree holds at most maxColors + 1 leaves with at most colorBits nodes above each, so
    // the pool is sized once; freed nodes are reused.
    std::vector<TOctreeNode> FNodes;
    int32_t FFree = -1;
    int32_t FTree = -1;
    int FLeafCount = 0;
    std::array<int32_t, 9> FReducible{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int FMaxColors, FColorBits;
};

} // namespace vt::gif
