#pragma once
// Pictures the program draws itself (tool-bar buttons, the grid's cell buttons, the program
// picture), drawn for the device pixel ratio of every screen, so that on a high-density screen
// none is a small picture scaled up and blurred.
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <functional>
#include <vector>

namespace platform {

// The device pixel ratios to draw for: 1 and that of each screen, each once, in rising order.
std::vector<double> PictureRatios();
// The largest of them.
double LargestPictureRatio();
// A pixmap of Size in logical pixels for the device pixel ratio Ratio, filled with Fill; a
// painter on it takes logical coordinates.
QPixmap BlankPixmap(QSize Size, double Ratio, const QColor& Fill = Qt::transparent);
// An icon with one picture for each of PictureRatios(), Draw making the picture for a ratio.
QIcon DrawnIcon(const std::function<QPixmap(double Ratio)>& Draw);

} // namespace platform
