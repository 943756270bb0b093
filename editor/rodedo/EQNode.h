#pragma once

#include "XqBase/common/Enum.h"
#include "controller/Param.h"
#include "controller/Trackable.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/EQOptionModifier.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/draw/Image.h"
#include "glass/draw/Typeface.h"
#include "glass/plot/Node.h"
#include "glass/style/FloatScale.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Glass::Primitive {
class Label;
}

// The on-screen handle of one equalizer band inside a node view: a round body in the band's
// colours with the band number on it; while selected, two Q handles left and right whose distance
// from the centre is the band's Q on a base-10 exponential scale; for a dynamic band, two arrows
// above and below that switch it between upward expansion and downward compression. It follows
// the band controller it is bound to. UI thread only.
namespace Rodedo {

class EQBandController;

XQ_ENUM(EQNodeButtonState, std::int32_t, Up = 0, UpDisabled = 1, Down = 2, DownDisabled = 3, Hidden = 4);
XQ_ENUM(EQNodeOptionClickAction, std::int32_t, BandSolo = 0, SetToDefault = 1);

namespace EQNodeProperties {
inline constexpr Glass::Color kLight{235.0f / 255.0f, 235.0f / 255.0f, 235.0f / 255.0f, 1.0f};
XQ_GLASS_PROPERTY(LabelFont, Glass::FontPropertyType, "Label Font", Glass::Typeface(Glass::FontType::SansSerif, 10.0f));
XQ_GLASS_PROPERTY(TextColor, Glass::ColorPropertyType, "Text Color", kLight);
XQ_GLASS_PROPERTY(SelectedTextColor, Glass::OptionalProperty<Glass::ColorPropertyType>, "Selected Text Color",
                  std::nullopt);
XQ_GLASS_DISPLAY_PROPERTY(UpArrowOffsetFromVisibleNodeEdge, Glass::FloatPropertyType,
                          "Up Arrow Offset From Visible Node Edge", 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(DownArrowOffsetFromVisibleNodeEdge, Glass::FloatPropertyType,
                          "Down Arrow Offset From Visible Node Edge", 0.0f);
XQ_GLASS_DISPLAY_PROPERTY(EnabledColor, Glass::ColorPropertyType, "Enabled Color", kLight);
XQ_GLASS_DISPLAY_PROPERTY(DisabledColor, Glass::ColorPropertyType, "Disabled Color",
                          Glass::Color{165.0f / 255.0f, 172.0f / 255.0f, 178.0f / 255.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(InactiveColor, Glass::ColorPropertyType, "Inactive Color",
                          Glass::Color{19.0f / 255.0f, 22.0f / 255.0f, 26.0f / 255.0f, 1.0f});
XQ_GLASS_PROPERTY(UpActiveImage, Glass::OptionalProperty<Glass::ImagePropertyType>, "Up Active Image", std::nullopt);
XQ_GLASS_PROPERTY(DownActiveImage, Glass::OptionalProperty<Glass::ImagePropertyType>, "Down Active Image",
                  std::nullopt);
XQ_GLASS_DISPLAY_PROPERTY(DrawDynamicArrows, Glass::BoolPropertyType, "Draw Dynamic Arrows", true);
using List = Glass::PropertyList<LabelFont, TextColor, SelectedTextColor, UpArrowOffsetFromVisibleNodeEdge,
                                 DownArrowOffsetFromVisibleNodeEdge, EnabledColor, DisabledColor, InactiveColor,
                                 UpActiveImage, DownActiveImage, DrawDynamicArrows>;
} // namespace EQNodeProperties

// The band-solo switch and the soloed band's index of the equalizer.
struct EQNodeBandSoloParameters {
    Controller::Param<bool>* enable = nullptr;
    Controller::Param<unsigned int>* bandIndex = nullptr;
};

class EQNode : public Glass::Node,
               public Glass::HasPropertiesBase,
               public Glass::HasProperties<EQNode, EQNodeProperties::List> {
public:
    // Sizes in view units that follow from the node size s.
    struct Metrics {
        float strokeWidth = 1.5f;
        float nodeSize = 20.0f;
        float hitMargin = 4.0f;
        float qHitMargin = 3.0f;
        float qHandleSize = 11.0f;
        float arrowHitMargin = 2.0f;
        // s + 3.
        float visibleSize = 23.0f;
        // (visible size + Q handle size + stroke width) / 2.
        float minQOffset = 17.75f;
        float maxQOffset = 50.0f;
        // The arrow boxes when their image is missing: s by s.
        float defaultArrowSize = 20.0f;

        static Metrics ForNodeSize(float s);
        float HitSize() const { return visibleSize + 2.0f * hitMargin; }
    };

    // The arrow images in their loading order: up, up active, down, down active, then the same
    // four disabled.
    enum ArrowImage { kUp, kUpActive, kDown, kDownActive, kUpDisabled, kUpActiveDisabled, kDownDisabled, kDownActiveDisabled };

    EQNode(MVTag tag, const Rect& frame);
    ~EQNode() override;

    void Init() override;

    // Replaces every connection and handler of the previous band; null unbinds and leaves what
    // the node shows as it was.
    void SetBandController(EQBandController* band);
    EQBandController* GetBandController() const { return m_band; }
    void SetNodeSize(float size);
    const Metrics& GetMetrics() const { return m_metrics; }
    // The label shows index + 1 and the tool tip names the band.
    void SetBandIndex(int index);
    int GetBandIndex() const { return m_bandIndex; }
    void SetOptionClickAction(EQNodeOptionClickAction action) { m_optionClickAction = action; }
    void SetBandSoloParameters(EQNodeBandSoloParameters parameters);
    // Q, the dynamics switches and the threshold to their defaults, then gain, frequency and shape
    // as the reset flags say.
    void ResetBandToDefaults();
    bool ResetsFrequency() const { return m_resetsFrequency; }
    void DisableFrequencyReset() { m_resetsFrequency = false; }
    bool ResetsShape() const { return m_resetsShape; }
    void SetResetsShape(bool resets) { m_resetsShape = resets; }
    void SetResetsGain(bool resets) { m_resetsGain = resets; }
    // True adds the label as the last child; false takes it from its parent.
    void ShowLabel(bool shown);
    const std::shared_ptr<Glass::Primitive::Label>& GetLabel() const { return m_label; }

    // Geometry in the node's coordinates.
    Rect GetVisibleNodeRect() const;
    Rect GetHitRect() const;
    Rect GetLeftQHandleRect() const;
    Rect GetRightQHandleRect() const;
    Rect GetLeftQHitRect() const;
    Rect GetRightQHitRect() const;
    Rect GetUpArrowRect() const;
    Rect GetDownArrowRect() const;
    Rect GetUpArrowHitRect() const;
    Rect GetDownArrowHitRect() const;

    // The Q handles' distance from the centre for a Q in the range, and back; a range whose ends
    // are equal gives the smallest offset and its one value.
    float QToOffset(float q, value_range<float> range) const;
    float OffsetToQ(float offset, value_range<float> range) const;

    bool IsBandEnabled() const { return m_enabled; }
    EQNodeButtonState GetButtonState() const { return m_buttonState; }
    float GetQOffset() const { return m_qOffset; }
    bool AreQHandlesShown() const { return m_qHandlesShown; }
    bool IsQDragActive() const { return m_qDrag.active; }
    const std::optional<Glass::Image>& GetArrowImage(ArrowImage which) const { return m_images[which]; }
    // Up arrow, down arrow, left Q handle, right Q handle.
    const std::array<std::shared_ptr<Glass::View>, 4>& GetToolTipAreas() const { return m_toolTipAreas; }

    void Draw(const Rect& rect, Glass::DrawContext& context) override;
    // The hit box in root-view coordinates: the ring hugs the body, not the frame that makes room
    // for the Q handles and arrows.
    Rect GetFocusRect() override;
    bool HitTest(const Glass::Geometry::PointType<float>& point) override;
    void MouseDown(Glass::Event& event) override;
    void MouseUp(Glass::Event& event) override;
    void MouseMoved(Glass::Event& event) override;
    void ScrollWheel(Glass::Event& event) override;
    std::int32_t KeyDown(Glass::Event& event) override;
    std::string GetAccessibilityName() override;

    void didSet(EQNodeProperties::LabelFont);
    void didSet(EQNodeProperties::TextColor);
    void didSet(EQNodeProperties::UpArrowOffsetFromVisibleNodeEdge);
    void didSet(EQNodeProperties::DownArrowOffsetFromVisibleNodeEdge);
    void didSet(EQNodeProperties::UpActiveImage);
    void didSet(EQNodeProperties::DownActiveImage);

protected:
    // The flex layout, then the label centred at its own size and the tool-tip areas placed.
    void layoutChildren() override;

private:
    struct QDrag {
        float startOffset = 0.0f;
        std::optional<Point> pressPoint;
        bool active = false;
        float direction = 1.0f;
    };

    void updateFrameSize();
    void markNodeViewLayout();
    void readEnabled();
    void updateQHandles();
    void updateButtonState();
    void placeToolTipAreas();
    Point pointInNode(const Glass::Event& event) const;
    bool optionHeld(const Glass::Event& event) const;

    Metrics m_metrics;
    // What stands for OPTION, read from the settings once, when the node is made.
    Glass::EQOptionModifier m_option = Glass::ReadEQOptionModifier();
    int m_bandIndex = 0;
    bool m_enabled = false;
    bool m_resetsFrequency = true;
    bool m_resetsShape = false;
    bool m_resetsGain = true;
    EQNodeOptionClickAction m_optionClickAction = EQNodeOptionClickAction::BandSolo;
    EQNodeButtonState m_buttonState = EQNodeButtonState::Hidden;
    std::function<void(EQNodeButtonState)> m_buttonHandler;
    std::array<std::optional<Glass::Image>, 8> m_images;
    std::function<void(float)> m_qHandler;
    float m_qOffset = 0.0f;
    bool m_qHandlesShown = false;
    QDrag m_qDrag;
    std::optional<Point> m_pendingDoubleClick;
    Glass::FloatScale m_qScale = Glass::FloatScale::ExpScale(10.0f);
    std::unique_ptr<Trackable> m_bandConnections = std::make_unique<Trackable>();
    EQBandController* m_band = nullptr;
    std::optional<EQNodeBandSoloParameters> m_bandSolo;
    bool m_ownsSolo = false;
    std::shared_ptr<Glass::Primitive::Label> m_label;
    std::array<std::shared_ptr<Glass::View>, 4> m_toolTipAreas;
};

} // namespace Rodedo
