#pragma once

#include "controller/RangeParam.h"
#include "controller/Signal.h"

#include <memory>

namespace Controller::detail {

// True when the inner range has to be announced on re-binding: the ranges are not both empty
// and differ at either end.
template <class T> bool RangeMustBeAnnounced(const value_range<T>& before, const value_range<T>& after)
{
    if (before.IsEmpty() && after.IsEmpty())
        return false;
    return before.min != after.min || before.max != after.max;
}

// Unequal or unordered.
template <class T> bool Differs(const T& a, const T& b)
{
    return !(a == b);
}

// What the persistent parameters share: the parameter that holds the value (bound from outside
// or owned), the gesture held on it, and the connections that follow its value, its range (when
// FollowsRange) and its destruction. The concrete parameter says how it falls back on its owned
// parameter and what it takes over on binding. UI thread, as the parameters themselves.
template <class P, bool FollowsRange> class PersistentParamBinding : public P {
public:
    using T = typename P::ValueType;

    // Re-binds to another parameter; null falls back on the owned one. For the components that
    // manage bindings only; controls use the parameter interface.
    void setParam(P* param)
    {
        m_valueConnection.Disconnect();
        m_rangeConnection.Disconnect();
        m_destructionConnection.Disconnect();

        if (param) {
            const bool valueChanges = m_inner && Differs(m_inner->GetValue(), param->GetValue());
            bool announceRange = false;
            if constexpr (FollowsRange)
                announceRange = m_inner && RangeMustBeAnnounced(m_inner->GetValueRange(), param->GetValueRange());
            m_inner = param;
            if (announceRange)
                this->SetValueRange(param->GetValueRange());
            if (valueChanges)
                this->NotifyValueChanged();
            Bound(*param);
        } else {
            FallBack();
        }

        const Trackable& self = *this;
        m_valueConnection =
            m_inner->GetValueChangedSignal().Connect(self, [this](const T&) { this->NotifyValueChanged(); });
        if constexpr (FollowsRange) {
            m_rangeConnection = m_inner->GetValueRangeChangedSignal().Connect(
                self, [this](const value_range<T>&) { this->SetValueRange(m_inner->GetValueRange()); });
        }
        if (Differs(m_lastReported, this->GetValue()))
            this->NotifyValueChanged();
        // The outside parameter is half destroyed when this runs: only forget it.
        m_destructionConnection = m_inner->DestroyedSignal().Connect(self, [this] {
            m_inner = nullptr;
            setParam(nullptr);
        });
    }

    boost::any GetBinding() const override { return m_inner->GetBinding(); }
    T GetDefaultValue() const override { return m_inner->GetDefaultValue(); }

protected:
    PersistentParamBinding() : P(nullptr) {}
    ~PersistentParamBinding() override
    {
        // Deleting the owned parameter below must not re-enter setParam.
        m_destructionConnection.Disconnect();
        m_valueConnection.Disconnect();
        m_rangeConnection.Disconnect();
        m_gesture.reset();
        m_owned.reset();
    }

    // Makes the owned parameter when there is none yet, binds it and takes over what it says.
    virtual void FallBack() = 0;
    // Takes over what an outside parameter says beyond value and range.
    virtual void Bound(P&) {}

    void StoreValue(T value) override { m_inner->SetValue(value); }
    T LoadValue() const override { return m_inner->GetValue(); }
    void BeginGesture() override
    {
        // The new handle exists before the old one is released.
        std::shared_ptr<GrabbedParamHandle<T>> handle = m_inner->Grab();
        m_gesture = std::move(handle);
    }
    void EndGesture() override { m_gesture.reset(); }

    // Remembers every announced value, so that a re-binding announces only a real change.
    void ConnectLastValue()
    {
        this->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                              [this](const T& value) { m_lastReported = value; });
    }

    std::unique_ptr<P> m_owned;
    P* m_inner = nullptr;
    T m_lastReported{};

private:
    std::shared_ptr<GrabbedParamHandle<T>> m_gesture;
    Connection m_valueConnection;
    Connection m_rangeConnection;
    Connection m_destructionConnection;
};

} // namespace Controller::detail
