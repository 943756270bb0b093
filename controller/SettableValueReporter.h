#pragma once

#include "controller/ValueReporter.h"

namespace Controller::ValueReporter_detail {

// Reports a value that only its owner sets: readers and remote subscribers see it, nobody else can
// write it. The signal fires when Set changes the value. UI thread.
template <class T> class SettableValueReporter : public ValueReporter<T> {
public:
    explicit SettableValueReporter(T value) : ValueReporter<T>("ValueReporter"), m_value(std::move(value)) {}

    Connectable<const T&>& GetValueChangedSignal() override { return m_valueChanged; }
    T GetValue() const override { return m_value; }

    void Set(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        m_valueChanged.Emit(m_value);
    }

private:
    Signal<const T&> m_valueChanged;
    T m_value;
};

} // namespace Controller::ValueReporter_detail
