#pragma once

#include "canvas/draw/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace VeruzorAruzov {

// Device pixels.
struct PixelPosition {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
};

// A private copy of 32-bit pixels (bytes B, G, R, A), top-down, rows of `width` pixels; it may
// cross to the render thread.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// The compositor that draws a host window's back buffer with overlay layers and animations above
// it on a render thread of its own. Everything here is called on the UI thread; what crosses to
// the render thread is only what the update requests and frames carry.
class VeruzorAruzovInterface {
public:
    // A draw function that runs with the renderer's OpenGL context, and the pixel size it fills.
    struct CustomOpenGLFrame {
        std::function<void()> draw;
        UI::Size pixelSize;
    };
    struct PartialBuffer {
        PixelBuffer buffer;
        PixelPosition position;
    };
    // A partial frame: the changed regions and, for a whole-frame change, its value.
    struct PartialFrame {
        std::vector<PartialBuffer> regions;
        std::optional<std::array<std::int32_t, 2>> wholeFrameValue;
    };
    struct AnimationFrame {
        std::variant<PixelBuffer, CustomOpenGLFrame, PartialFrame> content;
    };
    // Every field is optional: only what is set changes.
    struct UpdateRequest {
        std::optional<std::variant<PixelBuffer, CustomOpenGLFrame>> content;
        std::optional<PixelPosition> position;
        std::optional<bool> visible;
        std::optional<float> zOrder;
    };

    // Deleting one removes it from the renderer.
    class OverlayInterface {
    public:
        virtual ~OverlayInterface() = default;
        virtual void Update(UpdateRequest request) = 0;
        virtual void UpdatePartial(PixelBuffer buffer, PixelPosition position) = 0;
        virtual unsigned GetId() const = 0;
    };
    class AnimationInterface {
    public:
        virtual ~AnimationInterface() = default;
        // The content field is not used.
        virtual void Update(UpdateRequest request) = 0;
        virtual unsigned GetId() const = 0;
    };
    // Asked once per frame period, on the UI thread, for the frames of the animations by id.
    class AnimationRenderer {
    public:
        virtual ~AnimationRenderer() = default;
        virtual std::map<unsigned, AnimationFrame> RenderFrame(float time) = 0;
        virtual void Reserved() {}
        virtual void SetCostFactor(float factor) = 0;
    };

    virtual ~VeruzorAruzovInterface() = default;
    // Null removes the callback.
    virtual void SetAnimationRenderer(AnimationRenderer* renderer) = 0;
    virtual float GetFrameRate() const = 0;
    virtual float GetFrameTiming() const = 0;
    virtual std::unique_ptr<OverlayInterface> CreateOverlay() = 0;
    virtual std::unique_ptr<AnimationInterface> CreateAnimation() = 0;
    virtual void UpdateBackground(PixelBuffer buffer) = 0;
    virtual void UpdateBackground(PixelBuffer buffer, PixelPosition position) = 0;
};

} // namespace VeruzorAruzov
