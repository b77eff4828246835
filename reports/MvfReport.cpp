// The print preview: page pictures, page display and zoom, margin dragging, font, printing,
// GIF export and mailing the pages.
#include "reports/MvfReport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainterPath>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "foundation/MvApplicationPath.h"
#include "foundation/MvFormat.h"
#include "foundation/MvRegistryTools.h"
#include "foundation/MvRegistryToolsQt.h"
#include "gif/GIFImage.h"
#include "platform/Dialogs.h"
#include "platform/DrawnPictures.h"
#include "platform/Machine.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MapiControl.h"
#include "reports/MvDibDraw.h"
#include "reports/MvRangeTest.h"

// One flag per margin index: 1 where the margin line is drawn and can be dragged. InitReport
// rewrites it for each report.
std::array<std::uint8_t, TReportMargins::Count> MarginDraggable = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
// Per margin index, 1 for a position measured down the page (a horizontal line, y) and 0 for one
// measured across (a vertical line, x). It picks PageHeight or PageWidth, ScaleY or ScaleX, and
// the mouse coordinate used.
const std::array<std::uint8_t, TReportMargins::Count> MarginAxis = {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

// The largest picture a GIF file can describe.
constexpr int kMaxGIFSide = 65535;
// A screen whose stated size gives fewer or more pixels per cm than this has no usable size.
constexpr double kMinPixelsPerCm = 10.0;
constexpr double kMaxPixelsPerCm = 200.0;

// ---- Tool-bar pictures ---------------------------------------------------------------------

enum TToolPicture {
    tpPrint, tpPrintSetup, tpGIF, tpEMail, tpPrev, tpNext, tpFullPage, tp100, tpFont, tpMargins, tpResetMargins, tpClose
};

// A sheet of paper: a white rectangle with grey rules every 3 px, 3 px in from its edges, standing
// for text.
void DrawPaper(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (double y = r.top() + 3; y < r.bottom() - 2; y += 3) p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A sheet coming out of the top, the grey body, a white output tray and a green status light.
void DrawPrinter(QPainter& p)
{
    DrawPaper(p, QRectF(6.5, 2.5, 11, 8));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(170, 175, 185));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 15.5, 11, 6));
    p.setPen(QColor(40, 160, 40));
    p.drawPoint(QPointF(19, 12));
}

// Draws on a 24x24 logical pixmap at the given device pixel ratio, so the icon is sharp on scaled
// screens; coordinates ending in .5 put 1 px lines on pixel centres.
QPixmap ToolPicture(TToolPicture kind, double ratio)
{
    QPixmap pm = platform::BlankPixmap(QSize(24, 24), ratio);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    const QColor blue(30, 90, 180);
    switch (kind) {
    case tpPrint: DrawPrinter(p); break;
    case tpPrintSetup: {
        DrawPrinter(p);
        p.setPen(QPen(blue, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(17, 17), 4, 4);
        p.drawPoint(QPointF(17, 17));
        break;
    }
    case tpGIF: {
        DrawPaper(p, QRectF(3.5, 2.5, 17, 19));
        QFont f("DejaVu Sans");
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.fillRect(QRectF(4, 12, 16, 9), blue);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 12, 16, 9), Qt::AlignCenter, "GIF");
        break;
    }
    case tpEMail: {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(QColor(250, 245, 225));
        p.drawRect(QRectF(2.5, 6.5, 19, 12));
        p.drawLine(QPointF(2.5, 6.5), QPointF(12, 13.5));
        p.drawLine(QPointF(21.5, 6.5), QPointF(12, 13.5));
        break;
    }
    case tpPrev:
    case tpNext: {
        QPainterPath arrow;
        // s mirrors the arrow about x = 12: -1 points it left, 1 right.
        const double s = kind == tpPrev ? -1 : 1;
        arrow.moveTo(12 - 6 * s, 7);
        arrow.lineTo(12 + 1 * s, 7);
        arrow.lineTo(12 + 1 * s, 3);
        arrow.lineTo(12 + 8 * s, 12);
        arrow.lineTo(12 + 1 * s, 21);
        arrow.lineTo(12 + 1 * s, 17);
        arrow.lineTo(12 - 6 * s, 17);
        arrow.closeSubpath();
        p.setPen(QPen(blue.darker(130), 1));
        p.setBrush(blue);
        p.drawPath(arrow);
        break;
    }
    case tpFullPage: {
        DrawPaper(p, QRectF(6.5, 2.5, 11, 15));
        p.setPen(QPen(ink, 1.2));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        p.drawLine(QPointF(3, 19), QPointF(3, 23));
        p.drawLine(QPointF(21, 19), QPointF(21, 23));
        break;
    }
    case tp100: {
        QFont f("DejaVu Sans");
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "1:1");
        break;
    }
    case tpFont: {
        QFont f("DejaVu Serif");
        f.setPixelSize(19);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "A");
        break;
    }
    case tpMargins:
    case tpResetMargins: {
        DrawPaper(p, QRectF(4.5, 2.5, 15, 19));
        QPen dash(kind == tpMargins ? QColor(200, 40, 40) : QColor(40, 150, 40), 1, Qt::DashLine);
        p.setPen(dash);
        p.drawLine(QPointF(8.5, 2.5), QPointF(8.5, 21.5));
        p.drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        if (kind == tpResetMargins) {
            p.setPen(QPen(QColor(40, 150, 40), 2));
            // Qt arcs run in sixteenths of a degree: 280 degrees from 30, with a gap left as the
            // sign of a reset.
            p.drawArc(QRectF(11, 11, 9, 9), 30 * 16, 280 * 16);
        }
        break;
    }
    case tpClose: {
        p.setPen(QPen(QColor(190, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
    }
    p.end();
    return pm;
}

QIcon ToolIcon(TToolPicture kind)
{
    // DrawnIcon gets a function of the ratio, not one fixed pixmap.
    return platform::DrawnIcon([kind](double ratio) { return ToolPicture(kind, ratio); });
}

// An optional replacement for measuring the screen, the program's one preview, and the parent it
// is given when made. QPointer turns null by itself when the preview is deleted elsewhere.
TScreenResolutionReader g_screenReader;
QPointer<TPreviewForm> g_preview;
QPointer<QWidget> g_previewParent;

} // namespace

// ---- Report canvas -------------------------------------------------------------------------

TReportCanvas::~TReportCanvas() { End(); }

bool TReportCanvas::Begin(QPaintDevice* Device, int PageNumber, QPaintDevice* Screen)
{
    // Any earlier painting ends first, so one canvas moves from page to page.
    End();
    FDevice = Device;
    Page = PageNumber;
    // False for a null device or one that refuses painting. The screen copy is optional: if it
    // cannot begin, only the main page is painted.
    if (!Device || !FPainter.begin(Device)) {
        FDevice = nullptr;
        return false;
    }
    FPainter.setRenderHint(QPainter::TextAntialiasing, true);
    if (Screen && FScreenPainter.begin(Screen)) FScreenPainter.setRenderHint(QPainter::TextAntialiasing, true);
    return true;
}

bool TReportCanvas::End()
{
    if (FScreenPainter.isActive()) FScreenPainter.end();
    // An inactive painter counts as ended; the result says whether the main device was finished,
    // and EndPrinterDoc turns it into the print outcome.
    const bool ended = !FPainter.isActive() || FPainter.end();
    FDevice = nullptr;
    return ended;
}

void TReportCanvas::LineTo(int X, int Y)
{
    // Operations are logged even when Skip is set, so the log covers pages that are not painted.
    if (Log) {
        TCanvasOp op;
        op.Kind = TCanvasOp::coLine;
        op.Page = Page;
        op.P1 = PenPos;
        op.P2 = QPoint(X, Y);
        Log->push_back(op);
    }
    if (FPainter.isActive() && !Skip) {
        // About a quarter point whatever the device: one pixel on the screen, more on paper.
        const int width = std::max(1, RoundHalfEven(FDevice->logicalDpiX() / 288.0));
        for (QPainter* p : {&FPainter, &FScreenPainter}) {
            if (!p->isActive()) continue;
            p->setPen(QPen(FontColor, width, Qt::SolidLine, Qt::FlatCap));
            p->drawLine(PenPos, QPoint(X, Y));
        }
    }
    // The pen ends at the line's end whether or not anything was drawn, so skipped pages keep the
    // same positions.
    PenPos = QPoint(X, Y);
}

void TReportCanvas::TextOut(int X, int Y, const QString& Text)
{
    if (Log) {
        TCanvasOp op;
        op.Kind = TCanvasOp::coText;
        op.Page = Page;
        op.Rect = QRect(X, Y, TextWidth(Text), TextHeight(Text));
        op.Text = Text;
        op.Font = Font;
        Log->push_back(op);
    }
    if (FPainter.isActive() && !Skip) {
        // Y is the top of the text; the baseline lies one ascent lower, scaled like every other
        // measure.
        const QPoint baseline(X, Y + RoundHalfEven(Metrics().ascent() * FScaleY));
        // On a page picture one hinting at every screen scale (Qt drops it on scaled screens by
        // default), so that the picture and its export are the same whatever the screen.
        QFont font = Font;
        if (FDevice->devType() == QInternal::Image) font.setHintingPreference(QFont::PreferVerticalHinting);
        for (QPainter* p : {&FPainter, &FScreenPainter}) {
            if (!p->isActive()) continue;
            p->setFont(font);
            p->setPen(FontColor);
            p->drawText(baseline, Text);
        }
    }
    // The pen moves past the text by its measured width, the same measure the layout uses.
    PenPos = QPoint(X + TextWidth(Text), Y);
}

// Measures are taken on Reference and multiplied by ScaleX and ScaleY. Without a reference, or
// with a scale of zero or less, the factor is 1 and measures come from the drawing device.
void TReportCanvas::SetMetrics(QPaintDevice* Reference, double ScaleX, double ScaleY)
{
    FReference = Reference;
    FScaleX = Reference && ScaleX > 0 ? ScaleX : 1.0;
    FScaleY = Reference && ScaleY > 0 ? ScaleY : 1.0;
}

QFontMetricsF TReportCanvas::Metrics() const
{
    // Falls back to the drawing device, then to the default font metrics when neither is set.
    QPaintDevice* device = FReference ? FReference : FDevice;
    return device ? QFontMetricsF(Font, device) : QFontMetricsF(Font);
}

// Text 300 dots wide on a 600 dpi printer, for a 40 px per cm screen: ScaleX = 40 * 2.54 / 600 =
// 0.1693, so 50.8 px.
double TReportCanvas::TextWidthF(const QString& Text) const { return Metrics().horizontalAdvance(Text) * FScaleX; }

double TReportCanvas::TextHeightF() const { return Metrics().height() * FScaleY; }

int TReportCanvas::TextWidth(const QString& Text) const { return RoundHalfEven(TextWidthF(Text)); }

// The text is not used: every line has the font's height.
int TReportCanvas::TextHeight(const QString&) const { return RoundHalfEven(TextHeightF()); }

void TReportCanvas::StretchDraw(const QRect& Rect, const QImage& Image, int SrcLeft, int SrcTop, int SrcRight,
                                int SrcBottom)
{
    // Only the target rectangle is logged for a picture.
    if (Log) {
        TCanvasOp op;
        op.Kind = TCanvasOp::coPicture;
        op.Page = Page;
        op.Rect = Rect;
        Log->push_back(op);
    }
    if (!Skip)
        for (QPainter* p : {&FPainter, &FScreenPainter})
            if (p->isActive())
                StretchDrawDIB(Rect, Image, *p, QPainter::CompositionMode_Source, SrcLeft, SrcTop, SrcRight, SrcBottom);
}

// ---- Page image ----------------------------------------------------------------------------

TPageImage::TPageImage(TPreviewForm& form, QWidget* parent) : QWidget(parent), FForm(form)
{
    setObjectName("RepImage");
    // Tracking lets moves without a button reach ImageMouseMove, which shows the split cursor over
    // a margin line.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPageImage::SetImage(const QImage& image, QSize Shown)
{
    FImage = image;
    // With no valid Shown size the image's device-independent size is used; an empty image, as
    // FormClose passes, shrinks the widget to nothing.
    FShownSize = Shown.isValid() ? Shown : image.deviceIndependentSize().toSize();
    resize(FShownSize);
    update();
}

void TPageImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // At the image's own pixel ratio: one pixel of it to one pixel of the screen.
    p.drawImage(0, 0, FImage);
    // The margin lines are painted over the page on each paint, not into it, so switching them
    // needs no new layout.
    FForm.PaintMarginLines(p);
}

// Positions are in shown pixels; the form converts them with ScaleX and ScaleY.
void TPageImage::mousePressEvent(QMouseEvent* event) { FForm.ImageMouseDown(event->position().toPoint(), event->button()); }

void TPageImage::mouseMoveEvent(QMouseEvent* event) { FForm.ImageMouseMove(event->position().toPoint(), event->buttons()); }

void TPageImage::mouseReleaseEvent(QMouseEvent* event) { FForm.ImageMouseUp(event->position().toPoint(), event->button()); }

// ---- Preview form --------------------------------------------------------------------------

TPreviewForm::TPreviewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("PreviewForm");
    setWindowTitle("Report Preview");
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    CreateComponents();
    setMinimumSize(347, 385);
    resize(544, 483);
    // Runs once the widgets exist and the default size is set, so a stored placement can replace
    // that size.
    FormCreate();
}

TPreviewForm::~TPreviewForm()
{
    // The painters end before the page pictures and the printer they paint on go.
    FPageCanvas.End();
    FPrinterCanvas.End();
}

void TPreviewForm::CreateComponents()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setIconSize(QSize(24, 24));
    // Every button has a key, named in its hint, so that the preview works without the mouse.
    auto button = [this](const char* name, TToolPicture picture, const QString& hint, const QKeySequence& key,
                         void (TPreviewForm::*handler)()) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setIcon(ToolIcon(picture));
        // Esc is the dialog's own key, which closes at once.
        if (key != QKeySequence(Qt::Key_Escape)) b->setShortcut(key);
        // The hint names the key in the platform's own notation.
        const QString keyed = hint + " (" + key.toString(QKeySequence::NativeText) + ")";
        b->setToolTip(keyed);
        b->setStatusTip(keyed);
        b->setAccessibleName(hint);
        b->setAutoRaise(true);
        // No button takes the keyboard, so the page and arrow keys stay with keyPressEvent.
        b->setFocusPolicy(Qt::NoFocus);
        // The handler is a member pointer, called on this form when the button is clicked.
        connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        ToolBar1->addWidget(b);
        return b;
    };
    PrintBtn = button("PrintBtn", tpPrint, "Print", QKeySequence(Qt::CTRL | Qt::Key_P), &TPreviewForm::PrintBtnClick);
    PrintSetupBtn = button("PrintSetupBtn", tpPrintSetup, "Printer Setup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
                           &TPreviewForm::PrintSetupBtnClick);
    ToolBar1->addSeparator();
    GIFBtn = button("GIFBtn", tpGIF, "Write report to a GIF file.", QKeySequence(Qt::CTRL | Qt::Key_G),
                    &TPreviewForm::GIFBtnClick);
    EMailBtn = button("EMailBtn", tpEMail, "Send report as email attachment", QKeySequence(Qt::CTRL | Qt::Key_E),
                      &TPreviewForm::EMailBtnClick);
    ToolBar1->addSeparator();
    PrevPageBtn = button("PrevPageBtn", tpPrev, "Previous page", QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                         &TPreviewForm::PrevPageBtnClick);
    NextPageBtn = button("NextPageBtn", tpNext, "Next page", QKeySequence(Qt::CTRL | Qt::Key_PageDown),
                         &TPreviewForm::NextPageBtnClick);
    ToolBar1->addSeparator();
    ZoomFullPageBtn = button("ZoomFullPageBtn", tpFullPage, "View Full Page", QKeySequence(Qt::CTRL | Qt::Key_F),
                             &TPreviewForm::ZoomFullPageBtnClick);
    Zoom100Btn = button("Zoom100Btn", tp100, "100%", QKeySequence(Qt::CTRL | Qt::Key_1), &TPreviewForm::Zoom100BtnClick);
    ToolBar1->addSeparator();
    FontBtn = button("FontBtn", tpFont, "Change font", QKeySequence(Qt::CTRL | Qt::Key_T), &TPreviewForm::FontBtnClick);
    MarginsBtn = button("MarginsBtn", tpMargins, "Margins on/off", QKeySequence(Qt::CTRL | Qt::Key_M),
                        &TPreviewForm::MarginsBtnClick);
    // Pressed while the lines are shown.
    MarginsBtn->setCheckable(true);
    DefaultMarginsBtn = button("DefaultMarginsBtn", tpResetMargins, "Reset margins", QKeySequence(Qt::CTRL | Qt::Key_R),
                               &TPreviewForm::DefaultMarginsBtnClick);
    ToolBar1->addSeparator();
    CloseBtn = button("CloseBtn", tpClose, "Close", QKeySequence(Qt::Key_Escape), &TPreviewForm::CloseBtnClick);
    layout->addWidget(ToolBar1);

    RepScrollBox = new QScrollArea(this);
    RepScrollBox->setObjectName("RepScrollBox");
    RepScrollBox->setFocusPolicy(Qt::NoFocus);
    RepScrollBox->setBackgroundRole(QPalette::Dark);
    // The page widget keeps its own size, which ShowPage sets; the area scrolls it.
    RepScrollBox->setWidgetResizable(false);
    RepImage = new TPageImage(*this, RepScrollBox);
    RepScrollBox->setWidget(RepImage);
    layout->addWidget(RepScrollBox, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 shows a dragged margin in cm; panel 1 names the printer or output and takes the
    // remaining width.
    const int widths[2] = {70, 50};
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(StatusBar1);
        l->setObjectName(QString("StatusPanel%1").arg(i));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(widths[i]);
        StatusPanels[static_cast<size_t>(i)] = l;
        StatusBar1->addPermanentWidget(l, i == 1 ? 1 : 0);
    }
    layout->addWidget(StatusBar1);
}

void TPreviewForm::FormCreate()
{
    try {
        PageIndex = 0;
        ZoomMode = 0;
        // The default report font, 8 points.
        ReportFont = QFont("Arial");
        ReportFont.setPointSize(8);
        // Placement as stored, when there is one; otherwise the window opens over its parent.
        TRegistryIniFile ini(GetAppRegistryKey());
        KeepWhollyOnScreen(*this);
        // A stored placement is loaded only when one has a Left value.
        if (!ini.ReadString(objectName().toStdString(), "Left", "").empty()) LoadFormPlacement(*this, false, true);
    } catch (const std::exception& e) {
        platform::ShowMessage(std::string("Error on Report FormCreate... \r\n") + e.what());
    }
}

QPrinter& TPreviewForm::Printer()
{
    if (!FPrinter) {
        // HighResolution lays out in the printer's own dots.
        FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (!platform::PrinterInstalled()) {
            // Without a print queue the job goes to a PDF file on A4, the page the preview shows.
            FPrinter->setPageSize(QPageSize(QPageSize::A4));
            FPrinter->setPageOrientation(QPageLayout::Portrait);
        }
    }
    return *FPrinter;
}

void TPreviewForm::ReadPrinter()
{
    // Kept until FormActivate or printer setup clears FPrinterRead; SetupDisplay can still mark
    // the printer absent for unusable paper.
    FPrinterRead = true;
    FPrinterPresent = platform::PrinterInstalled();
}

// ---- Layout --------------------------------------------------------------------------------

void TPreviewForm::ReadScreenResolution()
{
    if (g_screenReader) {
        const auto [x, y] = g_screenReader();
        // A replacement reader need only give at least 1 px per cm; the 10 to 200 range holds only
        // for the screen's own measure.
        if (!(x >= 1.0 && y >= 1.0)) throw std::runtime_error("The screen reports no usable size");
        PixelsPerCmXExact = x;
        PixelsPerCmYExact = y;
        PixelsPerCmX = RoundHalfEven(x);
        PixelsPerCmY = RoundHalfEven(y);
        return;
    }
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) throw std::runtime_error("No screen is available");
    // The screen's own pixels: a page at actual size is as large as the rest of the program at
    // every scale, and drawn for the screen's pixel ratio it stays sharp.
    const QSizeF g = QSizeF(s->geometry().size()) * s->devicePixelRatio();
    const QSizeF mm = s->physicalSize();
    double x = mm.width() > 0 ? g.width() / (mm.width() / 10.0) : 0.0;
    double y = mm.height() > 0 ? g.height() / (mm.height() / 10.0) : 0.0;
    // A screen that states an impossible size (projectors, virtual machines) is taken at the
    // resolution the desktop uses for fonts instead.
    if (!(x >= kMinPixelsPerCm && x <= kMaxPixelsPerCm)) x = s->logicalDotsPerInchX() / 2.54;
    if (!(y >= kMinPixelsPerCm && y <= kMaxPixelsPerCm)) y = s->logicalDotsPerInchY() / 2.54;
    if (!(x >= kMinPixelsPerCm && x <= kMaxPixelsPerCm) || !(y >= kMinPixelsPerCm && y <= kMaxPixelsPerCm))
        throw std::runtime_error("The screen reports no usable size");
    PixelsPerCmXExact = x;
    PixelsPerCmYExact = y;
    PixelsPerCmX = RoundHalfEven(x);
    PixelsPerCmY = RoundHalfEven(y);
}

bool TPreviewForm::NewPageImage()
{
    auto blankPage = [this](double ratio) {
        // A page 793.8 px wide is stored as PageWidth 794; at ratio 1.5 the picture is ceil(1191)
        // = 1191 px wide.
        QImage page(static_cast<int>(std::ceil(PageWidth * ratio)), static_cast<int>(std::ceil(PageHeight * ratio)),
                    QImage::Format_RGB32);
        if (page.isNull()) return page;
        page.fill(Qt::white);
        // The page's own resolution, so that a point size is as large as on paper.
        page.setDotsPerMeterX(RoundHalfEven(PixelsPerCmXExact * 100));
        page.setDotsPerMeterY(RoundHalfEven(PixelsPerCmYExact * 100));
        page.setDevicePixelRatio(ratio);
        return page;
    };
    QImage page = blankPage(1.0);
    if (page.isNull()) return false;
    // Drawn once more for a screen of another pixel ratio, where the page picture would be scaled
    // up, blurred, and shown at the wrong size.
    QImage screenPage;
    if (ScreenRatio != 1.0) {
        screenPage = blankPage(ScreenRatio);
        // Without room for it the page pictures are shown, as large but not as sharp.
        if (screenPage.isNull()) {
            // Dropping every screen copy leaves ScreenPages either matching Pages one for one or
            // short of it; ShowPage compares the two sizes to choose.
            ScreenPages.clear();
            ScreenRatio = 1.0;
        }
    }
    // Painting of the previous page ends before the new picture is stored.
    FPageCanvas.End();
    Pages.push_back(std::move(page));
    if (!screenPage.isNull()) ScreenPages.push_back(std::move(screenPage));
    // The canvas page number is 1-based: the count of pictures so far.
    if (!FPageCanvas.Begin(&Pages.back(), static_cast<int>(Pages.size()),
                           ScreenPages.empty() ? nullptr : &ScreenPages.back()))
        return false;
    FPageCanvas.Font = ReportFont;
    FPageCanvas.FontColor = ReportFontColor;
    FPageCanvas.Log = CanvasLog;
    return true;
}

void TPreviewForm::EndPages() { FPageCanvas.End(); }

void TPreviewForm::SetupDisplay()
{
    try {
        EndPages();
        Pages.clear();
        ScreenPages.clear();
    } catch (const std::exception&) {
    }
    PageCount = 1;
    FLaidOutForPrinter = false;
    // The pixel ratio used for the sharper screen copies; 1 where none is given.
    ScreenRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    try {
        ReadScreenResolution();
    } catch (const std::exception& e) {
        platform::ShowMessage(std::string("Bitmap Device Error... \r\n") + e.what());
        // Without a usable screen measure, 32 px per cm is assumed.
        PixelsPerCmX = PixelsPerCmY = 32;
        PixelsPerCmXExact = PixelsPerCmYExact = 32.0;
    }
    // A4 portrait, unless the printer's paper replaces it. The page is measured with the same
    // factor as the margins on it, or the screen page would be wider than the paper.
    double widthCm = kA4WidthCm;
    double heightCm = kA4HeightCm;
    if (!FPrinterRead) ReadPrinter();
    // Text is measured on the printer (the PDF writer where there is no print queue) and
    // scaled to the screen: the screen's hinted fonts run narrower and lower, and the page
    // shown must break and wrap where the printed one does.
    QPrinter* reference = nullptr;
    try {
        QPrinter& printer = Printer();
        reference = &printer;
        const QRectF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter);
        const double paperWidthCm = paper.width() / 10.0;
        const double paperHeightCm = paper.height() / 10.0;
        // Paper under a fifth of the A4 width or height is taken as no printer, and the page stays
        // A4.
        if (paperWidthCm < 0.2 * kA4WidthCm || paperHeightCm < 0.2 * kA4HeightCm) {
            FPrinterPresent = false;
        } else {
            // The paper as it is, not rounded to whole cm.
            widthCm = paperWidthCm;
            heightCm = paperHeightCm;
        }
    } catch (const std::exception&) {
        platform::ShowMessage("Printer Device Error...");
        FPrinterPresent = false;
        reference = nullptr;
    }
    PageWidthExact = widthCm * PixelsPerCmXExact;
    PageHeightExact = heightCm * PixelsPerCmYExact;
    PageWidth = RoundHalfEven(PageWidthExact);
    PageHeight = RoundHalfEven(PageHeightExact);
    // A 37.8 px per cm screen and a 1200 dpi printer give 37.8 * 2.54 / 1200 = 0.08.
    if (reference && reference->logicalDpiX() > 0 && reference->logicalDpiY() > 0)
        FPageCanvas.SetMetrics(reference, PixelsPerCmXExact * 2.54 / reference->logicalDpiX(),
                               PixelsPerCmYExact * 2.54 / reference->logicalDpiY());
    else
        FPageCanvas.SetMetrics(nullptr, 1.0, 1.0);
    if (!NewPageImage()) platform::ShowMessage(Format("Failed to create Bitmap...\r\n Pages = %d", PageCount));
    FCanvas = &FPageCanvas;
    LineHeight = FPageCanvas.TextHeightF();
    // A zero or NaN height, where the printer font fails, is measured again on the screen page
    // itself, at least 1 px.
    if (!(LineHeight >= 1.0)) {
        if (reference) platform::ShowMessage("Failure reading printer font...");
        FPageCanvas.SetMetrics(nullptr, 1.0, 1.0);
        LineHeight = std::max(1, FPageCanvas.TextHeight("X"));
    }
    StatusPanels[1]->setText(FPrinterPresent ? Printer().printerName() : QString("Printer not found"));
}

void TPreviewForm::SetupPrinting()
{
    QPrinter& printer = Printer();
    FLaidOutForPrinter = true;
    PixelsPerCmXExact = printer.logicalDpiX() / 2.54;
    PixelsPerCmYExact = printer.logicalDpiY() / 2.54;
    PixelsPerCmX = RoundHalfEven(PixelsPerCmXExact);
    PixelsPerCmY = RoundHalfEven(PixelsPerCmYExact);
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const QRectF paperMm = printer.pageLayout().fullRect(QPageLayout::Millimeter);
    PageWidth = paper.width();
    PageHeight = paper.height();
    PageWidthExact = paperMm.width() / 10.0 * PixelsPerCmXExact;
    PageHeightExact = paperMm.height() / 10.0 * PixelsPerCmYExact;
    FCanvas = &FPrinterCanvas;
    FPrinterCanvas.SetMetrics(nullptr, 1.0, 1.0);
    FPrinterCanvas.Font = ReportFont;
    FPrinterCanvas.FontColor = ReportFontColor;
    FPrinterCanvas.Log = CanvasLog;
    LineHeight = std::max(1.0, FPrinterCanvas.TextHeightF());
    StatusPanels[1]->setText("Print to " + QString::fromStdString(platform::PrintOutputName(printer)));
}

void TPreviewForm::SetupPositions()
{
    MarginPos[miLeft] = Margins.LeftMargin * PixelsPerCmXExact;
    MarginPos[miRight] = PageWidthExact - Margins.RightMargin * PixelsPerCmXExact;
    MarginPos[miTop] = Margins.TopMargin * PixelsPerCmYExact;
    MarginPos[miBottom] = PageHeightExact - Margins.BottomMargin * PixelsPerCmYExact;
    // Column stops use the rounded px per cm, and ImageMouseUp converts them back with the same
    // factor.
    for (int i = miX1; i <= miX8; ++i) MarginPos[static_cast<size_t>(i)] = RoundHalfEven(PixelsPerCmX * Margins[i]);
    // Two lines are kept free above the bottom margin, where DrawPageNumber writes.
    BottomLimitExact = MarginPos[miBottom] - 2 * LineHeight;
    BottomLimit = RoundHalfEven(BottomLimitExact);
    for (int i = 0; i < TReportMargins::Count; ++i) {
        // Positions stay on the page, whatever was stored for a larger one.
        const int extent = MarginAxis[static_cast<size_t>(i)] ? PageHeight : PageWidth;
        MarginPixels[static_cast<size_t>(i)] = std::clamp(RoundHalfEven(MarginPos[static_cast<size_t>(i)]), 0, extent);
    }
}

void TPreviewForm::DoReport()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every exit, exceptions included.
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restoreCursor;
    try {
        if (Printing)
            SetupPrinting();
        else
            SetupDisplay();
    } catch (const std::exception&) {
        platform::ShowMessage("Setup error...");
    }
    try {
        SetupPositions();
        LineCount = 0;
        LineOrigin = MarginPixels[miTop];
        LineOriginExact = MarginPos[miTop];
        if (OnPageHeader) OnPageHeader(true);
        if (OnReportBody) OnReportBody();
        // A one-page report gets no number; NewPage numbered every earlier page, so this numbers
        // the last one.
        if ((Printing ? FPrintPageNumber : PageCount) > 1) DrawPageNumber();
        if (!Printing) {
            EndPages();
            ShowPage();
        }
    } catch (const std::exception&) {
        if (!Printing) EndPages();
        platform::ShowMessage("Report write error...");
        if (!Printing) ShowPage();
    }
}

void TPreviewForm::AdvanceLines(int N)
{
    LineCount += N;
    TReportCanvas& canvas = ReportCanvas();
    canvas.MoveTo(canvas.PenPos.x(), LineOrigin + RoundHalfEven(LineCount * LineHeight));
}

void TPreviewForm::EnsureLines(int N)
{
    // Decided on the unrounded line position: whole pixels of the screen page would tip a line
    // onto the next page where the printed page keeps it, or the other way round.
    if (LineOriginExact + (LineCount + N) * LineHeight > BottomLimitExact) NewPage();
}

void TPreviewForm::NewPage()
{
    DrawPageNumber();
    if (Printing) {
        ++FPrintPageNumber;
        EnterPrinterPage();
    } else {
        ++PageCount;
        if (!NewPageImage()) {
            platform::ShowMessage(Format("Failed to create Bitmap...\r\n Pages = %d", PageCount));
            // The exception ends the layout pass; DoReport catches it and shows the pages made so
            // far.
            throw std::runtime_error("no page");
        }
        FCanvas = &FPageCanvas;
    }
    if (OnPageHeader) OnPageHeader(false);
}

void TPreviewForm::DrawPageNumber()
{
    if (OnPageFooter) OnPageFooter();
    TReportCanvas& canvas = ReportCanvas();
    // Page 3 reads "- 3 -".
    const QString text = QString("- %1 -").arg(Printing ? FPrintPageNumber : PageCount);
    const int left = MarginPixels[miLeft];
    const int right = MarginPixels[miRight];
    // Centred between the margins and written at the bottom margin: margins at 76 and 718 and text
    // 30 px wide give x = 76 + 306 = 382.
    canvas.TextOut(left + static_cast<int>((right - left - canvas.TextWidth(text)) / 2.0), MarginPixels[miBottom], text);
}

void TPreviewForm::ShowPage()
{
    if (Pages.empty()) return;
    // Kept within the pages that exist after a layout with fewer pages.
    PageIndex = std::clamp(PageIndex, 0, static_cast<int>(Pages.size()) - 1);
    const size_t index = static_cast<size_t>(PageIndex);
    const QImage& page = Pages[index];
    // What is shown comes from the page drawn for the screen's pixel ratio where there is one.
    const bool forScreen = ScreenPages.size() == Pages.size();
    const QImage& screenPage = forScreen ? ScreenPages[index] : page;
    const double ratio = forScreen ? ScreenRatio : 1.0;
    QImage shown;
    QSize shownSize;
    if (ZoomMode == 0) {
        RepScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        RepScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        shown = screenPage;
        // The size is in page pixels; the screen copy has ratio times as many pixels for the same
        // size.
        shownSize = page.size();
    } else {
        RepScrollBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        RepScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The view's height without the scroll bars that the actual size may have left there.
        const int height = std::max(1, RepScrollBox->maximumViewportSize().height());
        // A 794x1123 page in a view 600 px high is shown 424 px wide.
        const int width = std::max(1, RoundHalfEven(static_cast<double>(page.width()) / page.height() * height));
        shown = QImage(static_cast<int>(std::ceil(width * ratio)), static_cast<int>(std::ceil(height * ratio)),
                       QImage::Format_RGB32);
        shown.fill(Qt::white);
        shown.setDevicePixelRatio(ratio);
        QPainter p(&shown);
        StretchDrawDIB(QRect(0, 0, width, height), screenPage, p);
        shownSize = QSize(width, height);
    }
    RepImage->SetImage(shown, shownSize);
    RepScrollBox->verticalScrollBar()->setValue(0);
    RepScrollBox->horizontalScrollBar()->setValue(0);
    Zoom100Btn->setEnabled(ZoomMode == 1);
    ZoomFullPageBtn->setEnabled(ZoomMode == 0);
    // Page pixels to shown pixels for the margin lines and dragging: 1 at actual size, 600 / 1123
    // = 0.534 when fitted.
    ScaleX = PageWidth > 0 ? static_cast<double>(shownSize.width()) / PageWidth : 1.0;
    ScaleY = PageHeight > 0 ? static_cast<double>(shownSize.height()) / PageHeight : 1.0;
}

// ---- Printing ------------------------------------------------------------------------------

bool TPreviewForm::BeginPrinterDoc()
{
    QPrinter& printer = Printer();
    // Margins count from the paper's edges, as on the screen pages.
    printer.setFullPage(true);
    FPrintPageNumber = 1;
    FPrinterCanvas.Skip = false;
    // The job exists only once painting has begun, so a failed start leaves none.
    if (!FPrinterCanvas.Begin(&printer, 1)) return false;
    FPrintJob.emplace(printer);
    return true;
}

void TPreviewForm::BeginPrinterCopy()
{
    // Each copy numbers its pages from 1 again.
    FPrintPageNumber = 1;
    EnterPrinterPage();
}

void TPreviewForm::EnterPrinterPage()
{
    // The job runs inside one command: the program's end is asked for at each page.
    FPrinterCanvas.Skip = !FPrintJob || !FPrintJob->BeginPage(FPrintPageNumber);
    // Logged operations carry the printed page's number.
    FPrinterCanvas.Page = FPrintPageNumber;
}

platform::PrintOutcome TPreviewForm::EndPrinterDoc()
{
    const bool ended = FPrinterCanvas.End();
    FPrinterCanvas.Skip = false;
    FCanvas = &FPageCanvas;
    const platform::PrintOutcome outcome = FPrintJob ? FPrintJob->Outcome(ended) : platform::PrintOutcome::NotStarted;
    FPrintJob.reset();
    return outcome;
}

// ---- Margin lines and dragging -------------------------------------------------------------

int TPreviewForm::DisplayPos(int index) const
{
    const auto i = static_cast<size_t>(index);
    // Page pixels to shown pixels, truncated, on the margin's axis.
    return static_cast<int>(MarginPixels[i] * (MarginAxis[i] ? ScaleY : ScaleX));
}

void TPreviewForm::PaintMarginLines(QPainter& Painter) const
{
    if (!MarginsShown) return;
    const QSize shown = RepImage->ShownSize();
    Painter.save();
    // Inverting, so the lines show on white paper and on black text alike.
    Painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    for (int i = 0; i < TReportMargins::Count; ++i) {
        if (!MarginDraggable[static_cast<size_t>(i)]) continue;
        const int pos = DisplayPos(i);
        if (MarginAxis[static_cast<size_t>(i)])
            Painter.drawLine(0, pos, shown.width() - 1, pos);
        else
            Painter.drawLine(pos, 0, pos, shown.height() - 1);
    }
    Painter.restore();
}

int TPreviewForm::HitTest(const QPoint& Pos) const
{
    for (int i = 0; i < TReportMargins::Count; ++i) {
        if (!MarginDraggable[static_cast<size_t>(i)]) continue;
        const int pos = DisplayPos(i);
        const int coord = MarginAxis[static_cast<size_t>(i)] ? Pos.y() : Pos.x();
        if (Between(pos - 5, coord, pos + 5)) return i;
    }
    return -1;
}

void TPreviewForm::DragLimits(int index, int& lower, int& upper) const
{
    const QSize shown = RepImage->ShownSize();
    switch (index) {
    case miLeft:
        lower = 0;
        upper = MarginDraggable[miX2] ? DisplayPos(miX2) : DisplayPos(miRight);
        break;
    case miRight:
        // The rightmost stop is kept in page pixels; the limit is compared as shown.
        lower = static_cast<int>(RightmostStop * ScaleX);
        upper = shown.width();
        break;
    case miTop:
        lower = 0;
        upper = shown.height() / 2;
        break;
    case miBottom:
        lower = shown.height() / 2;
        upper = shown.height();
        break;
    case miX1:
        lower = 0;
        upper = DisplayPos(miX2);
        break;
    default:
        lower = DisplayPos(index - 1);
        upper = index < miX8 && MarginDraggable[static_cast<size_t>(index + 1)] ? DisplayPos(index + 1)
                                                                                : DisplayPos(miRight);
        break;
    }
}

void TPreviewForm::ImageMouseDown(const QPoint& Pos, Qt::MouseButton Button)
{
    if (!MarginsShown || Button != Qt::LeftButton) return;
    // The rightmost draggable stop, in page pixels, bounds the right margin's drag.
    RightmostStop = 0;
    for (int i = miX1; i <= miX8; ++i)
        if (MarginDraggable[static_cast<size_t>(i)]) RightmostStop = std::max(RightmostStop, MarginPixels[static_cast<size_t>(i)]);
    for (int i = 0; i < TReportMargins::Count; ++i) {
        if (!MarginDraggable[static_cast<size_t>(i)]) break;
        const int pos = DisplayPos(i);
        const int coord = MarginAxis[static_cast<size_t>(i)] ? Pos.y() : Pos.x();
        if (Between(pos - 5, coord, pos + 5)) {
            Dragging[static_cast<size_t>(i)] = true;
            FDragMoved[static_cast<size_t>(i)] = false;
            break;
        }
    }
}

void TPreviewForm::ImageMouseMove(const QPoint& Pos, Qt::MouseButtons Buttons)
{
    if (!MarginsShown) return;
    // Without the left button only the cursor changes.
    if (!(Buttons & Qt::LeftButton)) {
        const int hit = HitTest(Pos);
        if (hit < 0)
            RepImage->unsetCursor();
        else
            RepImage->setCursor(MarginAxis[static_cast<size_t>(hit)] ? Qt::SplitVCursor : Qt::SplitHCursor);
        return;
    }
    for (int i = 0; i < TReportMargins::Count; ++i) {
        if (!Dragging[static_cast<size_t>(i)]) continue;
        const bool horizontal = MarginAxis[static_cast<size_t>(i)];
        int coord = horizontal ? Pos.y() : Pos.x();
        int lower = 0, upper = 0;
        DragLimits(i, lower, upper);
        // A drag past a limit is held 5 shown pixels inside it: with the limit at 400 and the
        // mouse at 420, the line sits at 395.
        if (coord >= upper) {
            coord = upper - 5;
            RepImage->unsetCursor();
        } else if (coord < lower) {
            coord = lower + 5;
            RepImage->unsetCursor();
        }
        const double scale = horizontal ? ScaleY : ScaleX;
        // Back to page pixels, truncated: at scale 0.534, 395 shown is 739.
        MarginPixels[static_cast<size_t>(i)] = static_cast<int>(coord / scale);
        FDragMoved[static_cast<size_t>(i)] = true;
        RepImage->update();
    }
}

void TPreviewForm::ImageMouseUp(const QPoint&, Qt::MouseButton Button)
{
    if (Button != Qt::LeftButton) return;
    bool released = false;
    for (int i = 0; i < TReportMargins::Count; ++i) {
        const auto k = static_cast<size_t>(i);
        if (!Dragging[k]) continue;
        Dragging[k] = false;
        released = true;
        // Back to cm with the factor the position was laid out with, so that a line that is
        // only clicked (or laid out again) stays where it is.
        if (FDragMoved[k]) {
            const double p = MarginPixels[k];
            switch (i) {
            case miLeft: Margins[i] = p / PixelsPerCmXExact; break;
            case miRight: Margins[i] = (PageWidthExact - p) / PixelsPerCmXExact; break;
            case miTop: Margins[i] = p / PixelsPerCmYExact; break;
            case miBottom: Margins[i] = (PageHeightExact - p) / PixelsPerCmYExact; break;
            // A stop at 302 px with 38 px per cm is 7.947 cm.
            default: Margins[i] = p / PixelsPerCmX; break;
            }
        }
        FDragMoved[k] = false;
        // One decimal, so 7.947 shows as 7.9.
        StatusPanels[0]->setText(QString::fromStdString(Format("%0.1f", Margins[i])));
    }
    if (!released) return;
    RepImage->unsetCursor();
    Printing = false;
    // The report is laid out again on the screen with the margin that was let go.
    DoReport();
}

// ---- Commands ------------------------------------------------------------------------------

void TPreviewForm::FormActivate()
{
    if (OnLayoutIn) OnLayoutIn();
    Printing = false;
    PageIndex = 0;
    MarginsShown = false;
    MarginsBtn->setChecked(false);
    Dragging.fill(false);
    FPrinterRead = false;
    FClosed = false;
    StatusPanels[0]->clear();
    DoReport();
}

void TPreviewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show the program asks for lays out; a show the window system sends, as on restore,
    // does not.
    if (!event->spontaneous()) FormActivate();
}

void TPreviewForm::FormClose()
{
    // FClosed lets this run once per showing, however many ways the dialog ends.
    if (FClosed) return;
    FClosed = true;
    if (OnLayoutOut) OnLayoutOut();
    try {
        SaveFormPlacement(*this);
    } catch (const std::exception& e) {
        platform::ShowMessage(e.what());
    }
    EndPages();
    Pages.clear();
    ScreenPages.clear();
    PageCount = 0;
    // Frees the page pictures while the window is hidden.
    RepImage->SetImage(QImage());
    if (OnPreviewClose) OnPreviewClose();
}

void TPreviewForm::done(int result)
{
    // Accept, reject and close all end in done, so each one stores the layout and frees the pages.
    FormClose();
    QDialog::done(result);
}

void TPreviewForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The fitted page follows the window's height.
    if (!Pages.empty()) ShowPage();
}

void TPreviewForm::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* bar = RepScrollBox->verticalScrollBar();
    // Page keys scroll by the view's height and arrows by one step; other keys, Esc among them, go
    // to the dialog.
    switch (event->key()) {
    case Qt::Key_PageUp: bar->setValue(bar->value() - RepScrollBox->viewport()->height()); break;
    case Qt::Key_PageDown: bar->setValue(bar->value() + RepScrollBox->viewport()->height()); break;
    case Qt::Key_Home: bar->setValue(0); break;
    case Qt::Key_End: bar->setValue(bar->maximum()); break;
    case Qt::Key_Up: bar->setValue(bar->value() - bar->singleStep()); break;
    case Qt::Key_Down: bar->setValue(bar->value() + bar->singleStep()); break;
    default: QDialog::keyPressEvent(event); return;
    }
    event->accept();
}

void TPreviewForm::PrevPageBtnClick()
{
    if (PageIndex > 0) {
        --PageIndex;
        ShowPage();
    }
}

void TPreviewForm::NextPageBtnClick()
{
    // PageCount counts the laid-out pages; the index stays below it.
    if (PageIndex < PageCount - 1) {
        ++PageIndex;
        ShowPage();
    }
}

void TPreviewForm::ZoomFullPageBtnClick()
{
    ZoomMode = 1;
    ShowPage();
}

void TPreviewForm::Zoom100BtnClick()
{
    ZoomMode = 0;
    ShowPage();
}

void TPreviewForm::MarginsBtnClick()
{
    MarginsShown = !MarginsShown;
    MarginsBtn->setChecked(MarginsShown);
    Dragging.fill(false);
    RepImage->update();
}

void TPreviewForm::DefaultMarginsBtnClick()
{
    // Margins return to the defaults, which SetColumnStops may have changed.
    Margins = DefaultReportMargins;
    // The panel shows a dragged value; after the reset it would name a margin no longer there.
    StatusPanels[0]->clear();
    DoReport();
}

void TPreviewForm::FontBtnClick()
{
    QFont font = ReportFont;
    QColor colour = ReportFontColor;
    if (!platform::ChooseFont(font, &colour, "Font")) return;
    ReportFont = ReportFontFrom(font);
    ReportFontColor = colour;
    // Laid out with the new font before the layout is stored.
    DoReport();
    if (OnLayoutOut) OnLayoutOut();
}

void TPreviewForm::PrintSetupBtnClick()
{
    if (!platform::ShowPrintDialog(Printer())) return;
    // The printer may have other paper now, so it is read again in the next layout.
    FPrinterRead = false;
    DoReport();
}

void TPreviewForm::PrintBtnClick()
{
    if (isVisible()) {
        // The layout is stored first, so the print pass's OnLayoutIn applies what is shown.
        if (OnLayoutOut) OnLayoutOut();
        MarginsShown = false;
        MarginsBtn->setChecked(false);
        RepImage->update();
    }
    // The print pass leaves positions, sizes and the canvas in printer pixels; the margin lines
    // and the dragging need the screen page back, however the job ended.
    auto layOutForScreen = [this] {
        if (!FLaidOutForPrinter) return;
        Printing = false;
        DoReport();
    };
    try {
        if (OnPrint) OnPrint();
    } catch (...) {
        layOutForScreen();
        // The screen page is back before the error goes on to the caller.
        throw;
    }
    layOutForScreen();
}

void TPreviewForm::CloseBtnClick() { close(); }

QImage TPreviewForm::StackedPages() const
{
    if (Pages.empty()) return {};
    const int width = Pages.front().width();
    const int height = Pages.front().height();
    QImage all(width, height * static_cast<int>(Pages.size()), QImage::Format_RGB32);
    if (all.isNull()) return all;
    for (size_t i = 0; i < Pages.size(); ++i) {
        const QImage page = Pages[i].convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            std::memcpy(all.scanLine(static_cast<int>(i) * height + y), page.constScanLine(y),
                        static_cast<size_t>(width) * 4);
    }
    return all;
}

void TPreviewForm::GIFBtnClick()
{
    if (Pages.empty()) return;
    if (!SaveDialog) {
        SaveDialog = std::make_unique<platform::FileDialogRequest>();
        SaveDialog->kind = platform::FileDialogKind::Save;
        SaveDialog->title = "Save As";
        SaveDialog->defaultSuffix = "gif";
        SaveDialog->filter = "GIF Image File (*.gif)";
    }
    // The first export offers the program folder and Report.gif.
    if (SaveDialog->directory.empty()) SaveDialog->directory = ApplicationDir();
    if (SaveDialog->fileName.empty()) SaveDialog->fileName = "Report.gif";
    std::string path;
    for (;;) {
        path = platform::ChooseFile(*SaveDialog);
        if (path.empty()) return;
        const QFileInfo info(QString::fromStdString(path));
        SaveDialog->directory = info.absolutePath().toStdString();
        SaveDialog->fileName = info.fileName().toStdString();
        // The program's own logo must not be overwritten by an export.
        const QString base = info.completeBaseName();
        if (base.compare("ReportLogo", Qt::CaseInsensitive) != 0) break;
        platform::ShowMessage("Sorry, " + base.toStdString() + " is a reserved filename");
        // The dialog opens again with no name.
        SaveDialog->fileName.clear();
    }
    // Counted in long long: a 1123 px page times 60 pages is 67380, more than a GIF holds, so
    // nothing is written.
    const long long height = static_cast<long long>(Pages.front().height()) * static_cast<long long>(Pages.size());
    if (height > kMaxGIFSide || Pages.front().width() > kMaxGIFSide) {
        platform::ShowMessage(Format("The report is too large for one GIF picture: %d pages make a picture %lld pixels "
                                     "high, and a GIF picture holds at most %d.",
                                     static_cast<int>(Pages.size()), height, kMaxGIFSide),
                              "Vantrel", platform::MsgIcon::Warning);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const QImage all = StackedPages();
        if (all.isNull()) throw std::runtime_error("Not enough memory for the picture of all pages");
        vt::gif::TGIFImage gif;
        gif.Assign(all);
        gif.SaveToFile(path);
        QGuiApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        platform::ShowMessage("The report was not written to " + path + ".\n" + e.what(), "Vantrel",
                              platform::MsgIcon::Error);
    }
}

std::string TPreviewForm::MailFolder()
{
    // The cache of the user's own home, never a shared folder, nor one that another account made
    // or that links into one; empty when there is none.
    return platform::OwnSubFolder(platform::OwnUserFolder("XDG_CACHE_HOME", ".cache"), "Morvane/Vantrel/");
}

TMapiControl& TPreviewForm::MapiControl1()
{
    if (!FMapiControl) {
        FMapiControl = std::make_unique<TMapiControl>();
        FMapiControl->ShowDialog = true;
        FMapiControl->OnMapiError = [](TMapiControl*, int code) {
            platform::ShowMessage(MapiErrorText(code), "Vantrel", platform::MsgIcon::Error);
        };
    }
    return *FMapiControl;
}

void TPreviewForm::EMailBtnClick()
{
    // With no pages there is nothing to mail.
    if (Pages.empty()) return;
    // The pages go to the user's own cache, not the program folder (often not writable, and
    // shared between users); they stay there for the mail program to read.
    const std::string base = MailFolder();
    QStringList files;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        if (base.empty()) throw std::runtime_error("There is no folder of your own to write them in.");
        QDir dir(QString::fromStdString(base));
        if (!dir.mkpath(".")) throw std::runtime_error("Cannot create the folder " + base);
        // Pages that earlier versions wrote straight into the folder.
        for (const QString& old : dir.entryList({"page*.gif"}, QDir::Files)) dir.remove(old);
        // The mail program reads the files while its compose window is open, after the hand-off
        // has returned: each mailing has a folder of its own, so that a later one cannot change
        // the pages of a message still being written. Mailings of more than a week ago go.
        const QDateTime weekAgo = QDateTime::currentDateTime().addDays(-7);
        for (const QFileInfo& old : dir.entryInfoList({"Report-*"}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            if (old.lastModified() < weekAgo) QDir(old.filePath()).removeRecursively();
        // Stamped to the millisecond; two mailings in the same one get -2, -3 and so on.
        const QString stamp = "Report-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss-zzz");
        QString name = stamp;
        for (int n = 2; dir.exists(name); ++n) name = stamp + "-" + QString::number(n);
        // Only the user may read the pages: the folder is theirs alone.
        if (!dir.mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            throw std::runtime_error("Cannot create the folder " + base + name.toStdString());
        const std::string folder = base + name.toStdString() + "/";
        for (size_t i = 0; i < Pages.size(); ++i) {
            // Pages are named from page0.gif.
            const std::string path = folder + "page" + std::to_string(i) + ".gif";
            vt::gif::TGIFImage gif;
            gif.Assign(Pages[i]);
            gif.SaveToFile(path);
            files << QString::fromStdString(path);
        }
        QGuiApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        platform::ShowMessage(std::string("The report pages could not be written for the e-mail.\n") + e.what(),
                              "Vantrel", platform::MsgIcon::Error);
        return;
    }
    TMapiControl& mail = MapiControl1();
    mail.Recipients.clear();
    mail.Subject = "Report...";
    mail.Body = "Please find our report attached.";
    // Only the pages of this mailing are attached.
    mail.AttachedFiles = files;
    mail.SendMail();
}

// ---- The program's preview window ----------------------------------------------------------

TPreviewForm& PreviewForm()
{
    if (!g_preview) g_preview = new TPreviewForm(g_previewParent);
    return *g_preview;
}

void SetScreenResolutionReader(TScreenResolutionReader Reader) { g_screenReader = std::move(Reader); }

bool PreviewFormExists() { return !g_preview.isNull(); }

void SetPreviewFormParent(QWidget* Parent) { g_previewParent = Parent; }

void FreePreviewForm()
{
    // QPointer may already be null here, and deleting null does nothing.
    delete g_preview.data();
    g_preview = nullptr;
}
