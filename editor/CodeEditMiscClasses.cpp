// Support classes of the editor: method chains, option objects, internal images.
#include "editor/CodeEditMiscClasses.h"

#include <QPainter>

#include <algorithm>
#include <memory>

#include "editor/CodeEditMiscProcs.h"

void TCodeMethodChain::Add(const Method& AEvent)
{
    // Empty references are refused with an exception, unlike TMethodList::Add, which ignores them.
    if (!AEvent) throw ECodeMethodChain(std::string(ClassName()) + ".Entry : the parameter `AEvent' must be specified.");
    FItems.push_back(AEvent);
}

void TCodeMethodChain::Remove(const Method& AEvent)
{
    if (!AEvent) throw ECodeMethodChain(std::string(ClassName()) + ".Remove: the parameter `AEvent' must be specified.");
    // The loop walks backwards, so erasing index i leaves the indices still to visit unchanged.
    // Every equal reference is removed, not just the last one.
    for (auto i = FItems.size(); i-- > 0;)
        if (FItems[i] == AEvent) FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(i));
}

void TCodeMethodChain::Fire()
{
    // A handler may add or remove handlers: walk a copy.
    const std::vector<Method> items = FItems;
    for (const Method& m : items) {
        try {
            DoFire(m);
        } catch (...) {
            // Without OnException the exception propagates unchanged, and the remaining handlers
            // do not run.
            if (!OnException) throw;
            // The handler may clear DoContinue to stop the chain. If it leaves it alone, later
            // handlers still run.
            bool doContinue = true;
            // The exception is passed as an exception_ptr, so the handler can rethrow it to
            // inspect its type.
            OnException(this, std::current_exception(), doContinue);
            if (!doContinue) return;
        }
    }
}

// ---- TCodeSelectedColor

void TCodeSelectedColor::Changed()
{
    if (OnChange) OnChange(this);
}

void TCodeSelectedColor::Assign(const TCodeSelectedColor& Source)
{
    // Both colours are copied and OnChange fires once, even when neither colour differed.
    FBG = Source.FBG;
    FFG = Source.FFG;
    Changed();
}

void TCodeSelectedColor::SetBackground(TColor Value)
{
    // Writing an equal value fires nothing.
    if (FBG == Value) return;
    FBG = Value;
    Changed();
}

void TCodeSelectedColor::SetForeground(TColor Value)
{
    if (FFG == Value) return;
    FFG = Value;
    Changed();
}

// ---- TCodeGutter

TCodeGutter::TCodeGutter()
{
    FFont.setFamily(QStringLiteral("Courier New"));
    FFont.setPointSize(8);
    FFont.SetStyle({});
}

void TCodeGutter::Changed()
{
    if (OnChange) OnChange(this);
}

void TCodeGutter::Assign(const TCodeGutter& Source)
{
    // Self-assignment copies nothing but still notifies, like the normal path.
    if (&Source == this) {
        Changed();
        return;
    }
    FFont = Source.FFont;
    FColor = Source.FColor;
    FBorderColor = Source.FBorderColor;
    FWidth = Source.FWidth;
    FShowLineNumbers = Source.FShowLineNumbers;
    FDigitCount = Source.FDigitCount;
    FLeadingZeros = Source.FLeadingZeros;
    FZeroStart = Source.FZeroStart;
    FLeftOffset = Source.FLeftOffset;
    FRightOffset = Source.FRightOffset;
    FCursor = Source.FCursor;
    FVisible = Source.FVisible;
    FUseFontStyle = Source.FUseFontStyle;
    FAutoSize = Source.FAutoSize;
    FAutoSizeDigitCount = Source.FAutoSizeDigitCount;
    FBorderStyle = Source.FBorderStyle;
    FLineNumberStart = Source.FLineNumberStart;
    FGradient = Source.FGradient;
    FGradientStartColor = Source.FGradientStartColor;
    FGradientEndColor = Source.FGradientEndColor;
    FGradientSteps = Source.FGradientSteps;
    // The whole copy fires a single OnChange rather than one per field.
    Changed();
}

namespace {
// Writes the value and returns true only when it differs, so setters fire OnChange only on real
// changes. T needs ==.
template <typename T>
bool Store(T& field, const T& value)
{
    if (field == value) return false;
    field = value;
    return true;
}
} // namespace

void TCodeGutter::SetFont(const TFont& Value)
{
    if (Store(FFont, Value)) Changed();
}
void TCodeGutter::SetColor(TColor Value)
{
    if (Store(FColor, Value)) Changed();
}
void TCodeGutter::SetBorderColor(TColor Value)
{
    if (Store(FBorderColor, Value)) Changed();
}
void TCodeGutter::SetWidth(int Value)
{
    // Negative widths become 0 before the comparison, so setting -5 on a width of 0 fires nothing.
    if (Store(FWidth, std::max(Value, 0))) Changed();
}
void TCodeGutter::SetShowLineNumbers(bool Value)
{
    if (Store(FShowLineNumbers, Value)) Changed();
}
void TCodeGutter::SetDigitCount(int Value)
{
    // The value passes through ClampValue with bounds 2 and 12 before the comparison. The
    // automatic digit count is reset to the same value until AutoSizeDigitCount widens it again.
    Value = ClampValue(Value, 2, 12);
    if (FDigitCount == Value) return;
    FDigitCount = Value;
    FAutoSizeDigitCount = Value;
    Changed();
}
void TCodeGutter::SetLeadingZeros(bool Value)
{
    if (Store(FLeadingZeros, Value)) Changed();
}
void TCodeGutter::SetZeroStart(bool Value)
{
    if (Store(FZeroStart, Value)) Changed();
}
void TCodeGutter::SetLeftOffset(int Value)
{
    if (Store(FLeftOffset, std::max(Value, 0))) Changed();
}
void TCodeGutter::SetRightOffset(int Value)
{
    if (Store(FRightOffset, std::max(Value, 0))) Changed();
}
void TCodeGutter::SetCursor(Qt::CursorShape Value)
{
    if (Store(FCursor, Value)) Changed();
}
void TCodeGutter::SetVisible(bool Value)
{
    if (Store(FVisible, Value)) Changed();
}
void TCodeGutter::SetUseFontStyle(bool Value)
{
    if (Store(FUseFontStyle, Value)) Changed();
}
void TCodeGutter::SetAutoSize(bool Value)
{
    if (Store(FAutoSize, Value)) Changed();
}
void TCodeGutter::SetBorderStyle(TCodeGutterBorderStyle Value)
{
    FBorderStyle = Value;
    Changed();
}
void TCodeGutter::SetLineNumberStart(int Value)
{
    // Negative starts become 0. ZeroStart then follows the start: 0 sets it and any other value
    // clears it.
    Value = std::max(Value, 0);
    if (FLineNumberStart == Value) return;
    FLineNumberStart = Value;
    FZeroStart = Value == 0;
    Changed();
}
void TCodeGutter::SetGradient(bool Value)
{
    if (Store(FGradient, Value)) Changed();
}
void TCodeGutter::SetGradientStartColor(TColor Value)
{
    if (Store(FGradientStartColor, Value)) Changed();
}
void TCodeGutter::SetGradientEndColor(TColor Value)
{
    if (Store(FGradientEndColor, Value)) Changed();
}
void TCodeGutter::SetGradientSteps(int Value)
{
    // At least 2 gradient steps are kept.
    if (Store(FGradientSteps, std::max(Value, 2))) Changed();
}

int TCodeGutter::DisplayNumber(int Line) const
{
    if (FZeroStart) return Line - 1;
    if (FLineNumberStart > 1) return Line + FLineNumberStart - 1;
    return Line;
}

void TCodeGutter::AutoSizeDigitCount(int LinesCount)
{
    // The field is sized for the last line's shown number, but never narrower than DigitCount. For
    // example, 12345 lines with start 1 need 5 digits. OnChange fires only when the field width
    // changes, because that changes the gutter width.
    if (FVisible && FAutoSize && FShowLineNumbers) {
        const int n = DisplayNumber(LinesCount);
        const int digits = std::max(static_cast<int>(std::to_string(n).size()), FDigitCount);
        if (digits != FAutoSizeDigitCount) {
            FAutoSizeDigitCount = digits;
            Changed();
        }
    } else {
        // When sizing is off, the field falls back to DigitCount without firing OnChange.
        FAutoSizeDigitCount = FDigitCount;
    }
}

std::string TCodeGutter::FormatLineNumber(int Line) const
{
    std::string s = std::to_string(DisplayNumber(Line));
    const std::size_t field = static_cast<std::size_t>(std::max(FAutoSizeDigitCount, 0));
    if (s.size() < field) s.insert(0, field - s.size(), FLeadingZeros ? '0' : ' ');
    return s;
}

int TCodeGutter::RealGutterWidth(int CharWidth) const
{
    if (!FVisible) return 0;
    // With numbers, the width comes from the digit field. With the default offsets 16 and 2, 4
    // digits and CharWidth 8, it is 16 + 2 + 32 + 2 = 52. The fixed Width applies only when line
    // numbers are hidden.
    if (FShowLineNumbers) return FLeftOffset + FRightOffset + FAutoSizeDigitCount * CharWidth + 2;
    return FWidth;
}

// ---- TCodeImageList

TCodeImageList::~TCodeImageList()
{
    // Subscribers such as TCodeBookMarkOpt clear their pointers here, while the list's members
    // still exist.
    FreeNotifications.Fire();
}

int TCodeImageList::Add(const QImage& Image)
{
    // Images already at the list's size are stored as they are. Others are scaled to the size,
    // ignoring aspect ratio.
    if (Image.width() == FWidth && Image.height() == FHeight)
        FImages.push_back(Image);
    else
        FImages.push_back(Image.scaled(FWidth, FHeight));
    return Count() - 1;
}

void TCodeImageList::Draw(QPainter& Canvas, int X, int Y, int Index) const
{
    // Out-of-range indices draw nothing.
    if (Index < 0 || Index >= Count()) return;
    Canvas.drawImage(X, Y, FImages[static_cast<std::size_t>(Index)]);
}

// ---- TCodeBookMarkOpt

TCodeBookMarkOpt::~TCodeBookMarkOpt()
{
    // Unsubscribes, so the list never calls back into this destroyed object.
    Attach(nullptr);
}

void TCodeBookMarkOpt::Changed()
{
    if (OnChange) OnChange(this);
}

void TCodeBookMarkOpt::Attach(TCodeImageList* List)
{
    // Leaves the old list's chain before joining the new one. The reference is rebuilt from this
    // and ImagesFreed, and equality by object and code finds the stored one.
    if (FBookmarkImages) FBookmarkImages->FreeNotifications.Remove({this, &TCodeBookMarkOpt::ImagesFreed});
    FBookmarkImages = List;
    if (FBookmarkImages) FBookmarkImages->FreeNotifications.Add({this, &TCodeBookMarkOpt::ImagesFreed});
}

void TCodeBookMarkOpt::ImagesFreed(TObject* Sender)
{
    // Notifications from any list other than the one currently held are ignored.
    if (Sender != FBookmarkImages) return;
    FBookmarkImages = nullptr; // the list is going: no unsubscribing from it
    Changed();
}

void TCodeBookMarkOpt::Assign(const TCodeBookMarkOpt& Source)
{
    if (&Source != this) {
        // Attach moves this object's subscription to the source's list, so both option objects
        // hear when that list is freed.
        Attach(Source.FBookmarkImages);
        FDrawBookmarksFirst = Source.FDrawBookmarksFirst;
        FEnableKeys = Source.FEnableKeys;
        FGlyphsVisible = Source.FGlyphsVisible;
        FLeftMargin = Source.FLeftMargin;
        FXoffset = Source.FXoffset;
    }
    Changed();
}

void TCodeBookMarkOpt::SetBookmarkImages(TCodeImageList* Value)
{
    // Returning early avoids removing and re-adding the subscription for the same list.
    if (FBookmarkImages == Value) return;
    Attach(Value);
    Changed();
}
void TCodeBookMarkOpt::SetDrawBookmarksFirst(bool Value)
{
    if (Store(FDrawBookmarksFirst, Value)) Changed();
}
void TCodeBookMarkOpt::SetEnableKeys(bool Value)
{
    if (Store(FEnableKeys, Value)) Changed();
}
void TCodeBookMarkOpt::SetGlyphsVisible(bool Value)
{
    if (Store(FGlyphsVisible, Value)) Changed();
}
void TCodeBookMarkOpt::SetLeftMargin(int Value)
{
    if (Store(FLeftMargin, Value)) Changed();
}
void TCodeBookMarkOpt::SetXoffset(int Value)
{
    if (Store(FXoffset, Value)) Changed();
}

// ---- Built-in bitmaps

namespace {

// Digits 0-9, three pixels wide and five high, one row per string.
constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

QImage WrappedGlyph()
{
    // A return arrow: down the right side, along the bottom, head pointing left; lime is the mask.
    QImage img(12, 12, QImage::Format_RGB32);
    img.fill(QColor(0, 255, 0));
    const QRgb ink = qRgb(0, 0, 128);
    // A vertical stroke at x 9 over rows 1..8 and a horizontal one along row 8 from x 3 to 9 make
    // the arrow. The diagonals from (3,8) form the head: d = 1 sets (4,7) and (4,9).
    for (int y = 1; y <= 8; ++y) img.setPixel(9, y, ink);
    for (int x = 3; x <= 9; ++x) img.setPixel(x, 8, ink);
    for (int d = 1; d <= 3; ++d) {
        img.setPixel(3 + d, 8 - d, ink);
        img.setPixel(3 + d, 8 + d, ink);
    }
    return img;
}

QImage BookmarkStrip()
{
    // Ten flags, each 11 x 14: a coloured page with its number; the background is transparent.
    constexpr int w = 11, h = 14;
    // One image ten flags wide, 110 x 14 pixels. TCodeInternalImage with Count 10 cuts it back
    // into 11-pixel cells.
    QImage img(10 * w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const QRgb edge = qRgb(0, 0, 0), face = qRgb(0, 160, 160), ink = qRgb(255, 255, 255);
    for (int n = 0; n < 10; ++n) {
        const int x0 = n * w;
        // Drawing only rows 1..h-2 and columns 1..w-2 leaves a one-pixel transparent margin. The
        // outermost drawn ring takes the edge colour.
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                const bool border = y == 1 || y == h - 2 || x == 1 || x == w - 2;
                img.setPixel(x0 + x, y, border ? edge : face);
            }
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c)
                if (kDigits[n][r][c] == '#') img.setPixel(x0 + 4 + c, 4 + r, ink);
    }
    return img;
}

std::string Upper(const std::string& s)
{
    // ASCII-only upper-casing, so resource names compare without regard to case and without locale
    // rules.
    std::string u = s;
    for (char& ch : u)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return u;
}

} // namespace

QImage LoadEditorBitmap(const std::string& ResourceName)
{
    const std::string name = Upper(ResourceName);
    if (name == "CODEEDITWRAPPED") return WrappedGlyph();
    if (name == "CODEEDITINTERNALIMAGES") return BookmarkStrip();
    return QImage();
}

// ---- TCodeGlyph

namespace {
// The image with the mask colour's pixels made transparent.
QImage Masked(const QImage& image, TColor mask)
{
    if (image.isNull()) return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // clNone and clDefault mean no mask, so the image is only converted to ARGB32.
    if (mask == clNone || mask == clDefault) return out;
    // Alpha is ignored on both sides of the comparison, and matching pixels become 0, which is
    // fully transparent.
    const QRgb key = ColorToQColor(mask).rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
    return out;
}
} // namespace

TCodeGlyph::TCodeGlyph(const std::string& ResourceName, TColor MaskColor)
{
    // With an empty name the built-in bitmap stays null, so nothing is drawn until SetGlyph
    // supplies an image.
    if (!ResourceName.empty()) {
        FInternalGlyph = LoadEditorBitmap(ResourceName);
        FInternalMaskColor = MaskColor;
    }
    Refresh();
}

void TCodeGlyph::Refresh()
{
    // A user glyph replaces the built-in one and uses its own mask colour. Setting a null glyph
    // falls back to the built-in bitmap.
    FDrawn = FGlyph.isNull() ? Masked(FInternalGlyph, FInternalMaskColor) : Masked(FGlyph, FMaskColor);
}

void TCodeGlyph::Changed()
{
    if (OnChange) OnChange(this);
}

void TCodeGlyph::Assign(const TCodeGlyph& Source)
{
    if (&Source != this) {
        FVisible = Source.FVisible;
        FInternalGlyph = Source.FInternalGlyph;
        FInternalMaskColor = Source.FInternalMaskColor;
        FGlyph = Source.FGlyph;
        FMaskColor = Source.FMaskColor;
        // FDrawn is not copied, so it is rebuilt from the copied sources.
        Refresh();
    }
    Changed();
}

void TCodeGlyph::SetVisible(bool Value)
{
    if (Store(FVisible, Value)) Changed();
}

void TCodeGlyph::SetGlyph(const QImage& Value)
{
    // Images are not compared, so every call rebuilds the drawn copy and notifies.
    FGlyph = Value;
    Refresh();
    Changed();
}

void TCodeGlyph::SetMaskColor(TColor Value)
{
    if (!Store(FMaskColor, Value)) return;
    Refresh();
    Changed();
}

int TCodeGlyph::Width() const
{
    return FDrawn.width();
}

int TCodeGlyph::Height() const
{
    return FDrawn.height();
}

void TCodeGlyph::Draw(QPainter& Canvas, int X, int Y, int LineHeight) const
{
    if (FDrawn.isNull()) return;
    if (FDrawn.height() > LineHeight) {
        // A taller glyph is cropped to its middle band: a 16-pixel glyph on a 12-pixel line starts
        // at row 2. A shorter one moves down by half the difference.
        const int top = (FDrawn.height() - LineHeight) / 2;
        Canvas.drawImage(QPoint(X, Y), FDrawn, QRect(0, top, FDrawn.width(), LineHeight));
    } else {
        Canvas.drawImage(QPoint(X, Y + (FDrawn.height() < LineHeight ? (LineHeight - FDrawn.height()) / 2 : 0)), FDrawn);
    }
}

// ---- TCodeInternalImage

struct TCodeInternalImage::TInternalResource {
    int RefCount = 0;
    std::string Name;
    QImage Bitmap;
};

namespace {
using ResourceList = std::vector<std::unique_ptr<TCodeInternalImage::TInternalResource>>;
// Created on first use, freed with its last entry.
std::unique_ptr<ResourceList>& SharedResources()
{
    static std::unique_ptr<ResourceList> list;
    return list;
}
} // namespace

TCodeInternalImage::TCodeInternalImage(const std::string& ResourceName, int Count) : FCount(Count)
{
    auto& list = SharedResources();
    // The list is created on the first construction, and again after the last user has freed it.
    if (!list) list = std::make_unique<ResourceList>();
    const std::string name = Upper(ResourceName);
    FResource = nullptr;
    // Names are upper-cased before the search, so differently cased names share one entry.
    for (auto& r : *list)
        if (r->Name == name) FResource = r.get();
    if (!FResource) {
        auto entry = std::make_unique<TInternalResource>();
        entry->Name = name;
        // A name LoadEditorBitmap does not know still gets an entry, holding a null bitmap, which
        // DrawMark refuses to draw.
        entry->Bitmap = LoadEditorBitmap(name);
        FResource = entry.get();
        list->push_back(std::move(entry));
    }
    ++FResource->RefCount;
    // Rounded division: a 110-pixel strip with Count 10 gives cells of 11. With Count 0 or less
    // the width stays 0.
    if (FCount > 0) FWidth = (FResource->Bitmap.width() + FCount / 2) / FCount;
    FHeight = FResource->Bitmap.height();
}

TCodeInternalImage::~TCodeInternalImage()
{
    auto& list = SharedResources();
    // The last user erases the entry, and once no entries remain the list itself is freed, so
    // SharedEntryCount reports 0.
    if (--FResource->RefCount == 0) {
        list->erase(std::find_if(list->begin(), list->end(), [this](const auto& r) { return r.get() == FResource; }));
        if (list->empty()) list.reset();
    }
}

int TCodeInternalImage::SharedEntryCount()
{
    const auto& list = SharedResources();
    return list ? static_cast<int>(list->size()) : 0;
}

void TCodeInternalImage::DrawMark(QPainter& Canvas, int Number, int X, int Y, int LineHeight) const
{
    // Numbers outside 0..Count-1 and null bitmaps draw nothing.
    if (Number < 0 || Number >= FCount || FResource->Bitmap.isNull()) return;
    int y = Y;
    int top = 0, height = FHeight;
    if (FHeight > LineHeight) {
        top = (FHeight - LineHeight) / 2;
        height = LineHeight;
    } else {
        y += (LineHeight - FHeight) / 2;
    }
    // The source cell starts at Number times Width, so mark 3 of 11-pixel cells begins at x 33.
    Canvas.drawImage(QPoint(X, y), FResource->Bitmap, QRect(Number * FWidth, top, FWidth, height));
}
