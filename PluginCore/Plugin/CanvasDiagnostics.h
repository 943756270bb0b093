#pragma once

#include <cstdint>
#include <utility>

namespace UI {

// Process-wide switches of the canvas's drawing diagnostics, set through the developer control
// selector and read by the canvas when it draws. They stay until changed again. Any thread;
// each value is one atomic (the callback and its context are read as one pair under no lock, so
// a reader may see a new callback with the old context only while a developer is changing them).
class CanvasDiagnostics {
public:
    static void SetTriggerMode(std::uint32_t mode);
    static std::uint32_t GetTriggerMode();
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // An opaque callback address and its context, as the developer tool passes them.
    static void SetCallback(std::uint64_t callback, std::uint64_t context);
    static std::pair<std::uint64_t, std::uint64_t> GetCallback();
};

} // namespace UI
