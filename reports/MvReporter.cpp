// The text report window.
#include "reports/MvReporter.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/MvIniBatch.h"
#include "foundation/MvRegistryTools.h"
#include "foundation/MvRegistryToolsQt.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MapiControl.h"

namespace {

const char* const kReady = "Ready";
// Whether the stored size is one the user gave the window; without it the window is fitted to
// its text again. Older settings lack it and count as not sized by the user.
const char* const kSizedByUser = "SizedByUser";

QList<QTextOption::Tab> TabsFor(const std::vector<int>& stops, double dpi)
{
    QList<QTextOption::Tab> tabs;
    for (int pt : stops) tabs.append(QTextOption::Tab(pt * dpi / 72.0, QTextOption::LeftTab));
    return tabs;
}

// Stops in points for the given ones (those of the default font) and the widest text of each
// column in points: every column keeps at least its given room, and gets the room its text
// needs with `gap` after it.
std::vector<int> StopsFor(const std::vector<int>& given, const std::vector<double>& needs, double gap)
{
    std::vector<int> stops;
    stops.reserve(given.size());
    int previousGiven = 0, previous = 0;
    for (std::size_t k = 0; k < given.size(); ++k) {
        int room = given[k] - previousGiven;
        if (k < needs.size() && needs[k] > 0) room = std::max(room, static_cast<int>(std::ceil(needs[k] + gap)));
        previousGiven = given[k];
        previous += room;
        stops.push_back(previous);
    }
    return stops;
}

// Every paragraph of `doc` gets the stops, converted for a device of `dpi` dots per inch.
void SetParagraphTabs(QTextDocument& doc, const std::vector<int>& stops, double dpi)
{
    QTextBlockFormat format;
    format.setTabPositions(TabsFor(stops, dpi));
    QTextCursor all(&doc);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
}

} // namespace

TReportForm::TReportForm(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName("ReportForm");
    setWindowTitle("Report");
    setSizeGripEnabled(false);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setAutoFillBackground(true);
    auto button = [this](const char* name, const char* caption, const char* hint, void (TReportForm::*click)()) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setText(caption);
        if (*hint) b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        ToolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    ButtonPrint = button("ButtonPrint", "&Print", "Send report to printer", &TReportForm::ButtonPrintClick);
    ButtonCopy = button("ButtonCopy", "C&opy", "Copy report to  Windows clipboard", &TReportForm::ButtonCopyClick);
    ButtonEMail = button("ButtonEMail", "&Email", "Send as EMail", &TReportForm::ButtonEMailClick);
    ButtonSetup = button("ButtonSetup", "&Setup", "Printer setup", &TReportForm::ButtonSetupClick);
    ButtonFont = button("ButtonFont", "&Font", "Set report font", &TReportForm::ButtonFontClick);
    ButtonClose = button("ButtonClose", "&Close", "", &TReportForm::ButtonCloseClick);

    TabPanel = new QWidget(this);
    TabPanel->setObjectName("TabPanel");
    TabPanel->setFixedWidth(12);
    TabPanel->setAutoFillBackground(true);
    TabPanel->setBackgroundRole(QPalette::Base);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setFrameShape(QFrame::NoFrame);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setFont(QFont("Verdana", 8));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    FStatusPanel = new QLabel(kReady, StatusBar1);
    FStatusPanel->setObjectName("StatusPanel");
    StatusBar1->addWidget(FStatusPanel, 1);

    auto* text = new QHBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    text->addWidget(TabPanel);
    text->addWidget(RichEdit1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addLayout(text, 1);
    layout->addWidget(StatusBar1);

    MapiControl1 = new TMapiControl(this);
    MapiControl1->setObjectName("MapiControl1");
    MapiControl1->ShowDialog = true;
    // A failed send would otherwise pass unnoticed: the sender reports only through its events.
    MapiControl1->OnMapiError = [this](TMapiControl*, int code) {
        platform::ShowMessage(MapiErrorText(code), Title.toStdString());
    };

    resize(397, 437);
    FormCreate();
}

TReportForm::~TReportForm() = default;

void TReportForm::FormCreate()
{
    QFont font = RichEdit1->font();
    QColor color = RichEdit1->palette().color(QPalette::Text);
    try {
        TRegistryIniFile ini(GetAppRegistryKey());
        const std::string section = objectName().toStdString();
        // A window with nothing stored keeps the place the platform gives it.
        KeepWhollyOnScreen(*this);
        if (!ini.ReadString(section, "Left", "").empty()) {
            LoadFormPlacement(*this, false, true);
            FWidthChosen = ini.ReadBool(section, kSizedByUser, false);
        }
        const int size = ini.ReadInteger(section, "FontSize", font.pointSize());
        if (size > 0 && size < 1000) font.setPointSize(size);
        const int colour = ini.ReadInteger(section, "FontColor", ColorValue(color));
        // Only plain colour values: anything else is not a colour this window wrote.
        if (colour >= 0 && colour <= 0xFFFFFF) color = ColorFromValue(colour);
        FFontCharset = ini.ReadInteger(section, "FontCharset", FFontCharset);
        const std::string name = ini.ReadString(section, "FontName", font.family().toStdString());
        if (!name.empty()) font.setFamily(QString::fromStdString(name));
    } catch (const std::exception&) {
        // An unreadable store leaves the defaults.
    }
    RichEdit1->setFont(font);
    SetFontColor(color);
    SetTabStops({90, 155});
    Title = QCoreApplication::applicationName();
}

void TReportForm::SetFontColor(const QColor& color)
{
    FFontColor = color;
    QPalette pal = RichEdit1->palette();
    pal.setColor(QPalette::Text, color);
    RichEdit1->setPalette(pal);
}

bool TReportForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) FormActivate();
    else if (e->type() == QEvent::WindowDeactivate) FormDeactivate();
    return QDialog::event(e);
}

void TReportForm::FormActivate() { SetStatus(kReady); }

void TReportForm::showEvent(QShowEvent* e)
{
    // Until the user sizes the window, it opens wide enough for its columns at every showing:
    // at the design's size, or at the size fitted to the last report (metric values are
    // narrower than imperial ones), their rows would wrap under their labels.
    if (!e->spontaneous() && !FWidthChosen) FitWidthToText();
    QDialog::showEvent(e);
}

void TReportForm::FitWidthToText()
{
    const int wanted = std::max(width(), WidthForText());
    const QScreen* screen = this->screen();
    const int room = screen ? screen->availableGeometry().width() : wanted;
    resize(std::min(wanted, std::max(width(), room)), height());
    // Grown where it stands (after a font change), it is kept wholly on the screen.
    BringWhollyOnScreen(*this);
    FFittedWidth = width();
}

void TReportForm::NoteChosenWidth()
{
    const int current = isMaximized() || isMinimized() ? normalGeometry().width() : width();
    if (FFittedWidth > 0 && current != FFittedWidth) FWidthChosen = true;
}

int TReportForm::WidthForText() const
{
    // The text laid out unwrapped, with the edit's font and stops, plus what stands beside it.
    std::unique_ptr<QTextDocument> doc(RichEdit1->document()->clone());
    doc->setDefaultFont(RichEdit1->font());
    doc->setTextWidth(-1);
    const int text = static_cast<int>(std::ceil(doc->size().width()));
    const int scrollBar = RichEdit1->verticalScrollBar()->sizeHint().width();
    return TabPanel->width() + 2 * RichEdit1->frameWidth() + text + scrollBar + 2;
}

void TReportForm::FormDeactivate()
{
    // Kept at every deactivation; a store that cannot be written is reported when the window
    // closes, not here, where a message box would deactivate the window again.
    try {
        SaveFormSettings();
    } catch (const std::exception&) {
    }
}

void TReportForm::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    // Closing deactivates the window too; the platform does not always say so.
    try {
        SaveFormSettings();
    } catch (const std::exception& ex) {
        platform::ShowMessage(ex.what(), Title.toStdString());
    }
}

void TReportForm::SaveFormSettings()
{
    NoteChosenWidth();
    TIniWriteBatch batch;
    SaveFormPlacement(*this);
    TRegistryIniFile ini(GetAppRegistryKey());
    const std::string section = objectName().toStdString();
    ini.WriteBool(section, kSizedByUser, FWidthChosen);
    const QFont font = RichEdit1->font();
    ini.WriteInteger(section, "FontSize", font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF()));
    ini.WriteInteger(section, "FontColor", ColorValue(FFontColor));
    ini.WriteInteger(section, "FontCharSet", FFontCharset);
    ini.WriteString(section, "FontName", font.family().toStdString());
    batch.Commit();
}

void TReportForm::SetStatus(const QString& text) { FStatusPanel->setText(text); }

QString TReportForm::Status() const { return FStatusPanel->text(); }

void TReportForm::ClearReport()
{
    RichEdit1->document()->clear();
    FLineCount = 0;
    FColumnNeeds.clear();
    FStopsInForce = StopsFor(FTabStops, FColumnNeeds, GapInPoints());
    ApplyTabStops();
}

void TReportForm::AddLine(const QString& S)
{
    QTextCursor cursor(RichEdit1->document());
    cursor.movePosition(QTextCursor::End);
    QString text = S;
    text.replace("\r\n", "\n").replace('\r', '\n');
    bool wider = false;
    for (const QString& line : text.split('\n')) {
        // A new paragraph copies the format of the one before it, tab stops included.
        if (FLineCount++ > 0) cursor.insertBlock();
        cursor.insertText(line);
        wider = MeasureColumns(line) || wider;
    }
    // A wider column moves the stops after it on every line.
    if (!wider) return;
    std::vector<int> stops = StopsFor(FTabStops, FColumnNeeds, GapInPoints());
    if (stops != FStopsInForce) {
        FStopsInForce = std::move(stops);
        ApplyTabStops();
    }
}

void TReportForm::SetTabStops(const std::vector<int>& Stops)
{
    FTabStops = Stops;
    FStopsInForce = StopsFor(FTabStops, FColumnNeeds, GapInPoints());
    ApplyTabStops();
}

void TReportForm::ApplyTabStops()
{
    // Tab stops belong to the paragraphs, as in a rich edit: every line takes them, and new
    // lines take them from the format they are added with.
    SetParagraphTabs(*RichEdit1->document(), FStopsInForce, RichEdit1->logicalDpiX());
}

double TReportForm::PointsPerPixel() const { return 72.0 / RichEdit1->logicalDpiX(); }

double TReportForm::GapInPoints() const
{
    return QFontMetricsF(RichEdit1->font(), RichEdit1).horizontalAdvance(QStringLiteral("  ")) * PointsPerPixel();
}

bool TReportForm::MeasureColumns(const QString& Line)
{
    if (!Line.contains('\t')) return false;
    const QStringList columns = Line.split('\t');
    // Only a column with more text after it on its row can run into the next.
    qsizetype last = columns.size() - 1;
    while (last > 0 && columns[last].isEmpty()) --last;
    const QFontMetricsF metrics(RichEdit1->font(), RichEdit1);
    const double toPoints = PointsPerPixel();
    bool wider = false;
    for (qsizetype k = 0; k < last; ++k) {
        if (columns[k].isEmpty()) continue;
        const auto column = static_cast<std::size_t>(k);
        if (FColumnNeeds.size() <= column) FColumnNeeds.resize(column + 1, 0.0);
        const double need = metrics.horizontalAdvance(columns[k]) * toPoints;
        if (need > FColumnNeeds[column]) {
            FColumnNeeds[column] = need;
            wider = true;
        }
    }
    return wider;
}

void TReportForm::FontChanged()
{
    FColumnNeeds.clear();
    for (QTextBlock b = RichEdit1->document()->begin(); b.isValid(); b = b.next()) MeasureColumns(b.text());
    FStopsInForce = StopsFor(FTabStops, FColumnNeeds, GapInPoints());
    ApplyTabStops();
    // A window the user has not sized is fitted to the text again, as at a showing.
    if (isVisible()) {
        NoteChosenWidth();
        if (!FWidthChosen) FitWidthToText();
    }
}

QString TReportForm::ReportText() const { return RichEdit1->toPlainText(); }

QRect TReportForm::PageRect(QPaintDevice& device) const
{
    const QFontMetrics fm(RichEdit1->font(), &device);
    return QRect(QPoint(fm.horizontalAdvance("XXXXXXXXXX"), 6 * fm.height()),
                 QPoint(device.width() - 1, device.height() - 1));
}

QPrinter& TReportForm::Printer()
{
    if (!FPrinter) FPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

platform::PrintOutcome TReportForm::PrintOn(QPrinter& printer)
{
    const QRect area = PageRect(printer);
    if (area.width() <= 0 || area.height() <= 0) return platform::PrintOutcome::NotStarted;
    // A copy laid out in the printer's pixels. The tab stops stay in screen pixels: the layout
    // scales them to the device it lays out for, as it does the font.
    std::unique_ptr<QTextDocument> doc(RichEdit1->document()->clone());
    doc->documentLayout()->setPaintDevice(&printer);
    doc->setDefaultFont(RichEdit1->font());
    doc->setDocumentMargin(0);
    doc->setPageSize(QSizeF(area.width(), area.height()));

    const int pages = std::max(1, doc->pageCount());
    platform::PrintJobPages job(printer);
    // A range past the end starts no job.
    if (job.Chosen().StartsAfter(pages)) return platform::PrintOutcome::NoPageInRange;
    QPainter painter;
    if (!painter.begin(&printer)) return platform::PrintOutcome::NotStarted;
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    for (int page = 0; page < pages && !job.Done(); ++page) {
        if (!job.BeginPage(page + 1)) continue;
        painter.save();
        painter.translate(area.left(), area.top() - page * area.height());
        const QRectF band(0, page * area.height(), area.width(), area.height());
        painter.setClipRect(band);
        painter.setPen(FFontColor);
        // Each line is laid out whole on one page: it is drawn on the page its top is on, and only
        // there. A row's lines run over a page break, and the layout's own drawing draws the whole
        // row on both pages, clipped: hidden, but text of the PDF all the same.
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            const QRectF bounds = layout->blockBoundingRect(block);
            if (bounds.bottom() < band.top() || bounds.top() >= band.bottom()) continue;
            const QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const double top = bounds.top() + line.y();
                if (top >= band.top() && top < band.bottom()) line.draw(&painter, bounds.topLeft());
            }
        }
        painter.restore();
    }
    return job.Outcome(painter.end());
}

void TReportForm::ButtonPrintClick()
{
    SetStatus("Printing report");
    QPrinter& printer = Printer();
    platform::PrintJobOutput output(printer, Title.toStdString());
    if (output.Ready()) output.Finish(PrintOn(printer));
    SetStatus(kReady);
}

void TReportForm::ButtonCopyClick()
{
    QGuiApplication::clipboard()->setText(ReportText());
    SetStatus("Copied to Clipboard...");
}

void TReportForm::ButtonEMailClick()
{
    MapiControl1->ShowDialog = true;
    MapiControl1->Recipients.clear();
    MapiControl1->Subject = Title;
    MapiControl1->Body = ReportText();
    MapiControl1->AttachedFiles.clear();
    MapiControl1->SendMail();
}

void TReportForm::ButtonSetupClick()
{
    SetStatus("Set up printer");
    platform::ShowPrintDialog(Printer());
    SetStatus(kReady);
}

void TReportForm::ButtonFontClick()
{
    SetStatus("Select suitable font for report");
    QFont font = RichEdit1->font();
    QColor color = FFontColor;
    if (platform::ChooseFont(font, &color, "Font")) {
        RichEdit1->setFont(font);
        SetFontColor(color);
        FontChanged();
    }
    SetStatus(kReady);
}

void TReportForm::ButtonCloseClick() { close(); }
