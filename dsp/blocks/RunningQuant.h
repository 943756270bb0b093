#pragma once

#include <cstdint>
#include <vector>

// Maximum of the last N values as a tournament tree that also keeps, for every node, the leaf its
// value came from. Node 1 is the root, leaves are N..2N-1 (one per window slot). Ties keep the
// entry on the updated path. One thread (the audio thread for meters); Init allocates only beyond
// the reserved capacity, Push, PopMax, SetLeafAsMax and Reset never allocate.
template <typename T> class RunningMaxInd;

template <> class RunningMaxInd<float> {
public:
    virtual ~RunningMaxInd() = default;

    void Init(std::uint32_t window, float fill);
    void Reset();
    void Reserve(std::uint32_t n);

    float Push(float value);
    // Empties the maximum's leaf and returns that leaf.
    std::uint32_t PopMax();
    // value must not be smaller than any value in the tree.
    void SetLeafAsMax(float value, std::uint32_t leaf);

    float GetMax() const { return m_values[1]; }
    std::uint32_t GetMaxLeaf() const { return m_leaves[1]; }
    std::uint32_t GetCursor() const { return m_cursor; }
    std::uint32_t GetWindow() const { return m_window; }
    float GetValue(std::uint32_t node) const { return m_values[node]; }

private:
    void UpdatePath(std::uint32_t leaf);

    std::uint32_t m_window = 0;
    std::uint32_t m_cursor = 0;
    float m_fill = 0.0f;
    std::vector<float> m_values;
    std::vector<std::uint32_t> m_leaves;
};

// q-quantile of the last N values: a lower tree holds the K = round((N-1)q) + 1 smallest values at
// their slots, an upper tree the others negated; a slot empty in one tree holds the marker there.
// One thread (the audio thread for meters); Insert and Reset never allocate, Init and SetQuantile
// only beyond the reserved capacity.
template <typename T> class RunningQuant;

template <> class RunningQuant<float> {
public:
    RunningQuant();
    virtual ~RunningQuant() = default;

    // marker = -magnitude.
    void Init(std::int32_t window, float startValue, float magnitude);
    void SetQuantile(float q);
    void Reserve(std::uint32_t n);
    void Reset();
    // Replaces the oldest value; returns the value of rank r among the window's N values.
    float Insert(float x);

    // The crest meter's re-initialisation: marker, start value and window set, trees rebuilt, reset.
    void Reinitialise(std::int32_t window, float startValue, float marker);

    std::int32_t GetWindow() const { return m_window; }
    float GetQuantile() const { return m_quantile; }
    std::uint32_t GetLowerCount() const;

private:
    void InitTrees();

    float m_startValue = 0.0f;
    float m_marker = -1e38f;
    float m_quantile = 0.5f;
    std::int32_t m_window = 100;
    RunningMaxInd<float> m_lower;
    RunningMaxInd<float> m_upper;
};
