#pragma once
// Page geometry of the printer in device pixels: paper, printable area, unprintable gutters and
// resolution, with a fixed A4 page at 300 dpi when no printer is installed.
#include <functional>
#include <optional>

// What a printer reports about its page (device pixels).
struct TCodePrinterMetrics {
    int PhysicalWidth = 0, PhysicalHeight = 0;
    int PrintableWidth = 0, PrintableHeight = 0;
    int LeftOffset = 0, TopOffset = 0; // unprintable left and top edges
    int XDpi = 0, YDpi = 0;
};

class TCodeEditPrinterInfo {
public:
    // Asks the installed printer; no answer (std::nullopt) means no printer is installed.
    using TPrinterQuery = std::function<std::optional<TCodePrinterMetrics>()>;

    // The fixed page used without a printer: A4 at 300 dpi.
    static TCodePrinterMetrics FallbackMetrics();

    TCodeEditPrinterInfo() = default;
    explicit TCodeEditPrinterInfo(TPrinterQuery query) : FQuery(std::move(query)) {}

    // Where the values come from; takes effect at the next refresh. Without a query (the
    // default) the fall-back page is used.
    void SetPrinterQuery(TPrinterQuery query);
    // Reads the printer again (or takes the fall-back page).
    void UpdatePrinter();

    // Pixels from the printable area's edge to a position Mm millimetres from the paper edge.
    int PixFromLeft(double Mm);
    int PixFromRight(double Mm);
    int PixFromTop(double Mm);
    int PixFromBottom(double Mm);

    int PhysicalWidth();
    int PhysicalHeight();
    int PrintableWidth();
    int PrintableHeight();
    int LeftGutter();
    int RightGutter();
    int TopGutter();
    int BottomGutter();
    int XPixPrInch();
    int YPixPrInch();
    double XPixPrmm();
    double YPixPrmm();
    bool IsUpdated() const { return FIsUpdated; }
    // True when the values came from a printer, false for the fall-back page.
    bool FromPrinter();

private:
    void RefreshPrinterInfo();
    void Ensure()
    {
        if (!FIsUpdated) RefreshPrinterInfo();
    }

    TPrinterQuery FQuery;
    int FPhysicalWidth = 0, FPhysicalHeight = 0;
    int FPrintableWidth = 0, FPrintableHeight = 0;
    int FLeftGutter = 0, FRightGutter = 0, FTopGutter = 0, FBottomGutter = 0;
    int FXPixPrInch = 0, FYPixPrInch = 0;
    double FXPixPrmm = 0, FYPixPrmm = 0;
    bool FIsUpdated = false;
    bool FFromPrinter = false;
};
