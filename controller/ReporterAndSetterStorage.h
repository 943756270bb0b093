#pragma once

#include "controller/Param.h"

#include <functional>
#include <memory>

namespace Controller {

// A storage that reads a value reporter and writes through a setter; the reporter's announcements
// become the storage's. UI thread.
template <class T> class ReporterAndSetterStorage : public ParamStorage<T>, public Trackable {
public:
    ReporterAndSetterStorage(std::shared_ptr<ValueReporter<T>> reporter, std::function<void(T)> setter)
        : m_reporter(std::move(reporter)), m_setter(std::move(setter))
    {
        m_reporter->GetValueChangedSignal().Connect(
            static_cast<const Trackable&>(*this),
            [this](const T& value) { this->ChangedSignal().Emit(value); });
    }

    // Calls the setter, also with the value already reported; an empty setter throws
    // std::bad_function_call.
    void SetValue(T value) override { m_setter(std::move(value)); }
    T GetValue() const override { return m_reporter->GetValue(); }

private:
    std::shared_ptr<ValueReporter<T>> m_reporter;
    std::function<void(T)> m_setter;
};

} // namespace Controller
