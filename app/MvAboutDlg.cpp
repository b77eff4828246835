#include "app/MvAboutDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

#include "app/AppSettings.h"
#include "app/MvAbout.h"
#include "app/URLLabel.h"

bool SplashWanted = false;

void LoadSplashWanted() { SplashWanted = app::ReadSettingBool("SplashScreen", false); }

namespace {
TAboutBoxDlg* g_splashUp = nullptr; // the component whose splash is on screen
} // namespace

void EndSplash()
{
    if (g_splashUp) g_splashUp->EndSplash();
}

TAboutBoxDlg::TAboutBoxDlg(QObject* parent) : QObject(parent)
{
    // Impact is rarely installed here; a bold condensed face keeps the look.
    ProductFont.setFamilies({"Impact", "DejaVu Sans Condensed", "Liberation Sans Narrow"});
    ProductFont.setPointSize(22);
    ProductFont.setBold(true);
}

TAboutBoxDlg::~TAboutBoxDlg()
{
    if (g_splashUp == this) g_splashUp = nullptr;
}

std::int64_t TAboutBoxDlg::SplashMilliseconds() const
{
    return static_cast<std::int64_t>(std::nearbyint(Interval / 1000.0)) * 1000;
}

void TAboutBoxDlg::FillAboutForm()
{
    TAboutBox& box = *FAboutBox;
    box.DeveloperName->setText(DeveloperName);
    if (ProductName.isEmpty()) ProductName = QApplication::applicationName();
    box.ProductName->setFont(ProductFont);
    box.ProductName->setForegroundRole(QPalette::ButtonText);
    box.ProductName->setText(ProductName);
    box.Version->setText("Version " + Version);
    box.Description->setText(Description);
    box.Description->setVisible(!Description.isEmpty());
    box.CopyrightNotice->setText(Copyright);
    box.EMailLabel->SetURL("mailto:" + EMail);
    box.EMailLabel->SetCaption(EMail);
    box.WebLabel->SetURL("http://" + WebURL);
    box.WebLabel->SetCaption(WebCaption);
    box.Comment->showMessage(Comment);
    box.setWindowTitle("About " + ProductName);
    if (Picture.isNull()) {
        box.Splash->clear();
    } else {
        box.Splash->setScaledContents(StretchPic);
        box.Splash->setPixmap(Picture);
    }
    box.DetailMemo->setPlainText(DetailLines.join('\n'));
    box.DetailMemo->setVisible(ShowMemo);
}

bool TAboutBoxDlg::Execute()
{
    EndSplash(); // a splash still up gives way to the new box
    if (FSplashMode && !SplashWanted) {
        // No splash wanted: the start does not build a box it never shows.
        FSplashMode = false;
        return true;
    }
    FAboutBox = std::make_unique<TAboutBox>();
    FillAboutForm();
    TAboutBox& box = *FAboutBox;
    if (FSplashMode) {
        FSplashMode = false;
        for (QWidget* w : std::initializer_list<QWidget*>{box.OKBtn, box.EMailLabel, box.LEMail, box.WebLabel,
                                                          box.LWeb, box.CBSplash})
            w->hide();
        box.Comment->show();
        FSplashMs = SplashMilliseconds();
        box.CentreOnScreen();
        box.show();
        FShownAt.start();
        g_splashUp = this;
        return true;
    }

    box.OKBtn->show();
    box.EMailLabel->show();
    box.LEMail->show();
    box.CBSplash->show();
    box.CBSplash->setChecked(SplashWanted);
    box.LWeb->setVisible(ShowWebb);
    box.WebLabel->setVisible(ShowWebb);
    box.Comment->hide();
    box.CentreOnScreen();
    struct Store {
        TAboutBoxDlg* self;
        ~Store()
        {
            // Also after an exception: keep the user's choice and free the box. Nothing may
            // leave a destructor, so a store that cannot be written is only reported.
            SplashWanted = self->FAboutBox->CBSplash->isChecked();
            self->FAboutBox.reset();
            app::StoreOrReport([] { app::WriteSettingBool("SplashScreen", SplashWanted); });
        }
    } store{this};
    return box.exec() == QDialog::Accepted;
}

void TAboutBoxDlg::WaitForSplash()
{
    if (!FAboutBox || g_splashUp != this) return;
    const std::int64_t left = FSplashMs - FShownAt.elapsed();
    if (left > 0) {
        // Keep painting the splash, but let no input through while it is up.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(left), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    EndSplash();
}

void TAboutBoxDlg::EndSplash()
{
    if (g_splashUp != this) return;
    g_splashUp = nullptr;
    FAboutBox.reset();
}
