// The program's windows on a small screen (800 x 600, as a laptop or projector has) after they
// were last closed at the lower right of a large one: each opens wholly inside the screen, its
// frame included, at the size it had where that fits, and made to fit where it does not.
#include "tests/app/AppFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <functional>

#include "app/MvPropertiesDlg.h"
#include "app/SelectionTable.h"
#include "app/Settings.h"
#include "app/TubeBase.h"
#include "app/AppSettings.h"
#include "inipad/MvIniPad.h"
#include "reports/MvReporter.h"
#include "reports/MvfReport.h"

namespace {

// The large screen the windows were closed on.
constexpr int kLargeWidth = 2560;
constexpr int kLargeHeight = 1600;

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

class SmallScreenPlacement : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_EQ(Available().size(), QSize(800, 600)) << "the tests' screen";
    }

    void Store(const char* section, const QRect& place, bool withSize)
    {
        app::SettingsStore ini;
        ini.WriteInteger(section, "Left", place.x());
        ini.WriteInteger(section, "Top", place.y());
        if (withSize) {
            ini.WriteInteger(section, "Width", place.width());
            ini.WriteInteger(section, "Height", place.height());
        }
        ini.WriteInteger(section, "WinState", 0); // normal
    }

    QWidget* ShowAndWait(QWidget* w)
    {
        if (w != Form()) w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return w;
    }

    template <class Kind>
    QSize StoreClosedAtTheLowerRightOfTheLargeScreen(const Kind& kind)
    {
        // The size the window has of its own, then the place it had when it was closed at the
        // lower right of the large screen with that size.
        Start();
        QSize size;
        {
            QWidget* w = ShowAndWait(kind.open());
            size = w->size();
            if (w != Form()) w->close();
        }
        Stop();
        Store(kind.section,
              QRect(kLargeWidth - size.width() - 40, kLargeHeight - size.height() - 80, size.width(), size.height()),
              kind.storesSize);
        return size;
    }

    struct WindowKind {
        const char* name;
        const char* section;
        bool storesSize;
        // The window as the program opens it (shown modeless here, so that the test can look at it).
        std::function<QWidget*()> open;
    };

    std::vector<WindowKind> PlacedWindows()
    {
        const std::string tubes = (ProgramDir / "Tubes.ini").string();
        return {
            {"main window", "MainForm", true, [this]() -> QWidget* { return Form(); }},
            {"report preview", "PreviewForm", true, []() -> QWidget* { return &PreviewForm(); }},
            {"text report", "ReportForm", true, [this]() -> QWidget* { return Form()->ReportForm(); }},
            {"INI File Editor", "IniPadForm", true, [this, tubes]() -> QWidget* { return &Form()->IniPadForm(tubes); }},
            {"design limits", "SettingsForm", false, [this]() -> QWidget* { return Windows->SettingsForm.get(); }},
            {"project properties", "PropertiesForm", false,
             [this]() -> QWidget* { return Windows->PropertiesForm.get(); }},
        };
    }
};

} // namespace

TEST_F(SmallScreenPlacement, WindowsClosedAtTheLowerRightOfALargeScreenOpenWhollyInsideASmallOne)
{
    for (const WindowKind& kind : PlacedWindows()) {
        SCOPED_TRACE(kind.name);
        const QSize size = StoreClosedAtTheLowerRightOfTheLargeScreen(kind);

        Start();
        QWidget* w = ShowAndWait(kind.open());
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(Available().contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                                 << "x" << frame.height();
        EXPECT_EQ(w->size(), size) << "the size is kept where it fits";
        // The stored position's correction puts the window at 600, 400 (200 pixels in from the
        // right and bottom edges); from there it is moved no further than into the screen.
        const int frameLeft = w->geometry().x() - frame.x(), frameTop = w->geometry().y() - frame.y();
        EXPECT_EQ(frame.right(), std::min(Available().right(), 600 - frameLeft + frame.width() - 1));
        EXPECT_EQ(frame.bottom(), std::min(Available().bottom(), 400 - frameTop + frame.height() - 1));
        // What is stored at close is the place the window had.
        const QRect had = w->geometry();
        if (w != Form()) w->close();
        Stop();
        app::SettingsStore ini;
        EXPECT_EQ(ini.ReadInteger(kind.section, "Left", -1), had.x());
        EXPECT_EQ(ini.ReadInteger(kind.section, "Top", -1), had.y());
    }
}

TEST_F(SmallScreenPlacement, AWindowLargerThanTheScreenIsMadeToFit)
{
    for (const WindowKind& kind : PlacedWindows()) {
        // The main window keeps to its own largest size; the dialogs have a size of their own.
        if (!kind.storesSize || std::string(kind.section) == "MainForm") continue;
        SCOPED_TRACE(kind.name);
        Store(kind.section, QRect(300, 200, 1800, 1300), true);
        Start();
        QWidget* w = ShowAndWait(kind.open());
        EXPECT_EQ(w->frameGeometry(), Available());
        w->close();
        Stop();
    }
}

TEST_F(SmallScreenPlacement, AWindowClosedMaximisedComesBackInsideWhenTheUserRestoresIt)
{
    // Closed maximised on the large screen, its normal place at the lower right there: it opens
    // maximised, and the restore button puts it wholly inside the small screen, not at the
    // stored place with the close box out of reach.
    for (const WindowKind& kind : PlacedWindows()) {
        if (!kind.storesSize) continue;
        SCOPED_TRACE(kind.name);
        const QSize size = StoreClosedAtTheLowerRightOfTheLargeScreen(kind);
        app::SettingsStore().WriteInteger(kind.section, "WinState", 2); // maximised

        Start();
        QWidget* w = ShowAndWait(kind.open());
        EXPECT_TRUE(w->isMaximized());
        w->showNormal();
        // Restored once the platform has placed the window again (it may take a turn of the loop);
        // the checks below say which part did not come.
        (void)QTest::qWaitFor([&] {
            return !w->isMaximized() && Available().contains(w->frameGeometry()) && w->size() == size;
        });
        EXPECT_FALSE(w->isMaximized());
        const QRect frame = w->frameGeometry();
        EXPECT_TRUE(Available().contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                                 << "x" << frame.height();
        EXPECT_EQ(w->size(), size) << "the size is kept where it fits";
        if (w != Form()) w->close();
        Stop();
    }
}

TEST_F(SmallScreenPlacement, TheEditorsFirstPlaceIsBroughtInsideTheScreen)
{
    // A fresh profile: the editor's own first place (294, 205, 511 x 388) reaches past the
    // right edge of an 800-pixel screen; it is moved in at its size.
    Start();
    QWidget* w = ShowAndWait(&Form()->IniPadForm((ProgramDir / "Tubes.ini").string()));
    EXPECT_TRUE(Available().contains(w->frameGeometry()));
    EXPECT_EQ(w->size(), QSize(511, 388));
    EXPECT_EQ(w->geometry().y(), 205) << "moved only as far as needed";
    EXPECT_EQ(w->frameGeometry().right(), Available().right());
    w->close();
}

TEST_F(SmallScreenPlacement, AWindowShownAgainAtAPlaceOutsideTheScreenComesBackInside)
{
    // The tube picker and the selection table come back where they were when they were hidden;
    // moved partly off the screen (a screen changed meanwhile), they come back inside it.
    Start();
    const std::pair<const char*, std::function<QWidget*()>> kinds[] = {
        {"tube picker", [this]() -> QWidget* { return &Form()->TubeForm(); }},
        {"selection table", [this]() -> QWidget* { return &Form()->SelectionForm(); }},
    };
    for (const auto& [name, open] : kinds) {
        SCOPED_TRACE(name);
        QWidget* w = ShowAndWait(open());
        const QSize size = w->size();
        w->setGeometry(QRect(QPoint(700, 520), size));
        w->hide();
        ShowAndWait(w);
        EXPECT_TRUE(Available().contains(w->frameGeometry()));
        EXPECT_EQ(w->size(), size);
        // Still where the user put it when that is inside.
        w->setGeometry(QRect(QPoint(40, 30), size));
        w->hide();
        ShowAndWait(w);
        EXPECT_EQ(w->geometry().topLeft(), QPoint(40, 30));
        w->hide();
    }
}
