// Opens the report preview at the scale this process was started with (QT_SCALE_FACTOR) and
// writes down what must not depend on the scale, for a test that runs it at several scales:
//   preview_scale_child OUT_DIR DATA_DIR
// OUT_DIR/facts.txt: one "key value" line each; OUT_DIR/Report.gif: the GIF export of the report;
// OUT_DIR/grab.png and shown.png: the top left of the page as the screen shows it and of the
// picture shown, in device pixels.
#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <clocale>
#include <cstdio>
#include <string>

#include "foundation/MvApplicationPath.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "platform/Seams.h"
#include "reports/MvReports.h"
#include "reports/MvStdReport.h"
#include "reports/MvfReport.h"

namespace {

// A drag of a margin or stop line along its axis, in the page image's (logical) pixels.
void Drag(TPreviewForm& p, int index, int to)
{
    const bool horizontal = MarginAxis[static_cast<size_t>(index)];
    auto at = [horizontal](int v) { return horizontal ? QPoint(200, v) : QPoint(v, 200); };
    QWidget* image = p.RepImage;
    QTest::mousePress(image, Qt::LeftButton, {}, at(p.DisplayPos(index)));
    QMouseEvent move(QEvent::MouseMove, at(to), image->mapToGlobal(at(to)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(image, &move);
    QTest::mouseRelease(image, Qt::LeftButton, {}, at(to));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR DATA_DIR\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + "/";
    const std::string data = std::string(argv[2]) + "/";
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    SetApplicationDir(out.toStdString());
    SetSharedDataDir(data);
    int messages = 0;
    platform::SetMessageHandler([&messages](const platform::MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        ++messages;
        return platform::mrOK;
    });
    platform::SetPrinterInstalledOverride(false);
    StdReport().SetColumnStops({6.0, 8.0});
    LoadReportLayout();
    StdReport().InitReport(
        [] {
            for (int i = 0; i < 12; ++i)
                StdReport().WriteValueLine(QString("Suction length %1").arg(i), "10.0", "m", 0, 0, false);
        },
        {"Morvane Vantrel"}, {"Project X"}, true);
    StdReport().LoadLetterhead(data + "letterhead.txt", data + "reportlogo.gif", false, 4, 4, "", "");
    StdReport().OnProjectLines = [] { return TProjectLines{QDate(2024, 3, 5), "P-17", {"First comment"}}; };

    TPreviewForm& p = PreviewForm();
    p.resize(700, 560);
    p.show();
    if (!QTest::qWaitForWindowExposed(&p)) return 3;

    QFile file(out + "facts.txt");
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return 4;
    QTextStream facts(&file);
    auto size = [](QSize s) { return QString("%1x%2").arg(s.width()).arg(s.height()); };
    facts << "ratio " << p.devicePixelRatioF() << "\n";
    facts << "page " << size(QSize(p.PageWidth, p.PageHeight)) << "\n";
    facts << "pixelsPerCm " << QString::number(p.PixelsPerCmXExact, 'g', 17) << "\n";
    facts << "actualShown " << size(p.RepImage->size()) << "\n";
    facts << "actualImage " << size(p.RepImage->Image().size()) << "\n";
    facts << "actualImageRatio " << p.RepImage->Image().devicePixelRatio() << "\n";
    // What the screen shows of the page's top left, and that part of the picture shown.
    const QImage shown = p.RepImage->Image();
    const double ratio = shown.devicePixelRatio();
    shown.copy(0, 0, static_cast<int>(400 * ratio), static_cast<int>(300 * ratio)).save(out + "shown.png");
    p.RepImage->grab(QRect(0, 0, 400, 300)).toImage().save(out + "grab.png");

    p.ZoomFullPageBtn->click();
    facts << "fullShown " << size(p.RepImage->size()) << "\n";
    facts << "fullImage " << size(p.RepImage->Image().size()) << "\n";
    p.Zoom100Btn->click();

    // The margins dragged by the same (logical) distances as at any other scale.
    p.MarginsBtn->click();
    Drag(p, miLeft, p.DisplayPos(miLeft) + 37);
    Drag(p, miX1, p.DisplayPos(miX1) - 23);
    Drag(p, miTop, p.DisplayPos(miTop) + 11);
    facts << "leftMargin " << QString::number(p.Margins.LeftMargin, 'g', 17) << " " << p.MarginPixels[miLeft] << "\n";
    facts << "mX1 " << QString::number(p.Margins.mX1, 'g', 17) << " " << p.MarginPixels[miX1] << "\n";
    facts << "topMargin " << QString::number(p.Margins.TopMargin, 'g', 17) << " " << p.MarginPixels[miTop] << "\n";
    p.MarginsBtn->click();

    platform::SetFileDialogHandler([&out](const platform::FileDialogRequest&) { return (out + "Report.gif").toStdString(); });
    p.GIFBtnClick();
    facts << "messages " << messages << "\n";
    file.close();
    p.close();
    FreePreviewForm();
    return 0;
}
