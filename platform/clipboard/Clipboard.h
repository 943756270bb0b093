#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// The clipboard as the program uses it: formats registered by name, replaced as a whole, read one
// format at a time. Without a backend the store lives in this process, and every operation may be
// called from any thread (one internal lock, held briefly); they allocate. With the windowing
// layer's backend installed the operations are for its UI thread and may wait briefly for another
// program's answer.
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

// The name a format was registered with; empty for the text format and unknown identifiers.
std::u16string GetFormatName(std::uint32_t format);

// The system clipboard behind the operations, given the formats with their bytes.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool Replace(const std::map<std::uint32_t, std::vector<std::uint8_t>>& items) = 0;
    virtual bool IsFormatAvailable(std::uint32_t format) = 0;
    virtual std::optional<std::vector<std::uint8_t>> GetData(std::uint32_t format) = 0;
};
// Installs the backend (null goes back to the process's own store); at start-up and teardown.
void SetBackend(std::shared_ptr<Backend> backend);

} // namespace Platform::Clipboard
