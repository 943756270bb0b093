/*
 * Runs a plug-in's DSP between the owner's calls and the module set a subclass supplies through
 * GetDSPSet. SetAudioConfiguration calls the virtual Setup, which recreates the modules in the
 * studio layer, and only then ties the automatable parameters to them by name. Audio enters at
 * ProcessSubBlock, which measures and counts around the virtual Process. Parameter calls resolve
 * modules through a ModuleLookup made afresh over the current set. The studio layer adds an
 * optional preset handler, tested for null wherever it is called.
 */
#include "dsp/chain/TransformBase.h"

#include "XqBase/common/BufferProfiler.h"
#include "XqBase/common/Profiler.h"
#include "dsp/chain/DSPSet.h"

#include <cmath>

namespace DSP {

using XqCore::Private::String;

Util::Profiler& TransformOwner::GetProfilerRegistry()
{
    return Util::Profiler::Instance();
}

// The list's view of the set: its modules by name.
class TransformBase::ModuleLookup final : public AutomatableModuleLookup {
public:
    // The set is borrowed and may be null, in which case every name resolves to null.
    explicit ModuleLookup(DSPSet* set) : m_set(set) {}
    Element* FindModule(const String& name) override { return m_set ? m_set->GetElementPtr(name) : nullptr; }

private:
    DSPSet* m_set;
};

TransformBase::TransformBase(TransformOwner* plugin, std::vector<String> listFiles)
    : m_plugin(plugin), m_listFiles(std::move(listFiles))
{
}

// Defined here because the header only forward-declares BufferProfiler, and its unique_ptr needs
// the full type to destroy it.
TransformBase::~TransformBase() = default;

void TransformBase::SetAudioConfiguration(float samplingRate, ChannelConfig config)
{
    // Destroys the old section before building the new one; the assignment alone would keep both
    // alive for a moment.
    m_profiler.reset();
    m_profiler = std::make_unique<BufferProfiler>(m_plugin->GetProfilerRegistry(), String("Plugin"), 0u,
                                                  samplingRate, String());
    m_beforeConfiguration.Emit();
    Setup(samplingRate, config);
    // Taken after Setup, so that names resolve to the modules just created.
    ModuleLookup modules(GetDSPSet());
    // Built once: host parameter indices must not move while the instance lives.
    if (m_automatable.GetEntries().empty())
        m_automatable.SetEntries(AutomatableParamList::Build(m_listFiles, modules));
    // Needed at every configuration, since Setup may have replaced the modules behind the cached
    // bindings.
    m_automatable.RebuildCache(modules);
    m_afterConfiguration.Emit();
}

void TransformBase::ProcessSubBlock(std::uint32_t frames, float** channels)
{
    if (m_profiler)
        m_profiler->BeginBlock(frames);
    Process(frames, channels);
    // Counted after Process, so code running inside it sees only the frames of earlier sub-blocks.
    m_processedFrames += frames;
    m_auxiliaryFrames = 0;
    if (m_profiler)
        m_profiler->MeasureBlock();
}

void TransformBase::Reset()
{
    if (DSPSet* set = GetDSPSet()) {
        for (const auto& entry : set->GetElements()) {
            Element* element = entry.second.get();
            if (!element)
                continue;
            // m_fullReset counts only while an observer is set; without one each element gets the
            // ordinary Reset.
            if (m_resetObserver) {
                m_resetObserver(m_resetContext, element, true);
                if (m_fullReset)
                    element->ForceReset();
                else
                    element->Reset();
                m_resetObserver(m_resetContext, element, false);
            } else {
                element->Reset();
            }
        }
    }
    // Comes after the elements, so an override finds them already reset.
    OnReset();
    m_processedFrames = 0;
}

AutomatableParamValue TransformBase::GetAutomatableParamValue(std::uint32_t thread, std::uint32_t index)
{
    ModuleLookup modules(GetDSPSet());
    return m_automatable.GetValue(thread, index, modules);
}

bool TransformBase::SetAutomatableParamValue(std::uint32_t thread, std::uint32_t index,
                                             const Controller::KVCAny& value, std::uint32_t sourceKind)
{
    ModuleLookup modules(GetDSPSet());
    return m_automatable.SetValue(thread, index, value, modules, sourceKind);
}

bool TransformBase::SetAutomatableParamValue(std::uint32_t thread, std::uint32_t index,
                                             const AutomatableParamValue& value, std::uint32_t sourceKind)
{
    ModuleLookup modules(GetDSPSet());
    return m_automatable.SetValue(thread, index, value, modules, sourceKind);
}

void TransformBase::SetResetObserver(ResetObserver observer, void* context, bool fullReset)
{
    m_resetObserver = observer;
    m_resetContext = context;
    m_fullReset = fullReset;
}

StudioTransformBase::StudioTransformBase(TransformOwner* plugin, std::vector<String> listFiles)
    : Object("Studio Transform Base"), TransformBase(plugin, std::move(listFiles))
{
}

StudioTransformBase::~StudioTransformBase() = default;

void StudioTransformBase::Initialize()
{
    // The old helper is destroyed first, so the new one is never created beside it.
    m_auxiliaryProcessor.reset();
    m_auxiliaryProcessor = CreateAuxiliaryProcessor();
    m_presetHandler.reset();
    m_presetHandler = CreatePresetHandler();
}

void StudioTransformBase::OnIdle()
{
    if (m_presetHandler)
        m_presetHandler->OnIdle();
}

bool StudioTransformBase::LoadPreset(std::span<const std::uint8_t> data, std::uint32_t mode)
{
    return m_presetHandler ? m_presetHandler->LoadPreset(data, mode) : false;
}

// The delay length is at least 1: a latency of 0 ms gives ceil(0) + 1 = 1.
void StudioTransformBase::Setup(float samplingRate, ChannelConfig config)
{
    if (DSPSet* set = GetDSPSet())
        set->CreateModules(samplingRate, config);
    // The compensation delay this base would size (it processes no audio through it).
    m_delayLength =
        static_cast<std::int32_t>(std::ceil(static_cast<float>(m_latencyMs) / 1000.0f * samplingRate)) + 1;
    // Groups as (query || flag) ? 0 : 2, so either one being true selects 0.
    m_outputState = QueryActiveAtSetup() || GetActiveFlag() ? 0 : 2;
    // Replaces a handler that exists but never introduces one; before Initialize it stays null.
    if (m_presetHandler)
        m_presetHandler = CreatePresetHandler();
    m_setupDone.Emit();
}

void StudioTransformBase::Process(std::uint32_t frames, float** channels)
{
    PreProcess(frames, channels);
    ProcessModules(frames, channels);
    PostProcess(frames, channels);
}

} // namespace DSP
