/*
 * Turns a bitmap into an 8-bit indexed image. ReduceColors chooses a fixed or computed palette by
 * method, pairs it with a colour lookup (specialised ones for monochrome, grey scale and Netscape,
 * otherwise a general search of the palette), and maps each row either pixel by pixel or through a
 * ditherer that walks the rows in alternating directions. CreateOptimizedPalette feeds every pixel
 * to a quantiser; for the Windows variant it frames the result with the 20 system colours.
 * PaddedColorTable builds the 256-entry Qt colour table that every result carries.
 */
#include "gif/GIFReduce.h"

#include <algorithm>

namespace vt::gif {

QList<QRgb> PaddedColorTable(const TGIFPalette& palette)
{
    QList<QRgb> table;
    table.reserve(256);
    // Palette entries past 256 are dropped.
    for (size_t i = 0; i < palette.size() && i < 256; ++i)
        table.push_back(qRgb(palette[i].Red, palette[i].Green, palette[i].Blue));
    while (table.size() < 256) table.push_back(qRgb(0, 0, 0));
    return table;
}

TGIFPalette CreateOptimizedPalette(const QImage& bitmap, int colors, int colorBits, bool windowsColors)
{
    const QImage src = bitmap.convertToFormat(QImage::Format_RGB32);
    // With Windows colours the count is always 236, whatever was asked for; otherwise it is held
    // to 1..256.
    const int maxColors = windowsColors ? 236 : std::clamp(colors, 1, 256);
    TColorQuantizer quantizer(maxColors, colorBits);
    for (int y = 0; y < src.height(); ++y)
        quantizer.AddColors(reinterpret_cast<const uint32_t*>(src.constScanLine(y)), src.width());
    TGIFPalette found = quantizer.Colors();
    if (!windowsColors) {
        // Trims, or pads with default colours, to exactly maxColors entries.
        found.resize(static_cast<size_t>(maxColors));
        return found;
    }
    const TGIFPalette sys = Windows20Palette();
    TGIFPalette out(256);
    // The first ten system colours go to entries 0..9 and the rest to 246 onwards. Entries 10..245
    // take the quantised colours, and any slots those leave unfilled stay at their default.
    std::copy(sys.begin(), sys.begin() + 10, out.begin());
    std::copy(sys.begin() + 10, sys.end(), out.begin() + 246);
    for (size_t i = 0; i < found.size() && i < 236; ++i) out[10 + i] = found[i];
    return out;
}

QImage ReduceColors(const QImage& bitmap, int method, int ditherMode, int reductionBits,
                    const TGIFPalette& customPalette)
{
    // rmNone returns before any check, so its dither mode and bits are not validated.
    if (method == rmNone) return bitmap.convertToFormat(QImage::Format_RGB32);
    if (method < rmNone || method > rmPalette) GIFError("Invalid color reduction");
    if (ditherMode < dmNearest || ditherMode > dmBurkes) GIFError("Invalid dither mode");
    // For example, 0 bits become 1 and 12 become 8.
    reductionBits = std::clamp(reductionBits, 1, 8);
    if (bitmap.isNull()) return {};
    const QImage src = bitmap.convertToFormat(QImage::Format_RGB32);

    TGIFPalette palette;
    std::unique_ptr<TColorLookup> lookup;
    switch (method) {
    case rmWindows20: palette = Windows20Palette(); break;
    case rmHalftone: palette = HalftonePalette(); break;
    case rmWindowsGray: palette = WindowsGrayPalette(); break;
    case rmMonochrome:
        palette = {{0, 0, 0}, {255, 255, 255}};
        lookup = std::make_unique<TMonochromeLookup>();
        break;
    case rmGrayScale:
        for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
        lookup = std::make_unique<TGrayScaleLookup>();
        break;
    case rmNetscape:
        palette = NetscapePalette();
        lookup = std::make_unique<TNetscapeColorLookup>();
        break;
    // The asked colour count is a power of two of the bits; for example, 5 bits ask for 32
    // colours.
    case rmQuantize: palette = CreateOptimizedPalette(src, 1 << reductionBits, 8, false); break;
    case rmQuantizeWindows: palette = CreateOptimizedPalette(src, 236, 8, true); break;
    case rmPalette: palette = customPalette; break;
    }
    // Only an empty custom palette can reach this, and it gives a null image.
    if (palette.empty()) return {};
    if (palette.size() > 256) palette.resize(256);
    // Methods without a lookup of their own search the palette for the nearest entry.
    if (!lookup) lookup = std::make_unique<TSlowColorLookup>(palette);

    QImage result(src.size(), QImage::Format_Indexed8);
    result.setColorTable(PaddedColorTable(palette));
    const int width = src.width();
    if (ditherMode == dmNearest) {
        // Without diffusion every pixel maps on its own, so the walking order cannot matter.
        for (int y = 0; y < src.height(); ++y)
            lookup->LookupRow(reinterpret_cast<const uint32_t*>(src.constScanLine(y)), result.scanLine(y), width);
        return result;
    }
    // Diffusion ditherers carry error between neighbouring pixels, so they need the row width and
    // see the pixels in their walking order.
    auto ditherer = CreateDitherer(ditherMode, src.width(), *lookup);
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        uchar* out = result.scanLine(y);
        // Rows are walked left to right and right to left in turn.
        int x = ditherer->Column();
        const int step = ditherer->Direction();
        for (int i = 0; i < width; ++i, x += step) {
            int r, g, b;
            out[x] = static_cast<uchar>(ditherer->Dither(qRed(in[x]), qGreen(in[x]), qBlue(in[x]), r, g, b));
        }
        // Moves the ditherer to the next row, which sets the next row's Column and Direction.
        ditherer->NextLine();
    }
    return result;
}

} // namespace vt::gif
