/*
 * Maps values to pixels and back through scales it does not own, and evaluates filters on a grid
 * with one frequency per pixel of the frequency scale. Changes reported by the scales are passed
 * on through Changed; those of the frequency scale also mark the grid stale once the calculator
 * exists. The grid is not rebuilt at that moment: the next ComputeFilterResponse calls
 * ensureFilterResponse, which rebuilds it if needed, and then evaluates the curve on it. GetGrid
 * therefore gives the frequencies of the last rebuild and is empty before the first.
 */
#include "glass/plot/SpectrumViewServices.h"

#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MagScale.h"
#include "dsp/filters/IIRDesign.h"

#include <algorithm>
#include <cmath>

namespace Glass {

namespace {

// A scale that is not owned: answers null once the scale has gone.
template <class S> class ScaleRef {
public:
    ScaleRef() = default;
    explicit ScaleRef(S* scale) : m_scale(scale)
    {
        if (scale)
            m_token = scale->GetToken();
    }
    // The token expires with the scale, so the address of a destroyed scale is not handed out.
    S* get() const { return m_scale && !m_token.expired() ? m_scale : nullptr; }
    // Compares with the live pointer, so a new scale that happens to reuse the address of a
    // destroyed one does not count as the same. Null matches both an unset and a destroyed scale.
    bool Is(const S* scale) const { return scale == get(); }

private:
    S* m_scale = nullptr;
    std::weak_ptr<void> m_token;
};

DSP::FilterResponse::OptionalArray Array(const std::optional<std::span<float>>& span)
{
    if (!span)
        return {};
    return {span->data(), static_cast<std::uint32_t>(span->size()), true};
}

} // namespace

struct SpectrumViewServices::Impl {
    ScaleRef<UI::FreqScale> freqScale;
    ScaleRef<UI::MagScale> magScale;
    ScaleRef<UI::MagScale> phaseScale;
    ScaleRef<UI::MagScale> delayScale;
    Connection phaseConnection;
    Connection delayConnection;
    float sampleRate = 0.0f;
    float firLatency = 0.0f;
    // The constructor presets this while the grid is still empty, so equality with the scale's
    // extent alone does not mean that the grid is built; dirty decides that.
    int gridSize = 0;
    std::unique_ptr<DSP::FilterResponse> calculator;
    std::unique_ptr<DSP::IIRDesign> iirDesign;
    bool dirty = true;
    std::vector<float> grid;
};

SpectrumViewServices::SpectrumViewServices(UI::FreqScale* freqScale, UI::MagScale* magScale, float sampleRate)
    : m_impl(std::make_unique<Impl>())
{
    Impl& m = *m_impl;
    m.sampleRate = sampleRate;
    m.freqScale = ScaleRef<UI::FreqScale>(freqScale);
    if (freqScale) {
        (void)freqScale->RangeChanged().Connect(*this, [this] { Changed.Emit(); });
        (void)freqScale->ScaleTypeChanged().Connect(*this, [this] { Changed.Emit(); });
        m.gridSize = freqScale->GetPixelExtent();
    }
    m.magScale = ScaleRef<UI::MagScale>(magScale);
    if (magScale)
        (void)magScale->RangeChanged().Connect(*this, [this] { Changed.Emit(); });
}

SpectrumViewServices::~SpectrumViewServices() = default;

namespace {

void Replace(SpectrumViewServices& services, ScaleRef<UI::MagScale>& stored, Connection& connection,
             UI::MagScale* scale)
{
    // The live scale set again keeps its connection. Null after the stored scale was destroyed
    // also ends here.
    if (stored.Is(scale))
        return;
    // The old scale is cut off before the new one is stored, so a replaced scale that lives on no
    // longer raises Changed.
    connection.Disconnect();
    connection = Connection();
    stored = ScaleRef<UI::MagScale>(scale);
    if (scale)
        connection = scale->RangeChanged().Connect(services, [&services] { services.Changed.Emit(); });
}

} // namespace

void SpectrumViewServices::SetPhaseScale(UI::MagScale* scale)
{
    Replace(*this, m_impl->phaseScale, m_impl->phaseConnection, scale);
}

void SpectrumViewServices::SetDelayScale(UI::MagScale* scale)
{
    Replace(*this, m_impl->delayScale, m_impl->delayConnection, scale);
}

UI::FreqScale* SpectrumViewServices::GetFreqScale() const { return m_impl->freqScale.get(); }
UI::MagScale* SpectrumViewServices::GetMagScale() const { return m_impl->magScale.get(); }
UI::MagScale* SpectrumViewServices::GetPhaseScale() const { return m_impl->phaseScale.get(); }
UI::MagScale* SpectrumViewServices::GetDelayScale() const { return m_impl->delayScale.get(); }
float SpectrumViewServices::GetSampleRate() const { return m_impl->sampleRate; }
const std::vector<float>& SpectrumViewServices::GetGrid() const { return m_impl->grid; }

void SpectrumViewServices::SetFIRLatency(float samples)
{
    // Stored in every case, because the calculator may not exist yet; ensureFilterResponse hands
    // the value over on creation. The grid does not depend on it, so dirty is left alone.
    m_impl->firLatency = samples;
    if (m_impl->calculator)
        m_impl->calculator->SetFIRLatency(samples);
}

float SpectrumViewServices::GetFIRLatency() const { return m_impl->firLatency; }

float SpectrumViewServices::FreqToPixel(float hz) const
{
    const UI::FreqScale* s = GetFreqScale();
    return s ? static_cast<float>(s->HzToLocalPixelInt(hz, false).first) : 0.0f;
}

float SpectrumViewServices::PixelToFreq(float pixel) const
{
    const UI::FreqScale* s = GetFreqScale();
    return s ? static_cast<float>(s->LocalPixelToHz(pixel, false)) : 0.0f;
}

float SpectrumViewServices::MagToPixel(float dB) const
{
    const UI::MagScale* s = GetMagScale();
    return s ? static_cast<float>(s->PositionOfValue(dB, false)) : 0.0f;
}

float SpectrumViewServices::PixelToMag(float pixel) const
{
    const UI::MagScale* s = GetMagScale();
    return s ? static_cast<float>(s->ValueAtPosition(pixel, false)) : 0.0f;
}

float SpectrumViewServices::PhaseToPixel(float phase) const
{
    const UI::MagScale* s = GetPhaseScale();
    return s ? static_cast<float>(s->PositionOfValue(phase, true)) : 0.0f;
}

float SpectrumViewServices::PixelToPhase(float pixel) const
{
    const UI::MagScale* s = GetPhaseScale();
    return s ? static_cast<float>(s->ValueAtPosition(pixel, true)) : 0.0f;
}

float SpectrumViewServices::DelayToPixel(float seconds) const
{
    const UI::MagScale* s = GetDelayScale();
    // The scale counts in milliseconds, so 0.002 s is looked up as 2.0.
    return s ? static_cast<float>(s->PositionOfValue(static_cast<double>(seconds) * 1000.0, true)) : 0.0f;
}

float SpectrumViewServices::PixelToDelay(float pixel) const
{
    const UI::MagScale* s = GetDelayScale();
    return s ? static_cast<float>(s->ValueAtPosition(pixel, true)) : 0.0f;
}

DSP::IIRDesign* SpectrumViewServices::GetIIRDesign()
{
    // Built on demand and kept, so later calls return the same pointer. This object owns the
    // design, and the pointer must not outlive it.
    if (!m_impl->iirDesign)
        m_impl->iirDesign = std::make_unique<DSP::IIRDesign>(m_impl->sampleRate);
    return m_impl->iirDesign.get();
}

void SpectrumViewServices::ensureFilterResponse()
{
    Impl& m = *m_impl;
    UI::FreqScale* scale = GetFreqScale();
    // Entered once, which also keeps the two connections below from being added again on each
    // call.
    if (!m.calculator) {
        m.calculator = DSP::FilterResponse::Create(m.sampleRate);
        m.calculator->SetFIRLatency(m.firLatency);
        if (scale) {
            (void)scale->RangeChanged().Connect(*this, [this] { m_impl->dirty = true; });
            (void)scale->ScaleTypeChanged().Connect(*this, [this] { m_impl->dirty = true; });
        }
        m.dirty = true;
    }
    // Without a live scale the length is 0, so the loop below does not touch the null pointer and
    // the grid ends up empty. A negative extent counts as 0 too.
    const int length = scale ? std::max(scale->GetPixelExtent(), 0) : 0;
    // A resize is found by comparing extents here, so it need not arrive as a signal.
    if (length != m.gridSize) {
        m.gridSize = length;
        m.dirty = true;
    }
    if (!m.dirty)
        return;
    m.grid.clear();
    m.grid.reserve(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        m.grid.push_back(static_cast<float>(scale->LocalPixelToHz(i, false)));
    m.calculator->SetFrequencies(m.grid);
    m.dirty = false;
}

void SpectrumViewServices::ComputeFilterResponse(const DSP::FilterResponse::Filter& filter, std::vector<float>& curve,
                                                 const ResponseOutputs* outputs, float peakFrequency)
{
    ensureFilterResponse();
    Impl& m = *m_impl;
    DSP::FilterResponse::Outputs arrays;
    if (outputs)
        arrays = {Array(outputs->phase), Array(outputs->phaseDelay), Array(outputs->groupDelay)};
    m.calculator->Evaluate(filter, curve, outputs ? &arrays : nullptr);

    // Written as a negated test so that a NaN peak, like zero or a negative one, leaves the curve
    // as evaluated.
    if (!(peakFrequency > 0.0f) || m.grid.empty())
        return;
    // The binary search relies on ascending grid frequencies. A peak at or below the first gives
    // begin and one above the last gives end; neither has a neighbour on both sides. Otherwise n
    // is the first point not below the peak.
    const auto at = std::lower_bound(m.grid.begin(), m.grid.end(), peakFrequency);
    if (at == m.grid.begin() || at == m.grid.end())
        return;
    const std::size_t n = static_cast<std::size_t>(at - m.grid.begin());
    // A separate calculator for the single frequency leaves the shared one set to the pixel grid.
    DSP::FilterResponse exact(m.sampleRate);
    exact.SetFrequencies({peakFrequency});
    std::vector<float> value;
    exact.Evaluate(filter, value);
    const float g = value[0];
    const float below = curve[n - 1], above = curve[n];
    // Only a value beyond both neighbours is a peak or dip that the pixels miss. With neighbours
    // at 990 and 1010 Hz and a peak at 995 Hz, the distances are 5 and 15, so the lower point
    // takes g; at 1000 Hz they tie and the upper one does.
    if ((g > below && g > above) || (g < below && g < above)) {
        if (m.grid[n] - peakFrequency > peakFrequency - m.grid[n - 1])
            curve[n - 1] = g;
        else
            curve[n] = g;
    }
}

} // namespace Glass
