#pragma once

#include "XqBase/common/String.h"
#include "controller/Signal.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

namespace Controller {
class ControllerSet;
class KVCObject;
class FloatParam;
class BoolParam;
class EnumParam;
} // namespace Controller

namespace DSP {

class ElementParamVariant;
template <class T> class ElementParam;
class ElementParamEnum;
class ElementDispatcher;
class ElementParamData;

using ElementParamMap = std::map<XqCore::Private::String, ElementParamVariant>;
// An element's meter result providers by name; the meter framework's providers are key-value
// coding objects, so this layer needs no more of them than the base.
using MeterResultProviderMap = std::map<XqCore::Private::String, Controller::KVCObject*>;

// An audio module: a name, a rate, a channel layout; it processes blocks in place on the
// processing thread and takes its UI-thread requests as commands through its mailbox.
// Threads per operation: see ElementImpl.
class Element {
public:
    // Walks an element's parameters by type; every operation does nothing by default.
    class ParamVisitor {
    public:
        virtual ~ParamVisitor() = default;
        virtual void VisitFloat(const XqCore::Private::String&, ElementParam<float>&) {}
        virtual void VisitBool(const XqCore::Private::String&, ElementParam<bool>&) {}
        virtual void VisitEnum(const XqCore::Private::String&, ElementParamEnum&) {}
    };

    Element() = default;
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    // Emits destroyed once the derived parts are gone, then empties the tables; the signal goes last.
    virtual ~Element();

    virtual XqCore::Private::String GetName() const = 0;
    virtual void ServiceCommandQueues() = 0;
    // UI thread: takes processing-side parameter changes over and announces them.
    virtual void SyncParamChanges() = 0;
    void ServiceParamChanges() { SyncParamChanges(); }
    virtual std::uint32_t GetNumChildren() const = 0;
    virtual Element* GetChild(std::uint32_t index) = 0;
    virtual const Element* GetChild(std::uint32_t index) const = 0;
    virtual bool CanSetup(float, ChannelConfig) const { return false; }
    virtual void Setup(float rate, ChannelConfig config) = 0;
    virtual float GetSamplingRate() const = 0;
    virtual ChannelConfig GetChannelConfig() const = 0;
    virtual std::uint32_t GetNumChannels() const = 0;
    virtual std::uint32_t GetLatency(ElementThreadID thread) const = 0;
    virtual std::uint32_t GetMaxLatency() const = 0;
    // Samples of output that follow the end of the input (reverb-like decays); none by default.
    virtual std::uint32_t GetTailSamples(ElementThreadID) const { return 0; }
    virtual std::uint32_t GetParamVersion() const { return 0; }
    // A saved record of another parameter version, before it is applied; may change it.
    virtual void UpgradeParamData(ElementParamData&) {}

    // Opaque bytes beside the parameters. The write operations fill a range of the matching size;
    // an element ignores a range of another size, unless its block has no fixed size.
    virtual bool HasVariableSizeExtraBytes() const { return false; }
    virtual std::uint32_t GetExtraBytesSize() const { return 0; }
    virtual void WriteDefaultExtraBytes(std::span<std::uint8_t>) const {}
    virtual std::uint32_t GetDefaultExtraBytesSize() const { return GetExtraBytesSize(); }
    virtual void WriteExtraBytes(std::span<std::uint8_t>) const {}
    virtual void ReadExtraBytes(std::span<const std::uint8_t>) {}

    // UI thread: the meter result providers by name (the element's own table unless overridden).
    virtual const MeterResultProviderMap& GetMeterResultProviders() const { return m_meterResultProviders; }
    MeterResultProviderMap& MeterResultProviders() { return m_meterResultProviders; }

    // Parameters (the dispatcher implements them).
    virtual std::uint32_t GetNumParams() const = 0;
    virtual ParamValue GetParamValueByID(ElementThreadID thread, const XqCore::Private::String& id) const = 0;
    virtual bool SetParamValueByID(ElementThreadID thread, const XqCore::Private::String& id,
                                   const ParamValue& value) = 0;
    virtual ElementParamMap& GetParams() = 0;
    virtual const ElementParamMap& GetParams() const = 0;
    virtual const ParamSpec& GetParamInfo(const XqCore::Private::String& id) const = 0;
    virtual Controller::ControllerSet* GetControllerSet() = 0;
    // A nestable bracket around a batch of parameter changes.
    virtual void BeginParamChanges() = 0;
    virtual void EndParamChanges() = 0;

    virtual void BeginHold() = 0;
    virtual void EndHold() = 0;

    // Any thread; blocks on the processing lock.
    virtual void Reset() = 0;
    virtual void ForceReset() = 0;
    // Processing thread: one block in place.
    virtual void ProcessInPlace(std::uint32_t numFrames, float** channels) = 0;
    virtual void ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels) = 0;
    virtual void PostCommand(DSPCommand* command) = 0;
    virtual bool IsActive(ElementThreadID) const { return true; }
    bool IsActiveOnUIThread() const { return IsActive(UIThread); }
    bool IsActiveOnDSPThread() const { return IsActive(DSPThread); }
    virtual void SetBypassCrossfadeEnabled(bool enable) = 0;
    // The parameter that counts bands, and the one of the cutoff with an index (crossovers).
    struct ParamNameRecord {
        XqCore::Private::String name;
        std::int32_t value = 0;
    };
    virtual ParamNameRecord GetBandCountParamName() const { return {}; }
    virtual ParamNameRecord GetCutoffParamName(std::uint32_t) const { return {}; }
    virtual void OnProcessedBlock(std::uint32_t, float**) {}
    virtual void OnDryBlock(std::uint32_t, float**) {}

    const std::map<XqCore::Private::String, std::uint64_t>& GetNamedValues() const { return m_namedValues; }
    std::map<XqCore::Private::String, std::uint64_t>& NamedValues() { return m_namedValues; }

    // Visits the parameters in ascending name order.
    void VisitParams(ParamVisitor& visitor);

    // The handle of the parameter of that name; an empty float handle when there is none.
    ElementParamVariant FindParam(const XqCore::Private::String& name) const;
    // The current value as seen from the thread; empty when there is no such parameter.
    std::optional<ParamValue> GetNamedParamValue(ElementThreadID thread,
                                                 const XqCore::Private::String& name) const;
    // The value when the parameter exists with that type, else 0 (false); bool and enum on the UI side.
    float GetFloatParamValue(ElementThreadID thread, const XqCore::Private::String& name) const;
    bool GetBoolParamValue(const XqCore::Private::String& name) const;
    unsigned int GetEnumParamValue(const XqCore::Private::String& name) const;

    // UI thread: the parameter's controller from the element's controller set; null when unknown.
    Controller::FloatParam* GetFloatController(const XqCore::Private::String& name);
    Controller::BoolParam* GetBoolController(const XqCore::Private::String& name);
    Controller::EnumParam* GetEnumController(const XqCore::Private::String& name);

    Signal<>& DestroyedSignal() { return m_destroyed; }

private:
    Signal<> m_destroyed;
    std::map<XqCore::Private::String, std::uint64_t> m_namedValues;
    MeterResultProviderMap m_meterResultProviders;
};

// Opens a batch of parameter changes on an element for its lifetime.
class ParamChangeScope {
public:
    explicit ParamChangeScope(Element* element) : m_element(element)
    {
        if (m_element)
            m_element->BeginParamChanges();
    }
    ~ParamChangeScope()
    {
        if (m_element)
            m_element->EndParamChanges();
    }
    ParamChangeScope(const ParamChangeScope&) = delete;
    ParamChangeScope& operator=(const ParamChangeScope&) = delete;

private:
    Element* m_element;
};

} // namespace DSP
