#pragma once

#include "glass/controls/ControllerPropertyTypes.h"
#include "glass/controls/EditText.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/PrimitiveKnob.h"
#include "glass/controls/ReadoutFormatter.h"
#include "glass/controls/ScrubText.h"
#include "glass/controls/SliderPropertyTypes.h"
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

// The rotary control: a sprite-sheet frame chosen by the bound parameter's position, with a label
// below it that gives way to the value readout while the pointer rests on the knob (after 250 ms),
// during a gesture and for a second after it. Drags and the wheel (through the primitive knob),
// the keys, an OPTION-click or double click (back to the default) and typing into the readout
// (double click, F2 or keypad Enter) change a float or an enumeration parameter; each finished
// interaction is reported once through the interaction properties. UI thread only.
namespace Glass {

namespace KnobProperties {
XQ_GLASS_PROPERTY(TextImageSpacing, FloatPropertyType, "Text Image Spacing", 5.0f);
using Sensitivity = ScrubTextProperties::Sensitivity;
XQ_GLASS_PROPERTY(SpriteSheet, OptionalProperty<SpriteSheetPropertyType>, "Sprite Sheet");
XQ_GLASS_PROPERTY(HoverSpriteSheet, OptionalProperty<SpriteSheetPropertyType>, "Hover Sprite Sheet");
XQ_GLASS_PROPERTY(ActiveSpriteSheet, OptionalProperty<SpriteSheetPropertyType>, "Active Sprite Sheet");
using LabelText = LabelProperties::LabelText;
using LabelTextColor = LabelProperties::TextColor;
using LabelFont = LabelProperties::Font;
XQ_GLASS_PROPERTY(ReadoutPrecision, OptionalProperty<IntPropertyType>, "Readout Precision");
using ReadoutDecimalPlaces = ScrubTextProperties::ReadoutDecimalPlaces;
using ShowUnits = ScrubTextProperties::ShowUnits;
// Each default is a new float parameter read from "range(0,100)", owned by the value's scratch.
struct Controller : PropertyDefinition<Controller, EnumOrFloatControllerPropertyType> {
    using PropertyDefinition::PropertyDefinition;
    static constexpr std::string_view kName = "Controller";
    static ValueType DefaultValue() { return static_cast<::Controller::FloatParam*>(nullptr); }
    Util::PropertyDeserializationResult GetDefaultValue() const override { return DefaultControllerValue(); }
};
using DisplayLeadingPlus = ScrubTextProperties::DisplayLeadingPlus;
using Scale = ScrubTextProperties::Scale;
using InlineEditDecimalPlaces = ScrubTextProperties::InlineEditDecimalPlaces;
using List = PropertyList<TextImageSpacing, Sensitivity, SpriteSheet, HoverSpriteSheet, ActiveSpriteSheet, LabelText,
                          LabelTextColor, LabelFont, ReadoutPrecision, ReadoutDecimalPlaces, ShowUnits, Controller,
                          DisplayLeadingPlus, Scale, InlineEditDecimalPlaces>;
} // namespace KnobProperties

class Knob : public FlexItemView,
             public KeyboardListener,
             public MouseListener,
             public UIControl,
             public HasProperties<Knob, KnobProperties::List>,
             public HasUIControlProperties<Knob>,
             public HasToolTipProperties<Knob>,
             public ViewHierarchyListener,
             public IsAccessible,
             public HasAccessibilityProperties<Knob> {
public:
    enum class DisplayState : std::int32_t { Normal = 0, Hover = 1, Active = 2, Settling = 3 };
    using AccessibilityAction = ScrubText::AccessibilityAction;
    using InlineEditFormatter = std::function<std::string(int)>;
    using InlineEditInterpreter = std::function<std::optional<float>(const std::string&)>;

    // Delays of the readout: it shows this long after the pointer came to rest on the knob,
    // goes this long after it left, and stays this long after a gesture.
    static constexpr std::uint64_t kEnterDelay = 250;
    static constexpr std::uint64_t kExitDelay = 100;
    static constexpr std::uint64_t kSettleDelay = 1000;

    Knob(MVTag tag, const Rect& frame);
    ~Knob() override;
    // Installs the children's handlers, binds the parameter, gives the children the values the
    // properties hold (a style sheet's among them), lays the knob out as a centred column and
    // shows the label.
    void Init() override;

    // An empty function goes back to the plain readout; the readout is refreshed.
    void SetReadoutFormatter(std::optional<ReadoutOptions::CustomFormatter> formatter);
    // The start text of an inline edit of a float parameter, from the value truncated toward
    // zero; the readout is refreshed.
    void SetInlineEditFormatter(InlineEditFormatter formatter);
    // An empty function goes back to the typed-value reading with the parameter's units.
    void SetInlineEditInterpreter(InlineEditInterpreter interpreter);

    // Rebuilds the readout text and the knob's position from the parameter.
    void refreshFromController();
    DisplayState GetDisplayState() const;
    // Whether the pointer is over the knob now, which picks the hover sprite sheet at once.
    bool IsHoverVisual() const;
    // The bound parameter; a null one once it has been destroyed.
    EnumOrFloatController GetController() const;
    // A float parameter's units; none for an enumeration or empty units.
    std::optional<std::string> GetUnits() const;
    bool GetBlankBeforeUnits() const;
    const std::shared_ptr<Primitive::Knob>& GetPrimitiveKnob() const;
    const std::shared_ptr<Primitive::EditText>& GetReadout() const;
    const std::shared_ptr<Primitive::Label>& GetLabel() const;

    // The readout's inline editor: its start text (which opens the gesture), what it accepted (a
    // value that reads and differs from the start text, blanks aside, is set and reported) and
    // its cancellation. Both ends start the settling delay.
    std::string InlineEditText();
    void CommitInlineEdit(const std::string& text);
    void CancelInlineEdit();

    using HasToolTipProperties<Knob>::didSet;
    void didSet(KnobProperties::TextImageSpacing);
    void didSet(KnobProperties::Sensitivity);
    void didSet(KnobProperties::SpriteSheet);
    void didSet(KnobProperties::HoverSpriteSheet);
    void didSet(KnobProperties::ActiveSpriteSheet);
    void didSet(KnobProperties::LabelText);
    virtual void didSet(KnobProperties::LabelTextColor);
    virtual void didSet(KnobProperties::LabelFont);
    void didSet(KnobProperties::ReadoutPrecision);
    void didSet(KnobProperties::ReadoutDecimalPlaces);
    void didSet(KnobProperties::Controller);
    void didSet(KnobProperties::Scale);
    void didSet(KnobProperties::InlineEditDecimalPlaces);

    // Drags over the knob (another control's drag passing over it is ignored).
    void MouseMoved(Event& event) override;
    void MouseEntered(Event& event) override;
    void MouseExited(Event& event) override;
    std::int32_t KeyDown(Event& event) override;
    std::int32_t KeyUp(Event& event) override;
    void ViewDidMoveToWindow() override;

    // Increment and decrement are an Up and a Down arrow press; other actions do nothing.
    void PerformAccessibilityAction() override;
    void PerformAccessibilityAction(AccessibilityAction action);
    std::uint32_t GetAccessibilityRole() override;
    // "AX Name", else the label text.
    std::string GetAccessibilityName() override;
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override;

protected:
    virtual void applyDisplayState(DisplayState state);
    virtual bool ShouldShowUnits() const;
    // Called after the spacing below the image changed; nothing here.
    virtual void spacingDidChange() {}

private:
    // The sheet of the state: active, hover or normal, each falling back to the others.
    void applySpriteSheetForState(DisplayState state);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<Primitive::Knob> m_primitive;
    std::shared_ptr<Primitive::EditText> m_readout;
    std::shared_ptr<Primitive::Label> m_label;
};

// The knob's default interpreter: the typed text with the units of the parameter bound at the
// time of the call, then a plain number; an enumeration takes a plain number only.
Knob::InlineEditInterpreter makeDefaultInlineEditInterpreter(Knob& view);

namespace Private {

// Enters "Optional: Glass::SpriteSheet" and "Optional: Int"; part of RegisterControlsPropertyTypes.
void AddKnobPropertyTypes();

} // namespace Private

} // namespace Glass
