/*
 * Carries one host block through the plug-in: it copies the host's context, runs queued work,
 * gives some elements an idle call and then feeds the transform in sub-blocks no longer than
 * GetMaxBlockSize(). Auxiliary bus pointers are rebuilt for each sub-block and can be read through
 * the getters only until the block ends. Bus hooks and host events reach the transform through
 * calls of their own, and host events reuse the context copy left by the latest block.
 */
#include "PluginCore/Plugin/Plugin.h"

#include "PluginCore/Plugin/FloatingPointMode.h"
#include "PluginCore/Plugin/PluginEvents.h"
#include "XqBase/common/BufferProfiler.h"
#include "dsp/chain/DSPSet.h"
#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutorMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Clears a flag when the scope ends, also when it is left by an exception.
class RunningScope {
public:
    explicit RunningScope(std::atomic<bool>& flag) : m_flag(flag) { m_flag.store(true); }
    ~RunningScope() { m_flag.store(false); }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::atomic<bool>& m_flag;
};

// Does for a plain bool what RunningScope does for an atomic one, so it suits only flags that
// other threads do not read at the same time.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

// Works in the host's own buffers. With null `channels` or zero frames no sub-block runs, but
// queued work, the configuration report and the idle service still do.
void Plugin::onProcessInPlace(std::uint32_t frames, float** channels, const HookMusicalContext* context, bool flagA,
                              bool flagB, std::uint32_t auxBusCount, float** const* auxBuses,
                              const std::uint32_t* auxChannelCounts)
{
    if (m_loadMeter)
        m_loadMeter->BeginBlock(frames);
    // Declared first so that the host's mode comes back last.
    ScopedProcessingFloatMode floatMode;

    m_flagA = flagA;
    m_flagB = flagB;
    // The call's own copy of the host's record: everything that runs after the call returned
    // (the musical-context loop) reads this copy, never the hook's record. The transport keeps
    // a second copy whose position advances by sub-block for the elements.
    if (context) {
        std::memcpy(static_cast<void*>(&m_contextCopy), context, sizeof(HookMusicalContext));
        m_hasContext = true;
    } else {
        // The old bytes stay in m_contextCopy; m_hasContext is what tells readers not to use them.
        m_hasContext = false;
    }
    {
        // Marks the processing thread and activity, copies the transport, ends with the
        // processing-side latency update.
        DSP::ProcessCallScope call(*this, context, flagA, flagB);
        // Declared after `call`, so both flags are already cleared when the call scope does its
        // closing work.
        RunningScope running(m_processingNow);
        FlagScope insideBlock(m_insideBlock);
        // The per-bus arrays have a fixed size; buses beyond it are ignored.
        m_auxBusCount = std::min(auxBusCount, kMaxAuxBuses);

        m_executorMap->ConsumeWork(static_cast<int>(ExecutionChannel::Processing));
        // Reading and clearing in one step keeps a change flagged during the report for the next
        // block.
        if (m_configurationChanged.exchange(false))
            postAudioConfigurationReport();
        serviceIdleElements(frames);

        const std::uint32_t numChannels = std::min(m_numChannels, kMaxChannels);
        std::array<float*, kMaxChannels> subChannels{};
        std::uint32_t offset = 0;
        std::uint32_t remaining = channels ? frames : 0;
        while (remaining > 0) {
            // At least 1, since a limit of 0 would make n zero and the loop endless. With 1000
            // frames and a limit of 512 the sub-blocks are 512 and 488.
            const std::uint32_t limit = std::max(1u, GetMaxBlockSize());
            const std::uint32_t n = std::min(remaining, limit);
            for (std::uint32_t c = 0; c < numChannels; ++c) {
                if (channels[c]) {
                    subChannels[c] = channels[c] + offset;
                } else {
                    // Silence in, output discarded: every element may take its channels as given.
                    float* scratch = m_missingChannelScratch.data() + static_cast<std::size_t>(c) * limit;
                    // Cleared for every sub-block, because the last one may have written its
                    // output here. Channel regions lie `limit` apart: at 512, channel 2 starts at
                    // sample 1024.
                    std::fill_n(scratch, n, 0.0f);
                    subChannels[c] = scratch;
                }
            }
            for (std::uint32_t b = 0; b < m_auxBusCount; ++b) {
                auto& view = m_auxViews[b];
                // Removes the previous sub-block's pointers, so entries past the count are null.
                view.fill(nullptr);
                std::uint32_t count = auxChannelCounts ? std::min(auxChannelCounts[b], kMaxAuxBusChannels) : 0;
                float** bus = auxBuses ? auxBuses[b] : nullptr;
                if (bus) {
                    // One null channel makes the bus fall back to its first channel alone: two
                    // channels with the second null show as one, with the first null as none.
                    bool complete = true;
                    for (std::uint32_t c = 0; c < count; ++c)
                        complete = complete && bus[c] != nullptr;
                    if (complete) {
                        for (std::uint32_t c = 0; c < count; ++c)
                            view[c] = bus[c] + offset;
                    } else if (bus[0]) {
                        view[0] = bus[0] + offset;
                        count = 1;
                    } else {
                        count = 0;
                    }
                } else {
                    // An absent bus shows no channels rather than a count of null pointers.
                    count = 0;
                }
                m_auxCounts[b] = count;
            }
            m_auxPublished = true;
            m_subBlockLength = n;
            if (m_transform)
                m_transform->ProcessSubBlock(n, subChannels.data());
            SetProcessingOffset(0);
            EndSubBlock(n);
            remaining -= n;
            offset += n;
        }

        // The views point into the host's buffers, which belong to this call, so the getters must
        // stop handing them out before it returns.
        m_auxPublished = false;
        m_auxCounts.fill(0);
        m_subBlockLength = 0;
        m_auxBusCount = 0;
        // Host events that arrive between blocks therefore see both flags as false.
        m_flagA = false;
        m_flagB = false;
    }
    if (m_loadMeter)
        m_loadMeter->MeasureBlock();
}

// Rate and channel count are captured by value, so the UI side reports what held when the item was
// posted. The item also holds `this`, so the plug-in must outlive it.
void Plugin::postAudioConfigurationReport()
{
    OperationChain::Executor* executor = m_executorMap->FindPtr(
        {static_cast<std::int32_t>(ExecutionChannel::Processing), static_cast<std::int32_t>(ExecutionChannel::UI)},
        OperationChain::IMMEDIATE);
    if (!executor)
        return;
    const float rate = m_sampleRate;
    const std::uint32_t count = m_numChannels;
    executor->Execute(OperationChain::WorkItem([this, rate, count] {
        DeliverEvent(boost::any(Analytics::UpdateAudioConfiguration{rate, count}));
    }));
}

// Spreads zero-length calls so that each element gets about one per kElementServiceBudget frames.
// Were the budget 48000, 10 elements at 512 frames would give one call about every 4800 frames,
// and 200 elements would give 102400 / 48000 = 2 calls per block.
void Plugin::serviceIdleElements(std::uint32_t frames)
{
    DSP::DSPSet* set = GetDSPSet();
    const std::size_t size = set ? set->GetElementMap().size() : 0;
    const std::uint32_t n = static_cast<std::uint32_t>(size);
    if (n == 0) {
        m_serviceIndex = 0;
        m_serviceCountdown = 0;
        return;
    }
    std::uint32_t toService = 0;
    // Taken in 64 bits, as the product could wrap in 32.
    const std::uint64_t work = static_cast<std::uint64_t>(n) * frames;
    if (work >= kElementServiceBudget) {
        m_serviceCountdown = 0;
        toService = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, work / kElementServiceBudget));
    } else if (m_serviceCountdown <= frames) {
        m_serviceCountdown = kElementServiceBudget / n;
        toService = 1;
    } else {
        m_serviceCountdown -= frames;
        return;
    }

    const auto& elements = set->GetElementMap();
    // However long the block, an element is called at most once in it.
    if (toService >= n) {
        for (const auto& entry : elements) {
            if (entry.second)
                entry.second->ProcessInPlace(0, nullptr);
        }
        m_serviceIndex = 0;
        return;
    }
    // The place is kept as a number because the map may change between blocks; the clamp covers a
    // set that has shrunk.
    std::uint32_t position = std::min(m_serviceIndex, n - 1);
    auto it = std::next(elements.begin(), position);
    for (std::uint32_t i = 0; i < toService; ++i) {
        if (it->second)
            it->second->ProcessInPlace(0, nullptr);
        ++it;
        ++position;
        if (it == elements.end()) {
            it = elements.begin();
            position = 0;
        }
    }
    // The next turn starts after the last element called; null entries use up a turn as well.
    m_serviceIndex = position;
}

void Plugin::preProcessBuses(std::uint32_t count, float** const* entries)
{
    if (m_transform)
        m_transform->OnBeginBusBlock(count, entries);
}

void Plugin::postProcessBuses(std::uint32_t, float** const*)
{
    if (m_transform)
        m_transform->OnEndBusBlock();
}

void Plugin::onHostEvents(std::uint32_t count, const std::uint32_t* words, const std::uint32_t* offsets)
{
    ScopedProcessingFloatMode floatMode;
    // Uses the latest block's context, or null if that block had none.
    DSP::ProcessCallScope call(*this, m_hasContext ? &m_contextCopy : nullptr, m_flagA, m_flagB);
    RunningScope running(m_processingNow);
    if (m_transform)
        m_transform->OnHostEvents(count, words, offsets);
}

// Each thread has its own copy, so the UI thread never reads the one the processing thread
// overwrites; other thread numbers get nothing.
std::optional<HookMusicalContext> Plugin::getMusicalContext(std::uint32_t thread) const
{
    if (thread == 0)
        return m_hasContext ? std::optional<HookMusicalContext>(m_contextCopy) : std::nullopt;
    if (thread == 1)
        return m_uiContext;
    return std::nullopt;
}

// The pointers already include the sub-block's offset, so callers index from 0.
float* const* Plugin::GetAuxBus(std::uint32_t bus) const
{
    if (!m_auxPublished || bus >= m_auxBusCount)
        return nullptr;
    return m_auxViews[bus].data();
}

// Can be lower than the host's count when some of the bus's channels are null.
std::uint32_t Plugin::GetAuxBusChannelCount(std::uint32_t bus) const
{
    if (!m_auxPublished || bus >= m_auxBusCount)
        return 0;
    return m_auxCounts[bus];
}
