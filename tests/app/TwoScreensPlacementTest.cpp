// Placement with two screens side by side, a laptop's (the primary, 1024 x 768) and a larger one
// to its right: a window opens on the screen that holds the centre of its stored place, wholly
// inside it, and on the primary screen when no screen holds that centre.
#include "tests/app/AppFixture.h"

#include <QGuiApplication>
#include <QScreen>

#include "app/AppSettings.h"
#include "inipad/MvIniPad.h"
#include "reports/MvfReport.h"

namespace {

class TwoScreensPlacement : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        const QList<QScreen*> screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2);
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
        Laptop = QGuiApplication::primaryScreen()->availableGeometry();
        Dock = screens[0] == QGuiApplication::primaryScreen() ? screens[1]->availableGeometry()
                                                              : screens[0]->availableGeometry();
        ASSERT_EQ(Dock, QRect(1024, 0, 1280, 1024));
    }

    static void Store(const char* section, const QRect& place)
    {
        app::SettingsStore ini;
        ini.WriteInteger(section, "Left", place.x());
        ini.WriteInteger(section, "Top", place.y());
        ini.WriteInteger(section, "Width", place.width());
        ini.WriteInteger(section, "Height", place.height());
    }

    QRect Laptop, Dock;
};

} // namespace

TEST_F(TwoScreensPlacement, AWindowOpensOnTheScreenThatHoldsTheCentreOfItsPlace)
{
    struct Case {
        const char* name;
        QRect stored;
        bool onDock;       // else on the laptop
        QPoint wantPlace;  // a coordinate of -1: anywhere inside that screen
    } cases[] = {
        {"wholly on the larger screen: where it was", QRect(1500, 300, 544, 483), true, QPoint(1500, 300)},
        {"past the larger screen's lower right: moved into it", QRect(1900, 700, 544, 483), true, QPoint(-1, -1)},
        {"centre below the laptop's screen and left of the other: on the primary", QRect(100, 700, 544, 483), false,
         QPoint(100, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store("PreviewForm", c.stored);
        TPreviewForm preview;
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        const QRect area = c.onDock ? Dock : Laptop;
        EXPECT_TRUE(area.contains(preview.frameGeometry()));
        EXPECT_EQ(preview.size(), c.stored.size());
        if (c.wantPlace.x() >= 0) {
            EXPECT_EQ(preview.geometry().x(), c.wantPlace.x());
        }
        if (c.wantPlace.y() >= 0) {
            EXPECT_EQ(preview.geometry().y(), c.wantPlace.y());
        }
        preview.close();
    }
}

TEST_F(TwoScreensPlacement, TheEditorsFirstPlaceStaysWhereItFits)
{
    TIniPadForm pad(nullptr, (ProgramDir / "Tubes.ini").string());
    pad.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pad));
    EXPECT_EQ(pad.geometry(), QRect(294, 205, 511, 388));
    pad.close();
}
