// The editor widget: pixels of grab() for the selection, the INI section line and the active
// line, line numbers in the gutter, the caret it paints and blinks, the scroll bars, the mouse
// wheel and the scroll hint window.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "editor/CodeEditView.h"
#include "editor/CodeHighlighterIni.h"

namespace {

std::vector<std::string> TubesLike(int sets)
{
    std::vector<std::string> lines;
    for (int s = 1; s <= sets; ++s) {
        lines.push_back("[Tube set " + std::to_string(s) + "]");
        lines.push_back("ImperialOD=1/4,3/8,1/2,5/8,3/4,7/8");
        lines.push_back("MetricNom=6,10,12,15,18,22");
        lines.push_back("");
    }
    return lines;
}

// Colour at the bottom-right pixel of display cell (column, row) in a grab of the viewport.
QColor CellColor(TCodeEdit& e, const QImage& viewport, int column, int row)
{
    const QPoint p = e.RowColumnToPixels(DisplayCoord(column, row));
    // Adding one character width and one line height, less one pixel, to the cell's top-left
    // corner gives the cell's own bottom-right pixel.
    return viewport.pixelColor(p.x() + e.CharWidth() - 1, p.y() + e.LineHeight() - 1);
}

QImage GrabViewport(TCodeEdit& e)
{
    // Converting to RGB32 makes pixelColor return opaque colours that compare directly with the
    // expected QColors.
    return e.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What the window shows: the viewport's part of the window's backing store (after scrolled
// pixels and partial repaints), not a fresh rendering.
QImage ScreenViewport(TCodeEdit& e)
{
    // Pending paint events run first, so the window grab holds the latest repaint.
    QApplication::processEvents();
    // The viewport's offset inside the top-level window is used to cut its rectangle out of the
    // whole-window grab.
    const QPoint origin = e.viewport()->mapTo(e.window(), QPoint(0, 0));
    const QImage window = e.screen()->grabWindow(e.window()->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return window.copy(QRect(origin, e.viewport()->size()));
}

void SendWheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    // The angle delta is vertical only, and 120 is one standard notch, so the tests send 60 as
    // half a notch.
    QWheelEvent ev(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, mods, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so the scroll is done when the call returns.
    QApplication::sendEvent(w, &ev);
}

} // namespace

TEST(CodeEditView, ShowsTheIniTextWithSelectionActiveLineAndSections)
{
    TCodeIniHighlighter hl;
    ApplyIniEditorColors(hl);
    TCodeEdit e;
    e.resize(600, 300);
    e.SetHighlighter(&hl);
    e.SetActiveLineColor(RGBToColor(255, 255, 200));
    e.Lines().Assign(TubesLike(5));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    e.SetCaretXY(BufferCoord(1, 2));
    e.SetBlockBegin(BufferCoord(3, 3));
    e.SetBlockEnd(BufferCoord(6, 3));
    const QImage img = GrabViewport(e);
    EXPECT_EQ(CellColor(e, img, 1, 1), QColor(0, 128, 255)) << "section background";
    // Column 40 lies past the header text and shows the window colour, so the section background
    // stops with the text.
    EXPECT_EQ(CellColor(e, img, 40, 1), ColorToQColor(clWindow));
    EXPECT_EQ(CellColor(e, img, 1, 2), QColor(255, 255, 200)) << "active line";
    // The active-line colour runs past the end of the text, out to column 50.
    EXPECT_EQ(CellColor(e, img, 50, 2), QColor(255, 255, 200));
    // Column 4 is inside the block. Columns 2 and 6 are outside it, which shows the block end
    // column is not selected.
    EXPECT_EQ(CellColor(e, img, 4, 3), ColorToQColor(clHighlight)) << "selection";
    EXPECT_EQ(CellColor(e, img, 2, 3), ColorToQColor(clWindow));
    EXPECT_EQ(CellColor(e, img, 6, 3), ColorToQColor(clWindow));
}

TEST(CodeEditView, GutterShowsLineNumbersWhenSwitchedOn)
{
    TCodeEdit e;
    e.resize(400, 200);
    e.Lines().Assign(TubesLike(3));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    const QColor gutter = ColorToQColor(e.Gutter().Color());
    auto numbersInRow = [&](int row) {
        const QImage img = GrabViewport(e);
        // Row n starts (n - 1) line heights below the viewport top. Any pixel there, left of the
        // gutter's last two columns, that differs from the gutter colour counts as a painted
        // number.
        const int top = (row - 1) * e.LineHeight();
        for (int y = top; y < top + e.LineHeight(); ++y)
            for (int x = 0; x < e.GutterWidth() - 2; ++x)
                if (img.pixelColor(x, y) != gutter) return true;
        return false;
    };
    // Line numbers start switched off, so the gutter row is plain.
    EXPECT_FALSE(numbersInRow(1));
    e.Gutter().SetShowLineNumbers(true);
    EXPECT_TRUE(numbersInRow(1));
    EXPECT_TRUE(numbersInRow(10));
    // The text area is the viewport width less the gutter and two more pixels, counted in whole
    // characters.
    EXPECT_EQ(e.CharsInWindow(), (e.viewport()->width() - e.GutterWidth() - 2) / e.CharWidth());
}

TEST(CodeEditView, MetricsComeFromTheFont)
{
    TCodeEdit e;
    e.resize(500, 300);
    // The editor's cell width and line height must equal what a text drawer measures for the same
    // font with bold set.
    TheTextDrawer drawer({fsBold}, e.Font());
    EXPECT_EQ(e.CharWidth(), drawer.CharWidth());
    EXPECT_EQ(e.LineHeight(), drawer.CharHeight());
    // Integer division counts only whole lines.
    EXPECT_EQ(e.LinesInWindow(), e.viewport()->height() / e.LineHeight());
}

TEST(CodeEditView, ItPaintsItsOwnCaretAndBlinksOnlyItsRectangle)
{
    TCodeEdit e;
    e.resize(400, 200);
    e.Lines().Assign(TubesLike(3));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // The caret is only painted with focus in an active window, so the test waits for activation
    // before checking it.
    e.setFocus();
    e.activateWindow();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    ASSERT_TRUE(e.hasFocus());
    e.SetInsertCaret(ctBlock);
    e.SetCaretXY(BufferCoord(2, 2));
    EXPECT_TRUE(e.CaretShownByCore());
    const QRect caret = e.PaintedCaretRect();
    // The block caret is one character wide, starts one pixel below the cell top and is two pixels
    // shorter than the line.
    EXPECT_EQ(caret.topLeft(), e.RowColumnToPixels(DisplayCoord(2, 2)) + QPoint(0, 1));
    EXPECT_EQ(caret.size(), QSize(e.CharWidth(), e.LineHeight() - 2));
    // The block caret inverts its cell: the cell's corner is no longer the window colour.
    const QImage on = GrabViewport(e);
    const QPoint corner = caret.bottomRight();
    EXPECT_NE(on.pixelColor(corner), ColorToQColor(clWindow));
    // The blink repaints the caret's rectangle and nothing else.
    if (QApplication::cursorFlashTime() > 0) {
        struct TPaints : QObject {
            QRegion Region;
            bool eventFilter(QObject*, QEvent* ev) override
            {
                // Each viewport paint event adds its region. Returning false lets the paint go
                // ahead.
                if (ev->type() == QEvent::Paint) Region += static_cast<QPaintEvent*>(ev)->region();
                return false;
            }
        } paints;
        QApplication::processEvents();
        e.viewport()->installEventFilter(&paints);
        // The region is cleared after the queued events have run, so only paints caused by the
        // blink are counted.
        paints.Region = QRegion();
        // The wait allows two flash periods for the off phase to come.
        EXPECT_TRUE(QTest::qWaitFor([&e] { return !e.CaretBlinkPhase(); }, 2 * QApplication::cursorFlashTime()));
        EXPECT_TRUE(QTest::qWaitFor([&paints] { return !paints.Region.isEmpty(); }));
        // Everything painted must lie inside the caret rectangle.
        EXPECT_TRUE(QRegion(caret).contains(paints.Region.boundingRect())) << "painted: " << paints.Region.boundingRect().width();
        // The screen is read rather than a fresh grab, because the off phase must have reached the
        // backing store.
        EXPECT_EQ(ScreenViewport(e).pixelColor(corner), ColorToQColor(clWindow)) << "the off phase shows the cell";
        e.viewport()->removeEventFilter(&paints);
    }
    // Off the focus the caret goes.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    other.setFocus();
    // Once another window is active and has focus, the editor hides its caret and the cell shows
    // the window colour again.
    EXPECT_TRUE(QTest::qWaitFor([&e] { return !e.hasFocus(); }));
    EXPECT_FALSE(e.CaretShownByCore());
    EXPECT_EQ(GrabViewport(e).pixelColor(corner), ColorToQColor(clWindow));
}

TEST(CodeEditView, ScrollBarsWheelAndHint)
{
    TCodeEdit e;
    e.resize(500, 300);
    e.Lines().Assign(TubesLike(100)); // 400 lines
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    QScrollBar* v = e.verticalScrollBar();
    EXPECT_EQ(v->minimum(), 1);
    // The range ends at the last top line that still fills the window. With 400 lines that is 400
    // - LinesInWindow + 1.
    EXPECT_EQ(v->maximum(), 400 - e.LinesInWindow() + 1);
    EXPECT_EQ(v->pageStep(), e.LinesInWindow());
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(e.TopLine(), 2);
    EXPECT_EQ(v->value(), 2);
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(e.TopLine(), 2 + e.LinesInWindow());
    v->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(e.TopLine(), 400 - e.LinesInWindow() + 1);
    v->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(e.TopLine(), 1);
    // Dragging the thumb shows the hint with the top line.
    v->setSliderDown(true);
    v->setSliderPosition(120);
    EXPECT_EQ(e.TopLine(), 120);
    EXPECT_EQ(v->sliderPosition(), 120) << "the thumb stays where it is dragged";
    v->setSliderPosition(130);
    EXPECT_EQ(e.TopLine(), 130);
    EXPECT_EQ(v->sliderPosition(), 130);
    v->setSliderPosition(120);
    ASSERT_NE(TCodeEdit::ScrollHintWindow(), nullptr);
    EXPECT_TRUE(TCodeEdit::ScrollHintWindow()->isVisible());
    EXPECT_EQ(TCodeEdit::ScrollHintWindow()->text(), QStringLiteral("Top Line: 120"));
    EXPECT_EQ(TCodeEdit::ScrollHintWindow()->palette().color(QPalette::Window), ColorToQColor(clInfoBk));
    v->setSliderDown(false);
    EXPECT_FALSE(TCodeEdit::ScrollHintWindow()->isVisible());
    // The wheel: the system's lines per notch, half notches kept for the next event.
    const int lines = QApplication::wheelScrollLines();
    // With wheelScrollLines lines per notch, -120 scrolls down one notch. A single -60 is held
    // back, and the second -60 completes the notch.
    SendWheel(e.viewport(), -120);
    EXPECT_EQ(e.TopLine(), 120 + lines);
    SendWheel(e.viewport(), -60);
    EXPECT_EQ(e.TopLine(), 120 + lines);
    SendWheel(e.viewport(), -60);
    EXPECT_EQ(e.TopLine(), 120 + 2 * lines);
    EXPECT_EQ(v->value(), e.TopLine());
    // Ctrl with a positive delta scrolls up by one window of lines per notch.
    SendWheel(e.viewport(), 120, Qt::ControlModifier);
    EXPECT_EQ(e.TopLine(), 120 + 2 * lines - e.LinesInWindow());
    // Horizontal: the bar runs over MaxScrollWidth columns (eoScrollPastEol).
    QScrollBar* h = e.horizontalScrollBar();
    // The horizontal range covers 1024 columns, so its maximum is 1024 - CharsInWindow + 1.
    EXPECT_EQ(h->maximum(), 1024 - e.CharsInWindow() + 1);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step moves LeftChar from 1 by one window width.
    EXPECT_EQ(e.LeftChar(), 1 + e.CharsInWindow());
}

TEST(CodeEditView, TheScrollHintShowsOnlyWhileTheThumbIsDragged)
{
    TCodeEdit e;
    e.resize(500, 300);
    e.Lines().Assign(TubesLike(100)); // 400 lines
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    ASSERT_TRUE(e.Options().Contains(eoShowScrollHint));
    QScrollBar* v = e.verticalScrollBar();
    // A null hint window counts as not shown.
    auto hintShown = [] { return TCodeEdit::ScrollHintWindow() && TCodeEdit::ScrollHintWindow()->isVisible(); };
    const int lines = QApplication::wheelScrollLines();
    struct Step {
        const char* what;
        std::function<void()> act;
        int topLine;
    } steps[] = {
        // A wheel turn over the bar scrolls as over the text, half notches kept.
        {"wheel down over the bar", [&] { SendWheel(v, -120); }, 1 + lines},
        {"half a notch", [&] { SendWheel(v, -60); }, 1 + lines},
        {"the other half", [&] { SendWheel(v, -60); }, 1 + 2 * lines},
        {"wheel up over the bar", [&] { SendWheel(v, 120); }, 1 + lines},
        // A move of the slider that is not a drag (a key on the bar).
        {"slider moved without a drag", [&] { v->setSliderPosition(50); }, 50},
    };
    // After each step, the top line must match the expected one, the bar value must equal the top
    // line, and the hint must stay hidden.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        EXPECT_EQ(e.TopLine(), s.topLine);
        EXPECT_EQ(v->value(), e.TopLine());
        EXPECT_FALSE(hintShown());
    }
    // Dragging still shows it, and the release hides it.
    v->setSliderDown(true);
    v->setSliderPosition(80);
    EXPECT_TRUE(hintShown());
    v->setSliderDown(false);
    EXPECT_FALSE(hintShown());
}

TEST(CodeEditView, ScrollingMovesPixelsAndKeepsTheScreenRight)
{
    TCodeIniHighlighter hl;
    ApplyIniEditorColors(hl);
    TCodeEdit e;
    e.resize(500, 300);
    e.SetHighlighter(&hl);
    e.Lines().Assign(TubesLike(100));
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    // The first read lets the initial painting settle before any scrolling.
    ScreenViewport(e);
    // The top lines mix single-line and two-line moves in both directions with a jump of 35 lines,
    // and the screen must be right after each one.
    for (int top : {3, 5, 2, 40, 41, 1, 2, 3, 4}) {
        e.SetTopLine(top);
        const QImage img = ScreenViewport(e);
        // The cut-out image must match the viewport size exactly, or the row checks would read the
        // wrong pixels.
        ASSERT_EQ(img.size(), e.viewport()->size());
        // Section lines are lines 1, 5, 9, ...: their rows are blue, the others are not.
        for (int row = top; row < top + e.LinesInWindow(); ++row)
            EXPECT_EQ(CellColor(e, img, 1, row) == QColor(0, 128, 255), (row - 1) % 4 == 0) << top << " row " << row;
    }
}
