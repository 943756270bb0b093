/*
 * Formats readout text, and reads, steps, sets, resets and grabs the parameter behind a control,
 * which is a float or an enum parameter held by pointer in one variant. The functions ask for the
 * float pointer first, through the form of boost::get that gives null on another type, and then
 * take the enum pointer through the form that throws. A null pointer of either kind means no
 * controller and leads to empty text, 0 or no action. Float positions pass through a FloatScale,
 * while enum positions are linear over the index range.
 */
#include "glass/controls/ReadoutFormatter.h"

#include <boost/variant/get.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Glass {
namespace {

constexpr std::int32_t kMostDecimals = 9;

// The decimal digits of the value truncated toward zero; 0 for |value| < 1 and for a value that
// is not finite.
std::int32_t IntegerDigits(float value)
{
    // Dividing infinity by ten leaves it infinite, so the loop below would not end.
    if (!std::isfinite(value))
        return 0;
    double n = std::trunc(std::fabs(static_cast<double>(value)));
    std::int32_t digits = 0;
    while (n >= 1.0) {
        n = std::trunc(n / 10.0);
        ++digits;
    }
    return digits;
}

} // namespace

std::string ReadoutFormatter(const ReadoutOptions& options, float value, const Controller::FloatParam& param)
{
    // The lower bound matters as well: fmt throws on a negative precision.
    std::int32_t decimals = std::clamp(options.decimalPlaces, 0, kMostDecimals);
    const std::string unit = param.GetUnit().StdString();
    std::string units;
    if (options.showUnits && !unit.empty())
        units = options.spaceBeforeUnits ? " " + unit : unit;
    const char* sign = options.leadingPlus && value > 0.0f ? "+" : "";
    if (options.significantDigits) {
        // Digits before the point use up the budget. With three significant digits and two decimal
        // places, 12.34 leaves one decimal and prints as 12.3; 1234 leaves none but keeps all four
        // digits. The budget can lower the decimals, not raise them. The 64-bit subtraction cannot
        // overflow.
        const std::int64_t left = static_cast<std::int64_t>(*options.significantDigits) - IntegerDigits(value);
        decimals = std::min<std::int64_t>(decimals, left < 1 ? 0 : left);
    }
    // Comes before the minus-infinity case, so a custom formatter also handles a parameter at its
    // minimum. It receives the unit with any space already added, but not the plus sign.
    if (options.customFormatter && *options.customFormatter)
        return (*options.customFormatter)(value, units, decimals);
    if (param.IsMinusInfinityAtMinimum() && param.GetValue() <= param.GetValueRange().min)
        return unit.empty() ? std::string("-Inf") : fmt::format("-Inf {}", unit);
    return fmt::format("{}{:.{}f}{}", sign, value, decimals, units);
}

std::string FormatControllerReadout(const ReadoutOptions& options, float value,
                                    const EnumOrFloatController& controller)
{
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller))
        return *param ? ReadoutFormatter(options, value, **param) : std::string();
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    const float index = std::trunc(value);
    // The negated comparison rejects NaN along with negative numbers. A value of -0.5 truncates to
    // minus zero, which passes and names entry 0.
    if (!param || !(index >= 0.0f) || index > static_cast<float>(std::numeric_limits<unsigned int>::max()))
        return {};
    return fmt::format("{}", param->GetValueName(static_cast<unsigned int>(index)).StdString());
}

float ControllerValue(const EnumOrFloatController& controller)
{
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller))
        return *param ? (*param)->GetValue() : 0.0f;
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    return param ? static_cast<float>(param->GetValue()) : 0.0f;
}

float ControllerNormalizedValue(const EnumOrFloatController& controller, float value, const FloatScale& scale)
{
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller)) {
        if (!*param)
            return 0.0f;
        // An empty range maps to no number; a control that kept it would never move again.
        const float position = scale.ToNormalized(value, (*param)->GetValueRange());
        return std::isnan(position) ? 0.0f : position;
    }
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    if (!param)
        return 0.0f;
    const value_range<unsigned int> range = param->GetValueRange();
    // A range with one entry would divide by zero below. Over a range of 0 to 4, value 1 gives
    // 0.25; the result is not clamped.
    if (range.min == range.max)
        return 0.0f;
    const float low = static_cast<float>(range.min);
    return (value - low) / (static_cast<float>(range.max) - low);
}

void ApplyControllerCommand(const EnumOrFloatController& controller, const ControllerCommand& command,
                            const FloatScale& scale)
{
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        Controller::FloatParam* param = *held;
        if (!param)
            return;
        const value_range<float> range = param->GetValueRange();
        if (std::holds_alternative<ControllerToMinimum>(command))
            return param->SetValue(range.min);
        if (std::holds_alternative<ControllerToMaximum>(command))
            return param->SetValue(range.max);
        const float position = scale.ToNormalized(param->GetValue(), range);
        // Without a position there is nothing to step from, so a step goes to the minimum.
        if (std::isnan(position))
            return param->SetValue(range.min);
        // The amount counts hundredths of the control's travel, not parameter units: position 0.5
        // with an amount of 5 becomes 0.55, which the scale turns back into a value.
        float v = scale.FromNormalized((position * 100.0f + std::get<ControllerStep>(command).amount) * 0.01f, range);
        if (!std::isfinite(v))
            return;
        // Two separate bounds, since std::clamp is undefined when the minimum exceeds the maximum;
        // here the maximum would win.
        v = std::max(v, range.min);
        v = std::min(v, range.max);
        return param->SetValue(v);
    }
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    if (!param)
        return;
    const value_range<unsigned int> range = param->GetValueRange();
    if (std::holds_alternative<ControllerToMinimum>(command))
        return param->SetValue(range.min);
    if (std::holds_alternative<ControllerToMaximum>(command))
        return param->SetValue(range.max);
    // Signed 64-bit arithmetic lets a step down from 0 reach -1, which is then held at the
    // minimum; unsigned arithmetic would wrap to a huge index.
    std::int64_t index = static_cast<std::int64_t>(param->GetValue()) + std::get<ControllerStep>(command).steps;
    if (index < static_cast<std::int64_t>(range.min))
        index = range.min;
    else if (index > static_cast<std::int64_t>(range.max))
        index = range.max;
    param->SetValue(static_cast<unsigned int>(index));
}

// The variant holds a pointer even when there is no controller, so the pointer itself has to be
// tested.
bool HasController(const EnumOrFloatController& controller)
{
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller))
        return *param != nullptr;
    return boost::get<Controller::EnumParam*>(controller) != nullptr;
}

// Truncates and holds the result within the range: over 0 to 4, 2.7 gives 2, 9 gives 4 and -3
// gives 0. Infinity gives nothing, like NaN, instead of the nearest end.
std::optional<unsigned int> EnumIndexFor(float value, value_range<unsigned int> range)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const float low = static_cast<float>(range.min);
    const float high = static_cast<float>(range.max);
    // Compared before the cast: a float beyond the unsigned range is undefined there.
    if (value <= low)
        return range.min;
    if (value >= high)
        return range.max;
    return static_cast<unsigned int>(std::trunc(value));
}

void SetControllerPosition(const EnumOrFloatController& controller, float position, const FloatScale& scale)
{
    if (std::isnan(position))
        return;
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        if (!*held)
            return;
        // The scale's result is passed on without being held to the range here, unlike a step in
        // ApplyControllerCommand.
        const float value = scale.FromNormalized(position, (*held)->GetValueRange());
        if (std::isfinite(value))
            (*held)->SetValue(value);
        return;
    }
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    if (!param)
        return;
    const value_range<unsigned int> range = param->GetValueRange();
    const float c = static_cast<float>(range.min) +
                    position * (static_cast<float>(range.max) - static_cast<float>(range.min));
    // EnumIndexFor truncates, so adding a half first picks the nearest entry. Over 0 to 4,
    // position 0.6 gives 2.4, then 2.9, and entry 2; position 0.7 gives 2.8, then 3.3, and entry
    // 3.
    if (const std::optional<unsigned int> index = EnumIndexFor(c >= 0.0f ? c + 0.5f : c - 0.5f, range))
        param->SetValue(*index);
}

void SetControllerTypedValue(const EnumOrFloatController& controller, float value)
{
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        if (*held)
            (*held)->SetValue(value);
        return;
    }
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    if (!param)
        return;
    // No half is added here, so a typed 2.7 selects entry 2, where SetControllerPosition would
    // round to 3.
    if (const std::optional<unsigned int> index = EnumIndexFor(value, param->GetValueRange()))
        param->SetValue(*index);
}

void ResetController(const EnumOrFloatController& controller)
{
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        if (*held)
            (*held)->ResetToDefault();
        return;
    }
    if (Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller))
        param->ResetToDefault();
}

// The caller receives whatever Grab returned, wrapped in one type for both kinds of parameter; a
// null parameter gives a default-constructed result.
GrabbedController GrabController(const EnumOrFloatController& controller)
{
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller))
        return *held ? GrabbedController((*held)->Grab()) : GrabbedController();
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    return param ? GrabbedController(param->Grab()) : GrabbedController();
}

} // namespace Glass
