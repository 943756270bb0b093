#include "XqBase/Util/SampleConversion.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace Util {

namespace {

// Clamps with NaN taken as 0.
inline double Clamp(double v, double lo, double hi)
{
    if (!(v >= lo)) {
        return v != v ? 0.0 : lo;
    }
    return v > hi ? hi : v;
}

} // namespace

void ConvertU8ToFloat(uint32_t count, const uint8_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = (static_cast<float>(source[i]) - 128.0f) / 128.0f;
    }
}

void ConvertS16ToFloat(uint32_t count, const int16_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(source[i]) / 32768.0f;
    }
}

void ConvertS24ToFloat(uint32_t count, const uint8_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = source + 3 * i;
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                         static_cast<uint32_t>(p[2]) << 16);
        v = (v ^ 0x800000) - 0x800000;
        destination[i] = static_cast<float>(v) / 8388608.0f;
    }
}

void ConvertS32ToFloat(uint32_t count, const int32_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<float>(static_cast<double>(source[i]) / 2147483648.0);
    }
}

void ConvertS24In32ToFloat(uint32_t count, const int32_t* source, float* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t v =
            ((static_cast<int32_t>(static_cast<uint32_t>(source[i]) & 0xFFFFFF)) ^ 0x800000) - 0x800000;
        destination[i] = static_cast<float>(v) / 8388608.0f;
    }
}

void ConvertFloatToU8(uint32_t count, const float* source, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const double v = std::nearbyint(Clamp(128.0 * source[i], -128.0, 127.0));
        destination[i] = static_cast<uint8_t>(static_cast<int>(v) + 128);
    }
}

void ConvertFloatToS16(uint32_t count, const float* source, int16_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<int16_t>(std::nearbyint(Clamp(32768.0 * source[i], -32768.0, 32767.0)));
    }
}

int32_t FloatToS24(float x)
{
    float c = x != x ? 0.0f : x;
    c = c < -1.0f ? -1.0f : (c > 0.9999999f ? 0.9999999f : c);
    const double scaled = static_cast<double>(c) * 8388608.0;
    return static_cast<int32_t>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5);
}

void ConvertFloatToS24(uint32_t count, const float* source, uint8_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint32_t>(FloatToS24(source[i]));
        destination[3 * i] = static_cast<uint8_t>(v);
        destination[3 * i + 1] = static_cast<uint8_t>(v >> 8);
        destination[3 * i + 2] = static_cast<uint8_t>(v >> 16);
    }
}

void ConvertFloatToS32(uint32_t count, const float* source, int32_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = static_cast<int32_t>(
            std::nearbyint(Clamp(2147483648.0 * source[i], -2147483648.0, 2147483647.0)));
    }
}

void ConvertFloatToS24In32(uint32_t count, const float* source, int32_t* destination)
{
    for (uint32_t i = 0; i < count; ++i) {
        destination[i] = FloatToS24(source[i]);
    }
}

void ConvertIntegerToFloat(uint32_t count, const void* source, float* destination, int32_t type)
{
    switch (type) {
    case kSampleU8:
        ConvertU8ToFloat(count, static_cast<const uint8_t*>(source), destination);
        break;
    case kSampleS16:
        ConvertS16ToFloat(count, static_cast<const int16_t*>(source), destination);
        break;
    case kSampleS24:
        ConvertS24ToFloat(count, static_cast<const uint8_t*>(source), destination);
        break;
    case kSampleS32:
        ConvertS32ToFloat(count, static_cast<const int32_t*>(source), destination);
        break;
    default:
        break;
    }
}

void ConvertFloatToInteger(uint32_t count, const float* source, void* destination, int32_t type)
{
    switch (type) {
    case kSampleU8:
        ConvertFloatToU8(count, source, static_cast<uint8_t*>(destination));
        break;
    case kSampleS16:
        ConvertFloatToS16(count, source, static_cast<int16_t*>(destination));
        break;
    case kSampleS24:
        ConvertFloatToS24(count, source, static_cast<uint8_t*>(destination));
        break;
    case kSampleS32:
        ConvertFloatToS32(count, source, static_cast<int32_t*>(destination));
        break;
    default:
        break;
    }
}

} // namespace Util
