#include "glass/controls/ControllerPropertyTypes.h"

#include "controller/ParamMemoryStorage.h"
#include "glass/style/StyleSyntax.h"

#include <cmath>

namespace Glass {

namespace {

// The bounds of the literal at the start of the text as read, finite or not.
std::optional<value_range<float>> ReadRangeLiteral(const std::string& text) noexcept
{
    std::size_t pos = 0;
    if (!Style::ReadLiteral(text, pos, "range("))
        return std::nullopt;
    const std::optional<float> minimum = Style::ReadNumber(text, pos);
    if (!minimum || !Style::ReadLiteral(text, pos, ","))
        return std::nullopt;
    const std::optional<float> maximum = Style::ReadNumber(text, pos);
    if (!maximum || !Style::ReadLiteral(text, pos, ")"))
        return std::nullopt;
    return value_range<float>{*minimum, *maximum};
}

enum class Literal { None, Refused, Read };

// The parameter of a literal: value and default at the minimum, the range as written, no unit.
Literal MakeRangeParam(const std::string& text, std::shared_ptr<Controller::FloatParam>& made)
{
    const std::optional<value_range<float>> range = ReadRangeLiteral(text);
    if (!range)
        return Literal::None;
    // A bound that is not finite would reach the signal path through the parameter.
    if (!std::isfinite(range->min) || !std::isfinite(range->max))
        return Literal::Refused;
    auto storage = std::make_unique<Controller::ParamMemoryStorage<float>>(range->min);
    made = std::make_shared<Controller::FloatParam>(std::move(storage));
    made->SetValueRange(*range);
    made->SetDefaultValue(range->min);
    return Literal::Read;
}

const Controller::KeyValueCoding* Root(const Controller::KeyValueCoding* const* keyValueCoding)
{
    return keyValueCoding ? *keyValueCoding : nullptr;
}

template <class T> T* LookUp(const Controller::KeyValueCoding& root, const std::string& path)
{
    const Controller::KVCAny found = root.LookupKeyPath(path);
    return Controller::GetAs<T>(&found);
}

} // namespace

std::optional<ScratchSpaceAndValue<FloatControllerPropertyType::scratch_type, FloatControllerPropertyType::ValueType>>
FloatControllerPropertyType::deserialize(const std::string& text,
                                         const Controller::KeyValueCoding* const* keyValueCoding) noexcept
{
    using Result = ScratchSpaceAndValue<scratch_type, ValueType>;
    try {
        std::shared_ptr<Controller::FloatParam> made;
        switch (MakeRangeParam(text, made)) {
        case Literal::Read: {
            Controller::FloatParam* value = made.get();
            return Result{scratch_type{text, std::move(made)}, value};
        }
        case Literal::Refused:
            return std::nullopt;
        case Literal::None:
            break;
        }
        const Controller::KeyValueCoding* root = Root(keyValueCoding);
        if (!root)
            return std::nullopt;
        if (Controller::FloatParam* found = LookUp<Controller::FloatParam>(*root, text))
            return Result{scratch_type{text, nullptr}, found};
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<ScratchSpaceAndValue<EnumOrFloatControllerPropertyType::scratch_type,
                                   EnumOrFloatControllerPropertyType::ValueType>>
EnumOrFloatControllerPropertyType::deserialize(const std::string& text,
                                               const Controller::KeyValueCoding* const* keyValueCoding) noexcept
{
    using Result = ScratchSpaceAndValue<scratch_type, ValueType>;
    using FloatOwner = std::shared_ptr<Controller::FloatParam>;
    using EnumOwner = std::shared_ptr<Controller::EnumParam>;
    try {
        std::shared_ptr<Controller::FloatParam> made;
        switch (MakeRangeParam(text, made)) {
        case Literal::Read: {
            Controller::FloatParam* value = made.get();
            return Result{scratch_type{text, std::move(made)}, ValueType(value)};
        }
        case Literal::Refused:
            return std::nullopt;
        case Literal::None:
            break;
        }
        const Controller::KeyValueCoding* root = Root(keyValueCoding);
        if (!root)
            return std::nullopt;
        if (Controller::FloatParam* found = LookUp<Controller::FloatParam>(*root, text))
            return Result{scratch_type{text, FloatOwner()}, ValueType(found)};
        if (Controller::EnumParam* found = LookUp<Controller::EnumParam>(*root, text))
            return Result{scratch_type{text, EnumOwner()}, ValueType(found)};
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Glass
