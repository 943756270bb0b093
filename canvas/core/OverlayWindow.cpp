/*
 * Content reaches the screen by one of two routes, both ending in DrawLayer: with the window tree
 * through Draw, or through DrawIntoLayer into a context of its own. The mode and the presence of
 * an animation renderer choose the route, and m_registeredFrame remembers which frame holds the
 * layer. A change of frame or mode runs UpdateLayerRegistration, which brings the registration
 * back in line with both.
 */
#include "canvas/core/OverlayWindow.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

namespace UI {

OverlayWindow::OverlayWindow(Frame* frame, Window* parent, String name, LayerRenderMode mode)
    : Window(frame, parent, std::move(name)), m_watcher(this), m_mode(mode)
{
    m_watcher.GetValueChangedSignal().Connect(*this,
                                              [this](bool visible) { m_effectiveVisibility.Emit(visible); });
    Frame* own = GetFrame();
    // Registers without calling OnOverlayRegistered: a derived override could not run from here,
    // because the derived part is not constructed yet.
    if (frame && own && (mode == Layered || (mode == LayeredWhenAvailable && own->HasAnimationRenderer()))) {
        own->RegisterOverlayWindow(this);
        m_registeredFrame = own;
    }
    FrameChangedSignal().Connect(*this, [this] { UpdateLayerRegistration(); });
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::Draw(DrawContext& dc)
{
    if (m_mode == Inline) {
        DrawLayer(dc);
        return;
    }
    const Frame* frame = GetFrame();
    if (m_mode == LayeredWhenAvailable && (!frame || !frame->HasAnimationRenderer()))
        DrawLayer(dc);
}

Window* OverlayWindow::GetOwningOverlay()
{
    return HasLayer() ? this : Window::GetOwningOverlay();
}

void OverlayWindow::DrawLayer(DrawContext& dc)
{
    m_drawsOnlyChildren = true;
    Window::Draw(dc);
}

bool OverlayWindow::HasLayerContent() const
{
    // The flag is set by the base DrawLayer, so before the first such draw, or with an override
    // that never calls it, the answer stays true.
    if (!m_drawsOnlyChildren)
        return true;
    for (Window* child : GetChildren()) {
        if (!child->IsVisible())
            continue;
        const auto* overlay = dynamic_cast<const OverlayWindow*>(child);
        if (!overlay || !overlay->HasLayer())
            return true;
    }
    return false;
}

void OverlayWindow::SetLayerRenderMode(LayerRenderMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    UpdateLayerRegistration();
}

void OverlayWindow::SetLayerZOrder(float zOrder)
{
    // Stored even without a layer, so that UpdateLayerRegistration can apply it on the next
    // registration.
    m_zOrder = zOrder;
    if (Frame* frame = GetFrame(); frame && HasLayer())
        frame->SetOverlayZOrder(zOrder, this);
}

void OverlayWindow::UpdateLayerRegistration()
{
    Frame* frame = GetFrame();
    // The frame the window left dropped its layer then.
    if (m_registeredFrame && m_registeredFrame != frame)
        m_registeredFrame = nullptr;
    if (!frame)
        return;
    if (m_mode == Inline) {
        if (m_registeredFrame)
            m_registeredFrame->UnregisterOverlayWindow(this);
        m_registeredFrame = nullptr;
        return;
    }
    if (m_mode == LayeredWhenAvailable && !frame->HasAnimationRenderer())
        return;
    // Already registered with this very frame; going on would register twice and repeat
    // OnOverlayRegistered.
    if (m_registeredFrame)
        return;
    frame->RegisterOverlayWindow(this);
    m_registeredFrame = frame;
    OnOverlayRegistered();
    if (m_zOrder)
        frame->SetOverlayZOrder(*m_zOrder, this);
}

void OverlayWindow::DrawIntoLayer(DrawContext& layer)
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    const Point saved = frame->GetPaintOffset();
    const Point origin = GetFramePosition();
    // A window at (30, 20) in the frame gets the offset (-30, -20), which puts its top-left corner
    // at (0, 0). The guard below restores the old offset on each way out, exceptions included.
    frame->SetPaintOffset({-origin.x, -origin.y});
    struct Restore {
        Frame* frame;
        Point offset;
        ~Restore() { frame->SetPaintOffset(offset); }
    } restore{frame, saved};
    layer.Clear();
    DrawLayer(layer);
}

} // namespace UI
