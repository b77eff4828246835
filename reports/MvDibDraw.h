#pragma once
// Stretches a bitmap onto a canvas (screen image, page picture or printer).
#include <QPainter>
#include <QRect>

class QImage;

// Draws the source rectangle of Bitmap into DestRect. The source is SrcLeft..SrcRight by
// SrcTop..SrcBottom; a right or bottom of 0 means the bitmap's width or height, so all four 0
// draw the whole bitmap. The bitmap is drawn opaque with RasterOp (source copy by default) and
// filtered, so that a picture made smaller stays legible.
void StretchDrawDIB(const QRect& DestRect, const QImage& Bitmap, QPainter& DestCanvas,
                    QPainter::CompositionMode RasterOp = QPainter::CompositionMode_Source, int SrcLeft = 0,
                    int SrcTop = 0, int SrcRight = 0, int SrcBottom = 0);
