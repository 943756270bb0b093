#include "glass/controls/LabelView.h"

#include "canvas/core/AccessibilityInterface.h"
#include "glass/core/PropertyTypeData.h"

namespace Glass {

Label::Label(MVTag tag, const Rect& frame)
    : Primitive::Label(tag, frame),
      HasProperties<Label, LabelProperties::List>(this),
      HasFlexItemProperties<Label>(this),
      HasAccessibilityProperties<Label>(this)
{
    // The alignment too, so a style sheet's alignment is drawn from the start.
    SetText(GetPropertyValue<LabelProperties::LabelText>());
    SetTextColor(GetPropertyValue<LabelProperties::TextColor>());
    SetNeedsDisplay();
    SetFont(GetPropertyValue<LabelProperties::Font>());
    SetAlignment(GetPropertyValue<LabelProperties::TextAlignment>());
    // A label not yet in a tree takes the size of its text when its font is set, but one being
    // made keeps the frame it is made with (a factory's placeholder) until its first layout.
    ModifyFrame([frame](Rect& current) { current = frame; });
}

Label::~Label() = default;

void Label::didSet(LabelProperties::LabelText)
{
    SetText(GetPropertyValue<LabelProperties::LabelText>());
}

void Label::didSet(LabelProperties::TextColor)
{
    SetTextColor(GetPropertyValue<LabelProperties::TextColor>());
    SetNeedsDisplay();
}

void Label::didSet(LabelProperties::Font)
{
    SetFont(GetPropertyValue<LabelProperties::Font>());
}

void Label::didSet(LabelProperties::TextAlignment)
{
    SetAlignment(GetPropertyValue<LabelProperties::TextAlignment>());
    SetNeedsDisplay();
}

void Label::Draw(const Rect& rect, DrawContext& context)
{
    const Rect bounds = GetBounds();
    const Rect inset(bounds.origin.x + 1.0f, bounds.origin.y + 1.0f, bounds.size.width - 2.0f,
                     bounds.size.height - 2.0f);
    if (const std::optional<Color> fill = GetPropertyValue<LabelProperties::BackgroundColor>()) {
        context.antiAlias = true;
        context.fillColor = *fill;
        context.FillRect(inset);
    }
    if (const std::optional<Color> outline = GetPropertyValue<LabelProperties::BorderColor>()) {
        context.antiAlias = true;
        context.strokeColor = *outline;
        context.strokeWidth = 1.0f;
        context.StrokeRect(inset);
    }
    Primitive::Label::Draw(rect, context);
}

bool Label::IsAccessibilityIgnored()
{
    return GetPropertyValue<AccessibilityProperties::ShouldIgnoreOverride>().value_or(false);
}

std::uint32_t Label::GetAccessibilityRole()
{
    return static_cast<std::uint32_t>(UI::AccessibilityRole::StaticText);
}

std::optional<UI::AccessibilityValue> Label::GetAccessibilityValue()
{
    return UI::AccessibilityValue(XqCore::Private::String(GetPropertyValue<LabelProperties::LabelText>()));
}

void Private::AddLabelPropertyTypes()
{
    using namespace GlobalPropertyData;
    (void)XqCore::EnumNames<Alignment>();
    (void)AddPropertyTypeData<PropertyType<Alignment>>();
    // The design tools edit colours through their packed form.
    (void)detail::AddEntry(GetPropertyTypeDataMap(), ColorPropertyType::TypeName(), [] {
        RegistrationInfo info = GetPropertyTypeSerializationData(static_cast<ColorPropertyType*>(nullptr));
        info.SetColorFunction([](const boost::any& value) -> unsigned int {
            const Color* colour = boost::any_cast<Color>(&value);
            return colour ? colour->ToARGB() : 0u;
        });
        return info;
    });
}

} // namespace Glass
