#pragma once

#include "glass/animation/VeruzorAruzovImpl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace VeruzorAruzov {

// The OpenGL renderer bound to one X11 host window: an EGL context in a child window that covers
// the host's client area, the renderer built with the window's size, scale, refresh rate and the
// monotonic clock, and the "SmoothAnimation Render Thread", which draws frames paced to the
// display's refresh for as long as the object lives. Made and destroyed on the UI thread; the
// interface is the renderer's, for the UI thread.
class X11Impl : public VeruzorAruzovInterface {
public:
    struct HostWindow {
        xcb_connection_t* connection = nullptr;
        int screen = 0;
        std::uint32_t window = 0;
        // UI thread: the host's client size in pixels, and its scale.
        std::function<PixelSize<int>()> clientSize;
        std::function<float()> scale;
        // The display the connection reaches (empty for the environment's): the renderer opens its own.
        std::string display;
    };
    struct Options {
        // Mesa's software rasterizers are refused unless allowed (a developer setting).
        bool allowSoftwareRasterizer = false;
        // The executable's file name, for the scaled-projection workaround; read from procfs when empty.
        std::string executableName;
    };

    // Empty, with the reason in `whyNot`, when the window gets no OpenGL 2.0 context on a
    // rasterizer it may use; the caller keeps its software renderer then.
    static std::unique_ptr<X11Impl> Create(HostWindow host, VeruzorAruzovImpl::Scheduler scheduler, Options options,
                                           std::string& whyNot);
    // Stops the render thread, waiting up to kStopTimeoutMs for the frame being drawn.
    ~X11Impl() override;

    static constexpr std::uint32_t kStopTimeoutMs = 2000;

    VeruzorAruzovImpl& Renderer();
    // Any thread.
    std::uint64_t FramesDrawn() const;
    std::uint64_t FramesPresented() const;
    double RefreshRate() const;
    std::uint32_t ChildWindow() const;

    void UpdateBackground(PixelBuffer buffer) override { Renderer().UpdateBackground(std::move(buffer)); }
    void UpdatePartialBackground(PixelPatch patch) override { Renderer().UpdatePartialBackground(std::move(patch)); }
    bool IsHardwareAccelerated() const override { return true; }
    std::unique_ptr<OverlayInterface> CreateOverlay() override { return Renderer().CreateOverlay(); }
    std::unique_ptr<AnimationInterface> CreateAnimation() override { return Renderer().CreateAnimation(); }
    void SetAnimationRenderer(AnimationRenderer* renderer) override { Renderer().SetAnimationRenderer(renderer); }
    float GetFrameRate() const override;
    void SetFrameRate(float rate) override { Renderer().SetFrameRate(rate); }
    float GetPlaybackRate() const override;
    Internal::DebugDrawOptions GetDebugDrawOptions() const override;
    void SetDebugDrawOptions(Internal::DebugDrawOptions options) override { Renderer().SetDebugDrawOptions(options); }
    void GetLoupePixels(PixelPosition<int> position, PixelSize<int> size,
                        std::function<void(PixelBuffer)> callback) override
    {
        Renderer().GetLoupePixels(position, size, std::move(callback));
    }

    struct State;

private:
    explicit X11Impl(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Whether the orthographic projection is multiplied by the display scale: only on a GeForce
// renderer inside a host whose executable's file name holds "live" or "tessel".
bool NeedsScaledProjectionFor(const std::string& renderer, const std::string& executableName);
// Whether a GL_RENDERER text names one of Mesa's software rasterizers.
bool IsSoftwareRasterizer(const std::string& renderer);
// The major.minor at the start of a GL_VERSION text; 0 when there is none.
double GlVersionNumber(const std::string& version);

} // namespace VeruzorAruzov
