#pragma once

#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/controls/EditText.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/ReadoutFormatter.h"
#include "glass/core/Accessibility.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/HasProperties.h"
#include "glass/core/Listeners.h"
#include "glass/core/PropertyTypes.h"
#include "glass/core/UIControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The numeric field bound to a float parameter: it shows the parameter's readout and changes the
// value by vertical drags, the wheel, the keys (the value controls' stepping), an OPTION-click
// (back to the default) and inline typing opened by a double click, F2 or keypad Enter. Hover and
// scrub gestures choose its background and border colours; finished drags, wheel steps and typed
// values are reported through its interaction properties. UI thread only.
namespace Glass {

namespace ScrubTextProperties {
XQ_GLASS_PROPERTY(Sensitivity, FloatPropertyType, "Sensitivity", 0.4f);
using TextColor = LabelProperties::TextColor;
using Font = LabelProperties::Font;
XQ_GLASS_PROPERTY(ReadoutDecimalPlaces, IntPropertyType, "Readout Decimal Places", 2);
XQ_GLASS_PROPERTY(ShowUnits, BoolPropertyType, "Show Units", true);
// Each default is a new parameter read from "range(0,100)", owned by the value's scratch.
struct Controller : PropertyDefinition<Controller, FloatControllerPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr std::string_view kName = "Controller";
    static ValueType DefaultValue() { return nullptr; }
    Util::PropertyDeserializationResult GetDefaultValue() const override;
};
XQ_GLASS_PROPERTY(Scale, FloatScalePropertyType, "Scale", FloatScale());
using BorderColor = LabelProperties::BorderColor;
XQ_GLASS_DISPLAY_PROPERTY(BorderColorHover, OptionalProperty<ColorPropertyType>, "Border Color Hover");
XQ_GLASS_DISPLAY_PROPERTY(BorderColorActive, OptionalProperty<ColorPropertyType>, "Border Color Active");
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColor, OptionalProperty<ColorOrGradientPropertyType>, "Background Color");
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColorHover, OptionalProperty<ColorOrGradientPropertyType>,
                          "Background Color Hover");
XQ_GLASS_DISPLAY_PROPERTY(BackgroundColorActive, OptionalProperty<ColorOrGradientPropertyType>,
                          "Background Color Active");
XQ_GLASS_DISPLAY_PROPERTY(DisplayLeadingPlus, BoolPropertyType, "Display Leading Plus", false);
XQ_GLASS_PROPERTY(EnableScrub, BoolPropertyType, "Enable Scrub", true);
XQ_GLASS_PROPERTY(InlineEditDecimalPlaces, IntPropertyType, "Inline Edit Decimal Places", 2);
XQ_GLASS_DISPLAY_PROPERTY(CornerRadius, Float4DimPropertyType, "Corner Radius", 0.0f);
using List = PropertyList<Sensitivity, TextColor, Font, ReadoutDecimalPlaces, ShowUnits, Controller, Scale,
                          BorderColor, BorderColorHover, BorderColorActive, BackgroundColor, BackgroundColorHover,
                          BackgroundColorActive, DisplayLeadingPlus, EnableScrub, InlineEditDecimalPlaces,
                          CornerRadius>;
} // namespace ScrubTextProperties

class ScrubText : public Primitive::EditText,
                  public KeyboardListener,
                  public ScrollListener,
                  public HasPropertiesBase,
                  public HasProperties<ScrubText, ScrubTextProperties::List>,
                  public HasFlexItemProperties<ScrubText>,
                  public HasUIControlProperties<ScrubText>,
                  public HasToolTipProperties<ScrubText>,
                  public IsAccessible,
                  public HasAccessibilityProperties<ScrubText> {
public:
    enum class DisplayState : std::int32_t { Normal = 0, Hover = 1, Active = 2 };
    enum class AccessibilityAction : std::int32_t { Press = 0, Increment = 1, Decrement = 2, None = 3 };
    using InlineEditFormatter = std::function<std::string(int)>;
    using InlineEditInterpreter = std::function<std::optional<float>(const std::string&)>;

    ScrubText(MVTag tag, const Rect& frame);
    ~ScrubText() override;
    // Installs the inline-edit handlers, binds the Controller property's parameter, shows its
    // readout and asks for pointer enter and exit news.
    void Init() override;

    // An empty function goes back to the plain readout; the readout is refreshed.
    void SetReadoutFormatter(std::optional<ReadoutOptions::CustomFormatter> formatter);
    // Gets the value truncated toward zero; the readout is refreshed.
    void SetInlineEditFormatter(InlineEditFormatter formatter);
    // An empty function reinstalls the default interpreter.
    void SetInlineEditInterpreter(InlineEditInterpreter interpreter);
    void SetDisplayState(DisplayState state);
    DisplayState GetDisplayState() const;
    // Writes the readout and takes the value's position under the scale.
    void RefreshReadout();
    float GetNormalizedPosition() const;
    // The bound parameter; null once it has been destroyed.
    ::Controller::FloatParam* GetController() const;

    // The inline editor's start text, and what it accepted: a value that reads and differs from
    // the start text (blanks aside) is set and reported.
    std::string InlineEditText();
    void CommitInlineEdit(const std::string& text);

    using HasFlexItemProperties<ScrubText>::didSet;
    using HasToolTipProperties<ScrubText>::didSet;
    void didSet(ScrubTextProperties::TextColor);
    void didSet(ScrubTextProperties::Font);
    void didSet(ScrubTextProperties::ReadoutDecimalPlaces);
    void didSet(ScrubTextProperties::ShowUnits);
    void didSet(ScrubTextProperties::Controller);
    void didSet(ScrubTextProperties::Scale);
    void didSet(ScrubTextProperties::DisplayLeadingPlus);
    void didSet(ScrubTextProperties::InlineEditDecimalPlaces);

    void Draw(const Rect& rect, DrawContext& context) override;
    void MouseDown(Event& event) override;
    void MouseUp(Event& event) override;
    // Drags: moves with the primary button held while a scrub is under way.
    void MouseMoved(Event& event) override;
    void MouseEntered(Event& event) override;
    void MouseExited(Event& event) override;
    void ScrollWheel(Event& event) override;
    std::int32_t KeyDown(Event& event) override;
    std::int32_t KeyUp(Event& event) override;

    // The default action is a press: a double click at the centre, which opens the inline edit.
    void PerformAccessibilityAction() override;
    void PerformAccessibilityAction(AccessibilityAction action);
    std::uint32_t GetAccessibilityRole() override;
    // The range of the parameter with its value; zeros without one.
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;

private:
    // The position moved and clamped to 0..1, and the parameter set to the scale's value there.
    void moveBy(float step);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The scrub text's default interpreter: the typed text with the units of the parameter bound at
// the time of the call (InterpretTypedValue).
ScrubText::InlineEditInterpreter makeDefaultInlineEditInterpreter(ScrubText& view);

namespace Private {

// Enters "Int", "FloatController" and "FloatScale"; part of RegisterControlsPropertyTypes.
void AddScrubTextPropertyTypes();

} // namespace Private

} // namespace Glass
