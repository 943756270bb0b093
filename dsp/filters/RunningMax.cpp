/*
 * Keeps the maximum of the last window values for each of several independent streams, with one
 * binary tree per stream whose leaves are overwritten in turn.
 */
#include "dsp/filters/RunningMax.h"

#include <algorithm>

void RunningMaxs<float>::Setup(std::uint32_t count, std::uint32_t window, float initialValue)
{
    m_window = std::max<std::uint32_t>(window, 1);
    m_initial = initialValue;
    m_slots.assign(static_cast<std::size_t>(count) * 2 * m_window, initialValue);
    m_positions.assign(count, m_window);
}

void RunningMaxs<float>::Reset()
{
    std::fill(m_slots.begin(), m_slots.end(), m_initial);
    std::fill(m_positions.begin(), m_positions.end(), m_window);
}

float RunningMaxs<float>::Push(std::uint32_t i, float value)
{
    // Node 1 is the root and nodes m_window to 2 * m_window - 1 are the leaves, so a push updates
    // one path upwards instead of scanning the window.
    float* tree = m_slots.data() + static_cast<std::size_t>(i) * 2 * m_window;
    std::uint32_t node = m_positions[i];
    tree[node] = value;
    while (node > 1) {
        const std::uint32_t sibling = node ^ 1u;
        // On a tie the sibling's value wins.
        tree[node / 2] = tree[node] > tree[sibling] ? tree[node] : tree[sibling];
        node /= 2;
    }
    if (++m_positions[i] == 2 * m_window) {
        m_positions[i] = m_window;
    }
    return tree[1];
}
