#pragma once

#include <boost/any.hpp>
#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>

// The animation renderer as its clients (the frame and the host window) see it: a background
// with overlays and animations above it, composited by an OpenGL renderer or by the software
// fallback. Every operation, of the renderer and of its handles, is called on the UI thread.
namespace VeruzorAruzov {

template <typename T> struct PixelSize {
    T width{};
    T height{};
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

template <typename T> struct PixelPosition {
    T x{};
    T y{};
    friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
};

// 32-bit pixels, alpha in the top byte, colours premultiplied by alpha. `owner` keeps the memory
// alive and travels with the buffer, which is moved, not copied.
struct PixelBuffer {
    boost::any owner;
    std::uint32_t* pixels = nullptr;
    PixelSize<int> size;
    int rowLength = 0;
};

// Pixels and where their top-left pixel goes in the target.
struct PixelPatch {
    PixelBuffer pixels;
    PixelPosition<int> position;
};

namespace Internal {
struct DebugDrawOptions {
    bool showStatistics = false;
    bool explodedView = false;
    bool flashUpdates = false;
    friend bool operator==(const DebugDrawOptions&, const DebugDrawOptions&) = default;
};
} // namespace Internal

class VeruzorAruzovInterface {
public:
    // Content drawn by its own OpenGL calls on the render thread, with the context current.
    struct CustomOpenGLFrame {
        std::function<void()> draw;
        float width = 0.0f;
        float height = 0.0f;
    };
    using LayerSource = std::variant<PixelBuffer, CustomOpenGLFrame>;
    // Absent members leave the layer as it is.
    struct LayerUpdate {
        std::optional<LayerSource> content;
        std::optional<PixelPosition<float>> position; // top-left corner in frame pixels
        std::optional<bool> visible;
        std::optional<float> z; // lower drawn first
        std::optional<PixelPosition<int>> viewOrigin; // ring origin of the content
    };
    struct PartialLayerUpdate {
        boost::container::small_vector<PixelPatch, 2> patches;
        std::optional<PixelPosition<int>> viewOrigin;
    };
    using ContentChange = std::variant<PixelBuffer, CustomOpenGLFrame, PartialLayerUpdate>;
    // One animation's change for one frame; an animation that does not change has no entry.
    struct AnimationFrame {
        std::optional<ContentChange> content;
        std::optional<PixelPosition<float>> position;
    };

    class OverlayInterface {
    public:
        virtual ~OverlayInterface() = default;
        virtual void Update(LayerUpdate update) = 0;
        virtual void PartialUpdate(PartialLayerUpdate update) = 0;
    };
    class AnimationInterface : public OverlayInterface {
    public:
        virtual unsigned GetId() const = 0;
    };
    // The client's side: renders the frames of all animations for one step of `dt` seconds.
    class AnimationRenderer {
    public:
        virtual ~AnimationRenderer() = default;
        virtual std::map<unsigned, AnimationFrame> RenderFrame(float dt) = 0;
        // True while further frames would change nothing until something wakes the renderer
        // (WakeAnimations): a renderer may stop asking for frames then.
        virtual bool IsResting() { return false; }
        virtual void RenderHook() {}
        virtual void ReportTimerLag(float) {}
    };

    virtual ~VeruzorAruzovInterface() = default;
    virtual void UpdateBackground(PixelBuffer buffer) = 0;
    // A renderer that is not hardware accelerated composites into the back buffer itself: its
    // patches carry no pixels, only the place and size of a painted area, each pixel named once.
    virtual void UpdatePartialBackground(PixelPatch patch) = 0;
    virtual bool IsHardwareAccelerated() const = 0;
    // A compositor that keeps its own copy of the painted background blends its layers again over
    // that copy in an area of the back buffer (device pixels), with nothing repainted under them;
    // false when it cannot (no such copy, or not one of the whole back buffer at its present size),
    // and the area must be painted.
    virtual bool CanRecompositeLayers() const { return false; }
    virtual bool RecompositeLayers(PixelPosition<int>, PixelSize<int>) { return false; }
    // Nothing is shown for now: such a copy goes; the next paint of the whole window gives another.
    virtual void ReleaseBackground() {}
    virtual std::unique_ptr<OverlayInterface> CreateOverlay() = 0;
    virtual std::unique_ptr<AnimationInterface> CreateAnimation() = 0;
    // Not owned; null stops frame requests.
    virtual void SetAnimationRenderer(AnimationRenderer* renderer) = 0;
    // Something that the animations show changed: a renderer that stopped asking for frames while
    // its client was resting asks again.
    virtual void WakeAnimations() {}
    virtual float GetFrameRate() const = 0;
    virtual void SetFrameRate(float rate) = 0;
    virtual float GetPlaybackRate() const = 0;
    virtual Internal::DebugDrawOptions GetDebugDrawOptions() const { return {}; }
    virtual void SetDebugDrawOptions(Internal::DebugDrawOptions) {}
    // Renderers that cannot read pixels back drop the callback uncalled.
    virtual void GetLoupePixels(PixelPosition<int>, PixelSize<int>, std::function<void(PixelBuffer)> callback)
    {
        callback = nullptr;
    }
};

} // namespace VeruzorAruzov
