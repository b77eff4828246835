// The font dialog with its colour choice.
#include "tests/app/AppFixture.h"

#include <QAction>
#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include "app/FontColorDialog.h"
#include "platform/Dialogs.h"
#include "platform/Printing.h"
#include "reports/MvfReport.h"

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

namespace {

// The dialog shown and active, with the keyboard focus where it opens.
void ShowActive(TFontColorDialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

QWidget* Focus(QWidget& window) { return window.focusWidget() ? window.focusWidget() : &window; }

// Keys pressed one after another where the focus is.
void Press(QWidget& window, const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>& keys)
{
    for (const auto& [key, modifiers] : keys) QTest::keyClick(Focus(window), key, modifiers);
}

// Text typed where the focus is.
void Type(QWidget& window, const char* text) { QTest::keyClicks(Focus(window), text); }

// From the family list: the size box's text replaced by `size`.
void TypeSize(QWidget& window, const char* size)
{
    Press(window, {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_A, Qt::ControlModifier}});
    Type(window, size);
}

// From the family list: a face chosen by typing its family, style and size, then Enter.
void ChooseWithKeys(QWidget& window, const char* family, const char* style, const char* size)
{
    Type(window, family);
    Press(window, {{Qt::Key_Tab, Qt::NoModifier}});
    Type(window, style);
    Press(window, {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_A, Qt::ControlModifier}});
    Type(window, size);
    Press(window, {{Qt::Key_Return, Qt::NoModifier}});
}

} // namespace

TEST(FontColorDialog, EscAndEnterAnywhereInTheChooserCloseTheWholeDialog)
{
    const struct {
        const char* name;
        int tabs; // from the family list: 1 the style list, 2 the size box
        Qt::Key key;
        int result;
    } cases[] = {
        {"Esc in the family list", 0, Qt::Key_Escape, QDialog::Rejected},
        {"Esc in the size box", 2, Qt::Key_Escape, QDialog::Rejected},
        {"Enter in the family list", 0, Qt::Key_Return, QDialog::Accepted},
        {"Enter in the style list", 1, Qt::Key_Return, QDialog::Accepted},
        {"Enter in the size box", 2, Qt::Key_Enter, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor black(Qt::black);
        TFontColorDialog dialog(QFont("DejaVu Serif", 12), &black);
        ASSERT_NO_FATAL_FAILURE(ShowActive(dialog));
        for (int i = 0; i < c.tabs; ++i) Press(dialog, {{Qt::Key_Tab, Qt::NoModifier}});
        dialog.setResult(-1);
        Press(dialog, {{c.key, Qt::NoModifier}});
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.result);
    }
}

TEST(FontColorDialog, TheChooserOpensAtTheFaceInUseAndOkWithoutAChangeChangesNothing)
{
    auto font = [](const char* family, int size, bool bold, bool italic) {
        QFont f(family, size);
        f.setBold(bold);
        f.setItalic(italic);
        return f;
    };
    const struct {
        QFont given;
        const char* style; // shown in the chooser
    } cases[] = {
        {font("DejaVu Serif", 12, false, false), "Book"},
        {font("DejaVu Serif", 12, true, false), "Bold"},
        {font("DejaVu Serif", 9, false, true), "Italic"},
        {font("DejaVu Sans", 10, false, false), "Book"},
        {font("DejaVu Sans", 10, true, true), "Bold Oblique"},
        // Listed under another name than the face's own ("Condensed").
        {font("DejaVu Serif Condensed", 12, false, false), "Book"},
        {font("DejaVu Sans Condensed", 11, true, false), "Bold"},
        // Not on the machine: its stand-in is shown, and the name asked for is kept.
        {font("Arial", 8, false, false), "Regular"},
        {font("Arial", 8, true, false), "Bold"},
    };
    for (const auto& c : cases) {
        for (const char* size : {"", "14"}) {
            SCOPED_TRACE(c.given.toString().toStdString() + " size typed: " + size);
            TFontColorDialog dialog(c.given, nullptr);
            const QFont shown = dialog.FontChooser()->currentFont();
            EXPECT_EQ(shown.family().toStdString(), QFontInfo(c.given).family().toStdString());
            EXPECT_EQ(shown.styleName().toStdString(), c.style);
            ASSERT_NO_FATAL_FAILURE(ShowActive(dialog));
            if (*size) TypeSize(dialog, size);
            Press(dialog, {{Qt::Key_Return, Qt::NoModifier}});
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
            const QFont chosen = dialog.SelectedFont();
            EXPECT_EQ(chosen.family().toStdString(), c.given.family().toStdString());
            EXPECT_EQ(chosen.weight(), c.given.weight());
            EXPECT_EQ(chosen.italic(), c.given.italic());
            EXPECT_EQ(chosen.pointSize(), *size ? 14 : c.given.pointSize());
            if (!*size) {
                EXPECT_EQ(chosen, c.given) << chosen.toString().toStdString();
            }
        }
    }
}

TEST(FontColorDialog, AnotherFaceChosenWithTheKeyboardIsTheFontGiven)
{
    TFontColorDialog dialog(QFont("DejaVu Sans", 10), nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowActive(dialog));
    ChooseWithKeys(dialog, "DejaVu Serif", "Bold I", "11");
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const QFont chosen = dialog.SelectedFont();
    EXPECT_EQ(chosen.family().toStdString(), "DejaVu Serif");
    EXPECT_EQ(chosen.styleName().toStdString(), "Bold Italic");
    EXPECT_TRUE(chosen.bold());
    EXPECT_TRUE(chosen.italic());
    EXPECT_EQ(chosen.pointSize(), 11);
}

// ---- The report preview's font command, from the keyboard ----------------------------------

namespace {

// Acts on the font dialog as soon as it is up, once; a dialog the keys leave open is a failure
// and is cancelled, so that the test goes on.
void WhenTheFontDialogOpens(std::function<void(TFontColorDialog&)> keys, bool& opened)
{
    opened = false;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, keys = std::move(keys), &opened] {
        auto* dialog = qobject_cast<TFontColorDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        opened = true;
        QApplication::setActiveWindow(dialog);
        keys(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the keys left the font dialog open";
            dialog->reject();
        }
    });
    poll->start(10);
}

int VisibleFontDialogs()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFontColorDialog*>(w) && w->isVisible()) ++count;
    return count;
}

// The font names a PDF file uses.
QStringList PdfFontNames(const std::filesystem::path& pdf)
{
    const QString bytes = QString::fromLatin1(vt::test::ReadFileBytes(pdf));
    static const QRegularExpression name(R"(/BaseFont\s*/([^\s/<>\[\]]+))");
    QStringList names;
    for (auto it = name.globalMatch(bytes); it.hasNext();) names << it.next().captured(1);
    return names;
}

class ReportFontTest : public AppFixture {
protected:
    void TearDown() override
    {
        platform::SetFileDialogHandler(nullptr);
        platform::SetPrinterInstalledOverride(std::nullopt);
        AppFixture::TearDown();
    }

    // Opens the report preview, runs `whileOpen` in it and closes it.
    void InPreview(const std::function<void(TPreviewForm&)>& whileOpen)
    {
        QTimer::singleShot(0, Form(), [&] {
            TPreviewForm& preview = PreviewForm();
            QApplication::setActiveWindow(&preview);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&preview));
            whileOpen(preview);
            preview.close();
        });
        Form()->ActionPrint->trigger();
    }

    // Ctrl+T in the preview, and `keys` in the font dialog it opens.
    static void FontKeys(TPreviewForm& preview, std::function<void(TFontColorDialog&)> keys)
    {
        bool opened = false;
        WhenTheFontDialogOpens(std::move(keys), opened);
        QApplication::setActiveWindow(&preview);
        // The key presses the tool button as a click would, a moment later.
        QTest::keyClick(&preview, Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&opened] { return opened; }, 5000));
        EXPECT_EQ(VisibleFontDialogs(), 0);
    }
};

} // namespace

TEST_F(ReportFontTest, TheFontDialogAnswersTheKeyboardAndReopensAtTheFaceInUse)
{
    Start();
    InstallGuiSeams(); // the program's own font dialog
    platform::SetPrinterInstalledOverride(false);
    const std::filesystem::path pdf = vt::test::MakeTempDir("pdf") / "report.pdf";
    platform::SetFileDialogHandler([&pdf](const platform::FileDialogRequest&) { return pdf.string(); });
    Form()->ActionSolveExecute();

    QFont chosen;
    InPreview([&](TPreviewForm& preview) {
        const QFont before = preview.ReportFont;
        // One Esc closes the dialog and changes nothing.
        FontKeys(preview, [](TFontColorDialog& dialog) { QTest::keyClick(Focus(dialog), Qt::Key_Escape); });
        EXPECT_EQ(preview.ReportFont, before);

        FontKeys(preview, [](TFontColorDialog& dialog) { ChooseWithKeys(dialog, "DejaVu Serif", "Book", "12"); });
        chosen = preview.ReportFont;
        EXPECT_EQ(chosen.family().toStdString(), "DejaVu Serif");
        EXPECT_EQ(chosen.pointSize(), 12);
        EXPECT_EQ(chosen.weight(), QFont::Normal);
        EXPECT_EQ(chosen.style(), QFont::StyleNormal);

        // Reopened, the dialog shows the face in use; OK keeps it, also with a new size alone.
        for (const char* size : {"", "14"}) {
            SCOPED_TRACE(std::string("size typed: ") + size);
            FontKeys(preview, [size](TFontColorDialog& dialog) {
                EXPECT_EQ(dialog.FontChooser()->currentFont().styleName().toStdString(), "Book");
                if (*size) TypeSize(dialog, size);
                Press(dialog, {{Qt::Key_Return, Qt::NoModifier}});
            });
            EXPECT_EQ(preview.ReportFont.family().toStdString(), "DejaVu Serif");
            EXPECT_EQ(preview.ReportFont.weight(), QFont::Normal);
            EXPECT_EQ(preview.ReportFont.style(), QFont::StyleNormal);
            EXPECT_EQ(preview.ReportFont.pointSize(), *size ? 14 : 12);
        }
        chosen = preview.ReportFont;

        // On paper: the upright faces only.
        QApplication::setActiveWindow(&preview);
        QTest::keyClick(&preview, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&pdf] { return std::filesystem::exists(pdf); }, 5000));
    });
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const QStringList fonts = PdfFontNames(pdf);
    EXPECT_TRUE(fonts.contains("DejaVuSerif")) << fonts.join(' ').toStdString();
    for (const QString& f : fonts) EXPECT_FALSE(f.contains("Italic")) << f.toStdString();

    // The next run keeps the face, and its dialog opens at it.
    Restart();
    InPreview([&](TPreviewForm& preview) {
        EXPECT_EQ(preview.ReportFont, chosen);
        FontKeys(preview, [](TFontColorDialog& dialog) {
            EXPECT_EQ(dialog.FontChooser()->currentFont().styleName().toStdString(), "Book");
            Press(dialog, {{Qt::Key_Return, Qt::NoModifier}});
        });
        EXPECT_EQ(preview.ReportFont, chosen);
    });
}
