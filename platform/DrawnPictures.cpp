/*
 * Collects the device pixel ratios of the screens, always including 1, and draws one picture for
 * each into an icon, with BlankPixmap giving each drawing a canvas sized in device pixels for its
 * ratio. DrawnIcon asks PictureRatios afresh on each call, so an icon covers the screens present
 * when it is made.
 */
#include "platform/DrawnPictures.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace platform {

std::vector<double> PictureRatios()
{
    std::vector<double> ratios{1.0};
    for (const QScreen* screen : QGuiApplication::screens()) {
        const double ratio = screen->devicePixelRatio();
        // Ratios are compared exactly, so 1.0 and 1.25 both stay but a second 1.0 is dropped; a
        // zero or negative ratio is skipped.
        if (ratio > 0 && std::find(ratios.begin(), ratios.end(), ratio) == ratios.end()) ratios.push_back(ratio);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

// Never empty, because PictureRatios always holds 1.0, so back() is defined.
double LargestPictureRatio() { return PictureRatios().back(); }

QPixmap BlankPixmap(QSize Size, double Ratio, const QColor& Fill)
{
    if (!(Ratio > 0)) Ratio = 1.0;
    // The device size rounds up so no logical pixel is cut off: 15×15 at ratio 1.5 gives 22.5, so
    // a 23×23 pixmap.
    QPixmap pm(static_cast<int>(std::ceil(Size.width() * Ratio)), static_cast<int>(std::ceil(Size.height() * Ratio)));
    pm.setDevicePixelRatio(Ratio);
    pm.fill(Fill);
    return pm;
}

QIcon DrawnIcon(const std::function<QPixmap(double Ratio)>& Draw)
{
    QIcon icon;
    for (const double ratio : PictureRatios()) icon.addPixmap(Draw(ratio));
    return icon;
}

} // namespace platform
