/*
 * Exercises the Qt side of the placement and font settings, which share the store opened by
 * TRegistryIniFile on GetAppRegistryKey(). Each widget's objectName selects its ini section.
 * SaveFormPlacement writes a shown widget's normal geometry and state, and LoadFormPlacement
 * applies them to the same widget or a fresh one. A stored minimised state never comes back, and a
 * position off the screen is pulled back onto it. The font tests carry style bits and colour
 * through SaveFontSettings, LoadFontSettings and FontSettingsFromQFont.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <memory>
#include <QScreen>
#include <QWidget>

#include "foundation/MvRegistryToolsQt.h"

TEST(PlacementOfWidgets, MaximisedWindowSavesItsNormalGeometry)
{
    QWidget w;
    w.setObjectName("MainForm");
    w.setGeometry(40, 50, 320, 240);
    w.show();
    // This is taken before maximising, because the stored width and height must be this normal
    // size and not the maximised one.
    const QRect normal = w.geometry();
    w.showMaximized();
    SaveFormPlacement(w);
    TRegistryIniFile ini(GetAppRegistryKey());
    EXPECT_EQ(ini.ReadInteger("MainForm", "Width", 0), normal.width());
    EXPECT_EQ(ini.ReadInteger("MainForm", "Height", 0), normal.height());
    // The state is stored apart from the normal rectangle.
    EXPECT_EQ(ini.ReadInteger("MainForm", "WinState", -1), wsMaximized);
    EXPECT_TRUE(ini.ReadBool("MainForm", "Visible", false));
}

TEST(PlacementOfWidgets, MinimisedWindowSavesItsNormalGeometryAndComesBackNormal)
{
    struct Case {
        const char* name;
        Qt::WindowStates state;
        int storedState;
    } cases[] = {
        {"minimised", Qt::WindowMinimized, wsMinimized},
        {"minimised from maximised", Qt::WindowMinimized | Qt::WindowMaximized, wsMaximized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QWidget w;
            w.setObjectName("TextReport");
            w.setGeometry(60, 70, 330, 250);
            w.show();
            const QRect normal = w.geometry();
            // setWindowState replaces the whole state, so the combined flags describe a minimised
            // window that remembers being maximised.
            w.setWindowState(c.state);
            SaveFormPlacement(w);
            TRegistryIniFile ini(GetAppRegistryKey());
            EXPECT_EQ(ini.ReadInteger("TextReport", "Width", 0), normal.width());
            EXPECT_EQ(ini.ReadInteger("TextReport", "Height", 0), normal.height());
            EXPECT_EQ(ini.ReadInteger("TextReport", "WinState", -1), c.storedState);
        }
        QWidget again;
        again.setObjectName("TextReport");
        // The third argument asks for the size, so width 330 comes back. In both cases the window
        // must not return minimised.
        LoadFormPlacement(again, false, true);
        EXPECT_FALSE(again.windowState() & Qt::WindowMinimized);
        EXPECT_EQ(again.geometry().width(), 330);
    }
}

TEST(PlacementOfWidgets, StoredPositionIsPulledOnScreenAndNeverMinimised)
{
    // The expected clamp depends on the size of the platform's primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    TRegistryIniFile ini(GetAppRegistryKey());
    ini.WriteInteger("Preview", "Left", 50000);
    ini.WriteInteger("Preview", "Top", -30);
    ini.WriteInteger("Preview", "Width", 300);
    ini.WriteInteger("Preview", "Height", 200);
    ini.WriteInteger("Preview", "WinState", wsMinimized);
    QWidget w;
    w.setObjectName("Preview");
    LoadFormPlacement(w, false, true);
    // The left edge is capped at 200 pixels short of the screen's right edge whatever the window's
    // width (300 here), and top -30 becomes 0.
    EXPECT_EQ(w.geometry().x(), screen.width() - 200);
    EXPECT_EQ(w.geometry().y(), 0);
    EXPECT_EQ(w.geometry().width(), 300);
    // The stored state was wsMinimized, yet the loaded window is not minimised.
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
}

TEST(FontsOfWidgets, StyleBitsAndColour)
{
    struct Case {
        int style;
        // Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. For example, 5 gives
        // bold and underline, and 15 gives all four.
        bool bold, italic, underline, strike;
    } cases[] = {
        {5, true, false, true, false}, {0, false, false, false, false}, {2, false, true, false, false},
        {15, true, true, true, true},
    };
    for (const Case& c : cases) {
        // The colour's low byte is red, so 0x00336699 loads as QColor(0x99, 0x66, 0x33).
        TFontSettings s{"DejaVu Sans", 1, c.style, 11, 0x00336699};
        SaveFontSettings(s, "ReportForm");
        QFont f;
        QColor col;
        LoadFontSettings(f, col, "ReportForm");
        EXPECT_EQ(f.bold(), c.bold) << c.style;
        EXPECT_EQ(f.italic(), c.italic) << c.style;
        EXPECT_EQ(f.underline(), c.underline) << c.style;
        EXPECT_EQ(f.strikeOut(), c.strike) << c.style;
        EXPECT_EQ(f.pointSize(), 11);
        EXPECT_EQ(col, QColor(0x99, 0x66, 0x33)) << "stored as blue-green-red";
        // Mapping the loaded QFont back must give the same style number, so the bits survive the
        // whole round trip.
        EXPECT_EQ(FontSettingsFromQFont(f, col).Style, c.style);
    }
}

TEST(PlacementOfWidgets, MaximisedWindowTakesAStoredNormalPlacement)
{
    TRegistryIniFile ini(GetAppRegistryKey());
    ini.WriteInteger("Picker", "Left", 30);
    ini.WriteInteger("Picker", "Top", 40);
    ini.WriteInteger("Picker", "Width", 310);
    ini.WriteInteger("Picker", "Height", 210);
    ini.WriteInteger("Picker", "WinState", wsNormal);
    QWidget w;
    w.setObjectName("Picker");
    w.setGeometry(100, 100, 200, 150);
    w.show();
    w.showMaximized();
    // A stored wsNormal placement must take a maximised widget out of that state and give it
    // exactly the stored client rectangle.
    LoadFormPlacement(w, false, true);
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.geometry(), QRect(30, 40, 310, 210));
}

TEST(PlacementOfWidgets, SavedAndLoadedAgainAndAgainTheWindowStaysPut)
{
    // The offscreen platform gives windows a frame, as a window manager does: a place saved as
    // one corner and restored as the other would creep by the frame's width at every round.
    struct Case {
        const char* name;
        // True means LoadFormPlacement also applies the stored size, not just the position.
        bool restoreSize;
        bool sameWindow; // shown again, or a new window as at the next start
    };
    const Case cases[] = {{"position only, new window", false, false},
                          {"position and size, new window", true, false},
                          {"position only, same window", false, true},
                          {"position and size, same window", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = std::make_unique<QWidget>();
        first->setObjectName("Creep");
        first->resize(260, 180);
        first->show();
        // setFramePosition places the outer corner of the frame, so frameGeometry and geometry
        // differ by the frame.
        first->windowHandle()->setFramePosition(QPoint(150, 120));
        // The move and the show must be processed before frameGeometry reports the frame.
        QApplication::processEvents();
        const QRect frame = first->frameGeometry();
        ASSERT_EQ(frame.topLeft(), QPoint(150, 120));
        SaveFormPlacement(*first);
        first->hide();
        // In the sameWindow cases this first window is loaded again. Otherwise each round replaces
        // it with a new one.
        std::unique_ptr<QWidget> w = std::move(first);
        // Three rounds of load, show and save: any offset between the corner saved and the corner
        // restored would add up and fail a later round.
        for (int round = 0; round < 3; ++round) {
            if (!c.sameWindow) {
                w = std::make_unique<QWidget>();
                w->setObjectName("Creep");
                // New windows get the original size so that the position-only cases can still
                // match the frame rectangle.
                w->resize(260, 180);
            }
            LoadFormPlacement(*w, false, c.restoreSize);
            w->show();
            QApplication::processEvents();
            EXPECT_EQ(w->frameGeometry(), frame) << "round " << round;
            SaveFormPlacement(*w);
            w->hide();
        }
    }
}
