#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Copy and paste of control values under private clipboard formats. UI thread; allocates.
// The window is the clipboard owner of the windowing layer (may be null).
namespace Util {

std::uint32_t RegisterClipboardFormat(const XqCore::Private::String& name);
bool IsClipboardFormatAvailable(std::uint32_t format);
// Empties the clipboard, then places the bytes under the format (when both are given) and the
// text as standard text (when not empty).
void SetClipboardData(void* window, std::optional<std::uint32_t> format, std::span<const std::uint8_t> bytes,
                      const XqCore::Private::String& text);
// Puts the text alone on the clipboard as standard text.
void SetClipboardText(void* window, const XqCore::Private::String& text);
// Fills bytes when the format is on the clipboard with a size from 1 to byteLimit; otherwise
// leaves it unchanged.
void GetClipboardData(void* window, std::uint32_t format, std::vector<std::uint8_t>& bytes,
                      std::uint32_t byteLimit);
// The clipboard's standard text, empty when there is none or it is larger than byteLimit.
XqCore::Private::String GetClipboardText(void* window, std::uint32_t byteLimit);

} // namespace Util
