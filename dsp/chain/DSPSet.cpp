/*
 * Builds the modules for an audio configuration, swaps them into the set and ties their parameters
 * to a persistent holder per module name. CreateModules works in two phases: it first builds what
 * cannot be reused, then passes each module through ReplaceModule, which either sets the old one
 * up again or announces, detaches and replaces it. Modules are reachable by name through the
 * element map and, inside DSPSet, through typed members; ReplaceModule keeps the two in step. Key
 * lookups return the holders and not the modules, so they go on working across a swap.
 */
#include "dsp/chain/DSPSet.h"

#include "dsp/blocks/AltSolo.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/chain/SimpleGain.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementImpl.h"
#include "dsp/element/ElementParam.h"
#include "dsp/eq/BandSolo.h"
#include "dsp/eq/EQElement.h"
#include "dsp/meters/CorrelationMeter.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "dsp/meters/LoudnessMeter.h"
#include "dsp/meters/SmoothAudioStreamer.h"
#include "dsp/meters/VocalsLUFSDetector.h"

namespace DSP {
namespace {

using XqCore::Private::String;

// Attaches (a module's controllers) or detaches (null) every parameter of one module.
class PersistentRegistrationVisitor final : public Element::ParamVisitor {
public:
    enum Mode : std::int32_t { Attach = 0, Detach = 1 };

    PersistentRegistrationVisitor(Controller::PersistentParamsHolder* holder, Element* element, Mode mode)
        : m_holder(holder), m_element(element), m_mode(mode)
    {
    }

    // The handle passed in is not used: the holder binds controllers, which are fetched from the
    // element by the same name. Binding null under that name is what detaches it, so both modes
    // must visit the same names.
    void VisitFloat(const String& name, ElementParam<float>&) override
    {
        m_holder->BindParam(name, m_mode == Attach ? m_element->GetFloatController(name) : nullptr);
    }
    void VisitBool(const String& name, ElementParam<bool>&) override
    {
        m_holder->BindParam(name, m_mode == Attach ? m_element->GetBoolController(name) : nullptr);
    }
    void VisitEnum(const String& name, ElementParamEnum&) override
    {
        m_holder->BindParam(name, m_mode == Attach ? m_element->GetEnumController(name) : nullptr);
    }

private:
    // Plain pointers are enough, since a visitor is created for a single VisitParams call and
    // dropped after it.
    Controller::PersistentParamsHolder* m_holder;
    Element* m_element;
    Mode m_mode;
};

void ReserveMemoryOf(ElementHost* host, Element* element)
{
    // Does nothing for a null element, for one that is not an ElementImpl or when there is no
    // host, so callers need not check.
    if (auto* impl = dynamic_cast<ElementImpl*>(element); impl && host)
        host->ReserveProcessingMemory(impl->GetTotalMemoryRequirement());
}

} // namespace

DSPSetImpl::DSPSetImpl(ElementHost* host) : m_host(host), m_meterSet(std::make_shared<Meter::MeterSet>()) {}

DSPSetImpl::~DSPSetImpl() = default;

Controller::KVCAny DSPSetImpl::LookupKey(std::string_view key) const
{
    // An unknown name, or one with an empty holder, gives an empty value. Otherwise the result
    // wraps a plain pointer, which is good only while the map keeps the holder.
    const auto entry = m_holders.find(String(key));
    if (entry == m_holders.end() || !entry->second)
        return {};
    return Controller::KVCAny(static_cast<Controller::KVCObject*>(entry->second.get()));
}

std::set<String> DSPSetImpl::ListKeys() const
{
    std::set<String> keys;
    // The end hint saves a search when names arrive in sorted order; the resulting set is the same
    // in any order.
    for (const auto& entry : m_holders)
        keys.insert(keys.end(), entry.first);
    return keys;
}

void DSPSetImpl::ServiceCommandQueues()
{
    // The hook below runs after the modules have been serviced, so it sees the effects of this
    // pass.
    for (const auto& entry : m_elements)
        if (entry.second)
            entry.second->ServiceCommandQueues();
    OnCommandQueuesServiced();
}

void DSPSetImpl::PollParamChanges()
{
    for (const auto& entry : m_elements)
        if (entry.second)
            entry.second->SyncParamChanges();
}

std::shared_ptr<Element> DSPSetImpl::FindElement(const String& name) const
{
    const auto entry = m_elements.find(name);
    return entry == m_elements.end() ? nullptr : entry->second;
}

// Gives no share in ownership: the pointer may dangle once the module is replaced. Use FindElement
// to keep the module alive.
Element* DSPSetImpl::GetElementPtr(const String& name) const
{
    const auto entry = m_elements.find(name);
    return entry == m_elements.end() ? nullptr : entry->second.get();
}

// Does not create a holder; null means no module has been registered under this name.
Controller::PersistentParamsHolder* DSPSetImpl::GetHolder(const String& name) const
{
    const auto entry = m_holders.find(name);
    return entry == m_holders.end() ? nullptr : entry->second.get();
}

void DSPSetImpl::RegisterModule(const String& name, const std::shared_ptr<Element>& element)
{
    m_meterSet->AddElement(element.get());
    // A holder already present for the name is kept and bound to the new module's controllers, so
    // pointers handed out by LookupKey stay good when the module is swapped. `element` must not be
    // null.
    auto& holder = m_holders[name];
    if (!holder)
        holder = std::make_shared<Controller::PersistentParamsHolder>();
    PersistentRegistrationVisitor visitor(holder.get(), element.get(), PersistentRegistrationVisitor::Attach);
    element->VisitParams(visitor);
}

void DSPSetImpl::DetachModule(const String& name, Element* element)
{
    if (!element)
        return;
    // Without a holder there is nothing bound. Detaching the same module twice only binds null
    // again, which happens when CreateModules detaches everything and ReplaceModule then detaches
    // the module it replaces.
    if (Controller::PersistentParamsHolder* holder = GetHolder(name)) {
        PersistentRegistrationVisitor visitor(holder, element, PersistentRegistrationVisitor::Detach);
        element->VisitParams(visitor);
    }
}

template <class T>
void DSPSetImpl::ReplaceModule(const String& name, std::shared_ptr<T>& slot, std::shared_ptr<T> created,
                               float samplingRate, ChannelConfig config)
{
    // An empty `created` means the old module can be set up again. The slot is then non-null,
    // because the slot and the map entry are filled together further down.
    auto entry = m_elements.find(name);
    if (entry != m_elements.end() && entry->second && !created) {
        // Re-set-up in place: nothing is announced and the registration stays.
        entry->second = slot;
        slot->Setup(samplingRate, config);
        return;
    }
    // Neither an old module nor a new one. CreateModules does not get here, since it builds a
    // module whenever the name has none.
    if (!created)
        return;
    // Removal is announced while the map still returns the old module, and before its parameters
    // are detached. The local copy keeps it alive during both steps.
    if (entry != m_elements.end() && entry->second) {
        const std::shared_ptr<Element> old = entry->second;
        m_elementRemoved.Emit(name, old);
        DetachModule(name, old.get());
    }
    slot = std::move(created);
    std::shared_ptr<Element> element = slot;
    // Overwriting the entry drops the set's last reference to the old module, which lives on only
    // if something else still holds it.
    m_elements[name] = element;
    // Listeners to the first signal can already find the module by name, but its parameters are
    // not yet bound to the holder; on the second signal they are.
    m_elementAdded.Emit(name, element);
    RegisterModule(name, element);
    m_elementRegistered.Emit(name, element);
}

// The modules of one configuration, built before any of the set's modules is touched. An empty
// pointer where the old module is set up again in place.
struct DSPSet::NewModules {
    std::shared_ptr<Meter::SmoothAudioStreamer> smoothAudioStreamer;
    std::shared_ptr<Meter::CrestFactorMeter> crestFactorMeter;
    std::shared_ptr<AltSolo::AltSolo> altSolo;
    std::shared_ptr<PlumblineDSP::BandSolo> bandSolo;
    std::shared_ptr<PlumblineDSP::EQElement> eq;
    std::shared_ptr<Tavi::CircularAudioRecorder> analysisCircularAudioRecorder;
    std::shared_ptr<Tavi::AudioRecorder> systemAudioRecorder;
    std::shared_ptr<PlumblineDSP::VocalsLUFSDetector> vocalsLUFSDetector;
    std::shared_ptr<PlumblineDSP::LoudnessMeter> loudnessMeter;
    std::shared_ptr<PlumblineDSP::CorrelationMeter> phaseMeter;
    std::shared_ptr<SimpleGain> simpleGain;
};

DSPSet::DSPSet(ElementHost* host, int analysisOnly) : DSPSetImpl(host), m_analysisOnly(analysisOnly) {}

DSPSet::~DSPSet() = default;

void DSPSet::CreateModules(float samplingRate, ChannelConfig config)
{
    ElementHost* host = GetElementHost();
    // False for a missing module too, so the first configuration builds everything it needs.
    const auto reusable = [&](const std::shared_ptr<Element>& old) {
        return old && old->CanSetup(samplingRate, config);
    };
    // Creation order; each module is built unless its predecessor can be set up again in place.
    const auto build = [&](const char* name, auto& target, auto&& make) {
        // A target left empty is the message to ReplaceModule that the old module stays. Memory is
        // reserved here, in the building phase, and only for modules newly made.
        if (!reusable(FindElement(name))) {
            target = make();
            ReserveMemoryOf(host, target.get());
        }
    };

    // If a constructor throws during this phase, the modules built so far are released with this
    // object while the map and the typed members still hold the old ones.
    NewModules next;
    build(kAnalysisCircularAudioRecorder, next.analysisCircularAudioRecorder, [&] {
        return std::make_shared<Tavi::CircularAudioRecorder>(
            host, samplingRate, config, kAnalysisCircularAudioRecorder,
            Tavi::CircularAudioRecorder::Options{5.0f, -40.0f});
    });
    build(kSystemAudioRecorder, next.systemAudioRecorder, [&] {
        return std::make_shared<Tavi::AudioRecorder>(host, samplingRate, config, kSystemAudioRecorder,
                                                     Tavi::AudioRecorder::Options{210.0f, -40.0f});
    });
    build(kSmoothAudioStreamer, next.smoothAudioStreamer, [&] {
        return std::make_shared<Meter::SmoothAudioStreamer>(host, samplingRate, config, kSmoothAudioStreamer);
    });
    build(kCrestFactorMeter, next.crestFactorMeter, [&] {
        return std::make_shared<Meter::CrestFactorMeter>(host, samplingRate, config, kCrestFactorMeter,
                                                         Meter::CrestFactorMeter::ValueCallback{});
    });
    build(kVocalsLUFSDetector, next.vocalsLUFSDetector, [&] {
        return std::make_shared<PlumblineDSP::VocalsLUFSDetector>(host, samplingRate, config,
                                                                  kVocalsLUFSDetector);
    });
    build(kLoudnessMeter, next.loudnessMeter, [&] {
        return std::make_shared<PlumblineDSP::LoudnessMeter>(host, samplingRate, config, kLoudnessMeter);
    });
    build(kPhaseMeter, next.phaseMeter, [&] {
        return std::make_shared<PlumblineDSP::CorrelationMeter>(host, samplingRate, config, kPhaseMeter);
    });
    // An analysis-only set has the seven modules above; the full set adds these four, which makes
    // eleven. Their typed members stay null in an analysis-only set.
    if (!IsAnalysisOnly()) {
        build(kAltSolo, next.altSolo,
              [&] { return std::make_shared<AltSolo::AltSolo>(host, samplingRate, config); });
        build(kBandSolo, next.bandSolo,
              [&] { return std::make_shared<PlumblineDSP::BandSolo>(host, samplingRate, config); });
        build(kEQ, next.eq,
              [&] { return std::make_shared<PlumblineDSP::EQElement>(host, samplingRate, config, kEQ); });
        build(kSimpleGain, next.simpleGain,
              [&] { return std::make_shared<SimpleGain>(host, samplingRate, config); });
    }

    // From here on the set changes; a failure leaves it marked until the next complete call.
    m_failed = true;
    m_samplingRate = samplingRate;
    m_numChannels = static_cast<std::int32_t>(DSP::GetNumChannels(config));
    DetachPersistentParams();
    // Replacement follows the creation order, one module at a time. A listener called for an early
    // module still finds the old versions of later ones: when the loudness meter is announced, the
    // EQ entry has not changed yet.
    ReplaceModule(kAnalysisCircularAudioRecorder, m_analysisCircularAudioRecorder,
                  std::move(next.analysisCircularAudioRecorder), samplingRate, config);
    ReplaceModule(kSystemAudioRecorder, m_systemAudioRecorder, std::move(next.systemAudioRecorder),
                  samplingRate, config);
    ReplaceModule(kSmoothAudioStreamer, m_smoothAudioStreamer, std::move(next.smoothAudioStreamer),
                  samplingRate, config);
    ReplaceModule(kCrestFactorMeter, m_crestFactorMeter, std::move(next.crestFactorMeter), samplingRate,
                  config);

    // Imposed on every configuration, also on a meter that was kept.
    if (m_crestFactorMeter) {
        // The value goes to parameter index 4, which exists only with at least five parameters; a
        // meter with fewer is left as it is.
        if (m_crestFactorMeter->GetNumParams() > 4)
            (void)m_crestFactorMeter->SetParamValueOnThread<float>(UIThread, 4, kCrestFactorMedianCount);
        // Relaxed order makes the flag itself atomic but orders no other memory, so a reader must
        // not conclude from it that other writes have become visible.
        m_crestFactorMeter->hostStateGate.store(true, std::memory_order_relaxed);
    }

    ReplaceModule(kVocalsLUFSDetector, m_vocalsLUFSDetector, std::move(next.vocalsLUFSDetector), samplingRate,
                  config);
    ReplaceModule(kLoudnessMeter, m_loudnessMeter, std::move(next.loudnessMeter), samplingRate, config);
    ReplaceModule(kPhaseMeter, m_phaseMeter, std::move(next.phaseMeter), samplingRate, config);
    if (!IsAnalysisOnly()) {
        ReplaceModule(kAltSolo, m_altSolo, std::move(next.altSolo), samplingRate, config);
        ReplaceModule(kBandSolo, m_bandSolo, std::move(next.bandSolo), samplingRate, config);
        ReplaceModule(kEQ, m_eq, std::move(next.eq), samplingRate, config);
        ReplaceModule(kSimpleGain, m_simpleGain, std::move(next.simpleGain), samplingRate, config);
    }
    m_failed = false;
}

void DSPSet::DetachPersistentParams()
{
    // Members are null before the first configuration, and four of them stay so in an
    // analysis-only set, hence the test.
    const auto detach = [this](const char* name, Element* element) {
        if (element)
            DetachModule(name, element);
    };
    detach(kSmoothAudioStreamer, m_smoothAudioStreamer.get());
    detach(kCrestFactorMeter, m_crestFactorMeter.get());
    detach(kAltSolo, m_altSolo.get());
    detach(kBandSolo, m_bandSolo.get());
    detach(kEQ, m_eq.get());
    detach(kAnalysisCircularAudioRecorder, m_analysisCircularAudioRecorder.get());
    detach(kSystemAudioRecorder, m_systemAudioRecorder.get());
    detach(kVocalsLUFSDetector, m_vocalsLUFSDetector.get());
    detach(kLoudnessMeter, m_loudnessMeter.get());
    detach(kPhaseMeter, m_phaseMeter.get());
    detach(kSimpleGain, m_simpleGain.get());
}

std::uint32_t DSPSet::GetMaxSystemDelay() const
{
    // Adds the maxima as if the modules ran one after another: latencies of 0, 64 and 512 give
    // 576. It is an upper figure and not the delay at this moment.
    std::uint32_t total = 0;
    for (const auto& entry : GetElements())
        if (entry.second)
            total += entry.second->GetMaxLatency();
    return total;
}

} // namespace DSP
