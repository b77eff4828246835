#pragma once
// Print margins in a selectable unit (kept in millimetres) and their pixel values for one page.
#include <functional>

#include "editor/CodeEditPrintTypes.h"
#include "editor/CodeEditPrinterInfo.h"
#include "editor/CodeEditTypes.h"

class TCodePrintTarget;

class TCodeEditPrintMargins : public TPersistent {
public:
    TCodeEditPrintMargins() = default;

    // Margins in UnitSystem. Writes take values from 0 to 10 m (a value outside is clamped, one
    // that is no number is ignored) and fire OnChange when the stored value changed.
    double Left() const { return FromMM(FLeft); }
    double Right() const { return FromMM(FRight); }
    double Top() const { return FromMM(FTop); }
    double Bottom() const { return FromMM(FBottom); }
    double Header() const { return FromMM(FHeader); }
    double Footer() const { return FromMM(FFooter); }
    double LeftHFTextIndent() const { return FromMM(FLeftHFTextIndent); }
    double RightHFTextIndent() const { return FromMM(FRightHFTextIndent); }
    double HFInternalMargin() const { return FromMM(FHFInternalMargin); }
    double Gutter() const { return FromMM(FGutter); }
    bool MirrorMargins() const { return FMirrorMargins; }
    TUnitSystem UnitSystem() const { return FUnitSystem; }

    void SetLeft(double v) { SetMM(FLeft, v); }
    void SetRight(double v) { SetMM(FRight, v); }
    void SetTop(double v) { SetMM(FTop, v); }
    void SetBottom(double v) { SetMM(FBottom, v); }
    void SetHeader(double v) { SetMM(FHeader, v); }
    void SetFooter(double v) { SetMM(FFooter, v); }
    void SetLeftHFTextIndent(double v) { SetMM(FLeftHFTextIndent, v); }
    void SetRightHFTextIndent(double v) { SetMM(FRightHFTextIndent, v); }
    void SetHFInternalMargin(double v) { SetMM(FHFInternalMargin, v); }
    void SetGutter(double v) { SetMM(FGutter, v); }
    void SetMirrorMargins(bool v);
    void SetUnitSystem(TUnitSystem v);

    // Unit conversions of a length.
    static double ConvertFrom(TUnitSystem unit, double mm);
    static double ConvertTo(TUnitSystem unit, double value);

    // Pixel values of the page PageNum on the printer: left and right text edges, top and
    // bottom of the text, lower edge of the header, upper edge of the footer, header and footer
    // text positions, frame margin and binding gutter. With line numbers printed beside the text
    // (not in the margin) the text moves right by the width of MaxLineNumber followed by ": " in
    // the target's current font.
    void ComputePagePixels(TCodePrintTarget& target, int PageNum, TCodeEditPrinterInfo& printerInfo,
                           bool LineNumbers, bool LineNumbersInMargin, int MaxLineNumber);

    // Copies the ten lengths, MirrorMargins and UnitSystem; OnChange once.
    void Assign(const TCodeEditPrintMargins& source);

    TNotifyEvent OnChange;

    // Pixel values after ComputePagePixels.
    int PLeft = 0, PRight = 0, PTop = 0, PBottom = 0, PHeader = 0, PFooter = 0;
    int PLeftHFTextIndent = 0, PRightHFTextIndent = 0, PHFInternalMargin = 0, PGutter = 0;

private:
    double FromMM(double mm) const { return ConvertFrom(FUnitSystem, mm); }
    void SetMM(double& field, double value);
    void Changed();

    double FLeft = 25, FRight = 15, FTop = 25, FBottom = 25, FHeader = 15, FFooter = 15;
    double FLeftHFTextIndent = 2, FRightHFTextIndent = 2, FHFInternalMargin = 0.5, FGutter = 0;
    bool FMirrorMargins = false;
    TUnitSystem FUnitSystem = usMM;
};
