#pragma once

#include "canvas/core/SmoothAnimationWindow.h"
#include "canvas/meters/SmoothDataStreamMeterUI.h"

#include <optional>
#include <vector>

namespace UI {

// Base of the canvas windows that draw a meter data stream once per animation frame. It owns the
// data path under the delegate name "Meter Data Stream" and decides, per animation frame, whether
// to draw with new frames, take them without drawing, redraw from state or leave the picture as it
// is; the drawing itself is the derived class's. UI thread only.
class SmoothMeterWindow : public SmoothAnimationWindow {
public:
    struct Options {
        float streamRate = 0.0f;
        std::vector<String> streamNames;
    };

    SmoothMeterWindow(Frame* frame, Window* parent, String name, Options options);
    ~SmoothMeterWindow() override;

    FrameUpdate DrawAnimationFrame(OffscreenMemoryDrawContext& layer, float elapsedSeconds,
                                   SkipFrameHint hint) override;

    virtual FrameUpdate DrawMeterData(DrawContext& dc, StreamViewMap frames) = 0;
    virtual void ConsumeMeterData(StreamViewMap frames) = 0;
    virtual FrameUpdate RedrawMeter(DrawContext& dc) = 0;
    virtual void ResetMeterData() {}
    // True while new frames leave the picture as the last drawing made it (silence drawn as
    // silence, every decay run out): such frames are taken without drawing until that ends, a
    // forced redraw comes or the window's geometry changes.
    virtual bool IsAtRest() const { return false; }

    // Drawn at rest with nothing pending: new frames go straight to ConsumeMeterData as they
    // arrive, and the first that leaves the rest wakes the renderer and redraws.
    bool IsAnimationResting() const override { return m_resting && !m_dirty; }
    void AnimationPictureLost() override { ForceRedraw(); }

    SmoothDataStreamMeterUI& GetDataStreamUI() { return *m_dataStream; }
    bool IsDirty() const { return m_dirty; }
    // The next animation step redraws, with or without new data.
    void ForceRedraw()
    {
        m_dirty = true;
        WakeAnimations();
    }

protected:
    // True inside a DrawMeterData or RedrawMeter of an animation step that draws over the picture
    // the step before returned, at the same size and scale, with no forced redraw since: the
    // derived class may then redraw and report only what changed.
    bool DrawsOverLastPicture() const { return m_overLastPicture; }

private:
    struct DrawnGeometry {
        int width;
        int height;
        float scale;
    };

    FrameUpdate DrawStep(OffscreenMemoryDrawContext& dc, float elapsedSeconds, SkipFrameHint hint);
    void SetResting(bool resting);
    void Consumed();

    bool m_dirty = false;
    bool m_overLastPicture = false;
    // The last drawing was made at rest.
    bool m_drawnAtRest = false;
    bool m_resting = false;
    std::unique_ptr<SmoothDataStreamMeterUI> m_dataStream;
    std::optional<DrawnGeometry> m_drawn;
};

} // namespace UI
