// The about box form: product lines, links, picture, detail memo and the splash check box.
#include "app/MvAbout.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/URLLabel.h"

// Builds the widgets and layouts only; TAboutBoxDlg fills in their texts and picture and decides
// which of them show. CustomizeWindowHint with only the title hint gives a caption without close,
// minimise or maximise buttons, so OK or Esc ends the modal box. Staying on top is why a splash
// must be taken down before any message box appears.
TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("AboutBox");
    setWindowTitle("About");

    ProductName = new QLabel(this);
    DeveloperName = new QLabel(this);
    Version = new QLabel(this);
    CopyrightNotice = new QLabel(this);
    Description = new QLabel(this);
    Description->setWordWrap(true);
    LEMail = new QLabel("E-Mail", this);
    LWeb = new QLabel("WebSite", this);
    EMailLabel = new TURLLabel(this);
    WebLabel = new TURLLabel(this);

    SplashPanel = new QFrame(this);
    SplashPanel->setFrameShape(QFrame::Panel);
    SplashPanel->setFrameShadow(QFrame::Sunken);
    Splash = new QLabel(SplashPanel);
    // The picture area keeps this size whatever the pixmap is; with scaled contents the picture is
    // stretched into it.
    Splash->setFixedSize(96, 96);
    Splash->setAlignment(Qt::AlignCenter);
    auto* panelLayout = new QVBoxLayout(SplashPanel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->addWidget(Splash);

    DetailMemo = new QPlainTextEdit(this);
    DetailMemo->setReadOnly(true);
    DetailMemo->setEnabled(false);
    DetailMemo->setFixedHeight(60);
    // Disabled so it takes no focus, but its lines are there to be read: the text keeps the
    // normal colour instead of the pale grey of disabled controls.
    QPalette memoPalette = DetailMemo->palette();
    memoPalette.setColor(QPalette::Disabled, QPalette::Text, memoPalette.color(QPalette::Active, QPalette::Text));
    DetailMemo->setPalette(memoPalette);

    CBSplash = new QCheckBox("Show this form on program bootup", this);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    // Shows the splash's message; its size grip is off because the box cannot be resized.
    Comment = new QStatusBar(this);
    Comment->setSizeGripEnabled(false);

    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(ProductName);
    text->addWidget(DeveloperName);
    text->addWidget(Version);
    text->addWidget(CopyrightNotice);
    text->addWidget(Description);
    auto* links = new QGridLayout;
    links->setHorizontalSpacing(8);
    links->addWidget(LEMail, 0, 0);
    links->addWidget(EMailLabel, 0, 1);
    links->addWidget(LWeb, 1, 0);
    links->addWidget(WebLabel, 1, 1);
    links->setColumnStretch(1, 1);
    text->addLayout(links);
    text->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(SplashPanel, 0, Qt::AlignTop);
    top->addLayout(text, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CBSplash);
    bottom->addStretch(1);
    bottom->addWidget(OKBtn);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 6);
    body->setSpacing(10); // the link lines keep clear of the memo's frame
    body->addLayout(top);
    body->addWidget(DetailMemo);
    body->addLayout(bottom);

    // Zero margins here let the status bar run the full width along the bottom edge, while the
    // body keeps its own margins.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(body);
    outer->addWidget(Comment);
    // The box takes exactly its layout's size hint, so hiding the links, the OK button or the memo
    // shrinks it instead of leaving gaps.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutBox::CentreOnScreen()
{
    // The size is brought up to date first, because the caller has just hidden or shown widgets.
    // For example, a 400x300 box on a 1920x1040 area at the origin is centred at (959,519) and
    // moves to (759,369).
    adjustSize();
    // With no screen known, the box stays where it is.
    if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}
