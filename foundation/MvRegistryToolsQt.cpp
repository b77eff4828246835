#include "foundation/MvRegistryToolsQt.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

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

bool InWindowState(const QWidget& Form, Qt::WindowStates States) { return (Form.windowState() & States) != 0; }

// The frame the window manager puts around Form: its own once it has had one, else that of
// another of the program's framed windows, since a window manager frames them alike. Before the
// program's first window is up nothing is known; the frame is checked again once it is shown.
QMargins FrameEstimate(const QWidget& Form)
{
    if (Form.windowFlags() & Qt::FramelessWindowHint) return {};
    if (const QWindow* own = Form.windowHandle()) {
        const QMargins m = own->frameMargins();
        if (!m.isNull()) return m;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other == &Form || !other->isVisible() || !other->windowHandle() || (type != Qt::Window && type != Qt::Dialog) ||
            (other->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const QMargins m = other->windowHandle()->frameMargins();
        if (!m.isNull()) return m;
    }
    return {};
}

// Place (the client area) with the frame Frame brought wholly into the available area of the
// screen that holds the centre of the place, or of the primary screen.
QRect FittedPlace(const QWidget& Form, const QRect& Place, const QMargins& Frame)
{
    QScreen* screen = QGuiApplication::screenAt(Place.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return Place;
    const QRect a = screen->availableGeometry();
    int left = Place.x(), top = Place.y(), width = Place.width(), height = Place.height();
    FitFormIntoArea(left, top, width, height, {Frame.left(), Frame.top(), Frame.right(), Frame.bottom()},
                    {a.x(), a.y(), a.width(), a.height()}, Form.minimumWidth(), Form.minimumHeight());
    return {left, top, width, height};
}

// Brings Form with the frame Frame wholly into the available area of the screen that holds the
// centre of its place, or of the primary screen. A window the platform places (never moved by
// the program) keeps the place it is given; only a size larger than the area is made to fit.
void FitIntoScreen(QWidget& Form, const QMargins& Frame, bool PlacedByPlatform)
{
    if (InWindowState(Form, Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
    const QRect g = Form.geometry();
    const QRect fitted = FittedPlace(Form, g, Frame);
    const int left = fitted.x(), top = fitted.y(), width = fitted.width(), height = fitted.height();
    if (PlacedByPlatform) {
        if (width != g.width() || height != g.height()) Form.resize(width, height);
    } else if (width != g.width() || height != g.height()) {
        Form.setGeometry(left, top, width, height);
    } else if (left != g.x() || top != g.y()) {
        PlaceClientAt(Form, QPoint(left, top));
    }
}

// Keeps a window wholly on the screen it opens on and, when asked, puts it where it was when it
// was hidden. The check runs on the native window's showing, after the window's own show
// handling (which may still size it) and before it appears; once it appears and the window
// manager's frame is known, a frame other than the one assumed is checked again.
class TPlaceKeeper : public QObject {
public:
    explicit TPlaceKeeper(QWidget& Form) : QObject(&Form), FForm(Form)
    {
        setObjectName(KeeperName());
        Form.installEventFilter(this);
    }

    static QString KeeperName() { return QStringLiteral("PlaceKeeper"); }
    static TPlaceKeeper& Of(QWidget& Form)
    {
        if (auto* k = dynamic_cast<TPlaceKeeper*>(Form.findChild<QObject*>(KeeperName(), Qt::FindDirectChildrenOnly)))
            return *k;
        return *new TPlaceKeeper(Form);
    }

    void KeepPlace() { FKeepPlace = true; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == &FForm) {
            if (Event->type() == QEvent::Hide && FKeepPlace) {
                FPlace = InWindowState(FForm, Qt::WindowMaximized | Qt::WindowMinimized) ? FForm.normalGeometry()
                                                                                          : FForm.geometry();
                FKept = true;
            } else if (Event->type() == QEvent::Show && !Event->spontaneous()) {
                if (FKeepPlace && FKept) PlaceClientAt(FForm, FPlace.topLeft());
                WatchWindow();
            }
        } else if (Watched == FWindow) {
            if (Event->type() == QEvent::Show) {
                FAssumedFrame = FrameEstimate(FForm);
                FitIntoScreen(FForm, FAssumedFrame, !FForm.testAttribute(Qt::WA_Moved));
                FFrameChecked = false;
            } else if (Event->type() == QEvent::Expose && !FFrameChecked && FWindow->isExposed()) {
                FFrameChecked = true;
                const QMargins frame = FWindow->frameMargins();
                if (frame != FAssumedFrame) FitIntoScreen(FForm, frame, false);
            }
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    // The native window exists from the first showing on (and anew after a re-creation).
    void WatchWindow()
    {
        QWindow* window = FForm.windowHandle();
        if (window == FWindow) return;
        if (FWindow) FWindow->removeEventFilter(this);
        FWindow = window;
        if (FWindow) FWindow->installEventFilter(this);
    }

    QWidget& FForm;
    QPointer<QWindow> FWindow;
    QRect FPlace;
    QMargins FAssumedFrame;
    bool FKeepPlace = false;
    bool FKept = false;
    bool FFrameChecked = true;
};

// The extent of the desktop, all screens together, for the correction of a stored position.
QSize DesktopExtent()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {1024, 768};
    const QRect v = screen->virtualGeometry();
    return {std::max(1, v.right() + 1), std::max(1, v.bottom() + 1)};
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
    const QSize desktop = DesktopExtent();
    LoadFormPlacement(p, RestoreVisible, RestoreSize, desktop.width(), desktop.height());
    KeepWhollyOnScreen(Form);
    if (p.WinState == wsMaximized) {
        // The place the restore button goes back to, which no check at the showing sees: a place
        // kept from a larger screen is brought inside this one as a window opened normally is.
        // Before the program's first window is up the frame is not known; the style's title bar
        // stands in for it.
        QMargins frame = FrameEstimate(Form);
        if (frame.isNull() && !(Form.windowFlags() & Qt::FramelessWindowHint)) {
            const int side = Form.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &Form);
            frame = QMargins(side, Form.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &Form) + side, side,
                             side);
        }
        const QRect fitted =
            FittedPlace(Form, QRect(p.Left, p.Top, RestoreSize ? p.Width : g.width(), RestoreSize ? p.Height : g.height()),
                        frame);
        p.Left = fitted.x();
        p.Top = fitted.y();
        if (RestoreSize || fitted.size() != g.size()) {
            RestoreSize = true;
            p.Width = fitted.width();
            p.Height = fitted.height();
        }
    }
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

void KeepWhollyOnScreen(QWidget& Form) { TPlaceKeeper::Of(Form); }

void BringWhollyOnScreen(QWidget& Form)
{
    if (!Form.isVisible()) return;
    const QWindow* window = Form.windowHandle();
    QMargins frame = window ? window->frameMargins() : QMargins();
    if (frame.isNull()) frame = FrameEstimate(Form);
    FitIntoScreen(Form, frame, false);
}

void KeepPlaceWhenShownAgain(QWidget& Form) { TPlaceKeeper::Of(Form).KeepPlace(); }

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
