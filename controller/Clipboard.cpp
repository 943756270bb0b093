/*
 * Moves bytes and text between callers and the platform clipboard. Every write goes through one
 * function that gathers its items first and hands them over in a single replacement, so bytes and
 * text arrive together. Reads check the size before touching the caller's data.
 */
#include "controller/Clipboard.h"

#include "platform/clipboard/Clipboard.h"

#include <cstring>
#include <string_view>
#include <utility>

namespace Util {

std::uint32_t RegisterClipboardFormat(const XqCore::Private::String& name)
{
    const XqCore::Private::String::WideText wide = name.ToWide();
    return Platform::Clipboard::RegisterFormat(std::u16string_view(wide.get()));
}

bool IsClipboardFormatAvailable(std::uint32_t format)
{
    return Platform::Clipboard::IsFormatAvailable(format);
}

void SetClipboardData(void*, std::optional<std::uint32_t> format, std::span<const std::uint8_t> bytes,
                      const XqCore::Private::String& text)
{
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> items;
    if (format && !bytes.empty())
        items.emplace_back(*format, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!text.empty()) {
        // One byte longer than the text and zero-filled, so "abc" is stored as four bytes ending
        // in a terminator.
        std::vector<std::uint8_t> t(text.size() + 1, 0);
        std::memcpy(t.data(), text.data(), text.size());
        items.emplace_back(Platform::Clipboard::kTextFormat, std::move(t));
    }
    Platform::Clipboard::Replace(items);
}

void SetClipboardText(void* window, const XqCore::Private::String& text)
{
    SetClipboardData(window, std::nullopt, {}, text);
}

void GetClipboardData(void*, std::uint32_t format, std::vector<std::uint8_t>& bytes, std::uint32_t byteLimit)
{
    std::optional<std::vector<std::uint8_t>> data = Platform::Clipboard::GetData(format);
    // Returning early leaves the caller's vector as it was, which is how GetClipboardText
    // recognises failure: its vector is still empty.
    if (!data || data->empty() || data->size() > byteLimit)
        return;
    bytes = std::move(*data);
}

XqCore::Private::String GetClipboardText(void* window, std::uint32_t byteLimit)
{
    if (!IsClipboardFormatAvailable(Platform::Clipboard::kTextFormat))
        return {};
    std::vector<std::uint8_t> bytes;
    GetClipboardData(window, Platform::Clipboard::kTextFormat, bytes, byteLimit);
    if (bytes.empty())
        return {};
    // Forces a terminator within the buffer, because the string is built from a bare pointer and
    // would otherwise read on past the end.
    bytes.back() = 0;
    return XqCore::Private::String(reinterpret_cast<const char*>(bytes.data()));
}

} // namespace Util
