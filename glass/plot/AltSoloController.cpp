/*
 * Turns four value-tree parameters into one solo band that views can watch, edit and plot. Create
 * looks the parameters up and builds the controller once all four are present; the constructor
 * then caches their values and subscribes to their change signals. The cache serves to drop
 * repeats and to decide whether DisplayChanged follows, while getters and filter builders go to
 * the parameters. Setters do not touch the cache: a new value comes back through the parameter's
 * own signal.
 */
#include "glass/plot/AltSoloController.h"

#include "controller/KeyValueCoding.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/filters/IIRDesign.h"

#include <cmath>
#include <cstdio>

namespace Glass {
namespace {

const char* const kFreqName = "Alt Solo Freq";
const char* const kGainName = "Alt Solo Gain";
const char* const kQName = "Alt Solo Q";
const char* const kActiveName = "Alt Solo Active";

AltSoloController::Options LookUp(const ::Controller::KeyValueCoding& node)
{
    using ::Controller::GetParam;
    AltSoloController::Options o;
    o.freq = GetParam<::Controller::FloatParam>(node, XqCore::Private::String(kFreqName));
    o.gain = GetParam<::Controller::FloatParam>(node, XqCore::Private::String(kGainName));
    o.q = GetParam<::Controller::FloatParam>(node, XqCore::Private::String(kQName));
    o.active = GetParam<::Controller::BoolParam>(node, XqCore::Private::String(kActiveName));
    return o;
}

} // namespace

// The initialisers dereference all four pointers at once. The caches read through the members
// freq, gain, q and active, so those must stay declared before the m_ fields in the class.
AltSoloController::AltSoloController(Options&& options)
    : freq(options.freq), gain(options.gain), q(options.q), active(options.active), m_freq(freq->GetValue()),
      m_gain(gain->GetValue()), m_q(q->GetValue()), m_active(active->GetValue())
{
    freq->GetValueChangedSignal().Connect(*this, [this](const float& v) { floatChanged(m_freq, v); });
    gain->GetValueChangedSignal().Connect(*this, [this](const float& v) { floatChanged(m_gain, v); });
    q->GetValueChangedSignal().Connect(*this, [this](const float& v) { floatChanged(m_q, v); });
    active->GetValueChangedSignal().Connect(*this, [this](const bool& v) { activeChanged(v); });
}

AltSoloController::AltSoloController(const ::Controller::KeyValueCoding& node) : AltSoloController(LookUp(node)) {}

std::shared_ptr<AltSoloController> AltSoloController::Create(const ::Controller::KeyValueCoding& node)
{
    Options o = LookUp(node);
    // Names the first gap in the order frequency, gain, Q, active: with gain and Q both absent,
    // just gain is reported.
    const char* missing = !o.freq ? kFreqName : !o.gain ? kGainName : !o.q ? kQName : !o.active ? kActiveName : nullptr;
    if (missing) {
        std::fprintf(stderr, "Alternative solo not shown: parameter \"%s\" not found\n", missing);
        return {};
    }
    return std::make_shared<AltSoloController>(std::move(o));
}

void AltSoloController::floatChanged(float& cached, float value)
{
    // A NaN never equals the cache, so it always counts as a change.
    if (value == cached)
        return;
    // Stored before the signals go out, so a slot that leads back here with the same value stops
    // at the comparison.
    cached = value;
    ParamsChanged.Emit();
    if (m_active)
        DisplayChanged.Emit();
}

void AltSoloController::activeChanged(bool value)
{
    if (value == m_active)
        return;
    m_active = value;
    // Emitted for switching off as well as on, since a view must also learn when to hide the band.
    DisplayChanged.Emit();
}

DSP::FilterResponse::Filter AltSoloController::MakeActiveBandFilter(const DSP::IIRDesign& design) const
{
    if (!active->GetValue())
        return {};
    return MakeBandFilterAlways(design);
}

DSP::FilterResponse::Filter AltSoloController::MakeBandFilterAlways(const DSP::IIRDesign& design) const
{
    DSP::BiquadCoefficients c;
    DSP::DesignBandPassBiquad(c, static_cast<float>(design.GetSampleRate()), freq->GetValue(),
                              q->GetValue());
    const float g = gain->GetValue();
    // Decibels to linear gain: 0.115129255 is ln(10)/20, so -20 dB gives about 0.1 and +6 dB about
    // 2. Below -400 dB the factor is exactly 0.
    const float factor = g < -400.0f ? 0.0f : std::exp(g * 0.115129255f);
    DSP::FilterResponse::Filter filter;
    // Scaling just the numerator changes the level and leaves the poles, and so the band's shape,
    // alone.
    filter.sections = {c.b0 * factor, c.b1 * factor, c.b2 * factor, c.a0, c.a1, c.a2};
    return filter;
}

// Range parameters clamp every value set into their range (and keep their value for a
// non-finite one), so the setters hand the value on as it is.
bool AltSoloController::IsActive() const { return active->GetValue(); }
void AltSoloController::SetActive(bool on) { active->SetValue(on); }
float AltSoloController::GetFrequency() const { return freq->GetValue(); }
void AltSoloController::SetFrequency(float hz) { freq->SetValue(hz); }
float AltSoloController::GetGain() const { return gain->GetValue(); }
void AltSoloController::SetGain(float dB) { gain->SetValue(dB); }
float AltSoloController::GetQ() const { return q->GetValue(); }
void AltSoloController::SetQ(float value) { q->SetValue(value); }

} // namespace Glass
