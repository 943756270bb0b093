#pragma once

#include "controller/ValueRange.h"

#include <utility>

// Places a value of a range that spans zero on positions p0 .. p1, each side of the zero position
// on a log10(1 + 10 |v| / end) / log10(11) curve, so that values near zero get the most room. The
// zero position divides the span in the ratio log10(-lo) : log10(hi). 0 for a range that does not
// include zero. Any thread; no allocation.
int MirrorLogValueToPixel(float value, std::pair<int, int> positions, value_range<float> range);
