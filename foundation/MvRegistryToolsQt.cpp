#include "foundation/MvRegistryToolsQt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Puts the window's client area at TopLeft, the point geometry() gives and the placement stores.
// move() would take it for the frame's corner, and every round of saving and loading would move
// the window right and down by its border and title bar.
void PlaceClientAt(QWidget& Form, const QPoint& TopLeft)
{
    const bool resized = Form.testAttribute(Qt::WA_Resized);
    Form.setGeometry(QRect(TopLeft, Form.size()));
    // Not sized by the program: its first showing still fits it to its contents.
    Form.setAttribute(Qt::WA_Resized, resized);
}

// Remembers where a window was when it was hidden and puts it there again before it is shown.
class TPlaceKeeper : public QObject {
public:
    explicit TPlaceKeeper(QWidget& Form) : QObject(&Form) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* form = static_cast<QWidget*>(Watched);
        if (Event->type() == QEvent::Hide) {
            FPlace = form->isMaximized() || form->isMinimized() ? form->normalGeometry() : form->geometry();
            FKept = true;
        } else if (Event->type() == QEvent::Show && !Event->spontaneous() && FKept) {
            PlaceClientAt(*form, FPlace.topLeft());
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QRect FPlace;
    bool FKept = false;
};

QRect ScreenOf(const QWidget& w)
{
    QScreen* screen = w.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

void LoadFormPlacement(QWidget& Form, bool RestoreVisible, bool RestoreSize)
{
    TFormPlacement p;
    p.Name = Form.objectName().toStdString();
    const QRect g = Form.isMaximized() ? Form.normalGeometry() : Form.geometry();
    p.Left = g.x();
    p.Top = g.y();
    p.Width = g.width();
    p.Height = g.height();
    p.Visible = Form.isVisible();
    p.WinState = Form.isMaximized() ? wsMaximized : wsNormal;
    const QRect screen = ScreenOf(Form);
    LoadFormPlacement(p, RestoreVisible, RestoreSize, screen.width(), screen.height());
    if (RestoreSize)
        Form.setGeometry(p.Left, p.Top, p.Width, p.Height);
    else
        PlaceClientAt(Form, QPoint(p.Left, p.Top));
    if (RestoreVisible) Form.setVisible(p.Visible);
    if (p.WinState == wsMaximized)
        Form.setWindowState(Form.windowState() | Qt::WindowMaximized);
    else
        Form.setWindowState(Form.windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

void KeepPlaceWhenShownAgain(QWidget& Form) { Form.installEventFilter(new TPlaceKeeper(Form)); }

void SaveFormPlacement(const QWidget& Form)
{
    TFormPlacement p;
    p.Name = Form.objectName().toStdString();
    // The normal geometry, so a maximised or minimised window comes back at its usual size.
    const bool normal = !(Form.isMaximized() || Form.isMinimized());
    const QRect g = normal ? Form.geometry() : Form.normalGeometry();
    p.Left = g.x();
    p.Top = g.y();
    p.Width = g.width();
    p.Height = g.height();
    p.Visible = Form.isVisible();
    p.WinState = Form.isMaximized() ? wsMaximized : (Form.isMinimized() ? wsMinimized : wsNormal);
    SaveFormPlacement(p);
}

int ColorValue(const QColor& Color) { return Color.red() | (Color.green() << 8) | (Color.blue() << 16); }

QColor ColorFromValue(int Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }

TFontSettings FontSettingsFromQFont(const QFont& Font, const QColor& Color)
{
    TFontSettings s;
    s.Name = Font.family().toStdString();
    s.Charset = 1;
    s.Style = (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) | (Font.underline() ? fsUnderline : 0) |
              (Font.strikeOut() ? fsStrikeOut : 0);
    s.Size = Font.pointSize() > 0 ? Font.pointSize() : 10;
    // Stored as 0x00BBGGRR, the colour value the settings always held.
    s.Color = ColorValue(Color);
    return s;
}

void ApplyFontSettings(const TFontSettings& Settings, QFont& Font, QColor& Color)
{
    Font.setFamily(QString::fromStdString(Settings.Name));
    Font.setBold(Settings.Style & fsBold);
    Font.setItalic(Settings.Style & fsItalic);
    Font.setUnderline(Settings.Style & fsUnderline);
    Font.setStrikeOut(Settings.Style & fsStrikeOut);
    if (Settings.Size > 0) Font.setPointSize(Settings.Size);
    Color = ColorFromValue(Settings.Color);
}

void SaveFontSettings(const QFont& Font, const QColor& Color, const std::string& Section)
{
    SaveFontSettings(FontSettingsFromQFont(Font, Color), Section);
}

void LoadFontSettings(QFont& Font, QColor& Color, const std::string& Section)
{
    TFontSettings s = FontSettingsFromQFont(Font, Color);
    LoadFontSettings(s, Section);
    ApplyFontSettings(s, Font, Color);
}
