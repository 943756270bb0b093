#pragma once

#include "glass/controls/Knob.h"
#include "glass/controls/PrimitiveSlider.h"
#include "glass/controls/SliderPropertyTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The linear parameter slider: a primitive slider (track and handle) with a value readout and a
// label placed below, left of, right of or above it. In the Dynamic display mode the label gives
// way to the readout while the pointer rests on the slider (after 250 ms) and for a second after
// an interaction. Drags, clicks and the wheel (through the primitive), the keys, an OPTION-click
// or double click (back to the default) and typing into the readout change a float or an
// enumeration parameter; drags, wheel turns, resets and key steps are reported through the
// interaction properties, typed values are not. UI thread only.
namespace Glass {

namespace SliderProperties {
using TextImageSpacing = KnobProperties::TextImageSpacing;
using Sensitivity = KnobProperties::Sensitivity;
XQ_GLASS_PROPERTY(UseSensitivityForDrag, BoolPropertyType, "Use Sensitivity for Drag", false);
XQ_GLASS_PROPERTY(Orientation, PropertyType<::Glass::Orientation>, "Orientation", ::Glass::Orientation::horizontal);
XQ_GLASS_PROPERTY(NormalHandle, OptionalProperty<ImageOrColorPropertyType>, "Handle (Normal)",
                  ImageOrColorPropertyType::ValueType(Color::FromRGB(0xEBEBEB, 1.0f)));
XQ_GLASS_PROPERTY(ActiveHandle, OptionalProperty<ImageOrColorPropertyType>, "Handle (Active)");
XQ_GLASS_PROPERTY(DrawnHandleDiameter, FloatPropertyType, "Drawn Handle Diameter", 16.0f);
XQ_GLASS_PROPERTY(NormalTrack, OptionalProperty<ImageOrColorPropertyType>, "Track (Normal)");
XQ_GLASS_PROPERTY(ActiveTrack, OptionalProperty<ImageOrColorPropertyType>, "Track (Active)");
XQ_GLASS_PROPERTY(TrackStrokeWidth, FloatPropertyType, "Track Stroke Width", 8.0f);
using LabelText = KnobProperties::LabelText;
using LabelTextColor = KnobProperties::LabelTextColor;
using LabelFont = KnobProperties::LabelFont;
using ReadoutPrecision = KnobProperties::ReadoutPrecision;
using ReadoutDecimalPlaces = KnobProperties::ReadoutDecimalPlaces;
using ShowUnits = KnobProperties::ShowUnits;
using Controller = KnobProperties::Controller;
using DisplayLeadingPlus = KnobProperties::DisplayLeadingPlus;
using Scale = KnobProperties::Scale;
using InlineEditDecimalPlaces = KnobProperties::InlineEditDecimalPlaces;
XQ_GLASS_DISPLAY_PROPERTY(FillDirection, IntPropertyType, "Fill Direction", 0);
XQ_GLASS_DISPLAY_PROPERTY(ControlDirection, PropertyType<Primitive::SliderControlDirection>, "Control Direction",
                          Primitive::SliderControlDirection::Standard);
XQ_GLASS_PROPERTY(DisplayMode, PropertyType<LabelAndReadoutDisplayMode>, "Label and readout display mode",
                  LabelAndReadoutDisplayMode::Dynamic);
XQ_GLASS_PROPERTY(SpaceBeforeUnits, BoolPropertyType, "Space Before Units", true);
// 0 below, 1 left of, 2 right of, 3 above the slider; any other value counts as 0.
struct LabelAndReadoutPosition : PropertyDefinition<LabelAndReadoutPosition, IntPropertyType>, LayoutProperty {
    using PropertyDefinition::PropertyDefinition;
    static constexpr std::string_view kName = "Label And Readout Position";
    static ValueType DefaultValue() { return 0; }
};
using List = PropertyList<TextImageSpacing, Sensitivity, UseSensitivityForDrag, Orientation, NormalHandle,
                          ActiveHandle, DrawnHandleDiameter, NormalTrack, ActiveTrack, TrackStrokeWidth, LabelText,
                          LabelTextColor, LabelFont, ReadoutPrecision, ReadoutDecimalPlaces, ShowUnits, Controller,
                          DisplayLeadingPlus, Scale, InlineEditDecimalPlaces, FillDirection, ControlDirection,
                          DisplayMode, SpaceBeforeUnits, LabelAndReadoutPosition>;
} // namespace SliderProperties

class Slider : public FlexItemView,
               public KeyboardListener,
               public MouseListener,
               public UIControl,
               public HasProperties<Slider, SliderProperties::List>,
               public HasUIControlProperties<Slider>,
               public HasToolTipProperties<Slider>,
               public ViewHierarchyListener,
               public IsAccessible,
               public HasAccessibilityProperties<Slider> {
public:
    enum class InteractionState : std::int32_t { Normal = 0, Hover = 1, Active = 2 };
    using AccessibilityAction = ScrubText::AccessibilityAction;

    static constexpr std::uint64_t kEnterDelay = 250;
    static constexpr std::uint64_t kExitDelay = 100;
    // How long the slider stays active after an interaction ends.
    static constexpr std::uint64_t kLingerDelay = 1000;
    // At most this many texts of an enumeration are measured for the readout's size.
    static constexpr unsigned kMostMeasuredTexts = 256;

    Slider(MVTag tag, const Rect& frame);
    ~Slider() override;
    // Installs the children's handlers, binds the parameter, gives the children the values the
    // properties hold (a style sheet's among them) and lays label and readout out.
    void Init() override;

    // Stored and the readout refreshed; the readout's text is always the standard one.
    void SetReadoutFormatter(std::optional<ReadoutOptions::CustomFormatter> formatter);

    // The readout from the parameter, and the primitive's value from its position.
    void UpdateReadout();
    // Places label and readout by the position, the display mode, the orientation and the
    // spacing, sized for the widest readout of the parameter's range.
    void LayoutLabelAndReadout();
    // Turns the primitive by the orientation and the control direction.
    void UpdateOrientation();

    InteractionState GetInteractionState() const;
    // The bound parameter; a null one once it has been destroyed.
    EnumOrFloatController GetController() const;
    const std::shared_ptr<Primitive::Slider>& GetPrimitive() const;
    const std::shared_ptr<Primitive::EditText>& GetReadout() const;
    const std::shared_ptr<Primitive::Label>& GetLabel() const;
    const std::shared_ptr<View>& GetRowContainer() const;

    // The readout's inline editor: its start text ("{:.2f}" of a float value; it opens the
    // gesture), what it accepted (not reported) and its cancellation. Both ends start the linger.
    std::string InlineEditText();
    void CommitInlineEdit(const std::string& text);
    void CancelInlineEdit();

    using HasToolTipProperties<Slider>::didSet;
    void didSet(SliderProperties::TextImageSpacing);
    void didSet(SliderProperties::Sensitivity);
    void didSet(SliderProperties::UseSensitivityForDrag);
    void didSet(SliderProperties::Orientation);
    void didSet(SliderProperties::NormalHandle);
    void didSet(SliderProperties::ActiveHandle);
    void didSet(SliderProperties::DrawnHandleDiameter);
    void didSet(SliderProperties::NormalTrack);
    void didSet(SliderProperties::ActiveTrack);
    void didSet(SliderProperties::TrackStrokeWidth);
    void didSet(SliderProperties::LabelText);
    virtual void didSet(SliderProperties::LabelTextColor);
    virtual void didSet(SliderProperties::LabelFont);
    void didSet(SliderProperties::ReadoutPrecision);
    void didSet(SliderProperties::ReadoutDecimalPlaces);
    void didSet(SliderProperties::ShowUnits);
    virtual void didSet(SliderProperties::Controller);
    void didSet(SliderProperties::DisplayLeadingPlus);
    void didSet(SliderProperties::Scale);
    void didSet(SliderProperties::InlineEditDecimalPlaces);
    void didSet(SliderProperties::FillDirection);
    void didSet(SliderProperties::ControlDirection);
    void didSet(SliderProperties::DisplayMode);
    void didSet(SliderProperties::SpaceBeforeUnits);
    void didSet(SliderProperties::LabelAndReadoutPosition);

    void MouseEntered(Event& event) override;
    void MouseExited(Event& event) override;
    std::int32_t KeyDown(Event& event) override;
    std::int32_t KeyUp(Event& event) override;
    void ViewDidMoveToWindow() override;

    // Increment and decrement are a press of Right and Left (horizontal) or Up and Down.
    void PerformAccessibilityAction() override;
    void PerformAccessibilityAction(AccessibilityAction action);
    // 4 horizontal, 5 vertical.
    std::uint32_t GetAccessibilityRole() override;
    std::string GetAccessibilityName() override;
    // Always present: the value and range as floats, zeros without a parameter.
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;

protected:
    // Called on every change of the state; in the Dynamic mode it swaps label and readout.
    virtual void interactionStateChanged(InteractionState state);

private:
    ReadoutOptions readoutOptions() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<Primitive::Slider> m_primitive;
    std::shared_ptr<Primitive::EditText> m_readout;
    std::shared_ptr<Primitive::Label> m_label;
    std::shared_ptr<View> m_rowContainer;
};

} // namespace Glass
