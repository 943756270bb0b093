/*
 * Measures how loud the vocals of a signal are against the rest, in dB. ProcessInPlace cuts a
 * block into chunks, ProcessChunk passes them as stereo to the separator, and the separator hands
 * its two outputs to a Sink that feeds a loudness engine and an RMS meter per output. The RMS
 * levels decide whether a chunk counts; the engines' short-term values give the result. Engines
 * and meters carry their state from chunk to chunk until Reset.
 */
#include "dsp/meters/VocalBalanceDetector.h"

#include "dsp/blocks/AmpToDB.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/element/ElementHost.h"
#include "dsp/meters/ChannelBufferLayout.h"

#include <algorithm>
#include <cmath>

namespace VocalBalanceDetector {

namespace {

DSP::LoudnessEngine MakeEngine(float fs)
{
    return DSP::LoudnessEngine::Create(DSP::kConfigStereo, fs, {8192, 128, 4096, 1});
}

// A silent output gives -400 dB instead of minus infinity.
float PowerToDB(float power)
{
    // The limit meets the floor, as 10 * log10(1e-40) is -400, and two silent outputs differ by 0
    // dB instead of NaN.
    return power < 1e-40f ? -400.0f : 10.0f * std::log10(power);
}

} // namespace

// Lives for one ProcessChunk call, so ran tells which outputs came during that call; index 0 is
// the vocals, 1 the rest.
class VocalBalanceDetector::Sink final : public DSP::VocalSeparator::Sink {
public:
    explicit Sink(VocalBalanceDetector& owner) : m_owner(owner) {}
    void OnFirstOutput(const DSP::MultichannelBufferView<const float>& vocals) override
    {
        Measure(0, vocals);
    }
    void OnSecondOutput(const DSP::MultichannelBufferView<const float>& rest) override { Measure(1, rest); }

    bool ran[2] = {false, false};
    float level[2] = {0.0f, 0.0f};

private:
    void Measure(int which, const DSP::MultichannelBufferView<const float>& view)
    {
        m_owner.m_engines[which].Process(view);
        level[which] = DSP::MeasureRMSLevel(m_owner.m_levels[which], view);
        ran[which] = true;
    }
    VocalBalanceDetector& m_owner;
};

// A maximum block of 0 is raised to 1, as ProcessInPlace steps by it and would not advance
// otherwise.
VocalBalanceDetector::VocalBalanceDetector(float samplingRate, std::uint32_t maxBlockSize,
                                           DSP::ElementHost* host,
                                           std::unique_ptr<DSP::VocalSeparator> separator)
    : m_host(host), m_maxBlock(std::max<std::uint32_t>(maxBlockSize, 1)),
      m_separator(std::move(separator)), m_engines{MakeEngine(samplingRate), MakeEngine(samplingRate)},
      m_levels{DSP::RMSLevelMeter(2), DSP::RMSLevelMeter(2)}
{
    for (DSP::RMSLevelMeter& level : m_levels) {
        level.GetSmoother().SetTimeConstant(0.2f, samplingRate, 0.0f);
    }
    if (m_host == nullptr) {
        m_ownScratch.resize(static_cast<std::size_t>(2) * m_maxBlock + 16);
    }
}

VocalBalanceDetector::~VocalBalanceDetector() = default;

std::uint32_t VocalBalanceDetector::GetMemoryRequirement() const
{
    // Must match the bytes ProcessChunk requests for a full mono chunk: 512 frames need 8 * 512 +
    // 28 = 4124.
    const std::uint32_t copy = m_maxBlock != 0 ? 8 * m_maxBlock + 28 : 0;
    return copy + (m_separator ? m_separator->GetMemoryRequirement() : 0);
}

void VocalBalanceDetector::ProcessInPlace(std::uint32_t frames, float* const* channels,
                                          std::uint32_t channelCount)
{
    m_outcome = NoNewMeasurement{};
    if (!m_separator || channelCount == 0) {
        return;
    }
    // The mono copy is sized for the maximum block: longer blocks go in pieces.
    float* pieces[DSP::kMaxViewChannels];
    const std::uint32_t n = std::min(channelCount, DSP::kMaxViewChannels);
    // With a maximum of 512, 1200 frames go as 512, 512 and 176. Zero frames still make one pass,
    // so the separator is called once with an empty block.
    for (std::uint32_t done = 0; done < frames || frames == 0;) {
        const std::uint32_t chunk = std::min(frames - done, m_maxBlock);
        for (std::uint32_t c = 0; c < n; ++c) {
            pieces[c] = channels[c] + done;
        }
        // ProcessChunk clears the outcome, so the earlier one is put back when a later chunk
        // brings nothing new; the last chunk with an outcome wins.
        BalanceOutcome kept = m_outcome;
        ProcessChunk(chunk, pieces, n);
        if (std::holds_alternative<NoNewMeasurement>(m_outcome)) {
            m_outcome = kept;
        }
        done += chunk;
        if (frames == 0) {
            break;
        }
    }
}

void VocalBalanceDetector::ProcessChunk(std::uint32_t frames, float* const* channels,
                                        std::uint32_t channelCount)
{
    m_outcome = NoNewMeasurement{};
    Sink sink(*this);
    if (channelCount == 1) {
        const std::uint32_t bytes = frames != 0 ? 8 * frames + 28 : 0;
        void* block = nullptr;
        if (bytes != 0) {
            block = m_host != nullptr ? m_host->Allocate(bytes) : static_cast<void*>(m_ownScratch.data());
        }
        float** stereo = DSP::LayoutChannelBuffers(block, 2, frames);
        if (stereo != nullptr) {
            std::copy_n(channels[0], frames, stereo[0]);
            std::copy_n(channels[0], frames, stereo[1]);
            m_separator->Process(DSP::MultichannelBufferView<const float>(2, frames, stereo), sink);
        } else {
            const float* empty[2] = {nullptr, nullptr};
            m_separator->Process(DSP::MultichannelBufferView<const float>(2, 0, empty), sink);
        }
        if (block != nullptr && m_host != nullptr) {
            m_host->Free(block, bytes);
        }
    } else {
        // Channels beyond the first two are not analysed.
        m_separator->Process(DSP::MultichannelBufferView<const float>(2, frames, channels), sink);
    }
    if (!sink.ran[0] || !sink.ran[1]) {
        return;
    }
    const float l1 = DSP::AmpToDB(sink.level[0]);
    const float l2 = DSP::AmpToDB(sink.level[1]);
    // Against a rest at -10 dB, vocals at -30 dB pass with a difference of -20, while vocals at
    // -40 dB are rejected with -30. A NaN level is rejected too.
    if (l1 > -65.0f && l1 - l2 > -24.0f) {
        // Positive when the vocals are louder: powers of 0.04 and 0.01 give about 6 dB.
        m_outcome = PowerToDB(m_engines[0].GetShortTermValue()) - PowerToDB(m_engines[1].GetShortTermValue());
    } else {
        m_outcome = MeasurementRejected{};
    }
}

void VocalBalanceDetector::Reset()
{
    if (m_separator) {
        m_separator->Reset();
    }
    for (DSP::LoudnessEngine& engine : m_engines) {
        engine.Reset();
    }
    for (DSP::RMSLevelMeter& level : m_levels) {
        level.Reset();
    }
    m_outcome = NoNewMeasurement{};
}

} // namespace VocalBalanceDetector
