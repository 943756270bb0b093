#include "canvas/widgets/audio/MagTicksView.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "canvas/widgets/audio/MagScale.h"
#include "controller/MirrorLog.h"
#include "controller/Properties/PropertySerializer.h"

namespace UI {

namespace {

enum ScaleType : int { Decibel = 0, Db90Inf = 1, Db120Inf = 2, Linear = 3, MirrorLog = 4 };

const char* const kScaleTypeNames[] = {"Decibel", "90 dB + Inf.", "120 dB + Inf.", "Linear", "Mirror Log"};

const char* const kOrientation = "Orientation";
const char* const kTickScaleType = "Tick Scale Type";
const char* const kRange = "Range";
const char* const kDisabledAlpha = "Disabled Alpha";

value_range<float> ToValueRange(std::pair<float, float> r)
{
    return {r.first, r.second};
}

} // namespace

MagTicksView::MagTicksView(Frame* frame, Window* parent, const String& name, std::vector<float> tickValues)
    : Window(frame, parent, name), m_scale(std::make_shared<MagScale>(String("Mag Scale"))),
      m_tickValues(std::move(tickValues))
{
    const value_range<float> initial = m_tickValues.empty()
                                           ? ToValueRange(m_scale->GetLimits())
                                           : value_range<float>{m_tickValues.front(), m_tickValues.back()};
    m_scale->SetLimits(initial);
    m_scale->SetRange({initial.min, initial.max}, false, true);

    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    if (canvas) {
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        if (!serializer.IsTypeRegistered(kOrientation))
            serializer.RegisterNamedEnumType<Orientation>(kOrientation, OrientationNames());
        if (!serializer.IsTypeRegistered(kTickScaleType))
            serializer.RegisterNamedEnumType<ScaleType>(kTickScaleType, kScaleTypeNames);
    }
    const Trackable& self = *this;
    AddProperty<Orientation>(String(kOrientation), String(kOrientation), Vertical);
    GetPropertyChangedSignal(String(kOrientation)).Connect(self, [this] {
        m_orientation = PropertyHolder::GetValue<Orientation>(String(kOrientation)).ValueOr(Horizontal);
        UpdateTickPositions();
    });
    AddProperty<ScaleType>(String(kTickScaleType), String(kTickScaleType), Decibel);
    GetPropertyChangedSignal(String(kTickScaleType)).Connect(self, [this] {
        const int type = PropertyHolder::GetValue<ScaleType>(String(kTickScaleType))
                             .ValueOr(static_cast<ScaleType>(m_scale->GetScaleType()));
        // Mirror Log places ticks itself over the scale's limits; the scale keeps its type.
        if (type >= Decibel && type <= Linear)
            m_scale->SetScaleType(type);
        UpdateTickPositions();
    });
    AddProperty<value_range<float>>(String(kRange), String("Float Range"), ToValueRange(m_scale->GetLimits()));
    GetPropertyChangedSignal(String(kRange)).Connect(self, [this] {
        const value_range<float> r =
            PropertyHolder::GetValue<value_range<float>>(String(kRange)).ValueOr(ToValueRange(m_scale->GetLimits()));
        m_scale->SetLimits(r);
        m_scale->SetRange({r.min, r.max}, false, true);
        UpdateTickPositions();
    });
    AddProperty<unsigned int>(String(kDisabledAlpha), String("UInt"), 100u);
    GetPropertyChangedSignal(String(kDisabledAlpha)).Connect(self, [this] {
        m_disabledAlpha = PropertyHolder::GetValue<unsigned int>(String(kDisabledAlpha)).ValueOr(0u);
        Invalidate();
    });
}

MagTicksView::~MagTicksView() = default;

void MagTicksView::UpdateTickPositions()
{
    m_tickOffsets.clear();
    const bool mirror = PropertyHolder::GetValue<ScaleType>(String(kTickScaleType)).ValueOr(Decibel) == MirrorLog;
    const int length = m_scale->GetPixelExtent();
    const auto [bottom, top] = m_scale->GetRange();
    for (const float v : m_tickValues) {
        int p = 0;
        if (mirror) {
            p = MirrorLogValueToPixel(v, {0, length - 1}, {bottom, top});
            if (m_orientation == Vertical)
                p = length - 1 - p;
        } else {
            p = static_cast<int>(static_cast<float>(m_scale->PositionOfValue(v, true)));
        }
        m_tickOffsets.push_back(p);
    }
    Invalidate();
}

void MagTicksView::OnResized()
{
    m_scale->SetPixelExtent(m_orientation == Vertical ? Height() : Width());
    UpdateTickPositions();
}

void MagTicksView::Draw(DrawContext& dc)
{
    const std::uint32_t colour = GetColor();
    const auto alpha = static_cast<std::uint8_t>(IsEnabled() ? GetOwnAlpha() : (m_disabledAlpha & 0xFFu));
    for (const int a : m_tickOffsets) {
        if (m_orientation == Vertical)
            dc.DrawLine({0, a}, {Width(), a}, colour, false, alpha, 1.0f);
        else
            dc.DrawLine({a, 0}, {a, Height()}, colour, false, alpha, 1.0f);
    }
}

} // namespace UI
