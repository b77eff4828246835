// Undo and redo of the editor control: groups and typing runs with eoGroupUndo, group breaks at
// moves and jumps, redo after undo, the saved-state mark, framed paste blocks replayed whole and
// directly (never through the command pipeline), the size limit dropping whole commands, and edit
// scripts undone and redone step by step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"
#include "tests/editor/CodeEditCommandTestHost.h"
#include "tests/editor/EditScript.h"

namespace {

using TLines = std::vector<std::string>;

} // namespace

TEST(CodeEditUndo, TypingIsUndoneAsOneRunWithGroupUndoAndCharacterByCharacterWithout)
{
    TCommandTestEdit e;
    e.SetText({""});
    e.Type("abc");
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{""});
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    EXPECT_FALSE(e.CanUndo());

    e.Option(eoGroupUndo, false);
    e.Type("abc");
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"a"});
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{""});
}

TEST(CodeEditUndo, RunsOfDeletionsAreUndoneTogether)
{
    TCommandTestEdit e;
    e.SetText({"abcdefgh"});
    e.SetCaretXY(BufferCoord(9, 1));
    e.Command(ecDeleteLastChar);
    e.Command(ecDeleteLastChar);
    e.SetCaretXY(BufferCoord(1, 1));
    e.Command(ecDeleteChar);
    e.Command(ecDeleteChar);
    EXPECT_EQ(e.LinesOf(), TLines{"cdef"});
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"abcdef"});
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"abcdefgh"});
    EXPECT_EQ(e.CaretXY(), BufferCoord(9, 1));
}

TEST(CodeEditUndo, AMoveOrAJumpEndsATypingRun)
{
    TCommandTestEdit e;
    e.SetText({"", "xyz"});
    e.Type("ab");
    e.Command(ecLeft);
    e.Type("c");
    EXPECT_EQ(e.LinesOf(), (TLines{"acb", "xyz"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"ab", "xyz"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"", "xyz"}));

    // Typing elsewhere after the caret was put there (a click, a bookmark) is a run of its own.
    e.Type("12");
    e.SetCaretXY(BufferCoord(2, 2));
    e.Type("34");
    EXPECT_EQ(e.LinesOf(), (TLines{"12", "x34yz"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"12", "xyz"}));
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"", "xyz"}));
}

TEST(CodeEditUndo, RunBoundariesSurviveUndoAndRedo)
{
    TCommandTestEdit e;
    e.SetText({""});
    e.Type("ab");
    e.Command(ecLeft);
    e.Type("c");
    e.Undo();
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{""});
    e.Redo();
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
    e.Redo();
    EXPECT_EQ(e.LinesOf(), TLines{"acb"});
    EXPECT_FALSE(e.CanRedo());
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
}

TEST(CodeEditUndo, RedoAfterUndoGivesTheSameTextAndANewEditEndsRedo)
{
    TCommandTestEdit e;
    e.SetText({"first", "second"});
    e.SetCaretXY(BufferCoord(6, 1));
    e.Command(ecLineBreak);
    e.Type("mid");
    const TLines edited = e.LinesOf();
    e.Undo();
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"first", "second"}));
    e.Redo();
    e.Redo();
    EXPECT_EQ(e.LinesOf(), edited);
    e.Undo();
    EXPECT_TRUE(e.CanRedo());
    e.Type("x");
    EXPECT_FALSE(e.CanRedo());
}

TEST(CodeEditUndo, TheSavedStateMark)
{
    TCommandTestEdit e;
    e.SetText({""});
    TCodeStatusChanges seen;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges c) { seen += c; };
    EXPECT_FALSE(e.Modified());
    e.Type("ab");
    EXPECT_TRUE(e.Modified());
    EXPECT_TRUE(seen.Contains(scModified));
    e.SetModified(false); // saved
    EXPECT_FALSE(e.Modified());
    e.Type("c");
    EXPECT_TRUE(e.Modified());
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
    EXPECT_FALSE(e.Modified());
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{""});
    EXPECT_TRUE(e.Modified());
    e.Redo();
    EXPECT_FALSE(e.Modified());
    e.Redo();
    EXPECT_TRUE(e.Modified());
    // Modified set by hand clears the mark: undoing back to it no longer counts as saved.
    e.Undo();
    EXPECT_FALSE(e.Modified());
    e.SetModified(true);
    e.Redo();
    e.Undo();
    EXPECT_TRUE(e.Modified());
}

TEST(CodeEditUndo, ReadOnlyNeitherUndoesNorRedoes)
{
    TCommandTestEdit e;
    e.SetText({""});
    e.Type("ab");
    e.Undo();
    e.SetReadOnly(true);
    EXPECT_FALSE(e.CanUndo());
    EXPECT_FALSE(e.CanRedo());
    e.Redo();
    e.Command(ecRedo);
    EXPECT_EQ(e.LinesOf(), TLines{""});
    e.SetReadOnly(false);
    e.Command(ecRedo);
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
    e.Command(ecUndo);
    EXPECT_EQ(e.LinesOf(), TLines{""});
}

TEST(CodeEditUndo, OneUndoIsOneStatusReportAndOneChangeNotice)
{
    TCommandTestEdit e;
    e.SetText({"abc def", "ghi"});
    e.SetCaretAndSelection(BufferCoord(3, 2), BufferCoord(2, 1), BufferCoord(3, 2));
    e.Command(ecUpperCaseBlock);
    int reports = 0, changes = 0;
    e.OnStatusChange = [&](TObject*, TCodeStatusChanges) { ++reports; };
    e.OnChange = [&](TObject*) { ++changes; };
    e.Undo();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(changes, 1);
    e.Redo();
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(changes, 2);
}

TEST(CodeEditUndo, APasteFrameIsReplayedWholeAndDirectly)
{
    TCommandTestEdit::Clipboard() = {};
    TCommandTestEdit e;
    e.SetText({"ab", "cd"});
    // A column paste that adds lines at the end (line-break records inside the frame).
    e.SetCaretXY(BufferCoord(2, 2));
    e.PasteText("1\r\n2\r\n3", true, smColumn);
    const TLines pasted = {"ab", "c1d", " 2", " 3"};
    EXPECT_EQ(e.LinesOf(), pasted);
    const int records = e.UndoList().ItemCount();
    ASSERT_GE(records, 4);

    int processed = 0, hooks = 0, key = 0;
    e.OnProcessCommand = [&](TObject*, TCodeEditorCommand&, char&, void*) { ++processed; };
    e.Hook([&](TObject*, bool, bool&, TCodeEditorCommand&, char&, void*, void*) { ++hooks; }, &key);
    // Undoing writes nothing into the undo list: it only shrinks, record by record.
    std::vector<int> counts;
    while (e.UndoList().HasItems()) {
        counts.push_back(e.UndoList().ItemCount());
        e.UndoItem();
    }
    for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_EQ(counts[i], counts[i - 1] - 1);
    EXPECT_EQ(e.LinesOf(), (TLines{"ab", "cd"}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(2, 2));
    EXPECT_EQ(e.RedoList().ItemCount(), records);
    // Redo replays the frame in one step, without the command pipeline.
    e.Redo();
    EXPECT_EQ(e.LinesOf(), pasted);
    EXPECT_FALSE(e.CanRedo());
    EXPECT_EQ(e.UndoList().ItemCount(), records);
    EXPECT_EQ(processed, 0);
    EXPECT_EQ(hooks, 0);
    // And undone again in one step.
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"ab", "cd"}));
    EXPECT_FALSE(e.CanUndo());
}

TEST(CodeEditUndo, UndoingTypingInTheVoidRecordsNothingNew)
{
    TCommandTestEdit e;
    e.SetText({"ab"});
    e.SetCaretXY(BufferCoord(6, 1));
    e.Type("x");
    ASSERT_EQ(e.UndoList().ItemCount(), 2); // the blanks and the character
    e.UndoItem();
    EXPECT_EQ(e.UndoList().ItemCount(), 1);
    e.UndoItem();
    EXPECT_EQ(e.UndoList().ItemCount(), 0);
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
    EXPECT_EQ(e.CaretXY(), BufferCoord(6, 1));
    EXPECT_EQ(e.RedoList().ItemCount(), 2);
}

TEST(CodeEditUndo, TheLimitDropsWholeCommands)
{
    TCommandTestEdit e;
    e.SetText({""});
    e.Option(eoGroupUndo, false);
    e.UndoList().SetMaxItems(5);
    e.Type("ab");
    // A case change writes four records in one group.
    e.SetCaretXY(BufferCoord(1, 1));
    e.Command(ecUpperCase);
    EXPECT_EQ(e.LinesOf(), TLines{"AB"});
    EXPECT_EQ(e.UndoList().ItemCount(), 5);
    EXPECT_TRUE(e.UndoList().ItemsDropped());
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"ab"});
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"a"});
    // The first character went at the limit; nothing is half undone.
    EXPECT_FALSE(e.CanUndo());
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"a"});
    // Dropped changes can never look saved again.
    EXPECT_TRUE(e.Modified());
}

TEST(CodeEditUndo, BigBlockCommandsKeepFewRecords)
{
    TCommandTestEdit e;
    TLines lines;
    for (int i = 0; i < 3000; ++i) lines.push_back("line " + std::to_string(i) + "  ");
    e.SetText(lines);
    e.Command(ecSelectAll);
    e.Command(ecBlockIndent);
    EXPECT_EQ(e.Lines().Get(2999), "        line 2999  ");
    EXPECT_LE(e.UndoList().ItemCount(), 2);
    e.Command(ecBlockUnindent);
    e.Undo();
    e.Undo();
    EXPECT_EQ(e.LinesOf(), lines);

    // A paste that trims the trailing blanks of 3000 lines is still one undo step.
    e.Option(eoTrimTrailingSpaces, true);
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    e.SetText({""});
    e.PasteText(text);
    EXPECT_EQ(e.Lines().Get(0), "line 0");
    EXPECT_LE(e.UndoList().ItemCount(), 5);
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{""});
    e.Redo();
    EXPECT_EQ(e.Lines().Get(2999), "line 2999");
}

TEST(CodeEditUndo, RedoOfADropSelectsTheDroppedText)
{
    TCommandTestEdit e;
    e.SetText({"abcdef"});
    e.SetCaretXY(BufferCoord(3, 1));
    // As a drop within the editor records it.
    e.LockUndo();
    e.SetSelText("XY");
    e.UnlockUndo();
    e.AddUndo(TCustomCodeEdit::crDragDropInsert, BufferCoord(3, 1), BufferCoord(5, 1), "", smNormal);
    e.Undo();
    EXPECT_EQ(e.LinesOf(), TLines{"abcdef"});
    e.Redo();
    EXPECT_EQ(e.LinesOf(), TLines{"abXYcdef"});
    EXPECT_EQ(e.SelText(), "XY");
}

TEST(CodeEditUndo, TheWholeTextDeletedComesBack)
{
    TCommandTestEdit e;
    e.SetText({"one", "two"});
    e.LockUndo();
    e.Command(ecSelectAll);
    e.SetSelText("");
    e.UnlockUndo();
    e.AddUndo(TCustomCodeEdit::crDeleteAll, BufferCoord(1, 1), BufferCoord(4, 2), "one\r\ntwo", smNormal);
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"one", "two"}));
    EXPECT_EQ(e.CaretXY(), BufferCoord(1, 1));
    e.Redo();
    EXPECT_EQ(e.LinesOf(), TLines{""});
}

TEST(CodeEditUndo, EditScriptsUndoneAndRedoneStepByStep)
{
    // Many scripts of random commands under random options; each is reproducible by its seed.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        std::string bytes(600, '\0');
        for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
        edit_script::TScript script(bytes);
        script.Trace = std::getenv("VT_TRACE_SEED") && std::atoi(std::getenv("VT_TRACE_SEED")) == static_cast<int>(seed);
        const std::string fault = script.Run();
        EXPECT_EQ(fault, "") << "seed " << seed;
        if (!fault.empty()) break;
    }
}

TEST(CodeEditUndo, ASpanOverManyLinesComesBackInPlaceWithItsMarks)
{
    // As a replace-all records its change: one span over the lines it rewrote.
    TCommandTestEdit e;
    e.SetText({"a=1", "b=1", "c=1", "d=1"});
    e.SetBookMark(0, 1, 2);
    e.SetBookMark(1, 1, 3);
    e.LockUndo();
    for (int i = 0; i < 3; ++i) e.Lines().Put(i, std::string(1, static_cast<char>('a' + i)) + "=22");
    e.UnlockUndo();
    e.AddUndo(TCustomCodeEdit::crInsert, BufferCoord(3, 1), BufferCoord(5, 3), "1\r\nb=1\r\nc=1", smNormal);
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"a=1", "b=1", "c=1", "d=1"}));
    int x, y;
    e.GetBookMark(0, x, y);
    EXPECT_EQ(y, 2);
    e.GetBookMark(1, x, y);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(e.CaretXY(), BufferCoord(3, 1));
    e.Redo();
    EXPECT_EQ(e.LinesOf(), (TLines{"a=22", "b=22", "c=22", "d=1"}));
    e.GetBookMark(1, x, y);
    EXPECT_EQ(y, 3);
    e.Undo();
    EXPECT_EQ(e.LinesOf(), (TLines{"a=1", "b=1", "c=1", "d=1"}));
}

TEST(CodeEditUndo, AColumnBlockEndBeyondTheScrollWidthComesBackWhole)
{
    // Without eoScrollPastEol a column block may end past the scroll width on a short line (a
    // page move keeps the display column of a long line); undo must give back that very block.
    struct Case {
        bool insertMode;
        const char* what;
    } cases[] = {{false, "overwrite"}, {true, "insert"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TCommandTestEdit e(640, 96); // a page of six lines
        e.Option(eoScrollPastEol, false);
        e.Option(eoTabsToSpaces, false);
        e.Option(eoGroupUndo, false);
        e.SetInsertMode(c.insertMode);
        e.SetTabWidth(8);
        // 128 tabs and "abcd": display columns 1..1024 are tabs, the caret after "abcd" at 1029.
        e.SetText({std::string(128, '\t') + "abcd", "x", "y", "z", "e", "f", "g", "h"});
        e.UndoList().Clear();
        e.SetSelectionMode(smColumn);
        e.SetCaretXY(BufferCoord(133, 1));
        ASSERT_EQ(e.DisplayX(), 1029);
        e.Command(ecSelPageDown);
        const TBufferCoord anchor = e.RawBlockBegin(), end = e.RawBlockEnd();
        const std::string selected = e.SelText();
        ASSERT_GT(end.Line, 1);
        ASSERT_EQ(end.Char, 1029);
        ASSERT_TRUE(e.SelAvail());
        const TBufferCoord caret = e.CaretXY();
        const std::vector<std::string> before = e.LinesOf();
        e.Command(ecChar, 'q');
        ASSERT_NE(e.LinesOf(), before);
        e.Undo();
        EXPECT_EQ(e.LinesOf(), before);
        EXPECT_EQ(e.CaretXY(), caret);
        EXPECT_EQ(e.RawBlockBegin(), anchor);
        EXPECT_EQ(e.RawBlockEnd(), end);
        EXPECT_EQ(e.SelText(), selected);
        EXPECT_EQ(e.ActiveSelectionMode(), smColumn);
    }
}
