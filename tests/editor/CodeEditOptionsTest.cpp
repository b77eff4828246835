// Option objects of the editor: selected colours, gutter, bookmark options, glyphs, internal images.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <memory>

#include "editor/CodeEditMiscClasses.h"

namespace {
// Counts OnChange notifications and remembers the last sender, so a test can check that an event
// fired, how often, and from which object.
struct ChangeCounter {
    int count = 0;
    TObject* sender = nullptr;
    TNotifyEvent Handler()
    {
        // The handler captures the counter by pointer, so the counter has to stay alive for as
        // long as the object holding the handler can call it.
        return [this](TObject* s) {
            ++count;
            sender = s;
        };
    }
};
} // namespace

TEST(CodeEditOptions, SelectedColorDefaultsAndAssign)
{
    TCodeSelectedColor a, b;
    EXPECT_EQ(a.Background(), clHighlight);
    EXPECT_EQ(a.Foreground(), clHighlightText);
    ChangeCounter changes;
    b.OnChange = changes.Handler();
    b.SetBackground(clHighlight); // no change, no event
    EXPECT_EQ(changes.count, 0);
    a.SetBackground(clRed);
    a.SetForeground(clYellow);
    // Assign copies both colours but fires one OnChange, with b as sender, even though two values
    // changed.
    b.Assign(a);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.sender, &b);
    EXPECT_EQ(b.Background(), clRed);
    EXPECT_EQ(b.Foreground(), clYellow);
}

TEST(CodeEditOptions, GutterDefaults)
{
    TCodeGutter g;
    EXPECT_EQ(g.Font().family(), "Courier New");
    EXPECT_EQ(g.Font().pointSize(), 8);
    EXPECT_TRUE(g.Font().Style().Empty());
    EXPECT_EQ(g.Color(), clBtnFace);
    EXPECT_EQ(g.BorderColor(), clWindow);
    EXPECT_EQ(g.Width(), 30);
    EXPECT_FALSE(g.ShowLineNumbers());
    EXPECT_EQ(g.DigitCount(), 4);
    EXPECT_EQ(g.AutoSizeDigitCount(), 4);
    EXPECT_EQ(g.LeftOffset(), 16);
    EXPECT_EQ(g.RightOffset(), 2);
    EXPECT_TRUE(g.Visible());
    EXPECT_TRUE(g.UseFontStyle());
    EXPECT_FALSE(g.AutoSize());
    EXPECT_EQ(g.BorderStyle(), gbsMiddle);
    EXPECT_EQ(g.LineNumberStart(), 1);
    EXPECT_FALSE(g.Gradient());
    EXPECT_EQ(g.GradientStartColor(), clWindow);
    EXPECT_EQ(g.GradientEndColor(), clBtnFace);
    EXPECT_EQ(g.GradientSteps(), 48);
}

TEST(CodeEditOptions, GutterSettersClamp)
{
    TCodeGutter g;
    ChangeCounter changes;
    g.OnChange = changes.Handler();
    // Out-of-range digit counts are clamped to 2..12: 20 becomes 12 and 1 becomes 2. While
    // auto-size is off, the auto-size digit count follows DigitCount.
    g.SetDigitCount(20);
    EXPECT_EQ(g.DigitCount(), 12);
    EXPECT_EQ(g.AutoSizeDigitCount(), 12);
    g.SetDigitCount(1);
    EXPECT_EQ(g.DigitCount(), 2);
    g.SetWidth(-5);
    EXPECT_EQ(g.Width(), 0);
    g.SetLeftOffset(-1);
    EXPECT_EQ(g.LeftOffset(), 0);
    g.SetRightOffset(-1);
    EXPECT_EQ(g.RightOffset(), 0);
    g.SetGradientSteps(1);
    EXPECT_EQ(g.GradientSteps(), 2);
    // Each of the six setter calls above changed a value, and each fired one event.
    EXPECT_EQ(changes.count, 6);

    // A start of 0 sets ZeroStart, and a positive start clears it. A negative start is clamped to
    // 0 and also counts as a zero start.
    g.SetLineNumberStart(0);
    EXPECT_TRUE(g.ZeroStart());
    g.SetLineNumberStart(5);
    EXPECT_FALSE(g.ZeroStart());
    g.SetLineNumberStart(-4);
    EXPECT_EQ(g.LineNumberStart(), 0);
    EXPECT_TRUE(g.ZeroStart());

    // Writing the same value is no change, except for the border style.
    changes.count = 0;
    g.SetWidth(0);
    g.SetColor(g.Color());
    g.SetFont(g.Font());
    EXPECT_EQ(changes.count, 0);
    g.SetBorderStyle(g.BorderStyle());
    EXPECT_EQ(changes.count, 1);
    // Changing only the point size still counts as a new font, so it fires an event.
    TFont f = g.Font();
    f.setPointSize(12);
    g.SetFont(f);
    EXPECT_EQ(changes.count, 2);
}

TEST(CodeEditOptions, GutterLineNumbers)
{
    TCodeGutter g;
    // The number is padded to DigitCount (4) with spaces, or with zeros once LeadingZeros is set.
    // A number wider than the digit count is shown whole, not cut.
    EXPECT_EQ(g.FormatLineNumber(7), "   7");
    g.SetLeadingZeros(true);
    EXPECT_EQ(g.FormatLineNumber(7), "0007");
    EXPECT_EQ(g.FormatLineNumber(123456), "123456");
    g.SetZeroStart(true);
    EXPECT_EQ(g.FormatLineNumber(1), "0000");
    g.SetLeadingZeros(false);
    EXPECT_EQ(g.FormatLineNumber(1), "   0");
    g.SetLineNumberStart(100);
    EXPECT_EQ(g.FormatLineNumber(1), " 100");
    EXPECT_EQ(g.FormatLineNumber(5), " 104");
}

TEST(CodeEditOptions, GutterAutoSizeAndWidth)
{
    TCodeGutter g;
    ChangeCounter changes;
    g.OnChange = changes.Handler();
    // Not sized automatically: the digit count follows DigitCount.
    g.AutoSizeDigitCount(123456);
    EXPECT_EQ(g.AutoSizeDigitCount(), 4);
    EXPECT_EQ(changes.count, 0);

    g.SetShowLineNumbers(true);
    g.SetAutoSize(true);
    changes.count = 0;
    // 123456 lines need 6 digits, which is one change and one event. Repeating the same count
    // fires nothing. 12 lines fall back to the minimum, DigitCount 4.
    g.AutoSizeDigitCount(123456);
    EXPECT_EQ(g.AutoSizeDigitCount(), 6);
    EXPECT_EQ(changes.count, 1);
    g.AutoSizeDigitCount(123456);
    EXPECT_EQ(changes.count, 1);
    g.AutoSizeDigitCount(12);
    EXPECT_EQ(g.AutoSizeDigitCount(), 4);
    g.SetLineNumberStart(99990);
    g.AutoSizeDigitCount(12); // shows up to 100001
    // The last shown number is 99990 + 12 - 1 = 100001, which needs six digits.
    EXPECT_EQ(g.AutoSizeDigitCount(), 6);
    g.SetLineNumberStart(0);
    g.AutoSizeDigitCount(100000); // shows up to 99999
    // With start 0 the last of 100000 lines shows 99999, which needs five digits.
    EXPECT_EQ(g.AutoSizeDigitCount(), 5);

    // The width in pixels is LeftOffset 16, RightOffset 2, five digits at character width 8, and
    // two more pixels.
    EXPECT_EQ(g.RealGutterWidth(8), 16 + 2 + 5 * 8 + 2);
    g.SetShowLineNumbers(false);
    // Without line numbers the fixed Width of 30 applies, and a hidden gutter takes no width at
    // all.
    EXPECT_EQ(g.RealGutterWidth(8), 30);
    g.SetVisible(false);
    EXPECT_EQ(g.RealGutterWidth(8), 0);
    // Once the gutter is hidden, auto-sizing stops and the count returns to DigitCount 4.
    g.AutoSizeDigitCount(100000);
    EXPECT_EQ(g.AutoSizeDigitCount(), 4);
}

TEST(CodeEditOptions, GutterAssignCopiesAllAndNotifiesOnce)
{
    TCodeGutter a, b;
    a.SetShowLineNumbers(true);
    a.SetDigitCount(6);
    a.SetLeadingZeros(true);
    a.SetLineNumberStart(0);
    a.SetGradient(true);
    a.SetGradientSteps(9);
    a.SetBorderStyle(gbsRight);
    a.SetColor(clAqua);
    TFont f = a.Font();
    f.setBold(true);
    f.Color = clRed;
    a.SetFont(f);
    ChangeCounter changes;
    b.OnChange = changes.Handler();
    b.Assign(a);
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(b.ShowLineNumbers());
    EXPECT_EQ(b.DigitCount(), 6);
    EXPECT_TRUE(b.LeadingZeros());
    EXPECT_TRUE(b.ZeroStart());
    EXPECT_EQ(b.LineNumberStart(), 0);
    EXPECT_TRUE(b.Gradient());
    EXPECT_EQ(b.GradientSteps(), 9);
    EXPECT_EQ(b.BorderStyle(), gbsRight);
    EXPECT_EQ(b.Color(), clAqua);
    EXPECT_EQ(b.Font(), f);
    EXPECT_EQ(b.FormatLineNumber(8), "000007");
}

TEST(CodeEditOptions, BookmarkOptionsForgetAFreedImageList)
{
    TCodeBookMarkOpt opts;
    EXPECT_EQ(opts.BookmarkImages(), nullptr);
    EXPECT_TRUE(opts.DrawBookmarksFirst());
    EXPECT_TRUE(opts.EnableKeys());
    EXPECT_TRUE(opts.GlyphsVisible());
    EXPECT_EQ(opts.LeftMargin(), 2);
    EXPECT_EQ(opts.Xoffset(), 12);
    ChangeCounter changes;
    opts.OnChange = changes.Handler();
    {
        // The list is freed at the end of this block. The options drop their pointer to it and
        // notify a second time.
        auto list = std::make_unique<TCodeImageList>(16, 16);
        opts.SetBookmarkImages(list.get());
        EXPECT_EQ(changes.count, 1);
        EXPECT_EQ(opts.BookmarkImages(), list.get());
    }
    EXPECT_EQ(opts.BookmarkImages(), nullptr);
    EXPECT_EQ(changes.count, 2);

    // Options that go first leave no handler behind in the list.
    auto list = std::make_unique<TCodeImageList>(16, 16);
    {
        // Both option objects refer to the list, and both are destroyed before the list is.
        TCodeBookMarkOpt shortLived;
        shortLived.SetBookmarkImages(list.get());
        TCodeBookMarkOpt copy;
        copy.Assign(shortLived);
        EXPECT_EQ(copy.BookmarkImages(), list.get());
    }
    list.reset(); // would call into the freed options otherwise (AddressSanitizer)
}

TEST(CodeEditOptions, ImageListDrawsByIndex)
{
    TCodeImageList list(4, 4);
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage big(8, 8, QImage::Format_RGB32);
    big.fill(Qt::blue);
    // Add returns the new index. An image larger than the list size is stored at the list's 4x4
    // size.
    EXPECT_EQ(list.Add(red), 0);
    EXPECT_EQ(list.Add(big), 1);
    EXPECT_EQ(list.Image(1).size(), QSize(4, 4));
    QImage canvas(20, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        list.Draw(p, 0, 0, 0);
        list.Draw(p, 10, 0, 1);
        list.Draw(p, 15, 0, 2); // out of range: nothing
    }
    // One pixel inside each drawn cell is sampled. The third cell stays white because index 2 does
    // not exist.
    EXPECT_EQ(canvas.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(11, 1), qRgb(0, 0, 255));
    EXPECT_EQ(canvas.pixel(16, 1), qRgb(255, 255, 255));
}

TEST(CodeEditOptions, BuiltInBitmaps)
{
    // Resource names match regardless of case, and an unknown name yields a null image.
    EXPECT_FALSE(LoadEditorBitmap("CodeEditWrapped").isNull());
    EXPECT_FALSE(LoadEditorBitmap("codeeditwrapped").isNull());
    // The internal strip holds ten equal images side by side, as TCodeInternalImage below expects.
    EXPECT_EQ(LoadEditorBitmap("CodeEditInternalImages").width() % 10, 0);
    EXPECT_TRUE(LoadEditorBitmap("NoSuchBitmap").isNull());
}

TEST(CodeEditOptions, GlyphMaskAndPlacement)
{
    // The second argument is the transparent colour: the check below expects lime pixels to be
    // left undrawn.
    TCodeGlyph wrapped("CodeEditWrapped", clLime);
    const QImage source = LoadEditorBitmap("CodeEditWrapped");
    ASSERT_EQ(wrapped.Width(), source.width());
    ASSERT_EQ(wrapped.Height(), source.height());
    const int h = source.height();
    // The line is 6 pixels taller than the glyph, so the centred glyph starts (6) div 2 = 3 rows
    // down.
    const int lineHeight = h + 6;
    QImage canvas(40, lineHeight, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        wrapped.Draw(p, 5, 0, lineHeight);
    }
    // Centred: offset (line height - glyph height) div 2; lime pixels are not drawn.
    int ink = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb s = source.pixel(x, y);
            const QRgb d = canvas.pixel(5 + x, 3 + y);
            if (s == qRgb(0, 255, 0)) {
                EXPECT_EQ(d, qRgb(255, 255, 255)) << x << ',' << y;
            } else {
                EXPECT_EQ(d, s) << x << ',' << y;
                ++ink;
            }
        }
    EXPECT_GT(ink, 0);
    // The row above the centred glyph stays white.
    EXPECT_EQ(canvas.pixel(5, 0), qRgb(255, 255, 255));

    // A user glyph replaces the built-in one; taller than the line it shows its middle band.
    QImage user(6, 10, QImage::Format_RGB32);
    // Each row gets its own red value (y * 20), so any drawn pixel shows which source row it came
    // from.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x) user.setPixel(x, y, qRgb(y * 20, 0, 0));
    ChangeCounter changes;
    wrapped.OnChange = changes.Handler();
    wrapped.SetGlyph(user);
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(wrapped.Width(), 6);
    EXPECT_EQ(wrapped.Height(), 10);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        // The line height of 4 is less than the glyph height of 10, so the offset is (4 - 10) div
        // 2 = -3. Canvas rows 0..3 then show glyph rows 3..6, and canvas row 4 stays white.
        wrapped.Draw(p, 0, 0, 4);
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(60, 0, 0)); // rows 3..6
    EXPECT_EQ(canvas.pixel(0, 3), qRgb(120, 0, 0));
    EXPECT_EQ(canvas.pixel(0, 4), qRgb(255, 255, 255));

    // Without a resource name there is nothing to draw.
    TCodeGlyph empty;
    // A glyph built without a resource name has zero width and draws nothing.
    EXPECT_EQ(empty.Width(), 0);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        empty.Draw(p, 0, 0, 10);
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(CodeEditOptions, InternalImagesAreSharedAndFreedWithTheLastUser)
{
    // The shared cache is counted process-wide, so this check needs every earlier internal image
    // to be gone.
    EXPECT_EQ(TCodeInternalImage::SharedEntryCount(), 0);
    {
        TCodeInternalImage a("CodeEditInternalImages", 10);
        // The same strip named in another case reuses the one shared entry.
        TCodeInternalImage b("codeeditinternalimages", 10);
        EXPECT_EQ(TCodeInternalImage::SharedEntryCount(), 1);
        const QImage strip = LoadEditorBitmap("CodeEditInternalImages");
        // Each image's width is the strip width divided by 10, rounded to nearest: (width + 5) /
        // 10.
        EXPECT_EQ(a.Width(), (strip.width() + 5) / 10);
        EXPECT_EQ(a.Height(), strip.height());

        QImage canvas(40, a.Height() + 4, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        {
            QPainter p(&canvas);
            a.DrawMark(p, 3, 0, 0, a.Height() + 4);
            a.DrawMark(p, 10, 20, 0, a.Height() + 4); // no such image
            a.DrawMark(p, -1, 20, 0, a.Height() + 4);
        }
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const QRgb s = strip.pixel(3 * a.Width() + x, y);
                // Only opaque strip pixels are compared, since translucent ones blend with the
                // white canvas.
                if (qAlpha(s) == 255) {
                    EXPECT_EQ(canvas.pixel(x, y + 2), s) << x << ',' << y;
                }
            }
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 20; x < 40; ++x) EXPECT_EQ(canvas.pixel(x, y), qRgb(255, 255, 255));
    }
    // Destroying the last user frees the shared entry.
    EXPECT_EQ(TCodeInternalImage::SharedEntryCount(), 0);
}
