#pragma once
// Colour reduction: palettes, colour lookups, error-diffusion ditherers and the octree quantiser.
// Plain C++; ReduceColors (GIFReduce.h) applies them to bitmaps.
#include <array>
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
// block lists the entries that can be nearest to any colour of it; the first in a cell narrows
// that list for the cell and finds the nearest entry of each of the cell's 64 colours, which
// later lookups in the cell just read. Tables grow by whole blocks and cells, so a lookup
// allocates nothing per pixel.
class TSlowColorLookup : public TColorLookup {
public:
    // A palette entry as searched: channels and its index.
    struct Entry {
        uint8_t Red, Green, Blue, Index;
    };

    explicit TSlowColorLookup(const TGIFPalette& palette);
    int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
    void LookupRow(const uint32_t* pixels, uint8_t* indices, int n) override;

private:
    int Nearest(int red, int green, int blue);
    static int BlockOf(int red, int green, int blue) { return (red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4); }
    // Cell of an in-cube colour within its block, and the colour within its cell.
    static size_t CellOf(int red, int green, int blue)
    {
        return static_cast<size_t>(((red >> 2) & 3) << 4 | ((green >> 2) & 3) << 2 | ((blue >> 2) & 3));
    }
    static size_t ColourOf(int red, int green, int blue)
    {
        return static_cast<size_t>((red & 3) << 4 | (green & 3) << 2 | (blue & 3));
    }
    // Where the answers of the colour's cell start in FAnswers, once the cell is built.
    uint32_t BuildCell(int red, int green, int blue);
    std::vector<Entry> FAll; // the whole palette, in its order
    // Per block 0 (not built yet) or its list: start in FCandidates << 9 | length.
    std::vector<uint32_t> FBlocks;
    std::vector<Entry> FCandidates;
    // Per block the start of its 64 cells in FCells (0: none yet; the first 64 are unused).
    std::vector<uint32_t> FBlockCells;
    // Per cell 0 (not built yet) or the start of its 64 answers in FAnswers.
    std::vector<uint32_t> FCells;
    std::vector<uint8_t> FAnswers;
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
    // AddColor on n pixels (0xAARRGGBB) in turn.
    void AddColors(const uint32_t* pixels, int n);
    TGIFPalette Colors() const;
    int LeafCount() const { return FLeafCount; }

private:
    int32_t NewNode(int level);
    void Insert(uint8_t red, uint8_t green, uint8_t blue);
    void Reduce();
    // Colours alike in their top four bits share the way down to level 4: the node reached there
    // (or the leaf above it) is kept per such group, with the count of shallow reductions it
    // was found at; a reduction at a level nearer the root than 4 may free it.
    static constexpr int kShortcutLevel = 4;
    std::vector<uint64_t> FShortcut; // epoch << 32 | node << 4 | level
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
