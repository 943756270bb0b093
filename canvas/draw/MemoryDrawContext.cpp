/*
 * Copies the back buffer to a window through the presenter and, on request, tints text that has
 * just been drawn. Present puts the per-rectangle copies between one Acquire and one Release, then
 * drops the requested size whether or not a presenter is set. The text diagnostics sit in one
 * static object shared by all contexts, so an observer or flash condition set once acts on each of
 * them.
 */
#include "canvas/draw/MemoryDrawContext.h"

#include "canvas/draw/DIBSection.h"
#include "canvas/draw/WindowPresenter.h"

#include <ctime>

namespace UI {
namespace {

struct TextDiagnostics {
    MemoryDrawContext::TextDrawObserver observer = nullptr;
    void* context = nullptr;
    std::function<bool()> flash;
    // Seeded from the clock, so the flash shades differ from run to run.
    std::uint32_t state = static_cast<std::uint32_t>(std::time(nullptr));
};

TextDiagnostics& Diagnostics()
{
    static TextDiagnostics diagnostics;
    return diagnostics;
}

} // namespace

MemoryDrawContext::MemoryDrawContext(const XqCore::Private::String& name) : BaseMemoryDrawContext(name) {}

MemoryDrawContext::~MemoryDrawContext() = default;

void MemoryDrawContext::Present(const std::vector<Rect>& rects, Native::WindowHandle window, void*)
{
    if (m_presenter) {
        Native::DeviceContext dc = m_presenter->Acquire(window);
        for (const Rect& r : rects)
            PresentRect(r, window, dc);
        m_presenter->Release(window, dc);
    }
    ForgetRequestedSize();
}

void MemoryDrawContext::PresentRect(const Rect& rect, Native::WindowHandle, Native::DeviceContext dc)
{
    const std::shared_ptr<Native::DIBSection> buffer = GetBuffer();
    // Tested here as well as in Present, since this method can be called on its own.
    if (!buffer || !buffer->bits || !m_presenter)
        return;
    m_presenter->CopyPixels(dc, *buffer, rect, GetWindowOrigin() + Point{rect.left, rect.top});
}

bool MemoryDrawContext::PresenterScales(Native::WindowHandle window) const
{
    return m_presenter && m_presenter->ScalesSurface(window, GetScaleFactor());
}

void MemoryDrawContext::DidDrawText(const XqCore::Private::String& text, const Rect& drawn)
{
    TextDiagnostics& d = Diagnostics();
    if (d.observer)
        d.observer(d.context, 0, text.Length());
    if (!d.flash || !d.flash())
        return;
    d.state = d.state * 214013u + 2531011u;
    // Bits 16 to 30 of the new state; r = 1000 leaves 180 after % 205 and gives a red of 230,
    // within the possible 50 to 254.
    const std::uint32_t r = (d.state >> 16) & 0x7FFFu;
    SetClipRect(drawn);
    SetOffset({0, 0});
    FillRect(drawn, DrawMode::Fill, (50u + r % 205u) << 16, 255);
}

void MemoryDrawContext::SetTextDrawObserver(TextDrawObserver observer, void* context)
{
    Diagnostics().observer = observer;
    Diagnostics().context = context;
}

void MemoryDrawContext::SetTextFlash(std::function<bool()> condition)
{
    Diagnostics().flash = std::move(condition);
}

} // namespace UI
