// Positions, bit sets and colour values of the editor.
#include <gtest/gtest.h>

#include <QColor>

#include "editor/CodeEditTypes.h"

// The expected values are each member's bit value, and a set's bits are the sum of those values.
TEST(CodeEditTypes, SetsKeepTheClassicBitLayout)
{
    // The key table and stored highlighter styles rely on these bit positions.
    EXPECT_EQ((TShiftState{ssShift}.ToBits()), 1);
    EXPECT_EQ((TShiftState{ssAlt}.ToBits()), 2);
    EXPECT_EQ((TShiftState{ssCtrl}.ToBits()), 4);
    // Shift is 1 and Ctrl is 4, so the set of both gives 1 + 4 = 5.
    EXPECT_EQ((TShiftState{ssShift, ssCtrl}.ToBits()), 5);
    EXPECT_EQ((TShiftState{ssDouble}.ToBits()), 64);
    // The four font styles take bits 1, 2, 4 and 8, so all four give 15 and underline alone gives
    // 4.
    EXPECT_EQ((TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}.ToBits()), 15);
    EXPECT_EQ((TFontStyles{fsUnderline}.ToBits()), 4);
}

TEST(CodeEditTypes, SetOperations)
{
    TShiftState s{ssShift, ssAlt};
    EXPECT_TRUE(s.Contains(ssShift));
    EXPECT_FALSE(s.Contains(ssCtrl));
    EXPECT_EQ(s - TShiftState{ssShift}, TShiftState{ssAlt});
    // Minus removes members, star keeps only the members common to both sets, and plus joins them.
    EXPECT_EQ(s * (TShiftState{ssAlt, ssCtrl}), TShiftState{ssAlt});
    EXPECT_EQ(s + TShiftState{ssCtrl}, (TShiftState{ssShift, ssAlt, ssCtrl}));
    s.Exclude(ssShift).Exclude(ssAlt);
    EXPECT_TRUE(s.Empty());
    // 0x0A is 2 + 8, the italic and strike-out bits, so FromBits reverses ToBits.
    EXPECT_EQ(TFontStyles::FromBits(0x0A), (TFontStyles{fsItalic, fsStrikeOut}));
}

TEST(CodeEditTypes, Coordinates)
{
    const TBufferCoord b = BufferCoord(3, 7);
    EXPECT_EQ(b.Char, 3);
    EXPECT_EQ(b.Line, 7);
    EXPECT_EQ(b, (TBufferCoord{3, 7}));
    // Equality compares both fields, so swapping Char and Line gives a different coordinate.
    EXPECT_NE(b, BufferCoord(7, 3));
    const TDisplayCoord d = DisplayCoord(5, 2);
    EXPECT_EQ(d.Column, 5);
    EXPECT_EQ(d.Row, 2);
    EXPECT_NE(d, DisplayCoord(2, 5));
}

TEST(CodeEditTypes, ColourValues)
{
    EXPECT_EQ(clNone, 0x1FFFFFFF);
    // Red goes into the low byte and blue into the high byte, so 0x12, 0x34, 0x56 become 0x563412.
    EXPECT_EQ(RGBToColor(0x12, 0x34, 0x56), 0x563412);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(clNavy), QColor(0, 0, 128));
    // clNone gives an invalid QColor, not a real colour.
    EXPECT_FALSE(ColorToQColor(clNone).isValid());
    EXPECT_EQ(QColorToColor(QColor(1, 2, 3)), RGBToColor(1, 2, 3));
    // A system colour resolves to a real colour, never to itself.
    EXPECT_EQ(ColorToRGB(clWindow) & clSystemColor, 0);
    EXPECT_EQ(ColorToRGB(clHighlight) & clSystemColor, 0);
}
