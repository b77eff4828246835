// The font dialog with its colour choice.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <QPushButton>
#include <QTest>

#include "app/FontColorDialog.h"
#include "platform/Dialogs.h"

TEST(FontColorDialog, TheColourButtonTakesTheColourChosenAndCancelKeepsIt)
{
    const QColor red(Qt::red);
    TFontColorDialog dialog(QFont("Arial", 11), &red);
    ASSERT_NE(dialog.ColorButton(), nullptr);
    EXPECT_EQ(dialog.SelectedColor(), red);
    EXPECT_EQ(dialog.SelectedFont().pointSize(), 11);

    platform::SetColorDialogHandler([](QColor& c, const std::string&) {
        c = QColor(0, 0, 128);
        return true;
    });
    QTest::mouseClick(dialog.ColorButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.SelectedColor(), QColor(0, 0, 128));

    platform::SetColorDialogHandler([](QColor& c, const std::string&) {
        c = QColor(Qt::green);
        return false; // cancelled
    });
    QTest::mouseClick(dialog.ColorButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.SelectedColor(), QColor(0, 0, 128));
    platform::SetColorDialogHandler(nullptr);
}

TEST(FontColorDialog, WithoutAColourThereIsNoColourButton)
{
    TFontColorDialog dialog(QFont("Arial", 9), nullptr);
    EXPECT_EQ(dialog.ColorButton(), nullptr);
    for (const QPushButton* b : dialog.findChildren<QPushButton*>())
        EXPECT_NE(b->text(), "&Colour...");
}
