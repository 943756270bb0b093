#pragma once

#include "XqBase/common/String.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/element/DSPCommand.h"
#include "dsp/element/ElementHost.h"
#include "dsp/element/ElementTypes.h"

#include <any>
#include <cstdint>
#include <functional>
#include <utility>

// A result provider's type-erased handle on the element producing its results.
// - GetHost, GetPositionOffset: processing thread, while results are posted; no lock, no allocation.
// - PostCommand, SetCommandForwarder and the other queries: UI thread. SetCommandForwarder must not
//   run while another thread posts through the holder.
namespace DSP::Meter {

class MeterDSPHolder {
public:
    using CommandForwarder = std::function<void(DSPCommand*)>;

    explicit MeterDSPHolder(XqCore::Private::String resultName) : m_name(std::move(resultName)) {}
    MeterDSPHolder(const MeterDSPHolder&) = delete;
    MeterDSPHolder& operator=(const MeterDSPHolder&) = delete;
    virtual ~MeterDSPHolder() = default;

    // The result this holder serves ("Loudness", ...).
    XqCore::Private::String GetResultName() const { return m_name; }

    // The element's own name.
    virtual XqCore::Private::String GetName() const = 0;
    virtual ElementHost* GetHost() const = 0;
    // thread: 0 processing, 1 UI.
    virtual bool IsActive(std::uint32_t thread) const = 0;
    // The forwarder when one is installed, else the element's mailbox (which takes the command).
    virtual void PostCommand(DSPCommand* command) = 0;
    virtual void SetCommandForwarder(CommandForwarder forwarder) = 0;
    // Truncated towards zero.
    virtual std::int64_t GetSamplingRate() const = 0;
    virtual std::uint32_t GetNumChannels() const = 0;
    virtual ChannelConfig GetChannelConfig() const = 0;
    virtual std::uint32_t GetPositionOffset() const = 0;
    // The element as its own type T*.
    virtual std::any GetElement() const = 0;

private:
    XqCore::Private::String m_name;
};

// Every operation forwards to the element, which owns the delegate that owns this holder.
template <class T> class MeterDSPHolderImpl final : public MeterDSPHolder {
public:
    MeterDSPHolderImpl(T* element, XqCore::Private::String resultName)
        : MeterDSPHolder(std::move(resultName)), m_element(element)
    {
    }

    XqCore::Private::String GetName() const override { return m_element->GetName(); }
    ElementHost* GetHost() const override { return m_element->GetHost(); }
    bool IsActive(std::uint32_t thread) const override
    {
        return m_element->IsActive(static_cast<ElementThreadID>(thread));
    }
    void PostCommand(DSPCommand* command) override
    {
        if (m_forwarder) {
            m_forwarder(command);
            return;
        }
        m_element->PostCommand(command);
    }
    void SetCommandForwarder(CommandForwarder forwarder) override
    {
        CommandForwarder taken(std::move(forwarder));
        forwarder = nullptr;
        m_forwarder.swap(taken);
    }
    std::int64_t GetSamplingRate() const override
    {
        return static_cast<std::int64_t>(m_element->GetSamplingRate());
    }
    std::uint32_t GetNumChannels() const override
    {
        return DSP::GetNumChannels(static_cast<ChannelConfig>(m_element->GetChannelConfig()));
    }
    ChannelConfig GetChannelConfig() const override
    {
        return static_cast<ChannelConfig>(m_element->GetChannelConfig());
    }
    std::uint32_t GetPositionOffset() const override
    {
        // Elements keep a position offset once the element framework carries one.
        if constexpr (requires(const T& e) { e.GetPositionOffset(); }) {
            return m_element->GetPositionOffset();
        } else {
            return 0;
        }
    }
    std::any GetElement() const override { return std::any(m_element); }

    T* GetElementPointer() const { return m_element; }

private:
    T* m_element;
    CommandForwarder m_forwarder;
};

} // namespace DSP::Meter
