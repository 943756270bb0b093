#pragma once

#include "controller/ValueRange.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Glass {

// Maps `x` from range `from` onto range `to`: (x - from.min) / width(from) * width(to) + to.min,
// where a width is max - min when max >= min and 0 otherwise (a NaN bound included).
float RemapValueRange(float x, const value_range<float>& from, const value_range<float>& to) noexcept;

// Maps a value in a range to a normalised position (0..1) and back. The range is given at every
// call, so one scale serves any range. A plain value: copies are independent; moving leaves the
// source with empty functions and name. Mappings allocate nothing and clamp nothing (any thread).
class FloatScale {
public:
    using Mapping = std::function<float(float, value_range<float>)>;

    struct PiecewiseBreakPoint {
        float position = 0.0f; // where the entry's segment starts, 0..1
        float value = 0.0f;    // the fraction of the range the value has there, 0..1
    };
    using PiecewiseEntry = std::pair<PiecewiseBreakPoint, FloatScale>;

    // The linear scale, "linear".
    FloatScale();
    FloatScale(Mapping toNormalized, Mapping fromNormalized, std::string name);
    FloatScale(const FloatScale&) = default;
    FloatScale& operator=(const FloatScale&) = default;
    FloatScale(FloatScale&& other) noexcept;
    FloatScale& operator=(FloatScale&& other) noexcept;

    // Equal ratios take equal distances; a range starting below 1e-6 is slid up to start there.
    static FloatScale EqualOctaveScale();
    // t ^ (1 / exponent), "power_%f".
    static FloatScale PowerScale(float exponent);
    // (e^(b t) - 1) / (e^b - 1), "log_%f".
    static FloatScale LogScale(float parameter);
    // ln(1 + t (e^b - 1)) / b, "exp_%f".
    static FloatScale ExpScale(float parameter);
    // The base up to the first break point, then each entry's scale up to the next; the base
    // itself when there are no entries. Entries are used in the order given.
    static FloatScale PiecewiseScale(FloatScale base, std::vector<PiecewiseEntry> entries);

    // "linear", "equal_octave", "power_" / "exp_" / "log_" followed directly by a number, or
    // "piecewise[" simple "," "(" position "," value "," simple ")" ... "]"; no blanks, no
    // nesting, the text after the form ignored. Empty for anything else; never throws.
    static std::optional<FloatScale> MakeFromString(const std::string& text) noexcept;

    float ToNormalized(float value, value_range<float> range) const { return m_toNormalized(value, range); }
    float FromNormalized(float position, value_range<float> range) const
    {
        return m_fromNormalized(position, range);
    }
    const std::string& GetName() const noexcept { return m_name; }
    bool IsPiecewise() const noexcept { return m_isPiecewise; }

private:
    Mapping m_toNormalized;
    Mapping m_fromNormalized;
    std::string m_name;
    bool m_isPiecewise = false;
};

// A scale with the value interval it spans.
struct ScaledFloatInterval {
    FloatScale scale;
    value_range<float> interval;
};

// The value's normalised position in the interval, through the scale.
float NormalizedValue(float value, ScaledFloatInterval interval);
// The value's fraction of the visible window (normalised positions; {0, 1} shows everything).
// A window of zero or negative width gives 0.
float VisibleFraction(float value, ScaledFloatInterval interval, value_range<float> window);

} // namespace Glass
