#pragma once

#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "glass/controls/ReadoutFormatter.h"

#include <boost/variant/get.hpp>

#include <functional>

// The value controls' (knob, slider) hold on the parameter they edit: its change and range
// signals, connected with the binding's own trackable so that no slot outlives the control, and
// its destruction, after which the binding holds a null parameter of the same kind. UI thread.
namespace Glass::Private {

class ControllerBinding {
public:
    ControllerBinding() = default;
    ControllerBinding(const ControllerBinding&) = delete;
    ControllerBinding& operator=(const ControllerBinding&) = delete;
    ~ControllerBinding() { Disconnect(); }

    // Drops the previous parameter's connections first. `changed` runs after each value change,
    // `rangeChanged` (when given) after each range change. A gesture handle open on a parameter
    // that goes lets go of it by itself.
    void Bind(const EnumOrFloatController& controller, std::function<void()> changed,
              std::function<void()> rangeChanged = {})
    {
        Disconnect();
        m_controller = controller;
        if (!HasController(controller))
            return;
        if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller))
            connect(**param, std::move(changed), std::move(rangeChanged));
        else
            connect(*boost::get<Controller::EnumParam*>(controller), std::move(changed), std::move(rangeChanged));
    }

    // The parameter bound, or a null one once it has gone.
    const EnumOrFloatController& Get() const { return m_controller; }

private:
    template <class P>
    void connect(P& param, std::function<void()> changed, std::function<void()> rangeChanged)
    {
        using T = typename P::ValueType;
        m_value = param.GetValueChangedSignal().Connect(m_tracker, [changed = std::move(changed)](const T&) {
            if (changed)
                changed();
        });
        if (rangeChanged)
            m_range = param.GetValueRangeChangedSignal().Connect(
                m_tracker, [rangeChanged = std::move(rangeChanged)](const value_range<T>&) { rangeChanged(); });
        m_destroyed = param.DestroyedSignal().Connect(m_tracker, [this] {
            m_controller = EnumOrFloatController(static_cast<P*>(nullptr));
            m_value.Disconnect();
            m_range.Disconnect();
        });
    }
    void Disconnect()
    {
        m_value.Disconnect();
        m_range.Disconnect();
        m_destroyed.Disconnect();
    }

    EnumOrFloatController m_controller{static_cast<Controller::FloatParam*>(nullptr)};
    Trackable m_tracker;
    Connection m_value;
    Connection m_range;
    Connection m_destroyed;
};

} // namespace Glass::Private
