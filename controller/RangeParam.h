#pragma once

#include "controller/Param.h"
#include "controller/ValueRange.h"

#include <cmath>
#include <optional>
#include <type_traits>

namespace Controller {

// A parameter whose every value is clamped into its range. The range is read through the virtual
// GetValueRange, so subclasses that report another parameter's range clamp to it. A non-finite
// float never gets through: it counts as no change. UI thread.
template <class T> class RangeParam : public Param<T> {
public:
    explicit RangeParam(std::unique_ptr<ParamStorage<T>> storage) : Param<T>(std::move(storage))
    {
        this->AddValueConstraint([this](T& v) { return Clamp(v); });
    }

    // Stores and announces the range (also an unchanged one); the current value is not touched.
    virtual void SetValueRange(value_range<T> range)
    {
        m_range = range;
        m_rangeChanged.Emit(m_range);
    }
    virtual value_range<T> GetValueRange() const { return m_range; }

    Connectable<const value_range<T>&>& GetValueRangeChangedSignal() { return m_rangeChanged; }

private:
    bool Clamp(T& v) const
    {
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) {
                v = this->GetValue();
                if (!std::isfinite(v)) {
                    const value_range<T> r = GetValueRange();
                    v = std::isfinite(r.min) ? r.min : T(0);
                }
                ClampInto(v);
                return false;
            }
        }
        const value_range<T> r = GetValueRange();
        const bool inside = !(v < r.min) && !(r.max < v);
        ClampInto(v);
        return inside;
    }

    void ClampInto(T& v) const
    {
        const value_range<T> r = GetValueRange();
        if (v < r.min)
            v = r.min;
        else if (r.max < v)
            v = r.max;
    }

    Signal<const value_range<T>&> m_rangeChanged;
    value_range<T> m_range;
};

// A parameter with a default value and a reset to it. UI thread.
template <class Base> class DefaultParam : public Base {
public:
    using T = typename Base::ValueType;

    explicit DefaultParam(std::unique_ptr<ParamStorage<T>> storage) : Base(std::move(storage)) {}

    // Stores and announces the default, every time; the current value is not changed.
    virtual void SetDefaultValue(T value)
    {
        m_default = std::move(value);
        m_defaultChanged.Emit(*m_default);
    }
    // The stored default, or a value-initialised T when none was ever set.
    virtual T GetDefaultValue() const { return m_default ? *m_default : T{}; }
    virtual void ResetToDefault() { this->SetValue(GetDefaultValue()); }

    Connectable<T>& GetDefaultValueChangedSignal() { return m_defaultChanged; }

private:
    Signal<T> m_defaultChanged;
    std::optional<T> m_default;
};

// Compiled once, in Param.cpp: the bases of FloatParam, BoolParam and EnumParam.
extern template class RangeParam<float>;
extern template class RangeParam<bool>;
extern template class RangeParam<unsigned int>;
extern template class DefaultParam<RangeParam<float>>;
extern template class DefaultParam<RangeParam<bool>>;
extern template class DefaultParam<RangeParam<unsigned int>>;

} // namespace Controller
