#pragma once
// Value types shared by every editor unit: text and screen positions, the selection mode, small
// bit sets (shift state, font style), colours with "none" and the system colours, the range state,
// the object roots used as event senders, and the editor's exception types.
#include <QFont>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

class QColor;

// A set of enumeration values, value i held in bit i of Bits (so the stored bits are those of the
// classic set types: a font style set is one byte with bold in bit 0).
template <typename E, typename Bits = uint32_t>
class TSet {
public:
    using value_type = E;
    using bits_type = Bits;

    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items)
    {
        for (E e : items) FBits = static_cast<Bits>(FBits | Bit(e));
    }
    static constexpr TSet FromBits(Bits bits)
    {
        TSet s;
        s.FBits = bits;
        return s;
    }
    constexpr Bits ToBits() const { return FBits; }

    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr TSet& Include(E e)
    {
        FBits = static_cast<Bits>(FBits | Bit(e));
        return *this;
    }
    constexpr TSet& Exclude(E e)
    {
        FBits = static_cast<Bits>(FBits & ~Bit(e));
        return *this;
    }

    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(static_cast<Bits>(a.FBits | b.FBits)); }
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(static_cast<Bits>(a.FBits & ~b.FBits)); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(static_cast<Bits>(a.FBits & b.FBits)); }
    constexpr TSet& operator+=(TSet b) { return *this = *this + b; }
    constexpr TSet& operator-=(TSet b) { return *this = *this - b; }
    constexpr TSet& operator*=(TSet b) { return *this = *this * b; }
    friend constexpr bool operator==(TSet a, TSet b) { return a.FBits == b.FBits; }
    friend constexpr bool operator!=(TSet a, TSet b) { return a.FBits != b.FBits; }

private:
    static constexpr Bits Bit(E e) { return static_cast<Bits>(Bits(1) << static_cast<unsigned>(e)); }
    Bits FBits = 0;
};

// Position in the text: Char is the 1-based byte index in the line, Line the 1-based line.
struct TBufferCoord {
    int32_t Char = 0;
    int32_t Line = 0;
    friend constexpr bool operator==(const TBufferCoord& a, const TBufferCoord& b)
    {
        return a.Char == b.Char && a.Line == b.Line;
    }
    friend constexpr bool operator!=(const TBufferCoord& a, const TBufferCoord& b) { return !(a == b); }
};

// Position on screen after tab expansion (and wrapping): 1-based column and row.
struct TDisplayCoord {
    int32_t Column = 0;
    int32_t Row = 0;
    friend constexpr bool operator==(const TDisplayCoord& a, const TDisplayCoord& b)
    {
        return a.Column == b.Column && a.Row == b.Row;
    }
    friend constexpr bool operator!=(const TDisplayCoord& a, const TDisplayCoord& b) { return !(a == b); }
};

constexpr TBufferCoord BufferCoord(int32_t AChar, int32_t ALine) { return TBufferCoord{AChar, ALine}; }
constexpr TDisplayCoord DisplayCoord(int32_t AColumn, int32_t ARow) { return TDisplayCoord{AColumn, ARow}; }

enum TCodeSelectionMode : uint8_t { smNormal, smLine, smColumn };

// Keyboard and mouse state of an input event; bits 0..2 are Shift, Alt, Ctrl as the key table stores them.
enum TShiftStateFlag : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateFlag, uint8_t>;

// Font style set: bold 1, italic 2, underline 4, strike-out 8 as one byte.
enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, uint8_t>;

// The highlighter's state at the end of a line: an opaque 32-bit value. A line whose state is
// not known yet holds all bits set.
using TCodeRangeState = uint32_t;
inline constexpr TCodeRangeState kRangeUnknown = 0xFFFFFFFFu;

// Colours as 32-bit values: 0x00BBGGRR for a real colour, 0x80000000 + index for a system colour
// (resolved from the application palette when drawn), and "none" meaning the context's default.
using TColor = int32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;

constexpr TColor RGBToColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

// A system colour becomes the real colour it stands for (the application palette's when one
// exists, the classic defaults otherwise); any other value is returned as it is. As a QColor,
// "none" and "default" are invalid colours: the caller substitutes its context's colour.
TColor ColorToRGB(TColor Color);
QColor ColorToQColor(TColor Color);
TColor QColorToColor(const QColor& Color);

// A font with its colour, as the editor, the gutter and the print setup keep it. The style set
// maps onto QFont's bold, italic, underline and strike-out.
class TFont : public QFont {
public:
    TFont() = default;
    TFont(const QFont& Font, TColor AColor = clWindowText) : QFont(Font), Color(AColor) {}
    TColor Color = clWindowText;

    TFontStyles Style() const;
    void SetStyle(TFontStyles Value);
    friend bool operator==(const TFont& a, const TFont& b)
    {
        return static_cast<const QFont&>(a) == static_cast<const QFont&>(b) && a.Color == b.Color;
    }
    friend bool operator!=(const TFont& a, const TFont& b) { return !(a == b); }
};

// Roots of the editor's classes: senders of notify events and persistent option objects.
class TObject {
public:
    virtual ~TObject() = default;
};

class TPersistent : public TObject {};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Exceptions of the editor; each carries the fixed text of its raiser.
class ECodeEditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECodeEditStringList : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECodeKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class ECodeMethodChain : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// List misuse outside the index checks (a capacity below the count).
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A file that cannot be opened, read, created or written.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
