#pragma once
// Turns any bitmap into an 8-bit palette bitmap (Format_Indexed8, colour table padded to 256
// opaque entries) with the chosen palette, colour lookup and ditherer.
#include <QImage>

#include "gif/GIFColors.h"

namespace vt::gif {

// Method rmNone returns a Format_RGB32 copy. An unknown method or dither mode raises
// GIFException; reduction bits are limited to 1..8; an empty custom palette gives a null image.
QImage ReduceColors(const QImage& bitmap, int method, int ditherMode, int reductionBits,
                    const TGIFPalette& customPalette = {});

// Octree palette of the bitmap's colours. With Windows colours the palette has 256 entries:
// the 20 system colours at both ends and at most 236 quantised colours from entry 10.
TGIFPalette CreateOptimizedPalette(const QImage& bitmap, int colors, int colorBits, bool windowsColors);

// Colour table of an indexed bitmap: the palette's entries, then opaque black up to 256.
QList<QRgb> PaddedColorTable(const TGIFPalette& palette);

} // namespace vt::gif
