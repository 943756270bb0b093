/*
 * Restarts the trees with one uniform value, so every parent already equals the larger of its
 * children and no comparisons are needed.
 */
#include "dsp/blocks/RunningMax.h"

#include <algorithm>

void RunningMax<float>::Reset(std::uint32_t length, float initialValue)
{
    m_initialValue = initialValue;
    // Below 2^31, so that 2L fits the index type.
    m_length = std::clamp<std::uint32_t>(length, 1, 1u << 30);
    Reset();
}

void RunningMax<float>::Reset()
{
    m_length = std::max<std::uint32_t>(m_length, 1);
    m_tree.assign(2 * static_cast<std::size_t>(m_length), m_initialValue);
    // Length 3 gives six nodes, with leaves 3 to 5 and the cursor on 3.
    m_cursor = m_length;
}

void RunningMaxs<float>::Resize(std::uint32_t count, std::uint32_t length, float initialValue)
{
    m_maxs.resize(count);
    for (RunningMax<float>& m : m_maxs) {
        m.Reset(length, initialValue);
    }
}
