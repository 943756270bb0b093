#pragma once

#include "controller/ValueReporter.h"

namespace Controller::ValueReporter_detail {

// Reports a fixed value; its signal never fires. UI thread.
template <class T> class ConstantValueReporter : public ValueReporter<T> {
public:
    explicit ConstantValueReporter(T value) : ValueReporter<T>("ValueReporter"), m_value(std::move(value)) {}

    Connectable<const T&>& GetValueChangedSignal() override { return m_valueChanged; }
    T GetValue() const override { return m_value; }

private:
    Signal<const T&> m_valueChanged;
    T m_value;
};

} // namespace Controller::ValueReporter_detail
