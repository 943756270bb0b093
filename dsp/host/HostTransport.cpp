/*
 * Answers transport questions from a copied musical context. One copy stays as given and the other
 * moves on with each sub-block; the getters read the moving one and turn unusable values into
 * absent results. The expected order is SetContext, then AdvanceSubBlock after each sub-block,
 * then EndHostBlock, which puts the given values back.
 */
#include "dsp/host/HostTransport.h"

#include <cmath>

namespace DSP {

namespace {

template <typename T> using Optional = XqCore::Private::checked_value<T>;

Optional<double> FiniteIf(bool present, double value)
{
    if (!present || !std::isfinite(value))
        return {};
    return value;
}

// Floats saturate instead of overflowing to infinity.
Optional<float> ToFloat(Optional<double> value)
{
    if (!value.valid)
        return {};
    // The largest finite float, so a finite double such as 1e300 is held at this limit before the
    // cast.
    constexpr double kMax = 3.4028234663852886e38;
    return static_cast<float>(std::fmax(-kMax, std::fmin(kMax, value.value)));
}

} // namespace

void HostTransport::SetContext(const HookMusicalContext* context)
{
    m_hasContext = context != nullptr;
    // Without a context the record is reset, so nothing from the previous call lingers. The
    // running frame count is left alone and goes on across calls.
    m_given = context ? *context : HookMusicalContext{};
    m_subBlock = m_given;
}

void HostTransport::EndHostBlock()
{
    m_subBlock = m_given;
    m_blockOffset = 0;
}

// Of the context's fields only the sample position moves; tempo, beat and loop values stay as
// given for the whole host block. A position of 1000 reads 1256 after 256 frames, and the frame
// count grows by 256 even without a context.
void HostTransport::AdvanceSubBlock(std::uint32_t frames)
{
    if (m_hasContext && m_subBlock.samplePositionValid != 0)
        m_subBlock.samplePosition += frames;
    m_framesBefore += frames;
    m_blockOffset = 0;
}

std::int64_t HostTransport::GetProcessingPosition() const
{
    return m_framesBefore + m_blockOffset;
}

std::int32_t HostTransport::GetPlaybackState() const
{
    const HookMusicalContext* c = Current();
    if (!c || c->playbackState < 1 || c->playbackState > 4)
        return 0;
    return c->playbackState;
}

Optional<std::int32_t> HostTransport::GetPlaying() const
{
    const std::int32_t state = GetPlaybackState();
    if (state == 0)
        return {};
    return (state == 2 || state == 3) ? 1 : 0;
}

Optional<std::int64_t> HostTransport::GetSamplePosition() const
{
    const HookMusicalContext* c = Current();
    if (!c)
        return {};
    const Optional<double> position = FiniteIf(c->samplePositionValid != 0, c->samplePosition);
    // Outside +-2^62 the integer (plus any offset) would not fit.
    if (!position.valid || std::fabs(position.value) >= 4.611686018427388e18)
        return {};
    // Rounding comes before the offset is added: a start of 1000.5 with offset 64 gives 1001 + 64
    // = 1065.
    return static_cast<std::int64_t>(std::llround(position.value)) + m_blockOffset;
}

Optional<double> HostTransport::GetTempo() const
{
    const HookMusicalContext* c = Current();
    // Written as a negated comparison so that NaN is rejected along with zero and negative tempos;
    // infinity passes it and needs the second test.
    if (!c || !(c->tempo > 0) || !std::isfinite(c->tempo))
        return {};
    return c->tempo;
}

void HostTransport::GetLoopInfo(Optional<bool>& active, Optional<float>& start, Optional<float>& end) const
{
    const HookMusicalContext* c = Current();
    // Cleared before the early return, so a caller's old values do not survive a missing context.
    active = {};
    start = {};
    end = {};
    if (!c)
        return;
    if (c->loopActiveValid != 0)
        active = c->loopActive != 0;
    start = ToFloat(FiniteIf(c->loopStartValid != 0, c->loopStart));
    end = ToFloat(FiniteIf(c->loopEndValid != 0, c->loopEnd));
}

void HostTransport::GetTimeSignature(Optional<std::int32_t>& numerator,
                                     Optional<std::int32_t>& denominator) const
{
    const HookMusicalContext* c = Current();
    numerator = {};
    denominator = {};
    // Both parts are set or neither is, so a caller does not get half a signature.
    if (!c || c->timeSigNumerator == 0 || c->timeSigDenominator <= 0)
        return;
    numerator = c->timeSigNumerator;
    denominator = c->timeSigDenominator;
}

Optional<std::int64_t> HostTransport::GetCurrentBeat() const
{
    const HookMusicalContext* c = Current();
    if (!c || c->currentBeatValid == 0)
        return {};
    return c->currentBeat;
}

Optional<double> HostTransport::GetMusicalPosition() const
{
    const HookMusicalContext* c = Current();
    return c ? FiniteIf(c->musicalPositionValid != 0, c->musicalPosition) : Optional<double>{};
}

Optional<double> HostTransport::GetBarStartPosition() const
{
    const HookMusicalContext* c = Current();
    return c ? FiniteIf(c->barStartPositionValid != 0, c->barStartPosition) : Optional<double>{};
}

Optional<double> HostTransport::GetSamplesToNextBeat() const
{
    const HookMusicalContext* c = Current();
    if (!c)
        return {};
    // A value marked valid but not finite gives an absent result here; it does not fall through to
    // the computation.
    if (c->samplesToNextBeatValid != 0)
        return FiniteIf(true, c->samplesToNextBeat);
    const Optional<std::int64_t> position = GetSamplePosition();
    const Optional<double> tempo = GetTempo();
    // Without a tempo or a rate there is no beat length to measure against.
    if (!position.valid || !tempo.valid || !(m_sampleRate > 0) || !std::isfinite(m_sampleRate))
        return {};
    // At tempo 120 and 48000 Hz a beat is 60 / 120 * 48000 = 24000 samples. Position 30000 lies
    // 6000 into a beat, so 18000 remain; position 48000 is exactly on a beat and gives 0.
    const double samplesPerBeat = 60.0 / tempo.value * static_cast<double>(m_sampleRate);
    const double r = std::fmod(static_cast<double>(position.value), samplesPerBeat);
    if (r == 0)
        return 0.0;
    return samplesPerBeat - r;
}

Optional<std::int64_t> HostTransport::GetMeasureDownBeat() const
{
    const HookMusicalContext* c = Current();
    if (!c || c->measureDownBeatValid == 0)
        return {};
    return c->measureDownBeat;
}

} // namespace DSP
