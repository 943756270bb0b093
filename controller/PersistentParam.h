#pragma once

#include "XqBase/common/String.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/detail/PersistentParamBinding.h"

#include <vector>

// Parameters whose identity stays while the parameter that holds their value is exchanged.
// Listeners attached to a wrapper hear value, range and default announcements, never the
// exchange itself. Without an outside parameter a wrapper falls back on a memory parameter that
// it owns. A bound outside parameter may be destroyed at any time; the wrapper then falls back.
// UI thread: no lock, no thread check; announcements run synchronously on the changing thread.
namespace Controller {

class PersistentFloatParam : public detail::PersistentParamBinding<FloatParam, true> {
public:
    // Starts on an owned memory parameter with these values.
    PersistentFloatParam(float defaultValue, value_range<float> range, XqCore::Private::String unit = {});
    // Starts on the given parameter, or on a fresh memory parameter (0 in [0, 1]) when null.
    explicit PersistentFloatParam(FloatParam* param);

    value_range<float> GetValueRange() const override { return m_inner->GetValueRange(); }
    XqCore::Private::String GetUnit() const override { return m_inner->GetUnit(); }
    bool GetFlag() const override { return m_inner->GetFlag(); }

private:
    void FallBack() override;
};

class PersistentBoolParam : public detail::PersistentParamBinding<BoolParam, false> {
public:
    explicit PersistentBoolParam(bool defaultValue);
    // Starts on the given parameter, or on a fresh memory parameter (true) when null.
    explicit PersistentBoolParam(BoolParam* param);

private:
    // Unbinding copies the outside value into the owned parameter every time.
    void FallBack() override;
    void Bound(BoolParam& param) override { SetDefaultValue(param.GetDefaultValue()); }
};

class PersistentEnumParam : public detail::PersistentParamBinding<EnumParam, true> {
public:
    // Range [0, n - 1] for n names, empty without names.
    PersistentEnumParam(unsigned int defaultValue, std::vector<XqCore::Private::String> names);
    // Starts on the given parameter, or on a fresh memory parameter (0, empty range) when null.
    explicit PersistentEnumParam(EnumParam* param);

    value_range<unsigned int> GetValueRange() const override { return m_inner->GetValueRange(); }
    XqCore::Private::String GetValueName(unsigned int value) const override
    {
        return m_inner->GetValueName(value);
    }

    // Ranges of more values than this get no names when unbinding copies the inner parameter.
    static constexpr unsigned long long MaxCopiedNames = 1u << 16;

private:
    void FallBack() override;
};

} // namespace Controller
