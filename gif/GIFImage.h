#pragma once
// The GIF picture: loads, holds, renders, draws, converts and saves GIF images.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFColors.h"
#include "gif/GIFStream.h"

class QPainter;
class QMimeData;
class QPaintDevice;

namespace vt::gif {

class TGIFPainter;
class TGIFImage;

// Draw options (bits of a 16-bit set).
enum TGIFDrawOption : uint16_t {
    doAsync = 0x0001,        // painters run on a timer instead of painting once
    doTransparent = 0x0002,  // the transparent colour is not painted
    doAnimate = 0x0004,      // animate pictures of more than one block
    doLoop = 0x0008,         // play again as the loop extension says
    doDirectDraw = 0x0040,   // animation paints straight onto the target, no back buffer
    doSaveBackground = 0x0080, // keep what lies under the rectangle for restoring
    doTile = 0x0100,         // repeat the picture over the target rectangle
    doWebPalette = 0x0200,   // render through the 216-colour web palette
    doWebPaletteAuto = 0x0400, // ... only on a palette display
};

enum TProgressStage : uint8_t { psStarting, psRunning, psEnding };

// Process-wide defaults, copied into each new picture.
struct TGIFDefaults {
    uint16_t DrawOptions = 0x068F;
    uint8_t ColorReduction = rmNetscape;
    int ReductionBits = 8;
    uint8_t DitherMode = dmNearest;
    uint8_t Compression = 0;
    int ThreadPriority = 3;
    int AnimationSpeed = 100;
    bool CreateBitmapOnLoad = false;
    bool OptimizeOnStream = false;
    bool PaletteDisplay = false; // set from the screen at registration
    bool DoAutoDither = false;
};
TGIFDefaults& GIFDefaults();

// Registers the format: file extension "GIF", description "GIF Image", clipboard format
// "GIF Image" (a MIME data format name); sets the display flags from the primary screen.
inline constexpr const char* kGIFExtension = "GIF";
inline constexpr const char* kGIFDescription = "GIF Image";
inline constexpr const char* kGIFClipboardFormat = "GIF Image";
void RegisterGIFFormat();

// Assigns a bitmap to an image block: 8-bit and 1-bit bitmaps are taken as they are, any other
// format is reduced with the given method first.
void AssignSubImage(TGIFSubImage& block, const QImage& bitmap, int colorReduction, int ditherMode,
                    int reductionBits, const std::function<void(int percent)>& progress = {});

class TGIFImage : public TGIFContainer {
public:
    using TWarningEvent = std::function<void(TGIFImage&, TGIFSeverity, const std::string&)>;
    using TProgressEvent = std::function<void(TGIFImage&, TProgressStage, int percent, const std::string&)>;
    using TNotifyEvent = std::function<void(TGIFImage&)>;
    using TPainterEvent = std::function<void(TGIFPainter&)>;

    TGIFImage();
    ~TGIFImage() override;
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;

    // TGIFContainer
    void Warning(TGIFSeverity severity, const std::string& message) override;
    int Compression() const override { return FCompression; }
    TGIFHeader& Header() override { return *FHeader; }
    TGIFImageList& Images() override { return *FImages; }
    void PaletteModified() override;
    void BlockProgress(int percent) override { Progress(psRunning, percent, "Loading..."); }

    void Clear();
    bool Empty() const { return FImages->Count() == 0; }
    int Width() const { return FHeader->Width(); }
    int Height() const { return FHeader->Height(); }
    void SetWidth(int w);
    void SetHeight(int h);

    void LoadFromStream(TGIFStream& s);
    void LoadFromBytes(const std::vector<uint8_t>& bytes);
    void LoadFromFile(const std::string& fileName);
    void SaveToStream(TGIFStream& s);
    std::vector<uint8_t> SaveToBytes();
    // Atomic: a failed save leaves any existing file untouched.
    void SaveToFile(const std::string& fileName);

    void Assign(const TGIFImage* source);
    void Assign(const TGIFImage& source) { Assign(&source); }
    void Assign(const QImage& bitmap);
    int Add(std::unique_ptr<TGIFSubImage> block);
    int Add(const QImage& bitmap);

    // Block 0 rendered at the picture's size; null for an empty picture. Cached.
    const QImage* GetBitmap();
    void AssignTo(QImage& dest);
    // Rendered bitmap of one block (Format_Indexed8, 256 opaque colours) and its mask
    // (Format_Mono, 1 where transparent; null when no pixel is transparent).
    const QImage& BlockBitmap(TGIFSubImage& block);
    const QImage& BlockMask(TGIFSubImage& block);

    void Draw(QPainter& canvas, const QRect& rect);
    // Draws one block scaled from the logical screen into rect.
    void DrawBlock(TGIFSubImage& block, QPainter& canvas, const QRect& rect, bool transparent, bool tiled);

    QList<QRgb> GetPalette();
    void SetPalette(const QList<QRgb>& palette);
    bool PaletteModifiedFlag() const { return FPaletteModified; }

    void SaveToClipboardFormat(QMimeData& data);
    void LoadFromClipboardFormat(const QMimeData& data);

    // Options.
    uint16_t DrawOptions = 0;
    uint8_t ColorReduction = rmNetscape;
    int ReductionBits = 8;
    uint8_t DitherMode = dmNearest;
    int ThreadPriority = 3;
    int AnimationSpeed = 100;
    int DrawFrame = -1;
    QColor BackgroundColor; // invalid: none
    void SetCompression(int c) { FCompression = static_cast<uint8_t>(c); }

    TWarningEvent OnWarning;
    TProgressEvent OnProgress;
    TNotifyEvent OnChange;
    TPainterEvent OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

    // Animation.
    TGIFPainter* Painter() const { return FPainter; }
    void StopPainters();
    void PainterFinished(TGIFPainter* painter);

private:
    void Progress(TProgressStage stage, int percent, const std::string& text);
    void Changed();
    void FreeBitmap() { FBitmap.reset(); }
    void WidenScreen();
    bool WebPaletteApplies() const;
    QList<QRgb> BlockPalette(TGIFSubImage& block);

    bool FDrawing = false;
    bool FPaletteLookup = false;
    std::unique_ptr<TGIFImageList> FImages;
    std::unique_ptr<TGIFHeader> FHeader;
    QList<QRgb> FPalette;
    bool FPaletteModified = false;
    uint8_t FCompression = 0;
    std::unique_ptr<QImage> FBitmap;
    std::vector<std::unique_ptr<TGIFPainter>> FPainters;
    TGIFPainter* FPainter = nullptr;
};

} // namespace vt::gif
