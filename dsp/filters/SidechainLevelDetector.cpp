/*
 * Measures a multichannel signal as one level per frame, optionally after band-pass filtering each
 * channel. The work is in ProcessSeveral, where all detectors read the same input: it takes
 * scratch memory and queues the filters, runs them in batches, measures the results grouped by
 * mode and then returns the scratch. Process is the same path with a single detector. Filter and
 * meter states persist between blocks; Reset clears them, as do switching the filter off and
 * entering or leaving the disabled mode.
 */
#include "dsp/filters/SidechainLevelDetector.h"

#include "dsp/fft/ProcessingMemoryPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Channel table (8-byte aligned) followed by the channels' samples (4-byte aligned) in one
// scratch block of SidechainLevelDetector::ScratchSize bytes.
float** LayoutScratch(void* block, std::uint32_t channels, std::uint32_t frames)
{
    auto address = reinterpret_cast<std::uintptr_t>(block);
    // Rounds up to the next multiple of 8, so 13 becomes 16; an aligned address stays as it is.
    address = (address + 7u) & ~static_cast<std::uintptr_t>(7u);
    float** table = reinterpret_cast<float**>(address);
    float* samples = reinterpret_cast<float*>(address + sizeof(float*) * channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        table[c] = samples + static_cast<std::size_t>(c) * frames;
    }
    return table;
}

} // namespace

SidechainLevelDetector::SidechainLevelDetector(int channels, bool flag, float sampleRate)
    : m_envelope(std::make_unique<DSP::Enveloper>(static_cast<std::uint32_t>(std::max(channels, 0)))),
      m_rms(std::make_unique<DSP::RMSLevelMeter>(static_cast<std::uint32_t>(std::max(channels, 0)))),
      m_peak(std::make_unique<DSP::PeakEnvelope>(channels))
{
    m_rms->GetSmoother().SetTimeConstant(0.01f, sampleRate, 0.0f);
    m_peak->SetReleaseFactor(DSP::PeakEnvelope::ReleaseFactor(0.05f, sampleRate, 0.03f));
    for (int c = 0; c < channels; ++c) {
        m_filters.push_back(std::make_unique<SidechainBandFilter>(sampleRate, flag));
    }
}

// The members are held by unique_ptr, so each is cloned and the two detectors share no running
// state.
SidechainLevelDetector::SidechainLevelDetector(const SidechainLevelDetector& other)
    : m_envelope(std::make_unique<DSP::Enveloper>(*other.m_envelope)),
      m_rms(std::make_unique<DSP::RMSLevelMeter>(*other.m_rms)),
      m_peak(std::make_unique<DSP::PeakEnvelope>(*other.m_peak)), m_filterOn(other.m_filterOn),
      m_mode(other.m_mode)
{
    for (const auto& f : other.m_filters) {
        m_filters.push_back(std::make_unique<SidechainBandFilter>(*f));
    }
}

std::uint32_t SidechainLevelDetector::ScratchSize(std::uint32_t channels, std::uint32_t frames)
{
    // With 8-byte pointers, the two extra floats per channel pay for its table entry and the 12
    // bytes cover the alignment. Two channels of 512 frames get 4124 bytes and need at most 16 +
    // 4096 + 7 = 4119.
    return channels == 0 || frames == 0 ? 0u : channels * (frames + 2u) * 4u + 12u;
}

// ProcessSeveral handles the RMS, peak and disabled modes itself, so only the remaining mode
// reaches this switch from there.
void SidechainLevelDetector::Measure(std::uint32_t frames, const float* const* channels, float* output)
{
    switch (m_mode) {
    case kRMS:
        DSP::MeasureRMSLevel(*m_rms, frames, channels, output);
        break;
    case kEnvelope:
        m_envelope->ProcessBlock(frames, channels, output);
        break;
    case kPeak:
        m_peak->Process(frames, channels, output);
        break;
    default:
        std::fill_n(output, frames, 0.0f);
        break;
    }
}

void SidechainLevelDetector::Process(std::uint32_t frames, const float* const* input, float* output,
                                     DSP::ProcessingMemoryPool* pool)
{
    SidechainLevelDetector* self = this;
    ProcessSeveral(&self, 1, frames, input, &output, pool);
}

void SidechainLevelDetector::ProcessSeveral(SidechainLevelDetector* const* detectors, std::uint32_t count,
                                            std::uint32_t frames, const float* const* input, float* const* outputs,
                                            DSP::ProcessingMemoryPool* pool)
{
    // The local arrays have kMaxSeveral entries; detectors past that are not processed and their
    // outputs stay unwritten.
    count = std::min(count, kMaxSeveral);
    // Each detector's filtered copy (null: measured unfiltered), taken and handed back in stack order.
    void* blocks[kMaxSeveral] = {};
    float** filtered[kMaxSeveral] = {};
    constexpr std::uint32_t kMaxLanes = 64;
    BandPassSVF* lanes[kMaxLanes];
    double g[kMaxLanes], k[kMaxLanes];
    const float* laneInput[kMaxLanes];
    float* laneOutput[kMaxLanes];
    std::uint32_t laneCount = 0;
    // Filters the queued lanes, applies the same scaling by k as SidechainBandFilter::Process, and
    // empties the queue. Lanes may belong to different detectors, because each carries its own g,
    // k and buffers.
    const auto runLanes = [&] {
        BandPassSVF::ProcessSideBySide(lanes, g, k, laneCount, frames, laneInput, laneOutput);
        for (std::uint32_t l = 0; l < laneCount; ++l) {
            const float scale = static_cast<float>(k[l]);
            for (std::uint32_t i = 0; i < frames; ++i)
                laneOutput[l][i] *= scale;
        }
        laneCount = 0;
    };
    for (std::uint32_t d = 0; d < count; ++d) {
        SidechainLevelDetector& detector = *detectors[d];
        const auto channels = static_cast<std::uint32_t>(detector.m_filters.size());
        // Skipping here leaves filtered[d] null, so the second loop measures the raw input.
        if (frames == 0 || channels == 0 || detector.m_mode == kDisabled || !detector.m_filterOn || pool == nullptr)
            continue;
        const std::uint32_t bytes = ScratchSize(channels, frames);
        blocks[d] = pool->AllocateProcessingMemory(bytes);
        // If the pool has no memory to give, the detector still measures, only without its filter.
        if (blocks[d] == nullptr)
            continue;
        filtered[d] = LayoutScratch(blocks[d], channels, frames);
        // Every channel's filter has the sample rate and settings of the first.
        const SidechainBandFilter::Settings settings =
            detector.m_filters[0]->SettingsFor(detector.m_frequency, detector.m_q);
        for (std::uint32_t c = 0; c < channels; ++c) {
            if (!settings.filters) {
                // The measurement reads every channel through the filtered table, so bypassed
                // channels must be copied into the scratch too.
                std::copy_n(input[c], frames, filtered[d][c]);
                continue;
            }
            // The queue is flushed before the 65th lane is added. This may split a detector's
            // channels over two batches, which is harmless as each channel has its own filter.
            if (laneCount == kMaxLanes)
                runLanes();
            lanes[laneCount] = &detector.m_filters[c]->GetBandPass();
            g[laneCount] = settings.g;
            k[laneCount] = settings.k;
            laneInput[laneCount] = input[c];
            laneOutput[laneCount] = filtered[d][c];
            ++laneCount;
        }
    }
    // The remaining lanes must run before any measurement, which reads their output.
    if (laneCount > 0)
        runLanes();
    // RMS detectors measure together, peak detectors too; the others one by one.
    DSP::RMSLevelMeter* meters[kMaxSeveral];
    const float* const* measured[kMaxSeveral];
    float* levels[kMaxSeveral];
    std::uint32_t meterCount = 0;
    DSP::PeakEnvelope* peaks[kMaxSeveral];
    const float* const* peakInputs[kMaxSeveral];
    float* peakLevels[kMaxSeveral];
    std::uint32_t peakCount = 0;
    for (std::uint32_t d = 0; d < count; ++d) {
        SidechainLevelDetector& detector = *detectors[d];
        // With no frames or no channels the output is left untouched, unlike the disabled mode,
        // which writes zeros.
        if (frames == 0 || detector.m_filters.empty())
            continue;
        if (detector.m_mode == kDisabled) {
            std::fill_n(outputs[d], frames, 0.0f);
            continue;
        }
        const float* const* channels = filtered[d] ? filtered[d] : input;
        if (detector.m_mode == kRMS) {
            meters[meterCount] = detector.m_rms.get();
            measured[meterCount] = channels;
            levels[meterCount++] = outputs[d];
            continue;
        }
        if (detector.m_mode == kPeak) {
            peaks[peakCount] = detector.m_peak.get();
            peakInputs[peakCount] = channels;
            peakLevels[peakCount++] = outputs[d];
            continue;
        }
        detector.Measure(frames, channels, outputs[d]);
    }
    if (meterCount > 0)
        DSP::MeasureRMSLevels(meters, meterCount, frames, measured, levels);
    if (peakCount > 0)
        DSP::PeakEnvelope::ProcessSeveral(peaks, peakCount, frames, peakInputs, peakLevels);
    // Releases in the reverse order of allocation, and only after the measurements above have read
    // the scratch. The test d-- > 0 visits count - 1 down to 0 without wrapping the unsigned
    // index. The size matches the allocation because neither the filter count nor frames has
    // changed.
    for (std::uint32_t d = count; d-- > 0;) {
        if (blocks[d] != nullptr)
            pool->ReleaseProcessingMemory(
                blocks[d], ScratchSize(static_cast<std::uint32_t>(detectors[d]->m_filters.size()), frames));
    }
}

void SidechainLevelDetector::Reset()
{
    for (auto& f : m_filters) {
        f->Reset();
    }
    m_envelope->Reset();
    m_rms->Reset();
    m_peak->Reset();
}

void SidechainLevelDetector::SetSidechainFilterOn(bool on)
{
    if (on == m_filterOn) {
        return;
    }
    m_filterOn = on;
    // Clearing on the way out means the filters start from silence when switched on again. The
    // level meters are cleared as well.
    if (!on) {
        Reset();
    }
}

void SidechainLevelDetector::SetMode(std::int32_t mode)
{
    mode = std::clamp(mode, 0, 3);
    const bool wasDisabled = m_mode == kDisabled;
    m_mode = mode;
    // Only a change into or out of the disabled mode resets. A switch between two measuring modes
    // keeps all states, and the newly chosen meter goes on from wherever it last stopped.
    if (wasDisabled != (mode == kDisabled)) {
        Reset();
    }
}

void SidechainLevelDetector::SetFilterKind(std::int32_t kind)
{
    // Each filter clamps the kind and clears its own state if the kind changes; the level meters
    // keep theirs.
    for (auto& f : m_filters) {
        f->SetKind(kind);
    }
}
