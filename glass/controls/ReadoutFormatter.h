#pragma once

#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "glass/style/FloatScale.h"

#include <boost/variant/variant.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

// The readout text of a parameter value ("+3.5 dB", "-Inf") and the operations through which the
// controls that edit a parameter read, step and label it, whether it is a float or an enumeration
// parameter. Stateless; UI thread (the parameters are read and set through their own interfaces).
namespace Glass {

// The parameter a control edits. The pointer of either alternative is never null in a value that
// a reader produced; a null one reads as 0, formats as an empty text and takes no command.
using EnumOrFloatController = boost::variant<::Controller::FloatParam*, ::Controller::EnumParam*>;

struct ReadoutOptions {
    // (value, units text with its leading blank when asked for, decimals) to text.
    using CustomFormatter = std::function<std::string(float, const std::string&, std::int32_t)>;

    bool leadingPlus = false;
    bool showUnits = false;
    bool spaceBeforeUnits = false;
    // Clamped to 0..9 when the text is made.
    std::int32_t decimalPlaces = 0;
    // When set, integer digits plus decimals do not exceed it.
    std::optional<std::int32_t> significantDigits;
    std::optional<CustomFormatter> customFormatter;
};

// The readout of `value` (the parameter's current value or one being previewed). "-Inf" (with
// the unit after a blank) while the parameter's minus-infinity flag is set and its current value
// is at or below its minimum.
std::string ReadoutFormatter(const ReadoutOptions& options, float value, const ::Controller::FloatParam& param);

// A float parameter's readout, or an enumeration parameter's text for the truncated value (empty
// for a value that names no index: negative or not finite).
std::string FormatControllerReadout(const ReadoutOptions& options, float value,
                                    const EnumOrFloatController& controller);

// The current value; an enumeration's index as a float.
float ControllerValue(const EnumOrFloatController& controller);
// The value's position in the parameter's range: through the scale for a float parameter,
// linearly for an enumeration; 0 for a range of one value.
float ControllerNormalizedValue(const EnumOrFloatController& controller, float value, const FloatScale& scale);

struct ControllerStep {
    // Percent of the normalised range, for a float parameter.
    float amount = 0.0f;
    // Indices, for an enumeration parameter.
    std::int32_t steps = 0;
};
struct ControllerToMinimum {};
struct ControllerToMaximum {};
using ControllerCommand = std::variant<ControllerStep, ControllerToMinimum, ControllerToMaximum>;

// Sets the parameter: a step clamps at both ends without wrapping; a value whose position is not a
// number (an empty range) goes to the minimum; a step whose scale gives no finite value changes
// nothing. A scale without functions throws std::bad_function_call.
void ApplyControllerCommand(const EnumOrFloatController& controller, const ControllerCommand& command,
                            const FloatScale& scale);

// True while the alternative held is a parameter.
bool HasController(const EnumOrFloatController& controller);

// The index for a number from outside (typed, or a position's value): none when it is not finite,
// else clamped into the range in float before it is truncated toward zero.
std::optional<unsigned int> EnumIndexFor(float value, value_range<unsigned int> range);

// A control's position in 0..1 set as a value: through the scale for a float parameter (a value
// that is not finite is not set), the index min + t (max - min) rounded half away from zero for an
// enumeration. A position that is not a number sets nothing.
void SetControllerPosition(const EnumOrFloatController& controller, float position, const FloatScale& scale);
// A typed value: a float parameter takes it (its range applies), an enumeration the index above.
void SetControllerTypedValue(const EnumOrFloatController& controller, float value);
void ResetController(const EnumOrFloatController& controller);

// The open gesture of a press: a grab of the parameter of either kind, or none.
using GrabbedController = std::variant<std::monostate, std::shared_ptr<::Controller::GrabbedParamHandle<float>>,
                                       std::shared_ptr<::Controller::GrabbedParamHandle<unsigned int>>>;
GrabbedController GrabController(const EnumOrFloatController& controller);

} // namespace Glass
