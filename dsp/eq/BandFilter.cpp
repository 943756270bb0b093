/*
 * Runs one equalizer band either through a static cascade with fixed coefficients or through a
 * filter whose parameter and gain may change with each frame. The dynamic side holds a separate
 * state for each group of shapes, and the current shape decides which one Process uses.
 * MapShapeParameter rewrites Q values for that shape. ApplyRequestedShape switches shapes, and the
 * hand-over methods copy filter memory between the static and dynamic sides, so that a switch need
 * not start from silence.
 */
#include "dsp/eq/BandFilter.h"

#include "dsp/eq/detail/Decibels.h"

#include <algorithm>
#include <cmath>

namespace DSP::Shared::DynamicEQ {
namespace {

const double kSqrtHalf = std::sqrt(0.5);

// Two overloads, because the filter states hold their samples in vectors with different
// allocators.
double* Data(std::vector<double>& v)
{
    return v.data();
}
double* Data(std::vector<double, XqPlatform::Vector::AlignedAllocator<double>>& v)
{
    return v.data();
}

} // namespace

double QToBandwidth(double q)
{
    // The logarithm is asinh(x) written out. A Q of 1 gives x = 0.5 and about 1.39 octaves; q must
    // not be 0.
    const double x = 1.0 / (2.0 * q);
    return 2.0 / std::log(2.0) * std::log(x + std::sqrt(x * x + 1.0));
}

double BandwidthToQ(double octaves)
{
    // Inverse of QToBandwidth: one octave gives a Q of about 1.414. A width of 0 would divide by
    // zero.
    return 1.0 / (2.0 * std::sinh(std::log(2.0) / 2.0 * octaves));
}

float ShelfQ(float q, float s)
{
    // With q at 1 or above, the first term vanishes and the result is about 0.707 for any nonzero
    // s. With q = 0.5 and s = 1 it is 1 / sqrt(2 + 2) = 0.5. Replacing s by 1/s gives the same
    // result, so a boost and the matching cut get the same Q.
    const float c = std::clamp(q, 0.1f, 1.0f);
    return 1.0f / std::sqrt((1.0f / (s * s) + s * s) * (1.0f / c - 1.0f) + 2.0f);
}

// Shapes that act on the low side, and the high-pass, share 2; their mirror images share 3. The
// bells, the shapes not named here and invalid numbers give 0.
std::int32_t DetectionFilterOfShape(std::int32_t shape)
{
    switch (shape) {
    case kBandShelf:
        return 1;
    case kBaxandallBass:
    case kLowShelf:
    case kHighPass:
    case kVintageLowShelf:
    case kResonantLowShelf:
        return 2;
    case kBaxandallTreble:
    case kHighShelf:
    case kLowPass:
    case kVintageHighShelf:
    case kResonantHighShelf:
        return 3;
    default:
        return 0;
    }
}

BandFilter::BandFilter(double sampleRate, std::uint32_t channels, float gainLow, float gainHigh)
    : m_sampleRate(sampleRate), m_nyquist(static_cast<float>(sampleRate) / 2.0f), m_gainLow(gainLow),
      m_gainHigh(gainHigh), m_channels(channels), m_bell(sampleRate, channels),
      m_proportional(sampleRate, channels), m_bandShelf(sampleRate, channels),
      m_baxandallBass(static_cast<float>(sampleRate), static_cast<int>(channels)),
      m_baxandallTreble(static_cast<float>(sampleRate), static_cast<int>(channels)),
      m_highShelf(sampleRate, channels), m_lowShelf(sampleRate, channels), m_highPass(sampleRate, channels),
      m_lowPass(sampleRate, channels),
      m_vintageLow(static_cast<float>(sampleRate), static_cast<int>(channels)),
      m_vintageHigh(static_cast<float>(sampleRate), static_cast<int>(channels)),
      m_static(SVFIIRFilter::Create(static_cast<float>(sampleRate), static_cast<int>(channels), nullptr, 6)),
      m_handOver(static_cast<int>(channels))
{
}

// Written by hand because m_static is held through a pointer: the copy gets its own cascade built
// from the other's, so the two filters do not share memory. The other's m_static must not be null.
BandFilter::BandFilter(const BandFilter& other)
    : isStatic(other.isStatic), requestedShape(other.requestedShape), shape(other.shape),
      m_sampleRate(other.m_sampleRate), m_nyquist(other.m_nyquist), m_gainLow(other.m_gainLow),
      m_gainHigh(other.m_gainHigh), m_channels(other.m_channels), m_bell(other.m_bell),
      m_proportional(other.m_proportional), m_bandShelf(other.m_bandShelf),
      m_baxandallBass(other.m_baxandallBass), m_baxandallTreble(other.m_baxandallTreble),
      m_highShelf(other.m_highShelf), m_lowShelf(other.m_lowShelf), m_highPass(other.m_highPass),
      m_lowPass(other.m_lowPass), m_vintageLow(other.m_vintageLow), m_vintageHigh(other.m_vintageHigh),
      m_static(std::make_unique<SVFIIRFilter>(*other.m_static)), m_handOver(other.m_handOver)
{
}

// Converts in place for the current shape, not the requested one, so a pending shape change has to
// be applied first. Run it once on fresh Q values; a second pass would convert the converted
// numbers again.
void BandFilter::MapShapeParameter(float* q, const float* gain, std::uint32_t frames) const
{
    // A null gain means a factor of 1 for every frame.
    auto g = [&](std::uint32_t i) { return gain ? gain[i] : 1.0f; };
    switch (shape) {
    case kBandShelf:
        // Same formula as QToBandwidth, in single precision with ln 2 written out.
        for (std::uint32_t i = 0; i < frames; ++i)
            q[i] = 2.0f / 0.6931472f * std::asinh(1.0f / (2.0f * q[i]));
        break;
    case kBaxandallBass:
    case kBaxandallTreble:
        // The incoming Q is not used for these shapes; the squared gain replaces it.
        for (std::uint32_t i = 0; i < frames; ++i)
            q[i] = g(i) * g(i);
        break;
    case kHighShelf:
    case kLowShelf:
        for (std::uint32_t i = 0; i < frames; ++i)
            q[i] = ShelfQ(q[i], g(i));
        break;
    case kHighPass:
    case kLowPass:
        // Here too the Q is overwritten: a gain of 1 gives 0.7071, and a gain of 2 gives four
        // times that.
        for (std::uint32_t i = 0; i < frames; ++i)
            q[i] = g(i) * g(i) * 0.70710677f;
        break;
    case kVintageBell:
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float p = g(i) * g(i);
            const float d = EqualizerDetail::AmplitudeToDB(p);
            // Narrows cuts and leaves boosts alone. At -9 dB the Q is multiplied by 3; between -1
            // and 0 dB the root is below 1, so the maximum keeps Q as it is.
            if (d < 0.0f)
                q[i] = q[i] * std::max(1.0f, std::sqrt(-d));
        }
        break;
    case kVintageLowShelf:
    case kVintageHighShelf:
        // Maps a Q of 0.1 to 0 and a Q of 40 to 1, without clamping values outside.
        for (std::uint32_t i = 0; i < frames; ++i)
            q[i] = (q[i] - 0.1f) / 39.9f;
        break;
    case kResonantLowShelf:
    case kResonantHighShelf:
        // The same mapping stretched to 0.2 to 2.5; a Q of 20.05 gives 1.35.
        for (std::uint32_t i = 0; i < frames; ++i)
            q[i] = (q[i] - 0.1f) / 39.9f * 2.3f + 0.2f;
        break;
    default:
        break;
    }
}

void BandFilter::Process(std::uint32_t frames, const float* input, float* output, float f, const float* p,
                         const float* gain)
{
    // The static path works from its loaded coefficients and ignores f, p and gain.
    if (isStatic) {
        m_static->Process(input, output, frames);
        return;
    }
    // An invalid shape returns without writing to output.
    if (shape < 0 || shape >= kNumShapes)
        return;
    // Stays just below half the sample rate, where the tangent used for tuning grows without
    // bound. At 48000 the limit is 23760.
    const float fc = std::min(0.99f * m_nyquist, f);
    const std::uint32_t C = m_channels;
    auto g = [&](std::uint32_t i) { return gain ? gain[i] : 1.0f; };
    // Samples are interleaved: frame 3, channel 1 of a stereo block is index 7. Each input sample
    // is read before its output is written, so this loop also works when both pointers are the
    // same.
    auto perSample = [&](auto&& step) {
        for (std::uint32_t i = 0; i < frames; ++i)
            for (std::uint32_t c = 0; c < C; ++c) {
                const std::size_t k = static_cast<std::size_t>(i) * C + c;
                output[k] = static_cast<float>(step(static_cast<int>(c), static_cast<double>(input[k]), i));
            }
    };
    switch (shape) {
    case kPeaking:
    case kVintageBell:
        ProcessBell(frames, input, output, fc, m_bell, p, gain);
        break;
    case kProportionalQ:
        ProcessProportionalQ(frames, input, output, fc, m_proportional, p, gain);
        break;
    case kBandShelf:
        ProcessBandShelf(frames, input, output, fc, kSqrtHalf, m_bandShelf, p, gain);
        break;
    case kBaxandallBass:
        perSample([&](int c, double x, std::uint32_t i) {
            return DSP::DynamicBand::AnalogShelfKernel(m_baxandallBass, c, x, fc, p[i], m_gainLow,
                                                       m_gainHigh);
        });
        break;
    case kBaxandallTreble:
        perSample([&](int c, double x, std::uint32_t i) {
            return DSP::DynamicBand::FirstOrderShelfKernel(m_baxandallTreble, c, x, fc, p[i]);
        });
        break;
    case kHighShelf:
    case kResonantHighShelf:
        ProcessHighShelf(frames, input, output, fc, m_highShelf, p, gain);
        break;
    case kLowShelf:
    case kResonantLowShelf:
        ProcessLowShelf(frames, input, output, fc, m_lowShelf, p, gain);
        break;
    case kHighPass:
        // The frequency is fixed for the block, so the tangent is computed once and not per frame.
        ProcessHighPass(frames, input, output, FastTan(fc * m_highPass.radiansPerHertz), m_highPass, p);
        break;
    case kLowPass:
        ProcessLowPass(frames, input, output, FastTan(fc * m_lowPass.radiansPerHertz), m_lowPass, p);
        break;
    case kVintageLowShelf:
        perSample([&](int c, double x, std::uint32_t i) {
            return DSP::DynamicBand::CircuitBandKernel(m_vintageLow, c, x, fc, g(i), p[i]);
        });
        break;
    case kVintageHighShelf:
        perSample([&](int c, double x, std::uint32_t i) {
            return DSP::DynamicBand::ScaledCircuitBandKernel(m_vintageHigh, c, x, fc, g(i), p[i]);
        });
        break;
    default:
        break;
    }
}

// Offers the section type, state and tuning value of the shapes built on a plain state-variable
// section. In static mode and for the remaining shapes it returns false and leaves all three
// outputs untouched. The state pointer refers to a member of this object, so it must not outlive
// it.
bool BandFilter::GetSvfSection(float f, SvfSection& section, SvfState*& state, double& g)
{
    if (isStatic)
        return false;
    // The same limit as in Process, so both tune the filter alike.
    const float fc = std::min(0.99f * m_nyquist, f);
    switch (shape) {
    case kPeaking:
    case kVintageBell:
        section = SvfSection::kBell;
        state = &m_bell;
        break;
    case kProportionalQ:
        section = SvfSection::kProportionalQ;
        state = &m_proportional;
        break;
    case kHighShelf:
    case kResonantHighShelf:
        section = SvfSection::kHighShelf;
        state = &m_highShelf;
        break;
    case kLowShelf:
    case kResonantLowShelf:
        section = SvfSection::kLowShelf;
        state = &m_lowShelf;
        break;
    case kHighPass:
        section = SvfSection::kHighPass;
        state = &m_highPass;
        break;
    case kLowPass:
        section = SvfSection::kLowPass;
        state = &m_lowPass;
        break;
    default:
        return false;
    }
    g = FastTan(static_cast<double>(fc) * state->radiansPerHertz);
    return true;
}

bool BandFilter::HasStatePair(std::int32_t s)
{
    // Must agree with GetStatePair, which returns an empty pair for the two shapes excluded here.
    // If this were true for a shape without a pair, ApplyRequestedShape would neither copy nor
    // reset its state.
    return s >= 0 && s < kNumShapes && s != kBandShelf && s != kBaxandallTreble;
}

// The pointers lead into the live state vectors and are not copies, so writing through them
// changes the filter. Shapes grouped under one return share the same memory.
StatePair BandFilter::GetStatePair(std::int32_t s)
{
    switch (s) {
    case kPeaking:
    case kVintageBell:
        return {Data(m_bell.s1), Data(m_bell.s2)};
    case kProportionalQ:
        return {Data(m_proportional.s1), Data(m_proportional.s2)};
    case kBaxandallBass:
        return {Data(m_baxandallBass.state.s1), Data(m_baxandallBass.state.s2)};
    case kHighShelf:
    case kResonantHighShelf:
        return {Data(m_highShelf.s1), Data(m_highShelf.s2)};
    case kLowShelf:
    case kResonantLowShelf:
        return {Data(m_lowShelf.s1), Data(m_lowShelf.s2)};
    case kHighPass:
        return {Data(m_highPass.s1), Data(m_highPass.s2)};
    case kLowPass:
        return {Data(m_lowPass.s1), Data(m_lowPass.s2)};
    case kVintageLowShelf:
        return {Data(m_vintageLow.state.s1), Data(m_vintageLow.state.s2)};
    case kVintageHighShelf:
        return {Data(m_vintageHigh.state.s1), Data(m_vintageHigh.state.s2)};
    default:
        return {};
    }
}

void BandFilter::SetStatePair(std::int32_t s, const StatePair& pair)
{
    const StatePair to = GetStatePair(s);
    // Does nothing if either side has no pair. Equal pointers mean that both shapes share one
    // state, as kPeaking and kVintageBell do, so there is nothing to move.
    if (!to.first || !pair.first || to.first == pair.first)
        return;
    std::copy(pair.first, pair.first + m_channels, to.first);
    std::copy(pair.second, pair.second + m_channels, to.second);
}

void BandFilter::ResetShapeState(std::int32_t s)
{
    switch (s) {
    case kPeaking:
    case kVintageBell:
        m_bell.Reset();
        break;
    case kProportionalQ:
        m_proportional.Reset();
        break;
    case kBandShelf:
        m_bandShelf.Reset();
        break;
    case kBaxandallBass:
        m_baxandallBass.Reset();
        break;
    case kBaxandallTreble:
        m_baxandallTreble.Reset();
        break;
    case kHighShelf:
    case kResonantHighShelf:
        m_highShelf.Reset();
        break;
    case kLowShelf:
    case kResonantLowShelf:
        m_lowShelf.Reset();
        break;
    case kHighPass:
        m_highPass.Reset();
        break;
    case kLowPass:
        m_lowPass.Reset();
        break;
    case kVintageLowShelf:
        m_vintageLow.Reset();
        break;
    case kVintageHighShelf:
        m_vintageHigh.Reset();
        break;
    default:
        break;
    }
}

bool BandFilter::ApplyRequestedShape()
{
    if (requestedShape == shape)
        return false;
    const std::int32_t old = shape;
    shape = requestedShape;
    // When both shapes have a pair, the new one continues from the old one's memory. Otherwise the
    // new state is cleared, as it may still hold samples from its last use.
    if (HasStatePair(old) && HasStatePair(shape))
        SetStatePair(shape, GetStatePair(old));
    else
        ResetShapeState(shape);
    return true;
}

void BandFilter::Reset()
{
    m_static->Reset();
    // Clears the current shape's state but not the others; ApplyRequestedShape overwrites or
    // clears those on entry.
    ResetShapeState(shape);
}

void BandFilter::LoadStaticCoefficients(const double* coefficients, std::uint32_t sections)
{
    m_static->SetCoefficients(coefficients, sections);
}

void BandFilter::HandOverToStatic()
{
    // Only the first static section receives the memory. A shape without a pair has nothing to
    // pass on, so the whole cascade starts cleared.
    const StatePair pair = GetStatePair(shape);
    if (!pair.first) {
        m_static->Reset();
        return;
    }
    std::copy(pair.first, pair.first + m_channels, m_handOver.s1.begin());
    std::copy(pair.second, pair.second + m_channels, m_handOver.s2.begin());
    m_static->SetFirstSectionState(m_handOver);
}

void BandFilter::HandOverToDynamic()
{
    const StatePair pair = GetStatePair(shape);
    if (!pair.first) {
        ResetShapeState(shape);
        return;
    }
    const SVFIIRFilter::ChannelState& from = m_static->GetFirstSectionState();
    // Guards the copies below, which read m_channels values from each vector; if either is too
    // short, the dynamic state starts cleared.
    if (from.s1.size() < m_channels || from.s2.size() < m_channels) {
        ResetShapeState(shape);
        return;
    }
    std::copy(from.s1.begin(), from.s1.begin() + m_channels, pair.first);
    std::copy(from.s2.begin(), from.s2.begin() + m_channels, pair.second);
}

void BandFilter::SetSaturation(bool enable, float amount, float asymmetry)
{
    // Affects the static cascade and not the dynamic filters. An amount of 0.8 with an asymmetry
    // of 0.25 passes 0.6 and 0.8; an asymmetry above 1 would turn the first negative, so it is
    // held at 0. Disabling passes 0 for both.
    if (enable)
        m_static->SetSaturation(std::max((1.0f - asymmetry) * amount, 0.0f), std::max(amount, 0.0f));
    else
        m_static->SetSaturation(0.0, 0.0);
}

} // namespace DSP::Shared::DynamicEQ
