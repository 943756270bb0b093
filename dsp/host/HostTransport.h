#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/Util/HookMusicalContext.h"

#include <cstdint>

namespace DSP {

// The plug-in host's view of the host transport: the musical context of the current processing
// call, a copy of it whose sample position advances by each sub-block, and the frame offset of the
// part of the sub-block an element is processing. Values that do not make sense (non-finite,
// out of range) read as absent.
// Every operation: the processing thread (or the thread that owns the host while nothing
// processes); no lock, no allocation.
class HostTransport {
public:
    template <typename T> using Optional = XqCore::Private::checked_value<T>;

    void SetSampleRate(float rate) { m_sampleRate = rate; }
    float GetSampleRate() const { return m_sampleRate; }

    // Start of a processing call: copies the record (null: no context from now on).
    void SetContext(const HookMusicalContext* context);
    bool HasContext() const { return m_hasContext; }
    // End of one sub-block of the host block: the copy's sample position moves on by its frames,
    // the frame count before the next sub-block grows, and the block offset returns to 0.
    void AdvanceSubBlock(std::uint32_t frames);
    // End of the processing call: until the next one, the getters read the record as it was given.
    void EndHostBlock();

    void SetBlockOffset(std::uint32_t frames) { m_blockOffset = frames; }
    std::uint32_t GetBlockOffset() const { return m_blockOffset; }
    // Frames processed before the current sub-block plus the block offset.
    std::int64_t GetProcessingPosition() const;

    // 1 to 4 as the context says, else 0 (not available).
    std::int32_t GetPlaybackState() const;
    // Present with a context whose state is 1 to 4: 1 for 2 and 3 (running), 0 for 1 and 4.
    Optional<std::int32_t> GetPlaying() const;
    // The sub-block's start rounded half away from zero, plus the block offset.
    Optional<std::int64_t> GetSamplePosition() const;
    Optional<double> GetTempo() const;
    void GetLoopInfo(Optional<bool>& active, Optional<float>& start, Optional<float>& end) const;
    void GetTimeSignature(Optional<std::int32_t>& numerator, Optional<std::int32_t>& denominator) const;
    Optional<std::int64_t> GetCurrentBeat() const;
    Optional<double> GetMusicalPosition() const;
    Optional<double> GetBarStartPosition() const;
    // The context's value, else computed from the sample position, tempo and sample rate.
    Optional<double> GetSamplesToNextBeat() const;
    Optional<std::int64_t> GetMeasureDownBeat() const;

private:
    const HookMusicalContext* Current() const { return m_hasContext ? &m_subBlock : nullptr; }

    HookMusicalContext m_given;
    HookMusicalContext m_subBlock;
    bool m_hasContext = false;
    float m_sampleRate = 0;
    std::uint32_t m_blockOffset = 0;
    std::int64_t m_framesBefore = 0;
};

} // namespace DSP
