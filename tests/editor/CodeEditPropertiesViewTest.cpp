// The widget's side of the editor's properties: the frame follows BorderStyle, and a control in
// the focus list takes the focus the editor is asked for.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "editor/CodeEditView.h"

TEST(CodeEditPropertiesView, TheFrameFollowsTheBorderStyle)
{
    TCodeEdit e;
    e.resize(300, 200);
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    const int framed = e.ClientWidth();
    EXPECT_NE(e.frameStyle(), int(QFrame::NoFrame));
    e.SetBorderStyle(bsNone);
    EXPECT_EQ(e.frameStyle(), int(QFrame::NoFrame));
    // Lets queued events run, so the width read next reflects the frameless layout.
    QTest::qWait(1);
    EXPECT_GT(e.ClientWidth(), framed);
    // Expects the visible columns to be recomputed from the new width: for example, a client width
    // of 298, a gutter of 40 and 8-pixel characters give (298 - 40 - 2) / 8 = 32 columns.
    EXPECT_EQ(e.CharsInWindow(), (e.ClientWidth() - e.GutterWidth() - 2) / e.CharWidth());
    e.SetBorderStyle(bsSingle);
    EXPECT_NE(e.frameStyle(), int(QFrame::NoFrame));
}

TEST(CodeEditPropertiesView, AFocusRequestGoesToTheLastRegisteredControl)
{
    QWidget w;
    auto* layout = new QVBoxLayout(&w);
    auto* e = new TCodeEdit(&w);
    auto* a = new QLineEdit(&w);
    auto* b = new QLineEdit(&w);
    layout->addWidget(e);
    layout->addWidget(a);
    layout->addWidget(b);
    w.show();
    w.activateWindow();
    // The hasFocus checks below depend on the window being active, so the test waits for that
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    e->AddFocusControl(a);
    e->AddFocusControl(b);
    // Of the two registered controls, b was added last, so it should take the focus.
    e->SetFocus();
    EXPECT_TRUE(b->hasFocus());
    e->RemoveFocusControl(b);
    e->SetFocus();
    EXPECT_TRUE(a->hasFocus());
    e->RemoveFocusControl(a);
    // With the focus list empty, the editor keeps the focus itself.
    e->SetFocus();
    EXPECT_TRUE(e->hasFocus());
}
