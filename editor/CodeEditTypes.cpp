// Colour conversions for the editor's colour values.
#include "editor/CodeEditTypes.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace {

// Colours of the classic desktop scheme, used when no application palette exists (0x00BBGGRR).
constexpr TColor kClassicSystemColors[25] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
};

// Maps a system colour index to the palette group and role it is read from. Indices 1, 2, 3, 6, 9,
// 10, 11 and 19 have no role and return false, so they fall back to the classic table.
bool PaletteRole(int index, QPalette::ColorGroup& group, QPalette::ColorRole& role)
{
    // Every role is read from the active group except index 17, which switches to the disabled
    // group.
    group = QPalette::Active;
    switch (index) {
    case 0: role = QPalette::Button; return true;          // scroll bar
    case 4: role = QPalette::Window; return true;          // menu
    case 5: role = QPalette::Base; return true;            // window
    case 7: role = QPalette::WindowText; return true;      // menu text
    case 8: role = QPalette::Text; return true;            // window text
    case 12: role = QPalette::Dark; return true;           // application work space
    case 13: role = QPalette::Highlight; return true;
    case 14: role = QPalette::HighlightedText; return true;
    case 15: role = QPalette::Button; return true;         // button face
    case 16: role = QPalette::Dark; return true;           // button shadow
    case 17: group = QPalette::Disabled; role = QPalette::Text; return true; // grey text
    case 18: role = QPalette::ButtonText; return true;
    case 20: role = QPalette::Light; return true;          // button highlight
    case 21: role = QPalette::Shadow; return true;
    case 22: role = QPalette::Midlight; return true;
    case 23: role = QPalette::ToolTipText; return true;
    case 24: role = QPalette::ToolTipBase; return true;
    default: return false;
    }
}

} // namespace

TColor ColorToRGB(TColor Color)
{
    // Values without the system bit pass through unchanged; this includes real colours, clNone and
    // clDefault.
    if ((Color & clSystemColor) == 0) return Color;
    // The low byte is the index: clHighlight (0x8000000D) gives 13, which is read from the
    // Highlight role.
    const int index = Color & 0xFF;
    // Indices past the table's 25 entries resolve to black rather than reading beyond it.
    if (index >= 25) return clBlack;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    // The palette is used only when the running application is a QGuiApplication; with a plain
    // QCoreApplication or none, the classic defaults apply.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && PaletteRole(index, group, role))
        return QColorToColor(QGuiApplication::palette().color(group, role));
    return kClassicSystemColors[index];
}

QColor ColorToQColor(TColor Color)
{
    // Without this check ColorToRGB would return the sentinels unchanged, and their bytes would be
    // read as red, green and blue.
    if (Color == clNone || Color == clDefault) return QColor();
    const TColor rgb = ColorToRGB(Color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor QColorToColor(const QColor& Color)
{
    // An invalid QColor maps back to clNone, so clNone round-trips, while clDefault comes back as
    // clNone.
    if (!Color.isValid()) return clNone;
    return RGBToColor(Color.red(), Color.green(), Color.blue());
}

// Bold alone gives bits 0x01; bold plus underline gives 0x05.
TFontStyles TFont::Style() const
{
    TFontStyles s;
    if (bold()) s.Include(fsBold);
    if (italic()) s.Include(fsItalic);
    if (underline()) s.Include(fsUnderline);
    if (strikeOut()) s.Include(fsStrikeOut);
    return s;
}

// Each of the four flags is set or cleared, so any style missing from Value is turned off.
void TFont::SetStyle(TFontStyles Value)
{
    setBold(Value.Contains(fsBold));
    setItalic(Value.Contains(fsItalic));
    setUnderline(Value.Contains(fsUnderline));
    setStrikeOut(Value.Contains(fsStrikeOut));
}
