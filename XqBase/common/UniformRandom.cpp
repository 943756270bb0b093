#include "XqBase/common/UniformRandom.h"

#include <algorithm>
#include <ctime>

namespace Util {

UniformRandom::UniformRandom(UniformRandomBounds bounds, bool withoutGenerator,
                             std::optional<std::uint32_t> seed)
    : m_seed(seed ? *seed : static_cast<std::uint32_t>(std::time(nullptr))), m_bounds(bounds)
{
    if (!withoutGenerator)
        m_state = std::make_unique<std::mt19937>(m_seed);
}

float UniformRandom::Draw()
{
    if (!m_state)
        return m_bounds.low;
    // 24 random bits give every float step of [0, 1).
    const float unit = static_cast<float>((*m_state)() >> 8) * (1.0f / 16777216.0f);
    const float value = m_bounds.low + (m_bounds.high - m_bounds.low) * unit;
    return std::clamp(value, std::min(m_bounds.low, m_bounds.high), std::max(m_bounds.low, m_bounds.high));
}

void UniformRandom::Fill(std::vector<float>& values)
{
    if (!values.empty())
        Generate(values.size(), values.data());
}

void UniformRandom::Generate(std::size_t count, float* out)
{
    for (std::size_t i = 0; i < count; ++i)
        out[i] = Draw();
}

float UniformRandom::Next()
{
    return Draw();
}

} // namespace Util
