#include "gif/GIFColors.h"

#include <algorithm>

namespace vt::gif {

TGIFPalette NetscapePalette()
{
    TGIFPalette p;
    p.reserve(216);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51), static_cast<uint8_t>(b * 51)});
    return p;
}

TGIFPalette Windows20Palette()
{
    return {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
}

TGIFPalette HalftonePalette()
{
    const TGIFPalette sys = Windows20Palette();
    TGIFPalette p(sys.begin(), sys.begin() + 10);
    for (const auto& c : NetscapePalette()) p.push_back(c);
    // Greys between the cube's steps fill the rest.
    for (int i = 1; p.size() < 246; ++i) {
        const int v = i * 255 / 21;
        if (v % 51 == 0) continue;
        p.push_back({static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
    }
    p.insert(p.end(), sys.begin() + 10, sys.end());
    p.resize(256);
    return p;
}

TGIFPalette WindowsGrayPalette() { return {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}; }

// ---- lookups ----

TSlowColorLookup::TSlowColorLookup(const TGIFPalette& palette)
    : TColorLookup(static_cast<int>(std::min<size_t>(palette.size(), 256))), FPalette(palette)
{
    FPalette.resize(static_cast<size_t>(FColors));
}

int TSlowColorLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    const uint32_t key = (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    int best = 0;
    if (auto it = FCache.find(key); it != FCache.end()) {
        best = it->second;
    } else {
        int bestDist = 1 << 30;
        for (int i = 0; i < FColors; ++i) {
            const auto& c = FPalette[static_cast<size_t>(i)];
            const int dr = c.Red - red, dg = c.Green - green, db = c.Blue - blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDist) {
                bestDist = d;
                best = i;
                if (d == 0) break;
            }
        }
        if (FCache.size() > (1u << 18)) FCache.clear();
        FCache.emplace(key, static_cast<uint8_t>(best));
    }
    if (FColors == 0) {
        r = g = b = 0;
        return 0;
    }
    const auto& c = FPalette[static_cast<size_t>(best)];
    r = c.Red;
    g = c.Green;
    b = c.Blue;
    return best;
}

int TNetscapeColorLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    const int ri = (red + 3) / 51, gi = (green + 3) / 51, bi = (blue + 3) / 51;
    r = ri * 51;
    g = gi * 51;
    b = bi * 51;
    return ri * 36 + gi * 6 + bi;
}

int TGrayScaleLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    const int grey = (red * 77 + green * 150 + blue * 29) >> 8;
    r = g = b = grey;
    return grey;
}

int TMonochromeLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    const int sum = red * 77 + green * 150 + blue * 29;
    if (sum < 32513) {
        r = g = b = 0;
        return 0;
    }
    r = g = b = 255;
    return 1;
}

// ---- ditherers ----

int TDitherEngine::Dither(int red, int green, int blue, int& r, int& g, int& b)
{
    const int index = FLookup.Lookup(red, green, blue, r, g, b);
    FColumn += FDirection;
    return index;
}

void TDitherEngine::NextLine()
{
    FDirection = -FDirection;
    FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<Tap> kernel, int divisor)
    : TDitherEngine(width, lookup), FKernel(std::move(kernel)), FDivisor(divisor), FRounding(divisor / 2)
{
    FMargin = 0;
    FRows = 1;
    for (const auto& t : FKernel) {
        FMargin = std::max(FMargin, std::abs(t.dx));
        FRows = std::max(FRows, t.dy + 1);
    }
    for (auto& channel : FErrors)
        channel.assign(static_cast<size_t>(FRows), std::vector<int32_t>(static_cast<size_t>(width + 2 * FMargin), 0));
}

int TErrorDiffusionDitherer::Dither(int red, int green, int blue, int& r, int& g, int& b)
{
    const int at = FColumn + FMargin;
    int value[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        value[c] += (FErrors[c][0][static_cast<size_t>(at)] + FRounding) / FDivisor;
        value[c] = std::clamp(value[c], 0, 255);
    }
    const int index = FLookup.Lookup(value[0], value[1], value[2], r, g, b);
    const int used[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        const int e = value[c] - used[c];
        if (e == 0) continue;
        for (const auto& t : FKernel)
            FErrors[c][static_cast<size_t>(t.dy)][static_cast<size_t>(at + t.dx * FDirection)] += e * t.weight;
    }
    FColumn += FDirection;
    return index;
}

void TErrorDiffusionDitherer::NextLine()
{
    for (auto& channel : FErrors) {
        std::fill(channel[0].begin(), channel[0].end(), 0);
        std::rotate(channel.begin(), channel.begin() + 1, channel.end());
    }
    TDitherEngine::NextLine();
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}, 16)
{
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup,
                    {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                     {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}},
                    42)
{
}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup,
                    {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                     {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}},
                    32)
{
}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup,
                    {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                     {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}},
                    48)
{
}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12},
                               {0, 2, 26}, {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}},
                              200)
{
}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TErrorDiffusionDitherer(width, lookup, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}},
                              32)
{
}

std::unique_ptr<TDitherEngine> CreateDitherer(int mode, int width, TColorLookup& lookup)
{
    switch (mode) {
    case dmNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case dmFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dmStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case dmSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dmSteveArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dmBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
    default: GIFError("Invalid dither mode");
    }
}

// ---- octree quantiser ----

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : FMaxColors(std::max(maxColors, 1)), FColorBits(std::clamp(colorBits, 1, 8))
{
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue)
{
    Insert(FTree, red, green, blue, 0);
    while (FLeafCount > FMaxColors) Reduce();
}

void TColorQuantizer::Insert(std::unique_ptr<TOctreeNode>& start, uint8_t r, uint8_t g, uint8_t b, int level)
{
    std::unique_ptr<TOctreeNode>* slot = &start;
    for (;;) {
        if (!*slot) {
            *slot = std::make_unique<TOctreeNode>();
            if (level == FColorBits) {
                (*slot)->Leaf = true;
                ++FLeafCount;
            } else {
                (*slot)->NextReducible = FReducible[static_cast<size_t>(level)];
                FReducible[static_cast<size_t>(level)] = slot->get();
            }
        }
        TOctreeNode& node = **slot;
        if (node.Leaf) {
            ++node.PixelCount;
            node.RedSum += r;
            node.GreenSum += g;
            node.BlueSum += b;
            return;
        }
        const int shift = 7 - level;
        const int index = (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
        slot = &node.Children[static_cast<size_t>(index)];
        ++level;
    }
}

void TColorQuantizer::Reduce()
{
    int level = FColorBits - 1;
    while (level > 0 && !FReducible[static_cast<size_t>(level)]) --level;
    TOctreeNode* node = FReducible[static_cast<size_t>(level)];
    if (!node) return;
    FReducible[static_cast<size_t>(level)] = node->NextReducible;
    int children = 0;
    for (auto& child : node->Children) {
        if (!child) continue;
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        child.reset();
        ++children;
    }
    node->Leaf = true;
    FLeafCount -= children - 1;
}

TGIFPalette TColorQuantizer::Colors() const
{
    TGIFPalette out;
    std::vector<const TOctreeNode*> stack;
    if (FTree) stack.push_back(FTree.get());
    while (!stack.empty()) {
        const TOctreeNode* n = stack.back();
        stack.pop_back();
        if (n->Leaf) {
            if (n->PixelCount == 0) out.push_back({0, 0, 0});
            else
                out.push_back({static_cast<uint8_t>(n->RedSum / n->PixelCount),
                               static_cast<uint8_t>(n->GreenSum / n->PixelCount),
                               static_cast<uint8_t>(n->BlueSum / n->PixelCount)});
            continue;
        }
        for (int i = 7; i >= 0; --i)
            if (n->Children[static_cast<size_t>(i)]) stack.push_back(n->Children[static_cast<size_t>(i)].get());
    }
    return out;
}

} // namespace vt::gif
