#pragma once
// The print preview: lays a report out into one picture per page, shows a page at actual size
// or as a whole page, lets the user drag the margins and column stops, change the font, print,
// export all pages as one GIF picture and mail the pages.
#include <QDialog>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Printing.h"
#include "reports/MvReports.h"

class QLabel;
class QPrinter;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;
class TPageImage;
class TMapiControl;
namespace platform {
struct FileDialogRequest;
}

// One drawing call of a report canvas, kept when the canvas has a log (tests, diagnostics).
struct TCanvasOp {
    enum TKind { coText, coLine, coPicture } Kind = coText;
    int Page = 1;  // 1-based
    QRect Rect;    // text: its box (top-left at the position written); picture: its rectangle
    QPoint P1, P2; // line ends
    QString Text;
    QFont Font;
};

// The canvas a report is written on: a page picture or the printer, with a pen position and
// the current font. Text is placed by the top of its cell, as the writers expect.
class TReportCanvas {
public:
    TReportCanvas() = default;
    ~TReportCanvas();
    TReportCanvas(const TReportCanvas&) = delete;
    TReportCanvas& operator=(const TReportCanvas&) = delete;

    // Screen, when given, receives every drawing call too: the page drawn at the screen's
    // device pixel ratio, in the same (logical) pixels as Device.
    bool Begin(QPaintDevice* Device, int Page, QPaintDevice* Screen = nullptr);
    // False when the painter reported a failure as it ended.
    bool End();
    bool Active() const { return FPainter.isActive(); }
    QPaintDevice* Device() const { return FDevice; }
    QPainter& Painter() { return FPainter; }

    void MoveTo(int X, int Y) { PenPos = QPoint(X, Y); }
    void LineTo(int X, int Y);
    void TextOut(int X, int Y, const QString& Text);
    int TextWidth(const QString& Text) const;
    int TextHeight(const QString& Text) const;
    // Unrounded, for decisions that must come out alike on the screen and on paper.
    double TextWidthF(const QString& Text) const;
    double TextHeightF() const;
    // Text is measured on Reference (the printer) and scaled to this canvas's pixels, so that a
    // page picture and the printed page break and wrap their lines alike. Null: this device.
    void SetMetrics(QPaintDevice* Reference, double ScaleX, double ScaleY);
    // Image stretched into Rect, opaque; the source rectangle as StretchDrawDIB takes it.
    void StretchDraw(const QRect& Rect, const QImage& Image, int SrcLeft = 0, int SrcTop = 0, int SrcRight = 0,
                     int SrcBottom = 0);

    QFont Font;
    QColor FontColor = Qt::black;
    QPoint PenPos;
    int Page = 1;
    std::vector<TCanvasOp>* Log = nullptr;
    // The page is laid out (and logged) but not drawn: a printed page outside the pages chosen.
    bool Skip = false;

private:
    // The font measured on the reference, else on this device.
    QFontMetricsF Metrics() const;

    QPainter FPainter;
    QPainter FScreenPainter;
    QPaintDevice* FDevice = nullptr;
    QPaintDevice* FReference = nullptr;
    double FScaleX = 1.0;
    double FScaleY = 1.0;
};

// Which positions the mouse may drag (rewritten by each report) and on which axis each lies
// (0 a vertical line moved sideways, 1 a horizontal line moved up and down), indexed like
// TReportMargins.
extern std::array<std::uint8_t, TReportMargins::Count> MarginDraggable;
extern const std::array<std::uint8_t, TReportMargins::Count> MarginAxis;

class TPreviewForm;

// The page image of the preview: the page as shown, the margin lines over it, and the mouse.
class TPageImage : public QWidget {
    Q_OBJECT
public:
    TPageImage(TPreviewForm& form, QWidget* parent);
    // Shown is the size in the widget's (logical) pixels; empty: the image's own at its pixel ratio.
    void SetImage(const QImage& image, QSize Shown = QSize());
    const QImage& Image() const { return FImage; }
    QSize ShownSize() const { return FShownSize; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TPreviewForm& FForm;
    QImage FImage;
    QSize FShownSize;
};

class TPreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreviewForm(QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Components.
    QScrollArea* RepScrollBox;
    TPageImage* RepImage;
    QToolBar* ToolBar1;
    QToolButton* PrintBtn;
    QToolButton* PrintSetupBtn;
    QToolButton* GIFBtn;
    QToolButton* EMailBtn;
    QToolButton* PrevPageBtn;
    QToolButton* NextPageBtn;
    QToolButton* ZoomFullPageBtn;
    QToolButton* Zoom100Btn;
    QToolButton* FontBtn;
    QToolButton* MarginsBtn;
    QToolButton* DefaultMarginsBtn;
    QToolButton* CloseBtn;
    QStatusBar* StatusBar1;
    std::array<QLabel*, 2> StatusPanels;

    // State.
    int PageIndex = 0;
    std::array<bool, TReportMargins::Count> Dragging{};
    bool MarginsShown = false;
    int PageWidth = 0;
    int PageHeight = 0;
    // The page unrounded, in the same pixels: positions and page breaks are taken from these.
    double PageWidthExact = 0;
    double PageHeightExact = 0;
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    int RightmostStop = 0;
    bool Printing = false;
    TReportMargins Margins;
    std::array<int, TReportMargins::Count> MarginPixels{};
    std::array<double, TReportMargins::Count> MarginPos{};
    int BottomLimit = 0;
    double BottomLimitExact = 0;
    std::uint8_t ZoomMode = 0;
    int PixelsPerCmX = 0;
    int PixelsPerCmY = 0;
    double PixelsPerCmXExact = 0;
    double PixelsPerCmYExact = 0;
    QFont ReportFont;
    QColor ReportFontColor = Qt::black;
    int LineCount = 0;
    int LineOrigin = 0;
    double LineOriginExact = 0;
    double LineHeight = 1.0;
    int PageCount = 0;
    // The pages in page pixels: what is exported, mailed and laid out.
    std::vector<QImage> Pages;
    // The same pages drawn for the screen at its device pixel ratio (ScreenRatio), so that the
    // page shown is as large as at ratio 1 and sharp; empty at ratio 1, where Pages are shown.
    std::vector<QImage> ScreenPages;
    double ScreenRatio = 1.0;

    // Hooks installed by the report's owner.
    std::function<void()> OnReportBody;
    std::function<void()> OnLayoutIn;
    std::function<void()> OnLayoutOut;
    std::function<void()> OnPrint;
    std::function<void(bool FirstPage)> OnPageHeader;
    std::function<void()> OnPageFooter;
    std::function<void()> OnPreviewClose;

    // Every drawing call of the following layouts goes here too when set.
    std::vector<TCanvasOp>* CanvasLog = nullptr;

    // The canvas of the page being built.
    TReportCanvas& ReportCanvas() { return *FCanvas; }

    // Layout.
    void DoReport();
    void AdvanceLines(int N);
    void EnsureLines(int N);
    void NewPage();
    void DrawPageNumber();
    void ShowPage();

    // The printer (created on first use) and a print job on it.
    QPrinter& Printer();
    bool PrinterPresent() const { return FPrinterPresent; }
    // Opens the print job on the printer; false (and nothing open) when it cannot start. Only the
    // pages chosen in the printer set-up are put on paper; all pages are laid out.
    bool BeginPrinterDoc();
    // Ends the job: how it went, as far as the drawing saw it.
    platform::PrintOutcome EndPrinterDoc();
    // Starts the next copy of a job: page numbers from 1, on a new sheet after a printed one.
    void BeginPrinterCopy();
    // No later page of the job is put on paper (it was dropped because the program is to end, or
    // the printer refused a sheet): the rest is laid out unprinted.
    bool PrintDone() const { return FPrintJob && FPrintJob->Done(); }

    // The displayed position of a margin or stop (pixels of the page image as shown).
    int DisplayPos(int index) const;
    // Folder where mailed pages are written.
    static std::string MailFolder();
    // The mail sender of the e-mail button (created on first use).
    TMapiControl& MapiControl1();

    // Event handlers.
    void FormActivate();
    void FormClose();
    void ImageMouseDown(const QPoint& Pos, Qt::MouseButton Button);
    void ImageMouseMove(const QPoint& Pos, Qt::MouseButtons Buttons);
    void ImageMouseUp(const QPoint& Pos, Qt::MouseButton Button);
    void PrintBtnClick();
    void PrintSetupBtnClick();
    void GIFBtnClick();
    void EMailBtnClick();
    void PrevPageBtnClick();
    void NextPageBtnClick();
    void ZoomFullPageBtnClick();
    void Zoom100BtnClick();
    void FontBtnClick();
    void MarginsBtnClick();
    void DefaultMarginsBtnClick();
    void CloseBtnClick();

    // Paints the margin and stop lines over the shown page (inverting, dashed).
    void PaintMarginLines(QPainter& Painter) const;
    // All pages stacked top to bottom in one picture; null when there are none.
    QImage StackedPages() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void CreateComponents();
    void SetupDisplay();
    void SetupPrinting();
    void SetupPositions();
    void ReadScreenResolution();
    void ReadPrinter();
    bool NewPageImage();
    void EndPages();
    // The printer canvas moves to page FPrintPageNumber: drawn (on a new sheet after a drawn
    // page) when chosen and the job is not stopped, else only laid out.
    void EnterPrinterPage();
    int HitTest(const QPoint& Pos) const;
    void DragLimits(int index, int& lower, int& upper) const;

    TReportCanvas FPageCanvas;
    TReportCanvas FPrinterCanvas;
    TReportCanvas* FCanvas = &FPageCanvas;
    std::unique_ptr<QPrinter> FPrinter;
    bool FPrinterPresent = false;
    bool FPrinterRead = false;
    // The last layout went to the printer: its positions are printer pixels.
    bool FLaidOutForPrinter = false;
    int FPrintPageNumber = 0;
    std::optional<platform::PrintJobPages> FPrintJob; // while a print job runs
    std::unique_ptr<platform::FileDialogRequest> SaveDialog;
    std::unique_ptr<TMapiControl> FMapiControl;
    std::array<bool, TReportMargins::Count> FDragMoved{};
    bool FClosed = false;
};

// Where the preview takes the screen's pixels per cm (x, y) from; tests set a fixed answer or
// one that fails. Null: the screen the preview is on.
using TScreenResolutionReader = std::function<std::pair<double, double>()>;
void SetScreenResolutionReader(TScreenResolutionReader Reader);

// The preview window of the program, created on first use (as a child window of the parent
// set here) and freed by FreePreviewForm or with its parent.
TPreviewForm& PreviewForm();
bool PreviewFormExists();
void SetPreviewFormParent(QWidget* Parent);
void FreePreviewForm();
