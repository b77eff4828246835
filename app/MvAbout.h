#pragma once
// The about box form: product, maker, version, links, detail memo and the splash check box.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QCheckBox;
class QPushButton;
class QStatusBar;
class QFrame;
class TURLLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    QLabel* ProductName;
    QLabel* DeveloperName;
    QLabel* Version;
    QLabel* CopyrightNotice;
    QLabel* Description;
    QLabel* LEMail;
    QLabel* LWeb;
    TURLLabel* EMailLabel;
    TURLLabel* WebLabel;
    QFrame* SplashPanel;
    QLabel* Splash;
    QPlainTextEdit* DetailMemo;
    QStatusBar* Comment;
    QCheckBox* CBSplash;
    QPushButton* OKBtn;

    // Centres the box on the screen it will show on.
    void CentreOnScreen();
};
