#pragma once

#include <span>

// A read-only view of a contiguous sequence (pointer and count).
template <class T> using array_ref = std::span<const T>;
