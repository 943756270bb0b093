/*
 * Regroups host calls of varying length into blocks of a fixed size. A call runs Begin, then Next
 * until it returns false, then Finish or Abort. Begin appends host frames to the input queues,
 * Next hands out pointers into them and advances m_position, and End delivers older output first,
 * then new results, and keeps the surplus. After a completed call, waiting input and undelivered
 * output together hold block size - 1 frames, which keeps the latency constant.
 */
#include "dsp/blocks/FixedBlockAdapter.h"

#include <algorithm>
#include <cstring>

namespace DSP {

FixedBlockAdapter::FixedBlockAdapter(std::uint32_t inputQueues, std::uint32_t outputQueues,
                                     std::uint32_t auxiliaryQueues)
    : m_inputQueues(inputQueues), m_outputQueues(outputQueues), m_staging(outputQueues),
      m_auxiliaryQueues(auxiliaryQueues)
{
}

void FixedBlockAdapter::Reserve(std::uint32_t maxFrames, std::uint32_t blockSize)
{
    if (maxFrames <= m_reservedFrames && blockSize <= m_reservedBlock) {
        return;
    }
    m_reservedFrames = std::max(m_reservedFrames, maxFrames);
    m_reservedBlock = std::max(m_reservedBlock, blockSize);
    if (m_reservedFrames == 0 || m_reservedBlock == 0) {
        return;
    }
    const std::size_t n = m_reservedBlock;
    // Up to n - 1 frames can be left over when maxFrames more arrive: 512 frames with blocks of 64
    // need 575. Staging gets 576 + 63 = 639, so growing it in Next does not move blocks already
    // handed out.
    const std::size_t input = m_reservedFrames + n - 1;
    const std::size_t staging = (input + n - 1) / n * n + n - 1;
    for (auto& q : m_inputQueues) {
        q.reserve(input);
    }
    for (auto& q : m_outputQueues) {
        q.reserve(n);
    }
    for (auto& q : m_auxiliaryQueues) {
        q.reserve(n);
    }
    for (auto& q : m_staging) {
        q.reserve(staging);
    }
}

void FixedBlockAdapter::SetBlockSize(std::uint32_t blockSize)
{
    if (blockSize == m_blockSize) {
        return;
    }
    m_blockSize = blockSize;
    Reserve(m_reservedFrames, blockSize);
    // Without clearing the flag, Reset could return at once and leave the queues filled for the
    // old size.
    m_resetDone = false;
    Reset();
}

void FixedBlockAdapter::Reset()
{
    if (m_resetDone) {
        return;
    }
    m_resetDone = true;
    const std::uint32_t latency = GetLatency();
    if (!m_inCall) {
        for (auto& q : m_inputQueues) {
            q.clear();
        }
        if (m_blockSize > 0) {
            for (auto& q : m_outputQueues) {
                // These zeros stand in for output until the first block is complete; a block size
                // of 64 starts with 63.
                q.assign(latency, 0.0f);
            }
            for (auto& q : m_auxiliaryQueues) {
                q.assign(latency, 0);
            }
        }
        m_readPosition = 0;
        m_position = 0;
    } else if (m_blockSize > 0) {
        // During a call the old output is only silenced, because End still relies on the queue
        // lengths and Next may have handed out pointers into the input queues.
        for (auto& q : m_outputQueues) {
            std::fill(q.begin(), q.end(), 0.0f);
        }
    }
}

void FixedBlockAdapter::Begin(std::uint32_t frames, float* const* inputs, float* const* outputs,
                              Offset offsetA, Offset offsetB)
{
    m_hostFrames = frames;
    m_inCall = true;
    m_resetDone = false;
    m_callInputs = inputs;
    m_callOutputs = outputs;
    m_inputCount = static_cast<std::uint32_t>(m_inputQueues.size());
    if (m_inputCount == 2 && (!inputs || !inputs[1])) {
        m_inputCount = 1;
    }
    float* const* outs = outputs ? outputs : inputs;
    m_outputCount = static_cast<std::uint32_t>(m_outputQueues.size());
    if (m_outputCount == 2 && (!outs || !outs[1])) {
        m_outputCount = 1;
    }
    if (m_blockSize == 0) {
        m_offsetA = offsetA;
        m_offsetB = offsetB;
        return;
    }
    const auto before = static_cast<std::int32_t>(m_inputQueues.empty() ? 0 : m_inputQueues[0].size());
    for (std::uint32_t c = 0; c < m_inputCount; ++c) {
        std::vector<float>& q = m_inputQueues[c];
        q.insert(q.end(), inputs[c], inputs[c] + frames);
    }
    // offsetA now counts from the start of the queue, leftover frames included; offsetB stays as
    // given because Next adds it to offsetA.
    m_offsetA = offsetA ? Offset(*offsetA + before) : std::nullopt;
    m_offsetB = offsetB;
}

bool FixedBlockAdapter::Next(std::uint32_t& frames, float** blockInputs, float** blockOutputs,
                             Offset& offsetA, Offset& offsetB)
{
    auto none = [&] {
        frames = 0;
        for (std::uint32_t c = 0; c < m_inputCount; ++c) {
            blockInputs[c] = nullptr;
        }
        if (blockOutputs) {
            for (std::uint32_t c = 0; c < m_outputCount; ++c) {
                blockOutputs[c] = nullptr;
            }
        }
        offsetA = 0;
        offsetB = 0;
        return false;
    };
    if (m_blockSize == 0) {
        // Pass-through hands out the host buffers once, and a nonzero m_position marks that as
        // done.
        if (m_position != 0 || m_hostFrames == 0) {
            return none();
        }
        frames = m_hostFrames;
        for (std::uint32_t c = 0; c < m_inputCount; ++c) {
            blockInputs[c] = m_callInputs[c];
        }
        if (blockOutputs) {
            for (std::uint32_t c = 0; c < m_outputCount; ++c) {
                blockOutputs[c] = m_callOutputs ? m_callOutputs[c] : nullptr;
            }
        }
        offsetA = m_offsetA;
        offsetB = m_offsetB;
        m_position += m_hostFrames;
        return true;
    }
    const std::uint32_t n = m_blockSize;
    const std::size_t queued = m_inputQueues.empty() ? 0 : m_inputQueues[0].size();
    if (queued < static_cast<std::size_t>(m_position) + n) {
        return none();
    }
    frames = n;
    for (std::uint32_t c = 0; c < m_inputCount; ++c) {
        blockInputs[c] = m_inputQueues[c].data() + m_position;
    }
    if (m_callOutputs) {
        for (std::uint32_t c = 0; c < m_outputCount; ++c) {
            std::vector<float>& s = m_staging[c];
            s.resize(s.size() + n);
            if (blockOutputs) {
                blockOutputs[c] = s.data() + s.size() - n;
            }
        }
    } else if (blockOutputs) {
        for (std::uint32_t c = 0; c < m_outputCount; ++c) {
            blockOutputs[c] = nullptr;
        }
    }
    const std::int64_t position = m_position;
    offsetA = std::nullopt;
    if (m_offsetA) {
        const std::int64_t d = *m_offsetA - position;
        if (d >= 0 && d < n) {
            offsetA = static_cast<std::int32_t>(d);
        }
    }
    offsetB = std::nullopt;
    if (m_offsetB) {
        // With blocks of 64, offsetA 70 and offsetB 10, the first block gets neither, the second
        // gets 6 and 16, and the third gets only offsetB, held at 0 because its point has passed.
        // A distance of exactly n is still reported.
        const std::int64_t d =
            (m_offsetA ? *m_offsetA : 0) + static_cast<std::int64_t>(*m_offsetB) - position;
        if (d <= n) {
            offsetB = static_cast<std::int32_t>(std::max<std::int64_t>(d, 0));
        }
    }
    m_position += n;
    return true;
}

void FixedBlockAdapter::End(bool writeOutput)
{
    float* const* host = m_callOutputs ? m_callOutputs : m_callInputs;
    const std::size_t queueLength = m_outputQueues.empty() ? 0 : m_outputQueues[0].size();
    const std::size_t available = queueLength - std::min<std::size_t>(queueLength, m_readPosition);
    const auto m = static_cast<std::uint32_t>(std::min<std::size_t>(m_hostFrames, available));
    // Without writeOutput the host buffers stay untouched, but the queues advance as usual, so the
    // latency holds.
    if (writeOutput && m > 0) {
        for (std::uint32_t c = 0; c < m_outputCount; ++c) {
            std::memcpy(host[c], m_outputQueues[c].data() + m_readPosition, m * sizeof(float));
        }
    }
    m_readPosition += m;
    if (m_readPosition >= queueLength) {
        for (auto& q : m_outputQueues) {
            q.clear();
        }
        for (auto& q : m_auxiliaryQueues) {
            q.clear();
        }
        m_readPosition = 0;
    }
    // With blocks of 4 the queue starts with 3 zeros. A first call of 5 frames delivers those,
    // then 2 of the 4 processed frames, and holds back 2 with 1 input frame waiting, again 3 in
    // total.
    const std::uint32_t rest = m_hostFrames - m;
    const std::uint32_t processed = m_position;
    const std::uint32_t written = std::min(rest, processed);
    for (std::uint32_t c = 0; c < m_outputCount; ++c) {
        const float* source = m_callOutputs ? m_staging[c].data() : m_inputQueues[c].data();
        if (writeOutput && written > 0) {
            std::memcpy(host[c] + m, source, written * sizeof(float));
        }
        if (processed > rest) {
            // In the normal sequence the queue is already empty here, since a call that completes
            // a block also takes all older output.
            m_outputQueues[c].assign(source + rest, source + processed);
        }
    }
    for (auto& s : m_staging) {
        s.clear();
    }
    for (auto& q : m_inputQueues) {
        // The minimum covers a second queue that received no frames in a one-channel call.
        q.erase(q.begin(), q.begin() + std::min<std::size_t>(m_position, q.size()));
    }
    auto reduce = [this](Offset& o) {
        if (o) {
            o = std::max<std::int64_t>(static_cast<std::int64_t>(*o) - m_position, 0);
        }
    };
    reduce(m_offsetA);
    reduce(m_offsetB);
}

void FixedBlockAdapter::ClearCallState()
{
    m_inCall = false;
    m_callInputs = nullptr;
    m_callOutputs = nullptr;
    m_inputCount = 0;
    m_outputCount = 0;
    m_hostFrames = 0;
    m_position = 0;
}

void FixedBlockAdapter::Finish(bool writeOutput)
{
    // With block size 0 the stage worked directly on the host buffers, so nothing is left to
    // deliver.
    if (m_blockSize != 0) {
        End(writeOutput);
    }
    ClearCallState();
}

void FixedBlockAdapter::Abort(bool skipEnd, bool writeOutput)
{
    if (m_blockSize != 0 && !skipEnd) {
        End(writeOutput);
    }
    ClearCallState();
}

void FixedBlockAdapter::ClearCall()
{
    // The call state is cleared first because Reset refills the queues only outside a call, and
    // the flag because a reset during the call would otherwise suppress this one.
    ClearCallState();
    m_resetDone = false;
    Reset();
}

} // namespace DSP
