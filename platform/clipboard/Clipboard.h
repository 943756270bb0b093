#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// The clipboard as the program uses it: formats registered by name, replaced as a whole, read one
// format at a time. For now the store lives in this process only. Every operation may be called
// from any thread (one internal lock, held briefly); they allocate.
namespace Platform::Clipboard {

// The standard text format: bytes of a NUL-terminated text.
inline constexpr std::uint32_t kTextFormat = 1;

// The identifier of a named private format: the same name always gives the same identifier
// (0xC000 and up); 0 for an empty name.
std::uint32_t RegisterFormat(std::u16string_view name);

bool IsFormatAvailable(std::uint32_t format);

// Empties the clipboard and places the given formats; an item with format 0 is skipped.
// Fails (and leaves the clipboard as it was) when the clipboard cannot be opened.
bool Replace(std::span<const std::pair<std::uint32_t, std::vector<std::uint8_t>>> items);

// The bytes of a format, absent when the format is not on the clipboard.
std::optional<std::vector<std::uint8_t>> GetData(std::uint32_t format);

} // namespace Platform::Clipboard
