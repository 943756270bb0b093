#pragma once

#include "platform/clipboard/Clipboard.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace UI::Native {

class PlatformSupportFactoryX11;

// The clipboard as the CLIPBOARD selection of the display: placing data makes a hidden window of
// this program the owner, which answers other programs' requests (TARGETS, UTF8_STRING and STRING
// for text, private formats by their names as targets); reading from another owner asks for a
// conversion and waits up to a second for it, keeping other events for the next dispatch.
// Transfers in increments are not read. UI thread of the services only.
class X11Clipboard final : public Platform::Clipboard::Backend {
public:
    explicit X11Clipboard(PlatformSupportFactoryX11& platform);
    ~X11Clipboard() override;

    bool Replace(const std::map<std::uint32_t, std::vector<std::uint8_t>>& items) override;
    bool IsFormatAvailable(std::uint32_t format) override;
    std::optional<std::vector<std::uint8_t>> GetData(std::uint32_t format) override;

    std::uint32_t GetWindow() const { return m_window; }
    // This program owns the selection (until another program takes it).
    bool OwnsSelection() const { return m_owner; }
    // Selection events of the clipboard's window, from the platform's dispatch.
    void HandleEvent(const void* event);

private:
    std::uint32_t TargetFor(std::uint32_t format);
    std::optional<std::vector<std::uint8_t>> Convert(std::uint32_t target);

    PlatformSupportFactoryX11& m_platform;
    std::uint32_t m_window = 0;
    bool m_owner = false;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_items;
};

} // namespace UI::Native
