#pragma once

#include <cstdint>

// How much a widget that pastes a value reads back from the clipboard: its own format's bytes or a
// text, both far beyond any value it writes, so that a huge clipboard costs nothing.
namespace UI::ClipboardLimits {

inline constexpr std::uint32_t kData = 10000;
inline constexpr std::uint32_t kText = 1000;

} // namespace UI::ClipboardLimits
