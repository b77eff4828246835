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

    // The font given, unless the user chose another face; a new size or effect alone is applied
    // to the font given.
    QFont SelectedFont() const;
    QColor SelectedColor() const { return FColor; }
    void SetSelectedColor(const QColor& color);
    QPushButton* ColorButton() const { return FColorButton; }
    QFontDialog* FontChooser() const { return FFontDialog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ChooseColor();

    QFont FGiven;
    QFontDialog* FFontDialog;
    // The chooser's font as it opened.
    QFont FShown;
    QPushButton* FColorButton = nullptr;
    QColor FColor;
};
