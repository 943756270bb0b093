#pragma once

#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/ParamMemoryStorage.h"

#include <vector>

// The ready-made parameters whose value lives in memory, and the fixed controllers built on them.
// UI thread, like every parameter.
namespace Controller {

class BoolParamMemory : public BoolParam {
public:
    explicit BoolParamMemory(bool initial);
    ~BoolParamMemory() override;
};

class FloatParamMemory : public FloatParam {
public:
    FloatParamMemory(float initial, value_range<float> range, XqCore::Private::String unit = {});
    ~FloatParamMemory() override;
    XqCore::Private::String GetUnit() const override { return m_unit; }

private:
    XqCore::Private::String m_unit;
};

class EnumParamMemory : public EnumParam {
public:
    // Names are kept only when there is exactly one per value of the range.
    EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                    array_ref<XqCore::Private::String> names);
    EnumParamMemory(unsigned int initial, value_range<unsigned int> range, array_ref<const char*> names);
    EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                    std::vector<XqCore::Private::String> names);
    explicit EnumParamMemory(value_range<unsigned int> range);
    // The range is [0, n - 1] for n names (empty without names); all names are kept.
    EnumParamMemory(unsigned int initial, array_ref<XqCore::Private::String> names);
    explicit EnumParamMemory(array_ref<const char*> names);
    EnumParamMemory(unsigned int initial, std::vector<XqCore::Private::String> names);
    ~EnumParamMemory() override;

    // The name of the value; empty outside the range or without names (never the digits).
    XqCore::Private::String GetValueName(unsigned int value) const override;

    // Values in the range: max - min + 1, and 0 for an empty range.
    static unsigned long long ValueCount(value_range<unsigned int> range);

private:
    EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                    std::vector<XqCore::Private::String>&& names, bool keepNames);
    std::vector<XqCore::Private::String> m_names;
};

// Writes are dropped; always false.
class AlwaysFalseController : public BoolParamMemory {
public:
    AlwaysFalseController() : BoolParamMemory(false) {}

protected:
    void StoreValue(bool) override {}
    bool LoadValue() const override { return false; }
};

// Writes are dropped; always 0.0, range [0, 1].
class AlwaysZeroFloatController : public FloatParamMemory {
public:
    AlwaysZeroFloatController() : FloatParamMemory(0.0f, {0.0f, 1.0f}) {}

protected:
    void StoreValue(float) override {}
    float LoadValue() const override { return 0.0f; }
};

// Writes are dropped; always the constant, range [c, c], its one name "constant".
class ConstantValueEnumController : public EnumParamMemory {
public:
    explicit ConstantValueEnumController(unsigned int constant);

protected:
    void StoreValue(unsigned int) override {}
    unsigned int LoadValue() const override { return m_constant; }

private:
    unsigned int m_constant;
};

} // namespace Controller

// The writable stand-by parameter a parameter view owns while it has no controller of its own.
template <class T> class DefaultController;

template <> class DefaultController<bool> : public Controller::BoolParamMemory {
public:
    DefaultController() : BoolParamMemory(false) {}
};

template <> class DefaultController<float> : public Controller::FloatParamMemory {
public:
    DefaultController() : FloatParamMemory(0.0f, {0.0f, 1.0f}) {}
};

template <> class DefaultController<unsigned int> : public Controller::EnumParamMemory {
public:
    DefaultController()
        : EnumParamMemory(0, value_range<unsigned int>{0, 0}, std::vector<XqCore::Private::String>{})
    {
    }
};
