/*
 * Tests a sparse pointer list, its string variant, and a string grid built on them. Each list
 * operation is tried from the same three-item start under both quantum sizes, with contents read
 * back as ints so gaps show as 0. The grid tests check that reads and empty writes allocate
 * nothing, that an object keeps an emptied cell alive, how row and column views copy and refuse to
 * resize, and how deleting and moving shift cells. The last two tests show the grid in an active
 * window, so editor and focus behaviour are real.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "entry/MvGrids.h"
#include "tests/grid/GridTestUtil.h"

namespace {

// Reads every index below Count, including unwritten gaps, which come back as null and therefore
// appear as 0.
std::vector<int> Items(const TSparseList& l)
{
    std::vector<int> out;
    for (int i = 0; i < l.Count(); ++i)
        out.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(l.Get(i))));
    return out;
}

// Packs an int into a pointer value so list contents can be compared as plain numbers; P(0) is the
// same as nullptr.
void* P(int v) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(v)); }

} // namespace

TEST(SparseList, Operations)
{
    struct Case {
        const char* what;
        std::function<void(TSparseList&)> op;
        std::vector<int> expected;
    };
    // Every case starts from [1, 2, 3].
    const Case cases[] = {
        {"put nil on the last shortens", [](TSparseList& l) { l.Put(2, nullptr); }, {1, 2}},
        {"put beyond the end", [](TSparseList& l) { l.Put(5, P(9)); }, {1, 2, 3, 0, 0, 9}},
        {"insert in the middle", [](TSparseList& l) { l.Insert(1, P(7)); }, {1, 7, 2, 3}},
        {"insert beyond the end", [](TSparseList& l) { l.Insert(5, P(7)); }, {1, 2, 3, 0, 0, 7}},
        {"delete", [](TSparseList& l) { l.Delete(0); }, {2, 3}},
        {"delete outside is ignored", [](TSparseList& l) { l.Delete(7); }, {1, 2, 3}},
        {"exchange", [](TSparseList& l) { l.Exchange(0, 2); }, {3, 2, 1}},
        {"move forward", [](TSparseList& l) { l.Move(0, 2); }, {2, 3, 1}},
        {"move back", [](TSparseList& l) { l.Move(2, 0); }, {3, 1, 2}},
        {"clear", [](TSparseList& l) { l.Clear(); }, {}},
    };
    for (const auto& c : cases) {
        // Running each case under both quanta means a result cannot depend on where section
        // boundaries fall.
        for (MvSparseQuantum q : {MvSparseQuantum::Small, MvSparseQuantum::Large}) {
            TSparseList l(q);
            // Writing 1, 2 and 3 at indexes 0 to 2 gives a Count of 3 before the case runs.
            l.Put(0, P(1));
            l.Put(1, P(2));
            l.Put(2, P(3));
            c.op(l);
            EXPECT_EQ(Items(l), c.expected) << c.what;
        }
    }
}

TEST(SparseList, NegativeIndexIsAnError)
{
    TSparseList l(MvSparseQuantum::Small);
    struct Case {
        std::function<void()> op;
    };
    // Each lambda captures the same empty list; only the start of the message is checked, since
    // each case uses a different negative index.
    const Case cases[] = {{[&] { l.Get(-1); }}, {[&] { l.Put(-1, P(1)); }}, {[&] { l.Insert(-3, P(1)); }}};
    for (const auto& c : cases) {
        try {
            c.op();
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("List index out of bounds (-"));
        }
    }
    // Pins the full message text for one known index.
    try {
        l.Get(-1);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
}

TEST(SparseList, ReadsAllocateNothingAndSectionsFollowWrites)
{
    TSparsePointerArray a(MvSparseQuantum::Small);
    EXPECT_EQ(a.Get(100000), nullptr);
    // A read far past anything written returns null and creates no section, and writing null into
    // an empty slot creates none either.
    EXPECT_EQ(a.SectionCount(), 0);
    a.Put(100000, nullptr);
    EXPECT_EQ(a.SectionCount(), 0);
    a.Put(17, P(1));
    a.Put(18, P(2));
    // Indexes 17 and 18 fall in one Small section.
    EXPECT_EQ(a.SectionCount(), 1);
    EXPECT_EQ(a.HighBound(), 18);
    a.Put(18, nullptr);
    // Clearing the top entry lowers HighBound to the next non-null index.
    EXPECT_EQ(a.HighBound(), 17);
    std::vector<int> seen;
    a.Put(3, P(5));
    // Only non-null entries are visited, in ascending order, so the cleared 18 is skipped and 3
    // comes before 17.
    a.ForAll([&](int i, void*) {
        seen.push_back(i);
        return 0;
    });
    EXPECT_EQ(seen, (std::vector<int>{3, 17}));
    // The walk stops at a non-zero answer and passes it on.
    EXPECT_EQ(a.ForAll([](int i, void*) { return i == 3 ? 42 : 0; }), 42);
}

TEST(StringSparseList, RecordsAndStream)
{
    TStringSparseList l(MvSparseQuantum::Small);
    int changes = 0;
    l.OnChange = [&] { ++changes; };
    QObject obj;
    l.Put(4, "four");
    // Text and object at one index share a single record, which lives while either of them is set.
    l.PutObject(6, &obj);
    EXPECT_EQ(l.Get(6), "");
    EXPECT_EQ(l.GetObject(6), &obj);
    EXPECT_EQ(l.RecordCount(), 2);
    l.Put(6, ""); // the object keeps the record
    EXPECT_EQ(l.RecordCount(), 2);
    l.PutObject(6, nullptr); // now nothing is left in it
    EXPECT_EQ(l.RecordCount(), 1);
    l.Put(1, "one");
    // Inserting at 0 shifts every later entry up by one: "one" moves from 1 to 2 and "four" from 4
    // to 5.
    l.Insert(0, "zero");
    EXPECT_EQ(l.Get(2), "one");
    EXPECT_EQ(l.Get(5), "four");
    EXPECT_GT(changes, 4);

    TStringSparseList copy(MvSparseQuantum::Large);
    // The stream written by a Small list reads back into a Large one, so the format does not carry
    // the quantum.
    copy.ReadList(l.WriteList());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(copy.Get(i), l.Get(i)) << i;
    EXPECT_THROW(copy.ReadList(QByteArray("x")), EListError);
}

TEST(StringGrid, NeverWrittenCellsCostNothing)
{
    MvStringGrid g;
    // Five million addressable cells must cost nothing until one is written.
    g.SetRowCount(100000);
    g.SetColCount(50);
    EXPECT_EQ(g.GetCells(40, 99999), "");
    EXPECT_EQ(g.Objects(3, 5000), nullptr);
    EXPECT_EQ(g.AllocatedRowCount(), 0);
    EXPECT_EQ(g.AllocatedCellCount(), 0);
    g.SetCells(40, 99999, "x");
    EXPECT_EQ(g.AllocatedCellCount(), 1);
    g.SetCells(40, 99999, ""); // an empty cell without an object frees its record
    EXPECT_EQ(g.AllocatedCellCount(), 0);
    EXPECT_EQ(g.GetCells(40, 99999), "");
    g.SetCells(2, 2, ""); // writing nothing stores nothing
    // The count stays at one, so writing an empty string at (2, 2) adds no row.
    EXPECT_EQ(g.AllocatedRowCount(), 1);
}

TEST(StringGrid, CellsAndObjects)
{
    MvStringGrid g;
    QObject o;
    g.SetObjects(2, 3, &o);
    g.SetCells(2, 3, "a");
    EXPECT_EQ(g.Objects(2, 3), &o);
    g.SetCells(2, 3, "");
    EXPECT_EQ(g.Objects(2, 3), &o); // the object keeps the cell
    EXPECT_EQ(g.AllocatedCellCount(), 1);
}

TEST(StringGrid, RowAndColumnViews)
{
    MvStringGrid g;
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString("v%1").arg(i);
    g.SetCells(0, 2, "keep");
    // The grid has five columns here, so only v0 to v4 are kept.
    g.Rows(1).Assign(ten); // only the first ColCount items fit
    EXPECT_EQ(g.Rows(1).Count(), 5);
    EXPECT_EQ(g.GetCells(4, 1), "v4");
    EXPECT_EQ(g.Rows(1).ToStringList(), ten.mid(0, 5));
    g.Cols(0).Assign(QStringList{"a", "b"}); // cells beyond the source keep their text
    EXPECT_EQ(g.GetCells(0, 1), "b");
    EXPECT_EQ(g.GetCells(0, 2), "keep");
    EXPECT_EQ(g.Cols(0).Count(), 5);

    // Add fills the first empty cell of the row and returns its column, or -1 when the row has no
    // empty cell left.
    EXPECT_EQ(g.Rows(3).Add("x"), 0);
    EXPECT_EQ(g.Rows(3).Add("y"), 1);
    EXPECT_EQ(g.Rows(1).Add("z"), -1); // full
    g.Rows(1).Clear();
    EXPECT_EQ(g.GetCells(2, 1), "");

    // Views have the grid's fixed size, so inserting into them or deleting from them throws.
    for (auto op : {std::function<void()>([&] { g.Rows(1).Insert(0, "a"); }),
                    std::function<void()>([&] { g.Cols(1).Delete(0); })}) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGridOperation& e) {
            EXPECT_STREQ(e.what(), "Cannot insert or delete rows from grid");
        }
    }
}

TEST(StringGrid, DeleteAndMoveRowsAndColumns)
{
    MvStringGrid g;
    g.SetRowCount(3);
    for (int r = 0; r < 3; ++r)
        g.SetCells(1, r, QString("r%1").arg(r));
    // With the current row deleted and only two rows left, Row falls back to the new last row.
    g.SetRow(2);
    g.DeleteRow(2);
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.GetCells(1, 1), "r1");

    MvStringGrid h;
    for (int r = 0; r < 5; ++r)
        h.SetCells(1, r, QString("r%1").arg(r));
    // Deleting row 1 of 5 moves rows 2 to 4 up one place.
    h.DeleteRow(1);
    EXPECT_EQ(h.RowCount(), 4);
    EXPECT_EQ(h.GetCells(1, 1), "r2");
    EXPECT_EQ(h.GetCells(1, 3), "r4");
    // A row that fell off does not come back when the grid grows again.
    h.SetRowCount(5);
    EXPECT_EQ(h.GetCells(1, 4), "");

    MvStringGrid c;
    for (int col = 0; col < 5; ++col)
        c.SetCells(col, 2, QString("c%1").arg(col));
    c.DeleteColumn(0);
    EXPECT_EQ(c.GetCells(0, 2), "c1");
    EXPECT_EQ(c.GetCells(3, 2), "c4");
    c.SetColCount(5);
    EXPECT_EQ(c.GetCells(4, 2), "");
    c.MoveRow(2, 0);
    EXPECT_EQ(c.GetCells(0, 0), "c1");
}

TEST(StringGrid, ProgramWriteReloadsTheOpenEditorButTypingDoesNot)
{
    QWidget w;
    auto* g = new MvStringGrid(&w);
    g->resize(400, 200);
    g->SetCells(1, 1, "old");
    gridtest::ShowActive(w);
    g->setFocus();
    // The editor starts on the current cell, which the test expects to be (1, 1).
    QTest::keyClick(g, Qt::Key_Return); // opens the editor on the current cell
    MvInplaceEdit* ed = g->InplaceEditor();
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(ed->text(), "old");
    // Each keystroke writes straight through to the cell, and the editor is not reloaded from it.
    QTest::keyClicks(ed, "ab");
    EXPECT_EQ(g->GetCells(1, 1), "ab");
    EXPECT_EQ(ed->text(), "ab");
    g->SetCells(1, 1, "new");
    EXPECT_EQ(ed->text(), "new");
}

TEST(StringGrid, SelectedCellsShowNormalColoursWithoutFocus)
{
    QWidget w;
    auto* g = new MvStringGrid(&w);
    g->resize(400, 200);
    // Turning editing off keeps an in-place editor from covering the cells that are sampled.
    g->SetOptions(g->Options() & ~MvGridOptions(xgoEditing));
    gridtest::ShowActive(w);
    g->clearFocus();
    QApplication::processEvents();
    g->SetSelection({1, 1, 2, 2});
    const QImage img = g->viewport()->grab().toImage();
    // (1, 2) lies inside the selection {1, 1, 2, 2} but is not the current cell. Without focus it
    // must paint in the grid's own Color, and with focus in the active Highlight colour.
    const QPoint p = g->CellRect(1, 2).center(); // selected, not the current cell
    EXPECT_EQ(img.pixelColor(p), g->Color());
    g->setFocus();
    QApplication::processEvents();
    const QImage focused = g->viewport()->grab().toImage();
    EXPECT_EQ(focused.pixelColor(p), g->palette().color(QPalette::Active, QPalette::Highlight));
}
