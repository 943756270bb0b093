#include "canvas/widgets/SimpleSlider.h"

#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Image.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Text.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace UI {

namespace {

// The centre images are 95 wide; their middle lies between these columns.
constexpr unsigned kCenterLeft = 45;
constexpr unsigned kCenterRight = 48;
constexpr int kThumbInset = 2;

std::shared_ptr<DIBits> LoadImage(const char* path)
{
    return Image::LoadFromEmbeddedResource(XqCore::Private::String(path), 0.0f, true);
}

Rect WholeBitmap(const DIBits& bitmap) { return {0, bitmap.Width() - 1, 0, bitmap.Height() - 1}; }

} // namespace

SimpleSlider::SimpleSlider(Frame* frame, Window* parent, String name, String label)
    : Slider(frame, parent, std::move(name), Horizontal)
{
    m_centerBackgroundImage = LoadImage("UI/png/Slider_Center_Background.png");
    m_centerOverlayImage = LoadImage("UI/png/Slider_Center_Overlay.png");
    m_trackLeftImage = LoadImage("UI/png/ScrollBar_TrackLeft.png");
    m_trackRightImage = LoadImage("UI/png/ScrollBar_TrackRight.png");
    m_trackFillImage = LoadImage("UI/png/ScrollBar_TrackHFill.png");
    m_thumbLeftImage = LoadImage("UI/png/ScrollBar_ThumbLeft.png");
    m_thumbRightImage = LoadImage("UI/png/ScrollBar_ThumbRight.png");
    m_thumbFillImage = LoadImage("UI/png/ScrollBar_ThumbHFill.png");

    if (!label.IsEmpty()) {
        m_label = new Text(frame, GetParent(), String("%1 Label").Arg(GetName()), label);
        m_label->SetDeleteWithParent(false);
    }
    m_readoutText = new Text(frame, GetParent(), String("%1 Readout").Arg(GetName()), String());
    m_readoutText->SetDeleteWithParent(false);
    m_autoReadout = true;
    m_readoutText->SetEnabled(true);
    const Trackable& self = *this;
    m_readoutText->LeftButtonDown.Connect(self, [this] { BeginReadoutEdit(); });

    if (m_useCenterImages && m_centerBackgroundImage) {
        SetFixedSize(m_centerBackgroundImage->Width(), m_centerBackgroundImage->Height());
    } else if (m_trackLeftImage) {
        SetGeometry(GetRect().left, GetRect().top, 100, Height());
        SetFixedHeight(m_trackLeftImage->Height());
    }

    UserPositionChanged.Connect(self, [this](unsigned int position) { OnUserPositionChanged(position); });
    ReadoutTextEntered.Connect(self, [this](const String& text) { OnReadoutTextEntered(text); });
    UpdateReadout();
    OnResized();
}

SimpleSlider::~SimpleSlider()
{
    m_units = String();
    delete m_readoutText;
    m_readoutText = nullptr;
    delete m_label;
    m_label = nullptr;
    m_thumbFillImage.reset();
    m_thumbRightImage.reset();
    m_thumbLeftImage.reset();
    m_trackFillImage.reset();
    m_trackRightImage.reset();
    m_trackLeftImage.reset();
    m_centerOverlayImage.reset();
    m_centerBackgroundImage.reset();
}

void SimpleSlider::SetRange(const value_range<float>& range)
{
    m_range = range;
    if (m_range.min > m_value)
        m_value = m_range.min;
    else if (m_value > m_range.max)
        m_value = m_range.max;
    UpdatePositionFromValue();
}

void SimpleSlider::SetValue(float value)
{
    if (value == m_value)
        return;
    m_value = value;
    UpdatePositionFromValue();
    if (m_autoReadout)
        UpdateReadout();
}

SimpleSlider::String SimpleSlider::GetReadoutText() const
{
    return m_readoutText ? m_readoutText->GetText() : String();
}

void SimpleSlider::SetReadoutText(const String& text)
{
    if (!m_readoutText)
        return;
    m_readoutText->SetText(text);
    m_autoReadout = false;
}

void SimpleSlider::SetReadoutUnits(const String& units)
{
    m_units = units;
    if (m_autoReadout)
        UpdateReadout();
}

void SimpleSlider::SetReadoutPrecision(const checked_value<int>& precision)
{
    m_precision = precision;
    if (m_autoReadout)
        UpdateReadout();
}

void SimpleSlider::SetReadoutScale(float scale)
{
    m_displayScale = scale;
    if (m_autoReadout)
        UpdateReadout();
}

void SimpleSlider::SetShowPlusSign(bool show)
{
    m_showPlusSign = show;
    if (m_autoReadout)
        UpdateReadout();
}

void SimpleSlider::UpdatePositionFromValue()
{
    const unsigned int n = GetRange();
    float p = m_range.min == m_range.max
                  ? 0.0f
                  : (m_value - m_range.min) / (m_range.max - m_range.min) * static_cast<float>(n);
    // Clamped before the conversion, so that a value far outside the range (or not a number)
    // lands on an end instead of overflowing the integer.
    if (!(p >= 0.0f))
        p = 0.0f;
    else if (p > static_cast<float>(n))
        p = static_cast<float>(n);
    SetPosition(static_cast<unsigned int>(p + 0.5f));
}

void SimpleSlider::OnUserPositionChanged(unsigned int position)
{
    const unsigned int n = GetRange();
    m_value = n != 0 ? static_cast<float>(position) / static_cast<float>(n) * (m_range.max - m_range.min) + m_range.min
                     : m_range.min;
    ValueChanged.Emit(m_value);
    if (m_autoReadout)
        UpdateReadout();
}

void SimpleSlider::OnReadoutTextEntered(const String& text)
{
    // Typed text is outside input: read in double so that a finite number beyond the float range
    // is clamped like any other, and refused when it is not a finite number.
    const checked_value<double> typed = text.ToDouble();
    if (!typed.valid || !std::isfinite(typed.value))
        return;
    double number = typed.value;
    if (number < m_range.min)
        number = m_range.min;
    else if (number > m_range.max)
        number = m_range.max;
    if (!(std::fabs(number) <= FLT_MAX))
        return;
    const float value = static_cast<float>(number);
    if (value != m_value) {
        m_value = value;
        UpdatePositionFromValue();
        if (m_autoReadout)
            UpdateReadout();
    }
    ValueChanged.Emit(value);
}

bool SimpleSlider::OnLeftMouseDown(Point point, int modifiers)
{
    if (Native::PlatformSupport::IsAltKeyDown() && m_defaultValue.valid) {
        if (m_value != m_defaultValue.value) {
            m_value = m_defaultValue.value;
            UpdatePositionFromValue();
            if (m_autoReadout)
                UpdateReadout();
        }
        ValueChanged.Emit(m_value);
        return true;
    }
    return Slider::OnLeftMouseDown(point, modifiers);
}

void SimpleSlider::UpdateReadout()
{
    if (!m_readoutText)
        return;
    const int digits = m_precision.valid && m_precision.value >= 0 ? m_precision.value : 1;
    const float shown = m_value * m_displayScale;
    String number = String("%1").Arg(String::NumberDouble(static_cast<double>(shown), checked_value<int>(digits)));
    if (shown <= m_range.min && m_showMinusInfAtMinimum)
        number = String("-Inf");
    else if (number == String("-0"))
        number = String("0");
    const bool plus = m_showPlusSign && shown > 0.0f && !(number == String("0"));
    m_readoutText->SetText(String("%1%2%3").Arg(String(plus ? "+" : "")).Arg(number).Arg(m_units));
}

void SimpleSlider::OnResized()
{
    const Rect s = GetRect();
    const int height = s.bottom - s.top + 1;
    if (m_label)
        m_label->SetGeometry(s.left - m_label->Width() - 4, s.top + (height - m_label->Height()) / 2,
                             m_label->Width(), m_label->Height());
    if (m_readoutText)
        m_readoutText->SetGeometry(s.right + 5, s.top + (height - m_readoutText->Height()) / 2,
                                   m_readoutText->Width(), m_readoutText->Height());
    Slider::OnResized();
}

void SimpleSlider::OnEnabledChanged(bool enabled)
{
    // The companions dim with the slider but keep their own enabled state.
    const std::uint8_t factor = enabled ? 255 : 180;
    SetSubtreeAlpha(factor);
    if (m_label)
        m_label->SetSubtreeAlpha(factor);
    if (m_readoutText)
        m_readoutText->SetSubtreeAlpha(factor);
}

void SimpleSlider::Draw(DrawContext& dc)
{
    if (m_useCenterImages)
        DrawCenterImages(dc);
    else
        DrawTrackImages(dc);
}

void SimpleSlider::DrawCenterImages(DrawContext& dc)
{
    const std::uint8_t alpha = GetEffectiveAlpha();
    if (m_centerBackgroundImage)
        dc.DrawBitmap(*m_centerBackgroundImage, {0, Width() - 1, 0, Height() - 1}, {0, 0}, alpha);
    if (!m_centerOverlayImage)
        return;
    const unsigned int p = GetPosition();
    const int bottom = m_centerOverlayImage->Height() - 1;
    const int column = static_cast<int>(p);
    if (m_fillFromCenter == 0) {
        if (p > 0)
            dc.DrawBitmap(*m_centerOverlayImage, {0, column - 1, 0, bottom}, {0, 0}, alpha);
    } else if (p <= kCenterLeft) {
        dc.DrawBitmap(*m_centerOverlayImage, {column, static_cast<int>(kCenterLeft), 0, bottom}, {column, 0}, alpha);
    } else if (p >= kCenterRight) {
        dc.DrawBitmap(*m_centerOverlayImage, {static_cast<int>(kCenterRight), column, 0, bottom},
                      {static_cast<int>(kCenterRight), 0}, alpha);
    }
}

void SimpleSlider::DrawTrackImages(DrawContext& dc)
{
    const std::uint8_t alpha = GetEffectiveAlpha();
    const int w = Width(), h = Height();
    if (m_trackLeftImage)
        dc.DrawBitmap(*m_trackLeftImage, WholeBitmap(*m_trackLeftImage), {0, 0}, alpha);
    if (m_trackFillImage) {
        const int from = m_trackLeftImage ? m_trackLeftImage->Width() : 0;
        const int to = w - (m_trackRightImage ? m_trackRightImage->Width() : 0) - 1;
        for (int x = from; x <= to; ++x)
            dc.DrawBitmap(*m_trackFillImage, WholeBitmap(*m_trackFillImage), {x, 0}, alpha);
    }
    if (m_trackRightImage)
        dc.DrawBitmap(*m_trackRightImage, WholeBitmap(*m_trackRightImage),
                      {w - m_trackRightImage->Width(), h - m_trackRightImage->Height()}, alpha);

    // The fill bar spans the track; the clip shows its part left of the position.
    const Rect saved = dc.GetClipRect();
    const Point offset = dc.GetOffset();
    const int p = static_cast<int>(std::min<unsigned int>(GetPosition(), static_cast<unsigned int>(w)));
    Rect clip{std::max(saved.left, offset.x), std::min(saved.right, offset.x + p - 1), std::max(saved.top, offset.y),
              std::min(saved.bottom, offset.y + h - 1)};
    if (clip.right < clip.left)
        clip.right = clip.left - 1;
    if (clip.bottom < clip.top)
        clip.bottom = clip.top - 1;
    dc.SetClipRect(clip);
    const std::uint8_t barAlpha = static_cast<std::uint8_t>(std::min(alpha + 30, 255));
    if (m_thumbLeftImage)
        dc.DrawBitmap(*m_thumbLeftImage, WholeBitmap(*m_thumbLeftImage), {0, kThumbInset}, barAlpha);
    if (m_thumbFillImage) {
        const int from = m_thumbLeftImage ? m_thumbLeftImage->Width() : 0;
        const int to = w - (m_thumbRightImage ? m_thumbRightImage->Width() : 0) - 1;
        for (int x = from; x <= to; ++x)
            dc.DrawBitmap(*m_thumbFillImage, WholeBitmap(*m_thumbFillImage), {x, kThumbInset}, barAlpha);
    }
    if (m_thumbRightImage)
        dc.DrawBitmap(*m_thumbRightImage, WholeBitmap(*m_thumbRightImage),
                      {w - m_thumbRightImage->Width(), h - kThumbInset - m_thumbRightImage->Height()}, barAlpha);
    dc.SetClipRect(saved);
}

} // namespace UI
