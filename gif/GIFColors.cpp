/*
 * Builds the fixed palettes, maps RGB colours to palette indices, dithers pixels and builds a
 * palette from pixels with an octree. TSlowColorLookup answers nearest-colour queries from tables
 * it fills only when needed: for each 16-step block of the RGB cube a narrowed candidate list, and
 * for each 4-step cell within it a table of 64 answers. Each ditherer wraps a TColorLookup. It
 * adjusts each colour by the error diffused to it, looks the colour up and spreads the difference
 * to pixels not yet visited; NextLine must be called between rows. The quantiser takes pixels
 * through AddColor or AddColors and merges leaves whenever their count exceeds the limit, and
 * Colors reads out the averaged leaves.
 */
#include "gif/GIFColors.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vt::gif {

TGIFPalette NetscapePalette()
{
    TGIFPalette p;
    // Six levels per channel in steps of 51, blue varying fastest, so entry r*36 + g*6 + b holds
    // (51r, 51g, 51b), the order TNetscapeColorLookup relies on.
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
    // Layout: 10 system colours, the 216-entry cube (226), greys up to 246, then the last 10
    // system colours, giving 256.
    TGIFPalette p(sys.begin(), sys.begin() + 10);
    for (const auto& c : NetscapePalette()) p.push_back(c);
    // Greys between the cube's steps fill the rest.
    for (int i = 1; p.size() < 246; ++i) {
        // Grey levels i*255/21, e.g. i = 1 gives 12 and i = 20 gives 242; the 20 greys from i = 1
        // to 20 bring the count to 246.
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

void TColorLookup::LookupRow(const uint32_t* pixels, uint8_t* indices, int n)
{
    // The colour written back by Lookup is discarded; only the index is kept.
    int r, g, b;
    for (int i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        indices[i] = static_cast<uint8_t>(Lookup((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, r, g, b));
    }
}

TSlowColorLookup::TSlowColorLookup(const TGIFPalette& palette)
    : TColorLookup(static_cast<int>(std::min<size_t>(palette.size(), 256)))
{
    // The palette is capped at 256 entries, so an index always fits the byte Entry carries.
    for (int i = 0; i < FColors; ++i) {
        const auto& c = palette[static_cast<size_t>(i)];
        FAll.push_back({c.Red, c.Green, c.Blue, static_cast<uint8_t>(i)});
    }
    // Both tables have one slot per 16-step block (16^3 = 4096), and 0 marks a block not yet
    // built.
    FBlocks.assign(4096, 0u);
    FBlockCells.assign(4096, 0u);
    FCandidates.reserve(size_t{1} << 14);
    FCells.reserve(64 * 256);
    // The first 64 cells and answers are reserved, so every offset handed out is at least 64 and 0
    // can mean "not built".
    FCells.assign(64, 0u);
    FAnswers.reserve(64 * 4096);
    FAnswers.assign(64, 0u);
}

namespace {

using TEntry = TSlowColorLookup::Entry;

// Entries of `from` that can be nearest to a colour of the cube lo .. lo + span, in their order,
// into `to`, padded to a multiple of four with the last, which changes no result; gives the
// count.
int Narrow(const TEntry* from, int count, const int lo[3], int span, TEntry* to)
{
    // An entry can be nearest to some colour of the cube only when its least distance to the
    // cube is within the greatest distance to it of some entry.
    int32_t least[260];
    // bound is the smallest, over all entries, of the squared distance to the cube's farthest
    // corner: every colour of the cube has some entry within it.
    int32_t bound = INT32_MAX;
    for (int i = 0; i < count; ++i) {
        const int32_t v[3] = {from[i].Red, from[i].Green, from[i].Blue};
        int32_t dmin = 0, dmax = 0;
        for (int c = 0; c < 3; ++c) {
            const int32_t below = lo[c] - v[c], above = v[c] - lo[c] - span;
            const int32_t out = std::max(std::max(below, above), 0);
            // Distance to the farthest face on this axis, e.g. span 15, lo 0, value 20: below =
            // -20, above = 5, so out = 5 (dmin adds 25) and far = 20 (dmax adds 400).
            const int32_t far = std::max(-below, span - v[c] + lo[c]);
            dmin += out * out;
            dmax += far * far;
        }
        least[i] = dmin;
        bound = std::min(bound, dmax);
    }
    // Entries with dmin equal to bound are kept as well, so ties still resolve to the lower index.
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (least[i] <= bound) to[n++] = from[i];
    // A padded copy has the same distance and index as the last entry, so the minimum is
    // unchanged; n stays at most 259, within the 260-entry buffers.
    while (n % 4) {
        to[n] = to[n - 1];
        ++n;
    }
    return n;
}

// Nearest of n entries (a multiple of four) to an in-cube colour. Each entry is taken as
// distance << 8 | index: the smallest value is the nearest entry, and of equal distances the
// first.
int NearestOf(const TEntry* e, int n, int red, int green, int blue)
{
#ifdef __SSE2__
    // Four entries at a time: channels widened to 16 bits, squared and summed in pairs.
    const __m128i colour = _mm_set_epi16(0, static_cast<short>(blue), static_cast<short>(green), static_cast<short>(red), 0,
                                         static_cast<short>(blue), static_cast<short>(green), static_cast<short>(red));
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128();
    __m128i best = _mm_set1_epi32(INT32_MAX);
    // Each Entry is four bytes with the index in the top byte, so one load takes four entries; the
    // mask clears the index before widening.
    for (int k = 0; k < n; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e + k));
        const __m128i rgb = _mm_and_si128(four, channels);
        const __m128i lo = _mm_sub_epi16(_mm_unpacklo_epi8(rgb, zero), colour);
        const __m128i hi = _mm_sub_epi16(_mm_unpackhi_epi8(rgb, zero), colour);
        const __m128i slo = _mm_madd_epi16(lo, lo), shi = _mm_madd_epi16(hi, hi);
        // madd gives dr²+dg² and db²+0 per entry; adding the upper half of each 64-bit lane puts
        // an entry's full distance in lanes 0 and 2, which the shuffle gathers into entry order.
        const __m128i dlo = _mm_add_epi32(slo, _mm_srli_epi64(slo, 32)), dhi = _mm_add_epi32(shi, _mm_srli_epi64(shi, 32));
        const __m128i dist =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(dlo), _mm_castsi128_ps(dhi), _MM_SHUFFLE(2, 0, 2, 0)));
        // The largest distance is 3*255² = 195075, so shifting it by 8 still fits a positive int32
        // and signed compares work.
        const __m128i key = _mm_or_si128(_mm_slli_epi32(dist, 8), _mm_srli_epi32(four, 24));
        const __m128i less = _mm_cmplt_epi32(key, best);
        best = _mm_or_si128(_mm_and_si128(less, key), _mm_andnot_si128(less, best));
    }
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), best);
    // Each lane holds the minimum of its own entries; the minimum over the lanes is the overall
    // winner.
    return std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3])) & 0xFF;
#else
    int best = INT32_MAX;
    for (int k = 0; k < n; ++k) {
        const int dr = e[k].Red - red, dg = e[k].Green - green, db = e[k].Blue - blue;
        best = std::min(best, (dr * dr + dg * dg + db * db) << 8 | e[k].Index);
    }
    return best & 0xFF;
#endif
}

} // namespace

uint32_t TSlowColorLookup::BuildCell(int red, int green, int blue)
{
    const int block = BlockOf(red, green, blue);
    // The block's 64 cell slots are allocated on first use.
    uint32_t first = FBlockCells[static_cast<size_t>(block)];
    if (first == 0) {
        first = static_cast<uint32_t>(FCells.size());
        FCells.resize(FCells.size() + 64, 0u);
        FBlockCells[static_cast<size_t>(block)] = first;
    }
    uint32_t blockList = FBlocks[static_cast<size_t>(block)];
    // The block's candidates are narrowed once from all entries and stored as offset << 9 | count,
    // so the count must stay below 512.
    if (blockList == 0) {
        TEntry list[260];
        const int lo[3] = {red & ~15, green & ~15, blue & ~15};
        const int n = Narrow(FAll.data(), FColors, lo, 15, list);
        blockList = static_cast<uint32_t>(FCandidates.size() << 9 | static_cast<size_t>(n));
        FCandidates.insert(FCandidates.end(), list, list + n);
        FBlocks[static_cast<size_t>(block)] = blockList;
    }
    TEntry list[260];
    // Each cell is narrowed further from its block's list, then all 64 of its colours are solved
    // at once.
    const int lo[3] = {red & ~3, green & ~3, blue & ~3};
    const int n = Narrow(FCandidates.data() + (blockList >> 9), static_cast<int>(blockList & 511), lo, 3, list);
    const uint32_t answers = static_cast<uint32_t>(FAnswers.size());
    FAnswers.resize(FAnswers.size() + 64);
    // Answer c is for offsets (c >> 4, (c >> 2) & 3, c & 3) from the cell's corner.
    for (int c = 0; c < 64; ++c)
        FAnswers[answers + static_cast<size_t>(c)] =
            static_cast<uint8_t>(NearestOf(list, n, lo[0] + (c >> 4), lo[1] + ((c >> 2) & 3), lo[2] + (c & 3)));
    // FCells and FAnswers may have moved during resize, so they are indexed afresh here rather
    // than through references taken earlier.
    FCells[first + CellOf(red, green, blue)] = answers;
    return answers;
}

int TSlowColorLookup::Nearest(int red, int green, int blue)
{
    // True only when all three channels are in 0..255; a negative value has high bits set as well.
    if (((red | green | blue) & ~0xFF) == 0) {
        const uint32_t first = FBlockCells[static_cast<size_t>(BlockOf(red, green, blue))];
        uint32_t answers = first ? FCells[first + CellOf(red, green, blue)] : 0u;
        if (answers == 0) answers = BuildCell(red, green, blue);
        return FAnswers[answers + ColourOf(red, green, blue)];
    }
    // Outside the cube: every entry.
    int bestDist = INT_MAX, best = 0;
    // A linear scan with a strict comparison, so of equal distances the lowest index wins, as in
    // NearestOf.
    for (int i = 0; i < FColors; ++i) {
        const auto& c = FAll[static_cast<size_t>(i)];
        const int dr = c.Red - red, dg = c.Green - green, db = c.Blue - blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

int TSlowColorLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    // With no colours there is nothing to search: index 0 and black are returned.
    if (FColors == 0) {
        r = g = b = 0;
        return 0;
    }
    const int best = Nearest(red, green, blue);
    const auto& c = FAll[static_cast<size_t>(best)];
    r = c.Red;
    g = c.Green;
    b = c.Blue;
    return best;
}

void TSlowColorLookup::LookupRow(const uint32_t* pixels, uint8_t* indices, int n)
{
    if (FColors == 0) {
        std::fill(indices, indices + n, uint8_t{0});
        return;
    }
    // The tables are read through locals, which only building a cell can move.
    const uint32_t* const blockCells = FBlockCells.data();
    // FBlockCells never changes size after construction, so only these two pointers need
    // reloading.
    const uint32_t* cells = FCells.data();
    const uint8_t* answers = FAnswers.data();
    for (int i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        const int red = static_cast<int>((p >> 16) & 0xFF), green = static_cast<int>((p >> 8) & 0xFF), blue = static_cast<int>(p & 0xFF);
        const uint32_t first = blockCells[BlockOf(red, green, blue)];
        uint32_t at = first ? cells[first + CellOf(red, green, blue)] : 0u;
        if (at == 0) {
            at = BuildCell(red, green, blue);
            cells = FCells.data();
            answers = FAnswers.data();
        }
        indices[i] = answers[at + ColourOf(red, green, blue)];
    }
}

int TNetscapeColorLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    // Each channel is rounded to one of six levels, e.g. red 48 gives (48+3)/51 = 1, so 51, while
    // 47 gives 0; 255 gives 5.
    const int ri = (red + 3) / 51, gi = (green + 3) / 51, bi = (blue + 3) / 51;
    r = ri * 51;
    g = gi * 51;
    b = bi * 51;
    return ri * 36 + gi * 6 + bi;
}

int TGrayScaleLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    // The weights 77, 150 and 29 sum to 256, so the grey stays in 0..255 for in-range input and
    // the grey level itself is the index.
    const int grey = (red * 77 + green * 150 + blue * 29) >> 8;
    r = g = b = grey;
    return grey;
}

int TMonochromeLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b)
{
    const int sum = red * 77 + green * 150 + blue * 29;
    // Weighted sums below the threshold map to index 0 and black; all others map to index 1 and
    // white.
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
    // The column is kept up to date even without diffusion, so subclasses and NextLine see the
    // same position.
    FColumn += FDirection;
    return index;
}

void TDitherEngine::NextLine()
{
    // Rows alternate direction: a right-to-left row starts at the last column.
    FDirection = -FDirection;
    FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup& lookup, std::vector<Tap> kernel, int divisor)
    : TDitherEngine(width, lookup), FKernel(std::move(kernel)), FDivisor(divisor), FRounding(divisor / 2)
{
    // The margin is the widest horizontal reach of a tap, so at + dx*direction stays inside each
    // padded row; the number of rows runs from the current one to the deepest tap.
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
    // at indexes the padded row, so column 0 sits at FMargin.
    const int at = FColumn + FMargin;
    int value[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        // Errors are stored scaled by the weights and divided only here, with half the divisor
        // added for rounding; clamping keeps the colour inside the cube for the lookup.
        value[c] += (FErrors[c][0][static_cast<size_t>(at)] + FRounding) / FDivisor;
        value[c] = std::clamp(value[c], 0, 255);
    }
    const int index = FLookup.Lookup(value[0], value[1], value[2], r, g, b);
    const int used[3] = {r, g, b};
    for (int c = 0; c < 3; ++c) {
        const int e = value[c] - used[c];
        if (e == 0) continue;
        // Horizontal offsets are mirrored on right-to-left rows, so error always goes ahead of the
        // scan.
        for (const auto& t : FKernel)
            FErrors[c][static_cast<size_t>(t.dy)][static_cast<size_t>(at + t.dx * FDirection)] += e * t.weight;
    }
    FColumn += FDirection;
    return index;
}

void TErrorDiffusionDitherer::NextLine()
{
    for (auto& channel : FErrors) {
        // The consumed current row is zeroed and rotated to the back, so each row moves up one and
        // a blank row becomes the farthest.
        std::fill(channel[0].begin(), channel[0].end(), 0);
        std::rotate(channel.begin(), channel.begin() + 1, channel.end());
    }
    TDitherEngine::NextLine();
}

// The weights 7+3+5+1 sum to 16, the divisor, so the whole error is passed on; the other kernels
// keep the same rule (Stucki 42, Sierra 32, JaJuNi 48, the 200 kernel here below, Burkes 32).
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
    // Room for the nodes of a full tree path per colour plus one merge step, so growth seldom
    // reallocates.
    FNodes.reserve(static_cast<size_t>(FMaxColors + 1) * static_cast<size_t>(FColorBits + 1) + 1);
    // One shortcut per group of colours sharing the top four bits of each channel, tagged with the
    // epoch it was recorded in.
    FShortcut.assign(4096, 0u);
}

int32_t TColorQuantizer::NewNode(int level)
{
    int32_t i;
    // Freed nodes are chained through NextReducible and are reset before reuse.
    if (FFree >= 0) {
        i = FFree;
        FFree = FNodes[static_cast<size_t>(i)].NextReducible;
        FNodes[static_cast<size_t>(i)] = TOctreeNode{};
    } else {
        i = static_cast<int32_t>(FNodes.size());
        FNodes.emplace_back();
    }
    TOctreeNode& node = FNodes[static_cast<size_t>(i)];
    // Nodes at the deepest level are leaves; any other node joins the front of its level's list of
    // nodes that can be merged.
    if (level == FColorBits) {
        node.Leaf = true;
        ++FLeafCount;
    } else {
        node.NextReducible = FReducible[static_cast<size_t>(level)];
        FReducible[static_cast<size_t>(level)] = i;
    }
    return i;
}

inline void TColorQuantizer::Insert(uint8_t red, uint8_t green, uint8_t blue)
{
    if (FTree < 0) FTree = NewNode(0);
    // The group key is the top four bits of red, green and blue, 12 bits in all.
    const size_t group = static_cast<size_t>((red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4));
    int32_t at = FTree;
    int level = 0;
    const uint64_t shortcut = FShortcut[group];
    // A shortcut from an older epoch may point at a freed node, so it is ignored; a valid one
    // resumes the descent at its stored node and level.
    const bool known = (shortcut >> 32) == FEpoch;
    if (known) {
        at = static_cast<int32_t>((shortcut & 0xFFFFFFFFu) >> 4);
        level = static_cast<int>(shortcut & 15);
    }
    const int shortcutLevel = std::min(kShortcutLevel, FColorBits);
    for (;; ++level) {
        TOctreeNode& node = FNodes[static_cast<size_t>(at)];
        // The shortcut packs epoch << 32 | node << 4 | level, so the level must fit four bits; it
        // is recorded at the shortcut level or at a leaf reached above it.
        if (!known && (level == shortcutLevel || (node.Leaf && level < shortcutLevel)))
            FShortcut[group] = uint64_t{FEpoch} << 32 | static_cast<uint32_t>(at) << 4 | static_cast<uint32_t>(level);
        if (node.Leaf) {
            ++node.PixelCount;
            node.RedSum += red;
            node.GreenSum += green;
            node.BlueSum += blue;
            break;
        }
        // Level L picks the child from bit 7-L of each channel, with red as the high bit of the
        // index.
        const int shift = 7 - level;
        const size_t index = static_cast<size_t>((((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1));
        int32_t next = node.Children[index];
        if (next < 0) {
            next = NewNode(level + 1); // may move the pool
            FNodes[static_cast<size_t>(at)].Children[index] = next;
        }
        at = next;
    }
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue)
{
    // Leaves are merged right after each insertion, so the count never exceeds FMaxColors by more
    // than one new leaf.
    Insert(red, green, blue);
    while (FLeafCount > FMaxColors) Reduce();
}

void TColorQuantizer::AddColors(const uint32_t* pixels, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t p = pixels[i];
        Insert(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p));
        while (FLeafCount > FMaxColors) Reduce();
    }
}

void TColorQuantizer::Reduce()
{
    // The deepest level with a mergeable node is chosen; level 0 is checked through the at < 0
    // test below.
    int level = FColorBits - 1;
    while (level > 0 && FReducible[static_cast<size_t>(level)] < 0) --level;
    const int32_t at = FReducible[static_cast<size_t>(level)];
    if (at < 0) return;
    // Merging at level L frees level L+1 nodes; only when L is below the shortcut level can a
    // shortcut point at one.
    if (level < kShortcutLevel) ++FEpoch; // frees nodes a shortcut may hold
    TOctreeNode& node = FNodes[static_cast<size_t>(at)];
    FReducible[static_cast<size_t>(level)] = node.NextReducible;
    // The children are leaves: a deeper node that is not would still be on a deeper list.
    int children = 0;
    for (auto& child : node.Children) {
        if (child < 0) continue;
        TOctreeNode& leaf = FNodes[static_cast<size_t>(child)];
        node.PixelCount += leaf.PixelCount;
        node.RedSum += leaf.RedSum;
        node.GreenSum += leaf.GreenSum;
        node.BlueSum += leaf.BlueSum;
        leaf.NextReducible = FFree;
        FFree = child;
        child = -1;
        ++children;
    }
    node.Leaf = true;
    // k children become one leaf, e.g. three children lower the count by two.
    FLeafCount -= children - 1;
}

TGIFPalette TColorQuantizer::Colors() const
{
    TGIFPalette out;
    std::vector<int32_t> stack;
    if (FTree >= 0) stack.push_back(FTree);
    while (!stack.empty()) {
        const TOctreeNode& n = FNodes[static_cast<size_t>(stack.back())];
        stack.pop_back();
        if (n.Leaf) {
            // A leaf that never received a pixel becomes black rather than dividing by zero.
            if (n.PixelCount == 0) out.push_back({0, 0, 0});
            else
                out.push_back({static_cast<uint8_t>(n.RedSum / n.PixelCount),
                               static_cast<uint8_t>(n.GreenSum / n.PixelCount),
                               static_cast<uint8_t>(n.BlueSum / n.PixelCount)});
            continue;
        }
        // Children are pushed in reverse order, so they are popped and emitted in child-index
        // order.
        for (int i = 7; i >= 0; --i)
            if (n.Children[static_cast<size_t>(i)] >= 0) stack.push_back(n.Children[static_cast<size_t>(i)]);
    }
    return out;
}

} // namespace vt::gif
