/*
 * Turns planar audio into loudness values. Process cuts a view into chunks of whole hops;
 * ProcessChunk filters a chunk into the scratch area, feeds the squares to two running sums per
 * channel and, once per hop, smooths the window means, weights them into one momentary and one
 * short-term value and files both in histograms. UpdateGatedValues, run every sixteenth hop or
 * when a caller asks, derives the range and, in gated mode, the integrated value from those
 * histograms. All of it lives in State, which Create sizes and Reset clears; the readers return
 * what the last hop or gating walk left there.
 */
#include "dsp/blocks/LoudnessEngine.h"

#include "dsp/blocks/AmpToDB.h"
#include "dsp/blocks/DataTailT.h"
#include "dsp/blocks/FilterDesign.h"
#include "dsp/blocks/RunningHann.h"
#include "dsp/blocks/RunningSum.h"
#include "dsp/fft/IIRFilter.h"
#include "dsp/fft/IPP.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace DSP {
namespace {

// Bins are 0.025 dB wide: -23 dB falls in bin (-23 + 70) * 40 = 1880, and with 4096 bins the last
// one stands for 4095 / 40 - 70 = 32.375 dB.
constexpr float kBinsPerDecibel = 40.0f;
// Doubles as the absolute gate: AddToHistogram drops levels at or below it, so quiet passages
// never reach the gated values.
constexpr float kHistogramFloor = -70.0f;
// Largest value of the type, so the first std::min with a real bin index replaces it.
constexpr std::uint32_t kNoBottom = ~std::uint32_t{0};
// A count the histograms cannot reach in practice, so the first walk after a reset is not mistaken
// for a repeat.
constexpr std::uint64_t kNotWalked = ~std::uint64_t{0};

// Adds surround and front energies apart, so that the surround weight is applied once, then scales
// the total. Two front channels of 0.01 each give 0.02 * 0.8529 = 0.01706, about -17.7 dB.
template <typename T> T SumEnergies(ChannelConfig layout, const T* values)
{
    const std::uint32_t channels = GetNumChannels(layout);
    T front = 0;
    T surround = 0;
    for (std::uint32_t i = 0; i < channels; ++i) {
        const std::uint32_t speaker = GetChannelSpeaker(layout, i);
        // One channel without a speaker voids the whole sum, not just its own share; ToLUFS then
        // reports the 0 as -400.
        if (speaker == kSpeakerNone) {
            return 0;
        }
        if (speaker == kSpeakerLFE) {
            continue;
        }
        if (GetSpeakerGroup(speaker) == kGroupSurround) {
            surround += values[i];
        } else {
            front += values[i];
        }
    }
    return (surround * static_cast<T>(1.41f) + front) * static_cast<T>(0.8529037f);
}

std::uint32_t RoundedCount(float product)
{
    // Negative products and NaN fail the comparison below and give 0; converting them to an
    // unsigned type directly would be undefined.
    const float r = std::round(product);
    return r > 0.0f ? static_cast<std::uint32_t>(r) : 0u;
}

// Position of percentile p inside the bins, linear within a bin. Counts sum exactly (far below
// 2^53), so the walk adds integers and stops where the double sum would first pass the threshold.
double Percentile(const std::uint64_t* counts, std::uint32_t n, std::uint64_t total, double p)
{
    const double threshold = p * 0.01 * static_cast<double>(total);
    const auto limit = static_cast<std::uint64_t>(std::floor(threshold));
    std::uint64_t running = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        running += counts[i];
        // For whole numbers, passing the floor is the same as passing the threshold. Counts {4, 6}
        // at p = 95 give threshold 9.5 and limit 9; the second bin takes the sum to 10, so the
        // result is 1 + (9.5 - 4) / 6 = 1.917. An empty bin cannot raise the sum past the limit,
        // so c is not zero here.
        if (running > limit) {
            const double c = static_cast<double>(counts[i]);
            return i + (threshold - (static_cast<double>(running) - c)) / c;
        }
    }
    // Reached when no bin passes the limit, as with p = 100, where the threshold equals the total:
    // the answer is then the last bin.
    return n ? n - 1.0 : 0.0;
}

// First bin that passes the relative gate, set relativeGate dB below the mean energy. The 0.5 is
// there because AmpToDB expects an amplitude and gets an energy. A mean of -20 dB with a gate of
// 10 gives -30 dB, so bin (-30 + 70) * 40 = 1600. The count must not be zero; a gate below the
// histogram floor starts at bin 0.
std::uint32_t GateStart(double energySum, std::uint64_t count, double relativeGate)
{
    const float g = static_cast<float>(AmpToDB(energySum / static_cast<double>(count)) * 0.5 - relativeGate);
    const float start = std::nearbyint((g - kHistogramFloor) * kBinsPerDecibel);
    return start > 0.0f ? static_cast<std::uint32_t>(start) : 0u;
}

} // namespace

float SumChannelEnergies(ChannelConfig layout, const float* values)
{
    return SumEnergies<float>(layout, values);
}

double SumChannelEnergies(ChannelConfig layout, const double* values)
{
    return SumEnergies<double>(layout, values);
}

// Everything the engine keeps between calls. Per-channel vectors have one entry per layout
// channel, and both histograms share their size and scale with binEnergies.
struct LoudnessEngine::State {
    ChannelConfig layout = kConfigNone;
    std::uint32_t channels = 0;
    float samplingRate = 0.0f;
    // Already in dB, unlike the three linear values below, which the loudness readers convert.
    float rangeLow = -400.0f;
    float rangeHigh = -400.0f;
    float momentary = 0.0f;
    float shortTerm = 0.0f;
    float integrated = 0.0f;
    // Hops since the last Reset, short ones included; it drives both the warm-up test and the
    // gating period.
    std::uint64_t hops = 0;
    // The shelf then the high-pass as one cascade, so both run per sample in one pass.
    std::shared_ptr<IIRFilter> kWeighting;
    RunningSums<double> momentarySums;
    RunningSums<double> shortTermSums;
    RunningHanns<double> momentaryHanns;
    RunningHanns<double> shortTermHanns;
    // Smoothed mean squares of the current hop; after the weighting, entry 0 holds the weighted
    // sum instead.
    std::vector<float> channelMomentary;
    std::vector<float> channelShortTerm;
    std::vector<double> lastMomentary; // window sums after the hop's last sample
    std::vector<double> lastShortTerm;
    std::vector<std::uint64_t> momentaryHistogram;
    std::vector<std::uint64_t> shortTermHistogram;
    // One past the highest bin that holds a count (0 when empty): the gating scans stop there.
    std::uint32_t momentaryTop = 0;
    std::uint32_t shortTermTop = 0;
    // The lowest bins counted so far; below them the histograms hold nothing.
    std::uint32_t momentaryBottom = kNoBottom;
    std::uint32_t shortTermBottom = kNoBottom;
    GatingTotals totals;
    std::uint64_t totalSamples = 0;
    // Sum of filtered squares per channel since Reset, kept up only in ungated mode.
    std::vector<double> ungatedEnergy;
    std::uint32_t hop = 128;
    // Receives the filtered samples of one chunk, so no chunk may be longer than maxBlock.
    DataTailT<float> scratch;
    std::vector<float> silence;
    std::vector<const float*> inputs;
    float binsPerDecibel = kBinsPerDecibel;
    float histogramFloor = kHistogramFloor;
    std::vector<float> binEnergies;
    std::uint8_t gated = 1;
    // Must be a power of two minus one, since it is used as a bit mask on the hop count.
    std::uint32_t gatingPeriodMask = 15;
    // The counts the gated values were last computed from. A count grows with every value the
    // histogram takes and only then, so while it stands (silence, below the floor) the walk would
    // give what it gave; a reset forgets them.
    std::uint64_t walkedMomentaryCount = kNotWalked;
    std::uint64_t walkedShortTermCount = kNotWalked;
    std::uint32_t maxBlock = 8192;
};

LoudnessEngine::LoudnessEngine(std::unique_ptr<State> state) : m_state(std::move(state)) {}
// The moves and the destructor are defaulted here because State is complete only in this file, and
// deleting it through the unique_ptr needs the full type. A moved-from engine has no State, so it
// may only be assigned to or destroyed.
LoudnessEngine::LoudnessEngine(LoudnessEngine&&) noexcept = default;
LoudnessEngine& LoudnessEngine::operator=(LoudnessEngine&&) noexcept = default;
LoudnessEngine::~LoudnessEngine() = default;

LoudnessEngine LoudnessEngine::Create(std::uint32_t layout, float samplingRate, Config config)
{
    return Create(static_cast<ChannelConfig>(layout), samplingRate, config);
}

// Fills State in dependency order: the hop comes first because the smoothing lengths are divided
// by it, and the channel count because each buffer and statistic is sized from it.
LoudnessEngine LoudnessEngine::Create(ChannelConfig layout, float samplingRate, Config config)
{
    auto s = std::make_unique<State>();
    s->layout = layout;
    s->channels = GetNumChannels(layout);
    s->samplingRate = samplingRate;
    // A hop of 0 would divide by zero and stall the hop loop; a maxBlock below one hop would make
    // Process work in chunks of 0 frames and never finish.
    s->hop = std::max<std::uint32_t>(config.hop, 1);
    s->maxBlock = std::max(config.maxBlock, s->hop);
    s->gated = config.gated;
    const std::uint32_t channels = s->channels;
    const double fs = samplingRate;

    // High shelf of +4.04 dB at 1490 Hz, slope 0.99.
    BiquadCoefficients shelf;
    // The shelf frequency must lie below half the sampling rate; under 2980 Hz the section keeps
    // its default coefficients.
    if (fs / 2 >= 1490.0) {
        // Here a is 10^(4.04 / 40) and w0 is 2π * 1490 / fs. All terms are divided by a0, which is
        // why shelf.a0 is set to 1.
        const double a = std::pow(10.0, 0.101);
        const double w0 = 9361.94610769759 / fs;
        const double sw = std::sin(w0), cw = std::cos(w0);
        const double k = sw * std::sqrt((a * a + 1) / 0.99 - (a - 1) * (a - 1));
        const double a0 = (a + 1) - (a - 1) * cw + k;
        shelf.b0 = a * ((a + 1) + (a - 1) * cw + k) / a0;
        shelf.b1 = -2 * a * ((a - 1) + (a + 1) * cw) / a0;
        shelf.b2 = a * ((a + 1) + (a - 1) * cw - k) / a0;
        shelf.a0 = 1;
        shelf.a1 = 2 * ((a - 1) - (a + 1) * cw) / a0;
        shelf.a2 = ((a + 1) - (a - 1) * cw - k) / a0;
    }
    BiquadCoefficients highPass;
    DesignHighPassBiquad(highPass, fs, 38.0, 0.5);
    // Two sections of six coefficients each, shelf first, in the order that data() lays them out.
    double sections[12];
    std::copy(shelf.data(), shelf.data() + 6, sections);
    std::copy(highPass.data(), highPass.data() + 6, sections + 6);
    s->kWeighting = std::make_shared<IIRFilter>(0, sections, 2, channels);

    s->channelMomentary.assign(channels, 0.0f);
    s->channelShortTerm.assign(channels, 0.0f);
    s->lastMomentary.assign(channels, 0.0);
    s->lastShortTerm.assign(channels, 0.0);
    // At least one bin, because AddToHistogram computes size() - 1, which would wrap for an empty
    // histogram.
    const std::uint32_t bins = std::max<std::uint32_t>(config.histogramBins, 1);
    s->momentaryHistogram.assign(bins, 0);
    s->shortTermHistogram.assign(bins, 0);
    s->ungatedEnergy.assign(channels, 0.0);
    s->scratch.Setup(static_cast<std::int32_t>(channels), 0, static_cast<std::int32_t>(s->maxBlock), 0, true);
    s->silence.assign(s->maxBlock, 0.0f);
    s->inputs.assign(channels, nullptr);
    s->binEnergies.resize(bins);
    for (std::uint32_t i = 0; i < bins; ++i) {
        const float x = static_cast<float>(i) / kBinsPerDecibel + kHistogramFloor;
        // 0.115129255 is ln(10) / 20, so e is an amplitude and e * e the energy 10^(x / 10). Bin
        // 1880 stands for -23 dB and gets 0.00501.
        const float e = x < -400.0f ? 0.0f : std::exp(x * 0.115129255f);
        s->binEnergies[i] = e * e;
    }

    LoudnessEngine engine(std::move(s));
    // The setters work on m_state, so they have to wait until the engine owns the State.
    engine.SetMomentaryWindow(0.3f);
    engine.SetShortTermWindow(2.0f);
    engine.SetMomentarySmoothing(0.14f);
    engine.SetShortTermSmoothing(1.4f);
    engine.Reset();
    return engine;
}

// At 48 kHz, 0.3 s asks for 14400 samples. The histograms and the hop count stay as they are, so
// the warm-up in ProcessChunk starts afresh only after a Reset.
void LoudnessEngine::SetMomentaryWindow(float seconds)
{
    m_state->momentarySums.Setup(m_state->channels, RoundedCount(seconds * m_state->samplingRate), 0.0,
                                 0.999);
}

void LoudnessEngine::SetShortTermWindow(float seconds)
{
    m_state->shortTermSums.Setup(m_state->channels, RoundedCount(seconds * m_state->samplingRate), 0.0,
                                 0.999);
}

// The Hann window takes one value per hop, so its length is counted in hops, and the 0.5 turns the
// full length into a half length. At 48 kHz with hops of 128, 0.14 s gives 26.25, rounded to 26.
void LoudnessEngine::SetMomentarySmoothing(float seconds)
{
    m_state->momentaryHanns.Setup(
        m_state->channels,
        RoundedCount(0.5f * seconds * m_state->samplingRate / static_cast<float>(m_state->hop)), 0.0);
}

void LoudnessEngine::SetShortTermSmoothing(float seconds)
{
    m_state->shortTermHanns.Setup(
        m_state->channels,
        RoundedCount(0.5f * seconds * m_state->samplingRate / static_cast<float>(m_state->hop)), 0.0);
}

// Returns the measurement to its start but keeps window lengths, bin energies and buffer sizes.
// The per-channel hop values need no clearing, as each hop writes them before they are read.
void LoudnessEngine::Reset()
{
    State& s = *m_state;
    s.rangeLow = s.rangeHigh = -400.0f;
    s.momentary = s.shortTerm = s.integrated = 0.0f;
    s.momentarySums.Reset();
    s.shortTermSums.Reset();
    ResetAll(s.momentaryHanns);
    ResetAll(s.shortTermHanns);
    std::fill(s.momentaryHistogram.begin(), s.momentaryHistogram.end(), 0);
    std::fill(s.shortTermHistogram.begin(), s.shortTermHistogram.end(), 0);
    s.momentaryTop = s.shortTermTop = 0;
    s.momentaryBottom = s.shortTermBottom = kNoBottom;
    s.kWeighting->SetDelayLine(std::span<const double>{});
    s.totals = {};
    // Has to go with the totals: if an old count stayed, a new measurement reaching the same count
    // would skip its walk and keep stale results.
    s.walkedMomentaryCount = s.walkedShortTermCount = kNotWalked;
    s.hops = 0;
    std::fill(s.ungatedEnergy.begin(), s.ungatedEnergy.end(), 0.0);
    s.totalSamples = 0;
}

// Hops restart with each call. A view of 300 frames at hop 128 runs as 128, 128 and 44 frames, and
// the short last one counts as a full hop in the histograms.
void LoudnessEngine::Process(const MultichannelBufferView<const float>& view)
{
    State& s = *m_state;
    // ProcessChunk reads entry 0 of the per-channel arrays, so a layout without channels must not
    // get that far.
    if (view.frames == 0 || s.channels == 0) {
        return;
    }
    // Rounded down to whole hops, so that cutting a long view moves no hop boundary: with maxBlock
    // 8192 and hop 100 a chunk is 8100 frames.
    const std::uint32_t chunk = s.maxBlock / s.hop * s.hop;
    for (std::uint32_t done = 0; done < view.frames;) {
        const std::uint32_t n = std::min(chunk, view.frames - done);
        for (std::uint32_t c = 0; c < s.channels; ++c) {
            const float* p = c < view.ChannelCount() ? view.pointers[c] : nullptr;
            // Silence takes no offset: it holds maxBlock zeros, and a chunk is never longer than
            // that.
            s.inputs[c] = p ? p + done : s.silence.data();
        }
        ProcessChunk(n, s.inputs.data());
        done += n;
    }
}

namespace {

// Negative values become 0 too, while NaN passes through because the comparison fails.
inline float Flush(float v)
{
    return v < 1e-30f ? 0.0f : v;
}

// Divides by the full window length, turning the sum of squares into a mean square, then takes one
// step of the Hann smoother. It must run exactly once per hop and channel, because each call
// advances the smoother.
inline float SmoothHop(float windowSum, float length, RunningHann<double>& hann)
{
    const float mean = Flush(windowSum) / length;
    return Flush(static_cast<float>(hann.Process(static_cast<double>(mean))));
}

// Counts one hop value in its bin and keeps top, bottom, energySum and count in step with the
// histogram. The gating walks rely on all five agreeing.
void AddToHistogram(float value, std::uint64_t hops, std::uint64_t warmUp,
                    std::vector<std::uint64_t>& histogram, std::uint32_t& bottom, std::uint32_t& top,
                    const std::vector<float>& binEnergies, double& energySum, std::uint64_t& count)
{
    const float level = std::abs(value) <= 1e-36f ? -1e35f : 10.0f * std::log10(value);
    // Written as a negated test so that NaN, which log10 yields for negative values, is dropped as
    // well. The hop test keeps out values from windows that are still filling.
    if (!(level > kHistogramFloor) || hops <= warmUp) {
        return;
    }
    float bin = std::nearbyint((level - kHistogramFloor) * kBinsPerDecibel);
    const auto last = static_cast<float>(histogram.size() - 1);
    // Levels above the scale are counted in the last bin, so they are kept but read as that bin's
    // level.
    if (bin > last) {
        bin = last;
    }
    const auto index = static_cast<std::size_t>(bin);
    ++histogram[index];
    top = std::max(top, static_cast<std::uint32_t>(index + 1));
    bottom = std::min(bottom, static_cast<std::uint32_t>(index));
    // Adds the energy of the bin, not of the value, so the sum matches what a walk over the
    // histogram would give.
    energySum += binEnergies[index];
    ++count;
}

} // namespace

// Filters the whole chunk first, then goes through it hop by hop. The caller must pass at least
// one channel and no more than maxBlock frames.
void LoudnessEngine::ProcessChunk(std::uint32_t frames, const float* const* channels)
{
    State& s = *m_state;
    float* const* k = s.scratch.Pointers();
    s.kWeighting->Process(frames, channels, k);

    // Channel 0 speaks for all, since each setter gives every channel the same length. The lengths
    // are read again for each chunk, so a changed window takes effect at once.
    const float momentaryLength = static_cast<float>(s.momentarySums[0].GetLength());
    const float shortTermLength = static_cast<float>(s.shortTermSums[0].GetLength());
    // Hops until the sum window is full, plus half the smoother. With 14400 samples, hop 128 and
    // half length 26 that is 112 + 26 = 138, so hop 139 is the first one counted.
    const std::uint64_t momentaryWarmUp =
        s.momentarySums[0].GetLength() / s.hop + s.momentaryHanns[0].GetHalfLength();
    const std::uint64_t shortTermWarmUp =
        s.shortTermSums[0].GetLength() / s.hop + s.shortTermHanns[0].GetHalfLength();

    double* lastMomentary = s.lastMomentary.data();
    double* lastShortTerm = s.lastShortTerm.data();
    for (std::uint32_t start = 0; start < frames; start += s.hop) {
        const std::uint32_t n = std::min(s.hop, frames - start);
        // Channels in pairs: the four window recursions of a pair run side by side.
        std::uint32_t j = 0;
        for (; j + 1 < s.channels; j += 2) {
            const float* y0 = k[j] + start;
            const float* y1 = k[j + 1] + start;
            RunningSum<double>* const sums[4] = {&s.momentarySums[j], &s.shortTermSums[j],
                                                 &s.momentarySums[j + 1], &s.shortTermSums[j + 1]};
            const float* const inputs[4] = {y0, y0, y1, y1};
            // Results come in the order of sums: momentary then short-term for channel j, then the
            // same for j + 1.
            double last[4];
            RunningSum<double>::AddSquaresTogether(sums, inputs, n, last);
            lastMomentary[j] = last[0];
            lastShortTerm[j] = last[1];
            lastMomentary[j + 1] = last[2];
            lastShortTerm[j + 1] = last[3];
        }
        // An odd channel count leaves one channel over: with five, the pairs are 0-1 and 2-3, and
        // channel 4 runs here.
        if (j < s.channels) {
            const float* y = k[j] + start;
            RunningSum<double>* const sums[2] = {&s.momentarySums[j], &s.shortTermSums[j]};
            const float* const inputs[2] = {y, y};
            double last[2];
            RunningSum<double>::AddSquaresTogether(sums, inputs, n, last);
            lastMomentary[j] = last[0];
            lastShortTerm[j] = last[1];
        }
        for (j = 0; j < s.channels; ++j) {
            const float* y = k[j] + start;
            s.channelMomentary[j] =
                SmoothHop(static_cast<float>(lastMomentary[j]), momentaryLength, s.momentaryHanns[j]);
            s.channelShortTerm[j] =
                SmoothHop(static_cast<float>(lastShortTerm[j]), shortTermLength, s.shortTermHanns[j]);
            // Only the ungated integrated value reads the energy.
            if (!s.gated) {
                // The norm is the root of the sum of squares, so squaring it gives the energy of
                // the hop.
                const double norm = static_cast<double>(IPP::NormL2(n, y));
                double& energy = s.ungatedEnergy[j];
                energy += norm * norm;
                if (energy < 1e-30) {
                    energy = 0.0;
                }
            }
        }
        // Counted before the histogram calls, which compare this hop's own number with the
        // warm-up.
        ++s.hops;
        s.totalSamples += n;
        s.momentary = SumChannelEnergies(s.layout, s.channelMomentary.data());
        // Overwrites channel 0's own value, so it must come after the sum; the next hop writes the
        // entry anew before reading it.
        s.channelMomentary[0] = s.momentary;
        s.shortTerm = SumChannelEnergies(s.layout, s.channelShortTerm.data());
        s.channelShortTerm[0] = s.shortTerm;
        AddToHistogram(s.momentary, s.hops, momentaryWarmUp, s.momentaryHistogram, s.momentaryBottom, s.momentaryTop,
                       s.binEnergies, s.totals.momentaryEnergySum, s.totals.momentaryCount);
        AddToHistogram(s.shortTerm, s.hops, shortTermWarmUp, s.shortTermHistogram, s.shortTermBottom, s.shortTermTop,
                       s.binEnergies, s.totals.shortTermEnergySum, s.totals.shortTermCount);
        // True on every 16th hop, which is every 2048 frames at hop 128. In between, the gated
        // values stay as the last walk left them.
        if ((s.hops & s.gatingPeriodMask) == 0) {
            UpdateGatedValues();
        }
        if (!s.gated && s.totalSamples > 0) {
            s.integrated = static_cast<float>(SumChannelEnergies(s.layout, s.ungatedEnergy.data()) /
                                              static_cast<double>(s.totalSamples));
        }
    }
}

// Brings the integrated value and the range up to date. ProcessChunk calls it on its own schedule;
// a caller that wants the latest hops included calls it before reading.
void LoudnessEngine::UpdateGatedValues()
{
    State& s = *m_state;
    if (!s.gated) {
        if (s.totalSamples > 0) {
            s.integrated = static_cast<float>(SumChannelEnergies(s.layout, s.ungatedEnergy.data()) /
                                              static_cast<double>(s.totalSamples));
        }
    } else if (s.totals.momentaryCount > 0 && s.totals.momentaryCount != s.walkedMomentaryCount) {
        s.walkedMomentaryCount = s.totals.momentaryCount;
        // Example: 100 values at -23 dB and 100 at -40 dB average to -25.9 dB, so the gate is
        // -35.9 dB, bin 1363. Only the -23 dB values pass, and the integrated result is -23 dB.
        const std::uint32_t start = GateStart(s.totals.momentaryEnergySum, s.totals.momentaryCount, 10.0);
        std::uint64_t count = 0;
        double energy = 0.0;
        // Bins below the bottom and above the top hold nothing and add nothing (+0 to a sum that
        // is never negative), so the walk covers only the counted span.
        for (std::uint32_t i = std::max(start, s.momentaryBottom); i < s.momentaryTop; ++i) {
            count += s.momentaryHistogram[i];
            // Counts stay far below 2^63: the signed conversion gives the same float, without the
            // unsigned one's branches.
            const auto bin = static_cast<std::int64_t>(s.momentaryHistogram[i]);
            energy += static_cast<double>(static_cast<float>(bin) * s.binEnergies[i]);
        }
        s.integrated = count == 0 ? 0.0f : static_cast<float>(energy / static_cast<double>(count));
    }
    // The range is gated in both modes, so this part also runs when the integrated value is
    // ungated.
    if (s.totals.shortTermCount > 0 && s.totals.shortTermCount != s.walkedShortTermCount) {
        s.walkedShortTermCount = s.totals.shortTermCount;
        const std::uint32_t start = GateStart(s.totals.shortTermEnergySum, s.totals.shortTermCount, 20.0);
        std::uint64_t total = 0;
        for (std::uint32_t i = std::max(start, s.shortTermBottom); i < s.shortTermTop; ++i) {
            total += s.shortTermHistogram[i];
        }
        if (total > 0) {
            // Bins between start and the bottom are empty, so total is right for this span too. A
            // total above 0 proves that start lies below the top, so n cannot wrap.
            const std::uint64_t* counts = s.shortTermHistogram.data() + start;
            // The percentile walk ends inside the counted bins, so stopping at the top changes nothing.
            const std::uint32_t n = s.shortTermTop - start;
            // Percentile counts from start, so start is added back before the change to dB:
            // position 680 with start 1200 is bin 1880, or -23 dB.
            s.rangeLow = static_cast<float>((Percentile(counts, n, total, 10.0) + start) / kBinsPerDecibel +
                                            kHistogramFloor);
            s.rangeHigh = static_cast<float>((Percentile(counts, n, total, 95.0) + start) / kBinsPerDecibel +
                                             kHistogramFloor);
        } else {
            s.rangeLow = s.rangeHigh = -400.0f;
        }
    }
}

namespace {
// The root makes an amplitude of the mean square for AmpToDB. The cut-off joins up with the scale,
// as 1e-40 is itself -400 dB; zero and negative values land there too.
float ToLUFS(float value)
{
    return value < 1e-40f ? -400.0f : AmpToDB(std::sqrt(value));
}
} // namespace

float LoudnessEngine::GetMomentaryLoudness() const
{
    return ToLUFS(m_state->momentary);
}
float LoudnessEngine::GetShortTermLoudness() const
{
    return ToLUFS(m_state->shortTerm);
}
float LoudnessEngine::GetIntegratedLoudness() const
{
    return ToLUFS(m_state->integrated);
}
// The 10th percentile of the gated short-term levels, already in dB. The loudness range is the
// high end minus this.
float LoudnessEngine::GetRangeLow() const
{
    return m_state->rangeLow;
}
float LoudnessEngine::GetRangeHigh() const
{
    return m_state->rangeHigh;
}
// Linear value of the last hop; it can be nonzero during warm-up, when the histogram does not yet
// take it.
float LoudnessEngine::GetMomentaryValue() const
{
    return m_state->momentary;
}
float LoudnessEngine::GetShortTermValue() const
{
    return m_state->shortTerm;
}
float LoudnessEngine::GetIntegratedValue() const
{
    return m_state->integrated;
}
// Points into the engine's own storage, which Create sizes and nothing resizes. It changes with
// later Process and Reset calls and goes with the State.
const std::uint64_t* LoudnessEngine::GetMomentaryHistogram() const
{
    return m_state->momentaryHistogram.data();
}
const std::uint64_t* LoudnessEngine::GetShortTermHistogram() const
{
    return m_state->shortTermHistogram.data();
}
std::uint32_t LoudnessEngine::GetHistogramBins() const
{
    return static_cast<std::uint32_t>(m_state->momentaryHistogram.size());
}
LoudnessEngine::GatingTotals LoudnessEngine::GetGatingTotals() const
{
    return m_state->totals;
}
float LoudnessEngine::GetBinsPerDecibel() const
{
    return m_state->binsPerDecibel;
}
float LoudnessEngine::GetHistogramFloor() const
{
    return m_state->histogramFloor;
}
const float* LoudnessEngine::GetBinEnergies() const
{
    return m_state->binEnergies.data();
}
std::uint64_t LoudnessEngine::GetHopCount() const
{
    return m_state->hops;
}
// Counts frames, not samples times channels; the ungated integrated value is divided by it.
std::uint64_t LoudnessEngine::GetTotalSamples() const
{
    return m_state->totalSamples;
}

} // namespace DSP
