#include "controller/ParamMemory.h"

namespace Controller {
namespace {

std::vector<XqCore::Private::String> ToStrings(array_ref<const char*> names)
{
    std::vector<XqCore::Private::String> out;
    out.reserve(names.size());
    for (const char* name : names)
        out.emplace_back(name);
    return out;
}

value_range<unsigned int> RangeForNames(std::size_t count)
{
    if (count == 0)
        return {};
    return {0, static_cast<unsigned int>(count - 1)};
}

} // namespace

BoolParamMemory::~BoolParamMemory() = default;
FloatParamMemory::~FloatParamMemory() = default;
EnumParamMemory::~EnumParamMemory() = default;

BoolParamMemory::BoolParamMemory(bool initial) : BoolParam(MakeParamMemoryStorage<bool>(initial))
{
    SetValueRange({false, true});
    SetDefaultValue(initial);
}

FloatParamMemory::FloatParamMemory(float initial, value_range<float> range, XqCore::Private::String unit)
    : FloatParam(MakeParamMemoryStorage<float>(initial)), m_unit(std::move(unit))
{
    SetValueRange(range);
    SetDefaultValue(initial);
}

unsigned long long EnumParamMemory::ValueCount(value_range<unsigned int> range)
{
    if (range.max < range.min)
        return 0;
    return static_cast<unsigned long long>(range.max) - range.min + 1;
}

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                                 std::vector<XqCore::Private::String>&& names, bool keepNames)
    : EnumParam(MakeParamMemoryStorage<unsigned int>(initial))
{
    if (keepNames)
        m_names = std::move(names);
    SetValueRange(range);
    SetDefaultValue(initial);
}

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                                 array_ref<XqCore::Private::String> names)
    : EnumParamMemory(initial, range, std::vector<XqCore::Private::String>(names.begin(), names.end()),
                      !names.empty() && names.size() == ValueCount(range))
{
}

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                                 array_ref<const char*> names)
    : EnumParamMemory(initial, range, ToStrings(names), !names.empty() && names.size() == ValueCount(range))
{
}

EnumParamMemory::EnumParamMemory(unsigned int initial, value_range<unsigned int> range,
                                 std::vector<XqCore::Private::String> names)
    : EnumParamMemory(initial, range, std::move(names), names.size() == ValueCount(range))
{
}

EnumParamMemory::EnumParamMemory(value_range<unsigned int> range)
    : EnumParamMemory(0, range, std::vector<XqCore::Private::String>{}, false)
{
}

EnumParamMemory::EnumParamMemory(unsigned int initial, array_ref<XqCore::Private::String> names)
    : EnumParamMemory(initial, RangeForNames(names.size()),
                      std::vector<XqCore::Private::String>(names.begin(), names.end()), true)
{
}

EnumParamMemory::EnumParamMemory(array_ref<const char*> names)
    : EnumParamMemory(0, RangeForNames(names.size()), ToStrings(names), true)
{
}

EnumParamMemory::EnumParamMemory(unsigned int initial, std::vector<XqCore::Private::String> names)
    : EnumParamMemory(initial, RangeForNames(names.size()), std::move(names), true)
{
}

XqCore::Private::String EnumParamMemory::GetValueName(unsigned int value) const
{
    const value_range<unsigned int> range = GetValueRange();
    if (value < range.min || value > range.max || m_names.empty())
        return {};
    const unsigned int i = value - range.min;
    if (i >= m_names.size())
        return {};
    return m_names[i];
}

ConstantValueEnumController::ConstantValueEnumController(unsigned int constant)
    : EnumParamMemory(constant, value_range<unsigned int>{constant, constant},
                      std::vector<XqCore::Private::String>{XqCore::Private::String("constant")}),
      m_constant(constant)
{
}

} // namespace Controller
