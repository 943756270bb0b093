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

// What a controller text names: a new parameter of a literal, or a parameter of the tree (an
// enumeration only when asked for). Nothing for a refused literal or a path to nothing usable.
struct Named {
    std::shared_ptr<Controller::FloatParam> made;
    Controller::FloatParam* floatParam = nullptr;
    Controller::EnumParam* enumParam = nullptr;
};

template <class T> T* LookUp(const Controller::KeyValueCoding& root, const std::string& path)
{
    const Controller::KVCAny found = root.LookupKeyPath(path);
    return Controller::GetAs<T>(&found);
}

std::optional<Named> ReadController(const std::string& text, const Controller::KeyValueCoding* const* keyValueCoding,
                                    bool enumerations)
{
    Named named;
    switch (MakeRangeParam(text, named.made)) {
    case Literal::Read:
        named.floatParam = named.made.get();
        return named;
    case Literal::Refused:
        return std::nullopt;
    case Literal::None:
        break;
    }
    const Controller::KeyValueCoding* root = keyValueCoding ? *keyValueCoding : nullptr;
    if (!root)
        return std::nullopt;
    if ((named.floatParam = LookUp<Controller::FloatParam>(*root, text)))
        return named;
    if (enumerations && (named.enumParam = LookUp<Controller::EnumParam>(*root, text)))
        return named;
    return std::nullopt;
}

} // namespace

std::optional<ScratchSpaceAndValue<FloatControllerPropertyType::scratch_type, FloatControllerPropertyType::ValueType>>
FloatControllerPropertyType::deserialize(const std::string& text,
                                         const Controller::KeyValueCoding* const* keyValueCoding) noexcept
{
    try {
        std::optional<Named> named = ReadController(text, keyValueCoding, false);
        if (!named)
            return std::nullopt;
        return ScratchSpaceAndValue<scratch_type, ValueType>{scratch_type{text, std::move(named->made)},
                                                             named->floatParam};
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
    try {
        std::optional<Named> named = ReadController(text, keyValueCoding, true);
        if (!named)
            return std::nullopt;
        if (named->enumParam)
            return Result{scratch_type{text, std::shared_ptr<Controller::EnumParam>()}, ValueType(named->enumParam)};
        return Result{scratch_type{text, std::move(named->made)}, ValueType(named->floatParam)};
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Glass
