#pragma once

#include "dsp/blocks/PolyphaseDesign.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A table-driven converter for whole buffers and independent blocks: one Kaiser-windowed sinc cut
// into phase branches, nearest-phase reads, the input read as a circular buffer. Setup and the
// whole-buffer conversions allocate; Process does not. One thread at a time per converter.
namespace DSP {

// The design request and the table it yields are the building blocks' polyphase design.
using PolyphaseFilterSpec = PolyphaseDesignParams;
using PolyphaseTable = PolyphaseFilter;
using PolyphaseBranch = PolyphasePhase;

// Stores min(1, cutoff).
void SetPolyphaseCutoff(PolyphaseFilterSpec& designSpec, float cutoff);
// Stores the tap count and marks it explicit.
void SetPolyphaseTapCount(PolyphaseFilterSpec& designSpec, std::int32_t taps);
// Input frames a branch needs on each side for phase count P, zero crossings Z and the two rates.
std::uint32_t PolyphaseBranchReach(std::uint32_t phases, float zeroCrossings, float sourceRate,
                                   float targetRate);

// Setup refuses prototypes longer than this many taps (a rate pair from a file can ask for more).
inline constexpr std::uint64_t kMaxPolyphaseTaps = 1ull << 24;

class PolyphaseResampler {
public:
    explicit PolyphaseResampler(std::uint32_t phases = 256) : m_phases(phases) {}

    // Designs a new table; keeps the old one (returns false) for a non-positive or non-finite
    // argument or a prototype beyond kMaxPolyphaseTaps.
    bool Setup(float zeroCrossings, float sourceRate, float targetRate);
    bool HasTable() const { return !m_table.phaseList.empty(); }
    // Installs a table built elsewhere (its phase count becomes the converter's).
    void SetTable(PolyphaseTable table)
    {
        m_phases = table.phases;
        m_table = std::move(table);
    }

    // outputFrames samples per channel read from startPosition in steps of `step` input frames,
    // each input channel of inputLength frames read circularly. No allocation.
    void Process(const float* const* inputs, std::uint32_t channelCount, std::uint32_t inputLength,
                 double startPosition, float* const* outputs, std::uint32_t outputFrames, double step) const;

    // One channel whose reads stay inside the input (the caller keeps the margins); returns the
    // position after the last output.
    double ProcessContiguous(const float* input, double startPosition, float* output,
                             std::uint32_t outputFrames, double step) const;

    std::uint32_t GetPhaseCount() const { return m_phases; }
    const PolyphaseTable& GetTable() const { return m_table; }
    std::int32_t GetLeftExtent() const { return m_table.delay; }
    std::int32_t GetRightExtent() const { return m_table.tail; }

private:
    float Read(const float* input, double x) const;
    float ReadWrapped(const float* input, std::uint32_t inputLength, double x) const;

    std::uint32_t m_phases;
    PolyphaseTable m_table;
};

// Whole-buffer conversions with 8192 phases and 4 + 24 * quality zero crossings (quality 0.5
// when absent). Equal rates copy. Return false (outputs untouched) for a zero rate, a refused
// table or an output longer than 2^30 frames.
bool ResampleBuffer(std::uint32_t sourceRate, std::uint32_t targetRate, std::uint32_t frameCount,
                    const float* input, std::vector<float>& output,
                    std::optional<float> quality = std::nullopt);
bool ResampleChannels(std::uint32_t sourceRate, std::uint32_t targetRate, std::uint32_t frameCount,
                      std::uint32_t channelCount, const float* const* inputs,
                      std::vector<std::vector<float>>& outputs, std::optional<float> quality = std::nullopt);

} // namespace DSP
