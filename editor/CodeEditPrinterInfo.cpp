// Printer page geometry with the fixed fall-back page.
#include "editor/CodeEditPrinterInfo.h"

#include <cmath>

// The fixed page, in 300 dpi pixels. Its right gutter works out to 2481 - 2358 - 65 = 58 and its
// bottom gutter to 3507 - 3407 - 50 = 50.
TCodePrinterMetrics TCodeEditPrinterInfo::FallbackMetrics()
{
    TCodePrinterMetrics m;
    m.PhysicalWidth = 2481;
    m.PhysicalHeight = 3507;
    m.PrintableWidth = 2358;
    m.PrintableHeight = 3407;
    m.LeftOffset = 65;
    m.TopOffset = 50;
    m.XDpi = 300;
    m.YDpi = 300;
    return m;
}

void TCodeEditPrinterInfo::SetPrinterQuery(TPrinterQuery query)
{
    FQuery = std::move(query);
    // The next accessor call queries again through Ensure, so the new query is not called here.
    FIsUpdated = false;
}

// Queries at once, even when the values are already current.
void TCodeEditPrinterInfo::UpdatePrinter() { RefreshPrinterInfo(); }

void TCodeEditPrinterInfo::RefreshPrinterInfo()
{
    std::optional<TCodePrinterMetrics> reported;
    // Without a query, reported stays empty and the fall-back page is taken.
    if (FQuery) reported = FQuery();
    // A printer that reports no resolution or no page cannot be laid out on.
    const bool usable = reported && reported->XDpi > 0 && reported->YDpi > 0 && reported->PrintableWidth > 0 &&
                        reported->PrintableHeight > 0;
    // A partly usable answer is dropped whole, so fields from a printer and from the fall-back
    // page are never mixed.
    const TCodePrinterMetrics m = usable ? *reported : FallbackMetrics();
    FPhysicalWidth = m.PhysicalWidth;
    FPhysicalHeight = m.PhysicalHeight;
    FPrintableWidth = m.PrintableWidth;
    FPrintableHeight = m.PrintableHeight;
    FLeftGutter = m.LeftOffset;
    FTopGutter = m.TopOffset;
    // Only the left and top offsets are reported. The far gutters are whatever the paper leaves
    // beyond the printable area.
    FRightGutter = FPhysicalWidth - FPrintableWidth - FLeftGutter;
    FBottomGutter = FPhysicalHeight - FPrintableHeight - FTopGutter;
    FXPixPrInch = m.XDpi;
    FYPixPrInch = m.YDpi;
    // At 300 dpi this is 300 / 25.4 ≈ 11.81 pixels per millimetre.
    FXPixPrmm = FXPixPrInch / 25.4;
    FYPixPrmm = FYPixPrInch / 25.4;
    FFromPrinter = usable;
    FIsUpdated = true;
}

// Nearest integer, halves to the even neighbour.
static int RoundPix(double v) { return static_cast<int>(std::nearbyint(v)); }

int TCodeEditPrinterInfo::PixFromLeft(double Mm)
{
    Ensure();
    // On the fall-back page, 20 mm gives 20 * 11.81 - 65 = 171.2, so 171. The result is negative
    // when Mm lies inside the gutter.
    return RoundPix(Mm * FXPixPrmm - FLeftGutter);
}

int TCodeEditPrinterInfo::PixFromRight(double Mm)
{
    Ensure();
    return RoundPix(Mm * FXPixPrmm - FRightGutter);
}

int TCodeEditPrinterInfo::PixFromTop(double Mm)
{
    Ensure();
    return RoundPix(Mm * FYPixPrmm - FTopGutter);
}

int TCodeEditPrinterInfo::PixFromBottom(double Mm)
{
    Ensure();
    return RoundPix(Mm * FYPixPrmm - FBottomGutter);
}

// Each accessor refreshes first if no refresh has happened since construction or SetPrinterQuery.
// The comma expression then yields the field.
int TCodeEditPrinterInfo::PhysicalWidth() { return Ensure(), FPhysicalWidth; }
int TCodeEditPrinterInfo::PhysicalHeight() { return Ensure(), FPhysicalHeight; }
int TCodeEditPrinterInfo::PrintableWidth() { return Ensure(), FPrintableWidth; }
int TCodeEditPrinterInfo::PrintableHeight() { return Ensure(), FPrintableHeight; }
int TCodeEditPrinterInfo::LeftGutter() { return Ensure(), FLeftGutter; }
int TCodeEditPrinterInfo::RightGutter() { return Ensure(), FRightGutter; }
int TCodeEditPrinterInfo::TopGutter() { return Ensure(), FTopGutter; }
int TCodeEditPrinterInfo::BottomGutter() { return Ensure(), FBottomGutter; }
int TCodeEditPrinterInfo::XPixPrInch() { return Ensure(), FXPixPrInch; }
int TCodeEditPrinterInfo::YPixPrInch() { return Ensure(), FYPixPrInch; }
double TCodeEditPrinterInfo::XPixPrmm() { return Ensure(), FXPixPrmm; }
double TCodeEditPrinterInfo::YPixPrmm() { return Ensure(), FYPixPrmm; }
bool TCodeEditPrinterInfo::FromPrinter() { return Ensure(), FFromPrinter; }
