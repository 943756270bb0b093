#pragma once

#include <cstdint>

// Usage events that the plug-in instance dispatches through its context's action store; the
// usage-analytics listener registered there turns them into analytics events. Plain values.
namespace Analytics {

struct NotifyStarted {
};
struct NotifyStopped {
};
struct NotifyUIOpened {
};
struct NotifyUIClosed {
};
struct UpdateAudioConfiguration {
    float sampleRate = 0;
    std::uint32_t channelCount = 0;
};

} // namespace Analytics
