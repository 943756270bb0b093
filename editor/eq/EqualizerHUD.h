#pragma once

#include "PluginCore/Context/ConnectionSelection.h"
#include "editor/eq/EqualizerHUDBase.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace Context {
class PlumblineContextBase;
}
namespace Glass {
class Button;
class Pane;
namespace Primitive {
class Label;
}
} // namespace Glass
namespace Rodedo {
class HUDScrubText;
}
namespace UI {
class BuiltInEQOnlyControlsAndMeters;
class CanvasUICodeToken;
class VltEQShapeMenu;
class Window;
} // namespace UI

// The heads-up display of the EQ display: the small floating panel beside the selected band's
// node that edits that band in place (enable, delete, filter shape, frequency, gain, Q or slope)
// and, where the equalizer has them, its dynamics (a "Dynamic" toggle, the threshold and, for the
// built-in equalizer, the threshold slider with gain meters). Collapsed it is 233 x 100, expanded
// 343 x 100; it places itself beside the node, holding still while one of its values is scrubbed,
// and fades when left alone (while its shape menu is open it stays). UI thread only.
namespace UI {

// The display's fixed numbers: the inner pane's insets (left, right, top, bottom), the placement's
// constants, the fade's alphas and delay.
struct HUDMetrics {
    float insetLeft = 10.0f;
    float insetRight = 10.0f;
    float insetTop = 8.0f;
    float insetBottom = 12.0f;
    std::array<float, 13> placement{10.0f, 5.0f,   25.0f, 15.0f, 20.0f, 8.0f, 27.0f,
                                    27.0f, 18.25f, 50.0f, 15.0f, 30.0f, 3.0f};
    std::uint8_t idleAlpha = 153;
    std::uint8_t activeAlpha = 255;
    std::int64_t fadeDelayMs = 250;
    float variantShift = 5.0f;
};

// A value field under (or beside) its label.
class LabeledScrubText : public Glass::View, public Glass::HasToolTip {
public:
    LabeledScrubText(MVTag tag, const Rect& frame);
    ~LabeledScrubText() override;
    // Column, label first, pushed to both ends, centred; label grey, value light.
    void Init() override;

    const std::shared_ptr<Rodedo::HUDScrubText>& GetValue() const { return m_value; }
    const std::shared_ptr<Glass::Primitive::Label>& GetLabel() const { return m_label; }

private:
    std::shared_ptr<Rodedo::HUDScrubText> m_value;
    std::shared_ptr<Glass::Primitive::Label> m_label;
};

// The current equalizer: its kind (1 another instance's, 2 the built-in one) and controller.
using EqualizerSource = std::function<Context::ConnectionInfo()>;

class EqualizerHUD : public EqualizerHUDBase, public Glass::MouseListener, public Glass::FocusListener {
public:
    // The second and third values are the ones placement reads.
    using Geometry3 = std::array<float, 3>;

    EqualizerHUD(MVTag tag, const Rect& frame);
    ~EqualizerHUD() override;

    void Draw(const Rect& rect, Glass::DrawContext& context) override;

    // The band edited from now on; null keeps the bindings (the display hides it meanwhile).
    // Requires an index while the dynamics meters exist; without one their binding is skipped.
    void SetEQBandController(Rodedo::EQBandController* band, std::optional<int> bandIndex) override;
    // A change of the second or third value (NaN always counts) stores all three and repositions.
    void SetNodeGeometry(const Geometry3& geometry);
    void SetViewGeometry(const Geometry3& geometry);
    void SetIgnoreKeepVisibleConditions(bool ignore);
    void SetDeleteAction(std::function<void()> action);
    // Keeps the UI token; over the built-in equalizer builds the dynamics meters in `frame`.
    void SetMeterContext(Context::ContextBase& context, Frame& frame);

    // The display's names for the calls above.
    void SetNodePosition(const Point& position) override { SetNodeGeometry({0.0f, position.x, position.y}); }
    void SetReferencePoint(const Point& point) override { SetViewGeometry({0.0f, point.x, point.y}); }
    void SetDragging(bool dragging) override { SetIgnoreKeepVisibleConditions(dragging); }
    void SetRemoveBandCallback(std::function<void()> callback) override
    {
        SetDeleteAction(std::move(callback));
    }
    void SetHUDMode(bool) override {}
    void SetContext(Context::ContextBase& context, Frame& frame) override { SetMeterContext(context, frame); }
    void SetBandSoloControllers(Glass::BandSoloControllers) override {}

    // Stores the context and refreshes from its current equalizer.
    void SetPluginContext(Context::PlumblineContextBase* context);
    // The same over any source of the current equalizer.
    void SetEqualizerSource(EqualizerSource source);
    // With exactly one band selected: rebinds every control to it; otherwise nothing.
    void RefreshSelectedBand();

    // Only the inner pane belongs to the display.
    bool HitTest(const Point& point) override;
    void MouseMoved(Glass::Event& event) override;
    void MouseEntered(Glass::Event& event) override;
    void MouseExited(Glass::Event& event) override;
    void DescendantGainedFocus(Glass::View* view) override;
    void DescendantLostFocus(Glass::View* view) override;

    // The parts, for the EQ screen's tests and tools.
    struct Parts {
        Glass::Pane* innerPane;
        Glass::Button* enable;
        Glass::Button* remove;
        Glass::Button* dynamicToggle;
        Glass::Button* expandTab;
        Glass::Button* collapseTab;
        LabeledScrubText* frequency;
        LabeledScrubText* gain;
        LabeledScrubText* q;
        LabeledScrubText* threshold;
        VltEQShapeMenu* shapeMenu;
        Glass::View* shapeRow;
        Glass::View* valueRow;
        Glass::View* leftColumn;
        Glass::View* dynamicsColumn;
        // Null unless the dynamics meters exist.
        BuiltInEQOnlyControlsAndMeters* meters;
    };
    Parts GetParts() const;
    bool IsExpanded() const;
    // The fade's pointer input: between MouseEntered and MouseExited.
    bool IsPointerInside() const;
    // The band whose parameters the controls edit.
    Rodedo::EQBandController* GetBand() const;
    const HUDMetrics& GetMetrics() const;

protected:
    // Hands the fading controller its settings, inputs and keep-visible condition.
    void handleTransparency();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The supported-shapes text "0,4,10": the integers before the first item that is not one.
std::set<int> ParseSupportedShapes(std::string_view text);

} // namespace UI
