/*
 * Turns the text of a controller property into a parameter pointer and back into text. A text is
 * tried as a range literal first and then as a key path; deserialize pairs the pointer with a
 * scratch that keeps the text and, for a literal, the parameter itself. The registration records
 * carry the same pair through boost::any and print from the scratch, not from the pointer. The
 * optional records take a separate route that knows "nullopt" and key paths but no literal. Value
 * and scratch must travel together, because a literal's parameter has no other owner.
 */
#include "glass/controls/ControllerPropertyTypes.h"

#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/core/PropertyTypes.h"
#include "glass/style/StyleSyntax.h"

#include <boost/variant/get.hpp>

#include <cmath>

namespace Glass {

namespace {

// The bounds of the literal at the start of the text as read, finite or not.
std::optional<value_range<float>> ReadRangeLiteral(const std::string& text) noexcept
{
    // One position runs through all the steps, so the parts must follow each other directly.
    // Nothing looks at the text after the closing parenthesis: "range(0,1)abc" reads as 0 to 1.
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

// Refused is kept apart from None because it ends the read, while None sends the same text on to
// the key path lookup.
enum class Literal { None, Refused, Read };

// The parameter of a literal: value and default at the minimum, the range as written, no unit.
Literal MakeRangeParam(const std::string& text, std::shared_ptr<Controller::FloatParam>& made)
{
    // An incomplete literal such as "range(1" counts as None, not Refused, and is then looked up
    // as a key path.
    const std::optional<value_range<float>> range = ReadRangeLiteral(text);
    if (!range)
        return Literal::None;
    // A bound that is not finite would reach the signal path through the parameter.
    if (!std::isfinite(range->min) || !std::isfinite(range->max))
        return Literal::Refused;
    auto storage = std::make_unique<Controller::ParamMemoryStorage<float>>(range->min);
    made = std::make_shared<Controller::FloatParam>(std::move(storage));
    // The order of the bounds is not checked here; the registered reader compares them once the
    // parameter exists.
    made->SetValueRange(*range);
    made->SetDefaultValue(range->min);
    return Literal::Read;
}

// What a controller text names: a new parameter of a literal, or a parameter of the tree (an
// enumeration only when asked for). Nothing for a refused literal or a path to nothing usable.
struct Named {
    // Filled only for a literal, in which case floatParam points at this same object. For a key
    // path it stays empty and no ownership is taken.
    std::shared_ptr<Controller::FloatParam> made;
    // In a Named that is returned, exactly one of floatParam and enumParam is set.
    Controller::FloatParam* floatParam = nullptr;
    Controller::EnumParam* enumParam = nullptr;
};

// Gives null when the value found is not a T. An exception from the lookup passes through; the
// callers further up catch it.
template <class T> T* LookUp(const Controller::KeyValueCoding& root, const std::string& path)
{
    const Controller::KVCAny found = root.LookupKeyPath(path);
    return Controller::GetAs<T>(&found);
}

std::optional<Named> ReadController(const std::string& text, const Controller::KeyValueCoding* const* keyValueCoding,
                                    bool enumerations)
{
    Named named;
    // The literal comes before the root is examined, so a range can be read with no key-value tree
    // at all.
    switch (MakeRangeParam(text, named.made)) {
    case Literal::Read:
        named.floatParam = named.made.get();
        return named;
    case Literal::Refused:
        return std::nullopt;
    case Literal::None:
        break;
    }
    // Either level may be null: the address of the root pointer or the root pointer itself.
    const Controller::KeyValueCoding* root = keyValueCoding ? *keyValueCoding : nullptr;
    if (!root)
        return std::nullopt;
    if ((named.floatParam = LookUp<Controller::FloatParam>(*root, text)))
        return named;
    // Reached only when the path gave no float parameter, so floatParam is null again here.
    if (enumerations && (named.enumParam = LookUp<Controller::EnumParam>(*root, text)))
        return named;
    return std::nullopt;
}

} // namespace

std::optional<ScratchSpaceAndValue<FloatControllerPropertyType::scratch_type, FloatControllerPropertyType::ValueType>>
FloatControllerPropertyType::deserialize(const std::string& text,
                                         const Controller::KeyValueCoding* const* keyValueCoding) noexcept
{
    // The function is noexcept, so an exception from the lookup or an allocation would end the
    // program if it left this block.
    try {
        std::optional<Named> named = ReadController(text, keyValueCoding, false);
        if (!named)
            return std::nullopt;
        // Moving the shared pointer into the scratch does not move the parameter, so the raw
        // pointer beside it stays valid.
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
        // The empty enumeration pointer selects the variant's alternative; MadeFloat then finds no
        // float parameter in this scratch.
        if (named->enumParam)
            return Result{scratch_type{text, std::shared_ptr<Controller::EnumParam>()}, ValueType(named->enumParam)};
        return Result{scratch_type{text, std::move(named->made)}, ValueType(named->floatParam)};
    } catch (...) {
        return std::nullopt;
    }
}

namespace {

using RegistrationInfo = Private::GlobalPropertyData::RegistrationInfo;

const std::shared_ptr<Controller::FloatParam>* MadeFloat(const FloatControllerPropertyType::scratch_type& scratch)
{
    return &scratch.ownedParam;
}

const std::shared_ptr<Controller::FloatParam>* MadeFloat(const EnumOrFloatControllerPropertyType::scratch_type& scratch)
{
    // The pointer form of boost::get returns null for the other alternative instead of throwing,
    // so callers test this result before the shared pointer it leads to.
    return boost::get<std::shared_ptr<Controller::FloatParam>>(&scratch.ownedParam);
}

// The first argument only selects the overload; it is passed as null and must not be dereferenced.
bool HoldsKeyPathValue(FloatControllerPropertyType*, const Controller::KVCAny& value)
{
    return value.GetAs<Controller::FloatParam>() != nullptr;
}

bool HoldsKeyPathValue(EnumOrFloatControllerPropertyType*, const Controller::KVCAny& value)
{
    return value.GetAs<Controller::FloatParam>() || value.GetAs<Controller::EnumParam>();
}

// The value is checked for its type only. The text comes from the scratch, so a value without a
// matching scratch prints as none.
template <class PT> boost::optional<std::string> WriteController(const boost::any& value, const boost::any& scratch)
{
    if (!boost::any_cast<typename PT::ValueType>(&value))
        return boost::none;
    if (const auto* kept = boost::any_cast<typename PT::scratch_type>(&scratch))
        return kept->text;
    return boost::none;
}

template <class PT>
boost::optional<Util::PropertyDeserializationResult> ReadController(const std::string& text, const boost::any& context)
{
    // A context of another type, or an empty one, acts as a null root: key paths fail, range
    // literals still read.
    const auto* root = boost::any_cast<Controller::KeyValueCoding*>(&context);
    const Controller::KeyValueCoding* rootPointer = root ? *root : nullptr;
    auto read = PT::deserialize(text, &rootPointer);
    if (!read || !read->scratch)
        return boost::none;
    // A range form runs from its first bound up to its second.
    if (const auto* made = MadeFloat(*read->scratch);
        made && *made && (*made)->GetValueRange().max < (*made)->GetValueRange().min)
        return boost::none;
    // Equal bounds get this far, as in "range(3,3)", while "range(5,2)" has been turned away
    // because 2 is below 5. The scratch must go along, since it holds the literal's parameter
    // alive for the raw pointer.
    return Util::PropertyDeserializationResult{boost::any(std::move(*read->scratch)), boost::any(read->value)};
}

template <class PT> RegistrationInfo Registration()
{
    RegistrationInfo info;
    info.SetToTextFunction(WriteController<PT>);
    info.SetFromTextFunction(ReadController<PT>);
    // This must be the exact type ReadController casts to; any_cast does not convert, so even a
    // pointer to const would read as no root.
    info.SetContextType<Controller::KeyValueCoding*>();
    info.SetTypeForValueReporterConnection<typename PT::ValueType>();
    info.designAidInfo = Util::PropertySerializer::DesignAidKVCPathInfo{
        [](const Controller::KVCAny& value) { return HoldsKeyPathValue(static_cast<PT*>(nullptr), value); }};
    return info;
}

} // namespace

namespace {

// Left undefined for other parameter kinds, so using one fails to compile.
template <class Param> struct OptionalControllerOf;
template <> struct OptionalControllerOf<Controller::EnumParam> {
    using Scratch = EnumControllerPropertyType::scratch_type;
};
template <> struct OptionalControllerOf<Controller::FloatParam> {
    using Scratch = FloatControllerPropertyType::scratch_type;
};

// Builds the record for an optional parameter pointer. Both kinds share this code because each
// scratch type has a text member.
template <class Param> RegistrationInfo OptionalRegistration()
{
    using Value = std::optional<Param*>;
    using Scratch = typename OptionalControllerOf<Param>::Scratch;
    RegistrationInfo info;
    info.SetToTextFunction([](const boost::any& value, const boost::any& scratch) -> boost::optional<std::string> {
        const Value* held = boost::any_cast<Value>(&value);
        if (!held)
            return boost::none;
        // No value prints without any scratch, which matches the reader leaving the scratch empty
        // for "nullopt".
        if (!*held)
            return std::string("nullopt");
        if (const auto* kept = boost::any_cast<Scratch>(&scratch))
            return kept->text;
        return boost::none;
    });
    info.SetFromTextFunction([](const std::string& text,
                                const boost::any& context) -> boost::optional<Util::PropertyDeserializationResult> {
        // Tested before the context, so "nullopt" reads without a root. The result holds an empty
        // optional, not an empty any, which lets the writer recognise its type.
        if (text == "nullopt")
            return Util::PropertyDeserializationResult{boost::any(), boost::any(Value())};
        const auto* root = boost::any_cast<Controller::KeyValueCoding*>(&context);
        if (!root || !*root)
            return boost::none;
        try {
            // The whole text is the key path here; "range(0,1)" gets no special treatment and is
            // looked up like any other.
            Param* param = LookUp<Param>(**root, text);
            if (!param)
                return boost::none;
            // Only the text is filled in. The float scratch keeps its ownedParam empty, as the
            // parameter was found in the tree and not made here.
            Scratch scratch;
            scratch.text = text;
            return Util::PropertyDeserializationResult{boost::any(std::move(scratch)), boost::any(Value(param))};
        } catch (...) {
            return boost::none;
        }
    });
    info.SetContextType<Controller::KeyValueCoding*>();
    info.SetTypeForValueReporterConnection<Value>();
    info.designAidInfo = Util::PropertySerializer::DesignAidKVCPathInfo{
        [](const Controller::KVCAny& value) { return value.GetAs<Param>() != nullptr; }};
    return info;
}

} // namespace

RegistrationInfo Private::OptionalControllerRegistration(EnumControllerPropertyType*)
{
    return OptionalRegistration<Controller::EnumParam>();
}

RegistrationInfo Private::OptionalControllerRegistration(FloatControllerPropertyType*)
{
    return OptionalRegistration<Controller::FloatParam>();
}

// AddEntry receives a callable that builds each record, not the record itself; the null pointers
// inside only pick the overload.
void Private::AddOptionalControllerPropertyTypes()
{
    auto& table = GlobalPropertyData::GetPropertyTypeDataMap();
    (void)GlobalPropertyData::detail::AddEntry(table, OptionalProperty<EnumControllerPropertyType>::TypeName(), [] {
        return OptionalControllerRegistration(static_cast<EnumControllerPropertyType*>(nullptr));
    });
    (void)GlobalPropertyData::detail::AddEntry(table, OptionalProperty<FloatControllerPropertyType>::TypeName(), [] {
        return OptionalControllerRegistration(static_cast<FloatControllerPropertyType*>(nullptr));
    });
}

RegistrationInfo Private::ControllerRegistration(FloatControllerPropertyType*)
{
    return Registration<FloatControllerPropertyType>();
}

RegistrationInfo Private::ControllerRegistration(EnumOrFloatControllerPropertyType*)
{
    return Registration<EnumOrFloatControllerPropertyType>();
}

// Runs the same function the record registers, the check on the order of the bounds included, so
// both accept and refuse the same texts.
boost::optional<Util::PropertyDeserializationResult>
Private::ReadControllerProperty(FloatControllerPropertyType*, const std::string& text, const boost::any& context)
{
    return ReadController<FloatControllerPropertyType>(text, context);
}

boost::optional<Util::PropertyDeserializationResult>
Private::ReadControllerProperty(EnumOrFloatControllerPropertyType*, const std::string& text, const boost::any& context)
{
    return ReadController<EnumOrFloatControllerPropertyType>(text, context);
}

} // namespace Glass
