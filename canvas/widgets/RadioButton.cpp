/*
 * Ties a button's checked flag to one value of a parameter and keeps a separate text window placed
 * next to it. A click writes the button number to the controller, and changes from elsewhere come
 * back through OnParamValueChanged, which compares the value with that number. The constructors
 * share init, which creates the label before it connects the property handlers that use it. Text,
 * gap and offset changes run through UpdateSize, which places the label first and then fits the
 * button to it. Draw reads the flag, the hover state and the two state images to choose what to
 * paint.
 */
#include "canvas/widgets/RadioButton.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/PixmapButton.h"
#include "canvas/widgets/Text.h"

#include <cmath>

namespace UI {

namespace {
// These strings are the keys of the property table: AddProperty, the change signal and GetValue
// must use the same one, or a handler reads a property that was not registered.
const char* const kButtonNumber = "ButtonNumber";
const char* const kButtonText = "ButtonText";
const char* const kIgnoreShiftClick = "Ignore Shift Click";
const char* const kRadioOnBits = "On Bits";
const char* const kRadioOffBits = "Off Bits";
const char* const kOverlayChecked = "Color Overlay Checked";
const char* const kOverlayUnchecked = "Color Overlay Unchecked";
const char* const kOverlaysToLabel = "Apply Color Overlays To Label";
const char* const kAutoLabelGeometry = "Auto Set Label Geometry";
const char* const kAutoSize = "Auto-size Ourselves Based On Text";
const char* const kOffHover = "Off State Hover Color";
const char* const kOnHover = "On State Hover Color";
const char* const kBitsOffset = "Bits Offset";
} // namespace

// The name is copied into the base, not moved, because init still needs it for the label's name.
RadioButton::RadioButton(Frame* frame, Window* parent, String name, const String& keyPath, unsigned int buttonNumber)
    : Button(frame, parent, name), ParamView<unsigned int>(this, keyPath), m_buttonNumber(buttonNumber), m_bound(true)
{
    init(name);
}

// A null param gives an unbound button, whose SetChecked then only changes the flag.
RadioButton::RadioButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param,
                         unsigned int buttonNumber)
    : Button(frame, parent, name), ParamView<unsigned int>(this, param), m_buttonNumber(buttonNumber),
      m_bound(param != nullptr)
{
    init(name);
}

RadioButton::RadioButton(Frame* frame, Window* parent, String name, const String& text)
    : Button(frame, parent, name), ParamView<unsigned int>(this)
{
    init(name);
    // Without a caption the button keeps its size, as there is no label width to fit.
    if (text.IsEmpty())
        return;
    PropertyHolder::SetValue<String>(String(kButtonText), text);
    OnResized();
    if (m_autoSize && m_label && !m_label->GetText().IsEmpty())
        SetFixedSize(Height() + m_labelGap + m_label->Width(), m_label->Height());
}

// A label that has a parent is left to that window. If the label was destroyed first, its signal
// has already set m_label to null, so it is not deleted twice.
RadioButton::~RadioButton()
{
    // A label without a parent window has nobody else to delete it.
    if (m_label && !m_label->GetParent())
        delete m_label;
}

// Runs after both bases are built and m_buttonNumber is set, since reading the controller's value
// at once compares it with that number.
void RadioButton::init(const String& name)
{
    SetDynamicLayout(0);
    // The label is a sibling of the button, not a child. That is why its position, visibility and
    // alpha are passed on by hand in the On... methods.
    m_label = new Text(GetFrame(), GetParent(), String("RadioButton %1 Label Text").Arg(name), String());
    m_label->SetDynamicLayout(0);
    const Trackable& self = *this;
    // The parent may delete the label before the button goes; the pointer is cleared here, and the
    // other methods test it before use.
    m_label->DestroyedSignal().Connect(self, [this] { m_label = nullptr; });

    Clicked.Connect(self, [this] { OnClicked(); });
    AltClicked.Connect(self, [this] { OnAltClicked(); });
    // The parameter view holds the one value connection; this only takes the current state.
    OnParamValueChanged(GetController()->GetValue());

    // Registered with the constructor's number, so the property and the field start out equal.
    AddProperty<unsigned int>(String(kButtonNumber), String("UInt"), m_buttonNumber);
    GetPropertyChangedSignal(String(kButtonNumber)).Connect(self, [this] {
        m_buttonNumber = PropertyHolder::GetValue<unsigned int>(String(kButtonNumber)).ValueOr(0u);
        // A new number can change the state without a new value: with the parameter at 2, going
        // from number 1 to 2 checks the button. Neither userSelected nor valueChanged is emitted
        // for this.
        m_checked = GetController()->GetValue() == m_buttonNumber;
        Invalidate();
    });
    AddProperty<String>(String(kButtonText), String("String"), String());
    GetPropertyChangedSignal(String(kButtonText)).Connect(self, [this] {
        if (m_label)
            m_label->SetText(PropertyHolder::GetValue<String>(String(kButtonText)).ValueOr(String()));
        UpdateSize();
    });
    // Has no change handler because OnLeftMouseDown reads it at each press.
    AddProperty<bool>(String(kIgnoreShiftClick), String("Bool"), false);
    AddProperty<String>(String(kRadioOnBits), String("Image"), String());
    GetPropertyChangedSignal(String(kRadioOnBits)).Connect(self, [this] {
        OnImageProperty(kRadioOnBits, &RadioButton::m_onImage);
    });
    AddProperty<String>(String(kRadioOffBits), String("Image"), String());
    GetPropertyChangedSignal(String(kRadioOffBits)).Connect(self, [this] {
        OnImageProperty(kRadioOffBits, &RadioButton::m_offImage);
    });
    // The handler outlives this lambda's call, so it copies the property and field pointers. The
    // property pointer stays valid because it refers to a string literal.
    auto colour = [this, &self](const char* property, CheckedColour RadioButton::*field) {
        AddProperty<CheckedColour>(String(property), String("Checked Color"), CheckedColour());
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, field] {
            ReadCheckedColour(property, field);
        });
    };
    colour(kOverlayChecked, &RadioButton::m_checkedOverlay);
    colour(kOverlayUnchecked, &RadioButton::m_uncheckedOverlay);
    AddProperty<bool>(String(kOverlaysToLabel), String("Bool"), false);
    GetPropertyChangedSignal(String(kOverlaysToLabel)).Connect(self, [this] {
        m_applyOverlaysToLabel = PropertyHolder::GetValue<bool>(String(kOverlaysToLabel)).ValueOr(false);
        Invalidate();
    });
    AddProperty<bool>(String(kAutoLabelGeometry), String("Bool"), true);
    GetPropertyChangedSignal(String(kAutoLabelGeometry)).Connect(self, [this] {
        m_autoSetLabelGeometry = PropertyHolder::GetValue<bool>(String(kAutoLabelGeometry)).ValueOr(false);
        // Switching this on places the label at once; switching it off leaves the label where it
        // is.
        if (m_autoSetLabelGeometry)
            OnResized();
        Invalidate();
    });
    AddProperty<bool>(String(kAutoSize), String("Bool"), true);
    GetPropertyChangedSignal(String(kAutoSize)).Connect(self, [this] {
        m_autoSize = PropertyHolder::GetValue<bool>(String(kAutoSize)).ValueOr(false);
        if (m_autoSize)
            UpdateSize();
        Invalidate();
    });
    colour(kOffHover, &RadioButton::m_uncheckedHover);
    colour(kOnHover, &RadioButton::m_checkedHover);
    AddProperty<Point>(String(kBitsOffset), String("Point"), Point{0, 0});
    GetPropertyChangedSignal(String(kBitsOffset)).Connect(self, [this] {
        // An unreadable value keeps the former offset, unlike the colours, which are reset.
        if (const auto offset = PropertyHolder::GetValue<Point>(String(kBitsOffset)); offset.IsValid())
            m_bitsOffset = offset.value;
        Invalidate();
    });

    SetTrackMouseMoves(true);
}

void RadioButton::ReadCheckedColour(const char* property, CheckedColour RadioButton::*field)
{
    const auto value = PropertyHolder::GetValue<CheckedColour>(String(property));
    this->*field = value.IsValid() ? value.value : CheckedColour();
    Invalidate();
}

// An unreadable property keeps the old image, while an empty or failing path clears the slot. The
// button only grows to fit: at 20 x 20, an image of 32 x 16 makes it 32 x 20. The second test
// reads the size again, so it keeps a width just enlarged.
void RadioButton::OnImageProperty(const char* property, std::shared_ptr<Image> RadioButton::*slot)
{
    const auto path = PropertyHolder::GetValue<String>(String(property));
    if (!path.IsValid())
        return;
    this->*slot = PixmapButton::LoadImage(path.value);
    if (const std::shared_ptr<Image>& image = this->*slot) {
        const Rect r = GetRect();
        if (image->GetWidth() > Width())
            SetGeometry(r.left, r.top, image->GetWidth(), Height());
        if (image->GetHeight() > Height())
            SetGeometry(r.left, r.top, Width(), image->GetHeight());
    }
    Invalidate();
}

void RadioButton::OnParamValueChanged(unsigned int value)
{
    Invalidate();
    // Set before the signal, so listeners that call IsChecked see the new state. The signal is
    // sent for each value reported, even when this button's own state stays the same.
    m_checked = value == m_buttonNumber;
    valueChanged.Emit();
}

void RadioButton::onRebindController()
{
    const value_range<unsigned int> range = GetController()->GetValueRange();
    // A maximum below the minimum marks a controller with no usable values; the button becomes
    // unbound and keeps its checked flag.
    if (range.max < range.min) {
        m_bound = false;
        return;
    }
    m_bound = true;
    m_checked = GetController()->GetValue() == m_buttonNumber;
    Invalidate();
}

// A bound button can't be unchecked here, since that would need another number to write; it
// becomes unchecked when the parameter takes a different value.
void RadioButton::SetChecked(bool checked)
{
    if (!m_bound) {
        m_checked = checked;
    } else if (checked) {
        GetController()->SetValue(m_buttonNumber);
        m_checked = true;
    }
    Invalidate();
}

void RadioButton::OnClicked()
{
    // Clicking the checked button again writes nothing and sends neither undo text nor
    // userSelected.
    if (m_checked)
        return;
    // The value goes first because EmitUndoText asks the parameter for the name of its current
    // value.
    GetController()->SetValue(m_buttonNumber);
    EmitUndoText();
    m_checked = true;
    userSelected.Emit();
    Invalidate();
}

// The checked flag is not touched here: the default may belong to another button, and the value
// change reports back through OnParamValueChanged.
void RadioButton::OnAltClicked()
{
    if (m_bound)
        GetController()->SetValue(GetController()->GetDefaultValue());
}

bool RadioButton::OnLeftMouseDown(Point p, int modifiers)
{
    // Returning here keeps the press from Button, so this handler starts no click.
    if ((modifiers & ShiftModifier) &&
        PropertyHolder::GetValue<bool>(String(kIgnoreShiftClick)).ValueOr(false))
        return false;
    return Button::OnLeftMouseDown(p, modifiers);
}

// Without an UndoPrefix nothing is emitted. Prefix "Filter", value name "Low" and units " mode"
// give "Filter: Low mode".
void RadioButton::EmitUndoText()
{
    const auto prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    if (!prefix.IsValid() || prefix.value.IsEmpty())
        return;
    Controller::EnumParam* param = GetController();
    const String units = PropertyHolder::GetValue<String>(String("UndoUnits")).ValueOr(String());
    UndoDescriptionSignal().Emit(
        String("%1: %2%3").Arg(prefix.value).Arg(param->GetValueName(param->GetValue())).Arg(units));
}

RadioButton::String RadioButton::GetButtonText() const
{
    return m_label ? m_label->GetText() : String();
}

// Writes to the label only. The ButtonText property keeps its former string, and GetButtonText
// reads the label.
void RadioButton::SetButtonText(const String& text)
{
    if (m_label)
        m_label->SetText(text);
    UpdateSize();
}

void RadioButton::SetLabelVerticalOffset(int offset)
{
    m_labelVerticalOffset = offset;
    UpdateSize();
}

void RadioButton::SetLabelGap(int gap)
{
    m_labelGap = gap;
    UpdateSize();
}

// Works in the parent's coordinates, which button and label share, and keeps the label's size.
// With left 10, top 20, height 16, gap 4, offset 0 and a label 14 high, the label goes to x = 10 +
// 16 + 4 = 30 and y = 20 + 1 + 8 - 7 = 22.
void RadioButton::OnResized()
{
    if (!m_autoSetLabelGeometry || !m_label)
        return;
    const Rect r = GetRect();
    const int h = Height(), lw = m_label->Width(), lh = m_label->Height();
    const int top = r.top + 1 + h / 2 - lh / 2 + m_labelVerticalOffset;
    m_label->SetGeometry(r.left + h + m_labelGap, top, lw, lh);
}

// The mark is a square with the button's height as its side, so the width is height, gap and
// label: 14 + 4 + 60 = 78 for a label of 60 x 14. An empty label leaves the size alone, or the
// button could shrink to nothing useful.
void RadioButton::UpdateSize()
{
    OnResized();
    if (m_autoSize && m_label && !m_label->GetText().IsEmpty())
        SetFixedSize(Height() + m_labelGap + m_label->Width(), m_label->Height());
}

void RadioButton::OnShow()
{
    if (m_label)
        m_label->Show();
}

void RadioButton::OnHide()
{
    if (m_label)
        m_label->Hide();
}

// The button's own look is handled by the base; the label needs the same dimming separately
// because it is outside the button's subtree.
void RadioButton::OnEnabledChanged(bool enabled)
{
    Button::OnEnabledChanged(enabled);
    if (m_label)
        m_label->SetSubtreeAlpha(enabled ? 255 : GetDisabledAlpha());
}

void RadioButton::OnAlphaChanged()
{
    if (m_label)
        m_label->SetAlpha(GetOwnAlpha());
}

void RadioButton::OnMouseEnter()
{
    m_hovering = true;
    Invalidate();
}

void RadioButton::OnMouseLeave()
{
    m_hovering = false;
    Invalidate();
}

// A hover colour replaces the overlay colour but does not work alone: without a valid overlay for
// the current state the result is invalid, even while hovering.
RadioButton::CheckedColour RadioButton::OverlayColour() const
{
    const CheckedColour& overlay = m_checked ? m_checkedOverlay : m_uncheckedOverlay;
    const CheckedColour& hover = m_checked ? m_checkedHover : m_uncheckedHover;
    if (!overlay.IsValid())
        return {};
    return m_hovering && hover.IsValid() ? hover : overlay;
}

// The overlay is stored in the image itself, so Draw calls this before each painting to match the
// current state. An invalid colour leaves image and label as they are.
void RadioButton::ApplyColorOverlays()
{
    const std::shared_ptr<Image>& image = m_checked ? m_onImage : m_offImage;
    const CheckedColour colour = OverlayColour();
    if (!colour.IsValid())
        return;
    if (image)
        image->SetColorOverlay(colour.value);
    if (m_applyOverlaysToLabel && m_label)
        m_label->SetColor(colour.value);
}

void RadioButton::Draw(DrawContext& dc)
{
    // Both images are required; with only one the palette mark is drawn, so the two states never
    // mix styles.
    if (m_onImage && m_offImage) {
        ApplyColorOverlays();
        dc.DrawImage(m_checked ? *m_onImage : *m_offImage, m_bitsOffset, GetEffectiveAlpha());
        Window::Draw(dc);
        return;
    }
    // Disabled colours keep 0.53 of their own alpha: 255 * 0.53 = 135.15, rounded to 135.
    const double f = IsEnabled() ? 1.0 : 0.53;
    auto alphaOf = [f](std::uint32_t colour) {
        return static_cast<std::uint8_t>(std::lround(static_cast<double>(colour >> 24) * f));
    };
    const int h = Height();
    const std::uint32_t fill = PaletteColorOr("RadioButtonFillColor", 0xFF000000u);
    const std::uint32_t outline = PaletteColorOr("RadioButtonOutlineColor", 0xFFEEEEEEu);
    // Rectangle edges are inclusive. Height 16 gives a mark from 0 to 15 and a selected square
    // from 2 to 13, leaving two pixels on each side.
    dc.FillRect({0, h - 1, 0, h - 1}, DrawContext::DrawMode::Fill, fill, alphaOf(fill));
    dc.FillRect({0, h - 1, 0, h - 1}, DrawContext::DrawMode::Outline, outline, alphaOf(outline));
    if (m_checked) {
        const std::uint32_t selected = PaletteColorOr("RadioButtonSelectedColor", 0xFFEEEEEEu);
        dc.FillRect({2, h - 3, 2, h - 3}, DrawContext::DrawMode::Fill, selected, alphaOf(selected));
    }
    Window::Draw(dc);
}

} // namespace UI
