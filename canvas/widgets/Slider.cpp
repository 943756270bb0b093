#include "canvas/widgets/Slider.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/SliderGroupBase.h"
#include "canvas/widgets/Text.h"
#include "controller/Properties/PropertySerializer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace UI {

namespace {

constexpr int kNoStepBit = 0x20;
constexpr int kF2 = 113;
constexpr unsigned int kRepeatDelay = 500;
constexpr unsigned int kRepeatInterval = 100;
constexpr int kHorizontalReadoutWidth = 50;
constexpr int kVerticalReadoutWidth = 30;
constexpr std::uint32_t kReadoutColour = 0xFF000000u;

const char* const kAlignmentProperty = "Readout Horizontal Alignment";
const char* const kColourProperty = "Readout Text Color";
const char* const kVisibleProperty = "Readout Visible";
const char* const kSensitivityProperty = "Sensitivity";

// Half away from zero, saturated to the unsigned range.
unsigned int RoundToUnsigned(float v)
{
    const float r = std::trunc(v + 0.5f);
    if (!(r > 0.0f))
        return 0;
    return r < 4294967040.0f ? static_cast<unsigned int>(r) : 4294967040u;
}

int TruncateToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483520.0f)
        return 2147483520;
    if (v <= -2147483520.0f)
        return -2147483520;
    return static_cast<int>(v);
}

} // namespace

Slider::Slider(Frame* frame, Window* parent, String name, Orientation orientation)
    : Window(frame, parent, std::move(name)), m_orientation(orientation), m_homeIsMaximum(IsVertical(orientation))
{
    const Rect rect = GetRect();
    SetLayoutRect({rect.left, rect.left + 14, rect.top, rect.top + 14});

    delete m_readout;
    m_readout = new Text(GetFrame(), this, GetName() + String(" Readout Text"), String());
    m_readout->SetDeleteWithParent(false);
    m_readout->SetColor(kReadoutColour);

    if (Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr) {
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        if (!serializer.IsTypeRegistered("HAlignment"))
            serializer.RegisterNamedEnumType<HAlignment>("HAlignment", HAlignmentNames());
    }

    const Trackable& self = *this;
    AddProperty(kAlignmentProperty, "HAlignment", HAlignment::Left);
    GetPropertyChangedSignal(kAlignmentProperty).Connect(self, [this] { LayoutReadoutHorizontal(); });
    AddProperty(kColourProperty, "Color", m_readout->GetColor());
    GetPropertyChangedSignal(kColourProperty).Connect(self, [this] {
        m_readout->SetColor(PropertyHolder::GetValue<unsigned int>(kColourProperty).ValueOr(0u));
    });
    AddProperty(kVisibleProperty, "Bool", true);
    GetPropertyChangedSignal(kVisibleProperty).Connect(self, [this] {
        if (m_readout)
            m_readout->SetVisible(PropertyHolder::GetValue<bool>(kVisibleProperty).ValueOr(false));
    });
    // Registration takes the style sheet's value when it has one.
    AddProperty(kSensitivityProperty, "Checked Float", checked_value<float>());

    if (Window* p = GetParent())
        m_readout->SetParent(dynamic_cast<SliderGroupBase*>(p) ? p->GetParent() : p);
    ParentChangedSignal().Connect(self, [this] { MoveReadoutToGrandparent(); });
    FrameChangedSignal().Connect(self, [this] { MoveReadoutToGrandparent(); });
}

Slider::~Slider()
{
    delete m_readout;
    m_readout = nullptr;
}

void Slider::MoveReadoutToGrandparent()
{
    if (!m_readout)
        return;
    Window* target = GetParent() ? GetParent()->GetParent() : nullptr;
    m_readout->SetParent(target, GetFrame());
}

// Position and range.

void Slider::SetPosition(unsigned int position)
{
    const unsigned int old = m_position;
    m_position = std::min(position, m_range);
    LayoutReadout();
    if (m_position != old) {
        PositionChanged.Emit(m_position);
        Invalidate();
    }
}

void Slider::UpdateRange()
{
    if (Width() < 3 || Height() < 3)
        return;
    const Rect t = GetTrackRect();
    const int length = IsVertical(m_orientation) ? t.bottom - t.top : t.right - t.left;
    // A handle longer than the track leaves one place, not a wrapped-around range.
    const unsigned int range = static_cast<unsigned int>(std::max(0, length - m_handleSize + 1));
    if (range == m_range)
        return;
    if (m_range == 0)
        m_position = 0;
    else
        m_position = RoundToUnsigned(static_cast<float>(m_position) / static_cast<float>(m_range) *
                                     static_cast<float>(range));
    m_range = range;
}

int Slider::PositionFromPoint(const Point& point, bool clamp)
{
    const Rect t = GetTrackRect();
    const int q = IsVertical(m_orientation) ? t.bottom - point.y - GetHandleSize() + 1
                                            : point.x - t.left - GetHandleSize() + 1;
    if (!clamp)
        return q;
    if (q < 0)
        return 0;
    return static_cast<unsigned int>(q) > m_range ? static_cast<int>(m_range) : q;
}

int Slider::OffsetFromDragStart(const Point& point, unsigned int dragStart)
{
    const Rect t = GetTrackRect();
    const int along = IsVertical(m_orientation) ? t.bottom - point.y : point.x - t.left;
    return along - static_cast<int>(dragStart) - 1;
}

void Slider::SetPositionFromPoint(const Point& point)
{
    const unsigned int before = m_position;
    int q = PositionFromPoint(point, true);
    if (!m_detents.empty()) {
        int best = m_detents.front();
        for (int detent : m_detents)
            if (std::abs(detent - q) <= std::abs(best - q))
                best = detent;
        q = best;
    }
    SetPosition(q < 0 ? 0u : static_cast<unsigned int>(q));
    if (static_cast<unsigned int>(q) != before)
        UserPositionChanged.Emit(m_position);
}

void Slider::GetHandleExtents(int& before, int& after)
{
    before = m_handleSize;
    after = m_handleSize;
}

bool Slider::IsPointOnHandle(const Point& point)
{
    const int q = PositionFromPoint(point, false);
    int before = 0, after = 0;
    GetHandleExtents(before, after);
    const long long p = m_position;
    return p - before <= q && q <= p + after && HitTestHandleShape(point);
}

Slider::checked_value<float> Slider::GetSensitivity() const
{
    const checked_value<checked_value<float>> v = PropertyHolder::GetValue<checked_value<float>>(kSensitivityProperty);
    return v.valid ? v.value : checked_value<float>();
}

void Slider::SetOrientation(Orientation orientation)
{
    m_orientation = orientation;
    OnOrientationChanged();
    const Rect& def = GetLayoutRect();
    SetGeometry(GetRect().left, GetRect().top, def.Width(), def.Height());
    OnResized();
}

// Readout.

Rect Slider::GetHorizontalReadoutRect()
{
    if (IsVertical(m_orientation))
        return Rect{0, -1, 0, -1};
    Rect r;
    r.left = Width() + m_readoutOffset.x;
    r.right = r.left + m_readoutSize.width - 1;
    r.top = Height() / 2 + m_readoutOffset.y - m_readoutSize.height / 2;
    r.bottom = r.top + m_readoutSize.height - 1;
    return r;
}

Rect Slider::GetVerticalReadoutRect()
{
    if (!IsVertical(m_orientation))
        return Rect{0, -1, 0, -1};
    Rect r;
    r.left = Width() / 2 + m_readoutOffset.x - m_readoutSize.width / 2;
    r.right = r.left + m_readoutSize.width - 1;
    r.top = Height() + m_readoutOffset.y;
    r.bottom = r.top + m_readoutSize.height - 1;
    return r;
}

Rect Slider::CurrentReadoutRect()
{
    return IsVertical(m_orientation) ? GetVerticalReadoutRect() : GetHorizontalReadoutRect();
}

int Slider::GetReadoutWidth() const
{
    return m_readoutWidth.ValueOr(IsVertical(m_orientation) ? kVerticalReadoutWidth : kHorizontalReadoutWidth);
}

void Slider::SetReadoutWidth(const checked_value<int>& width)
{
    if (width.valid == m_readoutWidth.valid && width.value == m_readoutWidth.value)
        return;
    m_readoutWidth = width;
    OnResized();
}

Point Slider::ToReadoutParent(Point local) const
{
    Point p = local + GetFramePosition();
    if (Window* parent = m_readout->GetParent()) {
        const Point origin = parent->GetFramePosition();
        p = {p.x - origin.x, p.y - origin.y};
    }
    return p;
}

void Slider::LayoutReadoutVertical()
{
    if (!m_readout)
        return;
    const Rect r = GetVerticalReadoutRect();
    const int tw = m_readout->Width();
    const int th = m_readout->Height();
    const int rw = r.Width();
    const int x = m_verticalReadoutBias ? std::max(0, r.left - 2 + (rw - tw) / 2)
                                        : std::min(r.left + 1 + (rw - tw) / 2, r.right - tw + 1);
    const int y = r.top + (r.Height() - th) / 2;
    const Point at = ToReadoutParent({x, y});
    m_readout->SetGeometry(at.x, at.y, tw, th);
}

void Slider::LayoutReadoutHorizontal()
{
    if (!m_readout)
        return;
    if (!IsVertical(m_orientation)) {
        const Point anchor = ToReadoutParent({Width() + m_readoutOffset.x, Height() / 2 + m_readoutOffset.y});
        const int tw = m_readout->Width();
        const int th = m_readout->Height();
        const checked_value<HAlignment> alignment = PropertyHolder::GetValue<HAlignment>(kAlignmentProperty);
        int x = anchor.x - tw + 1;
        if (alignment == HAlignment::Left)
            x = anchor.x;
        else if (alignment == HAlignment::Center)
            x = anchor.x - tw / 2;
        m_readout->SetGeometry(x, m_readout->GetRect().top, tw, th);
        m_readout->SetGeometry(x, anchor.y - th / 2, tw, th);
    }
    if (m_horizontalReadoutHeight == 0)
        m_readout->Hide();
}

void Slider::LayoutReadout()
{
    if (IsVertical(m_orientation))
        LayoutReadoutVertical();
    else
        LayoutReadoutHorizontal();
}

void Slider::OnResized()
{
    UpdateRange();
    if (!m_readout)
        return;
    if (IsVertical(m_orientation)) {
        m_readoutSize = {m_readoutWidth.ValueOr(kVerticalReadoutWidth),
                         m_verticalReadoutHeight.ValueOr(m_readout->Height())};
        LayoutReadoutVertical();
    } else {
        m_readoutSize = {m_readoutWidth.ValueOr(kHorizontalReadoutWidth),
                         m_horizontalReadoutHeight.ValueOr(m_readout->Height() - 2)};
        LayoutReadoutHorizontal();
    }
}

void Slider::SetReadoutText(const String& text)
{
    m_readout->SetText(text);
    LayoutReadout();
}

Slider::String Slider::GetReadoutText() const { return m_readout->GetText(); }

void Slider::SetReadoutVisible(bool visible) { m_readout->SetVisible(visible); }

bool Slider::IsReadoutVisible() const { return m_readout->IsVisible(); }

void Slider::SetReadoutColor(std::uint32_t colour) { m_readout->SetColor(colour); }

void Slider::SetReadoutFont(unsigned int font) { m_readout->SetFont(checked_value<unsigned int>(font)); }

void Slider::SetReadoutOffsetX(int x)
{
    m_readoutOffset.x = x;
    LayoutReadout();
}

void Slider::SetReadoutOffsetY(int y)
{
    m_readoutOffset.y = y;
    LayoutReadout();
}

void Slider::SetVerticalReadoutBias(bool bias)
{
    const bool changed = bias != m_verticalReadoutBias;
    m_verticalReadoutBias = bias;
    if (changed && IsVertical(m_orientation))
        LayoutReadoutVertical();
}

void Slider::ShowDetentLabel()
{
    for (std::size_t i = 0; i < m_detents.size() && i < m_detentLabels.size(); ++i)
        if (m_detents[i] >= 0 && static_cast<unsigned int>(m_detents[i]) == m_position) {
            m_readout->SetText(m_detentLabels[i]);
            LayoutReadout();
            return;
        }
}

void Slider::SetMarkerPosition(const checked_value<unsigned int>& position)
{
    if (position == m_markerPosition)
        return;
    m_markerPosition = position;
    Invalidate();
}

bool Slider::HitTest(const Point& point) { return GetHitRect().Contains(point) || CurrentReadoutRect().Contains(point); }

std::size_t Slider::AddIgnoredKey(unsigned int key)
{
    const auto it = std::find(m_ignoredKeys.begin(), m_ignoredKeys.end(), key);
    if (it != m_ignoredKeys.end())
        return static_cast<std::size_t>(it - m_ignoredKeys.begin());
    m_ignoredKeys.push_back(key);
    return m_ignoredKeys.size() - 1;
}

// Inline readout edit.

std::vector<char> Slider::GetReadoutEditCharacters() { return Native::NumberEntryRefusedCharacters(); }

void Slider::GetReadoutEditPlacement(int& width, Point& anchor)
{
    const int wr = m_readoutSize.width;
    const int hr = m_readoutSize.height;
    int textWidth = 0;
    if (m_readoutEditText.valid) {
        Frame* frame = GetFrame();
        Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
        if (Font* font = canvas ? canvas->GetFont(checked_value<int>(4)) : nullptr)
            textWidth = static_cast<int>(font->GetStringWidth(m_readoutEditText.value, frame->GetScaleFactor()));
    }
    if (IsVertical(m_orientation)) {
        const Rect r = GetVerticalReadoutRect();
        width = m_readoutEditText.valid ? textWidth : r.Width();
        anchor = {r.left + (m_verticalReadoutBias ? -1 : 4) + width / 2, r.top - 1 + r.Height() / 2};
    } else {
        width = m_readoutEditText.valid ? textWidth : wr - hr + 2;
        anchor = {m_readoutOffset.x + Width() - wr + hr - 2 + width / 2,
                  m_readoutOffset.y + Height() - hr + hr / 2};
    }
}

void Slider::BeginReadoutEdit()
{
    if (!m_readoutEditable)
        return;
    Frame* frame = GetFrame();
    if (!frame)
        return;
    int width = 0;
    Point anchor;
    GetReadoutEditPlacement(width, anchor);
    const std::vector<char> characters = GetReadoutEditCharacters();
    const String initial = m_readoutEditText.valid ? m_readoutEditText.value : m_readout->GetText();
    String text = initial;
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    const unsigned result = Native::EditTextInPlace(*frame, anchor + GetFramePosition(), text, width, characters,
                                                    m_readoutEditAlignment.ValueOr(0));
    // The modal loop may have run a deletion of this slider.
    if (alive.expired())
        return;
    // Leaving the editor with the text as it was is no edit.
    if (result != Native::TextEntryCancelled && !(text == initial)) {
        ReadoutTextEntered.Emit(text);
        if (alive.expired())
            return;
    }
    GiveFocus();
}

// Drawing, focus, state.

void Slider::Draw(DrawContext& dc)
{
    using Mode = DrawContext::DrawMode;
    const Rect all = GetLocalRect();
    dc.FillRect(all, Mode::Fill, 0xFF888888u, 255);
    dc.FillRect(all, Mode::Outline, 0xFF000000u, 255);
    const int s = m_handleSize;
    const int p = static_cast<int>(m_position);
    const Rect handle = IsVertical(m_orientation) ? Rect{0, Width() - 1, Height() - s - p, Height() - p - 1}
                                                  : Rect{p, p + s - 1, 0, Height() - 1};
    dc.FillRect(handle, Mode::Fill, 0xFFAAAAAAu, 255);
    dc.FillRect(handle, Mode::Outline, 0xFF000000u, 255);
}

Rect Slider::GetFocusRect()
{
    const checked_value<checked_value<Rect>> overrideRect =
        PropertyHolder::GetValue<checked_value<Rect>>("Focus Rect Override");
    if (overrideRect.valid && overrideRect.value.valid)
        return overrideRect.value.value.Offset(GetFramePosition());
    return GetTrackRect().Offset(GetFramePosition());
}

void Slider::OnEnabledChanged(bool enabled) { SetSubtreeAlpha(enabled ? 255 : GetDisabledAlpha()); }

void Slider::OnAlphaChanged()
{
    if (m_readout)
        m_readout->SetAlpha(GetOwnAlpha());
}

void Slider::GiveFocus()
{
    if (!m_takesFocusOnPress) {
        FocusRequested.Emit();
        return;
    }
    if (Frame* frame = GetFrame())
        frame->SetFocusWindow(this, 1);
}

void Slider::BeginCapture()
{
    if (Frame* frame = GetFrame())
        frame->SetMouseCapture(this);
}

void Slider::StartRepeatTimer(unsigned int interval, bool oneShot)
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (!canvas)
        return;
    if (m_repeatTimerActive)
        canvas->KillTimer(m_repeatTimerId);
    m_repeatTimerId = canvas->SetTimer(this, interval, oneShot);
    m_repeatTimerActive = true;
}

void Slider::KillRepeatTimer()
{
    if (!m_repeatTimerActive)
        return;
    m_repeatTimerActive = false;
    if (Frame* frame = GetFrame())
        if (Canvas* canvas = frame->GetCanvas())
            canvas->KillTimer(m_repeatTimerId);
}

// Mouse.

bool Slider::OnLeftMouseDown(Point point, int)
{
    if (IgnoresShiftClicks() && Native::PlatformSupport::IsShiftKeyDown())
        return false;
    return HandleLeftMouseDown(point);
}

bool Slider::HandleLeftMouseDown(const Point& pressPoint)
{
    const bool alt = Native::PlatformSupport::IsAltKeyDown();
    const bool shift = Native::PlatformSupport::IsShiftKeyDown();
    const bool control = Native::PlatformSupport::IsControlKeyDown();
    if ((alt && !shift) || (alt && shift && control)) {
        AltClicked.Emit();
        Pressed.Emit();
        MouseActivity.Emit();
        return true;
    }
    if (!IsVertical(m_orientation) && GetHorizontalReadoutRect().Contains(pressPoint)) {
        GiveFocus();
        Pressed.Emit();
        MouseActivity.Emit();
        return true;
    }
    const bool inReadout = IsVertical(m_orientation) && GetVerticalReadoutRect().Contains(pressPoint);
    const bool onHandle = IsPointOnHandle(pressPoint);
    const int q = PositionFromPoint(pressPoint, false);
    const Rect hit = GetHitRect();
    const bool grab = onHandle || inReadout;

    auto startGesture = [&] {
        BeginCapture();
        GiveFocus();
        PressBegan.Emit();
        Pressed.Emit();
    };
    auto grabHandle = [&] {
        m_grabOffset = q - static_cast<int>(m_position);
        m_pressState = Dragging;
    };
    auto finishGesture = [&] {
        m_dragStart = m_position;
        m_dragReference = pressPoint;
        Invalidate();
        MouseActivity.Emit();
        return true;
    };

    if (hit.Contains(pressPoint)) {
        Point point = pressPoint;
        if (!grab) {
            const Rect t = GetTrackRect();
            point.x = std::clamp(point.x, t.left, std::max(t.left, t.right));
            point.y = std::clamp(point.y, t.top, std::max(t.top, t.bottom));
        }
        startGesture();
        if (grab) {
            grabHandle();
        } else if (!m_pageOnTrackPress) {
            SetPositionFromPoint(point);
            m_grabOffset = 0;
            m_pressState = Dragging;
        } else {
            const bool increase = q > static_cast<long long>(m_position);
            m_pressState = PageWaiting;
            StartRepeatTimer(kRepeatDelay, true);
            PageStep.Emit(increase, q, false);
        }
        return finishGesture();
    }
    if (grab) {
        startGesture();
        grabHandle();
        return finishGesture();
    }
    const bool inDecrement = GetDecrementButtonRect().Contains(pressPoint);
    const bool inIncrement = GetIncrementButtonRect().Contains(pressPoint);
    if (inDecrement || inIncrement) {
        m_pressState = ButtonWaiting;
        StartRepeatTimer(kRepeatDelay, true);
        ButtonStep.Emit(inIncrement, PositionFromPoint(pressPoint, true), false);
        BeginCapture();
        GiveFocus();
        PressBegan.Emit();
        Invalidate();
        Pressed.Emit();
        MouseActivity.Emit();
        return true;
    }
    if (!m_claimOutsidePresses)
        return false;
    Pressed.Emit();
    MouseActivity.Emit();
    return true;
}

int Slider::TravelFromReference(const Point& point) const
{
    return IsVertical(m_orientation) ? m_dragReference.y - point.y : point.x - m_dragReference.x;
}

bool Slider::OnMouseMove(Point point, int modifiers)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    MouseActivity.Emit();
    if (m_pressState != Dragging)
        return true;
    const int g = m_grabOffset.value;
    const unsigned int d = m_dragStart.value;
    // Relative drags report the travel since the drag start was taken, so that a press that does
    // not move changes nothing.
    if (m_detents.empty() && (modifiers & ControlModifier)) {
        DragDelta.Emit(d, TravelFromReference(point));
        return true;
    }
    const checked_value<float> sensitivity = GetSensitivity();
    if (sensitivity.valid && sensitivity.value != 0.0f) {
        DragDelta.Emit(d, TruncateToInt(static_cast<float>(TravelFromReference(point)) * sensitivity.value));
        return true;
    }
    SetPositionFromPoint({point.x - g, point.y + g});
    m_dragStart = m_position;
    m_dragReference = point;
    return true;
}

bool Slider::OnLeftMouseUp(Point, int)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return true;
    frame->ReleaseMouseCapture();
    m_grabOffset = {};
    m_pressState = Idle;
    KillRepeatTimer();
    m_dragStart = {};
    GestureEnded.Emit();
    Released.Emit();
    Invalidate();
    return true;
}

void Slider::OnTimer(unsigned)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return;
    bool page = false;
    const bool waiting = m_pressState == PageWaiting || m_pressState == ButtonWaiting;
    // The one-shot delay ends by itself once this returns.
    if (waiting)
        m_repeatTimerActive = false;
    switch (m_pressState) {
    case PageWaiting:
        StartRepeatTimer(kRepeatInterval, false);
        m_pressState = PageRepeating;
        page = true;
        break;
    case ButtonWaiting:
        StartRepeatTimer(kRepeatInterval, false);
        m_pressState = ButtonRepeating;
        break;
    case PageRepeating:
        page = true;
        break;
    case ButtonRepeating:
        break;
    default:
        return;
    }
    const Point pointer = FrameToLocal(frame->GetCursorPosition());
    const int q = PositionFromPoint(pointer, false);
    const bool increase = q > static_cast<long long>(m_position);
    if (page)
        PageStep.Emit(increase, q, true);
    else
        ButtonStep.Emit(increase, q, true);
}

void Slider::SwitchRepeatToDrag()
{
    if (m_pressState < PageWaiting || m_pressState > ButtonRepeating)
        return;
    KillRepeatTimer();
    m_pressState = Dragging;
    m_grabOffset = 0;
}

bool Slider::OnLeftMouseDoubleClick(Point point, int modifiers)
{
    if (IgnoresShiftClicks() && Native::PlatformSupport::IsShiftKeyDown())
        return false;
    if (!m_doubleClickHandling)
        return OnLeftMouseDown(point, modifiers);
    if (CurrentReadoutRect().Contains(point)) {
        BeginReadoutEdit();
        return true;
    }
    if (GetDecrementButtonRect().Contains(point) || GetIncrementButtonRect().Contains(point))
        return OnLeftMouseDown(point, modifiers);
    DoubleClicked.Emit();
    return true;
}

bool Slider::OnRightMouseDown(Point point, int)
{
    RightPressed.Emit();
    if (m_rightPressJumps && GetHitRect().Contains(point)) {
        SetPositionFromPoint(point);
        return true;
    }
    return false;
}

// Keys.

bool Slider::OnKeyDown(int key, int modifiers, bool repeat)
{
    if (std::find(m_ignoredKeys.begin(), m_ignoredKeys.end(), static_cast<unsigned int>(key)) != m_ignoredKeys.end())
        return false;
    const bool alt = Native::PlatformSupport::IsAltKeyDown();
    if (!(modifiers & (ControlModifier | ShiftModifier | kNoStepBit)) && !alt &&
        (key == Native::kKeypadEnterKey || key == kF2)) {
        if (CurrentReadoutRect().IsEmpty())
            ReadoutEditRequested.Emit();
        else
            BeginReadoutEdit();
        m_keyStepActive = true;
        return true;
    }
    unsigned int steps = 1;
    if ((modifiers & ShiftModifier) && !alt)
        ++steps;
    if (modifiers & ControlModifier)
        --steps;
    bool increase = false;
    checked_value<unsigned int> count(steps);
    switch (key) {
    case 33:
        increase = true;
        count = steps + 1;
        break;
    case 34:
        count = steps + 1;
        break;
    case 35:
        increase = !m_homeIsMaximum;
        count = {};
        break;
    case 36:
        increase = m_homeIsMaximum;
        count = {};
        break;
    case 37:
    case 40:
        break;
    case 38:
    case 39:
        increase = true;
        break;
    default:
        return false;
    }
    m_keyStepActive = true;
    KeyStep.Emit(increase, count, repeat);
    return true;
}

bool Slider::OnKeyUp(int, int)
{
    if (!m_keyStepActive)
        return false;
    m_keyStepActive = false;
    KeyStepEnded.Emit();
    return true;
}

} // namespace UI
