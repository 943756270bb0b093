/*
 * Implements the common behaviour of audio elements: lookup of parameters by name, block
 * processing, and the exchange of commands between the UI and processing sides. ProcessRegion is
 * the audio entry point; under the host's processing lock it delivers waiting commands, cuts the
 * block into pieces or fixed chunks for ProcessLane, and blends in the delayed dry signal when the
 * bypass crossfade is on. Commands travel through one queue to the processing side and return
 * through another, and ServiceCommandQueues finishes or resends them. Reset, hold,
 * parameter-change and pause states are passed down the tree of children.
 */
#include "dsp/element/ElementImpl.h"

#include "dsp/element/ControllerSet.h"
#include "dsp/element/ElementParam.h"
#include "dsp/element/HumanReadableParamVisitor.h"
#include "tasks/DiagnosticSink.h"
#include "tasks/ReaderWriterQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace DSP {

Element::~Element()
{
    // Emitted first, while the providers and named values still exist. Derived parts are already
    // destroyed at this point, so a listener must not rely on anything a subclass adds.
    m_destroyed.Emit();
    m_meterResultProviders.clear();
    m_namedValues.clear();
}

void Element::VisitParams(ParamVisitor& visitor)
{
    for (auto& [name, param] : GetParams())
        param.Visit(name, visitor);
}

ElementParamVariant Element::FindParam(const XqCore::Private::String& name) const
{
    const ElementParamMap& params = GetParams();
    const auto found = params.find(name);
    // An unknown name gives an empty variant, which the caller has to test before use.
    return found != params.end() ? found->second : ElementParamVariant();
}

std::optional<ParamValue> Element::GetNamedParamValue(ElementThreadID thread,
                                                      const XqCore::Private::String& name) const
{
    const ElementParamMap& params = GetParams();
    const auto found = params.find(name);
    if (found == params.end())
        return std::nullopt;
    return found->second.ReadValue(thread);
}

namespace {

template <class T>
T NamedValueOr0(const Element& element, ElementThreadID thread, const XqCore::Private::String& name)
{
    // Two cases end in zero or false: an unknown name, and a parameter holding another type. There
    // is no conversion, so asking for the float value of a bool parameter that is true gives 0.0,
    // not 1.0.
    const std::optional<ParamValue> value = element.GetNamedParamValue(thread, name);
    if (!value)
        return T{};
    const T* typed = std::get_if<T>(&*value);
    return typed ? *typed : T{};
}

} // namespace

float Element::GetFloatParamValue(ElementThreadID thread, const XqCore::Private::String& name) const
{
    return NamedValueOr0<float>(*this, thread, name);
}

bool Element::GetBoolParamValue(const XqCore::Private::String& name) const
{
    return NamedValueOr0<bool>(*this, UIThread, name);
}

unsigned int Element::GetEnumParamValue(const XqCore::Private::String& name) const
{
    return NamedValueOr0<unsigned int>(*this, UIThread, name);
}

Controller::FloatParam* Element::GetFloatController(const XqCore::Private::String& name)
{
    Controller::ControllerSet* set = GetControllerSet();
    // Null when the element has no controller set; otherwise the set decides what an unknown name
    // gives.
    return set ? set->GetFloatParam(name) : nullptr;
}

Controller::BoolParam* Element::GetBoolController(const XqCore::Private::String& name)
{
    Controller::ControllerSet* set = GetControllerSet();
    return set ? set->GetBoolParam(name) : nullptr;
}

Controller::EnumParam* Element::GetEnumController(const XqCore::Private::String& name)
{
    Controller::ControllerSet* set = GetControllerSet();
    return set ? set->GetEnumParam(name) : nullptr;
}

namespace {

std::uint32_t FaderLength(float rate, float fadeTime)
{
    // Rate times seconds, rounded to whole samples: 48000 and 0.01 give 480.
    return static_cast<std::uint32_t>(std::lround(rate * fadeTime));
}

// Scratch of one block: from the host's pool, or the heap without a host. Released in reverse.
class Scratch {
public:
    Scratch(ElementHost* host, std::uint32_t bytes) : m_host(host), m_bytes(bytes)
    {
        // Zero bytes take nothing: the raw pointer stays null, Aligned then returns null and
        // Release does nothing.
        if (bytes == 0)
            return;
        m_raw = host ? host->AllocateProcessingMemory(bytes) : ::operator new(bytes);
    }
    ~Scratch() { Release(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    template <class T> T* Aligned() const
    {
        if (!m_raw)
            return nullptr;
        auto address = reinterpret_cast<std::uintptr_t>(m_raw);
        // Rounds up to the next multiple of the alignment, a power of two: for 8, address 0x1004
        // becomes 0x1008. This can skip up to alignof(T) - 1 bytes, so callers ask for some bytes
        // more than the data needs.
        address = (address + alignof(T) - 1) & ~(std::uintptr_t(alignof(T)) - 1);
        return reinterpret_cast<T*>(address);
    }
    void Release()
    {
        if (!m_raw)
            return;
        if (m_host)
            m_host->ReleaseProcessingMemory(m_raw, m_bytes);
        else
            ::operator delete(m_raw);
        // Cleared so that the destructor does not release the block again after an explicit call.
        m_raw = nullptr;
    }

private:
    ElementHost* m_host;
    std::uint32_t m_bytes;
    void* m_raw = nullptr;
};

} // namespace

// Prepares the queues, channel tables and fader, but no dry delay lines: each lane gets an empty
// list, which SetBypassCrossfadeEnabled fills. A null host is accepted and the maximum block size
// is then 8192.
ElementImpl::ElementImpl(ElementHost* host, XqCore::Private::String name, float samplingRate,
                         ChannelConfig config, const Options& options)
    : m_host(host), m_name(std::move(name)), m_samplingRate(samplingRate), m_channelConfig(config),
      m_numChannels(DSP::GetNumChannels(config)), m_numAuxInputs(options.numAuxInputs),
      m_numAuxOutputs(options.numAuxOutputs), m_numLanes(options.numLanes),
      m_toDSPQueue(std::make_unique<Queue>(512)), m_fromDSPQueue(std::make_unique<Queue>(512)),
      m_fadeTime(options.fadeTime), m_threadGuard(options.guardThreadAccess)
{
    // The processing side writes the way back's slots: written once here, their pages are resident
    // before the audio thread reaches them.
    DSPCommand* slot = nullptr;
    while (m_fromDSPQueue->try_enqueue(nullptr)) {
    }
    while (m_fromDSPQueue->try_dequeue(slot)) {
    }
    SizeChannelTables();
    m_dryDelayLines.resize(m_numLanes);
    m_fader = std::make_unique<BypassFader>(m_numChannels, FaderLength(m_samplingRate, m_fadeTime));
    m_lanes.resize(m_numLanes);
    for (LaneBuffer& lane : m_lanes)
        lane.capacity = host ? host->GetMaxBlockSize() : 8192;
}

// Shorthand with a fade of 0.01 seconds and the thread guard switched on.
ElementImpl::ElementImpl(ElementHost* host, XqCore::Private::String name, float samplingRate,
                         ChannelConfig config, std::uint32_t numAuxInputs, std::uint32_t numAuxOutputs,
                         std::uint32_t numLanes)
    : ElementImpl(host, std::move(name), samplingRate, config,
                  Options{0.01f, numAuxInputs, numAuxOutputs, numLanes, true})
{
}

ElementImpl::~ElementImpl()
{
    // Finish reports each discarded command to the host, so the host must still be alive when the
    // element is destroyed.
    DiscardPendingCommands();
}

// Commands in both queues are deleted without being executed; the host still hears that each one
// has finished.
void ElementImpl::DiscardPendingCommands()
{
    DSPCommand* command = nullptr;
    while (m_toDSPQueue->try_dequeue(command))
        Finish(command);
    while (m_fromDSPQueue->try_dequeue(command))
        Finish(command);
}

void ElementImpl::SizeChannelTables()
{
    // The main channels come first, followed by one group of the same width per auxiliary bus. Two
    // channels with one auxiliary input give (1 + 1) * 2 = 4 entries, where 0 and 1 are the main
    // ones.
    const std::size_t in = std::size_t(m_numAuxInputs + 1) * m_numChannels;
    const std::size_t out = std::size_t(m_numAuxOutputs + 1) * m_numChannels;
    m_inputTable.assign(in, nullptr);
    m_outputTable.assign(out, nullptr);
    m_inputTable2.assign(in, nullptr);
    m_outputTable2.assign(out, nullptr);
}

Element* ElementImpl::GetChild(std::uint32_t index)
{
    return index < m_children.size() ? m_children[index] : nullptr;
}
const Element* ElementImpl::GetChild(std::uint32_t index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

void ElementImpl::AddChild(ElementImpl* child)
{
    if (!child)
        return;
    // Only the raw pointer is stored, and ~ElementImpl does not delete it. The order of adding is
    // the order in which children receive the calls passed down.
    m_children.push_back(child);
    child->SetParent(this);
}

void ElementImpl::Setup(float rate, ChannelConfig config)
{
    if (!CanSetup(rate, config))
        return;
    // Unchanged settings return here, so neither the lanes are reset nor OnSetup called; use Reset
    // to clear the state at the same rate.
    if (rate == m_samplingRate && config == m_channelConfig)
        return;
    const std::uint32_t n = DSP::GetNumChannels(config);
    if (n != m_numChannels)
        m_fader = std::make_unique<BypassFader>(n, FaderLength(rate, m_fadeTime));
    else
        m_fader->SetLength(static_cast<std::uint32_t>(rate * m_fadeTime));
    m_samplingRate = rate;
    m_channelConfig = config;
    m_numChannels = n;
    // Must follow the new channel count and precede SizeFifos, which takes the number of input
    // FIFOs from the size of m_inputTable.
    SizeChannelTables();
    for (LaneBuffer& lane : m_lanes) {
        if (lane.fixedBlockSize != 0) {
            lane.primed = false;
            // Sizing comes before ResetLane, which writes zeros into the output FIFOs and needs
            // them long enough.
            SizeFifos(lane);
        }
        ResetLane(lane);
    }
    // Called last, so that an override sees the new rate, channel count and tables.
    OnSetup();
}

// Calls may be nested: the hook runs and the children are told only when the count goes from 0 to
// 1. A second begin merely raises it to 2.
void ElementImpl::BeginParamChanges()
{
    if (++m_paramChangeCount != 1)
        return;
    OnBeginParamChanges();
    // The qualified call goes straight to this implementation in the child, bypassing an override;
    // a subclass takes part through OnBeginParamChanges.
    for (ElementImpl* child : m_children)
        child->ElementImpl::BeginParamChanges();
}

void ElementImpl::EndParamChanges()
{
    // An end without a begin is treated as the last one: the count becomes 1, drops to 0 below,
    // and the hook still runs. The unsigned count thus cannot wrap.
    if (m_paramChangeCount == 0)
        m_paramChangeCount = 1;
    if (--m_paramChangeCount != 0)
        return;
    OnEndParamChanges();
    for (ElementImpl* child : m_children)
        child->ElementImpl::EndParamChanges();
}

void ElementImpl::BeginHold()
{
    // Counted like the parameter changes: only the first begin and the last end reach the hooks
    // and the children, so a child's count rises by one however deeply the parent is nested.
    if (++m_holdCount != 1)
        return;
    OnHoldBegin();
    for (ElementImpl* child : m_children)
        child->BeginHold();
}

void ElementImpl::EndHold()
{
    if (m_holdCount == 0)
        m_holdCount = 1;
    if (--m_holdCount != 0)
        return;
    OnHoldEnd();
    for (ElementImpl* child : m_children)
        child->EndHold();
}

// Returns lanes, markers and dry delay lines to silence and puts the fader at its end position
// without a ramp. ResetInternal is skipped when nothing has been processed since the last reset,
// which makes repeated resets cheap; ForceReset removes that shortcut.
void ElementImpl::Reset()
{
    std::unique_lock<Atomic::CriticalSection> lock;
    if (m_host)
        lock = std::unique_lock<Atomic::CriticalSection>(m_host->GetProcessingLock());
    for (LaneBuffer& lane : m_lanes)
        ResetLane(lane);
    m_requestedStart = {};
    m_requestedEnd = {};
    if (!m_inResetState)
        ResetInternal();
    for (auto& lane : m_dryDelayLines)
        for (auto& line : lane)
            line->Clear();
    // The fader's target is the bypassed state, the inverse of active. Jumping there keeps a fade
    // from before the reset from continuing in the next block.
    m_active = IsActive(DSPThread);
    m_fader->SetTarget(!m_active);
    m_fader->JumpToTarget();
    m_inResetState = true;
}

void ElementImpl::ForceReset()
{
    m_inResetState = false;
    for (LaneBuffer& lane : m_lanes)
        lane.primed = false;
    Reset();
}

// Clears the lanes and markers only. Unlike Reset it leaves the dry delay lines, the fader and the
// reset state as they are.
void ElementImpl::ResetLaneBuffers()
{
    std::unique_lock<Atomic::CriticalSection> lock;
    if (m_host)
        lock = std::unique_lock<Atomic::CriticalSection>(m_host->GetProcessingLock());
    for (LaneBuffer& lane : m_lanes)
        ResetLane(lane);
    m_requestedStart = {};
    m_requestedEnd = {};
    OnLanesReset(false);
}

std::uint32_t ElementImpl::GetMaxBlockSize() const
{
    return m_host ? m_host->GetMaxBlockSize() : 8192;
}

std::uint32_t ElementImpl::GetRegionMargin() const
{
    // The latency plus two seconds: a latency of 256 at 48000 gives 96256 samples.
    return static_cast<std::uint32_t>(GetLatency(DSPThread) + 2.0 * m_samplingRate);
}

void ElementImpl::CollectReadableParams(std::map<XqCore::Private::String, float>& floats,
                                        std::map<XqCore::Private::String, bool>& bools,
                                        std::map<XqCore::Private::String, XqCore::Private::String>& enums)
{
    HumanReadableParamVisitor visitor(floats, bools, enums);
    VisitParams(visitor);
}

std::uint32_t ElementImpl::GetTotalMemoryRequirement() const
{
    // Summed in 64 bits and clamped at the end, so that a huge requirement becomes the largest
    // 32-bit value instead of wrapping to a small one.
    std::uint64_t total = GetMemoryRequirement();
    if (m_bypassCrossfadeEnabled) {
        // These terms mirror the two scratch blocks ProcessRegion takes, and must change with
        // them. Two channels of 512 frames add 1024 * 4 + 4 = 4100 bytes for samples and 2 * 8 + 8
        // = 24 for the pointer table.
        const std::uint64_t samples = std::uint64_t(m_numChannels) * GetMaxBlockSize();
        if (samples != 0)
            total += samples * 4 + 4;
        if (m_numChannels != 0)
            total += std::uint64_t(m_numChannels) * 8 + 8;
    }
    // Only the largest child counts, not the sum, which holds as long as one child has released
    // its scratch before the next takes its own.
    std::uint32_t largestChild = 0;
    for (const ElementImpl* child : m_children)
        largestChild = std::max(largestChild, child->GetTotalMemoryRequirement());
    total += largestChild;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
}

bool ElementImpl::IsBypassTransitionPending() const
{
    // True during a ramp, and also when the activity has changed but UpdateActiveState has not
    // picked it up yet.
    return m_fader->IsRamping() || (m_bypassCrossfadeEnabled && IsActive(DSPThread) != m_active);
}

void ElementImpl::UpdateActiveState()
{
    if (!m_bypassCrossfadeEnabled)
        return;
    const bool active = IsActive(DSPThread);
    if (active == m_active)
        return;
    m_active = active;
    // Only the target changes here; the ramp itself is made by the fader's Process at the end of
    // ProcessRegion.
    m_fader->SetTarget(!m_active);
}

void ElementImpl::SetBlockMarkers(XqCore::Private::checked_value<std::uint32_t> start,
                                  XqCore::Private::checked_value<std::uint32_t> end)
{
    m_requestedStart = start;
    m_requestedEnd = end;
}

void ElementImpl::GetSubBlockMarkers(XqCore::Private::checked_value<std::uint32_t>& start,
                                     XqCore::Private::checked_value<std::uint32_t>& end) const
{
    start = m_subBlockStart;
    end = m_subBlockEnd;
}

void ElementImpl::GetCurrentChannelTables(float**& inputs, float**& outputs) const
{
    inputs = m_currentInputs;
    outputs = m_currentOutputs;
}

// Replaces the host's timeline for this element. ProcessRegion advances a valid sample position by
// each processed piece, so the override keeps running from block to block.
void ElementImpl::SetTimelineOverride(const TimelineInfo& info)
{
    m_timelineOverride = info;
    m_timelineOverrideValid = true;
}

TimelineInfo ElementImpl::GetTimelineInfo() const
{
    if (m_timelineOverrideValid)
        return m_timelineOverride;
    TimelineInfo info;
    if (m_host)
        m_host->GetTimelineInfo(info);
    return info;
}

// The capacities only grow. Reserving may move the FIFO storage and no lock is taken here, so call
// it during set-up and not while a block is processed.
void ElementImpl::ReserveSubBlockCapacity(std::uint32_t size)
{
    for (LaneBuffer& lane : m_lanes) {
        lane.capacity = std::max(lane.capacity, GetMaxBlockSize());
        lane.subBlockCapacity = std::max(lane.subBlockCapacity, size);
        ReserveFifos(lane);
    }
}

// Room for fixed sizes up to the reserved one, so that a later size change allocates nothing.
void ElementImpl::ReserveFifos(LaneBuffer& lane)
{
    const std::size_t block = std::max(GetMaxBlockSize(), 1u);
    const std::size_t n = lane.subBlockCapacity;
    lane.inFifo.resize(m_inputTable.size());
    lane.outFifo.resize(m_numChannels);
    for (auto& fifo : lane.inFifo)
        fifo.reserve(block + n);
    for (auto& fifo : lane.outFifo)
        fifo.reserve(block + 2 * n);
}

void ElementImpl::SetFixedBlockSize(std::uint32_t size)
{
    std::unique_lock<Atomic::CriticalSection> lock;
    if (m_host)
        lock = std::unique_lock<Atomic::CriticalSection>(m_host->GetProcessingLock());
    for (LaneBuffer& lane : m_lanes) {
        // Lanes already at this size keep their buffered audio. For the others the FIFOs are sized
        // and reset under the lock; size 0 returns a lane to direct processing.
        if (lane.fixedBlockSize == size)
            continue;
        lane.fixedBlockSize = size;
        lane.subBlockCapacity = std::max(lane.subBlockCapacity, size);
        lane.primed = false;
        SizeFifos(lane);
        ResetLane(lane);
    }
}

void ElementImpl::SizeFifos(LaneBuffer& lane)
{
    const std::uint32_t n = lane.fixedBlockSize;
    const std::size_t block = std::max(GetMaxBlockSize(), 1u);
    if (n == 0)
        return;
    // Sized in place: within the reserved room (ReserveFifos) this allocates nothing.
    lane.inFifo.resize(m_inputTable.size());
    lane.outFifo.resize(m_numChannels);
    // Before a piece is added the input FIFO holds at most n - 1 frames, and a piece has at most
    // block frames, so block + n is enough. The output side can hold its n - 1 frames plus the
    // chunks completed by that piece, hence 2 * n.
    for (auto& fifo : lane.inFifo)
        fifo.assign(block + n, 0.0f);
    for (auto& fifo : lane.outFifo)
        fifo.assign(block + 2 * std::size_t(n), 0.0f);
}

void ElementImpl::ResetLane(LaneBuffer& lane)
{
    lane.blockLength = lane.handedOut = 0;
    lane.inFill = 0;
    // The output starts with n - 1 zeros, the delay of fixed-size mode. With fewer, a short first
    // block could find too few frames: for n = 64 a block of 63 frames completes no chunk and uses
    // exactly these 63 zeros.
    lane.outFill = lane.fixedBlockSize == 0 ? 0 : lane.fixedBlockSize - 1;
    for (auto& fifo : lane.outFifo)
        std::fill(fifo.begin(), fifo.begin() + lane.outFill, 0.0f);
}

bool ElementImpl::IsThreadAccessDirect(ElementThreadID thread) const
{
    if (!m_host)
        return true;
    // Direct access is allowed when the caller already is the named thread, or when no processing
    // can run beside it because the host is suspended or inactive.
    return m_host->GetCurrentThreadID() == thread || m_host->IsProcessingSuspended() ||
           !m_host->IsProcessingActive();
}

bool ElementImpl::IsThreadAccessDirectInTree(ElementThreadID thread) const
{
    return !IsThreadGuardedInTree() || IsThreadAccessDirect(thread);
}

bool ElementImpl::IsThreadGuardedInTree() const
{
    // One unguarded element on the way up to the root, this one included, removes the guard for
    // everything below it.
    for (const ElementImpl* e = this; e; e = e->m_parent)
        if (!e->m_threadGuard)
            return false;
    return true;
}

void ElementImpl::SyncParamChanges()
{
    for (ElementImpl* child : m_children)
        child->SyncParamChanges();
}

ElementParamMap& ElementImpl::GetParams()
{
    // Stays empty: nobody may insert into the shared map of parameterless elements.
    static ElementParamMap empty;
    return empty;
}

const ElementParamMap& ElementImpl::GetParams() const
{
    // Goes through the non-const overload, so that both return the same map.
    return const_cast<ElementImpl*>(this)->GetParams();
}

void ElementImpl::ProcessLane(std::uint32_t lane, std::uint32_t numFrames, float** channels)
{
    // The base class processes lane 0 only; a subclass with more lanes has to override this.
    if (lane == 0)
        ProcessInPlaceInternal(numFrames, channels);
}

void ElementImpl::Finish(DSPCommand* command)
{
    // The host is told before the deletion, while the pointer it received in OnCommandPosted is
    // still valid.
    if (m_host)
        m_host->OnCommandFinished(this, command);
    delete command;
}

// Runs both halves of a command on the calling thread. The UI half is skipped if the first returns
// false; a command that stays active after both is queued for another round.
void ElementImpl::RunNow(DSPCommand* command)
{
    if (!command->Execute())
        command->SetActive(false);
    if (command->IsActive() && !command->ExecuteUI())
        command->SetActive(false);
    if (command->IsActive())
        m_toDSPQueue->enqueue(command);
    else
        Finish(command);
}

// Takes over the command, which is deleted by Finish in the end. While a guarded element is being
// processed it is only queued; otherwise it runs at once, provided the processing lock is free.
void ElementImpl::PostCommand(DSPCommand* command)
{
    if (!command)
        return;
    if (m_host)
        m_host->OnCommandPosted(this, command);
    const bool live = IsThreadGuardedInTree();
    if (m_host && live && m_host->IsProcessingActive()) {
        m_toDSPQueue->enqueue(command);
        return;
    }
    std::unique_lock<Atomic::CriticalSection> lock;
    if (m_host) {
        // Only tried, so that the caller does not wait behind a block in progress; when the lock
        // is taken, the command goes to the queue instead.
        lock = std::unique_lock<Atomic::CriticalSection>(m_host->GetProcessingLock(), std::try_to_lock);
        if (!lock.owns_lock()) {
            m_toDSPQueue->enqueue(command);
            return;
        }
    }
    // Older commands go first, so that running this one directly does not overtake them.
    DeliverPendingCommands();
    RunNow(command);
}

void ElementImpl::DeliverPendingCommands()
{
    if (m_commandQueuePaused)
        return;
    // Children deliver theirs before this element, so its own commands find the children up to
    // date.
    for (ElementImpl* child : m_children)
        child->DeliverPendingCommands();
    for (;;) {
        // The way back never allocates; while it is full the rest waits for the next delivery.
        if (m_fromDSPQueue->size_approx() >= m_fromDSPQueue->max_capacity())
            return;
        // The command is looked at first and removed only when there is one. OnCommandsDelivered
        // runs just when the queue is drained, not when delivery stops because of a pause or a
        // full way back.
        DSPCommand** front = m_toDSPQueue->peek();
        if (!front) {
            OnCommandsDelivered();
            return;
        }
        DSPCommand* command = *front;
        m_toDSPQueue->pop();
        // An inactive command is not executed but still travels back, because the deletion belongs
        // to the UI side and not to the audio thread.
        if (command->IsActive()) {
            bool keep = false;
            try {
                keep = command->Execute();
            } catch (...) {
                // Nothing may escape the processing thread; the command is finished instead.
                OperationChain::ReportDiagnostic("A command failed on the processing side and was finished");
                keep = false;
            }
            if (!keep)
                command->SetActive(false);
        }
        (void)m_fromDSPQueue->try_enqueue(command);
        // The command just executed may have paused the queue. It is already on its way back, and
        // those behind it stay queued in order.
        if (m_commandQueuePaused)
            return;
    }
}

// First handles what came back from the processing side: a command that is still wanted by both
// halves is sent out again, the others are finished. When processing is inactive, it then also
// runs the waiting commands itself, since no block would deliver them.
void ElementImpl::ServiceCommandQueues()
{
    DSPCommand* command = nullptr;
    while (m_fromDSPQueue->try_dequeue(command)) {
        if (command->IsCancelled())
            command->SetActive(false);
        if (command->IsActive() && !command->ExecuteUI())
            command->SetActive(false);
        if (command->IsActive())
            m_toDSPQueue->enqueue(command);
        else
            Finish(command);
    }
    if (!m_host || !m_host->IsProcessingActive()) {
        std::unique_lock<Atomic::CriticalSection> lock;
        if (m_host)
            lock = std::unique_lock<Atomic::CriticalSection>(m_host->GetProcessingLock(), std::try_to_lock);
        if (!m_host || lock.owns_lock()) {
            // Commands that stay active are collected and queued again after the loop. Queuing
            // them at once would let the loop take them out again and never end.
            std::vector<DSPCommand*> kept;
            while (m_toDSPQueue->try_dequeue(command)) {
                if (command->IsActive() && !command->Execute())
                    command->SetActive(false);
                if (command->IsCancelled())
                    command->SetActive(false);
                if (command->IsActive() && !command->ExecuteUI())
                    command->SetActive(false);
                if (command->IsActive())
                    kept.push_back(command);
                else
                    Finish(command);
            }
            for (DSPCommand* k : kept)
                m_toDSPQueue->enqueue(k);
        }
    }
    for (ElementImpl* child : m_children)
        child->ServiceCommandQueues();
    OnCommandQueuesServiced();
}

namespace {
// Pauses the queue from within a delivery, so that commands posted before it still run and later
// ones wait.
class PauseDSPCommandQueueCommand final : public DSPCommand {
public:
    explicit PauseDSPCommandQueueCommand(ElementImpl* target) : m_target(target) {}
    bool Execute() override
    {
        m_target->SetDSPCommandQueuePaused(true);
        // False makes it run once: the command is marked inactive and finished when it comes back.
        return false;
    }

private:
    ElementImpl* m_target;
};
} // namespace

void ElementImpl::PauseDSPCommandQueueUI()
{
    PostCommand(new PauseDSPCommandQueueCommand(this));
}

void ElementImpl::SetPausedInTree(bool paused)
{
    // An element already in this state also ends the walk for its subtree.
    if (m_commandQueuePaused == paused)
        return;
    m_commandQueuePaused = paused;
    for (ElementImpl* child : m_children)
        child->SetPausedInTree(paused);
}

void ElementImpl::SetDSPCommandQueuePaused(bool paused)
{
    if (m_commandQueuePaused == paused)
        return;
    // Running inside a delivery (the pause command) the flag is set afterwards, so the delivery
    // loop sees it and stops.
    if (!paused)
        DeliverPendingCommands();
    if (m_commandQueuePaused != paused) {
        m_commandQueuePaused = paused;
        for (ElementImpl* child : m_children)
            child->SetPausedInTree(paused);
    }
}

void ElementImpl::SetBypassCrossfadeEnabled(bool enable)
{
    // Only a root element crossfades; the call is ignored for an element with a parent.
    if (m_parent)
        return;
    m_bypassCrossfadeEnabled = enable;
    if (enable && (m_dryDelayLines.empty() || m_dryDelayLines[0].size() != m_numChannels)) {
        // One sample longer than the largest latency, so a maximum of 100 gives lines of 101. The
        // lines are made only if missing or if the channel count differs, and the host memory is
        // reserved at the same time.
        const std::uint32_t length = GetMaxLatency() + 1;
        for (auto& lane : m_dryDelayLines) {
            lane.clear();
            for (std::uint32_t c = 0; c < m_numChannels; ++c)
                lane.push_back(std::make_unique<DryDelayLine>(length));
        }
        if (m_host)
            m_host->ReserveProcessingMemory(GetTotalMemoryRequirement());
    }
}

// Fixed-size mode: the block joins the input FIFOs, every whole chunk is processed in place there
// and moved to the output FIFOs, and the block's frames are taken from the front of those. The
// block is taken in pieces of at most the maximum block size, which the FIFOs are sized for.
void ElementImpl::ProcessFixedChunks(std::uint32_t lane, std::uint32_t numFrames, float** channels,
                                     float** input, std::size_t inputCount, bool processLane)
{
    LaneBuffer& buffer = m_lanes[lane];
    const std::uint32_t n = buffer.fixedBlockSize;
    const std::uint32_t piece = std::max(GetMaxBlockSize(), 1u);
    const bool copyBack = ModifiesAudio();
    for (std::uint32_t done = 0; done < numFrames;) {
        const std::uint32_t count = std::min(numFrames - done, piece);
        // A new piece is appended behind the frames left over from the previous one, for auxiliary
        // inputs as well as main channels.
        for (std::size_t c = 0; c < inputCount; ++c)
            std::memcpy(buffer.inFifo[c].data() + buffer.inFill, input[c] + done, count * sizeof(float));
        buffer.inFill += count;
        std::uint32_t consumed = 0;
        // Frames waiting in both FIFOs always add up to n - 1 between pieces. With n = 64 and a
        // first block of 100, one chunk runs: 36 input frames remain, and the output holds 63 + 64
        // - 100 = 27. The output therefore never lacks the frames the block needs.
        while (buffer.inFill - consumed >= n) {
            for (std::size_t c = 0; c < inputCount; ++c)
                m_inputTable[c] = buffer.inFifo[c].data() + consumed;
            m_subBlockStart = {};
            m_subBlockEnd = {};
            m_subBlockOffset = 0;
            m_currentInputs = m_inputTable.data();
            if (processLane)
                ProcessLane(lane, n, m_inputTable.data());
            m_currentInputs = nullptr;
            if (m_timelineOverrideValid && m_timelineOverride.samplePosition.valid)
                m_timelineOverride.samplePosition.value += n;
            for (std::uint32_t c = 0; c < m_numChannels; ++c)
                std::memcpy(buffer.outFifo[c].data() + buffer.outFill, buffer.inFifo[c].data() + consumed,
                            n * sizeof(float));
            buffer.outFill += n;
            consumed += n;
            m_subBlockOffset = n;
        }
        const std::uint32_t left = buffer.inFill - consumed;
        for (std::size_t c = 0; c < inputCount; ++c)
            std::memmove(buffer.inFifo[c].data(), buffer.inFifo[c].data() + consumed, left * sizeof(float));
        buffer.inFill = left;
        for (std::uint32_t c = 0; c < m_numChannels; ++c) {
            float* fifo = buffer.outFifo[c].data();
            // An element that does not modify audio leaves the caller's channels alone, undelayed;
            // the output FIFO still moves on to keep its fill level right.
            if (copyBack)
                std::memcpy(channels[c] + done, fifo, count * sizeof(float));
            std::memmove(fifo, fifo + count, (buffer.outFill - count) * sizeof(float));
        }
        buffer.outFill -= count;
        done += count;
    }
    // The table pointed into the FIFOs, whose storage may be resized later, so no pointer is left
    // behind.
    std::fill(m_inputTable.begin(), m_inputTable.end(), nullptr);
}

void ElementImpl::ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels)
{
    if (lane >= GetNumLanes())
        return;
    const bool crossfade = m_bypassCrossfadeEnabled;
    const bool hasBlock = numFrames != 0 && channels != nullptr;
    const std::uint32_t samples = crossfade && hasBlock ? m_numChannels * numFrames : 0;
    // Both blocks are taken before the lock and given back after it, the table first, because the
    // host's scratch is a stack. The extra 4 and 8 bytes leave room for the rounding in Aligned.
    // Without the crossfade nothing is allocated.
    Scratch drySamples(m_host, samples == 0 ? 0 : samples * 4 + 4);
    Scratch dryTable(m_host, crossfade && m_numChannels != 0 ? m_numChannels * 8 + 8 : 0);
    {
        std::unique_lock<Atomic::CriticalSection> lock;
        if (m_host)
            lock = std::unique_lock<Atomic::CriticalSection>(m_host->GetProcessingLock());
        if (!DeliversCommandsItself())
            DeliverPendingCommands();
        // A call without frames or channels still delivers commands and registers a change of
        // activity, but processes no audio.
        if (!hasBlock) {
            UpdateActiveState();
        } else {
            const bool processLane = ProcessingLeavesResetState();
            // Set before processing, so that the next Reset calls ResetInternal again. If the lane
            // is not processed, the reset state stays as it is.
            if (processLane)
                m_inResetState = false;
            if (m_host && m_host->IsBlockStartBoundary()) {
                m_requestedStart = 0u;
                m_requestedEnd = 0u;
            }
            float** input = channels;
            if (m_numAuxInputs > 0 && GetAuxInputChannels()) {
                // Main channels first, then the auxiliary ones: with two channels, entry 2 is the
                // first auxiliary pointer.
                for (std::uint32_t c = 0; c < m_numChannels; ++c)
                    m_inputTable2[c] = channels[c];
                for (std::size_t i = m_numChannels; i < m_inputTable2.size(); ++i)
                    m_inputTable2[i] = GetAuxInputChannels()[i - m_numChannels];
                input = m_inputTable2.data();
            }
            float** output = nullptr;
            if (m_numAuxOutputs > 0 && GetAuxOutputChannels()) {
                for (std::uint32_t c = 0; c < m_numChannels; ++c)
                    m_outputTable2[c] = channels[c];
                for (std::size_t i = m_numChannels; i < m_outputTable2.size(); ++i)
                    m_outputTable2[i] = GetAuxOutputChannels()[i - m_numChannels];
                output = m_outputTable2.data();
            }
            float* dryData = drySamples.Aligned<float>();
            float** dry = dryTable.Aligned<float*>();
            if (crossfade) {
                const std::uint32_t latency = GetLatency(DSPThread);
                for (std::uint32_t c = 0; c < m_numChannels; ++c) {
                    // The dry copy must be taken before processing, which overwrites the channels
                    // in place. Delaying it by the current latency lines it up with the processed
                    // signal, so that the fade does not mix two shifted versions.
                    DryDelayLine& line = *m_dryDelayLines[lane][c];
                    if (latency != line.GetTargetDelay())
                        line.SetDelay(latency);
                    line.ProcessBlock(channels[c], dryData + std::size_t(c) * numFrames, numFrames);
                    dry[c] = dryData + std::size_t(c) * numFrames;
                }
            }
            LaneBuffer& buffer = m_lanes[lane];
            buffer.blockLength = numFrames;
            buffer.handedOut = 0;
            const std::uint32_t maxBlock = GetMaxBlockSize();
            if (m_host)
                m_host->SetProcessingOffset(0);
            std::uint32_t runningOffset = 0;
            const std::size_t inputCount = input == channels ? m_numChannels : m_inputTable2.size();
            const std::size_t outputCount = output ? m_outputTable2.size() : 0;
            if (buffer.fixedBlockSize != 0) {
                ProcessFixedChunks(lane, numFrames, channels, input, inputCount, processLane);
                // Marks the block as used up, so that the loop below only clears the tables and
                // ends.
                buffer.handedOut = numFrames;
            }
            for (;;) {
                buffer.primed = false;
                // Pass-through: the whole block is one chunk.
                if (buffer.handedOut >= buffer.blockLength) {
                    std::fill(m_inputTable.begin(), m_inputTable.end(), nullptr);
                    std::fill(m_outputTable.begin(), m_outputTable.end(), nullptr);
                    m_subBlockStart = 0u;
                    m_subBlockEnd = 0u;
                    break;
                }
                std::copy(input, input + inputCount, m_inputTable.begin());
                if (output)
                    std::copy(output, output + outputCount, m_outputTable.begin());
                // Set before the pieces run, so that the second pass of the outer loop takes the
                // break above.
                buffer.handedOut = numFrames;
                m_subBlockStart = m_requestedStart;
                m_subBlockEnd = m_requestedEnd;
                m_subBlockOffset = 0;
                std::uint32_t remaining = numFrames;
                // Cuts the block into pieces of at most the maximum size: 1200 frames with a
                // maximum of 512 run as 512, 512 and 176, at offsets 0, 512 and 1024. The table
                // pointers advance with each piece, while the markers stay the same for the whole
                // block.
                while (remaining > 0) {
                    std::uint32_t length = remaining;
                    if (maxBlock != 0 && maxBlock < remaining)
                        length = maxBlock;
                    m_currentInputs = m_inputTable.data();
                    m_currentOutputs = output ? m_outputTable.data() : nullptr;
                    if (processLane)
                        ProcessLane(lane, length, m_inputTable.data());
                    if (m_timelineOverrideValid && m_timelineOverride.samplePosition.valid)
                        m_timelineOverride.samplePosition.value += length;
                    // A block that fits in one piece leaves the host's offset at 0.
                    if (length != numFrames) {
                        runningOffset += length;
                        if (m_host)
                            m_host->SetProcessingOffset(runningOffset);
                    }
                    m_currentOutputs = nullptr;
                    m_currentInputs = nullptr;
                    for (std::size_t i = 0; i < inputCount; ++i)
                        m_inputTable[i] += length;
                    for (std::size_t i = 0; i < outputCount; ++i)
                        m_outputTable[i] += length;
                    m_subBlockOffset += length;
                    remaining -= length;
                }
            }
            buffer.primed = false;
            buffer.blockLength = buffer.handedOut = 0;
            if (crossfade) {
                // The hooks see the processed and the dry signal separately, before the fader
                // writes its mix into the channels.
                OnProcessedBlock(numFrames, channels);
                OnDryBlock(numFrames, dry);
                // Done just before the fader runs, so that a change of activity starts its ramp in
                // this same block.
                UpdateActiveState();
                m_fader->SetImmediate(false);
                m_fader->Process(numFrames, dry, channels);
            }
        }
    }
    dryTable.Release();
    drySamples.Release();
}

} // namespace DSP
