/*
 * Hashes parameter keys and moves parameter values between their typed form and the serialized
 * one, which holds a float or an unsigned int. SerializeParamValue writes only the current value.
 * AssignPlainValue goes the other way: it converts the value, clamps it where the parameter has a
 * range, and stores it through MakePlain.
 */
#include "PluginCore/Preset/PresetParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Preset {

namespace {

std::uint64_t Fnv1a64(const char* text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::size_t i = 0, n = std::strlen(text); i < n; ++i) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // flip the upper 56 bits as well.
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 32;
    x *= 0xe9846af9b1a615dull;
    x ^= x >> 32;
    x *= 0xe9846af9b1a615dull;
    x ^= x >> 28;
    return x;
}

// Leaves defaultValue and range alone, so a later assignment is clamped to the same limits.
template <class T> void MakePlain(PresetParam<T>& param, T value)
{
    param.tValue = checked_value<T>(value);
    param.tStartValue = {};
    param.tEndValue = {};
    param.iSliderID = {};
    param.iCheckBoxID = {};
    param.iScaleType = {};
    param.bInvert = {};
}

} // namespace

std::size_t ParamKeyHash::operator()(const ParamKey& key) const noexcept
{
    // The first part is mixed before the second is added, so the order of the two parts counts; a
    // plain sum of both hashes would be the same when they are swapped.
    const std::uint64_t seed = Mix(0x9e3779b9ull + Fnv1a64(key.first.c_str()));
    return static_cast<std::size_t>(Mix(seed + 0x9e3779b9ull + Fnv1a64(key.second.c_str())));
}

template <> float ConvertSerializedValue<float>(const SerializedParamValue& value)
{
    if (const float* f = std::get_if<float>(&value))
        return *f;
    return static_cast<float>(std::get<unsigned int>(value));
}

template <> bool ConvertSerializedValue<bool>(const SerializedParamValue& value)
{
    if (const float* f = std::get_if<float>(&value))
        return *f != 0.0f;
    return std::get<unsigned int>(value) != 0;
}

template <> unsigned int ConvertSerializedValue<unsigned int>(const SerializedParamValue& value)
{
    const float* f = std::get_if<float>(&value);
    if (!f)
        return std::get<unsigned int>(value);
    // [-2^63, 2^63): the doubles a signed 64-bit integer holds; the comparison fails for NaN.
    const double v = *f;
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return 0;
    // Drops the fraction, then wraps modulo 2^32: 3.7 gives 3, while -1.5 becomes -1 and then
    // 4294967295.
    return static_cast<unsigned int>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

SerializedParamValue SerializeParamValue(const PresetParamVariant& param)
{
    switch (param.index()) {
    case 1:
        // A bool is stored as an unsigned int, so a reader needs the parameter's own type to tell
        // the two apart.
        return SerializedParamValue(std::in_place_index<1>, std::get<1>(param).tValue.value ? 1u : 0u);
    case 2:
        return SerializedParamValue(std::in_place_index<1>, std::get<2>(param).tValue.value);
    default:
        return SerializedParamValue(std::in_place_index<0>, std::get<0>(param).tValue.value);
    }
}

bool AssignPlainValue(PresetParamVariant& param, const SerializedParamValue& value)
{
    // NaN and infinities are refused before anything is written, so the parameter keeps its old
    // value.
    if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f))
        return false;
    std::visit(
        [&](auto& p) {
            using T = decltype(p.defaultValue);
            const float* f = std::get_if<float>(&value);
            if constexpr (std::is_same_v<T, bool>) {
                MakePlain<T>(p, ConvertSerializedValue<T>(value));
            } else if (p.range.IsEmpty()) {
                MakePlain<T>(p, ConvertSerializedValue<T>(value));
            } else if (f) {
                // Clamped as a number first: -1.5 for an enumeration is its lowest value, not a
                // wrapped huge one.
                MakePlain<T>(p, static_cast<T>(std::clamp<double>(*f, p.range.min, p.range.max)));
            } else {
                // With a range of 0 to 3, an unsigned 9 is stored as 3.
                MakePlain<T>(p, std::clamp(ConvertSerializedValue<T>(value), p.range.min, p.range.max));
            }
        },
        param);
    return true;
}

} // namespace Preset
