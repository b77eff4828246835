// The GIF picture class: load, save, render, draw, palette and clipboard.
#include "gif/GIFImage.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <array>

#include "gif/GIFCoder.h"
#include "gif/GIFFile.h"
#include "gif/GIFPainter.h"
#include "gif/GIFReduce.h"

namespace vt::gif {

// One shared set of defaults, created on first call; every new picture copies its drawing and
// reduction settings from it in the constructor.
TGIFDefaults& GIFDefaults()
{
    static TGIFDefaults d;
    return d;
}

// A screen depth below 9 bits (an 8-bit, palette-based display) sets PaletteDisplay; without a
// QGuiApplication or primary screen the previous value stays.
void RegisterGIFFormat()
{
    auto& d = GIFDefaults();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* screen = app->primaryScreen()) d.PaletteDisplay = screen->depth() < 9;
    // Runs even when no screen was found, so DoAutoDither then copies whatever PaletteDisplay
    // already held.
    d.DoAutoDither = d.PaletteDisplay;
}

namespace {

// Per-block render cache: the indexed bitmap and its transparency mask. maskBuilt is kept apart
// because a null mask is itself a cached answer, meaning no transparent pixels.
struct QtBitmapCache : TGIFBitmapCache {
    QImage bitmap;
    QImage mask;
    bool maskBuilt = false;
};

// Creates the cache on a block's first use; the static_cast relies on every cache of a block being
// created here.
QtBitmapCache& CacheOf(TGIFSubImage& block)
{
    auto& c = block.Cache();
    if (!c) c = std::make_unique<QtBitmapCache>();
    return static_cast<QtBitmapCache&>(*c);
}

QList<QRgb> ToRgbList(const TGIFColorMap& map)
{
    QList<QRgb> out;
    for (const auto& c : map.Entries()) out.push_back(qRgb(c.Red, c.Green, c.Blue));
    return out;
}

// Forces every entry opaque, cuts the table to 256 entries and pads it with black to exactly 256,
// so any index byte 0..255 of an Indexed8 image has a colour.
QList<QRgb> Padded(QList<QRgb> table)
{
    if (table.size() > 256) table.resize(256);
    for (auto& c : table) c = qRgb(qRed(c), qGreen(c), qBlue(c));
    while (table.size() < 256) table.push_back(qRgb(0, 0, 0));
    return table;
}

// The product is taken in 64 bits, so for example 70000 x 70000 = 4.9e9 is compared against
// kGIFMaxPixels without wrapping.
void CheckSize(int64_t w, int64_t h)
{
    if (w < 0 || h < 0 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kGIFMaxPixels)
        GIFError("Invalid image dimensions");
}

} // namespace

// ---- block from bitmap ----

static void AddTransparency(TGIFSubImage& block, const QImage& alphaSource)
{
    // ARGB32 makes every scan line readable as QRgb whatever the caller's format; pixels with
    // alpha below 128 count as transparent.
    const QImage src = alphaSource.convertToFormat(QImage::Format_ARGB32);
    auto masked = [&](int x, int y) { return qAlpha(reinterpret_cast<const QRgb*>(src.constScanLine(y))[x]) < 128; };
    // An opaque bitmap of an alpha format (a rendered page) is taken as it is: its table stays
    // as reduced and unsorted.
    bool anyMasked = false;
    for (int y = 0; y < block.Height() && !anyMasked; ++y)
        for (int x = 0; x < block.Width() && !anyMasked; ++x) anyMasked = masked(x, y);
    // A bitmap with an alpha format but no masked pixel returns here and gets no transparent
    // entry.
    if (!anyMasked) return;
    block.ColorMap().Optimize();
    auto& map = block.ColorMap();
    // An empty table, or one already holding 256 entries, has no room for a transparent index, so
    // transparency is dropped.
    if (map.Count() == 0 || map.Count() >= 256) return;
    // A black entry is appended for transparency, and every masked pixel is rewritten to its
    // index.
    const int index = map.Add({0, 0, 0});
    bool any = false;
    for (int y = 0; y < block.Height(); ++y) {
        for (int x = 0; x < block.Width(); ++x)
            if (masked(x, y)) {
                block.Data()[static_cast<size_t>(y) * block.Width() + x] = static_cast<uint8_t>(index);
                any = true;
            }
    }
    // When no pixel was rewritten, the added entry is deleted again, so the table does not grow
    // for nothing.
    if (!any) {
        map.Delete(index);
        return;
    }
    auto gce = std::make_unique<TGIFGraphicControlExtension>(&block);
    // raw keeps a pointer to the extension after its ownership moves into the block's extension
    // list, so the index and flag can still be set.
    auto* raw = gce.get();
    block.Extensions().Add(std::move(gce));
    raw->SetTransparentColorIndex(index);
    raw->SetTransparent(true);
}

// Clears the block, then fills it from the bitmap: Indexed8 is used as it is, mono formats are
// widened to Indexed8, and any other format goes through ReduceColors with the given settings.
void AssignSubImage(TGIFSubImage& block, const QImage& bitmap, int colorReduction, int ditherMode, int reductionBits,
                    const std::function<void(int)>& progress)
{
    block.Clear();
    if (bitmap.isNull()) return;
    CheckSize(bitmap.width(), bitmap.height());
    QImage src;
    const auto fmt = bitmap.format();
    if (fmt == QImage::Format_Indexed8) src = bitmap;
    else if (fmt == QImage::Format_Mono || fmt == QImage::Format_MonoLSB) src = bitmap.convertToFormat(QImage::Format_Indexed8);
    else src = ReduceColors(bitmap, colorReduction, ditherMode, reductionBits);
    // A null result leaves the block cleared and without size.
    if (src.isNull()) return;
    block.SetSize(src.width(), src.height());
    if (progress) progress(0);
    const int w = src.width(), h = src.height();
    uint8_t* out = block.Data().data();
    if (src.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = src.colorTable();
        std::vector<uint32_t> entries;
        // The colour table is imported as 0xRRGGBB values, with the alpha byte masked off.
        for (QRgb c : table) entries.push_back(c & 0xFFFFFF);
        block.ColorMap().ImportColorTable(entries.data(), static_cast<int>(entries.size()));
        for (int y = 0; y < h; ++y) {
            // Copies w bytes per row, skipping the scan line's padding, since the block's data has
            // no padding between rows.
            std::copy_n(src.constScanLine(y), w, out + static_cast<size_t>(y) * w);
            // Progress is reported on every 32nd row; for h = 100 that gives 0, 32, 64 and 96, and
            // 100 follows after the loop.
            if (progress && y % 32 == 0) progress(y * 100 / h);
        }
    } else {
        // Any other result is converted to RGB32, and each distinct colour gets a table entry
        // through AddUnique.
        const QImage rgb = src.convertToFormat(QImage::Format_RGB32);
        // The last 8 distinct colours, replaced in turn.
        std::array<QRgb, 8> cacheColor{};
        std::array<int, 8> cacheIndex{};
        // -1 marks an empty slot; without it the zero-filled colour array would match black before
        // black was ever added.
        cacheIndex.fill(-1);
        int cacheNext = 0;
        auto& map = block.ColorMap();
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = line[x] & 0xFFFFFF;
                int index = -1;
                for (int i = 0; i < 8; ++i)
                    if (cacheIndex[static_cast<size_t>(i)] >= 0 && cacheColor[static_cast<size_t>(i)] == c) {
                        index = cacheIndex[static_cast<size_t>(i)];
                        break;
                    }
                if (index < 0) {
                    index = map.AddUnique({static_cast<uint8_t>(qRed(c)), static_cast<uint8_t>(qGreen(c)),
                                           static_cast<uint8_t>(qBlue(c))});
                    cacheColor[static_cast<size_t>(cacheNext)] = c;
                    cacheIndex[static_cast<size_t>(cacheNext)] = index;
                    // Round-robin replacement: after slot 7 the next new colour overwrites slot 0,
                    // the oldest insertion, whether or not it was recently hit.
                    cacheNext = (cacheNext + 1) % 8;
                }
                out[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(index);
            }
            if (progress && y % 32 == 0) progress(y * 100 / h);
        }
    }
    if (progress) progress(100);
    // Alpha is read from the caller's bitmap, not from src, whose format may no longer carry it.
    if (bitmap.hasAlphaChannel()) AddTransparency(block, bitmap);
}

// ---- picture ----

TGIFImage::TGIFImage()
    : FImages(std::make_unique<TGIFImageList>(this)), FHeader(std::make_unique<TGIFHeader>(this))
{
    // Copies the shared defaults, then Clear builds the empty header and frame list and sets the
    // pixel budget.
    const auto& d = GIFDefaults();
    DrawOptions = d.DrawOptions;
    ColorReduction = d.ColorReduction;
    ReductionBits = d.ReductionBits;
    DitherMode = d.DitherMode;
    FCompression = d.Compression;
    ThreadPriority = d.ThreadPriority;
    AnimationSpeed = d.AnimationSpeed;
    Clear();
}

TGIFImage::~TGIFImage()
{
    // Painters are detached and stopped before the frames they draw are cleared.
    StopPainters();
    FImages->Clear();
}

// Each event is raised only when a handler is set.
void TGIFImage::Warning(TGIFSeverity severity, const std::string& message)
{
    if (OnWarning) OnWarning(*this, severity, message);
}

void TGIFImage::Progress(TProgressStage stage, int percent, const std::string& text)
{
    if (OnProgress) OnProgress(*this, stage, percent, text);
}

void TGIFImage::Changed()
{
    if (OnChange) OnChange(*this);
}

// Drops the cached palette and bitmap, so the next GetPalette or GetBitmap builds them again.
void TGIFImage::PaletteModified()
{
    FPaletteModified = true;
    FPalette.clear();
    FreeBitmap();
}

void TGIFImage::Clear()
{
    // Painters are stopped first, so none keeps drawing frames that are about to go.
    StopPainters();
    FreeBitmap();
    FImages->Clear();
    FHeader->Clear();
    FPalette.clear();
    // Each load starts again with the full kGIFMaxLoadPixels budget.
    PixelBudget = kGIFMaxLoadPixels;
}

// Rejects a width that would cut off a frame, e.g. a frame with Left 10 and Width 50 needs w >=
// 60. An unchanged width returns before Changed, so no event fires.
void TGIFImage::SetWidth(int w)
{
    // A GIF states its size in 16 bits; a larger one would be written wrapped.
    if (w < 0 || w > 65535) GIFError("Invalid image dimensions");
    for (int i = 0; i < FImages->Count(); ++i)
        if ((*FImages)[i].Left() + (*FImages)[i].Width() > w) GIFError("Image width too small for contained frames");
    if (w == Width()) return;
    FHeader->SetWidth(w);
    FreeBitmap();
    Changed();
}

void TGIFImage::SetHeight(int h)
{
    if (h < 0 || h > 65535) GIFError("Invalid image dimensions");
    for (int i = 0; i < FImages->Count(); ++i)
        if ((*FImages)[i].Top() + (*FImages)[i].Height() > h) GIFError("Image height too small for contained frames");
    if (h == Height()) return;
    FHeader->SetHeight(h);
    FreeBitmap();
    Changed();
}

// Grows the logical screen to cover every frame's right and bottom edge, never shrinks it, and
// clamps it to the 16-bit limit.
void TGIFImage::WidenScreen()
{
    int w = FHeader->Width(), h = FHeader->Height();
    for (int i = 0; i < FImages->Count(); ++i) {
        const auto& b = (*FImages)[i];
        w = std::max(w, b.Left() + b.Width());
        h = std::max(h, b.Top() + b.Height());
    }
    FHeader->SetWidth(std::min(w, 65535));
    FHeader->SetHeight(std::min(h, 65535));
}

// Clears, then reads header, frames and trailer in file order. On failure, the frames read so far
// are kept, the screen is widened to them, psEnding is reported with 0 and the exception is
// rethrown, so Changed fires only after a successful load.
void TGIFImage::LoadFromStream(TGIFStream& s)
{
    Progress(psStarting, 0, "Loading...");
    bool ok = false;
    try {
        Clear();
        FHeader->LoadFromStream(s);
        FImages->LoadFromStream(s, this);
        WidenScreen();
        TGIFTrailer trailer(this);
        trailer.LoadFromStream(s);
        // With CreateBitmapOnLoad, each frame is rendered now instead of on first draw.
        if (GIFDefaults().CreateBitmapOnLoad)
            for (int i = 0; i < FImages->Count(); ++i) BlockBitmap((*FImages)[i]);
        ok = true;
    } catch (...) {
        WidenScreen();
        Progress(psEnding, 0, "Loading...");
        throw;
    }
    Progress(psEnding, ok ? 100 : 0, "Loading...");
    Changed();
}

void TGIFImage::LoadFromBytes(const std::vector<uint8_t>& bytes)
{
    TGIFStream s(bytes);
    LoadFromStream(s);
}

void TGIFImage::LoadFromFile(const std::string& fileName)
{
    TGIFStream s(ReadWholeFile(fileName));
    LoadFromStream(s);
}

// The SaveBitsScope object lives for the whole write. Progress is reported per frame: with n = 4
// it reads 25, 50, 75 and 100, and with n = 0 the loop and its division never run.
void TGIFImage::SaveToStream(TGIFStream& s)
{
    Progress(psStarting, 0, "Saving...");
    if (Width() > 65535 || Height() > 65535) GIFError("Invalid image dimensions");
    const SaveBitsScope bits(*this);
    FHeader->SaveToStream(s);
    const int n = FImages->Count();
    for (int i = 0; i < n; ++i) {
        (*FImages)[i].SaveToStream(s);
        Progress(psRunning, (i + 1) * 100 / n, "Saving...");
    }
    TGIFTrailer(this).SaveToStream(s);
    Progress(psEnding, 100, "Saving...");
}

std::vector<uint8_t> TGIFImage::SaveToBytes()
{
    TGIFStream s;
    SaveToStream(s);
    // The stream's buffer is moved out rather than copied.
    return std::move(s.Bytes());
}

// The whole file is built in memory first, so a failed encode never touches the target file.
void TGIFImage::SaveToFile(const std::string& fileName) { WriteFileAtomic(fileName, SaveToBytes()); }

// Assigning a picture to itself does nothing, and null clears this picture and signals a change.
// Otherwise header, options, paint events and a deep copy of each frame are taken from the source.
void TGIFImage::Assign(const TGIFImage* source)
{
    if (source == this) return;
    if (!source) {
        Clear();
        Changed();
        return;
    }
    Clear();
    // The source's events serve while copying; this picture's own come back afterwards, also
    // when the copy fails.
    struct Restore {
        TGIFImage& image;
        TProgressEvent progress;
        TWarningEvent warning;
        ~Restore()
        {
            image.OnProgress = std::move(progress);
            image.OnWarning = std::move(warning);
        }
    } restore{*this, std::move(OnProgress), std::move(OnWarning)};
    OnProgress = source->OnProgress;
    OnWarning = source->OnWarning;
    Progress(psStarting, 0, "Copying...");
    FHeader->Assign(*source->FHeader);
    ThreadPriority = source->ThreadPriority;
    BackgroundColor = source->BackgroundColor;
    DrawOptions = source->DrawOptions;
    ColorReduction = source->ColorReduction;
    DitherMode = source->DitherMode;
    DrawFrame = source->DrawFrame;
    OnStartPaint = source->OnStartPaint;
    OnPaint = source->OnPaint;
    OnAfterPaint = source->OnAfterPaint;
    OnLoop = source->OnLoop;
    OnEndPaint = source->OnEndPaint;
    const int n = source->FImages->Count();
    for (int i = 0; i < n; ++i) {
        auto block = std::make_unique<TGIFSubImage>(this);
        block->Assign((*source->FImages)[i]);
        FImages->Add(std::move(block));
        // Progress per copied frame: with n = 2 it reads 50, then 100.
        Progress(psRunning, (i + 1) * 100 / n, "Copying...");
    }
    // Widens the copied header to the copied frames in case it is smaller than they are.
    WidenScreen();
    Progress(psEnding, 100, "Copying...");
    Changed();
}

void TGIFImage::Assign(const QImage& bitmap)
{
    Clear();
    Add(bitmap);
}

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> block)
{
    // A null block is rejected before the cached bitmap is freed.
    if (!block) GIFError("Object type not supported for operation");
    FreeBitmap();
    // Only the new block can widen the screen: adding many stays linear.
    const int right = block->Left() + block->Width(), bottom = block->Top() + block->Height();
    const int index = FImages->Add(std::move(block));
    FHeader->SetWidth(std::min(std::max(FHeader->Width(), right), 65535));
    FHeader->SetHeight(std::min(std::max(FHeader->Height(), bottom), 65535));
    Changed();
    return index;
}

// Converts the bitmap with this picture's ColorReduction, DitherMode and ReductionBits, forwarding
// AssignSubImage's percentages as psRunning progress.
int TGIFImage::Add(const QImage& bitmap)
{
    auto block = std::make_unique<TGIFSubImage>(this);
    Progress(psStarting, 0, "Converting...");
    AssignSubImage(*block, bitmap, ColorReduction, DitherMode, ReductionBits,
                   [this](int percent) { Progress(psRunning, percent, "Converting..."); });
    Progress(psEnding, 100, "Converting...");
    return Add(std::move(block));
}

bool TGIFImage::WebPaletteApplies() const
{
    // True when doWebPalette is set and either doWebPaletteAuto is clear or the display is
    // palette-based.
    return (DrawOptions & doWebPalette) && (!(DrawOptions & doWebPaletteAuto) || GIFDefaults().PaletteDisplay);
}

QList<QRgb> TGIFImage::BlockPalette(TGIFSubImage& block)
{
    if (WebPaletteApplies()) return PaddedColorTable(NetscapePalette());
    if (block.ColorMap().Count() > 0) return ToRgbList(block.ColorMap());
    // A block without a table of its own uses the palette set on the picture, else the global
    // table; never the cached bitmap's, which may come from another block's local table.
    if (!FPalette.isEmpty()) return FPalette;
    if (FHeader->ColorMap().Count() > 0) return ToRgbList(FHeader->ColorMap());
    // GetPalette may come back here for the first frame; if that frame also has no table and no
    // palette is set, its re-entry guard raises GIFError instead of recursing.
    return GetPalette();
}

// Renders a frame once into an Indexed8 bitmap and caches it. A frame of zero width or height
// returns the null cached image.
const QImage& TGIFImage::BlockBitmap(TGIFSubImage& block)
{
    auto& cache = CacheOf(block);
    if (!cache.bitmap.isNull() || block.Width() == 0 || block.Height() == 0) return cache.bitmap;
    const int w = block.Width(), h = block.Height();
    CheckSize(w, h);
    Progress(psStarting, 0, "Rendering...");
    QImage bitmap(w, h, QImage::Format_Indexed8);
    // When the data does not hold exactly w * h indices, every pixel is taken as index 0.
    const bool hasData = block.Data().size() == static_cast<size_t>(w) * static_cast<size_t>(h);
    // With the web palette, the frame's colours are dithered onto the 216 web colours with
    // Floyd-Steinberg instead of copying indices.
    if (WebPaletteApplies()) {
        bitmap.setColorTable(PaddedColorTable(NetscapePalette()));
        // Padded to 256 entries, so any index byte in the data reads a defined colour.
        QList<QRgb> colors = Padded(block.ColorMap().Count() > 0 ? ToRgbList(block.ColorMap()) : GetPalette());
        TNetscapeColorLookup lookup;
        TFloydSteinbergDitherer ditherer(w, lookup);
        for (int y = 0; y < h; ++y) {
            uchar* line = bitmap.scanLine(y);
            // x starts at the ditherer's column and moves by its direction, so pixels are written
            // in the serpentine order in which the ditherer spreads its error.
            int x = ditherer.Column();
            const int step = ditherer.Direction();
            for (int i = 0; i < w; ++i, x += step) {
                const QRgb c = colors[hasData ? block.Pixel(x, y) : 0];
                // The matched channels returned through r, g and b are not used here; only the
                // index is stored.
                int r, g, b;
                line[x] = static_cast<uchar>(ditherer.Dither(qRed(c), qGreen(c), qBlue(c), r, g, b));
            }
            ditherer.NextLine();
            if (y % 32 == 0) Progress(psRunning, y * 100 / h, "Rendering...");
        }
    } else {
        // Indices are copied as they are, under the palette BlockPalette picks, padded to 256.
        bitmap.setColorTable(Padded(BlockPalette(block)));
        for (int y = 0; y < h; ++y) {
            if (hasData) std::copy_n(block.Data().data() + static_cast<size_t>(y) * w, w, bitmap.scanLine(y));
            else std::fill_n(bitmap.scanLine(y), w, 0);
            if (y % 32 == 0) Progress(psRunning, y * 100 / h, "Rendering...");
        }
    }
    cache.bitmap = std::move(bitmap);
    Progress(psEnding, 100, "Rendering...");
    return cache.bitmap;
}

// Builds the transparency mask once. maskBuilt is set before any early return, so a frame without
// a transparent index, or without a pixel using it, caches a null mask.
const QImage& TGIFImage::BlockMask(TGIFSubImage& block)
{
    auto& cache = CacheOf(block);
    if (cache.maskBuilt) return cache.mask;
    cache.maskBuilt = true;
    cache.mask = QImage();
    const int t = block.TransparentIndex();
    if (t < 0 || block.Empty()) return cache.mask;
    QImage mask(block.Width(), block.Height(), QImage::Format_Mono);
    // Bit 1 marks a transparent pixel; the table only gives the bits a defined colour.
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);
    bool any = false;
    for (int y = 0; y < block.Height(); ++y)
        for (int x = 0; x < block.Width(); ++x)
            if (block.Pixel(x, y) == t) {
                mask.setPixel(x, y, 1);
                any = true;
            }
    // The mask is kept only when some pixel matched, so callers test isNull before using it.
    if (any) cache.mask = std::move(mask);
    return cache.mask;
}

// Returns the first frame as a bitmap, cached in FBitmap. A frame covering the whole screen is
// copied as its indexed bitmap; otherwise it is drawn at its offset onto a white RGB32 canvas of
// screen size, scaled 1:1 because rect equals the screen.
const QImage* TGIFImage::GetBitmap()
{
    if (Empty()) return nullptr;
    if (FBitmap) return FBitmap.get();
    auto& block = (*FImages)[0];
    if (block.Width() == Width() && block.Height() == Height()) {
        FBitmap = std::make_unique<QImage>(BlockBitmap(block));
        return FBitmap.get();
    }
    CheckSize(Width(), Height());
    auto bitmap = std::make_unique<QImage>(Width(), Height(), QImage::Format_RGB32);
    bitmap->fill(Qt::white);
    // QImage is null when the allocation fails; the null result is then cached as it is.
    if (!bitmap->isNull()) {
        QPainter p(bitmap.get());
        DrawBlock(block, p, QRect(0, 0, Width(), Height()), false, false);
    }
    FBitmap = std::move(bitmap);
    return FBitmap.get();
}

void TGIFImage::AssignTo(QImage& dest)
{
    const QImage* b = GetBitmap();
    // An empty picture yields a null image.
    dest = b ? *b : QImage();
}

QList<QRgb> TGIFImage::GetPalette()
{
    // A call that re-enters GetPalette through BlockPalette fails here instead of recursing
    // without end.
    if (FPaletteLookup) GIFError("No global or local color table defined");
    FPaletteLookup = true;
    struct Reset {
        bool& f;
        // Clears the guard on every exit, including a throw from GIFError.
        ~Reset() { f = false; }
    } reset{FPaletteLookup};
    // Lookup order: the cached indexed bitmap's table, the set palette, the web palette, the
    // global table, then the first frame's palette. The web and global results are kept in
    // FPalette for later calls.
    if (FBitmap && FBitmap->format() == QImage::Format_Indexed8) return FBitmap->colorTable();
    if (!FPalette.isEmpty()) return FPalette;
    if (WebPaletteApplies()) return FPalette = PaddedColorTable(NetscapePalette());
    if (FHeader->ColorMap().Count() > 0) return FPalette = ToRgbList(FHeader->ColorMap());
    if (FImages->Count() > 0) return BlockPalette((*FImages)[0]);
    GIFError("No global or local color table defined");
}

void TGIFImage::SetPalette(const QList<QRgb>& palette)
{
    // Compared before FreeBitmap discards the cached table; Changed fires only when the palette
    // differs or no bitmap was cached.
    const bool differs = !FBitmap || FBitmap->colorTable() != palette;
    FPalette = palette;
    FreeBitmap();
    FPaletteModified = true;
    if (differs) Changed();
}

// Draws one frame into rect, scaled by the ratio of rect to the logical screen. With a transparent
// frame, masked pixels are set to fully transparent black in an ARGB32 copy.
void TGIFImage::DrawBlock(TGIFSubImage& block, QPainter& canvas, const QRect& rect, bool transparent, bool tiled)
{
    const int sw = Width(), sh = Height();
    if (sw <= 0 || sh <= 0 || block.Empty() || rect.width() <= 0 || rect.height() <= 0) return;
    const QImage& bitmap = BlockBitmap(block);
    if (bitmap.isNull()) return;
    QImage source = bitmap;
    if (transparent && block.Transparent()) {
        const QImage& mask = BlockMask(block);
        if (!mask.isNull()) {
            source = bitmap.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < source.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(source.scanLine(y));
                for (int x = 0; x < source.width(); ++x)
                    if (mask.pixelIndex(x, y)) line[x] = 0;
            }
        }
    }
    // Products are taken in 64 bits. For a 100 x 100 screen drawn into a 200 x 200 rect at (0, 0),
    // a frame with Left 10 and Width 20 spans l = 20 and r = 60.
    auto scaled = [&](int ox, int oy) {
        const int64_t rw = rect.width(), rh = rect.height();
        const int l = rect.left() + static_cast<int>((block.Left() + ox) * rw / sw);
        const int t = rect.top() + static_cast<int>((block.Top() + oy) * rh / sh);
        const int r = rect.left() + static_cast<int>((block.Left() + ox + block.Width()) * rw / sw);
        const int b = rect.top() + static_cast<int>((block.Top() + oy + block.Height()) * rh / sh);
        // A QRect made from two points includes both corners, hence r - 1 and b - 1; the example
        // above then gives a width of 40.
        return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    };
    // Tiling draws at native size, one copy per screen-sized step, each at the frame's offset; the
    // clip keeps the tiles inside rect, and save and restore keep that clip from outliving the
    // call.
    if (!tiled) {
        canvas.drawImage(scaled(0, 0), source);
        return;
    }
    // Repeat at the picture's own size until the target is covered.
    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    for (int64_t oy = 0; oy < rect.height(); oy += sh)
        for (int64_t ox = 0; ox < rect.width(); ox += sw)
            canvas.drawImage(QPoint(rect.left() + static_cast<int>(ox) + block.Left(),
                                    rect.top() + static_cast<int>(oy) + block.Top()),
                             source);
    canvas.restore();
}

void TGIFImage::Draw(QPainter& canvas, const QRect& rect)
{
    // FDrawing stops a re-entrant Draw, such as one reached from a paint event, and the Reset
    // below clears it on every exit.
    if (FDrawing || Empty()) return;
    FDrawing = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{FDrawing};
    // An animated picture with several frames is drawn from the cached bitmap unless doDirectDraw
    // is set, then from a running painter already serving the same device and rect, else from a
    // new painter.
    if (FImages->Count() > 1 && (DrawOptions & doAnimate)) {
        if (FBitmap && !(DrawOptions & doDirectDraw)) {
            canvas.drawImage(rect, *FBitmap);
            return;
        }
        if (FPainter && FPainter->Paints(canvas.device(), rect)) {
            canvas.drawImage(rect.topLeft(), FPainter->Buffer());
            return;
        }
        StopPainters();
        auto painter = std::make_unique<TGIFPainter>(*this, canvas.device(), rect, DrawOptions);
        painter->OnStartPaint = OnStartPaint;
        painter->OnPaint = OnPaint;
        painter->OnAfterPaint = OnAfterPaint;
        painter->OnLoop = OnLoop;
        painter->OnEndPaint = OnEndPaint;
        FPainter = painter.get();
        // FPainters owns the painters; FPainter only points at the current one.
        FPainters.push_back(std::move(painter));
        FPainter->Start();
        // FPainter is checked again because PainterFinished may clear it while Start runs.
        if (FPainter) canvas.drawImage(rect.topLeft(), FPainter->Buffer());
        return;
    }
    TGIFSubImage* block = &(*FImages)[0];
    // DrawFrame is used only when it is in range; otherwise the first frame is drawn.
    if (DrawFrame >= 0 && DrawFrame < FImages->Count()) block = &(*FImages)[DrawFrame];
    DrawBlock(*block, canvas, rect, (DrawOptions & doTransparent) != 0, (DrawOptions & doTile) != 0);
}

void TGIFImage::StopPainters()
{
    // The list is moved out and FPainter cleared before any painter is stopped, so calls made
    // while stopping see no current painter and an empty list.
    auto painters = std::move(FPainters);
    FPainters.clear();
    FPainter = nullptr;
    for (auto& p : painters) {
        // Each painter is detached from the picture before it is stopped.
        p->Detach();
        p->Stop();
    }
}

void TGIFImage::PainterFinished(TGIFPainter* painter)
{
    // Only the current painter clears FPointer; an older one finishing leaves it alone.
    if (FPainter == painter) FPainter = nullptr;
}

// ---- clipboard ----

void TGIFImage::SaveToClipboardFormat(QMimeData& data)
{
    // Stores both the rendered bitmap and the encoded GIF bytes. A GIFException passes through
    // unchanged, and any other failure is raised as one with a general message.
    if (Empty()) return;
    try {
        if (const QImage* b = GetBitmap()) data.setImageData(*b);
        const auto bytes = SaveToBytes();
        data.setData(kGIFClipboardFormat,
                     QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    } catch (const GIFException&) {
        throw;
    } catch (...) {
        GIFError("Failed to store GIF on clipboard");
    }
}

// Raw GIF bytes take precedence over an image on the clipboard; with neither present, GIFError is
// raised.
void TGIFImage::LoadFromClipboardFormat(const QMimeData& data)
{
    if (data.hasFormat(kGIFClipboardFormat)) {
        const QByteArray bytes = data.data(kGIFClipboardFormat);
        LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return;
    }
    if (data.hasImage()) {
        Assign(qvariant_cast<QImage>(data.imageData()));
        return;
    }
    GIFError("Unsupported clipboard format");
}

} // namespace vt::gif
