#pragma once

// A (minimum, maximum) pair of one value type. Empty when not (max >= min); the canonical empty
// value, and the default, is {1, 0} (for bool: {true, false}).
template <class T> struct value_range {
    T min = T(1);
    T max = T(0);

    bool IsEmpty() const { return !(max >= min); }
    // An empty range contains nothing; a NaN lies in no range.
    bool Contains(const T& v) const { return min <= v && v <= max; }
    // Two empty ranges are equal; otherwise both ends must be equal.
    friend bool operator==(const value_range& a, const value_range& b)
    {
        if (a.IsEmpty() || b.IsEmpty())
            return a.IsEmpty() && b.IsEmpty();
        return a.min == b.min && a.max == b.max;
    }
};
