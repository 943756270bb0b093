/*
 * Applies sample rate and channel layout changes to an instance, and moves latency, activation and
 * idle work between the processing side (0) and the UI side (1). A change saves the state,
 * reconfigures the transform under both locks and puts the state back. If the editor belongs to
 * another thread, its re-creation is parked for onIdle. Latency is cached per side, so asking for
 * it needs no lock, while onIdle, under the UI lock, picks up the news that other threads left in
 * atomics.
 */
#include "PluginCore/Plugin/Plugin.h"

#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/StateChunk.h"
#include "XqBase/common/BufferProfiler.h"
#include "controller/ContextBase.h"
#include "dsp/chain/DSPSet.h"
#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutorMap.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Clears an atomic flag on every way out of a scope.
class AtomicFlagReset {
public:
    explicit AtomicFlagReset(std::atomic<bool>& flag) : m_flag(flag) {}
    ~AtomicFlagReset() { m_flag.exchange(false); }
    AtomicFlagReset(const AtomicFlagReset&) = delete;
    AtomicFlagReset& operator=(const AtomicFlagReset&) = delete;

private:
    std::atomic<bool>& m_flag;
};

// Rates and layouts from the host are outside input: a rate that is not finite or outside what
// any audio device runs at, or a layout without channels, leaves the configuration as it is.
constexpr float kMinSampleRate = 1000.0f;
constexpr float kMaxSampleRate = 1536000.0f;

bool SameConfiguration(float rate, DSP::ChannelConfig config, float currentRate, DSP::ChannelConfig currentConfig)
{
    // A NaN never equals: it always counts as a change.
    return rate == currentRate && config == currentConfig;
}

// Calls `visit(element, side)` for every element that the transform counts towards latency and
// tail on that thread, with the side of the element that thread reads.
template <class Visit>
void ForEachCountedElement(DSP::DSPSet& set, DSP::TransformBase& transform, std::uint32_t thread, Visit visit)
{
    // Only 0 selects the DSP side; any other number reads the UI side.
    const DSP::ElementThreadID side = thread == 0 ? DSP::DSPThread : DSP::UIThread;
    for (const auto& [name, element] : set.GetElementMap()) {
        if (element && transform.IsElementCountedForLatency(thread, name))
            visit(*element, side);
    }
}

} // namespace

bool Plugin::IsAcceptableAudioConfiguration(float rate, DSP::ChannelConfig config)
{
    // Both rate limits are inclusive: 1000 and 1536000 pass, 999 does not.
    const std::uint32_t channels = DSP::GetNumChannels(config);
    return std::isfinite(rate) && rate >= kMinSampleRate && rate <= kMaxSampleRate && channels > 0 &&
           channels <= kMaxChannels;
}

void Plugin::configureAudio(std::uint32_t thread, float sampleRate, DSP::ChannelConfig config)
{
    setAudioConfiguration(thread, sampleRate, config, false);
}

void Plugin::reapplyAudioConfiguration(std::uint32_t thread)
{
    // Forcing skips only the tests for an unchanged configuration; the stored values must still be
    // acceptable, or nothing happens.
    setAudioConfiguration(thread, m_sampleRate, m_channelConfig, true);
}

// The thread number is ignored. Whether the editor can be closed here is decided from the id of
// the calling thread.
void Plugin::setAudioConfiguration(std::uint32_t, float sampleRate, DSP::ChannelConfig config, bool force)
{
    if (!IsAcceptableAudioConfiguration(sampleRate, config))
        return;
    if (!force && SameConfiguration(sampleRate, config, m_sampleRate, m_channelConfig))
        return;
    bool expected = false;
    // One reconfiguration runs at a time. A caller that finds the flag set, even a nested call on
    // the same thread, returns without applying its values.
    if (!m_configuring.compare_exchange_strong(expected, true))
        return;
    AtomicFlagReset configuring(m_configuring);
    SetInSetupState(true);
    // The guards unwind in reverse on every exit: m_reconfiguring clears while both locks are
    // held, then the locks go, then the setup state, and m_configuring last.
    struct SetupReset {
        Plugin& plugin;
        ~SetupReset() { plugin.SetInSetupState(false); }
    } setupReset{*this};
    // Tested again because another thread may have completed the same change between the first
    // test and winning the flag.
    if (!force && SameConfiguration(sampleRate, config, m_sampleRate, m_channelConfig))
        return;

    // The processing lock comes first, then the UI lock. Code that already holds the UI lock must
    // not wait for the processing lock; see drainProcessingChannelIfIdle.
    std::lock_guard<Atomic::CriticalSection> processing(GetProcessingCriticalSection());
    std::lock_guard<Util::PausableRecursiveMutex> ui(*GetUILock());
    m_reconfiguring = true;
    struct ReconfiguringReset {
        bool& flag;
        ~ReconfiguringReset() { flag = false; }
    } reconfiguringReset{m_reconfiguring};
    ClearProcessingActivity();

    std::vector<std::uint8_t> saved;
    // Taken before anything changes. An empty buffer means there is no state to put back, because
    // the size was 0 or saving failed.
    if (const std::uint32_t size = getStateSize(1); size > 0) {
        saved.assign(size, 0);
        if (!saveState(size, saved.data(), 1))
            saved.clear();
    }

    storePersistentParameters();
    if (m_transform)
        m_transform->OnBeforeAudioConfiguration();

    const bool editorExists = m_editor != nullptr;
    // An editor that exists but is not open counts as not local and takes the deferred path.
    const bool editorLocal =
        editorExists && m_editorOpen && m_editorThread == Util::PausableRecursiveMutex::CurrentThreadId();
    PluginEditorPlacement placement;
    bool editorClosed = false;
    if (editorExists && editorLocal) {
        placement = m_editor->GetPlacement();
        closeEditor(false);
        editorClosed = true;
    } else if (editorExists) {
        // Keeps the current elements until reinstantiateEditor has closed the old editor. A second
        // change before that finds the list filled and leaves the first set in place.
        if (m_retainedElements.empty()) {
            if (DSP::DSPSet* set = GetDSPSet()) {
                m_retainedElements.reserve(set->GetElementMap().size());
                for (const auto& entry : set->GetElementMap())
                    m_retainedElements.push_back(entry.second);
            }
        }
        for (const auto& [first, second] : m_objectPairs) {
            second->ReleaseBinding();
            first->Rebind(*second);
        }
    }

    m_sampleRate = sampleRate;
    m_channelConfig = config;
    m_numChannels = DSP::GetNumChannels(config);
    sizeMissingChannelScratch();
    SetSampleRate(sampleRate);
    if (m_loadMeter)
        m_loadMeter->SetSampleRate(sampleRate);

    if (m_transform) {
        // While this is set, LatencyChanged returns at once, so half-configured latencies are not
        // reported. It must be cleared before the single report below, and also on an exception,
        // or later reports would stay muted.
        m_settingTransformRate.store(true);
        try {
            m_transform->SetAudioConfiguration(sampleRate, config);
        } catch (...) {
            m_settingTransformRate.store(false);
            throw;
        }
        m_settingTransformRate.store(false);
        LatencyChanged(0);
    }

    const std::uint32_t version = GetDefinition().GetVersionNumber();
    // Persistent parameters go back first and the saved state is loaded over them; the editor
    // comes last, so it is built on restored values.
    if (!editorExists || editorLocal) {
        restorePersistentParameters();
        if (!saved.empty())
            (void)loadState(static_cast<std::uint32_t>(saved.size()), saved.data(), version, 1);
        if (m_transform)
            m_transform->OnAfterAudioConfiguration();
        if (editorClosed)
            instantiateEditor(placement);
    } else {
        // The editor lives on another thread. The DSP gets the user's settings back now, on this
        // thread, so audio never runs without them; the UI thread's next idle round re-creates
        // the editor and gives the context its part of the parked state.
        restorePersistentParameters();
        if (!saved.empty())
            (void)loadState(static_cast<std::uint32_t>(saved.size()), saved.data(), version, 0);
        // An already parked state stays: the context has not received its part yet, so a state
        // saved since then may lack it. The move must follow loadState, which still reads the
        // buffer.
        if (m_pendingState.empty())
            m_pendingState = std::move(saved);
        if (m_transform)
            m_transform->OnAfterAudioConfiguration();
        m_pendingEditorReinstantiation.store(true);
    }

    // Reached only when the change went through; the early returns leave the flag untouched.
    m_configurationChanged.store(true);
}

void Plugin::reinstantiateEditor()
{
    if (!m_editor)
        return;
    const PluginEditorPlacement placement = m_editor->GetPlacement();
    closeEditor(false);
    // Released only now that the old editor is closed.
    m_retainedElements.clear();
    // The DSP part of the parked state was applied by the reconfiguring thread already.
    if (!m_pendingState.empty()) {
        // A state that cannot be inflated or parsed is dropped, and the editor is still
        // re-created.
        if (auto text = ::PluginCore::StateChunk::Inflate(m_pendingState)) {
            if (auto tree = parseStateTree(*text))
                applyContextState(*tree);
        }
    }
    m_pendingState.clear();
    instantiateEditor(placement);
}

std::uint32_t Plugin::sumLatency(std::uint32_t thread)
{
    DSP::DSPSet* set = GetDSPSet();
    if (!set || !m_transform)
        return 0;
    std::uint32_t total = 0;
    ForEachCountedElement(*set, *m_transform, thread, [&](DSP::Element& element, DSP::ElementThreadID side) {
        // Latencies add up: elements with 64 and 128 samples give 192.
        total += element.GetLatency(side);
    });
    return total;
}

void Plugin::ComputeLatency(std::uint32_t thread, bool notify)
{
    const std::uint32_t latency = sumLatency(thread);
    if (thread == 1) {
        if (latency != m_latencyUI.load()) {
            // Stored before the hook is told, so a host that asks for the latency during the
            // notification gets the new value.
            m_latencyUI.store(latency);
            if (notify && HasHookCall())
                SendLatencyChanged(1, latency);
        }
    } else if (thread == 0) {
        if (latency != m_latencyProcessing.load()) {
            m_latencyProcessing.store(latency);
            if (notify && HasHookCall())
                SendLatencyChanged(0, latency);
            // Emitted even when notify is false, which silences only the hook.
            m_latencyChanged.Emit();
        }
    }
}

void Plugin::UpdateLatencyIfDirty(std::uint32_t thread)
{
    ServiceLatency(thread == 0 ? 0 : 1);
}

bool Plugin::RecomputeChainLatency(std::uint32_t side)
{
    if (side == 0) {
        ComputeLatency(0, true);
        return true;
    }
    // The UI side needs the UI lock; from another thread only when it is free at once.
    Util::PausableRecursiveMutex& ui = *GetUILock();
    // False means nothing was recomputed and m_latencyUI keeps its old value.
    if (!ui.try_lock())
        return false;
    std::lock_guard<Util::PausableRecursiveMutex> held(ui, std::adopt_lock);
    if (DSP::DSPSet* set = GetDSPSet())
        set->PollParamChanges();
    ComputeLatency(1, true);
    return true;
}

void Plugin::LatencyChanged(std::uint32_t thread)
{
    if (!m_transform || m_settingTransformRate.load())
        return;
    DSP::PluginElementHost::LatencyChanged(thread);
}

std::uint32_t Plugin::getLatencySamples(std::uint32_t thread)
{
    if (thread == 1)
        return m_latencyUI.load();
    if (thread == 0)
        return m_latencyProcessing.load();
    return 0;
}

std::uint32_t Plugin::updateLatency(std::uint32_t thread)
{
    if (DSP::DSPSet* set = GetDSPSet()) {
        for (const auto& entry : set->GetElementMap()) {
            if (entry.second)
                entry.second->ProcessInPlace(0, nullptr);
        }
    }
    // The hook is not told, since the caller gets the new value as the result.
    ComputeLatency(0, false);
    ComputeLatency(1, false);
    return getLatencySamples(thread);
}

std::uint32_t Plugin::getTailSamples(std::uint32_t thread)
{
    DSP::DSPSet* set = GetDSPSet();
    if (!set || !m_transform)
        return 0;
    std::uint32_t tail = 0;
    ForEachCountedElement(*set, *m_transform, thread, [&](DSP::Element& element, DSP::ElementThreadID side) {
        // The longest tail counts, not the sum: 4800 and 9600 samples give 9600.
        tail = std::max(tail, element.GetTailSamples(side));
    });
    return tail;
}

void Plugin::setProcessingActive(std::uint32_t thread, bool active, bool keepState)
{
    if (!keepState) {
        if (active) {
            if (thread == 0) {
                resetProcessing();
            } else {
                // Threads other than 0 take the lock, which keeps their reset out of work done
                // under it.
                std::lock_guard<Atomic::CriticalSection> processing(GetProcessingCriticalSection());
                resetProcessing();
            }
        } else {
            ClearProcessingActivity();
        }
    }
    if (thread == 0) {
        if (m_transform)
            m_transform->OnProcessingActiveChanged(active);
        // The editor belongs to the UI thread, which may close it at any moment: the processing
        // thread only leaves the news, and the next idle round hands it to the editor.
        m_pendingActivation.store(active ? 1 : 0);
    } else {
        if (m_transform)
            m_transform->OnProcessingActiveChangedUI(active);
        if (m_editor)
            m_editor->OnProcessingActiveChanged(active, !keepState);
    }
}

void Plugin::resetProcessing()
{
    // Puts back the id that matches no thread, even if Reset throws, so the mark names a thread
    // only while it is resetting.
    struct ResetMark {
        std::atomic<std::thread::id>& mark;
        ~ResetMark() { mark.store(std::thread::id()); }
    } resetMark{m_resetThread};
    m_resetThread.store(std::this_thread::get_id());
    if (m_transform)
        m_transform->Reset();
}

void Plugin::onIdle()
{
    if (!m_postInitialised)
        return;
    std::lock_guard<Util::PausableRecursiveMutex> ui(*GetUILock());
    // -1 means no news. Only the latest change survives: 1 and then 0 between two rounds reaches
    // the editor as one 0. Without an editor the news is taken and dropped.
    if (const int activation = m_pendingActivation.exchange(-1); activation >= 0 && m_editor) {
        m_editor->OnProcessingActiveChangedFromProcessing(activation != 0);
        if (m_editor->GetMessageWindow())
            m_editor->PostEditorMessage(kEditorMessageProcessingActive, static_cast<std::uint64_t>(activation));
    }
    m_executorMap->ConsumeWork(static_cast<int>(ExecutionChannel::UI));
    drainProcessingChannelIfIdle();
    if (m_trackInfoPending.exchange(false) && m_context)
        m_context->OnHostTrackInfoChanged();

    // Comes before the polling and idle calls below, so they already work with the new editor and
    // the restored context.
    if (m_pendingEditorReinstantiation.exchange(false))
        reinstantiateEditor();

    if (TakeStateChanged()) {
        if (DSP::DSPSet* set = GetDSPSet())
            set->PollParamChanges();
        HistoryChanged();
    }

    if (DSP::DSPSet* set = GetDSPSet())
        set->ServiceCommandQueues();
    if (m_transform)
        m_transform->OnIdle();
    if (m_context)
        m_context->OnIdle();
    // Last, so that latency changes marked by the idle calls above are handled in the same round.
    UpdateLatencyIfDirty(1);
}

void Plugin::drainProcessingChannelIfIdle()
{
    if (IsProcessingActive())
        return;
    Atomic::CriticalSection& processing = GetProcessingCriticalSection();
    // onIdle holds the UI lock here, the reverse of the order in setAudioConfiguration, so waiting
    // could deadlock. If the lock is taken, the work is left for a later round.
    if (!processing.try_lock())
        return;
    std::lock_guard<Atomic::CriticalSection> held(processing, std::adopt_lock);
    m_executorMap->ConsumeWork(static_cast<int>(ExecutionChannel::Processing));
}
