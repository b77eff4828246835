#pragma once
// The find and replace dialogs: modeless windows holding the text to find (and its replacement)
// with the whole-word, match-case and direction options; each button press is reported through
// an event with the options of that press.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

#include "editor/CodeEditMiscClasses.h"
#include "editor/CodeEditTypes.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// Options of the dialogs. frDown: search towards the end; frFindNext, frReplace, frReplaceAll:
// the button that was pressed last (one of them at a time).
enum TFindOption : std::uint8_t { frDown, frFindNext, frMatchCase, frWholeWord, frReplace, frReplaceAll };
using TFindOptions = TSet<TFindOption, std::uint8_t>;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);
    ~TFindDialog() override;

    // The text to find. The editor's text is 8-bit: the field takes no character above U+00FF
    // and no line break (refused with a beep).
    QString FindText() const;
    void SetFindText(const QString& Value);
    // The options as the dialog shows them, with the button pressed last. Starts as [frDown].
    TFindOptions Options() const;
    void SetOptions(TFindOptions Value);

    // Shows the dialog without waiting: it stays up while the user goes on in the editor. The
    // text to find is selected, ready to be typed over.
    bool Execute();
    void CloseDialog();

    // "Find Next" (or Enter): the options then hold frFindNext.
    std::function<void(TFindDialog& Sender)> OnFind;

    QLabel* FindLabel;
    QLineEdit* FindEdit;
    QCheckBox* WholeWordCheck;
    QCheckBox* MatchCaseCheck;
    QGroupBox* DirectionGroup;
    QRadioButton* UpButton;
    QRadioButton* DownButton;
    QPushButton* FindNextButton;
    QPushButton* CancelButton;

protected:
    // The replace dialog's frame: no direction (it searches down unless its options say not).
    TFindDialog(QWidget* parent, bool replacing);
    // Marks Pressed as the button pressed last.
    void Pressed(TFindOption Pressed);
    virtual void UpdateButtons();

    QGridLayout* FFields;      // label and text rows
    QVBoxLayout* FButtonsBox;  // the buttons on the right

private:
    void Build(bool replacing);

    TFindOptions FButtons; // frFindNext, frReplace or frReplaceAll
    bool FReplacing = false;
    bool FDown = true; // the direction of the replace dialog, which shows none
};

class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    // The replacement, held to the same characters as the text to find.
    QString ReplaceText() const;
    void SetReplaceText(const QString& Value);

    // "Replace" and "Replace All": the options then hold frReplace or frReplaceAll.
    std::function<void(TFindDialog& Sender)> OnReplace;

    QLabel* ReplaceLabel;
    QLineEdit* ReplaceEdit;
    QPushButton* ReplaceButton;
    QPushButton* ReplaceAllButton;

protected:
    void UpdateButtons() override;
};

// The editor's search options for a dialog's options: backwards unless frDown, match case,
// whole word, replace, replace all.
TCodeSearchOptions FindOptionsToSearchOptions(TFindOptions Options);
