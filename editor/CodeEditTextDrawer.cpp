// Font cache and text drawer: fixed character cells over QPainter and QFontMetrics.
#include "editor/CodeEditTextDrawer.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace {

// What identifies a base font in the cache: its description without italic, underline and strike-out.
QFont DescriptionOf(const QFont& font)
{
    // Only italic, underline and strike-out are cleared, so weight stays part of the key: two base
    // fonts that differ only in weight get separate records.
    QFont lf(font);
    lf.setItalic(false);
    lf.setUnderline(false);
    lf.setStrikeOut(false);
    return lf;
}

TFontStyles StyleOf(const QFont& font)
{
    return TFont(font).Style();
}

} // namespace

// ---- TCodeFontsInfoManager

TCodeFontsInfoManager& TheFontsInfoManager()
{
    // A function-local static is created on the first call and destroyed at program exit, so every
    // drawer in the process shares this one cache.
    static TCodeFontsInfoManager manager;
    return manager;
}

TCodeSharedFontsInfo* TCodeFontsInfoManager::FindFontsInfo(const QFont& LF) const
{
    // Linear search with QFont equality, which compares every attribute of the description.
    for (const auto& info : FFontsInfo)
        if (info->BaseLF == LF) return info.get();
    return nullptr;
}

TCodeSharedFontsInfo* TCodeFontsInfoManager::GetFontsInfo(const QFont& ABaseFont)
{
    // The lookup uses the description, so base fonts that differ only in italic, underline or
    // strike-out share one record; BaseFont keeps the full font of the caller that created it.
    const QFont lf = DescriptionOf(ABaseFont);
    TCodeSharedFontsInfo* info = FindFontsInfo(lf);
    if (!info) {
        auto created = std::make_unique<TCodeSharedFontsInfo>();
        created->BaseFont = ABaseFont;
        created->BaseLF = lf;
        // The text is 8-bit: no font is used for double-byte characters.
        created->IsDBCSFont = false;
        // The font database is queried only when a QGuiApplication exists; otherwise IsTrueType
        // stays false.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            const QFontInfo fi(ABaseFont);
            created->IsTrueType = QFontDatabase::isSmoothlyScalable(fi.family(), fi.styleName());
        }
        info = created.get();
        FFontsInfo.push_back(std::move(created));
    }
    // Every call raises the count, whether the record was found or created (a new one goes from 0
    // to 1), so each call must be matched by one ReleaseFontsInfo.
    ++info->RefCount;
    return info;
}

void TCodeFontsInfoManager::ReleaseFontsInfo(TCodeSharedFontsInfo* pFontsInfo)
{
    if (!pFontsInfo) return;
    // At 0 the owning unique_ptr is erased, which destroys the record; any pointer still held to
    // it dangles.
    if (--pFontsInfo->RefCount > 0) return;
    FFontsInfo.erase(std::remove_if(FFontsInfo.begin(), FFontsInfo.end(),
                                    [pFontsInfo](const auto& p) { return p.get() == pFontsInfo; }),
                     FFontsInfo.end());
}

void TCodeFontsInfoManager::LockFontsInfo(TCodeSharedFontsInfo* pFontsInfo)
{
    // The record must be non-null; locks keep the style slots alive while a stock is using them.
    ++pFontsInfo->LockCount;
}

void TCodeFontsInfoManager::UnLockFontsInfo(TCodeSharedFontsInfo* pFontsInfo)
{
    // Extra unlocks are ignored. At the last unlock each slot is reset to its default, which drops
    // font, metrics and glyph table; the next SetStyle or DrawingData rebuilds a slot on demand.
    if (pFontsInfo->LockCount <= 0) return;
    if (--pFontsInfo->LockCount > 0) return;
    for (TCodeFontData& data : pFontsInfo->FontsData) data = TCodeFontData();
}

// ---- TheFontStock

TheFontStock::TheFontStock(const QFont& InitialFont)
{
    // FpInfo is still null here, so SetBaseFont takes its switching branch, and the release of the
    // null record is a no-op.
    SetBaseFont(InitialFont);
}

TheFontStock::~TheFontStock()
{
    // The lock is given up before the reference, while the record is sure to exist.
    ReleaseFontHandles();
    TheFontsInfoManager().ReleaseFontsInfo(FpInfo);
}

QPaintDevice* TheFontStock::GetDC()
{
    // nullptr makes QFontMetrics measure for the screen; the count only pairs with ReleaseDC.
    ++FDCRefCount;
    return nullptr;
}

void TheFontStock::ReleaseDC()
{
    if (FDCRefCount > 0) --FDCRefCount;
}

QFont TheFontStock::CreateFontHandle(TFontStyles Style) const
{
    // Every style attribute is set explicitly, so a slot depends only on Style; the weight becomes
    // Bold or Normal even if the base font had another weight.
    QFont font(FBaseLF);
    font.setWeight(Style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    font.setItalic(Style.Contains(fsItalic));
    font.setUnderline(Style.Contains(fsUnderline));
    font.setStrikeOut(Style.Contains(fsStrikeOut));
    // Cells are placed by us; the font must not move glyphs on its own.
    font.setKerning(false);
    return font;
}

int TheFontStock::CalcFontAdvance(QPaintDevice* DC, const QFont& Font, TCodeFontData& Data) const
{
    const QFontMetrics fm(Font, DC);
    // The cell is the advance of 'M', or the average width when the font reports none; it is kept
    // at 1 or more, like the height, so cell arithmetic never sees 0.
    int advance = fm.horizontalAdvance(QLatin1Char('M'));
    if (advance <= 0) advance = fm.averageCharWidth();
    Data.CharAdvance = std::max(advance, 1);
    Data.CharHeight = std::max(std::abs(fm.height()), 1);
    Data.DBCharAdvance = INT_MAX;
    Data.Ascent = fm.ascent();
    Data.UnderlinePos = fm.underlinePos();
    Data.StrikeOutPos = fm.strikeOutPos();
    Data.LineWidth = std::max(fm.lineWidth(), 1);
    return Data.CharAdvance;
}

TCodeFontData& TheFontStock::GetFontData(int Index)
{
    // Style bits select one of 16 slots; for example, bold with underline gives 1 | 4 = 5.
    return FpInfo->FontsData[static_cast<std::size_t>(Index & 15)];
}

int TheFontStock::GetCharAdvance() const
{
    // Until a style has been set, advance and height read 0.
    return FpCrntFontData ? FpCrntFontData->CharAdvance : 0;
}

int TheFontStock::GetCharHeight() const
{
    return FpCrntFontData ? FpCrntFontData->CharHeight : 0;
}

int TheFontStock::GetDBCharAdvance() const
{
    return FpCrntFontData ? FpCrntFontData->DBCharAdvance : INT_MAX;
}

void TheFontStock::SetBaseFont(const QFont& Value)
{
    // GetFontsInfo always adds a reference, so when the same record comes back that extra
    // reference is returned at once and the stock keeps exactly one.
    TCodeSharedFontsInfo* info = TheFontsInfoManager().GetFontsInfo(Value);
    if (info == FpInfo) {
        // Same record: only our extra reference goes.
        TheFontsInfoManager().ReleaseFontsInfo(info);
    } else {
        // The old record's lock and reference go before switching, and the slot pointer is cleared
        // because it points into the old record.
        ReleaseFontHandles();
        TheFontsInfoManager().ReleaseFontsInfo(FpInfo);
        FpInfo = info;
        FBaseLF = info->BaseLF;
        FpCrntFontData = nullptr;
    }
    SetStyle(StyleOf(Value));
}

void TheFontStock::SetStyle(TFontStyles Value)
{
    // A stock takes one lock on its record the first time a style is set after the handles were
    // released.
    TCodeFontData& data = GetFontData(Value.ToBits());
    if (!FUsingFontHandles) {
        TheFontsInfoManager().LockFontsInfo(FpInfo);
        FUsingFontHandles = true;
    }
    // A slot is measured and given its font only on first use, or again after the last unlock has
    // reset it.
    if (!data.Handle) {
        const QFont font = CreateFontHandle(Value);
        QPaintDevice* dc = GetDC();
        CalcFontAdvance(dc, font, data);
        ReleaseDC();
        data.Handle = font;
    }
    FpCrntFontData = &data;
    // A copy is kept, so FontHandle stays valid even if the slot is later reset.
    FCrntFont = *data.Handle;
    FCrntStyle = Value;
}

void TheFontStock::ReleaseFontHandles()
{
    if (!FUsingFontHandles) return;
    FUsingFontHandles = false;
    TheFontsInfoManager().UnLockFontsInfo(FpInfo);
}

const TCodeFontData& TheFontStock::DrawingData()
{
    // The handles may have gone with the last lock since the style was set.
    if (!FUsingFontHandles || !FpCrntFontData || !FpCrntFontData->Handle) SetStyle(FCrntStyle);
    TCodeFontData& data = *FpCrntFontData;
    if (!data.GlyphsReady) {
        // Byte values 0..255 are mapped to glyphs as the Latin-1 characters of the same code. If
        // the raw font is invalid the table stays zero, yet GlyphsReady is still set, so it is not
        // retried and DrawGlyphs falls back to drawText.
        data.Raw = QRawFont::fromFont(*data.Handle);
        if (data.Raw.isValid()) {
            QChar chars[256];
            for (int c = 0; c < 256; ++c) chars[c] = QChar(static_cast<ushort>(c));
            int count = 256;
            data.Raw.glyphIndexesForChars(chars, 256, data.Glyphs.data(), &count);
        }
        data.GlyphsReady = true;
    }
    return data;
}

// ---- TheTextDrawer

TheTextDrawer::TheTextDrawer(TFontStyles CalcExtentBaseStyle, const QFont& BaseFont)
    : FFontStock(std::make_unique<TheFontStock>(BaseFont)), FCalcExtentBaseStyle(CalcExtentBaseStyle)
{
    // The stock already holds this font, so this call finds the same record, gives back the extra
    // reference and measures the base cell.
    SetBaseFont(BaseFont);
}

// Ends every open drawing bracket, so the painter state saved by BeginDrawing is restored.
TheTextDrawer::~TheTextDrawer()
{
    while (FDrawingCount > 0) EndDrawing();
}

int TheTextDrawer::GetCharWidth() const
{
    // Every style is drawn in the cell of the base style; for example, an advance of 8 and an
    // extra of 2 give 10-pixel cells.
    return FBaseCharWidth + FCharExtra;
}

int TheTextDrawer::GetCharHeight() const
{
    return FBaseCharHeight;
}

void TheTextDrawer::ReleaseETODist()
{
    FETODist.clear();
}

void TheTextDrawer::AfterStyleSet()
{
    if (FDC) FDC->setFont(FFontStock->FontHandle());
}

void TheTextDrawer::DoSetCharExtra(int Value)
{
    // The extra spacing is part of every cell; the distances are rebuilt with it.
    FCharExtra = Value;
    ReleaseETODist();
}

void TheTextDrawer::BeginDrawing(QPainter* DC)
{
    if (!DC) return;
    // Beginning again on the same painter only counts. A different painter restores the old one
    // and takes over, but the count carries on, so each BeginDrawing still needs its own
    // EndDrawing.
    if (FDC != DC) {
        // Switching painters: leave the previous one as we found it.
        if (FDC) FDC->restore();
        FDC = DC;
        FDC->save();
        FDC->setFont(FFontStock->FontHandle());
        // A foreground of clNone draws in clWindowText.
        FDC->setPen(ColorToQColor(FColor == clNone ? clWindowText : FColor));
    }
    ++FDrawingCount;
}

void TheTextDrawer::EndDrawing()
{
    if (FDrawingCount <= 0) return;
    if (--FDrawingCount == 0 && FDC) {
        FDC->restore();
        FDC = nullptr;
    }
}

void TheTextDrawer::SetBaseFont(const QFont& Value)
{
    // The base cell is measured in CalcExtentBaseStyle first, then the font's own style becomes
    // current.
    ReleaseETODist();
    FFontStock->SetBaseFont(Value);
    FFontStock->SetStyle(FCalcExtentBaseStyle);
    FBaseCharWidth = FFontStock->GetCharAdvance();
    FBaseCharHeight = FFontStock->GetCharHeight();
    SetStyle(StyleOf(Value));
}

void TheTextDrawer::SetBaseStyle(TFontStyles Value)
{
    if (FCalcExtentBaseStyle == Value) return;
    FCalcExtentBaseStyle = Value;
    ReleaseETODist();
    // The current style is remembered, so measuring the new base style does not change what is
    // drawn.
    const TFontStyles current = FFontStock->Style();
    FFontStock->SetStyle(Value);
    FBaseCharWidth = FFontStock->GetCharAdvance();
    FBaseCharHeight = FFontStock->GetCharHeight();
    SetStyle(current);
}

void TheTextDrawer::SetStyle(TFontStyles Value)
{
    FFontStock->SetStyle(Value);
    AfterStyleSet();
}

void TheTextDrawer::SetForeColor(TColor Value)
{
    if (FColor == Value) return;
    FColor = Value;
    // Outside drawing, the colour is applied at the next BeginDrawing.
    if (FDC) FDC->setPen(ColorToQColor(FColor == clNone ? clWindowText : FColor));
}

void TheTextDrawer::SetBackColor(TColor Value)
{
    FBkColor = Value;
}

void TheTextDrawer::SetCharExtra(int Value)
{
    if (FCharExtra == Value) return;
    DoSetCharExtra(Value);
}

void TheTextDrawer::ReleaseTemporaryResources()
{
    // If this was the last lock on the record, its slots are reset and rebuilt when next needed.
    FFontStock->ReleaseFontHandles();
}

void TheTextDrawer::DrawGlyphs(int X, int Y, std::string_view Text)
{
    // FDC must be set; TextOut and ExtTextOut check this before calling.
    const int cw = GetCharWidth();
    if (Text.empty() || cw <= 0) return;
    // Only the cells that can show on the device are drawn: a 10 MB line costs what fits on screen.
    std::size_t first = 0, last = Text.size();
    if (const QPaintDevice* dev = FDC->device()) {
        const QRect box = FDC->hasClipping() ? FDC->clipBoundingRect().toAlignedRect()
                                             : FDC->transform().inverted().mapRect(QRect(0, 0, dev->width(), dev->height()));
        // For example, with cw 10, X 0 and a visible box from 300 to 799: first is 30, end is 79 +
        // 2 = 81, so a line of a million bytes draws 51 cells. The +2 covers the partly visible
        // cells at both edges.
        if (X < box.left()) first = static_cast<std::size_t>((static_cast<int64_t>(box.left()) - X) / cw);
        const int64_t end = (static_cast<int64_t>(box.right()) - X) / cw + 2;
        last = static_cast<std::size_t>(std::clamp<int64_t>(end, 0, static_cast<int64_t>(Text.size())));
        if (first >= last) return;
    }
    const std::size_t n = last - first;
    // Distances: every cell the same width; grown to the next multiple of 64 above the length.
    if (FETODist.size() <= n) FETODist.resize((n / 64 + 1) * 64, cw);

    const TCodeFontData& data = FFontStock->DrawingData();
    // Y is the top of the cell; glyphs sit on the baseline, one ascent lower.
    const int baseline = Y + data.Ascent;
    QList<QPointF> positions(static_cast<qsizetype>(n));
    // 64-bit positions keep far-right cells of long lines from overflowing int.
    int64_t x = static_cast<int64_t>(X) + static_cast<int64_t>(first) * cw;
    for (std::size_t i = 0; i < n; ++i) {
        positions[static_cast<qsizetype>(i)] = QPointF(static_cast<double>(x), baseline);
        x += FETODist[i];
    }
    if (data.Raw.isValid()) {
        QList<quint32> glyphs(static_cast<qsizetype>(n));
        for (std::size_t i = 0; i < n; ++i)
            glyphs[static_cast<qsizetype>(i)] = data.Glyphs[static_cast<unsigned char>(Text[first + i])];
        QGlyphRun run;
        run.setRawFont(data.Raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        // The positions are absolute, so the run is drawn from the origin.
        FDC->drawGlyphRun(QPointF(0, 0), run);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            FDC->drawText(positions[static_cast<qsizetype>(i)], QString(QChar(static_cast<unsigned char>(Text[first + i]))));
    }
    const TFontStyles style = FFontStock->Style();
    const QColor ink = FDC->pen().color();
    // Underline and strike-out are filled by hand in the pen colour, over the drawn cells only,
    // because the glyph run draws no decoration.
    const int left = X + static_cast<int>(first) * cw, width = static_cast<int>(n) * cw;
    if (style.Contains(fsUnderline)) FDC->fillRect(QRect(left, baseline + data.UnderlinePos, width, data.LineWidth), ink);
    if (style.Contains(fsStrikeOut)) FDC->fillRect(QRect(left, baseline - data.StrikeOutPos, width, data.LineWidth), ink);
}

void TheTextDrawer::TextOut(int X, int Y, std::string_view Text)
{
    if (!FDC || Text.empty()) return;
    if (FBkColor != clNone) {
        // The background covers every cell rather than only the visible ones; the 64-bit product
        // is capped before narrowing to int.
        const int64_t width = static_cast<int64_t>(Text.size()) * GetCharWidth();
        FDC->fillRect(QRect(X, Y, static_cast<int>(std::min<int64_t>(width, INT_MAX / 2)), GetCharHeight()),
                      ColorToQColor(FBkColor));
    }
    DrawGlyphs(X, Y, Text);
}

void TheTextDrawer::ExtTextOut(int X, int Y, TTextOutOptions Options, const QRect& ARect, std::string_view Text)
{
    if (!FDC) return;
    // The fill happens even when Text is empty.
    if (Options.Contains(etoOpaque) && FBkColor != clNone) FDC->fillRect(ARect, ColorToQColor(FBkColor));
    if (Text.empty()) return;
    if (Options.Contains(etoClipped)) {
        FDC->save();
        // The clip intersects any existing one and is undone by restore; DrawGlyphs reads the
        // narrowed clip, so fewer cells are laid out.
        FDC->setClipRect(ARect, Qt::IntersectClip);
        DrawGlyphs(X, Y, Text);
        FDC->restore();
    } else {
        DrawGlyphs(X, Y, Text);
    }
}
