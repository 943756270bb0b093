#include "dsp/chain/EditorSizeFit.h"

#include <cmath>
#include <limits>

namespace DSP {

namespace {

// Half away from zero, added in float before truncation (as the callers have always rounded).
std::int32_t Round(float t)
{
    const float r = t + (t >= 0.0f ? 0.5f : -0.5f);
    // A proposal from outside must not overflow the conversion.
    if (!(r > -2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    if (!(r < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(r);
}

} // namespace

void FitEditorSizeToAspectRatio(std::int32_t editorWidth, std::int32_t editorHeight, EditorSize& size)
{
    if (editorWidth <= 0 || editorHeight <= 0)
        return;
    const float ratio = static_cast<float>(editorWidth) / static_cast<float>(editorHeight);
    const float w = static_cast<float>(size.width);
    const float h = static_cast<float>(size.height);
    if (w / h >= ratio)
        size.height = Round(w / ratio);
    else
        size.width = Round(h * ratio);
}

} // namespace DSP
