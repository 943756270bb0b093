#pragma once

#include "controller/Trackable.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/draw/Typeface.h"
#include "glass/plot/Node.h"

#include <memory>
#include <string>

namespace Glass::Primitive {
class Label;
}

// The on-screen handle of one equalizer band inside a node view: a round body in the band's
// colours with the band number centred on it, bound to a band controller whose frequency and
// gain changes make the node view place it again. UI thread only.
namespace Rodedo {

class EQBandController;

namespace EQNodeProperties {
inline constexpr Glass::Color kLight{235.0f / 255.0f, 235.0f / 255.0f, 235.0f / 255.0f, 1.0f};
XQ_GLASS_PROPERTY(LabelFont, Glass::FontPropertyType, "Label Font", Glass::Typeface(Glass::FontType::SansSerif, 10.0f));
XQ_GLASS_PROPERTY(TextColor, Glass::ColorPropertyType, "Text Color", kLight);
XQ_GLASS_DISPLAY_PROPERTY(EnabledColor, Glass::ColorPropertyType, "Enabled Color", kLight);
XQ_GLASS_DISPLAY_PROPERTY(DisabledColor, Glass::ColorPropertyType, "Disabled Color",
                          Glass::Color{165.0f / 255.0f, 172.0f / 255.0f, 178.0f / 255.0f, 1.0f});
XQ_GLASS_DISPLAY_PROPERTY(InactiveColor, Glass::ColorPropertyType, "Inactive Color",
                          Glass::Color{19.0f / 255.0f, 22.0f / 255.0f, 26.0f / 255.0f, 1.0f});
using List = Glass::PropertyList<LabelFont, TextColor, EnabledColor, DisabledColor, InactiveColor>;
} // namespace EQNodeProperties

class EQNode : public Glass::Node,
               public Glass::HasPropertiesBase,
               public Glass::HasProperties<EQNode, EQNodeProperties::List> {
public:
    // Sizes in view units that follow from the node size s.
    struct Metrics {
        float strokeWidth = 1.5f;
        float nodeSize = 20.0f;
        float hitMargin = 4.0f;
        float qHandleSize = 11.0f;
        float arrowHitMargin = 2.0f;
        // s + 3.
        float visibleSize = 23.0f;
        // (visible size + Q handle size + stroke width) / 2.
        float minQOffset = 17.75f;
        float maxQOffset = 50.0f;
        // The arrow boxes when no arrow image is loaded: s by s.
        float defaultArrowSize = 20.0f;

        static Metrics ForNodeSize(float s);
        float HitSize() const { return visibleSize + 2.0f * hitMargin; }
    };

    EQNode(MVTag tag, const Rect& frame);
    ~EQNode() override;

    void Init() override;

    // Replaces every connection to the previous band; null unbinds.
    void SetBandController(EQBandController* band);
    EQBandController* GetBandController() const { return m_band; }
    void SetNodeSize(float size);
    const Metrics& GetMetrics() const { return m_metrics; }
    // The label shows index + 1 and the tool tip names the band.
    void SetBandIndex(int index);
    int GetBandIndex() const { return m_bandIndex; }
    // True adds the label as the last child; false takes it from its parent.
    void ShowLabel(bool shown);
    const std::shared_ptr<Glass::Primitive::Label>& GetLabel() const { return m_label; }

    // The visible body's box, V by V about the centre, in the node's coordinates.
    Rect GetVisibleNodeRect() const;
    // The visible box grown by the hit margin on every side.
    Rect GetHitRect() const;
    bool IsBandEnabled() const { return m_enabled; }

    void Draw(const Rect& rect, Glass::DrawContext& context) override;
    bool HitTest(const Glass::Geometry::PointType<float>& point) override;
    std::string GetAccessibilityName() override;

    void didSet(EQNodeProperties::LabelFont);
    void didSet(EQNodeProperties::TextColor);

protected:
    // The flex layout, then the label centred at its own size whatever the layout gave it.
    void layoutChildren() override;

private:
    void updateFrameSize();
    void markNodeViewLayout();
    void readEnabled();

    Metrics m_metrics;
    int m_bandIndex = 0;
    bool m_enabled = false;
    EQBandController* m_band = nullptr;
    std::shared_ptr<Glass::Primitive::Label> m_label;
    std::unique_ptr<Trackable> m_bandConnections = std::make_unique<Trackable>();
};

} // namespace Rodedo
