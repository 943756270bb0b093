#pragma once

#include "canvas/core/OverlayWindow.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <optional>

namespace UI {

class OffscreenMemoryDrawContext;

// An overlay window that the frame's smooth-animation renderer asks for one picture per animation
// step, drawn into a second layer of its own. UI thread only.
class SmoothAnimationWindow : public OverlayWindow {
public:
    // CanSkip: the renderer shows nothing this step, so the window may only advance its state.
    enum SkipFrameHint : int { CanSkip = 0, DontSkip = 1 };
    // Device pixels: an area of the offscreen context and where it goes in the layer.
    struct Region {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t targetX = 0;
        std::int32_t targetY = 0;
        friend bool operator==(const Region&, const Region&) = default;
    };
    struct LayerOrigin {
        std::int32_t x = 0;
        std::int32_t y = 0;
        friend bool operator==(const LayerOrigin&, const LayerOrigin&) = default;
    };
    // No regions and no origin: nothing changed, the layer keeps its content.
    struct FrameUpdate {
        boost::container::small_vector<Region, 2> regions;
        std::optional<LayerOrigin> layerOrigin; // engaged, at (0, 0), for a whole-window update
        bool IsEmpty() const { return regions.empty() && !layerOrigin; }
    };

    SmoothAnimationWindow(Frame* frame, Window* parent, String name, LayerRenderMode mode = Layered);

    // Called once per animation step with that step's length in seconds.
    virtual FrameUpdate DrawAnimationFrame(OffscreenMemoryDrawContext& context, float frameSeconds,
                                           SkipFrameHint hint) = 0;
    // True while its steps would change nothing until it calls WakeAnimations itself.
    virtual bool IsAnimationResting() const { return false; }
    // The renderer no longer holds the last picture (a host hid the window's frame): the next step
    // must draw the whole window, even at rest. A window that draws at every step only wakes them.
    virtual void AnimationPictureLost() { WakeAnimations(); }

    void OnOverlayRegistered() override;

protected:
    // The whole window at the host's scale, published with the layer origin at (0, 0).
    FrameUpdate FullFrameUpdate() const;
    // The renderer asks for steps again if it stopped while every window rested.
    void WakeAnimations() const;
};

} // namespace UI
