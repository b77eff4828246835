// The editor widget and its input, driven with QTest: clicks at the nearest character boundary,
// Shift+click, double-click words, auto-scroll, drag-move and Ctrl+drag-copy within one editor and
// between two, dropped files, typing (8-bit characters only), keys taken before window shortcuts,
// Tab and Enter in a dialog, input-method text, focus, and the system clipboard with the
// selection-mode block.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QUrl>

#include "editor/CodeEditView.h"
#include "platform/Seams.h"
#include "tests/editor/EditTestUtil.h"

namespace {

// An editor whose dialog-key wishes a test may set.
class TKeyEdit : public TCodeEdit {
public:
    using TCodeEdit::TCodeEdit;
    using TCustomCodeEdit::FWantReturns;
    using TCustomCodeEdit::FWantTabs;
};

// Viewport pixel at the left edge of display cell (column, row), plus Dx, at mid height.
QPoint Cell(const TCodeEdit& e, int column, int row, int dx = 0)
{
    // RowColumnToPixels gives the cell's top-left in viewport pixels; half a line height down puts
    // the point mid-row, so it cannot be taken for a neighbouring row.
    const QPoint p = e.RowColumnToPixels(DisplayCoord(column, row));
    return QPoint(p.x() + dx, p.y() + e.LineHeight() / 2);
}

void Show(QWidget& w)
{
    // Waits until the window is exposed and active, so keys and focus checks act on a live window;
    // an ASSERT failure here ends only this helper, not the calling test.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Keys typing these characters (QTest's own helper knows ASCII only).
void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // The key code is the character's upper-case code point (é gives Qt::Key 0xC9); the event
        // text carries the character itself, which is what gets typed.
        const auto key = static_cast<Qt::Key>(c.toUpper().unicode());
        // A press and a release per character, like a real keystroke.
        QTest::sendKeyEvent(QTest::Press, w, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(c), Qt::NoModifier);
    }
}

// A drag that, instead of the platform's, enters Target at a point with some keys held and
// drops there.
struct TDropPlan {
    // Runs counts executor calls, Accepted records whether the target took the enter event, and
    // Shown the action it chose on the move.
    TCodeEdit* Target = nullptr;
    QPoint At;
    Qt::KeyboardModifiers Keys;
    int Runs = 0;
    bool Accepted = false;
    Qt::DropAction Shown = Qt::IgnoreAction;
};

void PlanDrops(TDropPlan& plan)
{
    // Replaces the editors' drag executor for every editor and captures plan by reference, so the
    // plan must outlive each drag it serves.
    TCodeEdit::SetDragExecutor([&plan](TCodeEdit&, std::unique_ptr<QMimeData> data) {
        ++plan.Runs;
        QWidget* vp = plan.Target->viewport();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // Enter, move and drop go to the target's viewport in that order, all carrying plan.Keys
        // as modifiers.
        QDragEnterEvent enter(plan.At, actions, data.get(), Qt::LeftButton, plan.Keys);
        QApplication::sendEvent(vp, &enter);
        plan.Accepted = enter.isAccepted();
        // A refused enter ends the drag with IgnoreAction; no move or drop is sent.
        if (!plan.Accepted) return Qt::IgnoreAction;
        QDragMoveEvent move(plan.At, actions, data.get(), Qt::LeftButton, plan.Keys);
        QApplication::sendEvent(vp, &move);
        // The action the target picked on the move, from the modifiers and the drag's source.
        plan.Shown = move.dropAction();
        QDropEvent drop(QPointF(plan.At), actions, data.get(), Qt::LeftButton, plan.Keys);
        QApplication::sendEvent(vp, &drop);
        // The drop's action, or IgnoreAction if it was refused, is what the editor that began the
        // drag gets back.
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    });
}

// Presses on the selection at From, moves away by more than the drag distance (which starts the
// planned drag) and releases.
void DragSelection(TCodeEdit& e, QPoint from)
{
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // Moving startDragDistance + 2 pixels to the right exceeds the drag distance and starts the
    // planned drag.
    QTest::mouseMove(e.viewport(), from + QPoint(QApplication::startDragDistance() + 2, 0));
    // The release comes at the moved-to point, after the drag has run.
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(QApplication::startDragDistance() + 2, 0));
}

} // namespace

// ---- Mouse

TEST(CodeEditInputView, AClickPlacesTheCaretAtTheNearestCharacterBoundary)
{
    TCodeEdit e;
    e.resize(400, 200);
    e.Lines().Assign(std::vector<std::string>{"abcdef", "xy"});
    Show(e);
    // Above 3 so that offsets of 1 and w - 1 fall into different halves of a cell.
    const int w = e.CharWidth();
    ASSERT_GT(w, 3);
    const struct {
        int Column, Row, Dx;
        TBufferCoord Caret;
    } cases[] = {
        {3, 1, 1, {3, 1}},     // left part of c
        {3, 1, w - 1, {4, 1}}, // right part of c
        {1, 2, w - 1, {2, 2}},
        {2, 2, 1, {2, 2}},
    };
    // Offset 1 lies in a character's left half, so the caret goes before it; w - 1 lies in the
    // right half, so after it: 'c' at column 3 gives 3 or 4, 'x' at column 1 plus w - 1 gives 2.
    for (const auto& c : cases) {
        QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(e, c.Column, c.Row, c.Dx));
        EXPECT_EQ(e.CaretXY(), c.Caret) << c.Column << "," << c.Row << " +" << c.Dx;
    }
    EXPECT_TRUE(e.hasFocus()) << "a click takes the focus";
}

TEST(CodeEditInputView, ShiftClickExtendsTheSelection)
{
    TCodeEdit e;
    e.resize(400, 200);
    e.Lines().Assign(std::vector<std::string>{"first line", "second line", "third line"});
    Show(e);
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(e, 3, 1));
    // The plain click set the anchor at (3,1); Shift+click extends from there to (5,3).
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::ShiftModifier, Cell(e, 5, 3));
    EXPECT_EQ(e.BlockBegin(), BufferCoord(3, 1));
    EXPECT_EQ(e.BlockEnd(), BufferCoord(5, 3));
    EXPECT_EQ(e.SelText(), "rst line\r\nsecond line\r\nthir");
    QTest::mouseClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, Cell(e, 2, 2));
    // A plain click drops the selection.
    EXPECT_FALSE(e.SelAvail());
}

TEST(CodeEditInputView, DoubleClickSelectsAWord)
{
    TCodeEdit e;
    e.resize(400, 200);
    e.Lines().Assign(std::vector<std::string>{"Size=3/8 tube", "key=value"});
    Show(e);
    // Column 6 of "key=value" is 'v'; offset 1 keeps the point inside it.
    const QPoint p = Cell(e, 6, 2, 1); // on the v of value
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    // A press and release, then the double-click and its release, in the order a real double-click
    // arrives.
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, p);
    // '=' bounds the word, so only "value" is selected.
    EXPECT_EQ(e.SelText(), "value");
    const QPoint q = Cell(e, 2, 1, 1);
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, q);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, q);
    QTest::mouseDClick(e.viewport(), Qt::LeftButton, Qt::NoModifier, q);
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, q);
    EXPECT_EQ(e.SelText(), "Size");
}

TEST(CodeEditInputView, DraggingPastTheBottomScrollsOnTheTimer)
{
    TCodeEdit e;
    // A short window, so only a few of the 200 lines are visible.
    e.resize(300, 160);
    std::vector<std::string> lines;
    for (int i = 1; i <= 200; ++i) lines.push_back("line " + std::to_string(i));
    e.Lines().Assign(lines);
    Show(e);
    const QPoint start = Cell(e, 1, 2);
    QTest::mousePress(e.viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Two line heights below the viewport's bottom while the button is held.
    QTest::mouseMove(e.viewport(), QPoint(start.x(), e.viewport()->height() + 2 * e.LineHeight()));
    // No further moves are sent, so only the scroll timer can advance TopLine past 3 within 5
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&e] { return e.TopLine() > 3; }, 5000)) << e.TopLine();
    QTest::mouseRelease(e.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(start.x(), e.viewport()->height() + 10));
    const int top = e.TopLine();
    EXPECT_EQ(e.BlockBegin(), BufferCoord(1, 2));
    // The selection's end moved down with the scrolled text, beyond the top line.
    EXPECT_GT(e.BlockEnd().Line, top) << "the selection follows the scrolled text";
    // 350 ms without a change in TopLine show the timer stopped.
    QTest::qWait(350);
    EXPECT_EQ(e.TopLine(), top) << "the release stops the timer";
}

TEST(CodeEditInputView, ThePointerIsAnArrowOverTheSelection)
{
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{"abcdef"});
    Show(e);
    e.SetBlockBegin(BufferCoord(2, 1));
    e.SetBlockEnd(BufferCoord(5, 1));
    auto moveTo = [&](QPoint p) {
        // A move with no button down, sent straight to the viewport.
        QMouseEvent ev(QEvent::MouseMove, p, e.viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &ev);
        return e.viewport()->cursor().shape();
    };
    // Column 3 lies inside the selection from 2 to 5, column 6 outside it.
    EXPECT_EQ(moveTo(Cell(e, 3, 1, 1)), Qt::ArrowCursor);
    EXPECT_EQ(moveTo(Cell(e, 6, 1, 1)), Qt::IBeamCursor);
}

// ---- Drag and drop

TEST(CodeEditInputView, DragMoveAndCtrlDragCopyWithinOneEditor)
{
    TCodeEdit e;
    e.resize(400, 200);
    e.Lines().Assign(std::vector<std::string>{"abcdef", "ghijkl"});
    Show(e);
    TDropPlan plan;
    PlanDrops(plan);
    plan.Target = &e;

    // The selection over two lines, moved to a point on its last line.
    e.SetBlockBegin(BufferCoord(3, 1));
    e.SetBlockEnd(BufferCoord(3, 2));
    // Column 5 of "ghijkl" is before 'k'; after the move removes the selection, the same point
    // lies after "abij", giving "abijcdef" and "ghkl".
    plan.At = Cell(e, 5, 2);
    // The press lands inside the selection, on 'd'.
    DragSelection(e, Cell(e, 4, 1, 1));
    EXPECT_EQ(plan.Runs, 1);
    EXPECT_TRUE(plan.Accepted);
    EXPECT_EQ(plan.Shown, Qt::MoveAction);
    EXPECT_EQ(LinesOf(e), (std::vector<std::string>{"abijcdef", "ghkl"}));
    EXPECT_EQ(e.SelText(), "cdef\r\ngh") << "the dropped text is selected";

    // Ctrl: a copy, here at the selection's own end.
    e.Lines().Assign(std::vector<std::string>{"abcdef"});
    // Columns 2 to 4 select "bc".
    e.SetBlockBegin(BufferCoord(2, 1));
    e.SetBlockEnd(BufferCoord(4, 1));
    // Dropping at the selection's end copies "bc" after itself: "abc" + "bc" + "def".
    plan.At = Cell(e, 4, 1);
    plan.Keys = Qt::ControlModifier;
    DragSelection(e, Cell(e, 2, 1, 1));
    EXPECT_EQ(plan.Shown, Qt::CopyAction);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"abcbcdef"});

    // Ctrl+Z takes the copy back in one step.
    e.setFocus();
    // One Ctrl+Z reverses the whole copy.
    QTest::keyClick(&e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"abcdef"});
}

TEST(CodeEditInputView, DragBetweenTwoEditorsCopiesAndWithShiftMoves)
{
    QWidget window;
    auto* left = new TCodeEdit(&window);
    auto* right = new TCodeEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(left);
    layout->addWidget(right);
    window.resize(800, 200);
    Show(window);
    TDropPlan plan;
    PlanDrops(plan);
    plan.Target = right;
    // The same drag twice: once without modifiers, once with Shift.
    for (bool shift : {false, true}) {
        left->Lines().Assign(std::vector<std::string>{"[Tube set 1]", "OD=1/4"});
        right->Lines().Assign(std::vector<std::string>{"[Other]", ""});
        left->SetBlockBegin(BufferCoord(1, 2));
        left->SetBlockEnd(BufferCoord(7, 2));
        // The drop lands on the empty second line of the right editor.
        plan.At = Cell(*right, 1, 2);
        plan.Keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        DragSelection(*left, Cell(*left, 2, 2, 1));
        // Between two editors the plain drag copies and Shift turns it into a move.
        EXPECT_EQ(plan.Shown, shift ? Qt::MoveAction : Qt::CopyAction);
        EXPECT_EQ(LinesOf(*right), (std::vector<std::string>{"[Other]", "OD=1/4"}));
        // Only the move removes the text from the left editor, leaving its second line empty.
        EXPECT_EQ(LinesOf(*left), shift ? (std::vector<std::string>{"[Tube set 1]", ""})
                                        : (std::vector<std::string>{"[Tube set 1]", "OD=1/4"}));
    }
    // A read-only editor takes no drop.
    right->SetReadOnly(true);
    // Selects "[Tub" in the left editor.
    left->SetBlockBegin(BufferCoord(1, 1));
    left->SetBlockEnd(BufferCoord(5, 1));
    plan.Keys = Qt::NoModifier;
    DragSelection(*left, Cell(*left, 2, 1, 1));
    // The read-only editor refuses the enter event, so no move or drop follows.
    EXPECT_FALSE(plan.Accepted);
    // The right editor still has the text left by the last loop pass.
    EXPECT_EQ(LinesOf(*right), (std::vector<std::string>{"[Other]", "OD=1/4"}));
}

TEST(CodeEditInputView, APlatformDragThatEndsAtOnceLeavesTheTextAlone)
{
    // The platform's own drag (no planned one): a headless platform ends it at once.
    TCodeEdit::SetDragExecutor(nullptr);
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{"abcdef"});
    Show(e);
    e.SetBlockBegin(BufferCoord(2, 1));
    e.SetBlockEnd(BufferCoord(5, 1));
    // With no executor the platform's own drag runs and, on a headless platform, ends at once.
    DragSelection(e, Cell(e, 3, 1, 1));
    // The editor has left its drag state and released the mouse.
    EXPECT_FALSE(e.Dragging());
    EXPECT_FALSE(e.MouseCapture());
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"abcdef"});
    // The selection "bcd" from columns 2 to 4 stays as it was.
    EXPECT_EQ(e.SelText(), "bcd");
}

TEST(CodeEditInputView, TextDraggedFromAnotherProgramIsNotTaken)
{
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{"abc"});
    Show(e);
    QMimeData data;
    data.setText("from elsewhere");
    // Plain text without the editor's own data is refused on entry.
    QDragEnterEvent enter(Cell(e, 2, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(CodeEditInputView, DroppedFilesReachTheEventWhenTheEditorTakesFiles)
{
    TCodeEdit e;
    e.resize(300, 160);
    Show(e);
    std::vector<std::string> got;
    // Receives the local file paths of the drop.
    e.OnDropFiles = [&](TObject*, int, int, const std::vector<std::string>& files) { got = files; };
    // A path of over 300 characters, to show a long name is passed on whole.
    const std::string longName = "/tmp/" + std::string(300, 'd') + "/Tubes.ini";
    QMimeData data;
    // Two local files, one with a space, and a remote URL.
    data.setUrls({QUrl::fromLocalFile("/tmp/a b.ini"), QUrl::fromLocalFile(QString::fromStdString(longName)),
                  QUrl("https://example.invalid/x.ini")});
    const QPoint at = Cell(e, 2, 1);
    auto drop = [&] {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &enter);
        // A refused enter means no drop, and false is returned.
        if (!enter.isAccepted()) return false;
        QDropEvent ev(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.viewport(), &ev);
        return true;
    };
    SetOption(e, eoDropFiles, false);
    // With the option off, the enter event is refused.
    EXPECT_FALSE(drop()) << "files are taken only with eoDropFiles";
    SetOption(e, eoDropFiles, true);
    EXPECT_TRUE(drop());
    // The remote URL is left out, leaving the two local files in their order.
    ASSERT_EQ(got.size(), 2u) << "only local files";
    EXPECT_EQ(got[0], "/tmp/a b.ini");
    EXPECT_EQ(got[1], longName);
}

// ---- Keyboard

TEST(CodeEditInputView, TypedCharactersMustFitTheEightBitText)
{
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{""});
    Show(e);
    e.setFocus();
    // ASCII text that QTest can type itself.
    QTest::keyClicks(&e, "ab 1/4");
    // U+00E9 and U+00B0 are Latin-1 characters and are stored as the single bytes 0xE9 and 0xB0.
    TypeText(&e, QString::fromUtf8("\xC3\xA9\xC2\xB0")); // é and the degree sign
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"ab 1/4\xE9\xB0"});
    const int beeps = platform::BeepCount();
    // A character beyond Latin-1 beeps once and is not inserted.
    TypeText(&e, QString::fromUtf8("\xCE\xA9")); // Ω has no 8-bit code
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"ab 1/4\xE9\xB0"});
    // Keys of the table: Backspace, Home, Enter.
    QTest::keyClick(&e, Qt::Key_Backspace);
    // Backspace removed the degree sign; Home moves to column 1, so Enter splits off an empty line
    // above the text.
    QTest::keyClick(&e, Qt::Key_Home);
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_EQ(LinesOf(e), (std::vector<std::string>{"", "ab 1/4\xE9"}));
}

TEST(CodeEditInputView, KeysOfTheTableAreTakenBeforeWindowShortcuts)
{
    QWidget window;
    auto* e = new TCodeEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(e);
    e->Lines().Assign(std::vector<std::string>{"one", "two"});
    int selectAllShortcut = 0, quitShortcut = 0;
    // A window shortcut on Ctrl+A, a key the editor's table also binds.
    auto* a = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), &window);
    QObject::connect(a, &QShortcut::activated, [&] { ++selectAllShortcut; });
    auto* q = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), &window);
    QObject::connect(q, &QShortcut::activated, [&] { ++quitShortcut; });
    Show(window);
    e->setFocus();
    ASSERT_TRUE(e->hasFocus());
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // The editor took Ctrl+A before the window's shortcut could see it.
    EXPECT_EQ(selectAllShortcut, 0);
    EXPECT_EQ(e->SelText(), "one\r\ntwo") << "the editor selected all";
    QTest::keyClick(e, Qt::Key_Q, Qt::ControlModifier);
    // Ctrl+Q has no entry in the editor's table, so the window's shortcut gets it and the text is
    // unchanged.
    EXPECT_EQ(quitShortcut, 1) << "a key the editor does not bind stays the window's";
    EXPECT_EQ(LinesOf(*e), (std::vector<std::string>{"one", "two"}));
}

TEST(CodeEditInputView, TabEnterAndEscapeInADialog)
{
    QDialog dialog;
    auto* e = new TKeyEdit(&dialog);
    auto* other = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setDefault(true);
    int okClicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++okClicks; });
    auto* layout = new QHBoxLayout(&dialog);
    layout->addWidget(e);
    layout->addWidget(other);
    layout->addWidget(ok);
    e->Lines().Assign(std::vector<std::string>{"ab"});
    e->SetCaretXY(BufferCoord(2, 1));
    // With both options off, Tab inserts a real tab character.
    SetOption(*e, eoTabsToSpaces, false);
    SetOption(*e, eoSmartTabs, false);
    Show(dialog);
    e->setFocus();

    // Without WantTabs, Tab moves the focus on.
    e->FWantTabs = false;
    // Tab moves the focus on and inserts nothing.
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(LinesOf(*e), std::vector<std::string>{"ab"});
    EXPECT_FALSE(e->hasFocus());
    e->setFocus();
    e->FWantTabs = true;
    QTest::keyClick(e, Qt::Key_Tab);
    // The caret was at column 2, so the tab goes between 'a' and 'b'.
    EXPECT_EQ(LinesOf(*e), std::vector<std::string>{"a\tb"});
    EXPECT_TRUE(e->hasFocus());
    // Ctrl+Tab moves the focus on all the same, Ctrl+Shift+Tab back.
    QTest::keyClick(e, Qt::Key_Tab, Qt::ControlModifier);
    // Ctrl+Tab moves to the next widget in the focus chain, the line edit.
    EXPECT_TRUE(other->hasFocus());
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Going back from the editor wraps round to the OK button, the last widget in the chain.
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_EQ(LinesOf(*e), std::vector<std::string>{"a\tb"});
    e->setFocus();

    // Without WantReturns, Enter is the dialog's (its default button).
    e->FWantReturns = false;
    // The dialog gives Enter to its default button.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(LinesOf(*e), std::vector<std::string>{"a\tb"});
    e->FWantReturns = true;
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(okClicks, 1);
    // The editor took Enter and split the line.
    EXPECT_EQ(e->Lines().Count(), 2);

    // Nor does a window shortcut on Enter fire while the editor wants returns.
    int enterShortcut = 0;
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), &dialog);
    QObject::connect(enter, &QShortcut::activated, [&] { ++enterShortcut; });
    // The editor takes Enter before the shortcut and adds a third line.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(enterShortcut, 0);
    EXPECT_EQ(e->Lines().Count(), 3);
    e->FWantReturns = false;
    QTest::keyClick(e, Qt::Key_Return);
    // With FWantReturns off, the window's shortcut gets Enter and the editor adds no line.
    EXPECT_EQ(enterShortcut, 1);
    EXPECT_EQ(e->Lines().Count(), 3);

    // A key the editor has no use for goes on: Escape closes the dialog.
    QTest::keyClick(e, Qt::Key_Escape);
    // Escape closes the dialog, so it is no longer visible.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(CodeEditInputView, InputMethodTextIsInsertedWhenItFits)
{
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{"[]"});
    Show(e);
    e.setFocus();
    e.SetCaretXY(BufferCoord(2, 1));
    // Pre-edit text only, with nothing committed.
    QInputMethodEvent preedit(QStringLiteral("ka"), {});
    QApplication::sendEvent(&e, &preedit);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[]"}) << "a composition in progress is not text yet";
    QInputMethodEvent commit;
    // The commit "café" is stored with é as the byte 0xE9.
    commit.setCommitString(QString::fromUtf8("caf\xC3\xA9"));
    QApplication::sendEvent(&e, &commit);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[caf\xE9]"});
    // The next key is typed at once (nothing repeats the result).
    QTest::keyClicks(&e, "!");
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[caf\xE9!]"});
    const int beeps = platform::BeepCount();
    QInputMethodEvent wide;
    // A character beyond Latin-1 followed by 'x'; the whole commit is refused with one beep, 'x'
    // included.
    wide.setCommitString(QString::fromUtf8("\xE6\x97\xA5x"));
    QApplication::sendEvent(&e, &wide);
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[caf\xE9!]"}) << "refused whole";
    // The composition window sits at the caret.
    const QRectF r = e.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // The rectangle is reported in widget coordinates: the caret's viewport rectangle shifted by
    // the viewport's position.
    EXPECT_EQ(r.toRect(), e.CaretRect().translated(e.viewport()->geometry().topLeft()));
}

TEST(CodeEditInputView, FocusGainedAndLostReachTheCommandEvents)
{
    QWidget window;
    auto* e = new TCodeEdit(&window);
    auto* other = new QLineEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(e);
    layout->addWidget(other);
    std::vector<TCodeEditorCommand> seen;
    e->OnCommandProcessed = [&](TObject*, TCodeEditorCommand& c, char&, void*) { seen.push_back(c); };
    Show(window);
    // The focus starts on the line edit and the log is cleared, so only the next two changes are
    // seen.
    other->setFocus();
    seen.clear();
    e->setFocus();
    other->setFocus();
    // Exactly two commands reach the event: the one for gaining focus, then the one for losing it.
    EXPECT_EQ(seen, (std::vector<TCodeEditorCommand>{480, 481}));
}

// ---- Clipboard

TEST(CodeEditInputView, AColumnBlockPastesAsColumnsInAnotherEditor)
{
    QWidget window;
    auto* a = new TCodeEdit(&window);
    auto* b = new TCodeEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(a);
    layout->addWidget(b);
    a->Lines().Assign(std::vector<std::string>{"abcd", "ef", "ijkl"});
    b->Lines().Assign(std::vector<std::string>{"1234", "5678", "9012"});
    Show(window);
    // Trailing spaces are trimmed in the source editor.
    SetOption(*a, eoTrimTrailingSpaces, true);
    // A column block from column 2 to 4 over three lines takes columns 2 and 3 of each line; "ef"
    // has only 'f' there.
    a->SetSelectionMode(smColumn);
    a->SetBlockBegin(BufferCoord(2, 1));
    a->SetBlockEnd(BufferCoord(4, 3));
    a->setFocus();
    QTest::keyClick(a, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QStringLiteral("bc\r\nf \r\njk")) << "padded to the block width";
    // The editor's private format holds the block; its first byte gives the selection mode.
    const QByteArray block = data->data(TCodeEdit::ClipboardBlockFormat());
    ASSERT_EQ(block.size(), 12);
    EXPECT_EQ(block.at(0), 2) << "column mode";
    EXPECT_EQ(block.at(11), 0);

    b->setFocus();
    // Each row of the block is inserted at column 2 of successive lines.
    b->SetCaretXY(BufferCoord(2, 1));
    QTest::keyClick(b, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(LinesOf(*b), (std::vector<std::string>{"1bc234", "5f 678", "9jk012"}));
    // One undo takes the whole paste back.
    QTest::keyClick(b, Qt::Key_Z, Qt::ControlModifier);
    // One undo reverses all three rows.
    EXPECT_EQ(LinesOf(*b), (std::vector<std::string>{"1234", "5678", "9012"}));

    // Cut takes the block as it is: trimmed.
    a->setFocus();
    // The cut text keeps no padding, and columns 2 and 3 are removed from each line.
    QTest::keyClick(a, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("bc\r\nf\r\njk"));
    EXPECT_EQ(LinesOf(*a), (std::vector<std::string>{"ad", "e", "il"}));
}

TEST(CodeEditInputView, ALineBlockPastesWholeLinesBeforeTheCaretLine)
{
    QWidget window;
    auto* a = new TCodeEdit(&window);
    auto* b = new TCodeEdit(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(a);
    layout->addWidget(b);
    a->Lines().Assign(std::vector<std::string>{"one", "two", "three"});
    b->Lines().Assign(std::vector<std::string>{"alpha", "beta"});
    Show(window);
    // In line mode the block from (1,2) to (2,2) takes the whole line "two".
    a->SetSelectionMode(smLine);
    a->SetBlockBegin(BufferCoord(1, 2));
    a->SetBlockEnd(BufferCoord(2, 2));
    a->CopyToClipboard();
    // The first byte is 1 for line mode.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(TCodeEdit::ClipboardBlockFormat()).at(0), 1);
    // The caret is at column 3 of "beta", but the whole line goes in before that line whatever the
    // column.
    b->SetCaretXY(BufferCoord(3, 2));
    b->PasteFromClipboard();
    EXPECT_EQ(LinesOf(*b), (std::vector<std::string>{"alpha", "two", "beta"}));
}

TEST(CodeEditInputView, PlainTextFromAnotherProgramPastesAsNormalText)
{
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{"ab", "cd"});
    Show(e);
    // Plain text with a lone LF and no block data.
    QGuiApplication::clipboard()->setText(QStringLiteral("X\nYZ"));
    e.SetCaretXY(BufferCoord(2, 1));
    e.setFocus();
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    // Inserted at column 2 as normal text: "a" + "X", then "YZ" + "b".
    EXPECT_EQ(LinesOf(e), (std::vector<std::string>{"aX", "YZb", "cd"}));
}

TEST(CodeEditInputView, ADamagedBlockPastesAsPlainText)
{
    const struct {
        const char* Name;
        QByteArray Block;
    } cases[] = {
        {"empty", QByteArray()},
        {"mode 3", QByteArray("\x03zz\0", 4)},
        {"mode 255", QByteArray("\xFFzz\0", 4)},
    };
    // Each case uses a fresh editor: an empty block and two mode bytes the editor does not know.
    for (const auto& c : cases) {
        TCodeEdit e;
        e.resize(300, 160);
        e.Lines().Assign(std::vector<std::string>{"[]"});
        e.SetCaretXY(BufferCoord(2, 1));
        // The clipboard takes ownership of the data once setMimeData is called.
        auto* data = new QMimeData;
        data->setText(QStringLiteral("plain"));
        data->setData(TCodeEdit::ClipboardBlockFormat(), c.Block);
        QGuiApplication::clipboard()->setMimeData(data);
        // Still pasteable, because the text is there.
        EXPECT_TRUE(e.CanPaste()) << c.Name;
        e.PasteFromClipboard();
        // The damaged block is ignored and the plain text is pasted.
        EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[plain]"}) << c.Name;
    }
}

TEST(CodeEditInputView, AClipboardTextWithCharactersBeyondEightBitsIsRefusedWhole)
{
    TCodeEdit e;
    e.resize(300, 160);
    e.Lines().Assign(std::vector<std::string>{"[]"});
    e.SetCaretXY(BufferCoord(2, 1));
    // The degree sign fits Latin-1 but the arrow does not.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("10 \xC2\xB0""C \xE2\x86\x92 283 K"));
    const int beeps = platform::BeepCount();
    e.PasteFromClipboard();
    // Refused whole: one beep, no change and no undo entry.
    EXPECT_EQ(platform::BeepCount(), beeps + 1);
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[]"});
    EXPECT_FALSE(e.UndoList().HasItems());
    // Latin-1 text (the degree sign) is pasted byte for byte.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("10 \xC2\xB0""C"));
    // The caret is still at column 2, so the Latin-1 text goes between the brackets.
    e.PasteFromClipboard();
    EXPECT_EQ(LinesOf(e), std::vector<std::string>{"[10 \xB0""C]"});
}

TEST(CodeEditInputView, CopiedTextReachesOtherProgramsAsPlainText)
{
    TCodeEdit e;
    e.resize(300, 160);
    // The byte 0xB0 is the degree sign.
    e.Lines().Assign(std::vector<std::string>{"R22 \xB0""C"});
    e.SelectAll();
    e.CopyToClipboard();
    // Other programs get the degree sign as U+00B0.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("R22 \xC2\xB0""C"));
    // The first byte is 0 for a normal selection.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data(TCodeEdit::ClipboardBlockFormat()).at(0), 0);
}
