/*
 * Draws a button whose look follows a bool parameter and flips that parameter on a click. Setters
 * and property handlers fill arrays indexed by StateSlot, and GetCurrentImage, GetCurrentOverlay
 * and Draw choose from them at drawing time. Parameter changes come back through
 * OnParamValueChanged, which brings the pulse timer registration in line and asks for a redraw.
 * The timer is a bare pointer shared by several methods, with m_registered recording whether this
 * button is currently its client; the two must change together. Both constructors go through init,
 * which must run before a property can be read or a click handled.
 */
#include "canvas/widgets/OnOffButton.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/widgets/StretchableBits.h"

#include <algorithm>

namespace UI {

using XqCore::Private::checked_value;

namespace {
// These strings are the keys under which the properties are both declared and read. The handlers
// made in init keep the bare pointers, which works because literals live as long as the program.
const char* const kCaption = "Caption";
const char* const kDisabledBits = "Disabled Bits";
const char* const kDisabledBitsOff = "Disabled Bits (Off)";
const char* const kOnBits = "On Bits";
const char* const kOffBits = "Off Bits";
const char* const kOnBitsPressed = "On Bits Pressed";
const char* const kOffBitsPressed = "Off Bits Pressed";
const char* const kCaptionColourOn = "Caption Color (On)";
const char* const kCaptionColourOff = "Caption Color (Off)";
const char* const kDrawColourOverlay = "Draw Color Overlay";
const char* const kOverlayOnColour = "Overlay On Color";
const char* const kOverlayOffColour = "Overlay Off Color";
const char* const kInverted = "Inverted";
const char* const kClickableExtension = "Clickable Area Extension";
const char* const kCaptionFont = "Caption Font";
} // namespace

// Starts on a private default parameter, so GetController is not null even before a real one is
// bound. PixmapButton is built first because ParamView adds its key-path property to the window
// while it is constructed.
OnOffButton::OnOffButton(Frame* frame, Window* parent, String name)
    : PixmapButton(frame, parent, std::move(name)), ParamView<bool>(this)
{
    init();
}

// The key path is resolved in the window's frame during construction; with no frame, or no bool
// parameter at that path, the default parameter is bound instead.
OnOffButton::OnOffButton(Frame* frame, Window* parent, String name, const String& keyPath)
    : PixmapButton(frame, parent, std::move(name)), ParamView<bool>(this, keyPath)
{
    init();
}

// The timer holds pointers to this button, so both links must be cut before the memory goes. A
// timer that died earlier has already been nulled by OnPulseTimerDestroyed.
OnOffButton::~OnOffButton()
{
    if (m_pulseTimer) {
        if (m_registered)
            m_pulseTimer->RemoveClient(this);
        m_pulseTimer->RemoveWatcher(this);
    }
}

void OnOffButton::init()
{
    m_captionOffset = {0, 0};
    m_pulseTimer = nullptr;
    m_registered = false;
    // The base constructor could not reach this class's overrides, so the current value is
    // delivered here. The timer is still null at this point, so OnParamValueChanged only
    // invalidates.
    initDerivedParamView();

    // The handlers below capture this, so their connections are tied to the button's own Trackable
    // and cannot outlive it.
    const Trackable& self = *this;
    // Declares an image property and reloads its slot when the text changes. The inner handler
    // captures by value because this helper is a local that ends with init, while the handler runs
    // later. A missing value loads from an empty string.
    auto image = [this, &self](const char* property, std::shared_ptr<Image> OnOffButton::*slot, bool sizes) {
        AddProperty<String>(String(property), String("Image"), String());
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, slot, sizes] {
            this->*slot = LoadImage(PropertyHolder::GetValue<String>(String(property)).ValueOr(String()));
            if (sizes)
                ApplySizeRule();
            Invalidate();
        });
    };
    auto redraw = [this] { Invalidate(); };
    // One colour property covers a normal and a pressed slot, replacing whatever SetCaptionColors
    // put there. An unset value empties both slots, and Draw then falls back to GetColor.
    auto captionColour = [this](const char* property, StateSlot normal, StateSlot pressed) {
        const auto value = PropertyHolder::GetValue<CheckedUInt>(String(property));
        m_captionColours[normal] = m_captionColours[pressed] = value.IsValid() ? value.value : CheckedUInt();
        Invalidate();
    };

    AddProperty<String>(String(kCaption), String("String"), String());
    GetPropertyChangedSignal(String(kCaption)).Connect(self, [this] { OnCaptionChanged(); });
    // The state images live in an array; the two disabled ones in members of their own.
    image(kDisabledBits, &OnOffButton::m_disabledOnImage, false);
    image(kDisabledBitsOff, &OnOffButton::m_disabledOffImage, false);
    // Same pattern as above for the array slots. Only the off image decides the button's size, so
    // the other three reload without touching it.
    auto stateImage = [this, &self](const char* property, StateSlot slot) {
        AddProperty<String>(String(property), String("Image"), String());
        GetPropertyChangedSignal(String(property)).Connect(self, [this, property, slot] {
            m_stateImages[slot] = LoadImage(PropertyHolder::GetValue<String>(String(property)).ValueOr(String()));
            if (slot == Off)
                ApplySizeRule();
            Invalidate();
        });
    };
    stateImage(kOnBits, On);
    stateImage(kOffBits, Off);
    stateImage(kOnBitsPressed, OnPressed);
    stateImage(kOffBitsPressed, OffPressed);
    AddProperty<CheckedUInt>(String(kCaptionColourOn), String("Checked Color"), CheckedUInt());
    GetPropertyChangedSignal(String(kCaptionColourOn)).Connect(self, [captionColour] {
        captionColour(kCaptionColourOn, On, OnPressed);
    });
    AddProperty<CheckedUInt>(String(kCaptionColourOff), String("Checked Color"), CheckedUInt());
    GetPropertyChangedSignal(String(kCaptionColourOff)).Connect(self, [captionColour] {
        captionColour(kCaptionColourOff, Off, OffPressed);
    });
    AddProperty<bool>(String(kDrawColourOverlay), String("Bool"), false);
    GetPropertyChangedSignal(String(kDrawColourOverlay)).Connect(self, redraw);
    AddProperty<unsigned int>(String(kOverlayOnColour), String("Color"), 0u);
    GetPropertyChangedSignal(String(kOverlayOnColour)).Connect(self, redraw);
    AddProperty<unsigned int>(String(kOverlayOffColour), String("Color"), 0u);
    GetPropertyChangedSignal(String(kOverlayOffColour)).Connect(self, redraw);
    AddProperty<bool>(String(kInverted), String("Bool"), false);
    GetPropertyChangedSignal(String(kInverted)).Connect(self, redraw);
    AddProperty<unsigned int>(String(kClickableExtension), String("UInt"), 0u);
    GetPropertyChangedSignal(String(kClickableExtension)).Connect(self, [this] {
        ApplySizeRule();
        Invalidate();
    });
    AddProperty<CheckedUInt>(String(kCaptionFont), String("Checked UInt"), m_captionFont);
    GetPropertyChangedSignal(String(kCaptionFont)).Connect(self, [this] {
        const auto value = PropertyHolder::GetValue<CheckedUInt>(String(kCaptionFont));
        m_captionFont = value.IsValid() ? value.value : CheckedUInt();
    });

    // The call goes through a lambda so that a subclass's override of OnClicked is the one that
    // runs.
    Clicked.Connect(self, [this] { OnClicked(); });
    AltClicked.Connect(self, [this] { OnAltClicked(); });
}

bool OnOffButton::ReadBool(const char* property) const
{
    return PropertyHolder::GetValue<bool>(String(property)).ValueOr(false);
}

std::uint32_t OnOffButton::ReadColour(const char* property) const
{
    return PropertyHolder::GetValue<unsigned int>(String(property)).ValueOr(0u);
}

// Inequality of two bools works as exclusive or: on and inverted gives false, off and inverted
// gives true. Only the state image and its tint use this; code that needs the real state calls
// IsOn.
bool OnOffButton::IsEffectiveOn() const
{
    return IsOn() != ReadBool(kInverted);
}

// Sizes the button to the off image plus the clickable extension, which is added once to each
// dimension and not per side: a 20 by 10 image with extension 4 gives 24 by 14. Without an off
// image the size stays as it is.
void OnOffButton::ApplySizeRule()
{
    const std::shared_ptr<Image>& off = m_stateImages[Off];
    const auto extension = PropertyHolder::GetValue<unsigned int>(String(kClickableExtension));
    if (!off || !extension.IsValid())
        return;
    // Capping before the cast keeps a huge unsigned value from turning negative as an int;
    // 4000000000 becomes 65536.
    const int e = static_cast<int>(std::min(extension.value, 1u << 16));
    SetFixedSize(off->GetWidth() + e, off->GetHeight() + e);
}

// The parameter is written before toggled is emitted, so listeners already read the new state.
// Changes made directly on the parameter, including the Alt-click reset, do not emit toggled.
void OnOffButton::SetOn(bool on)
{
    Controller::BoolParam* param = GetController();
    if (on == param->GetValue())
        return;
    param->SetValue(on);
    toggled.Emit();
}

OnOffButton::String OnOffButton::GetCaption() const
{
    return PropertyHolder::GetValue<String>(String(kCaption)).ValueOr(String());
}

void OnOffButton::SetCaption(const String& text)
{
    // Writing the property rather than a member lets its change signal run OnCaptionChanged, so a
    // caption set from either side takes the same path.
    PropertyHolder::SetValue<String>(String(kCaption), text);
}

void OnOffButton::SetCaption(const String& text, std::uint32_t on, std::uint32_t onPressed, std::uint32_t off,
                             std::uint32_t offPressed, int offsetX, int offsetY)
{
    SetCaption(text);
    // The order must match StateSlot: on, on pressed, off, off pressed. The colour properties are
    // not updated, so a later change to one of them overwrites its pair of slots.
    m_captionColours = {CheckedUInt(on), CheckedUInt(onPressed), CheckedUInt(off), CheckedUInt(offPressed)};
    m_captionOffset = {offsetX, offsetY};
    Invalidate();
}

void OnOffButton::SetCaptionColors(std::uint32_t on, std::uint32_t off)
{
    m_captionColours = {CheckedUInt(on), CheckedUInt(on), CheckedUInt(off), CheckedUInt(off)};
    Invalidate();
}

void OnOffButton::SetCaptionColors(std::uint32_t on, std::uint32_t onPressed, std::uint32_t off,
                                   std::uint32_t offPressed)
{
    m_captionColours = {CheckedUInt(on), CheckedUInt(onPressed), CheckedUInt(off), CheckedUInt(offPressed)};
    Invalidate();
}

// Gives the caption, or the window's name when there is none, so an image-only button still has a
// text.
OnOffButton::String OnOffButton::GetAccessibleValueText()
{
    const String caption = GetCaption();
    return caption.IsEmpty() ? GetName() : caption;
}

void OnOffButton::OnResized()
{
    for (const auto& stretchable : m_stretchable)
        if (stretchable)
            stretchable->SetSize(Width(), Height());
}

void OnOffButton::SetImages(std::shared_ptr<Image> on, std::shared_ptr<Image> onPressed, std::shared_ptr<Image> off,
                            std::shared_ptr<Image> offPressed)
{
    m_stateImages = {std::move(on), std::move(onPressed), std::move(off), std::move(offPressed)};
    // Reads the array because the off argument has just been moved from. A null or zero-width off
    // image leaves the size unchanged.
    if (const std::shared_ptr<Image>& image = m_stateImages[Off]; image && image->GetWidth() > 0)
        SetFixedSize(image->GetWidth(), image->GetHeight());
    Invalidate();
}

void OnOffButton::SetImages(const std::shared_ptr<DIBits>& on, const std::shared_ptr<DIBits>& onPressed,
                            const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& offPressed)
{
    SetImages(WrapBitmap(on), WrapBitmap(onPressed), WrapBitmap(off), WrapBitmap(offPressed));
}

void OnOffButton::SetStretchableImages(std::shared_ptr<Image> on, std::shared_ptr<Image> onPressed,
                                       std::shared_ptr<Image> off, std::shared_ptr<Image> offPressed, int left,
                                       int right, int top, int bottom)
{
    const std::shared_ptr<Image> images[4] = {std::move(on), std::move(onPressed), std::move(off),
                                              std::move(offPressed)};
    for (int i = 0; i < 4; ++i) {
        // A null image leaves its slot empty, and GetCurrentImage then uses the plain state image
        // for that slot.
        m_stretchable[i] = images[i] ? std::make_unique<StretchableBits>(images[i], left, right, top, bottom, 1.0f)
                                     : nullptr;
        // OnResized only reaches images that exist at the time of a resize, so new ones are given
        // the current size here.
        if (m_stretchable[i])
            m_stretchable[i]->SetSize(Width(), Height());
    }
    SetResizeToImage(false);
    Invalidate();
}

void OnOffButton::SetOverlayImages(std::shared_ptr<Image> off, std::shared_ptr<Image> on, Point offOffset,
                                   Point onOffset)
{
    m_offOverlay = std::move(off);
    m_offOverlayOffset = offOffset;
    m_onOverlay = std::move(on);
    m_onOverlayOffset = onOffset;
    // Returns to centred placement, so corner positions from an earlier SetOverlayBitmapsAt do not
    // carry over to the new overlays.
    m_overlayPlacement = 0;
    Invalidate();
}

void OnOffButton::SetOverlayBitmaps(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on,
                                    Point offOffset, Point onOffset)
{
    PixmapButton::SetOverlayImages(off, on, offOffset, onOffset);
}

void OnOffButton::SetOverlayBitmap(const std::shared_ptr<DIBits>& bitmap, Point offset)
{
    SetOverlayBitmaps(bitmap, bitmap, offset, offset);
}

void OnOffButton::SetOverlayBitmapsAt(const std::shared_ptr<DIBits>& off, const std::shared_ptr<DIBits>& on,
                                      Point offAt, Point onAt)
{
    SetOverlayBitmaps(off, on, offAt, onAt);
    // Must follow the call above, since passing through SetOverlayImages puts the placement back
    // to 0.
    m_overlayPlacement = 1;
}

void OnOffButton::SetOverlayImage(std::shared_ptr<Image> image, Point offset)
{
    SetOverlayImages(image, image, offset, offset);
}

// Picks the image in order of priority: disabled, then stretchable, then plain state image. The
// result can be null when the chosen slot holds nothing.
std::shared_ptr<Image> OnOffButton::GetCurrentImage()
{
    const bool on = IsEffectiveOn();
    std::shared_ptr<Image> chosen;
    // The disabled-on image switches the disabled look on. Without it a disabled button keeps its
    // normal images, even if a disabled-off image is set; without a disabled-off image, the
    // disabled-on one serves both states.
    if (!IsEnabled() && m_disabledOnImage) {
        chosen = on || !m_disabledOffImage ? m_disabledOnImage : m_disabledOffImage;
    } else {
        const StateSlot slot = IsPressed() ? (on ? OnPressed : OffPressed) : (on ? On : Off);
        // A stretchable in the slot wins over the plain image, even when it yields no bitmap; the
        // result is then null.
        if (m_stretchable[slot]) {
            if (const std::shared_ptr<DIBits> bits = m_stretchable[slot]->GetBitmap())
                chosen = std::make_shared<Image>(bits);
        } else {
            chosen = m_stateImages[slot];
        }
    }
    // The tint lands on the stored image itself and stays after the overlay is switched off.
    if (chosen && ReadBool(kDrawColourOverlay))
        chosen->SetColorOverlay(ReadColour(on ? kOverlayOnColour : kOverlayOffColour));
    return chosen;
}

// Returns the overlay for the real state with its top-left point, or nothing if that state has
// none. With corner placement, offset (4, 2) gives (4, 2), or (4, 3) while pressed if the press
// shift is enabled.
std::optional<std::pair<std::shared_ptr<Image>, Point>> OnOffButton::GetCurrentOverlay()
{
    const bool on = IsOn();
    const std::shared_ptr<Image>& overlay = on ? m_onOverlay : m_offOverlay;
    if (!overlay)
        return std::nullopt;
    const Point offset = on ? m_onOverlayOffset : m_offOverlayOffset;
    Point at = m_overlayPlacement == 1 ? offset : CentredIn(Width(), Height(), *overlay, offset);
    if (IsPressed() && GetShiftOverlayWhenPressed())
        ++at.y;
    return std::make_pair(overlay, at);
}

// The floor of 95 is applied before the button's own transparency is subtracted, so a translucent
// button can still go lower. Pulse 40 at effective alpha 200 gives 95 + 200 - 255 = 40 with a
// single image; with a pressed image, 40 + 200 - 255 is negative and clamps to 0.
std::uint8_t OnOffButton::PulseAlpha(std::uint8_t pulse, std::uint8_t effective, bool hasPressedPulse)
{
    int a = pulse;
    if (!hasPressedPulse)
        a = std::max(a, 95);
    return static_cast<std::uint8_t>(std::clamp(a + effective - 255, 0, 255));
}

void OnOffButton::Draw(DrawContext& dc)
{
    // The base paints first, so the caption and then the pulse image land on top.
    PixmapButton::Draw(dc);
    const bool on = IsOn(), pressed = IsPressed();
    const std::uint8_t alpha = GetEffectiveAlpha();
    if (const String caption = GetCaption(); !caption.IsEmpty()) {
        const CheckedUInt colour = m_captionColours[pressed ? (on ? OnPressed : OffPressed) : (on ? On : Off)];
        Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
        // An unset font number is passed on as an empty checked value. Without a frame, canvas or
        // font the caption is left out, but the pulse below is still drawn.
        Font* font = canvas ? canvas->GetFont(m_captionFont.IsValid()
                                                  ? checked_value<int>(static_cast<int>(m_captionFont.value))
                                                  : checked_value<int>())
                            : nullptr;
        if (font)
            dc.DrawText(*font, GetLocalRect(), m_captionOffset, caption,
                        (colour.IsValid() ? colour.value : GetColor()) & 0xFFFFFFu, alpha, 1, 1);
    }
    if (on && m_pulseImage && m_pulseTimer && m_pulseTimer->GetPhase() != PulseOverlayTimer::Stopped) {
        // The offset follows the pressed state alone: a pressed button with no pressed pulse image
        // draws the normal one at the pressed offset.
        const bool usePressed = pressed && m_pressedPulseImage;
        Image& image = usePressed ? *m_pressedPulseImage : *m_pulseImage;
        const std::uint8_t a = PulseAlpha(m_pulseTimer->GetClientLevel(this), alpha, m_pressedPulseImage != nullptr);
        dc.DrawImage(image, image.GetRect(), pressed ? m_pressedPulseOffset : m_pulseOffset, a);
    }
}

// The undo text reads the state back from the parameter, so it has to come after the toggle to
// name the new state.
void OnOffButton::OnClicked()
{
    SetOn(!IsOn());
    Invalidate();
    EmitUndoText();
}

void OnOffButton::OnAltClicked()
{
    Controller::BoolParam* param = GetController();
    const bool before = param->GetValue();
    param->SetValue(param->GetDefaultValue());
    // The value is read back and compared so that resetting a parameter already at its default
    // leaves no undo text.
    if (param->GetValue() != before)
        EmitUndoText();
}

// A missing or empty prefix means no undo text at all. With the prefix Loop and the button now on,
// the text is "Loop: On".
void OnOffButton::EmitUndoText()
{
    const auto prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    if (!prefix.IsValid() || prefix.value.IsEmpty())
        return;
    UndoDescriptionSignal().Emit(String("%1: %2").Arg(prefix.value).Arg(IsOn() ? "On" : "Off"));
}

void OnOffButton::SetPulseOverlay(PulseOverlayTimer* timer, std::shared_ptr<Image> pulse,
                                  std::shared_ptr<Image> pressedPulse, Point offset, Point pressedOffset)
{
    m_pulseOffset = offset;
    m_pressedPulseOffset = pressedOffset;
    // Passing the same timer again only swaps images and offsets and keeps the registration. For a
    // different one, the old timer is released completely before the pointer is overwritten.
    if (m_pulseTimer != timer) {
        if (m_pulseTimer) {
            if (m_registered)
                m_pulseTimer->RemoveClient(this);
            m_pulseTimer->RemoveWatcher(this);
        }
        // Must be cleared with the switch; otherwise UpdatePulseRegistration would take the button
        // for a client of the new timer and not add it.
        m_registered = false;
        m_pulseTimer = timer;
        // Watching lasts while the button is off too, unlike the client registration, which
        // follows the on state.
        if (m_pulseTimer)
            m_pulseTimer->AddWatcher(this);
    }
    m_pulseImage = std::move(pulse);
    m_pressedPulseImage = std::move(pressedPulse);
    UpdatePulseRegistration();
    Invalidate();
}

void OnOffButton::SetPulseOverlay(PulseOverlayTimer* timer, const std::shared_ptr<DIBits>& pulse,
                                  const std::shared_ptr<DIBits>& pressedPulse, Point offset, Point pressedOffset)
{
    SetPulseOverlay(timer, WrapBitmap(pulse), WrapBitmap(pressedPulse), offset, pressedOffset);
}

void OnOffButton::SetPulseOverlay(PulseOverlayTimer* timer, const std::shared_ptr<DIBits>& pulse, Point offset,
                                  Point pressedOffset)
{
    SetPulseOverlay(timer, WrapBitmap(pulse), nullptr, offset, pressedOffset);
}

// Acts only when the flag and the state disagree, so repeated calls neither add the button twice
// nor remove it twice. Code that adds or removes the client elsewhere must keep m_registered in
// step.
void OnOffButton::UpdatePulseRegistration()
{
    if (!m_pulseTimer)
        return;
    const bool on = IsOn();
    if (m_registered && !on) {
        m_pulseTimer->RemoveClient(this);
        m_registered = false;
    } else if (!m_registered && on) {
        m_pulseTimer->AddClient(this, false);
        m_registered = true;
    }
    Invalidate();
}

// The passed value is ignored because the state is read from the parameter itself. ParamView calls
// this only while the window is in a frame and again on entering one, which catches up on changes
// missed meanwhile.
void OnOffButton::OnParamValueChanged(bool)
{
    if (m_pulseTimer)
        UpdatePulseRegistration();
    Invalidate();
}

// The arguments are not stored, since Draw asks the timer for this button's level when it paints.
void OnOffButton::OnPulse(std::uint32_t, std::uint8_t)
{
    Invalidate();
}

void OnOffButton::OnPulseTimerDestroyed(PulseOverlayTimer* timer)
{
    // A notice from a timer that has since been replaced must not clear the current one.
    if (timer != m_pulseTimer)
        return;
    // The timer has already let go of its clients.
    m_pulseTimer = nullptr;
    // Cleared along with the pointer, so that a timer set later starts with a fresh registration.
    m_registered = false;
    Invalidate();
}

} // namespace UI
