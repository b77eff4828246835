#pragma once
// The about component: shows TAboutBox modally ("About") or as a timed splash screen at start-up.
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class TAboutBox;

// Whether the user wants the splash screen ("Settings"/"SplashScreen"); read once at start-up.
extern bool SplashWanted;
// Reads SplashWanted from the settings store (missing or unreadable: false).
void LoadSplashWanted();
// Takes down the splash screen that is up, if any. A message box shown while it is up would
// sit hidden under it (the splash stays on top) and stop the start-up with nothing to see.
void EndSplash();

class TAboutBoxDlg : public QObject {
    Q_OBJECT
public:
    explicit TAboutBoxDlg(QObject* parent = nullptr);
    ~TAboutBoxDlg() override;

    QString DeveloperName = "Morvane";
    QString ProductName = "Morvane Engineering Tools";
    QFont ProductFont;
    QString Version = "1.0.0.0";
    QString Copyright = "Copyright \u00a9 Morvane. All rights reserved.";
    QString Description;
    QString EMail = "support@morvane.example";
    QString WebCaption = "Morvane on the web";
    QString WebURL = "www.morvane.example";
    QStringList DetailLines;
    QString Comment = "Loading...";
    QPixmap Picture;
    bool StretchPic = false;
    bool ShowMemo = true;
    bool ShowWebb = false;
    std::uint32_t Interval = 2500;

    // The next Execute shows the splash screen (when wanted) instead of the about box.
    void SetSplashMode(bool on) { FSplashMode = on; }
    bool SplashMode() const { return FSplashMode; }

    // Splash mode: shows the splash without waiting (when wanted), true.
    // About mode: shows the box modally; true when closed with OK. Stores the check box.
    bool Execute();
    // Waits, painting but ignoring input, until the splash time is over; frees the splash.
    void WaitForSplash();
    // Frees the splash now, whatever time it has left.
    void EndSplash();

    // The current box (the splash while it is up, the about box while it is open).
    TAboutBox* AboutBox() const { return FAboutBox.get(); }
    // Splash duration in ms: Interval rounded to whole seconds, halves to even.
    std::int64_t SplashMilliseconds() const;

private:
    void FillAboutForm();

    bool FSplashMode = false;
    std::unique_ptr<TAboutBox> FAboutBox;
    QElapsedTimer FShownAt;
    std::int64_t FSplashMs = 0;
};
