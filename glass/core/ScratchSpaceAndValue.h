#pragma once

#include <optional>

namespace Glass {

// What a property type's text reader gives back: the value with what its printer needs (the
// source text and anything that must live as long as the value, such as an owned parameter).
template <class Scratch, class Value> struct ScratchSpaceAndValue {
    std::optional<Scratch> scratch;
    Value value;
};

} // namespace Glass
