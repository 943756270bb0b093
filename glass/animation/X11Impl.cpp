#include "glass/animation/X11Impl.h"

#include "glass/animation/DrawingDelegate.h"
#include "platform/gl/SystemGl.h"
#include "platform/gl/WindowContext.h"
#include "platform/sysinfo/SystemInfo.h"
#include "platform/threads/ThreadSupport.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>

namespace VeruzorAruzov {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

double MonotonicSeconds()
{
    return static_cast<double>(XqPlatform::Threads::MonotonicNanoseconds()) * 1e-9;
}

} // namespace

bool NeedsScaledProjectionFor(const std::string& renderer, const std::string& executableName)
{
    const std::string name = Lower(executableName.substr(executableName.find_last_of('/') + 1));
    const bool hostMatch = name.find("live") != std::string::npos || name.find("tessel") != std::string::npos;
    return hostMatch && Lower(renderer).find("geforce") != std::string::npos;
}

bool IsSoftwareRasterizer(const std::string& renderer)
{
    const std::string lower = Lower(renderer);
    return lower.find("llvmpipe") != std::string::npos || lower.find("softpipe") != std::string::npos ||
           lower.find("swrast") != std::string::npos;
}

double GlVersionNumber(const std::string& version)
{
    char* end = nullptr;
    const double number = std::strtod(version.c_str(), &end);
    return end != version.c_str() && number > 0.0 ? number : 0.0;
}

// One connection of the renderers' own per display, open for the life of the process: a render
// thread left to end alone after a stop time-out never touches the host's connection, which may
// be gone, and EGL keeps one display per connection for the process, so connections are not made
// and closed per window.
std::shared_ptr<xcb_connection_t> RendererConnection(const std::string& display)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<xcb_connection_t>> connections;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<xcb_connection_t>& kept = connections[display];
    // A server that has gone (or a new one under the same name) shows on the first round trip.
    if (kept && !xcb_connection_has_error(kept.get()))
        std::free(xcb_get_input_focus_reply(kept.get(), xcb_get_input_focus(kept.get()), nullptr));
    if (!kept || xcb_connection_has_error(kept.get()))
        kept = std::shared_ptr<xcb_connection_t>(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr),
                                                 xcb_disconnect);
    return kept;
}

struct X11Impl::State : Internal::DrawingDelegate {
    // The renderers' own connection to the host's display, held for as long as the context lives.
    std::shared_ptr<xcb_connection_t> connection;
    std::unique_ptr<XqPlatform::Gl::WindowContext> context;
    XqPlatform::Gl::SystemGl gl;
    std::unique_ptr<VeruzorAruzovImpl> renderer;
    HostWindow host;
    PixelSize<int> childSize;
    double refreshRate = 60.0;
    std::string executable;
    bool workaround = false;
    bool workaroundTested = false;
    std::atomic<bool> running{true};
    // Written at each UI tick: an unmapped window is drawn (the scene stays current) but not presented.
    std::atomic<bool> presenting{true};
    std::atomic<std::uint64_t> frames{0};
    std::atomic<std::uint64_t> presented{0};
    std::mutex doneLock;
    std::condition_variable doneSignal;
    bool done = false;

    // Render thread.
    void BeginFrame() override
    {
        context->MakeCurrent();
        if (!workaroundTested) {
            workaround = NeedsScaledProjectionFor(gl.GetString(XqPlatform::Gl::kRenderer), executable);
            workaroundTested = true;
        }
    }
    void EndFrame() override
    {
        if (presenting.load(std::memory_order_relaxed)) {
            context->SwapAndRelease();
            presented.fetch_add(1, std::memory_order_relaxed);
        } else {
            context->Release();
        }
        frames.fetch_add(1, std::memory_order_relaxed);
    }
    bool NeedsScaledProjection() override { return workaroundTested && workaround; }

    void Run()
    {
        try {
            XqPlatform::Threads::SetCurrentThreadName("SmoothAnimation Render Thread");
            XqPlatform::Threads::ApplyCurrentThreadScheduling(XqPlatform::Threads::SchedulingLevel::AboveNormal);
            // A swap that returns at once (no vertical blank to wait for) would spin a core: the
            // loop sleeps to the next refresh deadline, and restarts the deadlines when behind.
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(1.0 / refreshRate));
            auto deadline = std::chrono::steady_clock::now();
            while (running.load(std::memory_order_acquire)) {
                renderer->RenderSide().RenderFrame(*this);
                deadline += period;
                const auto now = std::chrono::steady_clock::now();
                if (deadline > now)
                    std::this_thread::sleep_until(deadline);
                else if (now - deadline > period)
                    deadline = now;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "SmoothAnimation Render Thread ended by an exception: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "SmoothAnimation Render Thread ended by an exception\n");
        }
        context->Release();
        std::lock_guard<std::mutex> guard(doneLock);
        done = true;
        doneSignal.notify_all();
    }
};

std::unique_ptr<X11Impl> X11Impl::Create(HostWindow host, VeruzorAruzovImpl::Scheduler scheduler, Options options,
                                         std::string& whyNot)
{
    if (!host.clientSize) {
        whyNot = "no client size";
        return nullptr;
    }
    if (host.connection == nullptr || xcb_connection_has_error(host.connection)) {
        whyNot = "no X11 connection";
        return nullptr;
    }
    auto state = std::make_shared<State>();
    state->connection = RendererConnection(host.display);
    if (xcb_connection_has_error(state->connection.get())) {
        whyNot = "the display does not accept a second connection";
        return nullptr;
    }
    if (!options.allowSoftwareRasterizer && !XqPlatform::Gl::OffersDirectRendering(state->connection.get())) {
        whyNot = "the display offers no direct rendering, so only a software rasterizer could draw";
        return nullptr;
    }
    state->childSize = host.clientSize();
    state->context = XqPlatform::Gl::WindowContext::Create(state->connection.get(), host.screen, host.window,
                                                           state->childSize.width, state->childSize.height, whyNot);
    if (!state->context)
        return nullptr;
    if (!state->context->MakeCurrent()) {
        whyNot = "the OpenGL context cannot be made current";
        return nullptr;
    }
    const std::string version = state->gl.GetString(XqPlatform::Gl::kVersion);
    const std::string rendererName = state->gl.GetString(XqPlatform::Gl::kRenderer);
    state->context->Release();
    if (GlVersionNumber(version) < 2.0) {
        whyNot = "OpenGL " + version + " is below 2.0";
        return nullptr;
    }
    if (IsSoftwareRasterizer(rendererName) && !options.allowSoftwareRasterizer) {
        whyNot = "the software rasterizer " + rendererName + " is not allowed";
        return nullptr;
    }

    state->executable =
        options.executableName.empty() ? XqPlatform::SysInfo::ExecutablePath() : options.executableName;
    state->refreshRate = state->context->RefreshRate();
    state->host = std::move(host);

    State* raw = state.get();
    // The child follows the host's client area, and presenting its mapping, at each size poll of
    // the UI tick.
    auto viewSize = [raw] {
        raw->presenting.store(raw->context->IsViewable(raw->host.connection), std::memory_order_relaxed);
        const PixelSize<int> size = raw->host.clientSize();
        if (size != raw->childSize) {
            raw->childSize = size;
            raw->context->Resize(size.width, size.height);
        }
        return size;
    };
    std::function<float()> scale = raw->host.scale ? raw->host.scale : [] { return 1.0f; };
    state->renderer = std::make_unique<VeruzorAruzovImpl>(std::move(scheduler), MonotonicSeconds, std::move(viewSize),
                                                          static_cast<float>(state->refreshRate), std::move(scale));
    state->renderer->RenderSide().SetGl(&state->gl);
    return std::unique_ptr<X11Impl>(new X11Impl(std::move(state)));
}

X11Impl::X11Impl(std::shared_ptr<State> state) : m_state(std::move(state))
{
    // The thread owns the state too: after a time-out at destruction it frees it when it ends.
    m_thread = std::thread([state = m_state] { state->Run(); });
}

X11Impl::~X11Impl()
{
    // The UI tick stops here, on the UI thread, whatever the render thread does.
    m_state->renderer->UISide().timerToken = boost::any();
    m_state->running.store(false, std::memory_order_release);
    bool ended = false;
    {
        std::unique_lock<std::mutex> guard(m_state->doneLock);
        ended = m_state->doneSignal.wait_for(guard, std::chrono::milliseconds(kStopTimeoutMs),
                                             [&] { return m_state->done; });
    }
    if (!ended) {
        std::fprintf(stderr, "SmoothAnimation Render Thread did not stop within %u ms; left to end alone\n",
                     static_cast<unsigned>(kStopTimeoutMs));
        m_thread.detach();
        return;
    }
    m_thread.join();
    // No context is current: the render state abandons its quads, then the context goes.
    m_state->renderer.reset();
    m_state->context.reset();
}

VeruzorAruzovImpl& X11Impl::Renderer()
{
    return *m_state->renderer;
}

std::uint64_t X11Impl::FramesDrawn() const
{
    return m_state->frames.load(std::memory_order_relaxed);
}

std::uint64_t X11Impl::FramesPresented() const
{
    return m_state->presented.load(std::memory_order_relaxed);
}

double X11Impl::RefreshRate() const
{
    return m_state->refreshRate;
}

std::uint32_t X11Impl::ChildWindow() const
{
    return m_state->context->Window();
}

float X11Impl::GetFrameRate() const
{
    return m_state->renderer->GetFrameRate();
}

float X11Impl::GetPlaybackRate() const
{
    return m_state->renderer->GetPlaybackRate();
}

Internal::DebugDrawOptions X11Impl::GetDebugDrawOptions() const
{
    return m_state->renderer->GetDebugDrawOptions();
}

} // namespace VeruzorAruzov
