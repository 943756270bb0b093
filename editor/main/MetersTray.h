#pragma once

#include "canvas/draw/Geometry.h"
#include "controller/Trackable.h"
#include "editor/main/WindowCallbacks.h"
#include "editor/main/WindowResizeState.h"

#include <array>
#include <functional>
#include <memory>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class BoolParam;
}
namespace Glass {
class View;
}

namespace UI {

class Canvas;
class ExtendedSingleValueMeterUI;

// The strip below the footer with the vocal balance, dynamics and stereo width meters, each bound
// by key path to its meter's results and drawn against the current target's band. It shows and
// hides with its switch; its connections end with it. UI thread only.
class MetersTray : public Trackable {
public:
    struct Inputs {
        // Makes the canvas windows that the tray's Glass views host.
        Canvas* canvas = nullptr;
        // Where the meters read the current target's bands; may be null (no bands).
        Context::PlumblineContextBase* context = nullptr;
        // "Header and Body Container"; the tray goes in directly after the footer (at the end
        // when the footer is not there).
        std::weak_ptr<Glass::View> container;
        std::weak_ptr<Glass::View> footer;
        // showExtraMeters ("Show Extra Meters Tray") is the tray's switch; required.
        TrayVisibility trays;
        // The editor's current size, and where the tray asks for a new one.
        std::function<Size()> currentSize;
        std::function<void(const WindowResizeState&)> resize;
    };

    static constexpr const char* kLayoutName = "MetersTray";

    // Builds the tray view and applies the switch at once: the tray is attached or not and the
    // window's minimum size follows, but the editor is not grown or shrunk.
    explicit MetersTray(Inputs inputs);
    ~MetersTray();
    MetersTray(const MetersTray&) = delete;
    MetersTray& operator=(const MetersTray&) = delete;

    const std::shared_ptr<Glass::View>& GetView() const { return m_view; }
    // Null until the tray is first shown (its layout loads when it joins the window).
    ExtendedSingleValueMeterUI* GetMeter(ExtraMeter meter) const { return m_meters[static_cast<int>(meter)]; }
    // Redraws the meters that exist, as when the current target changes.
    void Repaint() const;

private:
    void applyShown(bool shown, bool opening);
    void createMeters(Glass::View& tray);

    Inputs m_inputs;
    std::shared_ptr<Glass::View> m_view;
    std::array<ExtendedSingleValueMeterUI*, 3> m_meters{};
};

} // namespace UI
