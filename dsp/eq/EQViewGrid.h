#pragma once

#include "XqBase/common/Enum.h"

#include <cstdint>
#include <vector>

// What the equalizer display shares with the engines: the states of a node's dynamic arrow, the
// node actions, show/hide, the equidistant positions of the display's rulers and grid lines and its
// constant colour. Everything is pure or constant: any thread.
XQ_ENUM_CLASS(EQNodeArrowState, std::int32_t, Up, UpDisabled, Down, DownDisabled, Hidden);
XQ_ENUM_CLASS(EQNodeAction, std::int32_t, BandSolo, SetToDefault);
XQ_ENUM_CLASS(EQVisibility, std::int32_t, Show, Hide);

namespace PlumblineDSP {

// Multiples of the step across [low, high] when the range holds 0 (0 included), else low + step,
// low + 2 step, ... up to high (low itself left out); empty when low > high or step <= 0. Each
// value is the previous one plus the step, in single precision.
std::vector<float> EQGridPositions(float low, float high, float step);

struct EQViewColour {
    float red, green, blue, alpha;
};
// The display's constant colour source: 235/255 grey, opaque.
constexpr EQViewColour kEQViewConstantColour{235.0f / 255.0f, 235.0f / 255.0f, 235.0f / 255.0f, 1.0f};

} // namespace PlumblineDSP
