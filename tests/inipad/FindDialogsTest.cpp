// The find and replace dialogs: shown without blocking, the options of each button press, their
// search options, and the text fields held to what an 8-bit line can hold.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <vector>

#include "inipad/MvFindDialogs.h"
#include "platform/Seams.h"

namespace {

std::uint8_t Bits(TCodeSearchOptions o) { return o.ToBits(); }

// Typing characters that the test library's key table does not know.
void Type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

struct Recorder {
    std::vector<TFindOptions> Finds;
    std::vector<TFindOptions> Replaces;
    void Attach(TFindDialog& d)
    {
        d.OnFind = [this](TFindDialog& s) { Finds.push_back(s.Options()); };
    }
    void Attach(TReplaceDialog& d)
    {
        Attach(static_cast<TFindDialog&>(d));
        d.OnReplace = [this](TFindDialog& s) { Replaces.push_back(s.Options()); };
    }
};

} // namespace

TEST(FindDialogs, FindShowsWithoutBlockingAndReportsEachPress)
{
    TFindDialog d;
    Recorder r;
    r.Attach(d);
    EXPECT_EQ(d.windowTitle(), "Find");
    EXPECT_EQ(d.Options(), TFindOptions{frDown});
    EXPECT_FALSE(d.isModal());
    d.SetFindText("Nom");
    EXPECT_TRUE(d.Execute());
    ASSERT_TRUE(d.isVisible()); // Execute returned while the dialog is up
    EXPECT_EQ(d.FindEdit->selectedText(), "Nom");
    EXPECT_TRUE(d.DirectionGroup->isVisible());

    QTest::mouseClick(d.FindNextButton, Qt::LeftButton);
    ASSERT_EQ(r.Finds.size(), 1u);
    EXPECT_EQ(r.Finds[0], (TFindOptions{frDown, frFindNext}));
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Finds[0])), 0);

    d.MatchCaseCheck->setChecked(true);
    d.WholeWordCheck->setChecked(true);
    d.UpButton->setChecked(true);
    // Enter in the text presses Find Next.
    QTest::keyClick(d.FindEdit, Qt::Key_Return);
    ASSERT_EQ(r.Finds.size(), 2u);
    EXPECT_EQ(r.Finds[1], (TFindOptions{frFindNext, frMatchCase, frWholeWord}));
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Finds[1])), 1 + 2 + 4);
    EXPECT_TRUE(d.isVisible()); // stays up for the next search

    // Escape and Cancel put it away without a search.
    QTest::keyClick(d.FindEdit, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    d.Execute();
    QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(r.Finds.size(), 2u);
    EXPECT_EQ(d.FindText(), "Nom"); // kept for the next showing
}

TEST(FindDialogs, NothingToFindNothingToPress)
{
    TReplaceDialog d;
    Recorder r;
    r.Attach(d);
    d.Execute();
    for (QPushButton* b : {d.FindNextButton, d.ReplaceButton, d.ReplaceAllButton}) EXPECT_FALSE(b->isEnabled());
    QTest::keyClick(d.FindEdit, Qt::Key_Return);
    EXPECT_TRUE(r.Finds.empty());
    QTest::keyClicks(d.FindEdit, "x");
    for (QPushButton* b : {d.FindNextButton, d.ReplaceButton, d.ReplaceAllButton}) EXPECT_TRUE(b->isEnabled());
    QTest::keyClick(d.FindEdit, Qt::Key_Backspace);
    EXPECT_FALSE(d.ReplaceAllButton->isEnabled());
    // An empty replacement is a valid one.
    d.SetFindText("x");
    EXPECT_TRUE(d.ReplaceAllButton->isEnabled());
    EXPECT_TRUE(d.ReplaceText().isEmpty());
}

TEST(FindDialogs, ReplaceReportsWhichButtonWasPressed)
{
    TReplaceDialog d;
    Recorder r;
    r.Attach(d);
    EXPECT_EQ(d.windowTitle(), "Replace");
    d.SetOptions({frDown, frFindNext});
    d.SetFindText("10");
    d.SetReplaceText("100");
    d.Execute();
    EXPECT_FALSE(d.DirectionGroup->isVisible());
    EXPECT_EQ(d.FindText(), "10");
    EXPECT_EQ(d.ReplaceText(), "100");

    QTest::mouseClick(d.ReplaceButton, Qt::LeftButton);
    QTest::mouseClick(d.ReplaceAllButton, Qt::LeftButton);
    d.MatchCaseCheck->setChecked(true);
    QTest::mouseClick(d.FindNextButton, Qt::LeftButton);
    QTest::mouseClick(d.ReplaceButton, Qt::LeftButton);
    ASSERT_EQ(r.Replaces.size(), 3u);
    ASSERT_EQ(r.Finds.size(), 1u);
    // One button at a time: a later press clears the mark of the one before.
    EXPECT_EQ(r.Replaces[0], (TFindOptions{frDown, frReplace}));
    EXPECT_EQ(r.Replaces[1], (TFindOptions{frDown, frReplaceAll}));
    EXPECT_EQ(r.Finds[0], (TFindOptions{frDown, frFindNext, frMatchCase}));
    EXPECT_EQ(r.Replaces[2], (TFindOptions{frDown, frReplace, frMatchCase}));
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Replaces[0])), 32);
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Replaces[1])), 64);
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Finds[0])), 1);
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Replaces[2])), 1 + 32);

    // Without frDown in its options the replace dialog searches backwards.
    d.SetOptions({frWholeWord});
    EXPECT_TRUE(d.WholeWordCheck->isChecked());
    EXPECT_FALSE(d.MatchCaseCheck->isChecked());
    QTest::mouseClick(d.ReplaceAllButton, Qt::LeftButton);
    EXPECT_EQ(Bits(FindOptionsToSearchOptions(r.Replaces.back())), 2 + 4 + 64);
}

TEST(FindDialogs, OptionsMapOntoTheSearchBits)
{
    const struct {
        TFindOptions find;
        int bits;
    } cases[] = {
        {{}, 4},
        {{frDown}, 0},
        {{frDown, frFindNext}, 0},
        {{frMatchCase}, 1 + 4},
        {{frDown, frWholeWord}, 2},
        {{frDown, frReplace}, 32},
        {{frDown, frReplaceAll}, 64},
        {{frMatchCase, frWholeWord, frReplaceAll}, 1 + 2 + 4 + 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.find.ToBits()));
        EXPECT_EQ(Bits(FindOptionsToSearchOptions(c.find)), c.bits);
    }
    // The options set on a dialog are the options it reports (the direction through its buttons).
    TFindDialog d;
    for (const auto& c : cases) {
        d.SetOptions(c.find);
        EXPECT_EQ(d.Options(), c.find);
        EXPECT_EQ(d.DownButton->isChecked(), c.find.Contains(frDown));
    }
}

TEST(FindDialogs, TextsHoldOnlyWhatALineCanHold)
{
    TReplaceDialog d;
    d.Execute();
    for (QLineEdit* e : {d.FindEdit, d.ReplaceEdit}) {
        SCOPED_TRACE(e->objectName().toStdString());
        e->clear();
        Type(e, QString::fromUtf8("K\u00e4lte"));
        EXPECT_EQ(e->text(), QString::fromUtf8("K\u00e4lte"));
        const int beeps = platform::BeepCount();
        // A character the 8-bit text cannot hold is refused with a beep.
        Type(e, QString::fromUtf8("\u20ac"));
        EXPECT_EQ(e->text(), QString::fromUtf8("K\u00e4lte"));
        EXPECT_GT(platform::BeepCount(), beeps);
        // So is a pasted line break: the search works within one line.
        e->insert("a\nb");
        EXPECT_EQ(e->text(), QString::fromUtf8("K\u00e4lte"));
    }
}
