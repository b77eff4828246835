#pragma once
// The font dialog with a colour choice, as the reports' font commands expect of it: the desktop's
// font chooser offers no colour of its own.
#include <QColor>
#include <QDialog>
#include <QFont>

class QFontDialog;
class QPushButton;

class TFontColorDialog : public QDialog {
    Q_OBJECT
public:
    // color may be null: the dialog then shows no colour button.
    TFontColorDialog(const QFont& font, const QColor* color, QWidget* parent = nullptr);

    QFont SelectedFont() const;
    QColor SelectedColor() const { return FColor; }
    void SetSelectedColor(const QColor& color);
    QPushButton* ColorButton() const { return FColorButton; }

private:
    void ChooseColor();

    QFontDialog* FFontDialog;
    QPushButton* FColorButton = nullptr;
    QColor FColor;
};
