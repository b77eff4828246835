// Font cache and text drawer: shared records, measured cells, fixed-cell output, colours, clipping.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <string>

#include "editor/CodeEditTextDrawer.h"

namespace {

// Defaults to 10 points, so Mono() and Mono(10) build equal fonts; the tests rely on that when
// they expect two drawers to share one record.
QFont Mono(int points = 10)
{
    return QFont("Courier New", points);
}

// Columns of the image that hold a pixel differing from the background, in rows y0..y1.
std::vector<int> InkColumns(const QImage& img, QRgb background, int y0, int y1)
{
    // Each column is added at most once, because the inner loop breaks on its first differing
    // pixel, so the result is ascending with no duplicates and is empty when nothing was drawn;
    // rows run from y0 up to but not including y1.
    std::vector<int> cols;
    for (int x = 0; x < img.width(); ++x)
        for (int y = y0; y < y1; ++y)
            if (img.pixel(x, y) != background) {
                cols.push_back(x);
                break;
            }
    return cols;
}

} // namespace

TEST(CodeEditTextDrawer, EditorsWithTheSameFontShareOneRecord)
{
    // Counts are taken relative to this, since records held by other drawers may already exist.
    const int before = TheFontsInfoManager().Count();
    {
        TheTextDrawer a({fsBold}, Mono());
        EXPECT_EQ(TheFontsInfoManager().Count(), before + 1);
        QFont italic = Mono();
        italic.setItalic(true);
        italic.setUnderline(true);
        // Same base style and size as a, so no new record: the count stays at before + 1.
        TheTextDrawer b({fsBold}, italic); // italic and underline are slots of the same record
        EXPECT_EQ(TheFontsInfoManager().Count(), before + 1);
        // A different point size needs its own record, giving before + 2.
        TheTextDrawer c({}, Mono(14));
        EXPECT_EQ(TheFontsInfoManager().Count(), before + 2);
        // Moving c to the 10-point font drops the 14-point record, since c was its only user, and
        // c joins the record a and b hold.
        c.SetBaseFont(Mono());
        EXPECT_EQ(TheFontsInfoManager().Count(), before + 1);
    }
    // Leaving the scope destroys a, b and c, and the record goes with its last user.
    EXPECT_EQ(TheFontsInfoManager().Count(), before);
}

TEST(CodeEditTextDrawer, CellIsTheMeasuredAdvancePlusExtra)
{
    TheTextDrawer d({}, Mono());
    const QFontMetrics fm(Mono());
    // The cell width is the advance of 'M' in the base font.
    EXPECT_EQ(d.CharWidth(), fm.horizontalAdvance(QLatin1Char('M')));
    EXPECT_EQ(d.CharHeight(), fm.height());
    // The extra spacing widens every cell: with 3, the width becomes the advance plus 3.
    d.SetCharExtra(3);
    EXPECT_EQ(d.CharWidth(), fm.horizontalAdvance(QLatin1Char('M')) + 3);
    EXPECT_EQ(d.ForeColor(), clWindowText);
    EXPECT_EQ(d.BackColor(), clWindow);

    // The base style decides the measured cell; the current style is kept.
    TheTextDrawer bold({fsBold}, Mono());
    // The bold base style means the cell is measured with a bold font, not the plain one.
    QFont b = Mono();
    b.setBold(true);
    EXPECT_EQ(bold.CharWidth(), QFontMetrics(b).horizontalAdvance(QLatin1Char('M')));
    // The base style is not reported as the current style, which starts empty.
    EXPECT_TRUE(bold.Style().Empty());
    bold.SetStyle({fsItalic, fsUnderline});
    EXPECT_TRUE(bold.CurrentFont().italic());
    EXPECT_TRUE(bold.CurrentFont().underline());
    // The current font carries only the current style, so bold from the base style does not show
    // here.
    EXPECT_FALSE(bold.CurrentFont().bold());
    bold.SetBaseStyle({});
    // With the base style cleared, the cell is the plain advance; d still has 3 extra, hence the
    // minus 3.
    EXPECT_EQ(bold.CharWidth(), d.CharWidth() - 3);
    // Changing the base style leaves the current style untouched.
    EXPECT_EQ(bold.Style(), (TFontStyles{fsItalic, fsUnderline}));
}

TEST(CodeEditTextDrawer, EveryCharacterSitsInItsOwnCell)
{
    // A proportional font shows it: ten narrow letters still span ten cells.
    TheTextDrawer d({}, QFont("DejaVu Sans", 12));
    const int cw = d.CharWidth();
    // Cells narrower than this would leave too little room to tell the cells apart.
    ASSERT_GT(cw, 3);
    QImage img(20 * cw, d.CharHeight(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        d.BeginDrawing(&p);
        d.SetForeColor(clBlack);
        d.SetBackColor(clNone);
        // Nine blanks put the 'l' in cell 9, which spans pixels 9 * cw to 10 * cw - 1; clNone
        // means no background fill, so only glyph ink counts.
        d.TextOut(0, 0, std::string(9, ' ') + "l");
        d.EndDrawing();
    }
    const std::vector<int> ink = InkColumns(img, qRgb(255, 255, 255), 0, img.height());
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.front(), 9 * cw);
    // One pixel past the cell is allowed for antialiased edges.
    EXPECT_LT(ink.back(), 10 * cw + 1);
}

TEST(CodeEditTextDrawer, BackgroundFillsAndClipping)
{
    TheTextDrawer d({}, Mono());
    const int cw = d.CharWidth(), ch = d.CharHeight();
    QImage img(20 * cw, 3 * ch, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        d.BeginDrawing(&p);
        d.SetForeColor(clBlack);
        d.SetBackColor(clYellow);
        // Plain output fills exactly its cells.
        d.TextOut(cw, 0, "abc");
        // Opaque output fills the whole rectangle; clipped output stays inside it.
        d.SetBackColor(clAqua);
        // Fifteen cells of text overrun the 5-cell rectangle; the clip keeps the ink inside it,
        // and the opaque flag fills the rectangle with aqua.
        d.ExtTextOut(0, ch, {etoOpaque, etoClipped}, QRect(0, ch, 5 * cw, ch), "MMMMMMMMMMMMMMM");
        d.EndDrawing();
    }
    // "abc" at x = cw covers pixels cw to 4 * cw - 1: white just left of it, yellow inside, white
    // again at 4 * cw.
    EXPECT_EQ(img.pixel(cw - 1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(cw, 1), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(4 * cw - 1, ch - 1), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(4 * cw, 1), qRgb(255, 255, 255));
    // The first pixel of the second row lies inside the opaque rectangle.
    EXPECT_EQ(img.pixel(0, ch), qRgb(0, 255, 255));
    const std::vector<int> ink = InkColumns(img, qRgb(255, 255, 255), ch, 2 * ch);
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(ink.back(), 5 * cw);
}

TEST(CodeEditTextDrawer, NestedDrawingRestoresThePainterOnce)
{
    TheTextDrawer d({}, Mono());
    QImage img(100, 40, QImage::Format_RGB32);
    QPainter p(&img);
    p.setPen(Qt::green);
    d.BeginDrawing(&p);
    // A second BeginDrawing nests instead of starting over.
    d.BeginDrawing(&p);
    d.SetForeColor(clRed);
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    d.EndDrawing();
    // The inner EndDrawing only lowers the depth: drawing continues and the pen stays red.
    EXPECT_TRUE(d.Drawing());
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    d.EndDrawing();
    EXPECT_FALSE(d.Drawing());
    // The outer EndDrawing restores the pen the painter had before.
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    d.EndDrawing(); // one too many: nothing happens
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));

    // Moving to another painter while drawing leaves the first one as it was.
    QImage other(10, 10, QImage::Format_RGB32);
    QPainter q(&other);
    d.BeginDrawing(&p);
    EXPECT_EQ(p.pen().color(), QColor(Qt::red));
    // Switching painters restores p to its own pen and applies the drawer's colour to q; both
    // Begin calls still need an End.
    d.BeginDrawing(&q);
    EXPECT_EQ(p.pen().color(), QColor(Qt::green));
    EXPECT_EQ(q.pen().color(), QColor(Qt::red));
    d.EndDrawing();
    d.EndDrawing();
    EXPECT_FALSE(d.Drawing());
}

TEST(CodeEditTextDrawer, UnderlineSpansTheCells)
{
    TheTextDrawer d({}, Mono(14));
    const int cw = d.CharWidth(), ch = d.CharHeight();
    QImage img(10 * cw, ch, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        d.BeginDrawing(&p);
        d.SetForeColor(clBlack);
        d.SetBackColor(clNone);
        d.SetStyle({fsUnderline});
        // Four blanks from cell 1 cover cells 1 to 4, so the underline runs from pixel cw to 5 *
        // cw - 1.
        d.TextOut(cw, 0, "    ");
        d.EndDrawing();
    }
    // Blanks draw nothing but the line, which covers cells 1..4.
    const std::vector<int> ink = InkColumns(img, qRgb(255, 255, 255), 0, ch);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(ink.front(), cw);
    EXPECT_EQ(ink.back(), 5 * cw - 1);
}

TEST(CodeEditTextDrawer, AVeryLongLineDrawsOnlyWhatShows)
{
    TheTextDrawer d({}, Mono());
    const std::string line(10 * 1024 * 1024, 'x');
    QImage img(300, d.CharHeight(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        d.BeginDrawing(&p);
        d.SetForeColor(clBlack);
        d.SetBackColor(clNone);
        // Starting five cells left of the image puts the first five characters off-canvas; the
        // test checks only that some ink appears.
        d.TextOut(-5 * d.CharWidth(), 0, line);
        d.ExtTextOut(0, 0, {etoClipped}, QRect(0, 0, 300, d.CharHeight()), line);
        d.EndDrawing();
    }
    EXPECT_FALSE(InkColumns(img, qRgb(255, 255, 255), 0, img.height()).empty());
}

TEST(CodeEditTextDrawer, HandlesGoWithTheLastLockAndComeBack)
{
    TheTextDrawer a({}, Mono(11));
    TheTextDrawer b({}, Mono(11));
    // Both drawers share one record (same font and size), so releasing on each leaves no holder of
    // its temporary resources.
    a.ReleaseTemporaryResources();
    b.ReleaseTemporaryResources();
    // Drawing again re-creates what it needs.
    QImage img(10 * a.CharWidth(), a.CharHeight(), QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        a.BeginDrawing(&p);
        a.SetForeColor(clBlack);
        a.TextOut(0, 0, "MM");
        a.EndDrawing();
    }
    EXPECT_FALSE(InkColumns(img, qRgb(255, 255, 255), 0, img.height()).empty());
}
