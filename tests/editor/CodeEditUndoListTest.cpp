// The undo list: group numbers, group breaks, the saved-state mark, the size limit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/CodeEditTextBuffer.h"

namespace {

// Records one change per call with the text naming it.
void Change(TCodeEditUndoList& list, const std::string& text, uint8_t reason = 0)
{
    list.RecordChange(reason, BufferCoord(1, 1), BufferCoord(2, 1), text, smNormal);
    list.CheckInvariants();
}

std::vector<int> Groups(const TCodeEditUndoList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.ItemCount(); ++i) out.push_back(list.Item(i).GroupNumber);
    return out;
}

std::string Texts(const TCodeEditUndoList& list)
{
    std::string out;
    for (int i = 0; i < list.ItemCount(); ++i) out += list.Item(i).Reason == crGroupBreak ? "|" : list.Item(i).ChangeText;
    return out;
}

} // namespace

TEST(CodeEditUndoList, Defaults)
{
    TCodeEditUndoList list;
    EXPECT_EQ(list.MaxItems(), 1024);
    EXPECT_EQ(list.NextGroupNumber(), 1);
    EXPECT_EQ(list.OpenGroupNumber(), 0);
    EXPECT_EQ(list.GroupDepth(), 0);
    EXPECT_FALSE(list.ItemsDropped());
    EXPECT_FALSE(list.HasItems());
    EXPECT_EQ(list.LastReason(), crNothing);
    EXPECT_EQ(list.Top(), nullptr);
    EXPECT_EQ(list.Pop(), nullptr);
    EXPECT_TRUE(list.SavedStateMark());
    list.CheckInvariants();
}

TEST(CodeEditUndoList, GroupNumbers)
{
    TCodeEditUndoList list;
    Change(list, "a");
    Change(list, "b");
    list.OpenGroup();
    Change(list, "c");
    list.OpenGroup(); // nested groups share the outer number
    Change(list, "d");
    list.CloseGroup();
    EXPECT_EQ(list.GroupDepth(), 1);
    Change(list, "e");
    list.CloseGroup();
    EXPECT_EQ(list.GroupDepth(), 0);
    EXPECT_EQ(list.OpenGroupNumber(), 0);
    Change(list, "f");
    list.CloseGroup(); // nothing open: nothing happens
    list.OpenGroup();
    list.CloseGroup(); // an empty group still uses up its number
    Change(list, "g");
    EXPECT_EQ(Groups(list), (std::vector<int>{1, 2, 3, 3, 3, 4, 6}));
    EXPECT_EQ(list.NextGroupNumber(), 7);

    const TCodeEditUndoItem& item = list.Item(0);
    EXPECT_EQ(item.Reason, 0);
    EXPECT_EQ(item.StartPos, BufferCoord(1, 1));
    EXPECT_EQ(item.EndPos, BufferCoord(2, 1));
    EXPECT_EQ(item.SelectionMode, smNormal);

    // Locked: nothing is recorded, and no number is used.
    list.Lock();
    list.Lock();
    Change(list, "h");
    list.Unlock();
    Change(list, "i");
    list.Unlock();
    list.Unlock(); // not below zero
    EXPECT_EQ(list.LockCount(), 0);
    Change(list, "j");
    EXPECT_EQ(Texts(list), "abcdefgj");
    EXPECT_EQ(list.Top()->GroupNumber, 7);
}

TEST(CodeEditUndoList, ItemAddedEvents)
{
    TCodeEditUndoList list;
    int added = 0;
    list.OnItemAdded = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++added;
    };
    Change(list, "a");
    EXPECT_EQ(added, 1);
    list.InsertGroupBreak(); // a break is not reported
    EXPECT_EQ(added, 1);
    list.OpenGroup();
    Change(list, "b");
    Change(list, "c");
    EXPECT_EQ(added, 3);
    list.CloseGroup(); // the closed group holds the newest item: reported once more
    EXPECT_EQ(added, 4);
    list.OpenGroup();
    list.CloseGroup(); // empty group: the newest item is not of it
    EXPECT_EQ(added, 4);
}

TEST(CodeEditUndoList, GroupBreaks)
{
    TCodeEditUndoList list;
    list.InsertGroupBreak();
    EXPECT_EQ(list.ItemCount(), 1);
    list.InsertGroupBreak();
    EXPECT_EQ(list.ItemCount(), 1);
    Change(list, "a");
    list.InsertGroupBreak();
    list.InsertGroupBreak();
    EXPECT_EQ(Texts(list), "|a|");
    EXPECT_EQ(list.LastReason(), crGroupBreak);
    const TCodeEditUndoItem* top = list.Top();
    EXPECT_EQ(top->StartPos, BufferCoord(0, 0));
    EXPECT_EQ(top->EndPos, BufferCoord(0, 0));
    EXPECT_EQ(top->ChangeText, "");
    EXPECT_EQ(top->SelectionMode, smNormal);
    // A break inside a group belongs to it.
    list.OpenGroup();
    Change(list, "b");
    list.InsertGroupBreak();
    EXPECT_EQ(list.Top()->GroupNumber, list.OpenGroupNumber());
    list.CloseGroup();
    list.CheckInvariants();
}

TEST(CodeEditUndoList, PopHandsOverTheNewestItem)
{
    TCodeEditUndoList list;
    Change(list, "a", 3);
    Change(list, "b", 5);
    EXPECT_EQ(list.LastReason(), 5);
    std::unique_ptr<TCodeEditUndoItem> item = list.Pop();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ChangeText, "b");
    EXPECT_EQ(list.ItemCount(), 1);
    EXPECT_EQ(list.Top()->ChangeText, "a");
    list.Push(std::move(item));
    list.Push(nullptr);
    EXPECT_EQ(Texts(list), "ab");
    list.Clear();
    EXPECT_FALSE(list.HasItems());
    EXPECT_EQ(list.LastReason(), crNothing);
}

TEST(CodeEditUndoList, SavedStateMark)
{
    TCodeEditUndoList list;
    EXPECT_TRUE(list.SavedStateMark());
    Change(list, "a");
    EXPECT_FALSE(list.SavedStateMark());
    list.SetSavedStateMark(true);
    EXPECT_TRUE(list.SavedStateMark());
    EXPECT_EQ(list.SavedGroupNumber(), 1);
    Change(list, "b");
    EXPECT_FALSE(list.SavedStateMark());
    auto b = list.Pop(); // undo back to the saved text
    EXPECT_TRUE(list.SavedStateMark());
    auto a = list.Pop();
    EXPECT_FALSE(list.SavedStateMark());
    list.Push(std::move(a)); // redo
    EXPECT_TRUE(list.SavedStateMark());
    // Writing false only clears a mark that is set.
    list.SetSavedStateMark(false);
    EXPECT_EQ(list.SavedGroupNumber(), -1);
    EXPECT_FALSE(list.SavedStateMark());
    list.SetSavedStateMark(true);
    list.Push(std::move(b));
    list.SetSavedStateMark(false);
    EXPECT_EQ(list.SavedGroupNumber(), 1);
}

TEST(CodeEditUndoList, SavedAfterAGroupBreakIsNotTheEmptyList)
{
    // Type, break, save, undo everything: the text differs from the file again. The break
    // outside a group has number 0 like the empty list; the mark must not take it.
    TCodeEditUndoList list;
    Change(list, "typed");
    list.InsertGroupBreak();
    list.SetSavedStateMark(true);
    EXPECT_TRUE(list.SavedStateMark());
    list.Pop(); // the break
    EXPECT_TRUE(list.SavedStateMark());
    list.Pop(); // the change
    EXPECT_FALSE(list.SavedStateMark());
}

TEST(CodeEditUndoList, MaxItemsZeroDropsEveryItemAtOnce)
{
    // Run under AddressSanitizer: the push reads nothing of the freed item.
    TCodeEditUndoList list;
    int added = 0;
    list.OnItemAdded = [&](TObject*) { ++added; };
    list.SetMaxItems(0);
    Change(list, "a");
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_TRUE(list.ItemsDropped());
    EXPECT_EQ(added, 1);
    list.InsertGroupBreak();
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(added, 1);
    auto item = std::make_unique<TCodeEditUndoItem>();
    item->Reason = 7;
    list.Push(std::move(item));
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(added, 2);
    list.Clear();
    EXPECT_FALSE(list.ItemsDropped());
    list.SetMaxItems(-5);
    EXPECT_EQ(list.MaxItems(), 0);
}

TEST(CodeEditUndoList, TheLimitDropsWholeGroups)
{
    TCodeEditUndoList list;
    list.SetMaxItems(3);
    list.OpenGroup();
    Change(list, "a1");
    Change(list, "a2");
    list.CloseGroup();
    Change(list, "b");
    EXPECT_FALSE(list.ItemsDropped());
    Change(list, "c"); // four items: the whole oldest group goes, not half of it
    EXPECT_EQ(Texts(list), "bc");
    EXPECT_TRUE(list.ItemsDropped());

    list.OpenGroup();
    Change(list, "d1");
    Change(list, "d2"); // b goes
    EXPECT_EQ(Texts(list), "cd1d2");
    list.CloseGroup();

    // Lowering the limit applies at once, by whole groups.
    list.SetMaxItems(2);
    EXPECT_EQ(Texts(list), "d1d2");
    list.SetMaxItems(1);
    EXPECT_EQ(Texts(list), "");
    list.CheckInvariants();
}

TEST(CodeEditUndoList, AGroupLargerThanTheLimitLeavesNoHalf)
{
    TCodeEditUndoList list;
    list.SetMaxItems(3);
    Change(list, "x");
    list.OpenGroup();
    for (int i = 0; i < 5; ++i) Change(list, "g" + std::to_string(i));
    // Neither the group's first items nor its last ones remain: undo cannot restore part of it.
    EXPECT_EQ(Texts(list), "");
    list.InsertGroupBreak();
    EXPECT_EQ(Texts(list), "");
    list.CloseGroup();
    Change(list, "y");
    Change(list, "z");
    EXPECT_EQ(Texts(list), "yz");
    list.CheckInvariants();
}

TEST(CodeEditUndoList, DroppedChangesNeverLookUnmodified)
{
    // Saved with nothing to undo, then more changes than the limit keeps: undoing all that is
    // left does not bring back the saved text, so the mark must stay off.
    TCodeEditUndoList list;
    list.SetSavedStateMark(true);
    list.SetMaxItems(2);
    Change(list, "a");
    Change(list, "b");
    Change(list, "c");
    EXPECT_FALSE(list.SavedStateMark());
    while (list.HasItems()) list.Pop();
    EXPECT_FALSE(list.SavedStateMark());

    TCodeEditUndoList none;
    none.SetSavedStateMark(true);
    none.SetMaxItems(0);
    Change(none, "a");
    EXPECT_FALSE(none.HasItems());
    EXPECT_FALSE(none.SavedStateMark());

    // A later save marks the current state again.
    none.SetSavedStateMark(true);
    EXPECT_TRUE(none.SavedStateMark());
}

TEST(CodeEditUndoList, AssignCopiesEverythingButTheSavedMark)
{
    TCodeEditUndoList source;
    source.SetMaxItems(10);
    Change(source, "a", 1);
    source.OpenGroup();
    source.RecordChange(4, BufferCoord(3, 2), BufferCoord(1, 5), "column", smColumn);
    source.SetSavedStateMark(true);
    source.Lock();
    source.SetRedoing(true);

    TCodeEditUndoList copy;
    copy.Assign(source);
    EXPECT_EQ(Texts(copy), "acolumn");
    EXPECT_EQ(Groups(copy), Groups(source));
    EXPECT_EQ(copy.Item(1).SelectionMode, smColumn);
    EXPECT_EQ(copy.Item(1).StartPos, BufferCoord(3, 2));
    EXPECT_EQ(copy.Item(1).EndPos, BufferCoord(1, 5));
    EXPECT_EQ(copy.Item(1).Reason, 4);
    EXPECT_EQ(copy.MaxItems(), 10);
    EXPECT_EQ(copy.GroupDepth(), 1);
    EXPECT_EQ(copy.OpenGroupNumber(), source.OpenGroupNumber());
    EXPECT_EQ(copy.NextGroupNumber(), source.NextGroupNumber());
    EXPECT_EQ(copy.LockCount(), 1);
    EXPECT_TRUE(copy.Redoing());
    EXPECT_EQ(copy.SavedGroupNumber(), 0);
    // The items are copies.
    source.Pop();
    EXPECT_EQ(copy.ItemCount(), 2);
    copy.CheckInvariants();
}
