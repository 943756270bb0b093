#pragma once

#include "glass/style/FlexValues.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace Glass::Style {

// One length at `pos`: number "%", number ["px"] or "auto", no blanks; `pos` moves past it only
// on success. An infinite number is refused; NaN is kept (the length is then not set).
std::optional<FlexFloat> ReadLength(std::string_view text, std::size_t& pos) noexcept;

} // namespace Glass::Style
