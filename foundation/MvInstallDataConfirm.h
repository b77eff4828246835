#pragma once
// The "Install notice" dialog: one section of a data file as the user has it and as the
// installation delivers it, side by side, and the user's decision about it.
#include <QDialog>

#include "foundation/MvMergeINI.h"

class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

class TConfirmChangeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TConfirmChangeDlg(QWidget* parent = nullptr);

    // Fills the memos and the caption ("Install notice: " + the user file's name).
    void SetQuestion(const TMergeQuestion& Question);
    // Shows the dialog modally and returns the decision (a TConfirmResult).
    int Execute(const TMergeQuestion& Question);

    // The decision of the last showing: the clicked button's code, or "decide later" when the
    // dialog was closed any other way (close box, Escape).
    int Result = crDecideLater;

    QWidget* TopPanel;
    QPushButton* LaterBtn;
    QPushButton* AllBtn;
    QSplitter* Splitter1;
    QWidget* UserPanel;
    QPushButton* UserBtn;
    QPlainTextEdit* UserMemo;
    QWidget* InstallPanel;
    QPushButton* InstallBtn;
    QPlainTextEdit* InstallMemo;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Choose(int result);
};

// The decision the program gives the start-up merge: the dialog above, made on the first
// question about a file and used again for that file's further sections.
TMergeDecision ConfirmChangeDecision();
