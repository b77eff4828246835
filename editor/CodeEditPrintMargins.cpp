// Print margins and their pixel values.
#include "editor/CodeEditPrintMargins.h"

#include <algorithm>
#include <cmath>

#include "editor/CodeEditPrintTarget.h"
#include "foundation/MvNumConv.h"

// Turns a length stored in millimetres into the unit; e.g. 25.4 mm is 2.54 cm, 1 inch or 1000
// thousandths of an inch. usMM and any other value pass it through.
double TCodeEditPrintMargins::ConvertFrom(TUnitSystem unit, double mm)
{
    switch (unit) {
    case usCM: return mm / 10;
    case usInch: return mm / 25.4;
    case muThousandthsOfInches: return 1000 * mm / 25.4;
    case usMM: break;
    }
    return mm;
}

// Inverse of ConvertFrom: a length in the unit back to millimetres.
double TCodeEditPrintMargins::ConvertTo(TUnitSystem unit, double value)
{
    switch (unit) {
    case usCM: return value * 10;
    case usInch: return value * 25.4;
    case muThousandthsOfInches: return value * 25.4 / 1000;
    case usMM: break;
    }
    return value;
}

void TCodeEditPrintMargins::Changed()
{
    if (OnChange) OnChange(this);
}

void TCodeEditPrintMargins::SetMM(double& field, double value)
{
    // NaN and infinities are ignored without OnChange.
    if (!std::isfinite(value)) return;
    // Ten metres is far beyond any paper and keeps every pixel value inside an int.
    const double mm = std::clamp(ConvertTo(FUnitSystem, value), 0.0, 10000.0);
    if (mm == field) return;
    field = mm;
    Changed();
}

void TCodeEditPrintMargins::SetMirrorMargins(bool v)
{
    if (v == FMirrorMargins) return;
    FMirrorMargins = v;
    Changed();
}

void TCodeEditPrintMargins::SetUnitSystem(TUnitSystem v)
{
    // Values outside the enum's range are rejected; the stored millimetres stay, so only the unit
    // seen by the getters and setters changes.
    if (v < usMM || v > muThousandthsOfInches || v == FUnitSystem) return;
    FUnitSystem = v;
    Changed();
}

void TCodeEditPrintMargins::Assign(const TCodeEditPrintMargins& source)
{
    FLeft = source.FLeft;
    FRight = source.FRight;
    FTop = source.FTop;
    FBottom = source.FBottom;
    FHeader = source.FHeader;
    FFooter = source.FFooter;
    FLeftHFTextIndent = source.FLeftHFTextIndent;
    FRightHFTextIndent = source.FRightHFTextIndent;
    FHFInternalMargin = source.FHFInternalMargin;
    FGutter = source.FGutter;
    FMirrorMargins = source.FMirrorMargins;
    FUnitSystem = source.FUnitSystem;
    // OnChange fires even when every copied value was already equal.
    Changed();
}

static int RoundPix(double v) { return static_cast<int>(std::nearbyint(v)); }

void TCodeEditPrintMargins::ComputePagePixels(TCodePrintTarget& target, int PageNum, TCodeEditPrinterInfo& printerInfo,
                                              bool LineNumbers, bool LineNumbersInMargin, int MaxLineNumber)
{
    const int printableWidth = printerInfo.PrintableWidth();
    const int printableHeight = printerInfo.PrintableHeight();
    // With MirrorMargins, even pages swap the left and right margins and put the gutter on the
    // right.
    if (FMirrorMargins && PageNum % 2 == 0) {
        PLeft = printerInfo.PixFromLeft(FRight);
        PRight = printableWidth - printerInfo.PixFromRight(FLeft + FGutter);
    } else {
        PLeft = printerInfo.PixFromLeft(FLeft + FGutter);
        PRight = printableWidth - printerInfo.PixFromRight(FRight);
    }
    // This shift also moves PLeftHFTextIndent, which is computed below from PLeft.
    if (LineNumbers && !LineNumbersInMargin) PLeft += target.TextWidth(IntToStr(MaxLineNumber) + ": ");
    PTop = printerInfo.PixFromTop(FTop);
    PBottom = printableHeight - printerInfo.PixFromBottom(FBottom);
    PHeader = printerInfo.PixFromTop(FHeader);
    PFooter = printableHeight - printerInfo.PixFromBottom(FFooter);
    // The internal margin uses the vertical resolution, the gutter and indents the horizontal one;
    // indents are taken inward from the final text edges.
    PHFInternalMargin = RoundPix(printerInfo.YPixPrmm() * FHFInternalMargin);
    PGutter = RoundPix(printerInfo.XPixPrmm() * FGutter);
    PRightHFTextIndent = PRight - RoundPix(printerInfo.XPixPrmm() * FRightHFTextIndent);
    PLeftHFTextIndent = PLeft + RoundPix(printerInfo.XPixPrmm() * FLeftHFTextIndent);
}
