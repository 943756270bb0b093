#pragma once

#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "glass/controls/ReadoutFormatter.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/ScratchSpaceAndValue.h"

#include <boost/variant/variant.hpp>

#include <memory>
#include <optional>
#include <string>

// The text form of the properties that name the parameter a control edits: a key path into the
// editor's key-value tree, or the literal "range(" minimum "," maximum ")" (no blanks, lower case,
// a prefix of the text), which makes a private float parameter with value and default at the
// minimum. The literal is tried first. A literal with a bound that is not finite is refused
// outright. Each literal read makes its own parameter, owned by the scratch: whoever keeps the
// value keeps a copy of its scratch, and the parameter goes with the last copy. UI thread (the
// key-value tree is read there).
namespace Glass {

struct FloatControllerPropertyType {
    using ValueType = ::Controller::FloatParam*;

    struct scratch_type {
        // The whole text read, the literal's trailing text included; what the value prints as.
        std::string text;
        // The literal's parameter; empty for a key path.
        std::shared_ptr<::Controller::FloatParam> ownedParam;
    };

    static std::string TypeName() { return "FloatController"; }
    // `keyValueCoding` is the address of the key-value root pointer, or null. Empty when the text
    // names no float parameter; never throws.
    static std::optional<ScratchSpaceAndValue<scratch_type, ValueType>>
    deserialize(const std::string& text, const ::Controller::KeyValueCoding* const* keyValueCoding) noexcept;
    static std::string serialize(const std::optional<scratch_type>& scratch) { return scratch ? scratch->text : ""; }
};

struct EnumOrFloatControllerPropertyType {
    using ValueType = EnumOrFloatController;

    struct scratch_type {
        std::string text;
        // The literal's parameter in the float alternative; a key path leaves the alternative of
        // the parameter found, empty.
        boost::variant<std::shared_ptr<::Controller::FloatParam>, std::shared_ptr<::Controller::EnumParam>> ownedParam;
    };

    static std::string TypeName() { return "EnumOrFloatController"; }
    // As the float reader, then a key path that gives no float parameter is looked up again for an
    // enumeration parameter.
    static std::optional<ScratchSpaceAndValue<scratch_type, ValueType>>
    deserialize(const std::string& text, const ::Controller::KeyValueCoding* const* keyValueCoding) noexcept;
    static std::string serialize(const std::optional<scratch_type>& scratch) { return scratch ? scratch->text : ""; }
};

// An enumeration parameter named by a key path; the value of "Optional: EnumController".
struct EnumControllerPropertyType {
    using ValueType = ::Controller::EnumParam*;
    struct scratch_type {
        // The key path read; what the value prints as.
        std::string text;
    };
    static std::string TypeName() { return "EnumController"; }
};

namespace Private {

// The records of "Optional: EnumController" and "Optional: FloatController": "nullopt" is no
// value, any other text a key path under the serializer's ::Controller::KeyValueCoding* root that
// names a parameter of the kind, printed back as read (a parameter set in code has no text); they
// follow reporters of their optional value type and offer the key paths of their kind.
GlobalPropertyData::RegistrationInfo OptionalControllerRegistration(EnumControllerPropertyType*);
GlobalPropertyData::RegistrationInfo OptionalControllerRegistration(FloatControllerPropertyType*);
// Enters both; part of RegisterControlsPropertyTypes.
void AddOptionalControllerPropertyTypes();

// The registration records of the two types. Each reads with the serializer's
// ::Controller::KeyValueCoding* context as its root (the range form needs none), refuses a range
// whose maximum lies below its minimum, prints the value back as the text it was read from (a
// controller set in code has no text), follows reporters of its value type and offers the design
// tools the key paths whose value it can hold.
GlobalPropertyData::RegistrationInfo ControllerRegistration(FloatControllerPropertyType*);
GlobalPropertyData::RegistrationInfo ControllerRegistration(EnumOrFloatControllerPropertyType*);

// A text as that record reads it into a property value (scratch and value); none when refused.
boost::optional<Util::PropertyDeserializationResult> ReadControllerProperty(FloatControllerPropertyType*,
                                                                            const std::string& text,
                                                                            const boost::any& context);
boost::optional<Util::PropertyDeserializationResult> ReadControllerProperty(EnumOrFloatControllerPropertyType*,
                                                                            const std::string& text,
                                                                            const boost::any& context);

} // namespace Private

} // namespace Glass
