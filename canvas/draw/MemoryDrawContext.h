#pragma once

#include "canvas/draw/BaseMemoryDrawContext.h"

#include <functional>

namespace UI {
namespace Native {
class WindowPresenter;
}

// The memory draw context that presents to a window (a host window's back buffer) through the
// windowing layer's presenter. It forgets its requested size at every Present; the frame
// resizes before it paints. UI thread only.
class MemoryDrawContext : public BaseMemoryDrawContext {
public:
    explicit MemoryDrawContext(const XqCore::Private::String& name);
    ~MemoryDrawContext() override;

    void SetPresenter(std::shared_ptr<Native::WindowPresenter> presenter) { m_presenter = std::move(presenter); }

    void Present(const std::vector<Rect>& rects, Native::WindowHandle window, void* platform) override;
    void PresentRect(const Rect& rect, Native::WindowHandle window, Native::DeviceContext dc) override;
    void DidDrawText(const XqCore::Private::String& text, const Rect& drawn) override;

    // Process-wide diagnostics of text drawing, UI thread: an observer told of every text drawn
    // (context value, 0, byte length), and the paint flash, which paints drawn text areas red
    // while its condition holds.
    using TextDrawObserver = void (*)(void* context, int kind, unsigned length);
    static void SetTextDrawObserver(TextDrawObserver observer, void* context);
    static void SetTextFlash(std::function<bool()> condition);

protected:
    // The window's scale differs from the buffer's, so only the presenter can show the buffer.
    bool PresenterScales(Native::WindowHandle window) const;

private:
    std::shared_ptr<Native::WindowPresenter> m_presenter;
};

// A memory draw context without a window: layers, animation frames, pre-rendered text.
class OffscreenMemoryDrawContext : public BaseMemoryDrawContext {
public:
    explicit OffscreenMemoryDrawContext(const XqCore::Private::String& name) : BaseMemoryDrawContext(name) {}
};

} // namespace UI
