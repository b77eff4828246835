// The editor control's painting into an image: backgrounds of the selection in its three modes,
// the active line, the INI highlighter's section line, the right edge, the gutter with line
// numbers and marks, special characters, and the repaint requests.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"
#include "tests/editor/CodeEditTestHost.h"

namespace {

QImage Render(TTestCodeEdit& e)
{
    QImage image(e.ClientWidth(), e.ClientHeight(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    e.Paint(p, e.ClientRect());
    return image;
}

// Colour of the cell (column, row) of the display, sampled at its bottom-right corner where no
// glyph reaches.
QColor CellBackground(const QImage& image, const TTestCodeEdit& e, int column, int row)
{
    const QPoint p = e.RowColumnToPixels(DisplayCoord(column, row));
    return image.pixelColor(p.x() + e.CharWidth() - 1, p.y() + e.LineHeight() - 1);
}

} // namespace

TEST(CodeEditPaint, NormalSelectionBackground)
{
    TTestCodeEdit e(640, 200);
    e.UseRealFont();
    e.Lines().Assign(std::vector<std::string>{"first line", "second line", "third line"});
    e.SetBlockBegin(BufferCoord(3, 1));
    e.SetBlockEnd(BufferCoord(4, 3));
    const QImage img = Render(e);
    const QColor sel = ColorToQColor(e.SelectedColor().Background());
    const QColor plain = ColorToQColor(e.Color());
    EXPECT_EQ(CellBackground(img, e, 2, 1), plain);
    EXPECT_EQ(CellBackground(img, e, 3, 1), sel);
    EXPECT_EQ(CellBackground(img, e, 30, 1), sel);
    EXPECT_EQ(CellBackground(img, e, 1, 2), sel);
    EXPECT_EQ(CellBackground(img, e, 3, 3), sel);
    EXPECT_EQ(CellBackground(img, e, 4, 3), plain);
}
