#pragma once
// Plays a picture of several image blocks as an animation. Runs on a QTimer on the GUI thread:
// every frame is composed into a back buffer. The target is never painted from a timer tick
// (it may be gone by then, and a widget only paints in its paint event): OnPaint tells the
// owner that a new frame is ready, and the owner's next TGIFImage::Draw on the same device and
// rectangle paints it.
#include <QImage>
#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>

class QPaintDevice;

namespace vt::gif {

class TGIFImage;
class TGIFSubImage;

class TGIFPainter : public QObject {
    Q_OBJECT
public:
    TGIFPainter(TGIFImage& image, QPaintDevice* target, const QRect& rect, uint16_t options);
    ~TGIFPainter() override;

    // Shows the first frame at once; with more frames (and the animate option) the timer
    // plays the rest.
    void Start();
    void Stop();
    // The picture went away.
    void Detach() { FImage = nullptr; }

    bool Started() const { return FStarted; }
    bool Stopped() const { return FStopped; }
    int ActiveImage() const { return FActiveImage; }
    int LoopCount() const { return FLoops; }
    // Only compared with, never painted on by the painter itself.
    QPaintDevice* Target() const { return FTarget; }
    const QRect& Rect() const { return FRect; }
    // The composed frame, of the target rectangle's size.
    const QImage& Buffer() const { return FBuffer; }
    bool Paints(const QPaintDevice* target, const QRect& rect) const { return FTarget == target && FRect == rect; }

    // A frame's delay in 10 ms units: 3 without a delay, at least 3 and at most 1000.
    static int FrameDelay(const TGIFSubImage& block);
    // Milliseconds to wait: (delay * 10 - spent) * 100 / speed, never negative; speed is taken as
    // at least 1 percent.
    static int WaitTime(int delayUnits, int spentMs, int speed);

    std::function<void(TGIFPainter&)> OnStartPaint, OnPaint, OnAfterPaint, OnLoop, OnEndPaint;

private:
    void ShowFrame(int index);
    void Next();
    void Finish();
    QColor Background() const;

    TGIFImage* FImage;
    QPaintDevice* FTarget;
    QRect FRect;
    uint16_t FOptions;
    int FActiveImage = -1;
    QImage FBuffer, FPrevious;
    QTimer FTimer;
    int FLoops = -1; // -1: no loop extension seen yet
    int FLoopsDone = 0;
    int FLastDisposal = 0;
    QRect FLastRect;
    bool FStarted = false, FStopped = false;
};

} // namespace vt::gif
