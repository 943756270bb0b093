#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/PersistentParamsHolder.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "dsp/element/Element.h"
#include "dsp/element/ElementHost.h"
#include "dsp/element/ElementTypes.h"
#include "dsp/host/MeterSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace DSP {
class SimpleGain;
}
namespace DSP::AltSolo {
class AltSolo;
}
namespace DSP::Meter {
class SmoothAudioStreamer;
class CrestFactorMeter;
} // namespace DSP::Meter
namespace Tavi {
class AudioRecorder;
class CircularAudioRecorder;
} // namespace Tavi
namespace PlumblineDSP {
class BandSolo;
class EQElement;
class VocalsLUFSDetector;
class LoudnessMeter;
class CorrelationMeter;
} // namespace PlumblineDSP

// The plug-in's set of DSP modules: each created by a fixed module name for the current rate and
// channel layout, kept in a typed slot and in a map by name, its meters in a meter set and its
// parameters reachable as persistent parameters under "<module name>.<parameter name>", which
// survive the modules being re-created.
//
// Threads (the set takes no lock of its own):
// - construction, CreateModules, destruction: the thread that applies the audio configuration,
//   with the caller holding the processing lock (the plug-in's UI thread once the plug-in object
//   applies configurations there; the standalone program's main thread before capture starts).
//   Allocates. The element signals and the persistent parameters' observers are called
//   synchronously on that same thread.
// - ServiceCommandQueues, PollParamChanges, key-value look-ups, FindElement: UI thread.
// - the slot accessors: any thread that holds the processing lock (the processing thread uses
//   them through the transform); no allocation.
namespace DSP {

class DSPSetBase : public Controller::KeyValueCoding {
public:
    using ElementMap = std::map<XqCore::Private::String, std::shared_ptr<Element>>;

    DSPSetBase() = default;
    ~DSPSetBase() override = default;
    DSPSetBase(const DSPSetBase&) = delete;
    DSPSetBase& operator=(const DSPSetBase&) = delete;

    virtual void CreateModules(float samplingRate, ChannelConfig config) = 0;
    virtual void ServiceCommandQueues() = 0;
    virtual void PollParamChanges() = 0;
    virtual std::shared_ptr<Element> FindElement(const XqCore::Private::String& name) const = 0;
    virtual const ElementMap& GetElementMap() const = 0;
    virtual Element* GetElementPtr(const XqCore::Private::String& name) const = 0;
    virtual const ElementMap& GetElements() const = 0;
    // Nothing calls these through the set; reserved.
    virtual std::uint32_t GetReservedValue0() const { return 0; }
    virtual std::uint32_t GetReservedValue1() const { return 0; }
    virtual std::uint32_t GetReservedValue2() const { return 0; }
    virtual void ReservedOperation() {}
    // Bytes the plug-in stores beside its state as "DSPSet Extra Bytes"; none unless a set has some.
    virtual std::optional<std::vector<std::uint8_t>> GetExtraStateBytes() const { return std::nullopt; }
    virtual void SetExtraStateBytes(std::optional<std::span<const std::uint8_t>>) {}

    // Emitted by the plug-in object after it has loaded a saved or legacy state; never by the set.
    Signal<>& StateLoaded() { return m_stateLoaded; }
    void EmitStateLoaded() { m_stateLoaded.Emit(); }
    Signal<>& ReservedSignal0() { return m_reserved0; }
    Signal<>& ReservedSignal1() { return m_reserved1; }

private:
    Signal<> m_reserved0;
    Signal<> m_reserved1;
    Signal<> m_stateLoaded;
};

class DSPSetImpl : public DSPSetBase {
public:
    using ElementSignal = Signal<const XqCore::Private::String&, std::shared_ptr<Element>>;
    using HolderMap = std::map<XqCore::Private::String, std::shared_ptr<Controller::PersistentParamsHolder>>;

    explicit DSPSetImpl(ElementHost* host);
    ~DSPSetImpl() override;

    // Key-value coding: the persistent-parameter holder of a module name (empty when unknown),
    // and the names that have one.
    Controller::KVCAny LookupKey(std::string_view key) const override;
    std::set<XqCore::Private::String> ListKeys() const override;

    void ServiceCommandQueues() override;
    void PollParamChanges() override;
    std::shared_ptr<Element> FindElement(const XqCore::Private::String& name) const override;
    const ElementMap& GetElementMap() const override { return m_elements; }
    Element* GetElementPtr(const XqCore::Private::String& name) const override;
    const ElementMap& GetElements() const override { return m_elements; }

    virtual Meter::MeterSet* GetMeterSet() const { return m_meterSet.get(); }

    ElementSignal& ElementRemoved() { return m_elementRemoved; }
    ElementSignal& ElementAdded() { return m_elementAdded; }
    ElementSignal& ElementRegistered() { return m_elementRegistered; }

    ElementHost* GetElementHost() const { return m_host; }
    // Null for a name that was never registered.
    Controller::PersistentParamsHolder* GetHolder(const XqCore::Private::String& name) const;

protected:
    virtual void OnCommandQueuesServiced() {}

    // After a new module has been stored: its meters into the meter set, its parameters attached
    // to the name's persistent parameters (created on first sight).
    void RegisterModule(const XqCore::Private::String& name, const std::shared_ptr<Element>& element);
    // Before a module is replaced: its name's persistent parameters fall back on values of their own.
    void DetachModule(const XqCore::Private::String& name, Element* element);

    // Replaces the module stored under the name by `created` (or re-sets-up the old one in place
    // when it can be): removed, added, registered are announced in that order.
    template <class T>
    void ReplaceModule(const XqCore::Private::String& name, std::shared_ptr<T>& slot,
                       std::shared_ptr<T> created, float samplingRate, ChannelConfig config);

    ElementMap& Elements() { return m_elements; }

private:
    // Declared in reverse order of destruction: signals go last, the element map after the
    // holders and the meter set.
    ElementSignal m_elementRemoved;
    ElementSignal m_elementAdded;
    ElementSignal m_elementRegistered;
    ElementMap m_elements;
    ElementHost* m_host;
    HolderMap m_holders;
    std::shared_ptr<Meter::MeterSet> m_meterSet;
};

class DSPSet : public DSPSetImpl, public Trackable {
public:
    // The module names, which key the element map, the persistent parameters and the list of
    // automatable parameters.
    static constexpr const char* kAnalysisCircularAudioRecorder = "Analysis Circular Audio Recorder";
    static constexpr const char* kSystemAudioRecorder = "System Audio Recorder";
    static constexpr const char* kSmoothAudioStreamer = "Smooth Audio Streamer";
    static constexpr const char* kCrestFactorMeter = "Crest Factor Meter";
    static constexpr const char* kVocalsLUFSDetector = "Vocals LUFS Detector";
    static constexpr const char* kLoudnessMeter = "Loudness Meter";
    static constexpr const char* kPhaseMeter = "Phase Meter";
    static constexpr const char* kAltSolo = "Alt Solo";
    static constexpr const char* kBandSolo = "Band Solo";
    static constexpr const char* kEQ = "EQ";
    static constexpr const char* kSimpleGain = "Simple Gain";

    // The crest factor meter's median window that the set imposes on every configuration.
    static constexpr float kCrestFactorMedianCount = 150.0f;

    // analysisOnly: the standalone program's set, without the four modules that change the audio.
    DSPSet(ElementHost* host, int analysisOnly);
    ~DSPSet() override;

    // (Re)creates every module for the rate and layout. Every new module is built before any old
    // one is touched, so a failure while building leaves the previous set as it was. Should
    // anything fail once the replacement has begun (a signal slot, registration), the set is
    // marked failed until the next complete CreateModules and the transform leaves audio alone.
    void CreateModules(float samplingRate, ChannelConfig config) override;
    bool IsFailed() const { return m_failed; }

    bool IsAnalysisOnly() const { return m_analysisOnly != 0; }
    float GetSamplingRate() const { return m_samplingRate; }
    std::int32_t GetNumChannels() const { return m_numChannels; }

    // Each answers its slot's module, null while it is empty.
    Meter::SmoothAudioStreamer* GetSmoothAudioStreamer() const { return m_smoothAudioStreamer.get(); }
    Meter::CrestFactorMeter* GetCrestFactorMeter() const { return m_crestFactorMeter.get(); }
    AltSolo::AltSolo* GetAltSolo() const { return m_altSolo.get(); }
    PlumblineDSP::BandSolo* GetBandSolo() const { return m_bandSolo.get(); }
    PlumblineDSP::EQElement* GetEQ() const { return m_eq.get(); }
    Tavi::CircularAudioRecorder* GetAnalysisCircularAudioRecorder() const
    {
        return m_analysisCircularAudioRecorder.get();
    }
    Tavi::AudioRecorder* GetSystemAudioRecorder() const { return m_systemAudioRecorder.get(); }
    PlumblineDSP::VocalsLUFSDetector* GetVocalsLUFSDetector() const { return m_vocalsLUFSDetector.get(); }
    PlumblineDSP::LoudnessMeter* GetLoudnessMeter() const { return m_loudnessMeter.get(); }
    PlumblineDSP::CorrelationMeter* GetPhaseMeter() const { return m_phaseMeter.get(); }
    SimpleGain* GetSimpleGain() const { return m_simpleGain.get(); }

    // Sum of every module's maximum latency, in samples.
    std::uint32_t GetMaxSystemDelay() const;

    // Every slot's module falls back on its persistent parameters' own values.
    void DetachPersistentParams();

private:
    struct NewModules;

    // In the order of the slots.
    std::shared_ptr<Meter::SmoothAudioStreamer> m_smoothAudioStreamer;
    std::shared_ptr<Meter::CrestFactorMeter> m_crestFactorMeter;
    std::shared_ptr<AltSolo::AltSolo> m_altSolo;
    std::shared_ptr<PlumblineDSP::BandSolo> m_bandSolo;
    std::shared_ptr<PlumblineDSP::EQElement> m_eq;
    std::shared_ptr<Tavi::CircularAudioRecorder> m_analysisCircularAudioRecorder;
    std::shared_ptr<Tavi::AudioRecorder> m_systemAudioRecorder;
    std::shared_ptr<PlumblineDSP::VocalsLUFSDetector> m_vocalsLUFSDetector;
    std::shared_ptr<PlumblineDSP::LoudnessMeter> m_loudnessMeter;
    std::shared_ptr<PlumblineDSP::CorrelationMeter> m_phaseMeter;
    std::shared_ptr<SimpleGain> m_simpleGain;
    float m_samplingRate = 0.0f;
    std::int32_t m_numChannels = 0;
    const int m_analysisOnly;
    bool m_failed = false;
};

} // namespace DSP
