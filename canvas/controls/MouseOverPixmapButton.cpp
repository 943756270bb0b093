/*
 * Shows one of four images for a button's state and keeps a bool parameter, the pressed flag and
 * the picture in step. Mouse, enable, press and parameter events call EmitState, and the
 * constructor's own subscriber to m_stateSignal then hands CurrentImage to the child pixmap. A
 * click on a latching button runs from Clicked through OnClicked into the parameter. Parameter
 * changes come back through OnParamValueChanged and SetOn, which writes nothing once the parameter
 * already matches.
 */
#include "canvas/controls/MouseOverPixmapButton.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"

namespace UI {

using XqCore::Private::checked_value;
using XqCore::Private::String;

namespace {

// Per slot, in the order of the slot enumeration.
const char* const kImageProperty[4] = {
    "Image Button Pressed Without Mouse Over",
    "Image Button Pressed With Mouse Over",
    "Image Button Not Pressed Without Mouse Over",
    "Image Button Not Pressed With Mouse Over",
};
const char* const kOverlayProperty[4] = {
    "Color Overlay For Button Pressed Without Mouse Over",
    "Color Overlay For Button Pressed With Mouse Over",
    "Color Overlay For Button Not Pressed Without Mouse Over",
    "Color Overlay For Button Not Pressed With Mouse Over",
};
// Has to equal kImageProperty[ReleasedOut] letter for letter: the constructor adds the property
// under this name, and UpdateImages reads it under both.
const char* const kBaseImage = "Image Button Not Pressed Without Mouse Over";
const char* const kMode = "Button Mode";
const char* const kUseOverlays = "Use Color Overlays For Button States";
const char* const kDisabledAlpha = "Disabled Alpha Value (0->255)";
const char* const kInvert = "Invert UI State (off when controller is on, on when controller is off)";
const char* const kAutoResize = "Auto-resize when \"Not Pressed Without Mouse Over\" image is changed.";
const char* const kUsePressed = "Use \"Pressed\" State Instead Of \"On\" (used for pushbuttons)";
const char* const kModeNames[] = {"MODE_DEFAULT", "MODE_STICKY", "MODE_EMITONMOUSEPRESS", "MODE_TOGGLEONMOUSEPRESS",
                                  "MODE_TOGGLEONMOUSERELEASE"};

} // namespace

MouseOverPixmapButton::InternalPixmap::InternalPixmap(Frame* frame, Window* parent, String name)
    : Window(frame, parent, std::move(name))
{
    SetDynamicLayout(0);
}

MouseOverPixmapButton::InternalPixmap::~InternalPixmap() = default;

void MouseOverPixmapButton::InternalPixmap::Draw(DrawContext& dc)
{
    if (m_image)
        dc.DrawImage(*m_image, Point{0, 0}, GetEffectiveAlpha());
    Window::Draw(dc);
}

void MouseOverPixmapButton::InternalPixmap::SetImage(std::shared_ptr<Image> image)
{
    m_image = std::move(image);
    Invalidate();
}

// The child pixmap is made first because UpdateImages reaches it through RefreshPixmap. The state
// signal is connected last, so earlier emissions don't touch the picture; the direct UpdateImages
// call sets the first one.
MouseOverPixmapButton::MouseOverPixmapButton(Frame* frame, Window* parent, String name)
    : Button(frame, parent, name), ParamView<bool>(this)
{
    m_pixmap = new InternalPixmap(frame, this, name + String(" Internal Pixmap"));
    SetClasses({String("MouseOverPixmapButton")});
    SetTrackMouseMoves(true);
    SetEmitsPressAndRelease(true);
    OnParamValueChanged(GetController()->GetValue());

    const Trackable& self = *this;
    auto images = [this] { UpdateImages(); };
    AddProperty(kImageProperty[PressedOut], "Image", String());
    GetPropertyChangedSignal(kImageProperty[PressedOut]).Connect(self, images);
    AddProperty(kImageProperty[PressedOver], "Image", String());
    GetPropertyChangedSignal(kImageProperty[PressedOver]).Connect(self, images);
    AddProperty(kBaseImage, "Image", String());
    // UpdateSize measures the image that UpdateImages has just loaded, so the order matters.
    GetPropertyChangedSignal(kBaseImage).Connect(self, [this] {
        UpdateImages();
        UpdateSize();
    });
    AddProperty(kImageProperty[ReleasedOver], "Image", String());
    GetPropertyChangedSignal(kImageProperty[ReleasedOver]).Connect(self, images);

    Util::PropertySerializer* serializer = frame && frame->GetCanvas() ? &frame->GetCanvas()->GetPropertySerializer()
                                                                        : nullptr;
    // Other buttons on the same canvas share this serializer, so the type is registered only if it
    // isn't known yet, and ahead of the property that names it as its type.
    if (serializer && !serializer->IsTypeRegistered(kMode))
        serializer->RegisterNamedEnumType<Button::Mode>(kMode, kModeNames);
    AddProperty(kMode, kMode, Button::MODE_DEFAULT);
    GetPropertyChangedSignal(kMode).Connect(self, [this] { ReloadMode(); });

    AddProperty(kUseOverlays, "Bool", false);
    GetPropertyChangedSignal(kUseOverlays).Connect(self, images);
    for (const char* overlay : kOverlayProperty) {
        AddProperty(overlay, "Checked Color", checked_value<unsigned int>());
        GetPropertyChangedSignal(overlay).Connect(self, images);
    }
    AddProperty(kDisabledAlpha, "UInt", 135u);
    GetPropertyChangedSignal(kDisabledAlpha).Connect(self, [this] { UpdateDisabledAlpha(); });
    AddProperty(kInvert, "Bool", false);
    GetPropertyChangedSignal(kInvert).Connect(self, [this] { ReloadInvert(); });
    AddProperty(kAutoResize, "Bool", false);
    GetPropertyChangedSignal(kAutoResize).Connect(self, [this] { UpdateSize(); });
    AddProperty(kUsePressed, "Bool", false);
    GetPropertyChangedSignal(kUsePressed).Connect(self,
                                                  [this] { m_usePressedState = GetValue<bool>(kUsePressed).value; });

    UpdateImages();
    UpdateSize();
    Clicked.Connect(self, [this] { OnClicked(); });
    m_stateSignal.Connect(self, [this](State) { RefreshPixmap(); });
}

MouseOverPixmapButton::~MouseOverPixmapButton() = default;

// Decides by mode number: clearing bit 1 turns 0 and 2 into 0, so these don't latch, while 1, 3
// and 4 stay nonzero (3 & ~2 = 1) and do.
bool MouseOverPixmapButton::IsLatching() const
{
    return (static_cast<int>(GetMode()) & ~2) != 0;
}

// Serves both directions, since inverting twice gives the value back: IsOn turns the parameter
// into the shown state, SetOn and OnClicked turn the shown state into the parameter.
bool MouseOverPixmapButton::ApplyInvert(bool value) const
{
    return GetValue<bool>(kInvert).value ? !value : value;
}

bool MouseOverPixmapButton::IsOn() const
{
    return ApplyInvert(GetController()->GetValue());
}

MouseOverPixmapButton::State MouseOverPixmapButton::GetState() const
{
    return State{IsEnabled(), IsPressed(), m_mouseOver, IsOn()};
}

void MouseOverPixmapButton::EmitState()
{
    m_stateSignal.Emit(GetState());
}

void MouseOverPixmapButton::SetOn(bool on)
{
    // SetPressed runs OnPressedChanged and invalidates when the flag changes.
    if (IsLatching() && on != IsPressed())
        SetPressed(on);
    // Ends the round trip: when OnParamValueChanged calls and the controller already holds the new
    // value, nothing is written back.
    if (on == IsOn())
        return;
    GetController()->SetValue(ApplyInvert(on));
    EmitState();
}

std::shared_ptr<Image> MouseOverPixmapButton::CurrentImage() const
{
    const bool selector = m_usePressedState ? IsPressed() : IsOn();
    // Hover counts only while enabled, so a disabled button under the pointer shows its plain
    // picture although GetState still reports mouseOver. Enabled, on and hovered picks slot 1; if
    // that is empty, slot 2 is shown, which may be null too.
    const bool hover = IsEnabled() && m_mouseOver;
    const Slot slot = selector ? (hover ? PressedOver : PressedOut) : (hover ? ReleasedOver : ReleasedOut);
    return m_images[slot] ? m_images[slot] : m_images[ReleasedOut];
}

void MouseOverPixmapButton::RefreshPixmap()
{
    m_pixmap->SetImage(CurrentImage());
}

void MouseOverPixmapButton::UpdateImages()
{
    const bool overlays = GetValue<bool>(kUseOverlays).value;
    const String base = GetValue<String>(kBaseImage).value;
    for (const Slot slot : {ReleasedOut, ReleasedOver, PressedOut, PressedOver}) {
        String path = GetValue<String>(kImageProperty[slot]).value;
        // A state without a path borrows the base one: with only the base set, the four slots hold
        // four separate images of the same picture. With neither path the slot keeps what it had.
        if (path.IsEmpty())
            path = base;
        if (path.IsEmpty())
            continue;
        // Every state gets its own image, so that each can carry its own overlay.
        m_images[slot] = std::make_shared<Image>(path);
        const checked_value<unsigned int> overlay = GetValue<checked_value<unsigned int>>(kOverlayProperty[slot]).value;
        // Needs both the switch and a valid colour. Turning overlays off needs no clearing,
        // because the image was created afresh above.
        if (overlays && overlay.valid)
            m_images[slot]->SetColorOverlay(overlay.value);
    }
    RefreshPixmap();
    Invalidate();
}

// The pixmap takes the base image's size whenever there is one, the button itself only with
// auto-resize on; both keep their top left corner.
void MouseOverPixmapButton::UpdateSize()
{
    const std::shared_ptr<Image>& base = m_images[ReleasedOut];
    if (!base)
        return;
    const Size size = base->GetSize();
    m_pixmap->SetGeometry(m_pixmap->GetRect().left, m_pixmap->GetRect().top, size.width, size.height);
    if (GetValue<bool>(kAutoResize).value)
        SetGeometry(GetRect().left, GetRect().top, size.width, size.height);
}

void MouseOverPixmapButton::UpdateDisabledAlpha()
{
    // Only the low byte of the property counts: 135 stays 135, 300 becomes 44.
    const auto alpha =
        static_cast<std::uint8_t>(IsEnabled() ? 255u : (GetValue<unsigned int>(kDisabledAlpha).value & 0xFFu));
    SetSubtreeAlpha(alpha);
}

// The pressed flag is stored while IsOn is computed, so they can part: with the parameter false,
// switching inversion on makes IsOn true, and a latching button is then pressed to match.
void MouseOverPixmapButton::SyncPressedWithOn()
{
    if (IsLatching() && IsPressed() != IsOn())
        SetPressed(IsOn());
}

void MouseOverPixmapButton::ReloadMode()
{
    SetMode(GetValue<Button::Mode>(kMode).ValueOr(Button::MODE_DEFAULT));
    SyncPressedWithOn();
}

void MouseOverPixmapButton::ReloadInvert()
{
    SyncPressedWithOn();
    // The sync above does nothing for a button that doesn't latch, yet its IsOn has flipped, so
    // the state is emitted here in any case.
    EmitState();
}

void MouseOverPixmapButton::SetUndoDescription()
{
    const String prefix = GetValue<String>("UndoPrefix").value;
    if (prefix.IsEmpty())
        return;
    // Names the raw parameter value, not the inverted one: prefix "Mute" with the parameter true
    // gives "Mute: On".
    const String text = String("%1: %2").Arg(prefix).Arg(String(GetController()->GetValue() ? "On" : "Off"));
    UndoDescriptionSignal().Emit(text);
}

void MouseOverPixmapButton::Draw(DrawContext& dc)
{
    Window::Draw(dc);
}

void MouseOverPixmapButton::OnEnabledChanged(bool enabled)
{
    m_pixmap->SetEnabled(enabled);
    UpdateDisabledAlpha();
    // CurrentImage ignores the pointer while disabled, so the picture may change along with the
    // alpha.
    EmitState();
}

void MouseOverPixmapButton::OnMouseEnter()
{
    m_mouseOver = true;
    EmitState();
}

void MouseOverPixmapButton::OnMouseLeave()
{
    m_mouseOver = false;
    EmitState();
}

void MouseOverPixmapButton::OnPressedChanged()
{
    EmitState();
}

void MouseOverPixmapButton::OnClicked()
{
    if (!IsLatching())
        return;
    // The parameter is written before the undo text is built, because that text reads the value
    // back.
    GetController()->SetValue(ApplyInvert(IsPressed()));
    SetUndoDescription();
}

void MouseOverPixmapButton::OnParamValueChanged(bool value)
{
    SetOn(ApplyInvert(value));
    // SetOn can return without emitting when the controller already holds the value; a button that
    // doesn't latch then gets its new picture from this call.
    EmitState();
}

} // namespace UI
