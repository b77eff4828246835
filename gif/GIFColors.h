#pragma once
// Colour reduction: palettes, colour lookups, error-diffusion ditherers and the octree quantiser.
// Plain C++; ReduceColors (GIFReduce.h) applies them to bitmaps.
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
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
    int Colors() const { return FColors; }

protected:
    int FColors;
};

// Nearest entry by squared distance; the first of equal distances wins.
class TSlowColorLookup : public TColorLookup {
public:
    explicit TSlowColorLookup(const TGIFPalette& palette);
    int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;

private:
    TGIFPalette FPalette;
    std::unordered_map<uint32_t, uint8_t> FCache;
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

struct TOctreeNode {
    bool Leaf = false;
    uint32_t PixelCount = 0;
    uint64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
    TOctreeNode* NextReducible = nullptr;
    std::array<std::unique_ptr<TOctreeNode>, 8> Children;
};

class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits = 8);
    void AddColor(uint8_t red, uint8_t green, uint8_t blue);
    TGIFPalette Colors() const;
    int LeafCount() const { return FLeafCount; }

private:
    void Insert(std::unique_ptr<TOctreeNode>& node, uint8_t r, uint8_t g, uint8_t b, int level);
    void Reduce();
    std::unique_ptr<TOctreeNode> FTree;
    int FLeafCount = 0;
    std::array<TOctreeNode*, 9> FReducible{};
    int FMaxColors, FColorBits;
};

} // namespace vt::gif
