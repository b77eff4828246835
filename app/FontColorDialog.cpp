// The font dialog with a colour choice: the desktop font chooser beside a colour button.
#include "app/FontColorDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"

namespace {

// The style of `family` that the chooser lists for the face `drawn`; empty when none is.
QString ListedStyle(const QString& family, const QFontInfo& drawn, int size)
{
    const QStringList styles = QFontDatabase::styles(family);
    if (styles.contains(drawn.styleName())) return drawn.styleName();
    // The list may name a face otherwise than the face names itself ("Book" for "Condensed").
    for (const QString& style : styles) {
        const QFontInfo listed(QFontDatabase::font(family, style, size));
        if (listed.family() == drawn.family() && listed.styleName() == drawn.styleName()) return style;
    }
    return {};
}

// The face that draws `font`, named as the chooser lists it. Without a style name the chooser
// would select the first style of the family ("Condensed Italic" for a plain serif), and a
// family the machine lacks ("Arial") would show as another family altogether.
QFont FaceAsListed(const QFont& font)
{
    const QFontInfo drawn(font);
    QFont face = font;
    if (!QFontDatabase::families().contains(font.family())) face.setFamilies({drawn.family()});
    if (!QFontDatabase::styles(face.family()).contains(face.styleName())) {
        const QString style = ListedStyle(face.family(), drawn, drawn.pointSize() > 0 ? drawn.pointSize() : 12);
        if (!style.isEmpty()) face.setStyleName(style);
    }
    return face;
}

bool SameFace(const QFont& a, const QFont& b) { return a.family() == b.family() && a.styleName() == b.styleName(); }

} // namespace

TFontColorDialog::TFontColorDialog(const QFont& font, const QColor* color, QWidget* parent)
    : QDialog(parent), FGiven(font), FFontDialog(new QFontDialog(FaceAsListed(font), this))
{
    // The font chooser is embedded as a plain widget; this dialog supplies the buttons.
    FFontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    FFontDialog->setWindowFlags(Qt::Widget);
    FShown = FFontDialog->currentFont();
    // The chooser is a dialog of its own: Esc, or Enter in its lists, would close only the chooser
    // and leave this dialog empty. Its answer is this dialog's.
    connect(FFontDialog, &QDialog::finished, this, &QDialog::done);
    // Enter in its size box would go nowhere: the chooser has no buttons of its own. It is OK.
    FFontDialog->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FFontDialog);
    auto* bottom = new QHBoxLayout;
    if (color) {
        FColorButton = new QPushButton(tr("&Colour..."), this);
        connect(FColorButton, &QPushButton::clicked, this, &TFontColorDialog::ChooseColor);
        bottom->addWidget(FColorButton);
        SetSelectedColor(*color);
    }
    bottom->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
}

bool TFontColorDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FFontDialog && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QFont TFontColorDialog::SelectedFont() const
{
    const QFont chosen = FFontDialog->currentFont();
    if (!SameFace(chosen, FShown)) return chosen;
    // The same face: the font given keeps what the chooser cannot say (the family name it was
    // asked for, bold made up for a face without a bold one).
    QFont font = FGiven;
    if (chosen.pointSize() != FShown.pointSize()) font.setPointSize(chosen.pointSize());
    font.setUnderline(chosen.underline());
    font.setStrikeOut(chosen.strikeOut());
    return font;
}

void TFontColorDialog::SetSelectedColor(const QColor& color)
{
    FColor = color;
    if (!FColorButton) return;
    QPixmap swatch(16, 16);
    swatch.fill(color.isValid() ? color : QColor(Qt::black));
    FColorButton->setIcon(QIcon(swatch));
}

void TFontColorDialog::ChooseColor()
{
    QColor chosen = FColor;
    if (platform::ChooseColor(chosen, "Colour")) SetSelectedColor(chosen);
}
