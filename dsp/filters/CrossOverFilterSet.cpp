/*
 * Splits a block in one of two ways: a chain of two-band stages, where each stage passes its high
 * part to the next, or parallel IIR filters that all read the same input. The load methods put one
 * design into all channels beforehand, and bandCount and mode then decide which filters take part.
 * Filter memory carries over from block to block, so blocks must arrive in order, with Reset
 * between unrelated signals.
 */
#include "dsp/filters/CrossOverCore.h"

#include <algorithm>
#include <cstring>

namespace DSP::CrossOver {

CrossOverCore::FilterSet::FilterSet(std::uint32_t channels, float sampleRate, std::uint32_t maxBlockSize,
                                    std::uint32_t flags)
    : m_channels(channels), m_first(channels), m_second(channels), m_gains(channels)
{
    for (std::uint32_t c = 0; c < channels; ++c) {
        for (std::uint32_t b = 0; b < kMaxBands; ++b) {
            m_first[c][b] = std::make_unique<IIRFilter>(0, nullptr, 2, 1);
            if (b == 1 || b == 2) {
                m_second[c][b] = std::make_unique<IIRFilter>(0, nullptr, 2, 1);
            }
        }
        m_gains[c].fill(1.0f);
    }
    if ((flags & kNoHybridFlag) == 0) {
        // One stage fewer than bands: four bands need three splits.
        for (std::uint32_t s = 0; s + 1 < kMaxBands; ++s) {
            m_stages.push_back(std::make_unique<Crossover2band>(channels, sampleRate, maxBlockSize));
        }
    }
}

void CrossOverCore::FilterSet::LoadBandDesign(const BandDesign& design, std::uint32_t band)
{
    if (band >= kMaxBands || design.coefficients.size() < 12) {
        return;
    }
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        m_first[c][band]->SetCoefficients(design.coefficients.data());
        // The first filter takes the 12 values from index 0 and the second those from index 12, so
        // a longer design must hold both full sets.
        if (design.coefficients.size() > 12 && m_second[c][band]) {
            m_second[c][band]->SetCoefficients(design.coefficients.data() + 12);
        }
        m_gains[c][band] = design.narrowBandGain;
    }
    if (design.coefficients.size() > 12 && (band == 1 || band == 2)) {
        m_secondLoaded[band] = true;
    }
}

void CrossOverCore::FilterSet::LoadStageDesign(const StageDesign& design, std::uint32_t stage)
{
    if (stage >= m_stages.size() || design.coefficients.size() < 12) {
        return;
    }
    m_stages[stage]->LoadDesign(design.coefficients.data(), design.delay, design.outputLatency,
                                design.inputLatency);
}

void CrossOverCore::FilterSet::Reset()
{
    // Clears the filters of both modes, whichever is in use. Gains and m_secondLoaded stay, so the
    // loaded design remains usable.
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        for (std::uint32_t b = 0; b < kMaxBands; ++b) {
            m_first[c][b]->SetDelayLine(std::span<const double>());
            if (m_second[c][b]) {
                m_second[c][b]->SetDelayLine(std::span<const double>());
            }
        }
    }
    for (auto& stage : m_stages) {
        stage->Reset();
    }
}

void CrossOverCore::FilterSet::Process(std::uint32_t frames, const float* const* input,
                                       float* const* const* bands, std::uint32_t cutoffCount,
                                       float* const* scratch)
{
    const std::uint32_t k = std::max(bandCount, 1u);
    // Index of the highest band the cutoffs call for, which can exceed what this set produces.
    const std::uint32_t last = std::min(cutoffCount, kMaxBands - 1);
    if (mode == 2 && !m_stages.empty()) {
        for (std::uint32_t s = 0; s + 1 < k; ++s) {
            const float* const* in = s == 0 ? input : scratch;
            // With k = 3, stage 0 writes band 0 and scratch, then stage 1 reads scratch and writes
            // bands 1 and 2. Scratch may be input and chain at once because a stage copies its
            // whole input before it writes.
            m_stages[s]->Process(in, frames, bands[s], s + 2 == k ? bands[s + 1] : nullptr, scratch);
        }
        if (k == 1) {
            for (std::uint32_t c = 0; c < m_channels; ++c) {
                std::memmove(bands[0][c], input[c], frames * sizeof(float));
            }
        }
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            // With two bands in the set and three cutoffs, bands 2 and 3 are zeroed, so no stale
            // samples remain in them.
            for (std::uint32_t b = k; b <= last; ++b) {
                std::fill_n(bands[b][c], frames, 0.0f);
            }
        }
        return;
    }
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        if (k == 1) {
            std::memmove(bands[0][c], input[c], frames * sizeof(float));
        } else {
            for (std::uint32_t b = 0; b < k; ++b) {
                float* out = bands[b][c];
                // Each band reads input[c] afresh, so the band buffers must not overlap the input
                // here; band 0 would overwrite what band 1 still needs.
                m_first[c][b]->ProcessChannel0(frames, input[c], out);
                const float gain = m_gains[c][b];
                if (gain != 1.0f) {
                    for (std::uint32_t j = 0; j < frames; ++j) {
                        out[j] *= gain;
                    }
                }
                // The top band has no upper cutoff and skips the second filter. With k = 3, band 1
                // runs both filters and band 2 only its first; with k = 4, band 2 runs both.
                if (b + 1 < k && m_second[c][b] && m_secondLoaded[b]) {
                    m_second[c][b]->ProcessChannel0(frames, out);
                }
            }
        }
        for (std::uint32_t b = k; b <= last; ++b) {
            std::fill_n(bands[b][c], frames, 0.0f);
        }
    }
}

} // namespace DSP::CrossOver
