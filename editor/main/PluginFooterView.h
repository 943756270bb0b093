#pragma once

#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "glass/core/Pane.h"

#include <memory>
#include <optional>

namespace UI {
class Canvas;
}
namespace Context {
class PlumblineContextBase;
}

// The bar along the bottom of the editor: the extra meters toggle, the centre group (bypass,
// plug-in selector, gain of the connected plug-in, spectrum and equalizer-overlay toggles) and the
// assistant toggle. The controls come from the layout "Footer_plugin", loaded into a host view
// that covers the footer once it is in a window; the plain toggles are bound by the layout, the
// controls that depend on the current equalizer connection here. UI thread only.
namespace Glass {

class Button;
class Label;
class PopUpButton;
class ScrubText;
class PluginSelectorController;

class PluginFooterView : public Pane, public Trackable {
public:
    PluginFooterView(MVTag tag, const Rect& frame);
    ~PluginFooterView() override;

    // Once, after creation; a null context leaves the footer empty.
    void Initialize(UI::Canvas* canvas, Context::PlumblineContextBase* context);
    // Whether the equalizer overlay is wanted: an equalizer is connected and "Show EQ" is on (a
    // missing "Show EQ" counts as on).
    bool ShouldShowEQ() const;
    // Binds the gain field to the context's output gain again; nothing before the layout loaded.
    void UpdateGainControl();

    // After every change of "Show EQ".
    Signal<> showEQChanged;

private:
    friend class PluginSelectorController;

    void onLayoutLoaded(View& host, UI::Canvas* canvas);
    // Binds the bypass button to the current equalizer's bypass and lets "Main Bypass" follow it.
    void updateBypassButton();
    void setupPluginSelector();
    void setEQControlsVisible(bool visible);

    Context::PlumblineContextBase* context = nullptr;
    std::shared_ptr<ScrubText> gainScrubText;
    std::shared_ptr<Label> gainLabel;
    std::shared_ptr<Pane> bypassButtonBox;
    std::shared_ptr<Button> bypassButton;
    std::shared_ptr<Button> showSpectrumButton;
    std::shared_ptr<Button> showEQButton;
    std::shared_ptr<Button> metersTrayButton;
    std::shared_ptr<PopUpButton> pluginSelector;
    // The one live mirror of an equalizer's bypass into "Main Bypass"; replaced at every binding,
    // so an equalizer connected earlier no longer writes it.
    std::optional<Trackable> bypassMirror;
    bool reportedMissingMainBypass = false;
};

} // namespace Glass
