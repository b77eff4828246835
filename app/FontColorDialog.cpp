#include "app/FontColorDialog.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/Dialogs.h"

TFontColorDialog::TFontColorDialog(const QFont& font, const QColor* color, QWidget* parent)
    : QDialog(parent), FFontDialog(new QFontDialog(font, this))
{
    // The font chooser is embedded as a plain widget; this dialog supplies the buttons.
    FFontDialog->setOptions(QFontDialog::NoButtons);
    FFontDialog->setWindowFlags(Qt::Widget);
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

QFont TFontColorDialog::SelectedFont() const { return FFontDialog->currentFont(); }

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
