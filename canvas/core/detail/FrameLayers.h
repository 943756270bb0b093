#pragma once

#include "canvas/core/Frame.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "controller/Trackable.h"
#include "platform/memory/PageAllocator.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace UI {

// Pixels of a layer's frames: blocks of a layer's size are mapped, so they leave the process
// with the layer.
using LayerPixels = std::vector<std::uint32_t, XqPlatform::Memory::PageAllocator<std::uint32_t>>;

// One layered window's layers and renderer objects. Trackable: the registration's connections
// end with the record, before its objects go.
struct Frame::OverlayLayer : Trackable {
    explicit OverlayLayer(const Window& w)
        : overlayContext(w.GetName() + String(" Overlay DrawContext")),
          animationContext(w.GetName() + String(" Animation DrawContext"))
    {
    }
    ~OverlayLayer()
    {
        animation.reset();
        overlay.reset();
    }

    OffscreenMemoryDrawContext overlayContext;
    OffscreenMemoryDrawContext animationContext;
    std::unique_ptr<VeruzorAruzov::VeruzorAruzovInterface::OverlayInterface> overlay;
    std::unique_ptr<VeruzorAruzov::VeruzorAruzovInterface::AnimationInterface> animation;
    bool animationHidden = false;
    // The renderer was told to let go of the animation's frame while the host hid the frame.
    bool animationReleased = false;
    SmoothAnimationWindow* smooth = nullptr;
    bool dirty = true;
    bool showPending = false;
    bool uploaded = false;
    // Whether the window was asked if it draws only its children (after it was made whole).
    bool probed = false;
    std::optional<float> zOrder;
    // The memory of the animation's whole frames, handed to the renderer in turn.
    std::array<std::shared_ptr<LayerPixels>, 2> frameMemory;
    // The memory of the animation's patches, one block a frame, handed to the renderer in turn.
    std::array<std::shared_ptr<LayerPixels>, 2> patchMemory;
    // The picture the renderer holds for the animation, as drawn (before any premultiplying),
    // while it is known: a new whole frame goes over as the patches where it differs.
    LayerPixels shownFrame;
    Size shownSize{-1, -1};
    bool shownPremultiplied = false;
};

struct Frame::OpenGLLayer : Trackable {
    ~OpenGLLayer()
    {
        animation.reset();
        overlay.reset();
    }
    std::unique_ptr<VeruzorAruzov::VeruzorAruzovInterface::OverlayInterface> overlay;
    std::unique_ptr<VeruzorAruzov::VeruzorAruzovInterface::AnimationInterface> animation;
    bool hidden = false;
};

} // namespace UI
