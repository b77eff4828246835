// GIF stream structure: stream routines, colour tables, header, image blocks, extensions.
#include "gif/GIFStream.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "gif/GIFCoder.h"
#include "gif/GIFFile.h"

namespace vt::gif {

// Every stream error goes through here as a GIFException, so callers never see a return from it.
void GIFError(const std::string& message) { throw GIFException(message); }

// Gives the three characters written after "GIF"; any other version gives an empty string.
const char* GIFVersionSignature(TGIFVersion v)
{
    switch (v) {
    case gv87a: return "87a";
    case gv89a: return "89a";
    default: return "";
    }
}

// ---- stream routines ----

void TGIFStream::Skip(int64_t delta)
{
    // The position is held within 0..size. For example, from position 5 a delta of -10 gives 0,
    // and on 8 bytes a delta of 10 gives 8.
    const int64_t target = static_cast<int64_t>(FPos) + delta;
    FPos = target < 0 ? 0 : std::min<size_t>(static_cast<size_t>(target), FData.size());
}

size_t TGIFStream::Read(void* buffer, size_t count)
{
    // A short read returns fewer bytes and leaves the position at the end; callers that need every
    // byte use ReadCheck.
    const size_t n = std::min(count, Remaining());
    if (n) std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return n;
}

void TGIFStream::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    // Writing at the end appends; writing inside the data overwrites it and grows the data when
    // the write runs past the end.
    if (FPos == FData.size()) {
        FData.insert(FData.end(), p, p + count);
    } else {
        if (FPos + count > FData.size()) FData.resize(FPos + count);
        std::memcpy(FData.data() + FPos, p, count);
    }
    FPos += count;
}

void ReadCheck(TGIFStream& s, void* buffer, size_t size)
{
    if (s.Read(buffer, size) != size) GIFError("Premature end of data");
}

void WriteByte(TGIFStream& s, uint8_t b) { s.Write(&b, 1); }

uint8_t ReadByte(TGIFStream& s)
{
    // At the end of data nothing is read and 0 comes back, which the sub-block loops take as their
    // terminator.
    uint8_t b = 0;
    s.Read(&b, 1);
    return b;
}

void WriteStrings(TGIFStream& s, const TStringList& lines)
{
    // Each line is cut into sub-blocks of at most 255 bytes, and one zero terminates the whole
    // list. A 600-byte line becomes 255, 255 and 90, an empty line writes nothing, and on reading
    // each sub-block comes back as its own line.
    for (const auto& line : lines) {
        size_t pos = 0;
        while (pos < line.size()) {
            const size_t n = std::min<size_t>(255, line.size() - pos);
            WriteByte(s, static_cast<uint8_t>(n));
            s.Write(line.data() + pos, n);
            pos += n;
        }
    }
    WriteByte(s, 0);
}

void ReadStrings(TGIFStream& s, TStringList& lines)
{
    lines.clear();
    while (!s.AtEnd()) {
        const uint8_t n = ReadByte(s);
        if (n == 0) break;
        std::string line(n, '\0');
        ReadCheck(s, line.data(), n);
        lines.push_back(std::move(line));
    }
}

// A non-negative FSaveBits overrides the computed depth.
int TGIFContainer::BitsPerPixel() { return FSaveBits >= 0 ? FSaveBits : ComputeBitsPerPixel(); }

int TGIFContainer::ComputeBitsPerPixel()
{
    // The depth is the largest of the global table's and every block's bits per pixel.
    int bits = Header().ColorMap().BitsPerPixel();
    auto& images = Images();
    for (int i = 0; i < images.Count(); ++i) bits = std::max(bits, images[i].BitsPerPixel());
    return bits;
}

// ---- items ----

void TGIFItem::Warning(TGIFSeverity severity, const std::string& message)
{
    // Items without a container drop their warnings.
    if (FImage) FImage->Warning(severity, message);
}

void TGIFItem::SaveToFile(const std::string& fileName)
{
    TGIFStream s;
    SaveToStream(s);
    WriteFileAtomic(fileName, s.Bytes());
}

void TGIFItem::LoadFromFile(const std::string& fileName)
{
    TGIFStream s(ReadWholeFile(fileName));
    LoadFromStream(s);
}

// ---- colour tables ----

int TGIFColorMap::BitsPerPixelOf(int count)
{
    // Bits needed to index count colours. For example, 2 gives 1, 3 gives 2, 17 gives 5 and 256
    // gives 8.
    if (count <= 0) return 0;
    if (count <= 2) return 1;
    int n = 1;
    while ((1 << n) < count) ++n;
    return n;
}

void TGIFColorMap::Assign(const TGIFColorMap& other)
{
    FColors = other.FColors;
    FCapacity = other.FCapacity;
    FOptimized = other.FOptimized;
    // Changed lets the global or local subclass tell its owner; Clear does not call it.
    Changed();
}

void TGIFColorMap::Clear()
{
    FColors.clear();
    FColors.shrink_to_fit();
    FCapacity = 0;
    FOptimized = false;
}

void TGIFColorMap::Grow(int needed)
{
    if (needed < FCapacity) return;
    // Capacity grows to 16, or to the next multiple of 32, capped at 256. For example, 17 gives 32
    // and 250 gives 256.
    int size = needed > 16 ? (needed + 31) / 32 * 32 : 16;
    FCapacity = std::min(size, 256);
    FColors.reserve(static_cast<size_t>(FCapacity));
}

int TGIFColorMap::Add(const TGIFColor& c)
{
    // A GIF colour table holds at most 256 entries.
    if (Count() >= 256) GIFError("Color table overflow");
    Grow(Count() + 1);
    FColors.push_back(c);
    FOptimized = false;
    Changed();
    return Count() - 1;
}

int TGIFColorMap::AddUnique(const TGIFColor& c)
{
    const int i = IndexOf(c);
    return i >= 0 ? i : Add(c);
}

int TGIFColorMap::IndexOf(const TGIFColor& c) const
{
    // An optimised table lists the most used colours first, so a forward search finds the most
    // used duplicate. Otherwise the search runs from the end and finds the most recently added
    // one.
    if (FOptimized) {
        for (int i = 0; i < Count(); ++i)
            if (FColors[static_cast<size_t>(i)] == c) return i;
    } else {
        for (int i = Count() - 1; i >= 0; --i)
            if (FColors[static_cast<size_t>(i)] == c) return i;
    }
    return -1;
}

void TGIFColorMap::Delete(int index)
{
    if (index < 0 || index >= Count()) GIFError("Invalid color index");
    FColors.erase(FColors.begin() + index);
    FOptimized = false;
    Changed();
}

TGIFColor TGIFColorMap::Colors(int index)
{
    // An out-of-range index warns and gives entry 0; only an empty table throws.
    if (index < 0 || index >= Count()) {
        Warning(gsWarning, "Invalid color index");
        if (FColors.empty()) GIFError("Color table is empty");
        return FColors[0];
    }
    return FColors[static_cast<size_t>(index)];
}

void TGIFColorMap::ImportColorTable(const uint32_t* table, int count)
{
    Clear();
    count = std::clamp(count, 0, 256);
    Grow(count);
    for (int i = 0; i < count; ++i) {
        const uint32_t e = table[i];
        // Entries are packed as 0x00RRGGBB, and the top byte is ignored.
        FColors.push_back({static_cast<uint8_t>(e >> 16), static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e)});
    }
    Changed();
}

std::vector<uint32_t> TGIFColorMap::ExportColorTable() const
{
    std::vector<uint32_t> out;
    out.reserve(FColors.size());
    for (const auto& c : FColors) out.push_back((uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue);
    return out;
}

bool TGIFColorMap::Optimize()
{
    const int n = Count();
    if (n <= 1) return false;
    // Orders entries by pixel count, most used first, with ties kept in index order. It then
    // rewrites the pixel data through the old-to-new index map and drops unused entries from the
    // end, keeping at least one. For example, counts 0, 5, 9 give order 2, 1, 0 and a table of two
    // entries.
    std::array<uint32_t, 256> histogram{};
    BuildHistogram(histogram);
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (histogram[static_cast<size_t>(a)] != histogram[static_cast<size_t>(b)])
            return histogram[static_cast<size_t>(a)] > histogram[static_cast<size_t>(b)];
        return a < b;
    });
    bool changed = false;
    for (int i = 0; i < n; ++i) changed |= order[static_cast<size_t>(i)] != i;
    // A table already in order is left as it is, unused entries included.
    if (!changed) return false;
    std::array<uint8_t, 256> map{};
    // Indices past the table map to themselves, so pixels outside the table keep their values.
    for (int i = 0; i < 256; ++i) map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    std::vector<TGIFColor> sorted;
    for (int i = 0; i < n; ++i) {
        map[static_cast<size_t>(order[static_cast<size_t>(i)])] = static_cast<uint8_t>(i);
        sorted.push_back(FColors[static_cast<size_t>(order[static_cast<size_t>(i)])]);
    }
    MapImages(map);
    int used = n;
    while (used > 1 && histogram[static_cast<size_t>(order[static_cast<size_t>(used - 1)])] == 0) --used;
    sorted.resize(static_cast<size_t>(used));
    FColors = std::move(sorted);
    FOptimized = true;
    Changed();
    return true;
}

void TGIFColorMap::SaveToStream(TGIFStream& s) const
{
    if (FColors.empty()) return;
    for (const auto& c : FColors) {
        const uint8_t rgb[3] = {c.Red, c.Green, c.Blue};
        s.Write(rgb, 3);
    }
    // The written table is padded with black up to a power of two. For example, 5 colours take 3
    // bits, so 8 entries are written.
    const int padded = 1 << BitsPerPixel();
    static const uint8_t zero[3] = {0, 0, 0};
    for (int i = Count(); i < padded; ++i) s.Write(zero, 3);
}

void TGIFColorMap::LoadFromStream(TGIFStream& s, int count)
{
    Clear();
    count = std::clamp(count, 0, 256);
    Grow(count);
    // Large enough for 256 entries of three bytes.
    uint8_t buf[768];
    ReadCheck(s, buf, static_cast<size_t>(count) * 3);
    for (int i = 0; i < count; ++i) FColors.push_back({buf[i * 3], buf[i * 3 + 1], buf[i * 3 + 2]});
}

// Each image block that has no table of its own uses the global table.
static void RemapBlock(TGIFSubImage& block, const std::array<uint8_t, 256>& map)
{
    // Rewrites the pixels and the transparent index through the map. The index is passed negated
    // so that SetTransparentColorIndex stores it without checking it against a table that is being
    // rewritten. The block's cached bitmap is then dropped.
    for (auto& p : block.Data()) p = map[p];
    if (auto* gce = block.GraphicControlExtension())
        gce->SetTransparentColorIndex(-1 - map[gce->TransparentColorIndex()]);
    block.DropBitmap();
}

void TGIFGlobalColorMap::Warning(TGIFSeverity severity, const std::string& message)
{
    FHeader->Warning(severity, message);
}

void TGIFGlobalColorMap::BuildHistogram(std::array<uint32_t, 256>& h)
{
    if (!FHeader->Image()) return;
    auto& images = FHeader->Image()->Images();
    // Only blocks without a local table use the global table, so only their pixels are counted and
    // remapped.
    for (int i = 0; i < images.Count(); ++i)
        if (images[i].ColorMap().Count() == 0)
            for (uint8_t p : images[i].Data()) ++h[p];
}

void TGIFGlobalColorMap::MapImages(const std::array<uint8_t, 256>& map)
{
    if (!FHeader->Image()) return;
    auto& images = FHeader->Image()->Images();
    for (int i = 0; i < images.Count(); ++i)
        if (images[i].ColorMap().Count() == 0) RemapBlock(images[i], map);
}

void TGIFGlobalColorMap::Changed()
{
    if (FHeader->Image()) FHeader->Image()->PaletteModified();
}

void TGIFLocalColorMap::Warning(TGIFSeverity severity, const std::string& message)
{
    FSubImage->Warning(severity, message);
}

void TGIFLocalColorMap::BuildHistogram(std::array<uint32_t, 256>& h)
{
    for (uint8_t p : FSubImage->Data()) ++h[p];
}

void TGIFLocalColorMap::MapImages(const std::array<uint8_t, 256>& map) { RemapBlock(*FSubImage, map); }

void TGIFLocalColorMap::Changed() { FSubImage->DropBitmap(); }

// ---- header ----

TGIFHeader::TGIFHeader(TGIFContainer* image) : TGIFItem(image), FColorMap(this) {}

TGIFVersion TGIFHeader::GetVersion() const
{
    // A sorted global table or a non-zero aspect byte needs the 89a version.
    return (FColorMap.Optimized() || FAspect != 0) ? gv89a : gv87a;
}

void TGIFHeader::Assign(const TGIFHeader& other)
{
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FPacked = other.FPacked;
    FBackground = other.FBackground;
    FAspect = other.FAspect;
    FColorMap.Assign(other.FColorMap);
}

void TGIFHeader::Clear()
{
    FColorMap.Clear();
    FWidth = FHeight = 0;
    FBackground = FAspect = 0;
    Prepare();
}

void TGIFHeader::Prepare()
{
    // Builds the packed screen byte. Bit 7 marks a global table, bit 3 marks it sorted, bits 4..6
    // give the colour resolution (the largest bits per pixel less 1), and bits 0..2 give the size.
    // For example, a 16-colour global table with an 8-bit local table gives resolution 7 and size
    // field 3.
    const int globalBits = FColorMap.BitsPerPixel();
    int largest = globalBits;
    int resolution = globalBits - 1;
    if (FImage) {
        auto& images = FImage->Images();
        for (int i = 0; i < images.Count(); ++i) {
            const int b = images[i].BitsPerPixel();
            largest = std::max(largest, b);
            resolution = std::max(resolution, b - 1);
        }
    }
    uint8_t packed = 0;
    if (FColorMap.Count() > 0) {
        packed |= 0x80;
        if (FColorMap.Optimized()) packed |= 0x08;
    }
    packed |= static_cast<uint8_t>((std::max(resolution, 0) & 7) << 4);
    // The size field must describe the table that is written, never a larger local one.
    const int sizeBits = FColorMap.Count() > 0 ? globalBits : largest;
    packed |= static_cast<uint8_t>((std::max(sizeBits - 1, 0)) & 7);
    FPacked = packed;
}

void TGIFHeader::SaveToStream(TGIFStream& s)
{
    TGIFVersion version = gvUnknown;
    if (FImage) {
        auto& images = FImage->Images();
        // The file takes the highest version any block needs; a picture without blocks stays
        // unknown and cannot be saved.
        for (int i = 0; i < images.Count(); ++i) version = std::max(version, images[i].GetVersion());
    }
    if (version == gvUnknown) GIFError("Unsupported GIF version");
    s.Write("GIF", 3);
    s.Write(GIFVersionSignature(version), 3);
    Prepare();
    // Width and height are stored low byte first.
    const uint8_t d[7] = {uint8_t(FWidth), uint8_t(FWidth >> 8), uint8_t(FHeight), uint8_t(FHeight >> 8),
                          FPacked, FBackground, FAspect};
    s.Write(d, 7);
    if (FPacked & 0x80) FColorMap.SaveToStream(s);
}

void TGIFHeader::LoadFromStream(TGIFStream& s)
{
    const size_t start = s.Position();
    char sig[6] = {};
    // Only "GIF" is checked, with case ignored; the version characters are read but not compared.
    auto matches = [&] {
        if (s.Read(sig, 6) != 6) return false;
        for (int i = 0; i < 3; ++i) sig[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(sig[i])));
        return std::memcmp(sig, "GIF", 3) == 0;
    };
    if (!matches()) {
        // Data with four bytes before the signature is accepted too.
        s.Seek(start);
        s.Skip(4);
        if (!matches()) GIFError("Invalid GIF signature");
    }
    uint8_t d[7];
    ReadCheck(s, d, 7);
    FWidth = static_cast<uint16_t>(d[0] | (d[1] << 8));
    FHeight = static_cast<uint16_t>(d[2] | (d[3] << 8));
    FPacked = d[4];
    FBackground = d[5];
    FAspect = d[6];
    if (FPacked & 0x80) {
        // The size field n stands for 2 << n colours; for example, 7 gives 256.
        const int count = 2 << (FPacked & 7);
        if (count < 2 || count > 256) GIFError("Invalid number of colors specified in Screen Descriptor");
        FColorMap.LoadFromStream(s, count);
        FColorMap.SetOptimized((FPacked & 0x08) != 0);
    } else {
        FColorMap.Clear();
    }
}

// ---- image blocks ----

TGIFSubImage::TGIFSubImage(TGIFContainer* image) : TGIFItem(image), FColorMap(this), FExtensions(this) {}

TGIFSubImage::~TGIFSubImage()
{
    // Extensions reach back into this block while they go.
    FExtensions.Clear();
}

TGIFVersion TGIFSubImage::GetVersion() const
{
    if (FColorMap.Optimized() || FExtensions.Count() > 0) return gv89a;
    return gv87a;
}

void TGIFSubImage::Clear()
{
    FExtensions.Clear();
    FColorMap.Clear();
    FData.clear();
    FData.shrink_to_fit();
    FCache.reset();
    FWidth = FHeight = 0;
    FTransparent = false;
    FGCE = nullptr;
}

const TGIFColorMap& TGIFSubImage::ActiveColorMap() const
{
    // A block uses its own table when it has entries, or when it has no container to fall back to.
    if (FColorMap.Count() > 0 || !FImage) return FColorMap;
    return FImage->Header().ColorMap();
}

int TGIFSubImage::TransparentIndex() const
{
    // Both the transparency flag and a graphic control extension are needed for a transparent
    // index.
    if (!FTransparent || !FGCE) return -1;
    return FGCE->TransparentColorIndex();
}

void TGIFSubImage::SetSize(int width, int height)
{
    // Width and height must each fit in 16 bits, and their product must stay within kGIFMaxPixels.
    if (width < 0 || height < 0 || width > 65535 || height > 65535 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kGIFMaxPixels)
        GIFError("Invalid image dimensions");
    FWidth = static_cast<uint16_t>(width);
    FHeight = static_cast<uint16_t>(height);
    FData.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    FCache.reset();
    if (FImage) {
        auto& h = FImage->Header();
        // The logical screen grows to cover the block. For example, left 50 and width 100 on a
        // 120-wide screen give 150.
        if (FLeft + width > h.Width()) h.SetWidth(std::min(FLeft + width, 65535));
        if (FTop + height > h.Height()) h.SetHeight(std::min(FTop + height, 65535));
    }
}

void TGIFSubImage::Assign(const TGIFSubImage& other)
{
    if (&other == this) return;
    Clear();
    FLeft = other.FLeft;
    FTop = other.FTop;
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FPacked = other.FPacked;
    FData = other.FData;
    FColorMap.Assign(other.FColorMap);
    TGIFStream s;
    // Extensions are copied by saving them and loading them back. The trailing ',' stops the
    // extension reader, and the reloaded graphic control extension registers itself with this
    // block.
    for (int i = 0; i < other.FExtensions.Count(); ++i) other.FExtensions[i].SaveToStream(s);
    WriteByte(s, ',');
    s.Seek(0);
    FExtensions.LoadFromStream(s, this);
    // Set after the reload, since Clear reset the flag.
    FTransparent = other.FTransparent;
}

void TGIFSubImage::SaveToStream(TGIFStream& s)
{
    FExtensions.SaveToStream(s);
    // A block of extensions only writes no image descriptor.
    if (Empty()) return;
    if (FColorMap.Count() > 0) {
        // With a local table, bit 7 marks it, bit 5 marks it sorted and bits 0..2 give its size,
        // while the interlace bit 6 is kept; without one, only bits 6, 4 and 3 are kept.
        FPacked = static_cast<uint8_t>(0x80 | (FColorMap.Optimized() ? 0x20 : 0) |
                                       ((FColorMap.BitsPerPixel() - 1) & 7) | (FPacked & 0x40));
    } else {
        FPacked &= (0x40 | 0x18);
    }
    const uint8_t d[10] = {',', uint8_t(FLeft), uint8_t(FLeft >> 8), uint8_t(FTop), uint8_t(FTop >> 8),
                           uint8_t(FWidth), uint8_t(FWidth >> 8), uint8_t(FHeight), uint8_t(FHeight >> 8),
                           FPacked};
    s.Write(d, 10);
    FColorMap.SaveToStream(s);
    Compress(*this, s);
}

void TGIFSubImage::LoadFromStream(TGIFStream& s) { LoadBlock(s); }

// Returns false only on an unknown block byte, which ends the list; a picture's trailer or a zero
// byte after the extensions gives a block of extensions only.
bool TGIFSubImage::LoadBlock(TGIFStream& s)
{
    Clear();
    FExtensions.LoadFromStream(s, this);
    if (s.AtEnd()) return true;
    const uint8_t next = *s.Current();
    if (next == ';' || next == 0) return true; // extensions only
    if (next != ',') {
        Warning(gsWarning, "Unknown GIF block type");
        return false;
    }
    uint8_t d[10];
    ReadCheck(s, d, 10);
    uint16_t width = static_cast<uint16_t>(d[5] | (d[6] << 8));
    uint16_t height = static_cast<uint16_t>(d[7] | (d[8] << 8));
    // A zero width or height is replaced by the logical screen's size, with a warning.
    if (width == 0 || height == 0) {
        if (FImage) {
            width = static_cast<uint16_t>(FImage->Header().Width());
            height = static_cast<uint16_t>(FImage->Header().Height());
        }
        Warning(gsWarning, "Image exceeds Logical Screen size");
    }
    // Checked before the block takes the size: a refused block must not be rendered later.
    if (static_cast<uint64_t>(width) * height > kGIFMaxPixels) GIFError("Invalid image dimensions");
    FLeft = static_cast<uint16_t>(d[1] | (d[2] << 8));
    FTop = static_cast<uint16_t>(d[3] | (d[4] << 8));
    FWidth = width;
    FHeight = height;
    FPacked = d[9];
    if (FPacked & 0x80) {
        // Same size rule as the screen descriptor: n stands for 2 << n colours.
        const int count = 2 << (FPacked & 7);
        if (count < 2 || count > 256) GIFError("Invalid number of colors specified in Image Descriptor");
        FColorMap.LoadFromStream(s, count);
        FColorMap.SetOptimized((FPacked & 0x20) != 0);
    }
    Decode(s);
    return true;
}

void TGIFSubImage::Decode(TGIFStream& s) { Decompress(*this, s); }

// ---- lists ----

TGIFExtensionList::TGIFExtensionList(TGIFSubImage* owner) : TGIFList(owner->Image()) {}

void TGIFExtensionList::LoadFromStream(TGIFStream& s, TGIFSubImage* parent)
{
    while (!s.AtEnd()) {
        const uint8_t b = *s.Current();
        // ',' starts an image and ';' the trailer; both are left for the caller to read.
        if (b == ',' || b == ';') return;
        if (b != '!') {
            // Left in place: the block reader decides what the stray byte means. A zero byte is
            // as wrong here as any other: without the warning a damaged file would load as a
            // blank picture without a word.
            Warning(gsWarning, "Invalid extension introducer");
            return;
        }
        s.Skip(1);
        TGIFExtensionFactory factory = FindExtension(s);
        if (!factory) GIFError("Unknown extension type");
        // Steps back to the '!' because the extension reads its introducer and label itself.
        s.Skip(-1);
        auto ext = factory(parent);
        TGIFExtension* raw = ext.get();
        // The list owns the extension before its body is read, so an extension that throws while
        // loading stays in the list.
        Add(std::move(ext));
        raw->LoadFromStream(s);
    }
}

void TGIFImageList::LoadFromStream(TGIFStream& s, TGIFContainer* parent)
{
    // Zero bytes between blocks are skipped. The trailer is only looked at here and is never
    // consumed.
    auto skipZeros = [&] {
        while (!s.AtEnd() && *s.Current() == 0) s.Skip(1);
        return !s.AtEnd();
    };
    if (!skipZeros()) return;
    while (*s.Current() != ';') {
        const uint8_t b = *s.Current();
        if (b != '!' && b != ',') {
            Warning(gsWarning, "Unknown GIF block type");
            return;
        }
        auto block = std::make_unique<TGIFSubImage>(parent);
        TGIFSubImage* raw = block.get();
        // The block joins the list before loading, so a failure can still clean it up in the catch
        // below.
        Add(std::move(block));
        const size_t before = s.Position();
        bool go_on = false;
        try {
            go_on = raw->LoadBlock(s);
        } catch (...) {
            // A block that failed before its pixels were read keeps at most its extensions, and
            // no size that a later rendering would allocate.
            if (raw->Data().empty()) {
                if (raw->Extensions().Count() == 0) FItems.pop_back();
                else raw->SetSize(0, 0);
            }
            throw;
        }
        // Progress is the share of the stream read so far; for example, 300 of 1200 bytes gives
        // 25.
        if (parent && s.Size() > 0) parent->BlockProgress(static_cast<int>(s.Position() * 100 / s.Size()));
        if (!go_on) return;
        if (s.Position() == before) return; // nothing consumed: stop rather than loop
        if (!skipZeros()) return;
    }
}

void TGIFTrailer::SaveToStream(TGIFStream& s) { WriteByte(s, ';'); }

void TGIFTrailer::LoadFromStream(TGIFStream& s)
{
    if (s.AtEnd()) return;
    // A trailer other than ';' warns and is consumed, but does not stop loading.
    if (ReadByte(s) != ';') Warning(gsWarning, "Invalid Image trailer");
}

// ---- extensions ----

TGIFExtension::TGIFExtension(TGIFSubImage* subImage)
    : TGIFItem(subImage ? subImage->Image() : nullptr), FSubImage(subImage)
{
}

TGIFExtension::~TGIFExtension() = default;

void TGIFExtension::SaveToStream(TGIFStream& s)
{
    // Writes the '!' introducer and the extension's label, then the body.
    WriteByte(s, '!');
    WriteByte(s, GetExtensionType());
    SaveBody(s);
}

void TGIFExtension::LoadFromStream(TGIFStream& s)
{
    uint8_t b[2];
    ReadCheck(s, b, 2);
    if (b[0] != '!') GIFError("Invalid extension introducer");
    if (b[1] != GetExtensionType()) GIFError("Internal error: Extension Instance does not match Extension Label");
    LoadBody(s);
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* subImage) : TGIFExtension(subImage)
{
    // Only the first graphic control extension of a block becomes its control; later ones are kept
    // but not used.
    if (FSubImage && !FSubImage->GraphicControlExtension()) FSubImage->SetGraphicControlExtension(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension()
{
    // Unregisters itself so the block holds no pointer to a destroyed extension, and clears the
    // block's transparency that it set.
    if (FSubImage && FSubImage->GraphicControlExtension() == this) {
        FSubImage->SetGraphicControlExtension(nullptr);
        if (Transparent()) FSubImage->SetTransparent(false);
    }
}

void TGIFGraphicControlExtension::SetTransparent(bool v)
{
    // Byte 1 holds the packed flags, and bit 0 is transparency; the block's own flag follows it
    // only when this is the block's control.
    FRaw[1] = static_cast<uint8_t>(v ? (FRaw[1] | 1) : (FRaw[1] & ~1));
    if (FSubImage && FSubImage->GraphicControlExtension() == this) FSubImage->SetTransparent(v);
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(int index)
{
    // Negative values carry an already checked index (-1 - index) from the table optimiser.
    if (index < 0) {
        FRaw[4] = static_cast<uint8_t>(-1 - index);
        return;
    }
    if (FSubImage) {
        const int size = FSubImage->ActiveColorMap().Count();
        // An index past a non-empty table, or past 255, warns and becomes 0; an empty table
        // accepts any index up to 255.
        if (index > 255 || (size > 0 && index >= size)) {
            Warning(gsWarning, "Invalid color index");
            index = 0;
        }
    } else if (index > 255) {
        index = 0;
    }
    FRaw[4] = static_cast<uint8_t>(index);
}

void TGIFGraphicControlExtension::SetDelay(int hundredths)
{
    // Stored low byte first in bytes 2 and 3; for example, 70000 becomes 65535.
    hundredths = std::clamp(hundredths, 0, 65535);
    FRaw[2] = static_cast<uint8_t>(hundredths);
    FRaw[3] = static_cast<uint8_t>(hundredths >> 8);
}

void TGIFGraphicControlExtension::SaveBody(TGIFStream& s) { s.Write(FRaw.data(), FRaw.size()); }

void TGIFGraphicControlExtension::LoadBody(TGIFStream& s)
{
    FRaw.fill(0);
    // A short body warns and leaves zeros, without throwing.
    if (s.Read(FRaw.data(), FRaw.size()) < FRaw.size()) {
        Warning(gsWarning, "Premature end of data");
        return;
    }
    if (Transparent() && FSubImage && FSubImage->GraphicControlExtension() == this) FSubImage->SetTransparent(true);
}

TGIFTextExtension::TGIFTextExtension(TGIFSubImage* subImage) : TGIFExtension(subImage) {}

void TGIFTextExtension::SaveBody(TGIFStream& s)
{
    s.Write(Raw.data(), Raw.size());
    WriteStrings(s, Text);
}

void TGIFTextExtension::LoadBody(TGIFStream& s)
{
    ReadCheck(s, Raw.data(), Raw.size());
    ReadStrings(s, Text);
}

void TGIFCommentExtension::SaveBody(TGIFStream& s) { WriteStrings(s, Text); }
void TGIFCommentExtension::LoadBody(TGIFStream& s) { ReadStrings(s, Text); }

void TGIFApplicationExtension::SetIdentifier(const std::string& elevenBytes)
{
    Ident.fill(0);
    // The identifier is cut to, or padded with zeros to, 11 bytes.
    std::copy_n(elevenBytes.begin(), std::min<size_t>(11, elevenBytes.size()), Ident.begin());
}

void TGIFApplicationExtension::SaveBody(TGIFStream& s)
{
    WriteByte(s, FIdentSize);
    s.Write(Ident.data(), FIdentSize);
    SaveData(s);
}

void TGIFApplicationExtension::LoadBody(TGIFStream& s)
{
    uint8_t size = 0;
    ReadCheck(s, &size, 1);
    // A size of 10 is tolerated, a size below 10 throws, and the bytes of a larger size are
    // skipped.
    if (size == 10) Ident.fill(0);
    else if (size < 10) GIFError("Unsupported Application Extension block size");
    ReadCheck(s, Ident.data(), Ident.size());
    // With a size of 10, this Skip(-1) steps back over the 11th byte read, so LoadData reads it
    // again as the first data length.
    s.Skip(static_cast<int64_t>(size) - 11);
    FIdentSize = 11;
    if (size == 10) {
        // The 11th byte read was the first data length: not part of the identifier, and the
        // block is saved again with its 10 bytes so that its data survives.
        Ident[10] = 0;
        FIdentSize = 10;
    }
    LoadData(s);
}

static void SkipSubBlocks(TGIFStream& s)
{
    while (!s.AtEnd()) {
        const uint8_t n = ReadByte(s);
        if (n == 0) break;
        s.Skip(n);
    }
}

// The base class writes only the terminator, so data passed over on loading is not written back.
void TGIFApplicationExtension::SaveData(TGIFStream& s) { WriteByte(s, 0); }

// Data of an application nobody registered is passed over up to its terminator.
void TGIFApplicationExtension::LoadData(TGIFStream& s) { SkipSubBlocks(s); }

void TGIFUnknownAppExtension::SaveData(TGIFStream& s)
{
    // Sub-blocks are written back exactly as read, each with its length byte.
    for (const auto& b : Blocks) {
        WriteByte(s, static_cast<uint8_t>(b.Bytes.size()));
        s.Write(b.Bytes.data(), b.Bytes.size());
    }
    WriteByte(s, 0);
}

void TGIFUnknownAppExtension::LoadData(TGIFStream& s)
{
    Blocks.clear();
    while (!s.AtEnd()) {
        const uint8_t n = ReadByte(s);
        if (n == 0) break;
        TGIFBlock b;
        b.Bytes.resize(n);
        ReadCheck(s, b.Bytes.data(), n);
        Blocks.push_back(std::move(b));
    }
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* subImage) : TGIFApplicationExtension(subImage)
{
    SetIdentifier("NETSCAPE2.0");
}

void TGIFAppExtNSLoop::SaveData(TGIFStream& s)
{
    // The loop sub-block has length 3, id 1 and the count low byte first. A buffer-size sub-block
    // (id 2) follows only when the size is non-zero.
    const uint8_t loop[4] = {3, 1, uint8_t(Loops), uint8_t(Loops >> 8)};
    s.Write(loop, 4);
    if (BufferSize != 0) {
        const uint8_t buf[6] = {5, 2, uint8_t(BufferSize), uint8_t(BufferSize >> 8), uint8_t(BufferSize >> 16),
                                uint8_t(BufferSize >> 24)};
        s.Write(buf, 6);
    }
    WriteByte(s, 0);
}

void TGIFAppExtNSLoop::LoadData(TGIFStream& s)
{
    uint8_t size = ReadByte(s);
    while (size != 0) {
        const uint8_t id = ReadByte(s);
        int left = size - 1;
        // The sub-block id is taken from its low three bits; other ids, and any bytes left in a
        // sub-block, are skipped by its length. For example, size 3 and id 1 leave 2 bytes, which
        // the count uses up.
        if ((id & 7) == 1) {
            if (left < 2) GIFError("Invalid GIF data");
            uint8_t b[2];
            ReadCheck(s, b, 2);
            Loops = static_cast<uint16_t>(b[0] | (b[1] << 8));
            left -= 2;
        } else if ((id & 7) == 2) {
            if (left < 4) GIFError("Invalid GIF data");
            uint8_t b[4];
            ReadCheck(s, b, 4);
            BufferSize = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
            left -= 4;
        }
        s.Skip(left);
        if (s.AtEnd()) break;
        size = ReadByte(s);
    }
}

// ---- registries ----

namespace {
// One process-wide table of extension factories, guarded by its mutex.
struct Registries {
    std::mutex lock;
    std::vector<std::pair<uint8_t, TGIFExtensionFactory>> labels;
    std::vector<std::pair<std::string, TGIFExtensionFactory>> apps;
};

template <class T>
TGIFExtensionFactory Make()
{
    return [](TGIFSubImage* sub) -> std::unique_ptr<TGIFExtension> { return std::make_unique<T>(sub); };
}

Registries& TheRegistries()
{
    static Registries r;
    static std::once_flag once;
    // The built-in labels and application identifiers are filled in once, on first use.
    std::call_once(once, [] {
        r.labels = {{0x01, Make<TGIFTextExtension>()},
                    {0xF9, Make<TGIFGraphicControlExtension>()},
                    {0xFE, Make<TGIFCommentExtension>()},
                    {0xFF, Make<TGIFApplicationExtension>()}};
        // Both identifiers load as the loop extension.
        r.apps = {{"NETSCAPE2.0", Make<TGIFAppExtNSLoop>()}, {"ANIMEXTS1.0", Make<TGIFAppExtNSLoop>()}};
    });
    return r;
}
} // namespace

void RegisterExtension(uint8_t label, TGIFExtensionFactory factory)
{
    auto& r = TheRegistries();
    std::lock_guard g(r.lock);
    // Lookups search from the back, so a later registration of the same label or identifier wins
    // over the built-in one.
    r.labels.emplace_back(label, std::move(factory));
}

void RegisterAppExtension(const std::string& identAndCode, TGIFExtensionFactory factory)
{
    auto& r = TheRegistries();
    std::lock_guard g(r.lock);
    r.apps.emplace_back(identAndCode.substr(0, 11), std::move(factory));
}

// Looks at the label (and, for application extensions, the identifier) without moving the stream:
// the position is always restored. A size of 10, or an unregistered 11-byte identifier, gives the
// class that keeps its data blocks. A label of 0xFF with any other size keeps the base application
// factory, which skips its data.
TGIFExtensionFactory FindExtension(TGIFStream& s)
{
    const size_t start = s.Position();
    if (s.AtEnd()) return nullptr;
    const uint8_t label = ReadByte(s);
    auto& r = TheRegistries();
    std::lock_guard g(r.lock);
    TGIFExtensionFactory found;
    for (auto it = r.labels.rbegin(); it != r.labels.rend(); ++it)
        if (it->first == label) {
            found = it->second;
            break;
        }
    if (found && label == 0xFF && !s.AtEnd()) {
        const uint8_t size = ReadByte(s);
        if (size == 10) {
            found = Make<TGIFUnknownAppExtension>();
        } else if (size == 11 && s.Remaining() >= 11) {
            const std::string ident(reinterpret_cast<const char*>(s.Current()), 11);
            found = Make<TGIFUnknownAppExtension>();
            for (auto it = r.apps.rbegin(); it != r.apps.rend(); ++it)
                if (it->first == ident) {
                    found = it->second;
                    break;
                }
        }
    }
    s.Seek(start);
    return found;
}

} // namespace vt::gif
