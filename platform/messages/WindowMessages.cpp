#include "platform/messages/WindowMessages.h"

#include "platform/clipboard/Clipboard.h"

#include <string>

namespace Platform::WindowMessages {

std::uint32_t Register(std::string_view name)
{
    // Names are 8-bit texts; each byte widens to one code unit, as the narrow registration does.
    std::u16string wide;
    wide.reserve(name.size());
    for (const char c : name)
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return Platform::Clipboard::RegisterFormat(wide);
}

} // namespace Platform::WindowMessages
