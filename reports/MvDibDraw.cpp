// Stretches a bitmap onto a canvas (screen image, page picture or printer).
#include "reports/MvDibDraw.h"

#include <QImage>

void StretchDrawDIB(const QRect& DestRect, const QImage& Bitmap, QPainter& DestCanvas,
                    QPainter::CompositionMode RasterOp, int SrcLeft, int SrcTop, int SrcRight, int SrcBottom)
{
    if (Bitmap.isNull() || DestRect.isEmpty()) return;
    const int width = SrcRight != 0 ? SrcRight - SrcLeft : Bitmap.width();
    const int height = SrcBottom != 0 ? SrcBottom - SrcTop : Bitmap.height();
    if (width <= 0 || height <= 0) return;
    // 24-bit colour, no alpha reaches the page: a transparent part shows as the white paper.
    QImage source;
    if (Bitmap.hasAlphaChannel()) {
        source = QImage(Bitmap.size(), QImage::Format_RGB32);
        source.fill(Qt::white);
        QPainter flatten(&source);
        flatten.drawImage(0, 0, Bitmap);
    } else {
        source = Bitmap.format() == QImage::Format_RGB32 ? Bitmap : Bitmap.convertToFormat(QImage::Format_RGB32);
    }
    DestCanvas.save();
    DestCanvas.setCompositionMode(RasterOp);
    DestCanvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    DestCanvas.drawImage(DestRect, source, QRect(SrcLeft, SrcTop, width, height));
    DestCanvas.restore();
}
