#pragma once

#include "controller/Param.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace Controller {

namespace ParamMemoryStorage_detail {
template <class T> struct IsStdFunction : std::false_type {
};
template <class R, class... A> struct IsStdFunction<std::function<R(A...)>> : std::true_type {
};

// T's own equality; function values never compare equal, so every set of one is announced.
template <class T> bool Equal(const T& a, const T& b)
{
    if constexpr (IsStdFunction<T>::value)
        return false;
    else
        return a == b;
}
} // namespace ParamMemoryStorage_detail

// Keeps the value in memory and announces real changes. UI thread; no allocation for scalar T.
template <class T> class ParamMemoryStorage : public ParamStorage<T> {
public:
    explicit ParamMemoryStorage(T initial) : m_value(std::move(initial)) {}

    void SetValue(T value) override
    {
        if (ParamMemoryStorage_detail::Equal(value, m_value))
            return;
        m_value = std::move(value);
        this->ChangedSignal().Emit(m_value);
    }
    T GetValue() const override { return m_value; }

protected:
    T& StoredValue() { return m_value; }

private:
    T m_value;
};

template <class T> std::unique_ptr<ParamStorage<T>> MakeParamMemoryStorage(const T& initial)
{
    return std::make_unique<ParamMemoryStorage<T>>(initial);
}

// Compiled once, in Param.cpp.
extern template class ParamMemoryStorage<float>;
extern template class ParamMemoryStorage<bool>;
extern template class ParamMemoryStorage<unsigned int>;

} // namespace Controller
