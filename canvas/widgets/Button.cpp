#include "canvas/widgets/Button.h"

#include "canvas/core/Frame.h"
#include "canvas/native/PlatformSupport.h"

namespace UI {

namespace {
const char* const kCommandID = "CommandID";
const char* const kExecuteOnEnter = "Execute on Enter/Return Keypress";
const char* const kAutoUnpress = "Unpress automatically when mouse moves off button";
} // namespace

const std::vector<XqCore::Private::String>& Button::ModeNames()
{
    static const std::vector<String> names{String("MODE_DEFAULT"), String("MODE_STICKY"),
                                           String("MODE_EMITONMOUSEPRESS"), String("MODE_TOGGLEONMOUSEPRESS"),
                                           String("MODE_TOGGLEONMOUSERELEASE")};
    return names;
}

Button::Button(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name))
{
    const Trackable& self = *this;
    Clicked.Connect(self, [this] { ExecuteCommand(); });
    AddProperty<String>(String(kCommandID), String("CommandID"), String());
    AddProperty<bool>(String(kExecuteOnEnter), String("Bool"), false);
    // A style-sheet value applies from the start, not only after the property's first change.
    if (const auto value = GetValue<bool>(String(kExecuteOnEnter)); value.IsValid())
        m_executeOnEnter = value.value;
    GetPropertyChangedSignal(String(kExecuteOnEnter)).Connect(self, [this] {
        if (const auto value = GetValue<bool>(String(kExecuteOnEnter)); value.IsValid())
            m_executeOnEnter = value.value;
    });
    AddProperty<bool>(String(kAutoUnpress), String("Bool"), true);
}

Button::~Button() = default;

bool Button::IsCaptured() const
{
    Frame* frame = GetFrame();
    return frame && frame->GetCaptureWindow() == this;
}

void Button::RequestFocusOnClick()
{
    if (m_takesFocusOnClick && IsVisible() && IsEnabled())
        if (Frame* frame = GetFrame())
            frame->SetFocusWindow(this, 1);
}

void Button::SetPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    OnPressedChanged();
    Invalidate();
}

void Button::SetKeyHighlight(bool highlight)
{
    if (highlight == m_keyHighlight)
        return;
    m_keyHighlight = highlight;
    Invalidate();
}

Rect Button::GetHitRect() const
{
    if (!m_hitRect.IsEmpty())
        return m_hitRect;
    return {0, Width() - 1, 0, Height() - 1};
}

bool Button::HitTest(Point p)
{
    const Rect r = GetHitRect();
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

void Button::ExecuteCommand()
{
    const auto command = GetValue<String>(String(kCommandID));
    if (command.IsValid() && !command.value.IsEmpty())
        (void)static_cast<Window*>(this)->ExecuteCommand(command.value, this);
}

void Button::Click()
{
    const Point p{Width() / 2, Height() / 2};
    OnLeftMouseDown(p, 0);
    OnLeftMouseUp(p, 0);
}

bool Button::OnLeftMouseDown(Point p, int)
{
    if (IsCaptured())
        return true;
    if (!HitTest(p))
        return false;
    RequestFocusOnClick();
    if (Native::PlatformSupport::IsAltKeyDown()) {
        AltClicked.Emit();
        return true;
    }
    Frame* frame = GetFrame();
    switch (m_mode) {
    case MODE_STICKY:
        if (m_pressed)
            return true;
        [[fallthrough]];
    case MODE_DEFAULT:
        if (frame)
            frame->SetMouseCapture(this);
        SetPressed(true);
        break;
    case MODE_EMITONMOUSEPRESS:
        Clicked.Emit();
        return true;
    case MODE_TOGGLEONMOUSEPRESS:
        SetPressed(!m_pressed);
        Invalidate();
        Clicked.Emit();
        return true;
    case MODE_TOGGLEONMOUSERELEASE:
        if (frame)
            frame->SetMouseCapture(this);
        break;
    default:
        return false;
    }
    if (m_pressReleaseSignals)
        LeftButtonDown.Emit();
    Invalidate();
    return true;
}

bool Button::OnLeftMouseUp(Point p, int)
{
    if (!IsCaptured())
        return false;
    GetFrame()->ReleaseMouseCapture();
    m_rightPressed = false;
    if (m_pressReleaseSignals)
        LeftButtonUp.Emit();
    switch (m_mode) {
    case MODE_DEFAULT:
        SetPressed(false);
        break;
    case MODE_TOGGLEONMOUSERELEASE:
        SetPressed(!m_pressed);
        break;
    case MODE_STICKY:
    case MODE_EMITONMOUSEPRESS:
        break;
    default:
        return false;
    }
    Invalidate();
    if (HitTest(p))
        Clicked.Emit();
    return true;
}

bool Button::OnLeftMouseDoubleClick(Point p, int modifiers)
{
    if (!m_handlesDoubleClick)
        return OnLeftMouseDown(p, modifiers);
    if (IsCaptured())
        return true;
    if (!HitTest(p))
        return false;
    RequestFocusOnClick();
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    SetPressed(true);
    DoubleClicked.Emit();
    Invalidate();
    return true;
}

bool Button::OnRightMouseDown(Point p, int)
{
    if (IsCaptured())
        return true;
    if (!m_rightButtonEnabled || !HitTest(p))
        return false;
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
    m_rightPressed = true;
    RequestFocusOnClick();
    Invalidate();
    return true;
}

bool Button::OnRightMouseUp(Point p, int)
{
    if (!m_rightButtonEnabled || !IsCaptured())
        return false;
    GetFrame()->ReleaseMouseCapture();
    m_rightPressed = false;
    Invalidate();
    SetPressed(false);
    if (HitTest(p))
        SecondaryClicked.Emit();
    return true;
}

bool Button::OnMouseMove(Point p, int)
{
    if (!IsCaptured())
        return false;
    if (m_mode != MODE_DEFAULT && m_mode != MODE_STICKY && m_mode != MODE_TOGGLEONMOUSERELEASE)
        return false;
    // In the release-toggle mode the pressed flag holds the toggle state, which the pointer must
    // not overwrite: there the move is taken but changes nothing.
    if (m_mode == MODE_TOGGLEONMOUSERELEASE)
        return true;
    const auto autoUnpress = GetValue<bool>(String(kAutoUnpress));
    if (!autoUnpress.ValueOr(false))
        return true;
    SetPressed(HitTest(p));
    return true;
}

bool Button::OnKeyDown(int key, int modifiers, bool)
{
    if (key != kKeypadEnter && !(m_executeOnEnter && key == kReturn))
        return false;
    Invalidate();
    switch (m_mode) {
    case MODE_DEFAULT:
    case MODE_EMITONMOUSEPRESS:
        SetKeyHighlight(true);
        m_keyActivationPending = true;
        if (modifiers & ShiftModifier)
            SecondaryClicked.Emit();
        else
            Clicked.Emit();
        return true;
    case MODE_STICKY:
        m_keyActivationPending = true;
        if (!m_pressed) {
            SetPressed(true);
            SetKeyHighlight(true);
            Clicked.Emit();
        }
        return true;
    case MODE_TOGGLEONMOUSEPRESS:
    case MODE_TOGGLEONMOUSERELEASE: {
        const bool on = !m_pressed;
        SetPressed(on);
        SetKeyHighlight(on);
        m_keyActivationPending = true;
        Clicked.Emit();
        return true;
    }
    default:
        return false;
    }
}

bool Button::OnKeyUp(int, int)
{
    if (!m_keyActivationPending)
        return false;
    SetKeyHighlight(false);
    Invalidate();
    m_keyActivationPending = false;
    return true;
}

void Button::OnFocusGained() { FocusGained.Emit(); }

void Button::OnFocusLost()
{
    FocusLost.Emit();
    SetKeyHighlight(false);
}

void Button::OnEnabledChanged(bool enabled)
{
    if (!enabled && m_keyHighlight)
        SetKeyHighlight(false);
    SetSubtreeAlpha(enabled ? 255 : GetDisabledAlpha());
}

} // namespace UI
