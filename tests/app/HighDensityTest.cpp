// The pictures the program draws itself on a screen of device pixel ratio 2: each is drawn for
// that ratio, not drawn at ratio 1 and scaled up (blurred) by the screen.
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QToolButton>
#include <functional>

#include "app/AppSettings.h"
#include "app/TubeBase.h"
#include "inipad/MvIniPad.h"
#include "reports/MvfReport.h"

using HighDensityScreen = AppFixture;

TEST_F(HighDensityScreen, TheProgramsOwnPicturesAreDrawnForTheScreensRatio)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0) << "the tests' screen";
    Start();
    struct Case {
        const char* name;
        std::function<QIcon()> icon;
        QSize size; // as shown, in logical pixels
    };
    const Case cases[] = {
        {"grid's pull-down button", [this] { return Form()->Grid->findChild<QToolButton*>("PULLDNPIC")->icon(); },
         QSize(15, 15)},
        {"grid's spin button", [this] { return Form()->Grid->findChild<QToolButton*>("SPINUPPIC")->icon(); },
         QSize(15, 15)},
        {"preview's print button", [] { return PreviewForm().PrintBtn->icon(); }, QSize(24, 24)},
        {"editor's save button",
         [this] { return Form()->IniPadForm((ProgramDir / "Tubes.ini").string()).findChild<QAction*>("FileSave1")->icon(); },
         QSize(16, 16)},
        {"tube picker's accept button", [this] { return Form()->TubeForm().ToolButton1->icon(); }, QSize(16, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap shown = c.icon().pixmap(c.size, 2.0);
        EXPECT_EQ(shown.size(), c.size * 2);
        EXPECT_EQ(shown.devicePixelRatio(), 2.0);
        // And at ratio 1 it stays as it was.
        EXPECT_EQ(c.icon().pixmap(c.size, 1.0).size(), c.size);
    }
    const QPixmap picture = app::ProgramPicture();
    EXPECT_EQ(picture.devicePixelRatio(), 2.0) << "the about box's picture";
    EXPECT_EQ(picture.size(), QSize(192, 192));
}
