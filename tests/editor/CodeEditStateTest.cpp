// The editor control's state: defaults of every property, the option bits, construction,
// the update lock and status reports, the line-store notices and the highlighter's ranges.
#include <gtest/gtest.h>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterIni.h"
#include "tests/editor/CodeEditTestHost.h"

TEST(CodeEditState, DefaultsOfThePublishedProperties)
{
    TCustomCodeEdit e;
    EXPECT_EQ(e.ActiveLineColor(), clNone);
    EXPECT_EQ(e.BorderStyle(), bsSingle);
    EXPECT_EQ(e.ExtraLineSpacing(), 0);
    EXPECT_FALSE(e.HideSelection());
    EXPECT_EQ(e.Highlighter(), nullptr);
    EXPECT_EQ(e.InsertCaret(), ctVerticalLine);
    EXPECT_TRUE(e.InsertMode());
    EXPECT_EQ(e.MaxScrollWidth(), 1024);
    EXPECT_EQ(e.Options().ToBits(), 0x026C0192u);
    EXPECT_EQ(e.OverwriteCaret(), ctBlock);
    EXPECT_FALSE(e.ReadOnly());
    EXPECT_EQ(e.RightEdge(), 80);
    EXPECT_EQ(e.RightEdgeColor(), clSilver);
    EXPECT_EQ(e.ScrollHintColor(), clInfoBk);
    EXPECT_EQ(e.ScrollHintFormat(), shfTopLineOnly);
    EXPECT_EQ(e.ScrollBars(), ssBoth);
    EXPECT_EQ(e.SearchEngine(), nullptr);
    EXPECT_EQ(e.SelectionMode(), smNormal);
    EXPECT_EQ(e.ActiveSelectionMode(), smNormal);
    EXPECT_EQ(e.TabWidth(), 8);
    EXPECT_TRUE(e.WantReturns());
    EXPECT_FALSE(e.WantTabs());
    EXPECT_FALSE(e.WordWrap());
    EXPECT_EQ(e.Color(), clWindow);
    EXPECT_EQ(e.Font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(e.Font().pointSize(), 10);
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    EXPECT_EQ(e.TopLine(), 1);
    EXPECT_EQ(e.LeftChar(), 1);
    EXPECT_GT(e.Keystrokes().Count(), 0);
    EXPECT_EQ(e.Marks().Count(), 0);
    EXPECT_EQ(e.GutterWidth(), e.Gutter().Width());
    EXPECT_EQ(e.TextOffset(), e.GutterWidth() + 2);
    EXPECT_GT(e.CharWidth(), 0);
    EXPECT_GT(e.LineHeight(), 0);
}

TEST(CodeEditState, SmokeWindow)
{
    TTestCodeEdit e(648, 480);
    e.Lines().Add("a\tb");
    EXPECT_EQ(e.CharsInWindow(), (648 - 30 - 2) / 8);
    EXPECT_EQ(e.LinesInWindow(), 30);
    EXPECT_EQ(e.BufferToDisplayPos(BufferCoord(3, 1)), DisplayCoord(9, 1));
}
