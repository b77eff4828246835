// The editor control's option and property setters, marks and their repaints, bookmarks, the
// focus list, the search engine's reference and the key bindings stored as differences from
// the defaults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"
#include "editor/CodeEditSearch.h"
#include "tests/editor/CodeEditCommandTestHost.h"

namespace {

// A test editor that also records focus requests.
class TFocusEdit : public TCommandTestEdit {
public:
    using TCommandTestEdit::TCommandTestEdit;
    int SelfFocus = 0;
    std::vector<void*> Focused;
    int BorderChanges = 0;

protected:
    void HostSetFocus() override { ++SelfFocus; }
    void HostFocusControl(void* Control) override { Focused.push_back(Control); }
    void HostBorderStyleChanged() override { ++BorderChanges; }
};

// The pixel rows of a line (1-based) in a window scrolled to the top with 16-pixel cells.
QRect Row(const TCustomCodeEdit& E, int Line, int X0, int X1)
{
    return QRect(QPoint(X0, (Line - 1) * E.LineHeight()), QPoint(X1, Line * E.LineHeight() - 1));
}

} // namespace

TEST(CodeEditProperties, MaxUndoReachesBothListsAndIgnoresNegativeValues)
{
    TCommandTestEdit e;
    EXPECT_EQ(e.MaxUndo(), 1024);
    e.SetMaxUndo(5);
    EXPECT_EQ(e.UndoList().MaxItems(), 5);
    EXPECT_EQ(e.RedoList().MaxItems(), 5);
    e.SetMaxUndo(-1);
    EXPECT_EQ(e.MaxUndo(), 5);
    EXPECT_EQ(e.RedoList().MaxItems(), 5);
    e.SetMaxUndo(0);
    EXPECT_EQ(e.MaxUndo(), 0);
    // With room for no action nothing can be undone.
    e.SetText({"abc"});
    e.Type("x");
    EXPECT_FALSE(e.CanUndo());
}

TEST(CodeEditProperties, SettersThatStoreOrCopy)
{
    TFocusEdit e;
    e.SetBorderStyle(bsNone);
    e.SetBorderStyle(bsNone);
    EXPECT_EQ(e.BorderStyle(), bsNone);
    EXPECT_EQ(e.BorderChanges, 1);

    e.SetWantTabs(true);
    e.SetWantReturns(false);
    EXPECT_TRUE(e.WantTabs());
    EXPECT_FALSE(e.WantReturns());

    TCodeGutter gutter;
    gutter.SetShowLineNumbers(true);
    gutter.SetDigitCount(6);
    e.SetGutter(gutter);
    EXPECT_TRUE(e.Gutter().ShowLineNumbers());
    EXPECT_EQ(e.Gutter().DigitCount(), 6);
    EXPECT_NE(&e.Gutter(), &gutter);

    TCodeGlyph glyph;
    glyph.SetVisible(false);
    e.SetWordWrapGlyph(glyph);
    EXPECT_FALSE(e.WordWrapGlyph().Visible());

    TCodeSelectedColor colors;
    colors.SetBackground(clRed);
    e.SetSelectedColor(colors);
    EXPECT_EQ(e.SelectedColor().Background(), clRed);

    // Key bindings: null clears them, a table is copied.
    TCodeEditKeyStrokes other(nullptr);
    other.AddBinding(ecDeleteLine, 'D', {ssCtrl});
    e.SetKeystrokes(&other);
    ASSERT_EQ(e.Keystrokes().Count(), 1);
    EXPECT_EQ(e.Keystrokes().Items(0).Command(), ecDeleteLine);
    e.SetKeystrokes(nullptr);
    EXPECT_EQ(e.Keystrokes().Count(), 0);
}

TEST(CodeEditProperties, RightEdgeColourRepaintsOnlyTheEdge)
{
    TCommandTestEdit e;
    e.ClearRecord();
    e.SetRightEdgeColor(clSilver);
    EXPECT_TRUE(e.Invalid.isEmpty());
    e.SetRightEdgeColor(clRed);
    EXPECT_EQ(e.RightEdgeColor(), clRed);
    const int x = e.TextOffset() + e.RightEdge() * e.CharWidth();
    EXPECT_EQ(e.Invalid, QRegion(QRect(x - 1, 0, 3, e.ClientHeight())));
}

TEST(CodeEditProperties, TheSearchEngineIsForgottenWhenItGoes)
{
    TCommandTestEdit e;
    auto engine = std::make_unique<TCodeEditSearch>();
    TCodeEditSearch other;
    e.SetSearchEngine(engine.get());
    EXPECT_EQ(e.SearchEngine(), engine.get());
    engine.reset();
    EXPECT_EQ(e.SearchEngine(), nullptr);

    // An engine replaced by another no longer reaches the editor when it goes.
    auto first = std::make_unique<TCodeEditSearch>();
    e.SetSearchEngine(first.get());
    e.SetSearchEngine(&other);
    first.reset();
    EXPECT_EQ(e.SearchEngine(), &other);
    e.SetSearchEngine(nullptr);
    EXPECT_EQ(other.FreeNotifications.Count(), 0);
}

TEST(CodeEditProperties, AnEditorThatGoesFirstLeavesNoNoticeBehindInItsEngine)
{
    TCodeEditSearch engine;
    {
        TCommandTestEdit e;
        e.SetSearchEngine(&engine);
        EXPECT_EQ(engine.FreeNotifications.Count(), 1);
    }
    // The editor unsubscribed when it went, or the engine's end would call into freed memory.
    EXPECT_EQ(engine.FreeNotifications.Count(), 0);
}

TEST(CodeEditProperties, FocusGoesToTheLastRegisteredControl)
{
    TFocusEdit e;
    e.SetFocus();
    EXPECT_EQ(e.SelfFocus, 1);
    int a = 0, b = 0;
    e.AddFocusControl(&a);
    e.AddFocusControl(&b);
    e.AddFocusControl(&a); // registered again: the most recent now
    EXPECT_EQ(e.FocusControlCount(), 2);
    e.SetFocus();
    ASSERT_EQ(e.Focused.size(), 1u);
    EXPECT_EQ(e.Focused.back(), &a);
    e.RemoveFocusControl(&a);
    e.SetFocus();
    EXPECT_EQ(e.Focused.back(), &b);
    e.RemoveFocusControl(&b);
    e.SetFocus();
    EXPECT_EQ(e.SelfFocus, 2);
    EXPECT_EQ(e.Focused.size(), 2u);
}

TEST(CodeEditProperties, AMousePressHandsTheFocusToTheRegisteredControl)
{
    TFocusEdit e;
    e.SetText(NumberedLines(3));
    int control = 0;
    e.AddFocusControl(&control);
    e.MouseDown(mbLeft, TShiftState(), 60, 2);
    ASSERT_EQ(e.Focused.size(), 1u);
    EXPECT_EQ(e.Focused.back(), &control);
    EXPECT_EQ(e.SelfFocus, 0);
}

// ---- Marks

TEST(CodeEditProperties, AVisibleMarkOfTheEditorRepaintsItsOldAndNewLine)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(20));
    auto owned = std::make_unique<TCodeEditMark>(&e);
    TCodeEditMark* mark = owned.get();
    mark->SetLine(3);
    mark->SetVisible(true);
    e.Marks().Add(std::move(owned));

    e.ClearRecord();
    mark->SetLine(7);
    const int right = e.ClientWidth() - 1;
    EXPECT_TRUE(e.Invalid.contains(Row(e, 3, 0, right)));
    EXPECT_TRUE(e.Invalid.contains(Row(e, 7, 0, right)));
    EXPECT_FALSE(e.Invalid.intersects(Row(e, 5, 0, right)));

    e.ClearRecord();
    mark->SetImageIndex(4);
    EXPECT_TRUE(e.Invalid.contains(Row(e, 7, 0, right)));

    e.ClearRecord();
    mark->SetInternalImage(true);
    EXPECT_TRUE(e.Invalid.contains(Row(e, 7, 0, right)));

    // Hiding a mark repaints its line too (the glyph must go).
    e.ClearRecord();
    mark->SetVisible(false);
    EXPECT_TRUE(e.Invalid.contains(Row(e, 7, 0, right)));
    // A hidden mark moves without repaints.
    e.ClearRecord();
    mark->SetLine(9);
    EXPECT_TRUE(e.Invalid.isEmpty());
    // So does a mark outside the editor's list, which no longer counts as the editor's.
    mark->SetVisible(true);
    auto out = e.Marks().Remove(mark);
    ASSERT_EQ(out.get(), mark);
    EXPECT_EQ(mark->Edit(), nullptr);
    e.ClearRecord();
    mark->SetLine(2);
    EXPECT_TRUE(e.Invalid.isEmpty());
}

TEST(CodeEditProperties, ClearingALineKeepsItsBookmarks)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(10));
    auto add = [&](int line, int image) {
        auto m = std::make_unique<TCodeEditMark>(&e);
        m->SetLine(line);
        m->SetImageIndex(image);
        TCodeEditMark* raw = m.get();
        e.Marks().Add(std::move(m));
        return raw;
    };
    add(4, 20);
    e.SetBookMark(2, 1, 4);
    add(4, 21);
    add(5, 22);
    ASSERT_EQ(e.Marks().Count(), 4);

    TCodeEditMarkList::TCodeEditMarks onLine;
    e.Marks().GetMarksForLine(4, onLine);
    ASSERT_NE(onLine[0], nullptr);
    EXPECT_EQ(onLine[0]->ImageIndex(), 20);
    EXPECT_EQ(onLine[1], e.BookMark(2));
    EXPECT_EQ(onLine[2]->ImageIndex(), 21);
    EXPECT_EQ(onLine[3], nullptr);

    e.Marks().ClearLine(4);
    ASSERT_EQ(e.Marks().Count(), 2);
    EXPECT_TRUE(e.Marks().Items(0)->IsBookmark());
    EXPECT_EQ(e.Marks().Items(0)->Line(), 4);
    EXPECT_EQ(e.Marks().Items(1)->Line(), 5);
    EXPECT_TRUE(e.IsBookmark(2));
}

TEST(CodeEditProperties, AtMostSixteenMarksOfALineAreReported)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(3));
    for (int i = 0; i < 20; ++i) {
        auto m = std::make_unique<TCodeEditMark>(&e);
        m->SetLine(2);
        m->SetImageIndex(i);
        e.Marks().Add(std::move(m));
    }
    TCodeEditMarkList::TCodeEditMarks onLine;
    e.Marks().GetMarksForLine(2, onLine);
    for (int i = 0; i < 16; ++i) {
        ASSERT_NE(onLine[static_cast<std::size_t>(i)], nullptr);
        EXPECT_EQ(onLine[static_cast<std::size_t>(i)]->ImageIndex(), i);
    }
    e.Marks().GetMarksForLine(3, onLine);
    EXPECT_EQ(onLine[0], nullptr);
}

TEST(CodeEditProperties, ABookmarkSetAgainElsewhereMoves)
{
    TCommandTestEdit e;
    e.SetText(NumberedLines(12));
    e.SetBookMark(3, 2, 9);
    e.SetBookMark(3, 1, 5);
    ASSERT_EQ(e.Marks().Count(), 1);
    int x = 0, y = 0;
    ASSERT_TRUE(e.GetBookMark(3, x, y));
    EXPECT_EQ(y, 5);
    // Numbers outside 0..9 do nothing.
    e.SetBookMark(10, 1, 2);
    e.SetBookMark(-1, 1, 2);
    EXPECT_EQ(e.Marks().Count(), 1);
}

// ---- Key bindings as differences from the defaults

TEST(CodeEditProperties, DefaultBindingsStoreNoDifference)
{
    TCommandTestEdit e;
    EXPECT_FALSE(e.KeystrokesDifferFromDefaults());
    EXPECT_EQ(e.AddedKeystrokes(), "");
    EXPECT_EQ(e.RemovedKeystrokes(), "");
}

TEST(CodeEditProperties, MovedAndDroppedBindingsAreStoredAndReadBack)
{
    TCommandTestEdit e;
    // Context help from F1 to Ctrl+F1; Ctrl+N no longer inserts a line.
    TCodeEditKeyStrokes& keys = e.Keystrokes();
    keys.Items(keys.FindKey(VK_F1, {})).SetShortCut(ShortCut(VK_F1, {ssCtrl}));
    keys.Delete(keys.FindKey('N', {ssCtrl}));
    ASSERT_TRUE(e.KeystrokesDifferFromDefaults());
    const std::string added = e.AddedKeystrokes();
    const std::string removed = e.RemovedKeystrokes();
    EXPECT_EQ(added, "ecContextHelp 16496 0\n");
    EXPECT_EQ(removed, "ecContextHelp 112 0\necInsertLine 16462 0\n");

    // A fresh editor with the stored differences has the same bindings.
    TCommandTestEdit f;
    f.ReadRemovedKeystrokes(removed);
    f.ReadAddedKeystrokes(added);
    EXPECT_EQ(f.AddedKeystrokes(), added);
    EXPECT_EQ(f.RemovedKeystrokes(), removed);
    EXPECT_EQ(f.Keystrokes().FindKey(VK_F1, {}), -1);
    const int help = f.Keystrokes().FindKey(VK_F1, {ssCtrl});
    ASSERT_GE(help, 0);
    EXPECT_EQ(f.Keystrokes().Items(help).Command(), ecContextHelp);
    EXPECT_EQ(f.Keystrokes().FindKey('N', {ssCtrl}), -1);
}

TEST(CodeEditProperties, ReadingDifferencesThatDoNotFitChangesNothing)
{
    TCommandTestEdit e;
    const std::string before = e.Keystrokes().WriteBindings();
    // A removed binding is deleted only when the editor binds its shortcuts to the same command.
    e.ReadRemovedKeystrokes("ecDeleteLine 16462 0\n");
    EXPECT_EQ(e.Keystrokes().WriteBindings(), before);
    // An added binding whose key the editor uses already: the whole read is refused.
    EXPECT_THROW(e.ReadAddedKeystrokes("ecContextHelp 16496 0\necDeleteLine 16462 0\n"), ECodeKeyError);
    EXPECT_EQ(e.Keystrokes().WriteBindings(), before);
    // A stream that does not read.
    EXPECT_THROW(e.ReadAddedKeystrokes("ecNoSuchCommand 1 0\n"), ECodeKeyError);
    EXPECT_THROW(e.ReadRemovedKeystrokes("ecUndo x\n"), ECodeKeyError);
    EXPECT_EQ(e.Keystrokes().WriteBindings(), before);
}
