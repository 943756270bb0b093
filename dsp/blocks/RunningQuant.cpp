/*
 * Tracks a running quantile by splitting the window between two max trees. The lower tree's root
 * is the quantile, and the upper tree stores negated values so that its root yields the smallest
 * of the rest. Each insertion replaces the oldest value and moves at most one other value across
 * the split, which keeps both part sizes fixed. Both trees are pushed once per insertion, so their
 * cursors stay on the same slot.
 */
#include "dsp/blocks/RunningQuant.h"

#include <algorithm>
#include <cmath>

void RunningMaxInd<float>::Init(std::uint32_t window, float fill)
{
    m_window = std::max<std::uint32_t>(window, 1);
    m_fill = fill;
    m_values.resize(2 * static_cast<std::size_t>(m_window));
    m_leaves.resize(2 * static_cast<std::size_t>(m_window));
    Reset();
}

void RunningMaxInd<float>::Reset()
{
    std::fill(m_values.begin(), m_values.end(), m_fill);
    for (std::uint32_t i = 0; i < 2 * m_window; ++i) {
        // All values are equal here, so any leaf can stand as the source of an inner node; the
        // first one is used.
        m_leaves[i] = i >= m_window ? i : m_window;
    }
    m_cursor = m_window;
}

void RunningMaxInd<float>::Reserve(std::uint32_t n)
{
    m_values.reserve(2 * static_cast<std::size_t>(n));
    m_leaves.reserve(2 * static_cast<std::size_t>(n));
}

void RunningMaxInd<float>::UpdatePath(std::uint32_t a)
{
    while (a != 1) {
        const std::uint32_t s = a ^ 1u;
        const std::uint32_t b = m_values[s] > m_values[a] ? s : a;
        a /= 2;
        m_values[a] = m_values[b];
        m_leaves[a] = m_leaves[b];
    }
}

float RunningMaxInd<float>::Push(float value)
{
    m_values[m_cursor] = value;
    UpdatePath(m_cursor);
    if (++m_cursor == 2 * m_window) {
        m_cursor = m_window;
    }
    return m_values[1];
}

std::uint32_t RunningMaxInd<float>::PopMax()
{
    const std::uint32_t leaf = m_leaves[1];
    m_values[leaf] = m_fill;
    if (leaf == 1) {
        return leaf; // a one-leaf tree: the leaf is the root
    }
    std::uint32_t a = leaf / 2;
    const std::uint32_t sibling = leaf ^ 1u;
    // The emptied leaf holds the fill value, so the sibling moves up without a comparison; this
    // relies on no entry lying below the fill. The cursor stays put.
    m_values[a] = m_values[sibling];
    m_leaves[a] = m_leaves[sibling];
    while (a != 1) {
        const std::uint32_t s = a ^ 1u;
        const std::uint32_t b = m_values[s] > m_values[a] ? s : a;
        a /= 2;
        m_values[a] = m_values[b];
        m_leaves[a] = m_leaves[b];
    }
    return leaf;
}

void RunningMaxInd<float>::SetLeafAsMax(float value, std::uint32_t leaf)
{
    // Overwrites the whole path without looking at siblings, which is why the value must be the
    // largest. The loop ends because 1 / 2 is 0.
    for (std::uint32_t a = leaf; a >= 1; a /= 2) {
        m_values[a] = value;
        m_leaves[a] = leaf;
    }
}

RunningQuant<float>::RunningQuant()
{
    InitTrees();
    Reset();
}

void RunningQuant<float>::InitTrees()
{
    const std::uint32_t n = m_window > 0 ? static_cast<std::uint32_t>(m_window) : 0u;
    m_lower.Init(n, m_marker);
    m_upper.Init(n, m_marker);
}

void RunningQuant<float>::Init(std::int32_t window, float startValue, float magnitude)
{
    Reinitialise(window, startValue, -magnitude);
}

void RunningQuant<float>::Reinitialise(std::int32_t window, float startValue, float marker)
{
    m_startValue = startValue;
    // Marks empty slots in both trees, so it must lie strictly below every input and every negated
    // input.
    m_marker = marker;
    m_window = window;
    InitTrees();
    Reset();
}

void RunningQuant<float>::SetQuantile(float q)
{
    m_quantile = q;
    InitTrees();
    // The split point depends on the quantile, so the window's contents are discarded and refilled
    // with the start value.
    Reset();
}

void RunningQuant<float>::Reserve(std::uint32_t n)
{
    m_lower.Reserve(n);
    m_upper.Reserve(n);
}

std::uint32_t RunningQuant<float>::GetLowerCount() const
{
    // std::round takes halves away from zero: window 100 and quantile 0.5 give 49.5, rounded to
    // 50, so 51 values are in the lower part.
    const float r = std::round(static_cast<float>(m_window - 1) * m_quantile);
    const std::int64_t k = static_cast<std::int64_t>(r) + 1;
    return static_cast<std::uint32_t>(std::max<std::int64_t>(k, 0));
}

void RunningQuant<float>::Reset()
{
    m_lower.Reset();
    m_upper.Reset();
    const std::int64_t k = GetLowerCount();
    // The first k slots belong to the lower tree and the others to the upper one. With k no larger
    // than the window, the two loops make one full turn and both cursors end on the first leaf
    // again.
    for (std::int64_t i = 0; i < k; ++i) {
        m_lower.Push(m_startValue);
        m_upper.Push(m_marker);
    }
    const std::int64_t rest = std::max<std::int64_t>(static_cast<std::int64_t>(m_window) - k, 0);
    for (std::int64_t i = 0; i < rest; ++i) {
        m_lower.Push(m_marker);
        m_upper.Push(-m_startValue);
    }
}

float RunningQuant<float>::Insert(float x)
{
    const std::uint32_t s = m_lower.GetCursor();
    if (m_lower.GetValue(s) == m_marker) {
        // The oldest value is in the upper part.
        if (x >= m_lower.GetMax()) {
            m_upper.Push(-x);
            m_lower.Push(m_marker);
        } else {
            const float m = m_lower.GetMax();
            // The lower maximum crosses over but keeps its slot, and therefore its age. It is no
            // larger than anything in the upper part, so its negation is a valid maximum there.
            // The pushes then clear the oldest slot above and store x in it below.
            const std::uint32_t leaf = m_lower.PopMax();
            m_upper.SetLeafAsMax(-m, leaf);
            m_upper.Push(m_marker);
            m_lower.Push(x);
        }
    } else {
        const float upperMin = -m_upper.GetMax();
        if (x <= upperMin) {
            m_upper.Push(m_marker);
            m_lower.Push(x);
        } else {
            // Window 1, 5, 3 with quantile 0.5 keeps 1 and 3 below and 5 above. Inserting 7
            // replaces 1: 5 moves down in its own slot, 7 goes above, and the result is 5, the
            // median of 5, 3 and 7.
            const std::uint32_t leaf = m_upper.PopMax();
            m_lower.SetLeafAsMax(upperMin, leaf);
            m_upper.Push(-x);
            m_lower.Push(m_marker);
        }
    }
    return m_lower.GetMax();
}
