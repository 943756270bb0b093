#pragma once

#include "canvas/core/EffectiveVisibilityWatcher.h"
#include "canvas/core/Window.h"

#include <cstdint>
#include <optional>

namespace UI {

// A window whose content can live in a layer of its own, which the frame keeps and the host's
// animation renderer composites above the back buffer, so that it repaints, moves and hides without
// the windows beneath it. Focus indicators, the design overlay and the smooth animation windows
// derive from it. UI thread only.
class OverlayWindow : public Window {
public:
    enum LayerRenderMode : std::int32_t {
        Layered = 0,              // always a layer, never painted with the window tree
        Inline = 1,               // never a layer
        LayeredWhenAvailable = 2, // a layer while the frame has an animation renderer
    };

    OverlayWindow(Frame* frame, Window* parent, String name, LayerRenderMode mode);
    ~OverlayWindow() override;

    void Draw(DrawContext& dc) override;
    Window* GetOwningOverlay() override;
    // The content; by default the visible children that meet the clip.
    virtual void DrawLayer(DrawContext& dc);
    // Whether DrawLayer may draw anything. Once the default DrawLayer has drawn the window (it
    // draws only children), whether a visible child is painted into this layer (not one with a
    // layer of its own); a window that draws its layer itself always may. A layer without
    // content keeps no pixels.
    bool HasLayerContent() const;
    // Right after the window got a layer in a frame; for attaching more to the frame.
    virtual void OnOverlayRegistered() {}

    void SetLayerRenderMode(LayerRenderMode mode);
    LayerRenderMode GetLayerRenderMode() const { return m_mode; }
    // Greater values lie above smaller ones; kept for later registrations too.
    void SetLayerZOrder(float zOrder);
    std::optional<float> GetLayerZOrder() const { return m_zOrder; }
    bool HasLayer() const
    {
        return m_mode == Layered || (m_mode == LayeredWhenAvailable && m_registeredFrame);
    }
    // Follows the window's frame and mode: a layer in the current frame when the mode asks for one.
    void UpdateLayerRegistration();
    // Paints the window into its layer's context, its top-left corner at the layer's origin.
    void DrawIntoLayer(DrawContext& layer);

    // Whether the window and all its ancestors are shown, on each change.
    Signal<bool>& EffectiveVisibilitySignal() { return m_effectiveVisibility; }
    bool IsEffectivelyVisible() const { return m_watcher.GetValue(); }

private:
    Signal<bool> m_effectiveVisibility;
    EffectiveVisibilityWatcher m_watcher;
    std::optional<float> m_zOrder;
    LayerRenderMode m_mode;
    Frame* m_registeredFrame = nullptr;
    bool m_drawsOnlyChildren = false;
};

} // namespace UI
