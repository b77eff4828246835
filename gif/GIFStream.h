#pragma once
// Object model of a GIF file: header, colour tables, image blocks, extensions and trailer.
// Plain C++ over byte buffers; the picture class (GIFImage.h) owns and drives it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vt::gif {

class GIFException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void GIFError(const std::string& message);

enum TGIFVersion : uint8_t { gvUnknown = 0, gv87a = 1, gv89a = 2 };
const char* GIFVersionSignature(TGIFVersion v); // "87a" / "89a"

enum TGIFSeverity : uint8_t { gsInfo, gsWarning, gsError };

// Largest image block accepted when reading or rendering; hostile headers may claim 65535 x 65535.
inline constexpr uint64_t kGIFMaxPixels = 64ull * 1024 * 1024;
// Pixels of all frames of one load together (64 Mpixel, 64 MB of pixel data). A file of many
// frames, each small or each claiming a large area for a few coded bytes, would otherwise hold
// memory many times the file's size; beyond this the load raises the codec's error.
inline constexpr uint64_t kGIFMaxLoadPixels = kGIFMaxPixels;

// A seekable byte stream over memory.
class TGIFStream {
public:
    TGIFStream() = default;
    explicit TGIFStream(std::vector<uint8_t> data) : FData(std::move(data)) {}
    TGIFStream(const void* data, size_t size)
        : FData(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

    size_t Size() const { return FData.size(); }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FData.size() - FPos; }
    bool AtEnd() const { return FPos >= FData.size(); }
    void Seek(size_t pos) { FPos = pos < FData.size() ? pos : FData.size(); }
    // Relative move, clamped to the data.
    void Skip(int64_t delta);
    size_t Read(void* buffer, size_t count);
    void Write(const void* buffer, size_t count);
    const std::vector<uint8_t>& Bytes() const { return FData; }
    std::vector<uint8_t>& Bytes() { return FData; }
    const uint8_t* Current() const { return FData.data() + FPos; }

private:
    std::vector<uint8_t> FData;
    size_t FPos = 0;
};

void ReadCheck(TGIFStream& s, void* buffer, size_t size); // "Premature end of data"
void WriteByte(TGIFStream& s, uint8_t b);
uint8_t ReadByte(TGIFStream& s); // 0 on an exhausted stream
using TStringList = std::vector<std::string>;
void WriteStrings(TGIFStream& s, const TStringList& lines);
void ReadStrings(TGIFStream& s, TStringList& lines);

struct TGIFColor {
    uint8_t Red = 0, Green = 0, Blue = 0;
    bool operator==(const TGIFColor&) const = default;
};

class TGIFSubImage;
class TGIFHeader;
class TGIFImageList;

// What the blocks need from the picture that owns them.
class TGIFContainer {
public:
    virtual ~TGIFContainer() = default;
    virtual void Warning(TGIFSeverity severity, const std::string& message) = 0;
    virtual int Compression() const = 0; // 0 LZW, 1 run-length
    virtual TGIFHeader& Header() = 0;
    virtual TGIFImageList& Images() = 0;
    virtual void PaletteModified() {}
    virtual void BlockProgress(int /*percent*/) {}
    // Overall bits per pixel: the largest of the global and every local table. While a save
    // writes the blocks (SaveBitsScope) it is computed once, not once per block.
    int BitsPerPixel();
    // Pixels the load in progress may still give its blocks; reset to kGIFMaxLoadPixels when a
    // load starts.
    uint64_t PixelBudget = kGIFMaxLoadPixels;

    // Fixes BitsPerPixel for the time of a save: the tables do not change while it runs.
    class SaveBitsScope {
    public:
        explicit SaveBitsScope(TGIFContainer& c) : FContainer(c) { c.FSaveBits = c.ComputeBitsPerPixel(); }
        ~SaveBitsScope() { FContainer.FSaveBits = -1; }
        SaveBitsScope(const SaveBitsScope&) = delete;
        SaveBitsScope& operator=(const SaveBitsScope&) = delete;

    private:
        TGIFContainer& FContainer;
    };

private:
    int ComputeBitsPerPixel();
    int FSaveBits = -1;
};

class TGIFItem {
public:
    explicit TGIFItem(TGIFContainer* image) : FImage(image) {}
    virtual ~TGIFItem() = default;
    TGIFItem(const TGIFItem&) = delete;
    TGIFItem& operator=(const TGIFItem&) = delete;

    virtual TGIFVersion GetVersion() const { return gv87a; }
    virtual void Warning(TGIFSeverity severity, const std::string& message);
    virtual void SaveToStream(TGIFStream& s) = 0;
    virtual void LoadFromStream(TGIFStream& s) = 0;
    void SaveToFile(const std::string& fileName);
    void LoadFromFile(const std::string& fileName);
    TGIFContainer* Image() const { return FImage; }

protected:
    TGIFContainer* FImage;
};

// Ordered list of owned items.
template <class T>
class TGIFList {
public:
    explicit TGIFList(TGIFContainer* image) : FImage(image) {}
    virtual ~TGIFList() = default;
    int Count() const { return static_cast<int>(FItems.size()); }
    T& operator[](int i) const { return *FItems.at(static_cast<size_t>(i)); }
    int Add(std::unique_ptr<T> item)
    {
        FItems.push_back(std::move(item));
        return Count() - 1;
    }
    // Takes the item out without freeing it.
    std::unique_ptr<T> Remove(T* item)
    {
        for (auto it = FItems.begin(); it != FItems.end(); ++it)
            if (it->get() == item) {
                auto out = std::move(*it);
                FItems.erase(it);
                return out;
            }
        return nullptr;
    }
    void Delete(int i) { FItems.erase(FItems.begin() + i); }
    // Frees the items front to back; linear also for the many blocks of a hostile file.
    void Clear()
    {
        auto items = std::move(FItems);
        FItems.clear();
        for (auto& item : items) item.reset();
    }
    void Warning(TGIFSeverity severity, const std::string& message)
    {
        if (FImage) FImage->Warning(severity, message);
    }
    void SaveToStream(TGIFStream& s)
    {
        for (auto& item : FItems) item->SaveToStream(s);
    }
    TGIFContainer* Image() const { return FImage; }

protected:
    std::vector<std::unique_ptr<T>> FItems;
    TGIFContainer* FImage;
};

// A colour table of at most 256 entries.
class TGIFColorMap {
public:
    TGIFColorMap() = default;
    virtual ~TGIFColorMap() = default;
    TGIFColorMap(const TGIFColorMap&) = delete;
    TGIFColorMap& operator=(const TGIFColorMap&) = delete;

    void Assign(const TGIFColorMap& other);
    virtual void Warning(TGIFSeverity, const std::string&) {}
    virtual void BuildHistogram(std::array<uint32_t, 256>&) {}
    virtual void MapImages(const std::array<uint8_t, 256>&) {}
    virtual void Changed() {}
    // Sorts the entries by decreasing use and drops unused trailing ones.
    virtual bool Optimize();

    void Clear();
    int Add(const TGIFColor& c);
    int AddUnique(const TGIFColor& c);
    int IndexOf(const TGIFColor& c) const;
    void Delete(int index);
    TGIFColor Colors(int index);
    const TGIFColor& operator[](int i) const { return FColors[static_cast<size_t>(i)]; }
    int Count() const { return static_cast<int>(FColors.size()); }
    int Capacity() const { return FCapacity; }
    bool Optimized() const { return FOptimized; }
    void SetOptimized(bool v) { FOptimized = v; }
    int BitsPerPixel() const { return BitsPerPixelOf(Count()); }
    static int BitsPerPixelOf(int count);
    const std::vector<TGIFColor>& Entries() const { return FColors; }

    // 32-bit entries as blue, green, red, reserved (little-endian 0x00RRGGBB).
    void ImportColorTable(const uint32_t* table, int count);
    std::vector<uint32_t> ExportColorTable() const;

    void SaveToStream(TGIFStream& s) const;
    void LoadFromStream(TGIFStream& s, int count);

protected:
    void Grow(int needed);
    std::vector<TGIFColor> FColors;
    int FCapacity = 0;
    bool FOptimized = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
public:
    explicit TGIFGlobalColorMap(TGIFHeader* header) : FHeader(header) {}
    void Warning(TGIFSeverity severity, const std::string& message) override;
    void BuildHistogram(std::array<uint32_t, 256>& h) override;
    void MapImages(const std::array<uint8_t, 256>& map) override;
    void Changed() override;

private:
    TGIFHeader* FHeader;
};

class TGIFLocalColorMap : public TGIFColorMap {
public:
    explicit TGIFLocalColorMap(TGIFSubImage* owner) : FSubImage(owner) {}
    void Warning(TGIFSeverity severity, const std::string& message) override;
    void BuildHistogram(std::array<uint32_t, 256>& h) override;
    void MapImages(const std::array<uint8_t, 256>& map) override;
    void Changed() override;

private:
    TGIFSubImage* FSubImage;
};

class TGIFHeader : public TGIFItem {
public:
    explicit TGIFHeader(TGIFContainer* image);
    TGIFVersion GetVersion() const override;
    void SaveToStream(TGIFStream& s) override;
    void LoadFromStream(TGIFStream& s) override;
    void Assign(const TGIFHeader& other);
    void Clear();
    void Prepare(); // recomputes the packed byte

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetWidth(int w) { FWidth = static_cast<uint16_t>(w); }
    void SetHeight(int h) { FHeight = static_cast<uint16_t>(h); }
    uint8_t Packed() const { return FPacked; }
    uint8_t BackgroundColorIndex() const { return FBackground; }
    void SetBackgroundColorIndex(uint8_t i) { FBackground = i; }
    uint8_t AspectRatio() const { return FAspect; }
    void SetAspectRatio(uint8_t a) { FAspect = a; }
    TGIFGlobalColorMap& ColorMap() { return FColorMap; }
    const TGIFGlobalColorMap& ColorMap() const { return FColorMap; }

private:
    uint16_t FWidth = 0, FHeight = 0;
    uint8_t FPacked = 0, FBackground = 0, FAspect = 0;
    TGIFGlobalColorMap FColorMap;
};

class TGIFExtension;
class TGIFGraphicControlExtension;

class TGIFExtensionList : public TGIFList<TGIFExtension> {
public:
    TGIFExtensionList(TGIFSubImage* owner);
    // Reads the extensions in front of an image; false when reading must stop.
    void LoadFromStream(TGIFStream& s, TGIFSubImage* parent);
    TGIFExtension* ItemPtr(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
};

// Opaque render cache of an image block, filled by the picture class.
struct TGIFBitmapCache {
    virtual ~TGIFBitmapCache() = default;
};

class TGIFSubImage : public TGIFItem {
public:
    explicit TGIFSubImage(TGIFContainer* image);
    ~TGIFSubImage() override;
    TGIFVersion GetVersion() const override;
    void SaveToStream(TGIFStream& s) override;
    void LoadFromStream(TGIFStream& s) override;
    // Reads one block; false when an unknown byte stood where the image separator belongs.
    bool LoadBlock(TGIFStream& s);
    void Clear();
    void Assign(const TGIFSubImage& other); // block from block

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { FLeft = static_cast<uint16_t>(v); }
    void SetTop(int v) { FTop = static_cast<uint16_t>(v); }
    // Sizes grow the logical screen when they reach beyond it; the pixel data is resized.
    void SetSize(int width, int height);
    bool Interlaced() const { return (FPacked & 0x40) != 0; }
    void SetInterlaced(bool v) { FPacked = v ? (FPacked | 0x40) : (FPacked & ~0x40); }
    uint8_t Packed() const { return FPacked; }
    bool Empty() const { return FData.empty() || FWidth == 0 || FHeight == 0; }

    std::vector<uint8_t>& Data() { return FData; }
    const std::vector<uint8_t>& Data() const { return FData; }
    uint8_t Pixel(int x, int y) const { return FData[static_cast<size_t>(y) * FWidth + x]; }
    TGIFLocalColorMap& ColorMap() { return FColorMap; }
    const TGIFLocalColorMap& ColorMap() const { return FColorMap; }
    // The local table when it has entries, else the global one.
    const TGIFColorMap& ActiveColorMap() const;
    TGIFExtensionList& Extensions() { return FExtensions; }
    const TGIFExtensionList& Extensions() const { return FExtensions; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v) { FTransparent = v; }
    TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }
    void SetGraphicControlExtension(TGIFGraphicControlExtension* e) { FGCE = e; }
    int TransparentIndex() const; // -1 when not transparent
    int BitsPerPixel() const { return FColorMap.BitsPerPixel(); }

    void DropBitmap() { FCache.reset(); }
    std::unique_ptr<TGIFBitmapCache>& Cache() { return FCache; }

private:
    void Decode(TGIFStream& s);
    std::vector<uint8_t> FData;
    TGIFLocalColorMap FColorMap;
    uint16_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    uint8_t FPacked = 0;
    TGIFExtensionList FExtensions;
    bool FTransparent = false;
    TGIFGraphicControlExtension* FGCE = nullptr;
    std::unique_ptr<TGIFBitmapCache> FCache;
};

class TGIFImageList : public TGIFList<TGIFSubImage> {
public:
    using TGIFList::TGIFList;
    void LoadFromStream(TGIFStream& s, TGIFContainer* parent);
    TGIFSubImage* ItemPtr(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
};

class TGIFTrailer : public TGIFItem {
public:
    using TGIFItem::TGIFItem;
    void SaveToStream(TGIFStream& s) override;
    void LoadFromStream(TGIFStream& s) override;
};

class TGIFExtension : public TGIFItem {
public:
    explicit TGIFExtension(TGIFSubImage* subImage);
    ~TGIFExtension() override;
    TGIFVersion GetVersion() const override { return gv89a; }
    virtual uint8_t GetExtensionType() const = 0;
    void SaveToStream(TGIFStream& s) override;
    void LoadFromStream(TGIFStream& s) override;
    TGIFSubImage* SubImage() const { return FSubImage; }

protected:
    virtual void SaveBody(TGIFStream& s) = 0;
    virtual void LoadBody(TGIFStream& s) = 0;
    TGIFSubImage* FSubImage;
};

using TGIFExtensionFactory = std::function<std::unique_ptr<TGIFExtension>(TGIFSubImage*)>;

class TGIFGraphicControlExtension : public TGIFExtension {
public:
    explicit TGIFGraphicControlExtension(TGIFSubImage* subImage);
    ~TGIFGraphicControlExtension() override;
    uint8_t GetExtensionType() const override { return 0xF9; }
    bool Transparent() const { return (FRaw[1] & 0x01) != 0; }
    void SetTransparent(bool v);
    uint8_t TransparentColorIndex() const { return FRaw[4]; }
    void SetTransparentColorIndex(int index);
    int Delay() const { return FRaw[2] | (FRaw[3] << 8); }
    void SetDelay(int hundredths);
    int Disposal() const { return (FRaw[1] >> 2) & 7; }
    void SetDisposal(int d) { FRaw[1] = static_cast<uint8_t>((FRaw[1] & ~0x1C) | ((d & 7) << 2)); }
    bool UserInput() const { return (FRaw[1] & 0x02) != 0; }

protected:
    void SaveBody(TGIFStream& s) override;
    void LoadBody(TGIFStream& s) override;

private:
    std::array<uint8_t, 6> FRaw{4, 0, 0, 0, 0, 0};
};

class TGIFTextExtension : public TGIFExtension {
public:
    explicit TGIFTextExtension(TGIFSubImage* subImage);
    uint8_t GetExtensionType() const override { return 0x01; }
    TStringList Text;
    std::array<uint8_t, 13> Raw{12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

protected:
    void SaveBody(TGIFStream& s) override;
    void LoadBody(TGIFStream& s) override;
};

class TGIFCommentExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return 0xFE; }
    TStringList Text;

protected:
    void SaveBody(TGIFStream& s) override;
    void LoadBody(TGIFStream& s) override;
};

class TGIFApplicationExtension : public TGIFExtension {
public:
    using TGIFExtension::TGIFExtension;
    uint8_t GetExtensionType() const override { return 0xFF; }
    std::array<uint8_t, 11> Ident{}; // identifier (8) and authentication code (3)
    std::string Identifier() const { return std::string(Ident.begin(), Ident.end()); }
    void SetIdentifier(const std::string& elevenBytes);
    virtual void SaveData(TGIFStream& s);
    virtual void LoadData(TGIFStream& s);
    // 11, or 10 for a block read with a 10-byte identifier, which is written back as read.
    uint8_t IdentSize() const { return FIdentSize; }

protected:
    void SaveBody(TGIFStream& s) override;
    void LoadBody(TGIFStream& s) override;

private:
    uint8_t FIdentSize = 11;
};

struct TGIFBlock {
    std::vector<uint8_t> Bytes; // 1..255
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
public:
    using TGIFApplicationExtension::TGIFApplicationExtension;
    std::vector<TGIFBlock> Blocks;
    void SaveData(TGIFStream& s) override;
    void LoadData(TGIFStream& s) override;
};

class TGIFAppExtNSLoop : public TGIFApplicationExtension {
public:
    explicit TGIFAppExtNSLoop(TGIFSubImage* subImage);
    uint16_t Loops = 0;
    uint32_t BufferSize = 0;
    void SaveData(TGIFStream& s) override;
    void LoadData(TGIFStream& s) override;
};

// Registries: extension classes by label, application extension classes by identifier and code.
void RegisterExtension(uint8_t label, TGIFExtensionFactory factory);
void RegisterAppExtension(const std::string& identAndCode, TGIFExtensionFactory factory);
// Picks the class for the label at the stream position; the position is kept. Null when unknown.
TGIFExtensionFactory FindExtension(TGIFStream& s);

} // namespace vt::gif
