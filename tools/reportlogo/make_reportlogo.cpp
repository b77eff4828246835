// Draws the sample report logo (data/reportlogo.gif) and writes it with the program's own GIF
// codec. Run: make_reportlogo <output.gif>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <exception>

#include "gif/GIFImage.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_reportlogo <output.gif>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    // Colours of the 216-colour web palette, so that the GIF keeps them exactly.
    const QColor navy(0x00, 0x33, 0x66), blue(0x33, 0x99, 0xCC), green(0x33, 0x99, 0x66), red(0xCC, 0x33, 0x33);
    QImage logo(480, 192, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);

    // Emblem: three nested lines bending down, as on the program's picture.
    p.setPen(Qt::NoPen);
    p.setBrush(navy);
    p.drawRoundedRect(QRectF(8, 8, 176, 176), 28, 28);
    const QColor lines[3] = {blue, green, red};
    for (int i = 0; i < 3; ++i) {
        const double y = 50 + i * 40;
        QPainterPath path;
        path.moveTo(28, y);
        const double bend = 130 - i * 30;
        path.lineTo(bend, y);
        path.arcTo(QRectF(bend - 16, y, 32, 32), 90, -90);
        path.lineTo(bend + 16, 166);
        p.setPen(QPen(Qt::white, 20, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
        p.setPen(QPen(lines[i], 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }

    // Name beside it.
    QFont name("DejaVu Sans");
    name.setPixelSize(46);
    name.setBold(true);
    name.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(name);
    p.setPen(navy);
    p.drawText(QRectF(200, 24, 280, 90), Qt::AlignLeft | Qt::AlignVCenter, "MORVANE");
    p.fillRect(QRectF(202, 116, 266, 6), blue);
    QFont sub("DejaVu Sans");
    sub.setPixelSize(26);
    p.setFont(sub);
    p.setPen(navy);
    p.drawText(QRectF(202, 126, 278, 48), Qt::AlignLeft | Qt::AlignVCenter, "refrigeration");
    p.end();

    try {
        vt::gif::TGIFImage gif;
        gif.Assign(logo);
        gif.SaveToFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
