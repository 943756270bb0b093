/*
 * Draws a square box for a bool parameter and keeps a label window, its colour and an optional
 * pulse in step with it. Box clicks arrive through Clicked and label clicks through
 * OnLabelClicked; both end in Toggle or ResetToDefault, which write through SetValue and then
 * report a user change. Changes of the parameter come back through OnParamValueChanged, which
 * refreshes the colour and the pulse registration. The label is a sibling, not a child, so
 * visibility, enabling, alpha and position are passed on to it by hand. UpdateLayout derives the
 * size from the label, then OnResized places the label.
 */
#include "canvas/widgets/CheckBox.h"

#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Text.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
constexpr std::uint8_t kDisabledDrawAlpha = 68;
} // namespace

CheckBox::CheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
                   Options options)
    : Button(frame, parent, std::move(name)), ParamView<bool>(this, param)
{
    Init(label, options);
}

CheckBox::CheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath, Options options)
    : Button(frame, parent, std::move(name)), ParamView<bool>(this, keyPath)
{
    Init(label, options);
}

// Shared by both constructors. The Label handler is connected before the label window exists,
// which is why UpdateLabelText and UpdateLayout test m_label.
void CheckBox::Init(const String& label, Options options)
{
    SetDynamicLayout(0);
    const Trackable& self = *this;
    AddProperty<String>(String(kLabel), String("String"), label);
    GetPropertyChangedSignal(String(kLabel)).Connect(self, [this] { UpdateLabelText(); });

    m_label = new Text(GetFrame(), GetParent(), String("CheckBox %1 Label Text").Arg(GetName()), GetLabel(),
                       XqCore::Private::checked_value<unsigned int>(0u));
    // The parent does not delete the label, so the destructor has to.
    m_label->SetDeleteWithParent(false);
    m_label->SetDynamicLayout(4);

    m_labelPlacement = options.labelPlacement;
    SetGeometry(GetRect().left, GetRect().top, 100, 10);
    m_label->SetEnabled(true);

    // The label is a window of its own, so its clicks need their own route to this check box.
    m_label->LeftButtonDown.Connect(self, [this] { OnLabelClicked(); });
    m_label->DoubleClicked.Connect(self, [this] { OnLabelClicked(); });
    Clicked.Connect(self, [this] { Toggle(); });
    if (!options.noAltClickReset)
        AltClicked.Connect(self, [this] { ResetToDefault(); });
    initDerivedParamView();
}

CheckBox::~CheckBox()
{
    // Detaching recolours the label, so it has to happen before the label is deleted.
    SetPulseTimer(nullptr);
    delete m_label;
    m_label = nullptr;
}

CheckBox::String CheckBox::GetLabel() const { return PropertyHolder::GetValue<String>(String(kLabel)).ValueOr(String()); }

void CheckBox::SetLabel(const String& label) { PropertyHolder::SetValue<String>(String(kLabel), label); }

void CheckBox::UpdateLabelText()
{
    if (m_label)
        m_label->SetText(GetLabel());
    UpdateLayout();
}

void CheckBox::InvalidateIfShown()
{
    if (IsShownInTree())
        Invalidate();
}

// Needs a bound parameter. Setting the present value again does nothing and emits no ValueSet.
void CheckBox::SetValue(bool value)
{
    Controller::BoolParam* param = GetController();
    if (value == param->GetValue())
        return;
    param->SetValue(value);
    ValueSet.Emit();
}

void CheckBox::Toggle()
{
    // The value is written first, so that UserChanged handlers and the undo text read the state
    // after the toggle.
    SetValue(!GetValue());
    InvalidateIfShown();
    OnUserChanged();
}

void CheckBox::ResetToDefault()
{
    const bool before = GetValue();
    SetValue(GetController()->GetDefaultValue());
    // Resetting a box that is already at its default is not a user change and posts no undo text.
    if (GetValue() != before)
        OnUserChanged();
}

void CheckBox::OnUserChanged()
{
    UserChanged.Emit();
    PostUndoText();
}

void CheckBox::PostUndoText()
{
    const auto prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    // An unset or empty prefix turns the undo text off. With the prefix "Mute" and the box now on,
    // the text is "Mute: On".
    if (!prefix.IsValid() || prefix.value.IsEmpty())
        return;
    UndoDescriptionSignal().Emit(String("%1: %2").Arg(prefix.value).Arg(GetValue() ? "On" : "Off"));
}

void CheckBox::OnLabelClicked()
{
    if (!IsEnabled())
        return;
    if (Native::PlatformSupport::IsAltKeyDown()) {
        ResetToDefault();
        return;
    }
    // The focus goes to the check box, not to the label that was clicked.
    if (GetTakesFocusOnClick())
        if (Frame* frame = GetFrame())
            frame->SetFocusWindow(this, 1);
    Toggle();
}

// The argument is ignored, since the colour, the pulse and Draw all read GetValue().
void CheckBox::OnParamValueChanged(bool)
{
    UpdateLabelColor();
    if (m_pulseTimer)
        UpdatePulse();
    InvalidateIfShown();
}

// Off, disabled or without an on colour, the label has the box's own colour. Otherwise it shows
// the on colour: steady without a pulse registration, alternating with the own colour while
// registered.
void CheckBox::UpdateLabelColor()
{
    if (!m_labelFollowsColor || !m_label)
        return;
    if (m_onColor.IsValid() && m_pulseRegistered)
        m_pulseColor = m_pulsePhase ? m_onColor.value : GetColor();
    else
        m_pulseColor = {};
    std::uint32_t colour = GetColor();
    if (GetValue() && IsEnabled() && m_onColor.IsValid())
        colour = m_pulseColor.IsValid() ? m_pulseColor.value : m_onColor.value;
    m_label->SetColor(colour);
}

void CheckBox::UpdatePulse()
{
    if (!m_pulseTimer)
        return;
    // Registration is matched to these three conditions at each call, and m_pulseRegistered keeps
    // AddClient and RemoveClient paired.
    const bool wanted = GetValue() && m_onColor.IsValid() && IsShownInTree();
    if (!m_pulseRegistered && wanted) {
        m_pulseTimer->AddClient(this, true);
        // Joins the pulse in its current phase: a level of 100 starts with the on colour, 200 with
        // the own colour.
        m_pulsePhase = m_pulseTimer->GetClientLevel(this) < 128;
        m_pulseRegistered = true;
    } else if (m_pulseRegistered && !wanted) {
        m_pulseTimer->RemoveClient(this);
        m_pulsePhase = false;
        m_pulseRegistered = false;
    }
    UpdateLabelColor();
    OnHighlightChanged();
    Invalidate();
}

void CheckBox::OnPulse(std::uint32_t state, std::uint8_t level)
{
    if (state == 0)
        return;
    const bool phase = level < 128;
    // Only crossing 128 repaints: of the levels 130, 180 and 250 in a row, at most the first
    // changes anything.
    if (m_pulseRegistered && phase == m_pulsePhase)
        return;
    m_pulsePhase = phase;
    m_pulseRegistered = true;
    UpdateLabelColor();
    OnHighlightChanged();
    Invalidate();
}

void CheckBox::SetOnColor(const XqCore::Private::checked_value<std::uint32_t>& colour)
{
    if (colour == m_onColor)
        return;
    m_onColor = colour;
    UpdatePulse();
    // UpdatePulse returns at once without a timer, so the label is recoloured here too.
    UpdateLabelColor();
    OnHighlightChanged();
    Invalidate();
}

// The timer is borrowed and not deleted here; null detaches the check box.
void CheckBox::SetPulseTimer(PulseOverlayTimer* timer)
{
    if (timer == m_pulseTimer)
        return;
    if (m_pulseTimer) {
        if (m_pulseRegistered)
            m_pulseTimer->RemoveClient(this);
        m_pulseTimer->RemoveWatcher(this);
    }
    // Cleared before the switch, or UpdatePulse would take the old registration for one with the
    // new timer and skip AddClient.
    m_pulsePhase = false;
    m_pulseRegistered = false;
    m_pulseTimer = timer;
    if (m_pulseTimer) {
        m_pulseTimer->AddWatcher(this);
        UpdatePulse();
        return;
    }
    m_pulseColor = {};
    UpdateLabelColor();
    OnHighlightChanged();
    Invalidate();
}

void CheckBox::OnPulseTimerDestroyed(PulseOverlayTimer* timer)
{
    if (timer != m_pulseTimer)
        return;
    // The timer has already let go of this client.
    m_pulseTimer = nullptr;
    m_pulsePhase = false;
    m_pulseRegistered = false;
    m_pulseColor = {};
    UpdateLabelColor();
    OnHighlightChanged();
    Invalidate();
}

void CheckBox::SetLabelOverBox(bool over)
{
    m_labelOverBox = over;
    // In this mode UpdateLayout leaves the size of the check box alone and the label is centred
    // within it.
    m_label->SetEnabled(!over);
    UpdateLayout();
}

void CheckBox::SetLabelOffsetX(int x)
{
    m_labelOffsetX = x;
    UpdateLayout();
}

void CheckBox::SetLabelOffsetY(int y)
{
    m_labelOffsetY = y;
    UpdateLayout();
}

void CheckBox::SetHorizontalGap(int gap)
{
    m_horizontalGap = gap;
    UpdateLayout();
}

void CheckBox::SetVerticalGap(int gap)
{
    m_verticalGap = gap;
    UpdateLayout();
}

void CheckBox::UpdateLayout()
{
    if (!m_label)
        return;
    if (m_label->IsAutoSize())
        m_label->UpdateLayout(false);
    const int lw = m_label->Width(), lh = m_label->Height();
    if (!m_labelOverBox) {
        const Rect r = GetRect();
        int x = r.left, y = r.top, w = Width(), h = Height();
        if (GetLabel().IsEmpty()) {
            w = h;
        } else if (m_labelPlacement == 0) {
            // A height of 10, a gap of 4 and a label 50 wide give a width of 64.
            w = h + m_horizontalGap + lw;
        } else {
            // Grows upwards with the bottom edge kept in place: a width of 10, a gap of 4 and a
            // label 12 high give a height of 26.
            h = w + m_verticalGap + lh;
            y = r.bottom - h + 1;
        }
        SetFixedWidthFlag(false);
        SetFixedHeightFlag(false);
        SetGeometry(x, y, w, h);
        SetFixedWidthFlag(true);
        SetFixedHeightFlag(true);
    }
    // Called even if the size did not change, so that new offsets still move the label.
    OnResized();
}

void CheckBox::OnResized()
{
    if (!m_label)
        return;
    const Rect r = GetRect();
    const int w = Width(), h = Height();
    const int lw = m_label->Width(), lh = m_label->Height();
    int lx = m_label->GetRect().left, ly = m_label->GetRect().top;
    // This sets the axis on which the label is centred against the box; the branches below settle
    // the other axis.
    if (m_labelPlacement == 0)
        ly = r.top + 1 + h / 2 - lh / 2 + m_labelOffsetY;
    else
        lx = r.left + 1 + w / 2 - lw / 2 + m_labelOffsetX;
    if (m_labelOverBox) {
        if (m_labelPlacement == 0)
            lx = r.left + (w - lw) / 2 + m_labelOffsetX;
        else
            ly = r.top + (h - lh) / 2 + m_labelOffsetY;
    } else if (m_labelPlacement == 0) {
        lx = r.left + h + m_horizontalGap + m_labelOffsetX;
    } else {
        // Bottom edges are inclusive, hence the + 1. With a height of 26 from top 0, a width of
        // 10, a gap of 4 and a label 12 high, this is 25 - 10 - 4 - 12 + 1 = 0, the top edge.
        ly = r.bottom - w - m_verticalGap - lh + 1 + m_labelOffsetY;
    }
    m_label->SetGeometry(lx, ly, lw, lh);
    MoveBehindSibling(m_label);
}

void CheckBox::Draw(DrawContext& dc)
{
    const std::uint8_t alpha = IsEnabled() ? GetEffectiveAlpha() : kDisabledDrawAlpha;
    const int w = Width(), h = Height();
    // Local coordinates in the order left, right, top, bottom. With the label above, a window of
    // 10 by 26 has its box in rows 16 to 25.
    const Rect box = m_labelPlacement == 0 ? Rect{0, h - 1, 0, h - 1} : Rect{0, w - 1, h - w, h - 1};
    const std::uint32_t colour = GetColor();
    dc.FillRect(box, DrawContext::DrawMode::Outline, colour, alpha);
    if (GetValue())
        dc.FillRect({box.left + 2, box.right - 2, box.top + 2, box.bottom - 2}, DrawContext::DrawMode::Fill, colour,
                    alpha);
    Window::Draw(dc);
}

Rect CheckBox::GetFocusRect() { return GetFrameRect(); }

void CheckBox::OnShow()
{
    if (m_label)
        m_label->Show();
}

void CheckBox::OnHide()
{
    if (m_label)
        m_label->Hide();
}

void CheckBox::OnEnabledChanged(bool enabled)
{
    if (m_label)
        m_label->SetEnabled(enabled);
    // The on colour needs an enabled box, so the colour is chosen again.
    UpdateLabelColor();
    Button::OnEnabledChanged(enabled);
}

void CheckBox::OnAlphaChanged()
{
    if (m_label)
        m_label->SetAlpha(GetOwnAlpha());
}

} // namespace UI
