#pragma once

#include "glass/controls/Label.h"
#include "glass/core/Accessibility.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/HasProperties.h"
#include "glass/core/PropertyDefinition.h"
#include "glass/core/PropertyTypes.h"
#include "glass/draw/Typeface.h"

#include <cstdint>
#include <optional>
#include <string>

// The styled text label of layouts and style sheets: the primitive label whose text, colour,
// typeface and alignment are named properties, drawn on an optional fill inside an optional
// one-unit outline (both inset by one unit), as a flex item and as static text to accessibility
// clients. UI thread only.
namespace Glass {

namespace LabelProperties {
XQ_GLASS_PROPERTY(LabelText, StringPropertyType, "Label Text");
XQ_GLASS_PROPERTY(TextColor, ColorPropertyType, "Label Text Color", Color::FromRGB(0xEBEBEB, 1.0f));
XQ_GLASS_PROPERTY(Font, FontPropertyType, "Label Font", Typeface(FontType::SansSerif, 12.0f));
XQ_GLASS_PROPERTY(TextAlignment, PropertyType<Alignment>, "Label Text Alignment", Alignment::CENTER);
XQ_GLASS_DISPLAY_PROPERTY(BorderColor, OptionalProperty<ColorPropertyType>, "Border Color");
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColor, OptionalProperty<ColorPropertyType>, "Background Color");
using List = PropertyList<LabelText, TextColor, Font, TextAlignment, BorderColor, BackgroundColor>;
} // namespace LabelProperties

class Label : public Primitive::Label,
              public HasPropertiesBase,
              public HasProperties<Label, LabelProperties::List>,
              public HasFlexItemProperties<Label>,
              public IsAccessible,
              public HasAccessibilityProperties<Label> {
public:
    // The primitive label takes the text, colour, typeface and alignment the properties hold
    // (a style sheet's values among them).
    Label(MVTag tag, const Rect& frame);
    ~Label() override;

    using HasFlexItemProperties<Label>::didSet;
    void didSet(LabelProperties::LabelText);
    void didSet(LabelProperties::TextColor);
    void didSet(LabelProperties::Font);
    void didSet(LabelProperties::TextAlignment);

    // Leaves the fill colour, stroke colour, stroke width and anti-aliasing as it set them.
    void Draw(const Rect& rect, DrawContext& context) override;

    // Shown unless "AX Should Ignore Override" holds true; the name is "AX Name" alone, the value
    // the label text.
    bool IsAccessibilityIgnored() override;
    std::uint32_t GetAccessibilityRole() override;
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;
};

namespace Private {

// Enters "Glass::Color" and "Enum: Alignment"; part of RegisterControlsPropertyTypes.
void AddLabelPropertyTypes();

} // namespace Private

} // namespace Glass
