#pragma once

#include "dsp/element/BypassFader.h"
#include "dsp/element/DryDelayLine.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace moodycamel {
template <typename T, size_t MAX_BLOCK_SIZE> class ReaderWriterQueue;
}

namespace DSP {

// The framework part of every element: command mailbox, lanes, sub-blocking, bypass crossfade,
// children. Threads:
// - construction, Setup, AddChild, SetBypassCrossfadeEnabled, holds: UI thread while the element
//   is not processed (may allocate).
// - PostCommand, ServiceCommandQueues, PauseDSPCommandQueueUI: UI thread; never block (the
//   processing lock is only tried); may allocate.
// - ProcessInPlace / ProcessRegion / DeliverPendingCommands: processing thread, under the host's
//   processing lock; no allocation when the host serves scratch memory.
// - Reset, ForceReset, ResetLaneBuffers, SetFixedBlockSize: any thread; block on the lock.
class ElementImpl : public Element, public DSPCommandMailbox {
public:
    using Options = ElementOptions;

    ElementImpl(ElementHost* host, XqCore::Private::String name, float samplingRate, ChannelConfig config,
                const Options& options);
    ElementImpl(ElementHost* host, XqCore::Private::String name, float samplingRate, ChannelConfig config,
                std::uint32_t numAuxInputs, std::uint32_t numAuxOutputs, std::uint32_t numLanes);
    ~ElementImpl() override;

    XqCore::Private::String GetName() const override { return m_name; }
    void ServiceCommandQueues() override;
    std::uint32_t GetNumChildren() const override { return static_cast<std::uint32_t>(m_children.size()); }
    Element* GetChild(std::uint32_t index) override;
    const Element* GetChild(std::uint32_t index) const override;
    void Setup(float rate, ChannelConfig config) override;
    float GetSamplingRate() const override { return m_samplingRate; }
    ChannelConfig GetChannelConfig() const override { return m_channelConfig; }
    std::uint32_t GetNumChannels() const override { return m_numChannels; }
    std::uint32_t GetLatency(ElementThreadID thread) const override { return GetLatencyInternal(thread); }
    std::uint32_t GetMaxLatency() const override { return GetMaxLatencyInternal(); }
    void BeginParamChanges() override;
    void EndParamChanges() override;
    void BeginParamUpdate() { BeginParamChanges(); }
    void EndParamUpdate() { EndParamChanges(); }
    void BeginHold() override;
    void EndHold() override;
    void Reset() override;
    void ForceReset() override;
    void ProcessInPlace(std::uint32_t numFrames, float** channels) override
    {
        ProcessRegion(0, numFrames, channels);
    }
    void ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels) override;
    void PostCommand(DSPCommand* command) override;
    void SetBypassCrossfadeEnabled(bool enable) override;

    // An element without parameters; the dispatcher replaces all of these.
    void SyncParamChanges() override;
    std::uint32_t GetNumParams() const override { return 0; }
    ParamValue GetParamValueByID(ElementThreadID, const XqCore::Private::String&) const override
    {
        return 0.0f;
    }
    bool SetParamValueByID(ElementThreadID, const XqCore::Private::String&, const ParamValue&) override
    {
        return false;
    }
    ElementParamMap& GetParams() override;
    const ElementParamMap& GetParams() const override;
    const ParamSpec& GetParamInfo(const XqCore::Private::String&) const override { return EmptyParamSpec(); }
    Controller::ControllerSet* GetControllerSet() override { return nullptr; }

    void SetTag(std::int32_t tag) { m_tag = tag; }
    std::int32_t GetTag() const { return m_tag; }
    std::uint32_t GetNumLanes() const { return m_numLanes; }

    // Memory the element takes from the host's processing pool per block, with its children's.
    virtual std::uint32_t GetTotalMemoryRequirement() const;
    virtual void ResetLaneBuffers();
    virtual std::uint32_t GetMaxBlockSize() const;
    virtual std::uint32_t GetRegionMargin() const;
    // UI thread: the parameters whose value differs from their default, by type.
    virtual void CollectReadableParams(std::map<XqCore::Private::String, float>& floats,
                                       std::map<XqCore::Private::String, bool>& bools,
                                       std::map<XqCore::Private::String, XqCore::Private::String>& enums);

    ElementHost* GetHost() { return m_host; }
    const ElementHost* GetHost() const { return m_host; }
    void SetDisplayName(XqCore::Private::checked_value<XqCore::Private::String> name)
    {
        m_displayName = std::move(name);
    }
    const XqCore::Private::checked_value<XqCore::Private::String>& GetDisplayName() const
    {
        return m_displayName;
    }
    void AddChild(ElementImpl* child);
    const std::vector<ElementImpl*>& GetChildren() const { return m_children; }
    void SetParent(ElementImpl* parent) { m_parent = parent; }
    ElementImpl* GetParent() const { return m_parent; }
    bool HasParent() const { return m_parent != nullptr; }

    bool IsBypassCrossfadeEnabled() const { return m_bypassCrossfadeEnabled; }
    bool IsBypassTransitionPending() const;
    bool IsFullyBypassed() const { return m_bypassCrossfadeEnabled && m_fader->GetState() == 2; }
    void UpdateActiveState();
    bool IsInResetState() const { return m_inResetState; }
    void ClearResetState() { m_inResetState = false; }
    bool IsHeld() const { return m_holdCount > 0; }
    std::int32_t GetHoldCount() const { return m_holdCount; }
    std::int32_t GetParamChangeCount() const { return m_paramChangeCount; }

    void SetBlockMarkers(XqCore::Private::checked_value<std::uint32_t> start,
                         XqCore::Private::checked_value<std::uint32_t> end);
    void GetSubBlockMarkers(XqCore::Private::checked_value<std::uint32_t>& start,
                            XqCore::Private::checked_value<std::uint32_t>& end) const;
    void GetCurrentChannelTables(float**& inputs, float**& outputs) const;
    std::uint32_t GetSubBlockOffset() const { return m_subBlockOffset; }
    void SetTimelineOverride(const TimelineInfo& info);
    void ClearTimelineOverride() { m_timelineOverrideValid = false; }
    TimelineInfo GetTimelineInfo() const;

    void ReserveSubBlockCapacity(std::uint32_t size);
    void SetFixedBlockSize(std::uint32_t size);
    std::uint32_t GetFixedBlockSize() const { return m_lanes.empty() ? 0 : m_lanes[0].fixedBlockSize; }
    std::uint32_t GetFixedBlockLatency() const
    {
        const std::uint32_t n = GetFixedBlockSize();
        return n == 0 ? 0 : n - 1;
    }

    bool IsThreadAccessDirect(ElementThreadID thread) const;
    bool IsThreadAccessDirectInTree(ElementThreadID thread) const;
    bool IsThreadGuardedInTree() const;
    void EnableThreadGuard(bool enable) { m_threadGuard = enable; }

    // Processing side, with the processing lock held.
    void DeliverPendingCommands();
    void SetDSPCommandQueuePaused(bool paused);
    // UI thread: pauses delivery after the commands posted so far.
    void PauseDSPCommandQueueUI();

    // The ready mark is the thread guard: until it is on for the element and its ancestors, the
    // element is not live and a posted command runs at once whenever the lock is free.
    void MarkReady() { m_threadGuard = true; }

    // Whether processing writes its channels (meters only read them): region runs write back only then.
    bool WritesAudio() const { return ModifiesAudio(); }

protected:
    // Destruction, outside processing: finishes every command still queued in either direction.
    // An element whose commands use its own members calls it from its destructor, while those
    // members still exist; the base's destructor finds the queues empty then.
    void DiscardPendingCommands();

    virtual std::uint32_t GetLatencyInternal(ElementThreadID) const { return 0; }
    virtual std::uint32_t GetMaxLatencyInternal() const { return 0; }
    virtual void ResetInternal() {}
    virtual void ProcessInPlaceInternal(std::uint32_t, float**) {}
    virtual void ProcessLane(std::uint32_t lane, std::uint32_t numFrames, float** channels);
    virtual void OnSetup() {}
    virtual float** GetAuxInputChannels() { return nullptr; }
    virtual float** GetAuxOutputChannels() { return nullptr; }
    virtual bool ModifiesAudio() const { return true; }
    virtual void OnLanesReset(bool) {}
    virtual bool ProcessingLeavesResetState() const { return true; }
    virtual bool DeliversCommandsItself() const { return false; }
    virtual void OnCommandQueuesServiced() {}
    virtual void OnCommandsDelivered() {}
    virtual void OnHoldBegin() {}
    virtual void OnHoldEnd() {}
    virtual void OnBeginParamChanges() {}
    virtual void OnEndParamChanges() {}
    virtual std::uint32_t GetMemoryRequirement() const { return 0; }

private:
    struct LaneBuffer {
        std::uint32_t fixedBlockSize = 0;
        std::uint32_t capacity = 0;
        std::uint32_t subBlockCapacity = 0;
        bool primed = true;
        // Pass-through record of the block being processed.
        std::uint32_t blockLength = 0;
        std::uint32_t handedOut = 0;
        // Fixed-size mode: input collects until a whole chunk is there; output starts with
        // fixedBlockSize - 1 frames of silence, the delay of the mode.
        std::vector<std::vector<float>> inFifo;
        std::vector<std::vector<float>> outFifo;
        std::uint32_t inFill = 0;
        std::uint32_t outFill = 0;
    };
    using Queue = moodycamel::ReaderWriterQueue<DSPCommand*, 512>;

    void RunNow(DSPCommand* command);
    void SizeFifos(LaneBuffer& lane);
    void ReserveFifos(LaneBuffer& lane);
    void ResetLane(LaneBuffer& lane);
    void ProcessFixedChunks(std::uint32_t lane, std::uint32_t numFrames, float** channels, float** input,
                            std::size_t inputCount, bool processLane);
    void Finish(DSPCommand* command);
    void SizeChannelTables();
    void SetPausedInTree(bool paused);

    ElementHost* m_host;
    XqCore::Private::String m_name;
    XqCore::Private::checked_value<XqCore::Private::String> m_displayName;
    float m_samplingRate;
    ChannelConfig m_channelConfig;
    std::uint32_t m_numChannels;
    std::uint32_t m_numAuxInputs;
    std::uint32_t m_numAuxOutputs;
    std::uint32_t m_numLanes;
    std::vector<LaneBuffer> m_lanes;
    std::vector<float*> m_inputTable, m_outputTable, m_inputTable2, m_outputTable2;
    float** m_currentInputs = nullptr;
    float** m_currentOutputs = nullptr;
    std::uint32_t m_subBlockOffset = 0;
    std::int32_t m_holdCount = 0;
    std::int32_t m_paramChangeCount = 0;
    std::atomic<bool> m_inResetState{false};
    bool m_commandQueuePaused = false;
    std::int32_t m_tag = 0;
    XqCore::Private::checked_value<std::uint32_t> m_requestedStart, m_requestedEnd;
    XqCore::Private::checked_value<std::uint32_t> m_subBlockStart, m_subBlockEnd;
    TimelineInfo m_timelineOverride;
    bool m_timelineOverrideValid = false;
    std::vector<ElementImpl*> m_children;
    std::unique_ptr<Queue> m_toDSPQueue;
    std::unique_ptr<Queue> m_fromDSPQueue;
    bool m_bypassCrossfadeEnabled = false;
    std::vector<std::vector<std::unique_ptr<DryDelayLine>>> m_dryDelayLines;
    std::unique_ptr<BypassFader> m_fader;
    float m_fadeTime;
    bool m_active = true;
    ElementImpl* m_parent = nullptr;
    bool m_threadGuard;
};

} // namespace DSP
