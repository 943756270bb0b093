/*
 * Decides for each animation step how a meter window takes its new frames and whether it draws.
 * DrawAnimationFrame runs DrawStep and then judges whether the window can rest; while it rests,
 * frames bypass the steps and arrive through the consume callback instead. The dirty flag, the
 * last drawn geometry and the at-rest state of the last drawing tie the two paths together.
 * Consumed ends the rest as soon as a frame would change the picture.
 */
#include "canvas/meters/SmoothMeterWindow.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/draw/MemoryDrawContext.h"

namespace UI {

SmoothMeterWindow::SmoothMeterWindow(Frame* frame, Window* parent, String name, Options options)
    : SmoothAnimationWindow(frame, parent, std::move(name), LayeredWhenAvailable)
{
    SmoothDataStreamMeterUI::Config config;
    config.delegateName = String("Meter Data Stream");
    // The callback first updates the derived class's state and then lets Consumed ask IsAtRest
    // about that new state.
    config.SetStreamNames(std::move(options.streamNames))
        .SetStreamRate(options.streamRate)
        .SetConsumeCallback([this](StreamViewMap map) {
            ConsumeMeterData(std::move(map));
            Consumed();
        });
    m_dataStream = std::make_unique<SmoothDataStreamMeterUI>(this, std::move(config));
    EffectiveVisibilitySignal().Connect(*this, [this](bool visible) {
        // While hidden, frames are taken without being drawn, so the old picture is stale once the
        // window shows again.
        if (!visible)
            m_dirty = true;
        SetResting(false);
    });
    m_dataStream->resetSignal.Connect(*this, [this] {
        ResetMeterData();
        SetResting(false);
        ForceRedraw();
    });
}

void SmoothMeterWindow::SetResting(bool resting)
{
    if (resting == m_resting)
        return;
    // Must precede the call below: that call may deliver queued frames synchronously, and Consumed
    // reads m_resting and may switch the rest off again.
    m_resting = resting;
    m_dataStream->SetConsumeAtOnce(resting);
}

void SmoothMeterWindow::Consumed()
{
    if (!m_resting || IsAtRest())
        return;
    SetResting(false);
    ForceRedraw();
}

SmoothMeterWindow::~SmoothMeterWindow()
{
    // The data stream goes first, while the members that its callbacks reach through this still
    // exist.
    m_drawn.reset();
    m_dataStream.reset();
}

SmoothAnimationWindow::FrameUpdate SmoothMeterWindow::DrawAnimationFrame(OffscreenMemoryDrawContext& dc,
                                                                         float elapsedSeconds,
                                                                         SkipFrameHint hint)
{
    FrameUpdate update = DrawStep(dc, elapsedSeconds, hint);
    const bool sameGeometry = m_drawn && m_drawn->width == Width() && m_drawn->height == Height() &&
                              m_drawn->scale == dc.GetScaleFactor();
    // The step that draws the resting picture returns an update and so does not start the rest; a
    // later step with an empty update does.
    SetResting(m_drawnAtRest && sameGeometry && !m_dirty && IsAtRest() && update.IsEmpty());
    return update;
}

SmoothAnimationWindow::FrameUpdate SmoothMeterWindow::DrawStep(OffscreenMemoryDrawContext& dc, float elapsedSeconds,
                                                               SkipFrameHint hint)
{
    StreamViewMap data = m_dataStream->GetFrameData(elapsedSeconds);
    const float scale = dc.GetScaleFactor();
    const int width = Width();
    const int height = Height();
    const bool changed = !m_drawn || m_drawn->width != width || m_drawn->height != height ||
                         !(m_drawn->scale == scale) || m_dirty;
    // Clears the flag on every way out of the function, exceptions included.
    struct OverLastPicture {
        bool& flag;
        ~OverLastPicture() { flag = false; }
    } over{m_overLastPicture};
    m_overLastPicture = !changed;
    if (!data.empty()) {
        // The picture already shows the resting state, so the frames are taken first and drawing
        // happens only if they end the rest. The drawing then uses RedrawMeter, since
        // DrawMeterData would feed the same frames twice.
        if (m_drawnAtRest && !changed) {
            ConsumeMeterData(std::move(data));
            if (IsAtRest())
                return {};
            m_drawnAtRest = false;
            return RedrawMeter(dc);
        }
        if (hint != CanSkip || changed) {
            // Geometry and dirty flag are settled before drawing, so a ForceRedraw made during the
            // drawing survives until the next step.
            m_drawn = DrawnGeometry{width, height, scale};
            m_dirty = false;
            FrameUpdate update = DrawMeterData(dc, std::move(data));
            m_drawnAtRest = IsAtRest();
            return update;
        }
        // A skipped step still consumes its frames, which keeps the meter's state up to date.
        ConsumeMeterData(std::move(data));
        return {};
    }
    // No frames are due, but the picture is outdated, so it is redrawn from the state already
    // held.
    if (changed) {
        m_drawn = DrawnGeometry{width, height, scale};
        m_dirty = false;
        FrameUpdate update = RedrawMeter(dc);
        m_drawnAtRest = IsAtRest();
        return update;
    }
    return {};
}

} // namespace UI
