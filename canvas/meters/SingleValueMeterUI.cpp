/*
 * Turns single-value results into a dot position on a horizontal track and paints the track, the
 * target band and the dot through DrawSingleValueTrack. onResults takes the newest value, smooths
 * it if configured, maps it with ValueToPosition and asks for a redraw when the dot's whole pixel
 * changes; Draw then uses the stored m_indicatorX. The band runs through the same mapping, so band
 * and dot share one range, direction and curve. Changes of the frequency scale, the bound
 * crossover parameters and the line colour also request a redraw.
 */
#include "canvas/meters/SingleValueMeterUI.h"

#include "canvas/core/Frame.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "controller/BoolParam.h"
#include "controller/FloatParam.h"

#include <algorithm>

namespace UI {

// Preset with a target band of 3 to 10 on a scale of -1 to 14. The default range provider yields
// nothing, so TargetBandPixels uses targetRange. freqScale may be null.
SingleValueMeterUI::Config SingleValueMeterUI::CrestFactorConfig(FreqScale* freqScale)
{
    Config config;
    config.resultName = String("Crest Factor");
    config.displayRange = {-1.0f, 14.0f};
    config.targetRange = {3.0f, 10.0f};
    config.bandCentreColor = 0x5C656B;
    config.bandEdgeColor = 0x343F47;
    config.bandLineColor = 0x7F8E98;
    config.invertDirection = true;
    config.showTargetRange = true;
    config.smoothValues = false;
    config.perceptualCurve = false;
    config.freqScale = freqScale;
    return config;
}

// The MeterUI base is given config, not m_config, because bases are constructed before members.
SingleValueMeterUI::SingleValueMeterUI(Frame* frame, Window* parent, String name, const Config& config)
    : Window(frame, parent, std::move(name)), MeterUI<DSP::Meter::SingleValueResult>(this, config.resultName),
      m_config(config)
{
    if (m_config.freqScale != nullptr)
        m_config.freqScale->Changed().Connect(*this, [this] { Invalidate(); });

    AddProperty(String("Crossover Enable Controller"), String("KeyPath"), String());
    AddProperty(String("Crossover Frequency Controller"), String("KeyPath"), String());
    AddProperty<std::uint32_t>(String("Within Range Color"), String("Color"), 0xFF22CC22u);
    AddProperty<std::uint32_t>(String("Above Range Color"), String("Color"), 0xFFFF8A22u);
    AddProperty<std::uint32_t>(String("Below Range Color"), String("Color"), 0xFFCCCC22u);
    AddProperty<std::uint32_t>(String("Line Color"), String("Color"), 0x00FAFAFAu);

    auto on = [this](const char* property, auto handler) {
        GetPropertyChangedSignal(String(property)).Connect(*this, handler);
    };
    on("Crossover Enable Controller",
       [this] { bindParam("Crossover Enable Controller", m_crossoverEnableParam, m_crossoverEnableConnection); });
    on("Crossover Frequency Controller", [this] {
        bindParam("Crossover Frequency Controller", m_crossoverFrequencyParam, m_crossoverFrequencyConnection);
    });
    // The colours are kept for whoever reads them; the picture does not use them.
    auto colour = [this](const char* property) {
        return GetValue<std::uint32_t>(String(property)).ValueOr(0u);
    };
    on("Within Range Color", [this, colour] { m_withinRangeColor = colour("Within Range Color"); });
    on("Above Range Color", [this, colour] { m_aboveRangeColor = colour("Above Range Color"); });
    on("Below Range Color", [this, colour] { m_belowRangeColor = colour("Below Range Color"); });
    on("Line Color", [this, colour] {
        m_lineColor = colour("Line Color");
        Invalidate();
    });
}

// The connected handlers capture this, so they are cut before the members and the Window base are
// torn down.
SingleValueMeterUI::~SingleValueMeterUI()
{
    m_crossoverEnableConnection.Disconnect();
    m_crossoverFrequencyConnection.Disconnect();
}

// Attaches the parameter named by a key-path property. An empty path, a missing frame or an object
// of another type returns early and keeps the earlier parameter and its connection.
template <class P> void SingleValueMeterUI::bindParam(const char* property, P*& param, Connection& connection)
{
    const String path = GetValue<String>(String(property)).ValueOr(String());
    if (path.IsEmpty() || GetFrame() == nullptr)
        return;
    P* found = GetFrame()->LookupKeyPath(path.View()).template GetAs<P>();
    if (found == nullptr)
        return;
    param = found;
    // The old parameter is disconnected before the handle is overwritten, so it no longer redraws
    // this window. The handler takes const auto& because it ignores the value and serves both
    // parameter types.
    connection.Disconnect();
    connection = found->GetValueChangedSignal().Connect(*this, [this](const auto&) { Invalidate(); });
}

float SingleValueMeterUI::ValueToPosition(float value) const
{
    return SingleValueTrackPosition(value, m_config.displayRange, m_config.invertDirection, m_config.perceptualCurve,
                                    Width());
}

void SingleValueMeterUI::onResults(const Batch& batch, Channel)
{
    if (batch.empty())
        return;
    float v = batch.back()->fValue;
    // The first result is taken as it is, since there is nothing to blend with. After that, a
    // stored 10 followed by a 0 gives 0.993 * 10 = 9.93. The weight applies per delivery, so the
    // settling time depends on how often results arrive.
    if (m_config.smoothValues && m_smoothedValue)
        v = (1.0f - kSmoothingWeight) * *m_smoothedValue + kSmoothingWeight * v;
    m_smoothedValue = v;
    // The dot stands at the whole pixel nearest its position: a result that leaves it there
    // changes nothing shown, and the track is not drawn again for it.
    const float x = ValueToPosition(v);
    const bool moved = RoundTrackPosition(x) != RoundTrackPosition(m_indicatorX);
    // Stored even without a redraw, so that GetIndicatorX follows the newest result.
    m_indicatorX = x;
    if (moved)
        Invalidate();
}

std::pair<int, int> SingleValueMeterUI::TargetBandPixels() const
{
    // A configured bound at 41.7 becomes pixel 42 here, whereas a provided one is cut to 41. An
    // inverted direction can put the minimum to the right of the maximum, hence the sorting on
    // return.
    int a = RoundTrackPosition(ValueToPosition(m_config.targetRange.min));
    int b = RoundTrackPosition(ValueToPosition(m_config.targetRange.max));
    // An empty function draws the configured range rather than failing while painting.
    if (m_config.targetRangeProvider) {
        if (const std::optional<value_range<float>> provided = m_config.targetRangeProvider()) {
            a = static_cast<int>(ValueToPosition(provided->min));
            b = static_cast<int>(ValueToPosition(provided->max));
        }
    }
    return {std::min(a, b), std::max(a, b)};
}

void SingleValueMeterUI::Draw(DrawContext& dc)
{
    // Stays empty when the band is switched off, which tells the drawing function to leave it out.
    std::optional<std::pair<int, int>> band;
    if (m_config.showTargetRange)
        band = TargetBandPixels();
    DrawSingleValueTrack(dc, GetLocalRect(), band,
                         {m_config.bandCentreColor, m_config.bandEdgeColor, m_config.bandLineColor}, m_indicatorX,
                         ExtendedSingleValueMeterUI::kActiveDotColor);
    // Runs after the track, so anything the base draws lands on top of it.
    Window::Draw(dc);
}

} // namespace UI
