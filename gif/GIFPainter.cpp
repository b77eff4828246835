/*
 * Composes the frames of a picture of several blocks into an off-screen buffer and steps through
 * them on a single-shot QTimer. Start fills the buffer with the background colour, or with
 * transparency, and shows block 0. ShowFrame first undoes the previous frame as its disposal code
 * says, then draws the block scaled into the rectangle, raises OnPaint and OnAfterPaint, and arms
 * the timer with the block's delay less the time spent composing. Each timeout runs Next, which
 * moves to the following block or, after the last one, uses the loop option and loop count to
 * choose between starting over and Finish. Detach clears the picture pointer, after which
 * ShowFrame and Next return at once.
 */
#include "gif/GIFPainter.h"

#include <QElapsedTimer>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

#include "gif/GIFImage.h"

namespace vt::gif {

TGIFPainter::TGIFPainter(TGIFImage& image, QPaintDevice* target, const QRect& rect, uint16_t options)
    : FImage(&image), FTarget(target), FRect(rect), FOptions(options)
{
    // A picture of one block, or none, has nothing to animate, so the async and animate bits are
    // cleared and ShowFrame never arms the timer.
    if (image.Images().Count() < 2) FOptions &= static_cast<uint16_t>(~(doAsync | doAnimate));
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Next(); });
}

TGIFPainter::~TGIFPainter()
{
    FTimer.stop();
}

int TGIFPainter::FrameDelay(const TGIFSubImage& block)
{
    const auto* gce = block.GraphicControlExtension();
    const int delay = gce ? gce->Delay() : 0;
    // A delay of 0 counts as the minimum. For example, a delay of 0 or 1 gives 3 (30 ms) and 5000
    // gives 1000.
    if (delay == 0) return 3;
    return std::clamp(delay, 3, 1000);
}

int TGIFPainter::WaitTime(int delayUnits, int spentMs, int speed)
{
    // Delay units are hundredths of a second, and speed is a percentage. With a delay of 10 (100
    // ms), 20 ms spent and speed 100, the wait is (100 - 20) * 100 / 100 = 80 ms; at speed 200 it
    // is 40 ms.
    const int64_t wait = (static_cast<int64_t>(delayUnits) * 10 - spentMs) * 100 / std::max(speed, 1);
    return static_cast<int>(std::clamp<int64_t>(wait, 0, 1000 * 10 * 100));
}

QColor TGIFPainter::Background() const
{
    if (!FImage) return Qt::white;
    if (FImage->BackgroundColor.isValid()) return FImage->BackgroundColor;
    auto& map = FImage->Header().ColorMap();
    const int i = FImage->Header().BackgroundColorIndex();
    // Falls back to white when there is no global table or the background index lies past its end.
    if (map.Count() == 0 || i >= map.Count()) return Qt::white;
    return QColor(map[i].Red, map[i].Green, map[i].Blue);
}

void TGIFPainter::Start()
{
    // An empty picture or an empty rectangle ends the painter at once, so the owner still gets
    // OnEndPaint and PainterFinished.
    if (!FImage || FImage->Empty() || FRect.width() <= 0 || FRect.height() <= 0) {
        Finish();
        return;
    }
    FStarted = true;
    FBuffer = QImage(FRect.size(), QImage::Format_ARGB32_Premultiplied);
    FBuffer.fill((FOptions & doTransparent) ? QColor(Qt::transparent) : Background());
    if (OnStartPaint) OnStartPaint(*this);
    ShowFrame(0);
}

void TGIFPainter::Stop()
{
    if (FStopped) return;
    FTimer.stop();
    Finish();
}

void TGIFPainter::Finish()
{
    // FStopped makes Finish run once however often Stop, Next or Start reach it, so OnEndPaint and
    // PainterFinished are raised a single time.
    if (FStopped) return;
    FStopped = true;
    FTimer.stop();
    if (OnEndPaint) OnEndPaint(*this);
    if (FImage) FImage->PainterFinished(this);
}

void TGIFPainter::ShowFrame(int index)
{
    if (!FImage || FStopped) return;
    QElapsedTimer spent;
    // Measures how long composing takes, so that the time can be taken off the frame's delay.
    spent.start();
    auto& images = FImage->Images();
    if (index < 0 || index >= images.Count()) return;
    auto& block = images[index];
    const int sw = std::max(FImage->Width(), 1), sh = std::max(FImage->Height(), 1);
    const QRect local(0, 0, FRect.width(), FRect.height());
    auto blockRect = [&](const TGIFSubImage& b) {
        // Maps the block's logical-screen coordinates into the target rectangle. For example, with
        // a 100-pixel screen, a 200-pixel rectangle and a block at left 10 and width 20, the block
        // covers x 20 to 59.
        return QRect(QPoint(static_cast<int>(int64_t(b.Left()) * local.width() / sw),
                            static_cast<int>(int64_t(b.Top()) * local.height() / sh)),
                     QPoint(static_cast<int>(int64_t(b.Left() + b.Width()) * local.width() / sw) - 1,
                            static_cast<int>(int64_t(b.Top() + b.Height()) * local.height() / sh) - 1));
    };
    {
        QPainter p(&FBuffer);
        // The previous frame's disposal first.
        if (FLastDisposal == 2) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(FLastRect, (FOptions & doTransparent) ? QColor(Qt::transparent) : Background());
        } else if (FLastDisposal == 3 && !FPrevious.isNull()) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(0, 0, FPrevious);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const auto* gce = block.GraphicControlExtension();
        FLastDisposal = gce ? gce->Disposal() : 0;
        FLastRect = blockRect(block);
        // The buffer is saved before the block is drawn, so that the next frame can restore what
        // lay under this one.
        if (FLastDisposal == 3) FPrevious = FBuffer.copy();
        FImage->DrawBlock(block, p, local, (FOptions & doTransparent) != 0, false);
    }
    FActiveImage = index;
    // Only the first loop extension met is taken, because FLoops stays -1 until then.
    for (int i = 0; i < block.Extensions().Count(); ++i)
        if (auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(block.Extensions().ItemPtr(i)); loop && FLoops < 0)
            FLoops = loop->Loops;
    if (OnPaint) OnPaint(*this);
    if (OnAfterPaint) OnAfterPaint(*this);
    // Nothing is scheduled for a single block or without the animate option, so the painter then
    // keeps its last frame.
    if (images.Count() < 2 || !(FOptions & doAnimate)) return;
    const int wait = WaitTime(FrameDelay(block), static_cast<int>(spent.elapsed()), FImage->AnimationSpeed);
    FTimer.start(wait);
}

void TGIFPainter::Next()
{
    if (!FImage || FStopped) return;
    int next = FActiveImage + 1;
    if (next >= FImage->Images().Count()) {
        ++FLoopsDone;
        if (OnLoop) OnLoop(*this);
        // Without a loop extension (or the loop option) the animation plays once; a loop count
        // of 0 means for ever.
        const bool endless = (FOptions & doLoop) && FLoops == 0;
        // FLoopsDone is counted after each pass. With a loop count of 2, the test passes after the
        // first and second passes and fails after the third, so the frames play three times in
        // all.
        const bool more = endless || ((FOptions & doLoop) && FLoops > 0 && FLoopsDone <= FLoops);
        if (!more) {
            Finish();
            return;
        }
        next = 0;
    }
    ShowFrame(next);
}

} // namespace vt::gif
