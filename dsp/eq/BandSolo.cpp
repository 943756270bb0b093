/*
 * Lets one of four frequency bands be heard alone by filtering away what lies below and above it.
 * The two parameters end in SelectBand, which sets the edges and then the targets of two crossfade
 * switches, one for the low pass and one for the high pass. ProcessInPlaceInternal reads the
 * switch states, runs cascades of four second-order sections on an interleaved copy, and writes
 * the result straight out when both switches are engaged or through the switches otherwise. With
 * both disengaged the audio is left untouched.
 */
#include "dsp/eq/BandSolo.h"

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/eq/SVFSection.h"
#include "dsp/fft/IPP.h"
#include "dsp/meters/ChannelBufferLayout.h"
#include "dsp/meters/SwitchCrossfade.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace PlumblineDSP {

namespace {

// Band i lies between kEdges[i - 1] and kEdges[i], in Hz; band 0 has no lower edge and band 3 no
// upper one.
constexpr std::array<float, 3> kEdges = {250.0f, 2000.0f, 8000.0f};
constexpr std::uint32_t kSections = 4;
const char* const kBandLabels[] = {"1", "2", "3", "4", nullptr};

// A fade of 30 ms: 1440 frames at 48 kHz.
std::uint32_t FadeLength(float fs)
{
    const float n = fs * 30.0f / 1000.0f;
    return static_cast<std::uint32_t>(std::round(n));
}

// A scratch block of the host's processing pool, given back when the scope ends.
class PoolBlock {
public:
    PoolBlock(DSP::ElementHost* host, std::uint32_t bytes)
        : m_host(host), m_bytes(bytes),
          m_block(host != nullptr && bytes != 0 ? host->Allocate(bytes) : nullptr)
    {
    }
    ~PoolBlock()
    {
        // The size is kept because Free takes it along with the block.
        if (m_block != nullptr) {
            m_host->Free(m_block, m_bytes);
        }
    }
    // A copy would give the same block back twice.
    PoolBlock(const PoolBlock&) = delete;
    PoolBlock& operator=(const PoolBlock&) = delete;
    void* Get() const { return m_block; }

private:
    DSP::ElementHost* m_host;
    std::uint32_t m_bytes;
    void* m_block;
};

// Four bytes per sample, plus four spare so that the start can be rounded up to a float boundary.
// Two channels of 512 frames take 4100 bytes.
std::uint32_t WorkBytes(std::uint32_t channels, std::uint32_t frames)
{
    return channels * frames * 4 + 4;
}

} // namespace

// The parameters write into enabled and bandIndex by address and their callbacks hold a raw
// pointer to this object, so it has to stay in place as long as they do.
struct BandSolo::Impl {
    Impl(float fs, std::uint32_t n)
        : highPass(kSections, DSP::SVFHighPass(fs, n)), lowPass(kSections, DSP::SVFLowPass(fs, n)),
          lowPassSwitch(n, FadeLength(fs)), highPassSwitch(n, FadeLength(fs))
    {
    }

    // A call for a band other than the one in bandIndex changes nothing.
    void SelectBand(std::uint32_t band)
    {
        if (band != bandIndex) {
            return;
        }
        // The top band needs no low pass. Its old edge is left in upperEdge, so a low pass that is
        // still fading out keeps its tuning; the high pass does the same for band 0.
        lowPassInUse = band != 3;
        if (lowPassInUse) {
            upperEdge = *UpperEdge(band);
        }
        highPassInUse = band != 0;
        if (highPassInUse) {
            lowerEdge = *LowerEdge(band);
        }
        UpdateSwitches(band);
    }

    void UpdateSwitches(std::uint32_t band)
    {
        if (band != bandIndex) {
            return;
        }
        // SetTarget advances the state machine once, and only on a change.
        lowPassSwitch.SetTarget(enabled && lowPassInUse);
        highPassSwitch.SetTarget(enabled && highPassInUse);
    }

    std::vector<DSP::SVFHighPass> highPass;
    std::vector<DSP::SVFLowPass> lowPass;
    DSP::SwitchCrossfade lowPassSwitch;
    DSP::SwitchCrossfade highPassSwitch;
    bool enabled = false;
    std::uint32_t bandIndex = 0;
    float upperEdge = 0.0f;
    float lowerEdge = 0.0f;
    bool lowPassInUse = false;
    bool highPassInUse = false;
};

std::optional<float> BandSolo::LowerEdge(std::uint32_t band)
{
    if (band == 0 || band > kEdges.size()) {
        return std::nullopt;
    }
    return kEdges[band - 1];
}

std::optional<float> BandSolo::UpperEdge(std::uint32_t band)
{
    if (band >= kEdges.size()) {
        return std::nullopt;
    }
    return kEdges[band];
}

// The Q values of an eighth-order Butterworth filter split into four second-order sections: about
// 0.51, 0.60, 0.90 and 2.56. Together they are 3 dB down at the corner.
double BandSolo::ButterworthSectionQ(std::uint32_t section)
{
    return 1.0 /
           (2.0 * std::cos(std::numbers::pi / 16.0 + static_cast<double>(section) * std::numbers::pi / 8.0));
}

BandSolo::BandSolo(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config)
    : DSP::ElementDispatcher(host, "Plumb Line Band Solo", samplingRate, config)
{
    const std::uint32_t n = DSP::GetNumChannels(config);
    m_impl = std::make_unique<Impl>(samplingRate, n);
    Impl* impl = m_impl.get();
    // Passing the current index gets through the check in SelectBand, so switching on also
    // refreshes the edges.
    AddParam<bool>(0, "Band Solo Enabled", false, &impl->enabled,
                   std::function<void(bool)>([impl](bool) { impl->SelectBand(impl->bandIndex); }));
    AddParam<unsigned int>(
        1, "Band Solo Index", value_range<unsigned int>{0u, 3u}, 0u, kBandLabels, &impl->bandIndex,
        std::function<void(unsigned int)>([impl](unsigned int v) { impl->SelectBand(v); }));
    FinishParamRegistration();
}

// Defined here because destroying the Impl needs its complete type.
BandSolo::~BandSolo() = default;

std::uint32_t BandSolo::GetFadeLength() const
{
    // Both switches are built with the same length, so either one can answer.
    return m_impl->lowPassSwitch.GetRampLength();
}

std::uint32_t BandSolo::GetLowPassSwitchState() const
{
    return m_impl->lowPassSwitch.GetState();
}

std::uint32_t BandSolo::GetHighPassSwitchState() const
{
    return m_impl->highPassSwitch.GetState();
}

std::uint32_t BandSolo::GetMemoryRequirement() const
{
    // Working buffer, high-pass-stage buffer and the fully filtered buffer of the crossfade path.
    const std::uint32_t n = GetNumChannels();
    const std::uint32_t frames = GetMaxBlockSize();
    if (n == 0 || frames == 0) {
        return 0;
    }
    // The sum of the three blocks that ProcessInPlaceInternal holds at once on its crossfade path;
    // a change to its allocations has to be matched here.
    return WorkBytes(n, frames) + 2 * DSP::ChannelBufferBytes(n, frames);
}

void BandSolo::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    Impl& s = *m_impl;
    using Switch = DSP::SwitchCrossfade;
    // The states are read once, so the whole block follows one decision.
    const Switch::State lowState = s.lowPassSwitch.GetState();
    const Switch::State highState = s.highPassSwitch.GetState();
    const std::uint32_t n = GetNumChannels();
    if ((lowState == Switch::kDisengaged && highState == Switch::kDisengaged) || frames == 0 || n == 0 ||
        channels == nullptr) {
        return;
    }
    DSP::ElementHost* host = GetHost();
    PoolBlock workBlock(host, WorkBytes(n, frames));
    PoolBlock stageBlock(host, DSP::ChannelBufferBytes(n, frames));
    if (workBlock.Get() == nullptr || stageBlock.Get() == nullptr) {
        return;
    }
    auto address = reinterpret_cast<std::uintptr_t>(workBlock.Get());
    // Rounds the address up to a multiple of four, using at most three of the spare bytes in
    // WorkBytes.
    float* work = reinterpret_cast<float*>((address + 3) & ~std::uintptr_t(3));
    float** stage = DSP::LayoutChannelBuffers(stageBlock.Get(), n, frames);
    (void)IPP::Interleave(n, frames, channels, work);

    // A switch that is still fading counts as running, so its filter keeps going until the fade
    // has ended.
    const bool lowRuns = lowState != Switch::kDisengaged;
    const bool highRuns = highState != Switch::kDisengaged;
    const bool bothOn = lowState == Switch::kEngaged && highState == Switch::kEngaged;
    const double piOverRate = s.lowPass[0].GetPiOverRate();
    // The edge times pi over the sampling rate is half the digital angular frequency, whose
    // tangent tunes the section.
    const double gHigh = highRuns ? DSP::TanApprox(static_cast<double>(s.lowerEdge) * piOverRate) : 0.0;
    const double gLow = lowRuns ? DSP::TanApprox(static_cast<double>(s.upperEdge) * piOverRate) : 0.0;
    for (std::uint32_t i = 0; i < kSections; ++i) {
        // The sections take the damping 1 / Q, from about 1.96 for the first to 0.39 for the last.
        const double k = 1.0 / ButterworthSectionQ(i);
        if (highRuns) {
            s.highPass[i].Process(frames, work, work, gHigh, k);
            if (!bothOn) {
                (void)IPP::Deinterleave(n, frames, work, stage);
            }
        }
        if (lowRuns) {
            s.lowPass[i].Process(frames, work, work, gLow, k);
        }
    }
    // Up to here the channels still hold the unfiltered input. With both switches engaged nothing
    // has to be blended, so it is simply overwritten.
    if (bothOn) {
        (void)IPP::Deinterleave(n, frames, work, channels);
        return;
    }
    PoolBlock fullBlock(host, DSP::ChannelBufferBytes(n, frames));
    float** full = DSP::LayoutChannelBuffers(fullBlock.Get(), n, frames);
    if (full == nullptr) {
        return;
    }
    (void)IPP::Deinterleave(n, frames, work, full);
    s.lowPassSwitch.ProcessSmooth(frames, full, channels);
    s.highPassSwitch.ProcessSmooth(frames, stage, channels);
}

} // namespace PlumblineDSP
