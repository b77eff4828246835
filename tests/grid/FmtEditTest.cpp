#include <gtest/gtest.h>

#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QInputMethodEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "entry/MvFmtEdit.h"
#include "tests/grid/GridTestUtil.h"

using gridtest::BeepWatch;
using gridtest::NoteWatch;
using gridtest::UserLocale;

namespace {

// A window with the edit under test and a plain edit to move the focus to.
struct EditHost {
    QWidget window;
    MvCustomEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    EditHost()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new MvCustomEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
    }
    void Show()
    {
        gridtest::ShowActive(window);
        edit->setFocus();
        QApplication::processEvents();
    }
    // Clears the edit and types the text as key strokes.
    void Type(const QString& s)
    {
        edit->selectAll();
        QTest::keyClicks(edit, s);
    }
};

} // namespace

TEST(FmtEdit, DefaultsAndFormatClasses)
{
    MvCustomEdit e;
    EXPECT_EQ(e.text(), "0.0");
    EXPECT_EQ(e.FormatStr(), "%0.1f");
    EXPECT_EQ(e.DisplayMode(), 1);
    EXPECT_EQ(e.Digits(), 5);
    EXPECT_DOUBLE_EQ(e.Factor(), 1.0);

    struct Case {
        const char* fmt;
        MvFormatClass value;
        MvFormatClass filter;
    };
    const Case cases[] = {
        {"%S", MvFormatClass::String, MvFormatClass::None},
        {"%0.1f/%0.1f", MvFormatClass::Pair, MvFormatClass::Pair},
        {"%d", MvFormatClass::Integer, MvFormatClass::Integer},
        {"%0.4g", MvFormatClass::General, MvFormatClass::General},
        {"%0.3F", MvFormatClass::Floating, MvFormatClass::Floating},
        {"abc", MvFormatClass::None, MvFormatClass::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValueClass(c.fmt), c.value) << c.fmt;
        EXPECT_EQ(FormatFilterClass(c.fmt), c.filter) << c.fmt;
    }
}

TEST(FmtEdit, SetFormatStrDerivesDecimals)
{
    MvCustomEdit e;
    e.SetFormatStr("%0.3f");
    EXPECT_EQ(e.Decimals(), 3);
    e.SetFormatStr("%S");
    EXPECT_EQ(e.Decimals(), 0);
    // Display mode 2 uses the derived decimals: 5.5 is below 10^(2-0) = 100 with "%0.0f".
    e.SetFormatStr("%0.0f");
    e.SetDisplayMode(2);
    e.SetValue(5.5);
    EXPECT_EQ(e.text(), "5.500");
}

// Commit of a typed text: reformatting, the 0.5 % tolerance and the beep.
TEST(FmtEdit, CommitTable)
{
    struct Case {
        const char* fmt;
        double lo, hi;
        const char* typed;
        const char* shown;
        bool beep;
    };
    const Case cases[] = {
        {"%0.1f", 0, 20, "20.08", "20.1", false},  // 0.4 % above: kept as typed
        {"%0.1f", 0, 20, "21", "20.0", true},      // 5 % above: the limit
        {"%0.1f", 0, 20, "-1", "0.0", true},       // below a zero limit
        {"%0.1f", 10, 20, "9.96", "10.0", false},  // 0.4 % below: kept (rounded by the format)
        {"%0.1f", 10, 20, "9.9", "10.0", true},    // 1 % below
        {"%0.1f", -60, 0, "0.02", "0.0", true},    // no relative tolerance at a zero limit
        {"%0.1f", 0, 0, "12345.67", "12345.7", false}, // no range: unchecked
        {"%d", 0, 0, "3.5", "4", false},           // halves to even
        {"%d", 0, 0, "2.5", "2", false},
        {"%d", 0, 10, "12", "10", true},
        {"%0.1f/%0.1f", 0, 10, "5", "5.0", false}, // one number: the first half of the format
        {"%0.1f/%0.1f", 0, 10, "3/12", "3.0/10.0", true},
        {"%0.1f/%0.1f", 0, 10, "2/4", "2.0/4.0", false},
        {"%0.3f", 0, 0, " 2 . 5e1", "25.000", false}, // cleaned before reading
        {"%S", 0, 0, "abc", "abc", false},
        {"%D", 0, 0, "2.5", "2", false},          // upper-case conversions of the data
        {"%0.2F", 0, 5, "1.234", "1.23", false},
        {"%0.2F", 0, 5, "7", "5.00", true},
    };
    for (const auto& c : cases) {
        MvCustomEdit e;
        e.SetFormatStr(c.fmt);
        e.SetRangeLo(c.lo);
        e.SetRangeHi(c.hi);
        e.setText(c.typed);
        e.SetModified(true);
        BeepWatch beeps;
        e.ValidateEdit();
        EXPECT_EQ(e.text().toStdString(), c.shown) << c.fmt << " " << c.typed;
        EXPECT_EQ(beeps.Count(), c.beep ? 1 : 0) << c.fmt << " " << c.typed;
        EXPECT_EQ(e.LastValidateOk(), !c.beep) << c.fmt << " " << c.typed;
    }
}

TEST(FmtEdit, UnparsableNumberRestoresEntryTextWithBeep)
{
    MvCustomEdit e;
    e.setText("7.5");
    e.EnterEdit();
    e.setText("abc");
    e.SetModified(true);
    BeepWatch beeps;
    e.ValidateEdit();
    EXPECT_EQ(e.text(), "7.5");
    EXPECT_EQ(beeps.Count(), 1);
    // Restored text is no longer an edit: leaving again does not beep again.
    EXPECT_FALSE(e.Modified());
    e.ValidateEdit();
    EXPECT_EQ(beeps.Count(), 1);
}

TEST(FmtEdit, NotModifiedTextIsNotChecked)
{
    MvCustomEdit e;
    e.SetRangeLo(0);
    e.SetRangeHi(1);
    e.setText("50");
    e.EnterEdit();
    BeepWatch beeps;
    e.ValidateEdit();
    EXPECT_EQ(e.text(), "50");
    EXPECT_EQ(beeps.Count(), 0);
}

TEST(FmtEdit, DisplayModes)
{
    struct Case {
        int mode;
        const char* fmt;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {2, "%0.1f", 12.345, "12.3"},
        {2, "%0.1f", 0.00123, "0.00123"},
        {2, "%0.1f", 10.0, "10.0"},     // from 10^(2-1) up with the format
        {2, "%0.1f", 9.5, "9.500"},     // below: 5 significant digits
        {2, "%0.1f", -20.0, "-20.000"}, // the threshold is signed
        {0, "%0.1f", 1234.5, "1234.5"},
        {0, "%0.1f", 0.5, "0.500"},
        {1, "%0.3f", 0.00123, "0.001"},
    };
    for (const auto& c : cases) {
        MvCustomEdit e;
        e.SetFormatStr(c.fmt);
        e.SetDisplayMode(static_cast<std::uint8_t>(c.mode));
        e.SetValue(c.value);
        EXPECT_EQ(e.text().toStdString(), c.shown) << c.mode << " " << c.value;
    }
}

TEST(FmtEdit, ValuesInBaseUnits)
{
    MvCustomEdit e;
    e.SetFormatStr("%0.1f");
    e.SetFactor(1.8);
    e.SetOffset(32.0);
    e.SetValue(100.0);
    EXPECT_EQ(e.text(), "212.0");
    e.setText("50");
    EXPECT_DOUBLE_EQ(e.GetValue().toDouble(), 10.0);

    // Integer class: an integer, rounded half to even.
    e.SetFactor(1.0);
    e.SetOffset(0.0);
    e.SetFormatStr("%d");
    e.setText("2.5");
    EXPECT_EQ(e.GetValue().typeId(), QMetaType::LongLong);
    EXPECT_EQ(e.GetValue().toLongLong(), 2);

    // Pair class: both halves in base units, written with the format; one number with %0.4g.
    e.SetFormatStr("%0.1f/%0.1f");
    e.SetFactor(2.0);
    e.setText("4/6");
    EXPECT_EQ(e.GetValue().toString(), "2.0/3.0");
    e.setText("5");
    EXPECT_EQ(e.GetValue().toString(), "2.5");
    e.SetValue(QString("1/2"));
    EXPECT_EQ(e.text(), "2.0/4.0");

    // A text that does not convert comes back as it is.
    e.SetFormatStr("%0.1f");
    e.setText("n/a x");
    EXPECT_EQ(e.GetValue().toString(), "n/a x");
    // And writing something that is no number leaves the text.
    e.setText("5.0");
    e.SetValue(QString("abc"));
    EXPECT_EQ(e.text(), "5.0");
}

TEST(FmtEdit, UnitChangeKeepsThePhysicalValue)
{
    MvCustomEdit e;
    e.SetUnitCategory(40); // temperature
    e.SetFormatStr("%0.1f");
    e.setText("20.0");
    e.SetUnitIndex(1); // °F
    EXPECT_EQ(e.text(), "68.0");
    EXPECT_EQ(e.UnitName(), QString::fromUtf8("°F"));
    EXPECT_NEAR(e.GetValue().toDouble(), 20.0, 1e-9);
    e.SetUnitIndex(2); // K, "%0.2f"
    EXPECT_EQ(e.text(), "293.15");
    EXPECT_EQ(e.Decimals(), 2);
    e.SetUnitIndex(9); // clamped to the last unit
    EXPECT_EQ(e.UnitIndex(), 2);
    e.SetUnitIndex(0);
    EXPECT_EQ(e.text(), "20.0");
}

TEST(FmtEdit, TypedCommitOnEnterAndFocusKeptOutOfRange)
{
    EditHost h;
    h.edit->SetFormatStr("%0.1f");
    h.edit->SetRangeLo(0);
    h.edit->SetRangeHi(20);
    h.Show();
    BeepWatch beeps;
    h.Type("20.08");
    QTest::keyClick(h.edit, Qt::Key_Return);
    EXPECT_EQ(h.edit->text(), "20.1");
    EXPECT_EQ(beeps.Count(), 0);

    h.Type("21");
    h.other->setFocus(); // leaving commits
    gridtest::Settle();
    EXPECT_EQ(h.edit->text(), "20.0");
    EXPECT_EQ(beeps.Count(), 1);
    EXPECT_TRUE(h.edit->hasFocus()); // the focus came back
}

TEST(FmtEdit, KeyFilterByFormat)
{
    struct Case {
        const char* fmt;
        const char* keys;
        const char* text;
        int beeps;
    };
    const Case cases[] = {
        {"%0.1f", "1e2a.5", "12.5", 2},
        {"%0.4g", "1e-3", "1e-3", 0},
        {"%d", "-1.2", "-12", 1},
        {"%0.1f/%0.1f", "3/4x", "3/4", 1},
        {"%S", "a b", "a b", 0},
    };
    for (const auto& c : cases) {
        EditHost h;
        h.edit->SetFormatStr(c.fmt);
        h.Show();
        h.edit->clear();
        BeepWatch beeps;
        QTest::keyClicks(h.edit, c.keys);
        EXPECT_EQ(h.edit->text().toStdString(), c.text) << c.fmt;
        EXPECT_EQ(beeps.Count(), c.beeps) << c.fmt;
    }
}

TEST(FmtEdit, RefusedKeyDoesNotEraseSelection)
{
    EditHost h;
    h.Show();
    h.edit->setText("12.5");
    h.edit->selectAll();
    BeepWatch beeps;
    QTest::keyClick(h.edit, Qt::Key_A);
    EXPECT_EQ(h.edit->text(), "12.5");
    EXPECT_EQ(beeps.Count(), 1);
    QTest::keyClick(h.edit, Qt::Key_7);
    EXPECT_EQ(h.edit->text(), "7");
}

TEST(FmtEdit, BackspaceDeletesSelectionOrOneCharacter)
{
    EditHost h;
    h.Show();
    h.edit->setText("12345");
    h.edit->SetSel(1, 4);
    QTest::keyClick(h.edit, Qt::Key_Backspace);
    EXPECT_EQ(h.edit->text(), "15");
    EXPECT_TRUE(h.edit->Modified());
    h.edit->SetCaretPos(1);
    QTest::keyClick(h.edit, Qt::Key_Backspace);
    EXPECT_EQ(h.edit->text(), "5");
    QTest::keyClick(h.edit, Qt::Key_Backspace); // at the start: nothing
    EXPECT_EQ(h.edit->text(), "5");
}

TEST(FmtEdit, PasteGoesThroughTheFilter)
{
    // A paste is one line taken whole, or refused whole with a beep: a refused character
    // dropped out of the middle would leave another number ("2,5" as 25).
    gridtest::UserLocale point(gridtest::PointLocale());
    const struct {
        const char* clipboard;
        const char* text; // after the paste over "7.0"
        int beeps;
    } cases[] = {
        {"12.5", "12.5", 0},      {" -3.25 \r\n4", "-3.25", 0}, {"12abc.5", "7.0", 1},
        {"2,5", "7.0", 1},        {"1.5e3", "7.0", 1},          {"abc", "7.0", 1},
        {"12 kW", "7.0", 1},      {"\n12", "7.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        EditHost h;
        h.edit->setText("7.0");
        h.Show();
        h.edit->selectAll();
        QGuiApplication::clipboard()->setText(c.clipboard);
        BeepWatch beeps;
        QTest::keyClick(h.edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(h.edit->text(), c.text);
        EXPECT_EQ(beeps.Count(), c.beeps);
    }
}

TEST(FmtEdit, EscapeRestoresEntryText)
{
    EditHost h;
    h.edit->setText("3.0");
    h.Show();
    h.Type("9");
    EXPECT_EQ(h.edit->text(), "9");
    QTest::keyClick(h.edit, Qt::Key_Escape);
    EXPECT_EQ(h.edit->text(), "3.0");
    EXPECT_FALSE(h.edit->Modified());
}

TEST(FmtEdit, CaretAndSelectionHelpers)
{
    MvCustomEdit e;
    e.setText("abcdef");
    e.SetSel(2, 4);
    EXPECT_EQ(e.GetSelStart(), 2);
    EXPECT_EQ(e.GetSelEnd(), 4);
    e.SetCaretPos(99);
    EXPECT_EQ(e.GetSelStart(), 6);
    EXPECT_EQ(e.GetSelEnd(), 6);
    e.SetCaretPos(-3);
    EXPECT_EQ(e.GetSelStart(), 0);
}

// Text composed by an input method is typed text: it passes the key filter of the format.
TEST(FmtEdit, InputMethodTextGoesThroughTheFilter)
{
    struct Case {
        const char* fmt;
        const char* commit;
        const char* text;
        int beeps;
    };
    const Case cases[] = {
        {"%0.1f", "abc", "", 3},
        {"%0.1f", "1.5x", "1.5", 1},
        {"%d", "12.5", "125", 1},
        {"%S", "ab", "ab", 0},
    };
    for (const auto& c : cases) {
        EditHost h;
        h.edit->SetFormatStr(c.fmt);
        h.Show();
        h.edit->clear();
        BeepWatch beeps;
        QInputMethodEvent e(QString(), {});
        e.setCommitString(QString::fromLatin1(c.commit));
        QApplication::sendEvent(h.edit, &e);
        EXPECT_EQ(h.edit->text().toStdString(), c.text) << c.fmt << " " << c.commit;
        EXPECT_EQ(beeps.Count(), c.beeps) << c.fmt << " " << c.commit;
    }
}

// Committed text that yields no number the format can hold: the entry text comes back, with a
// beep.
TEST(FmtEdit, TextWithoutAUsableNumberRestoresTheEntryText)
{
    struct Case {
        const char* fmt;
        const char* entry;
        const char* typed;
    };
    const Case cases[] = {
        {"%0.1f", "7.5", "abc"},
        {"%d", "3", "99999999999999999999"}, // beyond any integer the program can take
        {"%d", "3", "-99999999999999999999"},
    };
    for (const auto& c : cases) {
        MvCustomEdit e;
        e.SetFormatStr(c.fmt);
        e.setText(c.entry);
        e.EnterEdit();
        e.setText(c.typed);
        e.SetModified(true);
        BeepWatch beeps;
        e.ValidateEdit();
        EXPECT_EQ(e.text().toStdString(), c.entry) << c.fmt << " " << c.typed;
        EXPECT_EQ(beeps.Count(), 1) << c.fmt << " " << c.typed;
        EXPECT_FALSE(e.LastValidateOk()) << c.fmt << " " << c.typed;
    }
}

// Escape restores a modified text and stays in the edit; on an unmodified text it reaches the
// dialog.
TEST(FmtEdit, EscapeGoesToTheDialogOnlyWithoutAnEdit)
{
    struct Case {
        bool typeFirst;
        const char* text;
        int rejected;
    };
    const Case cases[] = {{true, "3.0", 0}, {false, "3.0", 1}};
    for (const auto& c : cases) {
        QDialog dlg;
        auto* layout = new QVBoxLayout(&dlg);
        auto* edit = new MvCustomEdit(&dlg);
        layout->addWidget(edit);
        edit->setText("3.0");
        int rejected = 0;
        QObject::connect(&dlg, &QDialog::rejected, [&] { ++rejected; });
        gridtest::ShowActive(dlg);
        edit->setFocus();
        QApplication::processEvents();
        if (c.typeFirst) {
            edit->selectAll();
            QTest::keyClicks(edit, "9");
        }
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->text().toStdString(), c.text) << c.typeFirst;
        EXPECT_EQ(rejected, c.rejected) << c.typeFirst;
    }
}

namespace {

// How a test puts text into an edit: typed over the whole text, typed at its end, typed with the
// keypad (keypad text, as a keypad's decimal key gives "," or "."), pasted over the whole text,
// or committed by an input method.
enum class Way { Type, Append, Keypad, Paste, InputMethod };

void PutText(EditHost& h, Way way, const QString& input)
{
    switch (way) {
    case Way::Type: h.Type(input); break;
    case Way::Append:
        h.edit->SetCaretPos(h.edit->TextLength());
        QTest::keyClicks(h.edit, input);
        break;
    case Way::Keypad:
        h.edit->selectAll();
        for (QChar ch : input) {
            int key = ch.unicode(); // digits: the key code is the character
            if (ch == QLatin1Char(','))
                key = Qt::Key_Comma;
            else if (ch == QLatin1Char('.'))
                key = Qt::Key_Period;
            QKeyEvent press(QEvent::KeyPress, key, Qt::KeypadModifier, QString(ch));
            QApplication::sendEvent(h.edit, &press);
        }
        break;
    case Way::Paste:
        h.edit->selectAll();
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(h.edit, Qt::Key_V, Qt::ControlModifier);
        break;
    case Way::InputMethod: {
        h.edit->selectAll();
        QInputMethodEvent e(QString(), {});
        e.setCommitString(input);
        QApplication::sendEvent(h.edit, &e);
        break;
    }
    }
}

} // namespace

// Where the user's locale writes a decimal comma, a comma in a number is its decimal point and
// shows as "."; one decimal point to a number. Elsewhere the comma stays refused.
TEST(FmtEdit, DecimalCommaOfTheUserLocale)
{
    const char* const alreadyPoint = R"("," was refused: the number has a decimal point already)";
    struct Case {
        bool comma; // the user's locale writes a decimal comma
        const char* fmt;
        const char* start;
        Way way;
        const char* input;
        const char* text;
        const char* note; // the note of the one beep; none when nothing was refused
    };
    const Case cases[] = {
        {true, "%0.3f", "7.0", Way::Type, "12,5", "12.5", nullptr},
        {true, "%0.3f", "7.0", Way::Keypad, "12,5", "12.5", nullptr},
        {true, "%0.3f", "7.0", Way::Keypad, "12.5", "12.5", nullptr},
        {true, "%0.3f", "7.0", Way::Paste, "12,5", "12.5", nullptr},
        {true, "%0.3f", "7.0", Way::Paste, " -0,25 \n", "-0.25", nullptr},
        {true, "%0.3f", "7.0", Way::InputMethod, "12,5", "12.5", nullptr},
        {true, "%0.4g", "7.0", Way::Type, "1,5e3", "1.5e3", nullptr},
        {true, "%0.1f/%0.1f", "1/2", Way::Type, "1,5/2,5", "1.5/2.5", nullptr},
        {true, "%0.1f/%0.1f", "1/2", Way::Paste, "1,5/2,5", "1.5/2.5", nullptr},
        // The selection that the comma replaces takes its point with it.
        {true, "%0.3f", "1.5", Way::Type, ",5", ".5", nullptr},
        // A second decimal separator in one number.
        {true, "%0.3f", "7.0", Way::Type, "1.5,2", "1.52", alreadyPoint},
        {true, "%0.3f", "7.0", Way::Type, "1,5,2", "1.52", alreadyPoint},
        {true, "%0.3f", "1.5", Way::Append, ",", "1.5", alreadyPoint},
        {true, "%0.1f/%0.1f", "1/2", Way::Type, "1,5/2,5,", "1.5/2.5", alreadyPoint},
        {true, "%0.3f", "7.0", Way::Paste, "1.250,5", "7.0",
         R"(The pasted text "1.250,5" was refused: a number has one decimal point)"},
        {true, "%0.3f", "7.0", Way::Paste, "1,5,2", "7.0",
         R"(The pasted text "1,5,2" was refused: a number has one decimal point)"},
        // A whole number takes no decimal point, as a "." shows.
        {true, "%d", "7", Way::Type, "1,5", "15", R"("," was refused: this field takes digits and "-")"},
        // A text field keeps its commas.
        {true, "%S", "", Way::Type, "a,b", "a,b", nullptr},
        // Where the locale writes a decimal point, the comma is refused as before.
        {false, "%0.3f", "7.0", Way::Type, "12,5", "125", R"("," was refused: this field takes digits, "-" and ".")"},
        {false, "%0.3f", "7.0", Way::Keypad, "12,5", "125", R"("," was refused: this field takes digits, "-" and ".")"},
        {false, "%0.3f", "7.0", Way::Paste, "12,5", "7.0",
         R"(The pasted text "12,5" was refused: this field takes digits, "-" and ".")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comma ? "comma " : "point ") + c.fmt + " [" + c.start + "] " + c.input);
        UserLocale locale(c.comma ? gridtest::CommaLocale() : gridtest::PointLocale());
        EditHost h;
        h.edit->SetFormatStr(c.fmt);
        h.edit->setText(c.start);
        h.Show();
        BeepWatch beeps;
        NoteWatch notes;
        PutText(h, c.way, QString::fromUtf8(c.input));
        EXPECT_EQ(h.edit->text().toStdString(), c.text);
        EXPECT_EQ(beeps.Count(), c.note ? 1 : 0);
        EXPECT_EQ(notes.Count(), c.note ? 1 : 0);
        if (c.note) {
            EXPECT_EQ(notes.Last().toStdString(), c.note);
        }
    }
}

// Every beep of the edit comes with a note at it that says what was refused or which limit was
// applied; a value kept as typed gives neither.
TEST(FmtEdit, EveryRefusalIsNotedAtTheField)
{
    struct Case {
        bool comma;
        const char* fmt;
        double lo, hi;
        Way way;
        const char* input; // committed with Enter after it
        const char* text;  // after the commit
        const char* note;
    };
    const Case cases[] = {
        {false, "%0.1f", 0, 20, Way::Type, "2a", "2.0", R"("a" was refused: this field takes digits, "-" and ".")"},
        {false, "%0.4g", 0, 0, Way::Type, "2x", "2", R"("x" was refused: this field takes digits, "-", "E" and ".")"},
        {false, "%0.1f/%0.1f", 0, 0, Way::Type, "2 ", "2.0",
         R"(" " was refused: this field takes digits, "-", "/" and ".")"},
        {true, "%0.1f", 0, 20, Way::Type, "2a", "2.0",
         R"("a" was refused: this field takes digits, "-" and "." or ",")"},
        {false, "%0.1f", 0, 20, Way::Paste, "12 kW", "7.0",
         R"(The pasted text "12 kW" was refused: this field takes digits, "-" and ".")"},
        {false, "%0.1f", 0, 0, Way::Paste, "1234567890 1234567890 1234567890", "7.0",
         "The pasted text \"1234567890 1234567890 1\u2026\" was refused: this field takes digits, \"-\" and \".\""},
        {false, "%0.1f", 0, 20, Way::Type, "21", "20.0", "21 is above the highest value: set to 20.0"},
        {false, "%0.1f", -60, 20, Way::Type, "-70", "-60.0", "-70 is below the lowest value: set to -60.0"},
        {false, "%0.3f", 0.1, 5000, Way::Type, "125000", "5000.000",
         "125000 is above the highest value: set to 5000.000"},
        {false, "%d", 0, 10, Way::Type, "12", "10", "12 is above the highest value: set to 10"},
        {false, "%0.1f/%0.1f", 0, 10, Way::Type, "-3/12", "0.0/10.0",
         "-3 is below the lowest value: set to 0.0; 12 is above the highest value: set to 10.0"},
        {false, "%0.1f", 0, 20, Way::Type, ".", "7.0", R"("." is not a number: the value before is kept)"},
        // Within half a percent of the limit a value stands as typed: nothing to say.
        {false, "%0.1f", 0, 20, Way::Type, "20.08", "20.1", nullptr},
        // A text the reading has to clean is taken, but not as typed: that is said.
        {false, "%0.2f", 0, 20, Way::Type, "1.2.5", "1.25", R"("1.2.5" was read as 1.25)"},
        {false, "%0.1f", -60, 20, Way::Type, "1-2", "12.0", R"("1-2" was read as 12)"},
        {false, "%0.1f/%0.1f", 0, 0, Way::Type, "1/2/3", "1.0/23.0", R"("1/2/3" was read as 1/23)"},
        {false, "%0.4g", 0, 0, Way::Type, "1e400", "1e+40", R"("1e400" was read as 1E40)"},
        {false, "%0.1f", -60, 20, Way::Type, "-", "0.0", R"("-" was read as 0)"},
        {false, "%0.1f", 0, 20, Way::Type, "25.1.5", "20.0",
         R"("25.1.5" was read as 25.15; 25.15 is above the highest value: set to 20.0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fmt) + " " + c.input);
        UserLocale locale(c.comma ? gridtest::CommaLocale() : gridtest::PointLocale());
        EditHost h;
        h.edit->SetFormatStr(c.fmt);
        h.edit->SetRangeLo(c.lo);
        h.edit->SetRangeHi(c.hi);
        h.edit->setText("7.0");
        h.Show();
        h.edit->EnterEdit();
        BeepWatch beeps;
        NoteWatch notes;
        PutText(h, c.way, QString::fromUtf8(c.input));
        QTest::keyClick(h.edit, Qt::Key_Return);
        EXPECT_EQ(h.edit->text().toStdString(), c.text);
        EXPECT_EQ(notes.Count(), c.note ? 1 : 0);
        EXPECT_EQ(beeps.Count(), notes.Count());
        if (c.note) {
            EXPECT_EQ(notes.Last().toStdString(), c.note);
        }
    }
}

// The program shows the note beside the field, clear of the window's inputs (the field among
// them) and on the screen, wherever the window stands on it.
TEST(FmtEdit, TheProgramShowsTheNoteClearOfTheInputsAndOnTheScreen)
{
    UserLocale locale(gridtest::PointLocale());
    SetFieldNoteHandler(ShowFieldNoteAsToolTip);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(200, 60);
    const QPoint corners[] = {room.topLeft(), QPoint(room.right() + 1 - size.width(), room.top()),
                              QPoint(room.left(), room.bottom() + 1 - size.height()),
                              room.bottomRight() - QPoint(size.width() - 1, size.height() - 1)};
    for (const QPoint& at : corners) {
        SCOPED_TRACE(QStringLiteral("window at %1,%2").arg(at.x()).arg(at.y()).toStdString());
        EditHost h;
        h.window.resize(size);
        h.window.move(at);
        h.Show();
        h.Type("a");
        ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
        const auto* note = qobject_cast<QLabel*>(ShownFieldNote());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), R"("a" was refused: this field takes digits, "-" and ".")");
        const QRect shown = note->frameGeometry();
        EXPECT_FALSE(shown.intersects(QRect(h.edit->mapToGlobal(QPoint(0, 0)), h.edit->size())));
        EXPECT_FALSE(shown.intersects(QRect(h.other->mapToGlobal(QPoint(0, 0)), h.other->size())));
        EXPECT_TRUE(room.contains(shown));
        // Near the field, not somewhere on the screen.
        const QRect field(h.edit->mapToGlobal(QPoint(0, 0)), h.edit->size());
        EXPECT_TRUE(field.adjusted(-shown.width() - 8, -shown.height() - h.other->height() - 16, shown.width() + 8,
                                   shown.height() + h.other->height() + 16)
                        .contains(shown));
        HideFieldNote();
    }
    SetFieldNoteHandler(nullptr);
}

// Where the window's inputs fill the screen there is no place clear of them: the note still
// shows at the field, on the screen, and takes neither the focus nor the mouse.
TEST(FmtEdit, WithoutRoomTheNoteStillShowsOnTheScreenAndTakesNoInput)
{
    UserLocale locale(gridtest::PointLocale());
    SetFieldNoteHandler(ShowFieldNoteAsToolTip);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    EditHost h;
    h.window.layout()->setContentsMargins(0, 0, 0, 0);
    h.window.layout()->setSpacing(0);
    h.edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    h.other->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    h.window.setGeometry(room);
    h.Show();
    h.Type("a");
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
    QWidget* note = ShownFieldNote();
    EXPECT_TRUE(room.contains(note->frameGeometry()));
    const QRect field(h.edit->mapToGlobal(QPoint(0, 0)), h.edit->size());
    EXPECT_EQ(note->frameGeometry().left(), field.left());
    EXPECT_TRUE(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(note->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(note->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(QApplication::focusWidget(), h.edit);
    EXPECT_EQ(QApplication::activeWindow(), &h.window);
    HideFieldNote();
    SetFieldNoteHandler(nullptr);
}

// A value committed by a click elsewhere: its note stays on show after the button comes up, and
// the next click anywhere takes it away (and goes where it was aimed).
TEST(FmtEdit, ANoteOutlastsTheClickThatCommittedTheValue)
{
    UserLocale locale(gridtest::PointLocale());
    SetFieldNoteHandler(ShowFieldNoteAsToolTip);
    EditHost h;
    h.edit->SetRangeLo(0);
    h.edit->SetRangeHi(20);
    h.Show();
    h.Type("21");
    const QPoint where = h.other->rect().center();
    QTest::mousePress(h.other, Qt::LeftButton, {}, where);
    h.other->setFocus(Qt::MouseFocusReason); // leaving commits
    gridtest::Settle();
    QTest::mouseRelease(h.other, Qt::LeftButton, {}, where);
    ASSERT_TRUE(QTest::qWaitFor([] { return ShownFieldNote() != nullptr; }));
    gridtest::Settle();
    EXPECT_EQ(h.edit->text(), "20.0");
    ASSERT_NE(ShownFieldNote(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(ShownFieldNote())->text(), "21 is above the highest value: set to 20.0");
    QTest::mouseClick(h.other, Qt::LeftButton, {}, where);
    EXPECT_EQ(ShownFieldNote(), nullptr);
    SetFieldNoteHandler(nullptr);
}
