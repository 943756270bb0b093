#pragma once

#include "canvas/core/OverlayWindow.h"

#include <array>
#include <cstdint>
#include <vector>

namespace UI {

// An overlay window that also draws one animation frame per frame of the host's animation
// renderer into a second layer of its own. UI thread only.
class SmoothAnimationWindow : public OverlayWindow {
public:
    // 1: this frame is shown, draw it; 0: the renderer skips it, only advance.
    enum SkipFrameHint : int { SkipFrame = 0, DrawFrame = 1 };
    struct Region {
        Point source;
        Size size;
        Point destination;
    };
    // What changed in the animation layer since the last frame (device pixels); a whole-frame change
    // may move the layer's ring origin to `wholeFrameValue`.
    struct FrameUpdate {
        std::vector<Region> regions;
        bool wholeFrame = false;
        std::array<std::int32_t, 2> wholeFrameValue{0, 0};
    };

    SmoothAnimationWindow(Frame* frame, Window* parent, String name, LayerRenderMode mode)
        : OverlayWindow(frame, parent, std::move(name), mode)
    {
        // The layer made by the base's constructor.
        OnRegisteredWithFrame();
    }

    // Draws the frame for the renderer's time into the animation layer.
    virtual FrameUpdate DrawAnimationFrame(DrawContext& layer, float time, SkipFrameHint hint) = 0;

    void OnRegisteredWithFrame() override;
};

} // namespace UI
