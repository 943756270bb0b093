#pragma once

#include <cstdint>
#include <string>

// Values built once while the core library loads, read-only afterwards: any thread may read them
// without a lock.
namespace PluginCore {

// The style-sheet variable wrapper: a value "var(" name ")" refers to a variable. The lengths are
// taken from the texts. Compare these texts by content, never by address.
// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read them, also when the core was loaded after that handler was set.
inline const std::string& kStyleSheetVariablePrefix = *new std::string("var(");
inline const std::string& kStyleSheetVariableSuffix = *new std::string(")");
inline const std::int32_t kStyleSheetVariablePrefixLength =
    static_cast<std::int32_t>(kStyleSheetVariablePrefix.size());
inline const std::int32_t kStyleSheetVariableSuffixLength =
    static_cast<std::int32_t>(kStyleSheetVariableSuffix.size());

// sqrt(2) in single precision: an RMS value times this reads 1.0 for a full-scale sine.
extern const float kLevelScale;

// The vector library's start-up status (0 success, negative failure), read, tested and run again
// through the FFT layer's IPP::InitStatus, IPP::IsInitialized and IPP::Init.
std::int32_t SignalLibraryStatus() noexcept;
bool SignalLibraryReady() noexcept;

// Window messages of the canvas, registered by name at load in this order; the same name gives
// the same identifier in every module of the process (0 when registration failed).
struct CanvasWindowMessages {
    std::uint32_t simpleTimerTick = 0;
    std::uint32_t canvasUpdate = 0;
    std::uint32_t accessibilityNodeAdded = 0;
};
const CanvasWindowMessages& CanvasMessages() noexcept;

inline constexpr const char* kSimpleTimerTickMessageName = "Korvane_WM_XQ_SIMPLETIMER_NORMAL_PRIORITY_TICK";
inline constexpr const char* kCanvasUpdateMessageName = "Korvane_WM_XQ_CANVAS_UPDATE";
inline constexpr const char* kCanvasCloseHostWindowMessageName = "Korvane_WM_XQ_CANVAS_CLOSE_HOSTWINDOW";
inline constexpr const char* kAccessibilityNodeAddedMessageName =
    "Korvane_WM_XQ_CANVAS_ACCESSIBILITY_NODE_ADDED";

// The posting rule of the canvas update and accessibility messages: post when nothing is pending,
// or when 3000 ms or more have passed since the last post even though the mark is still set.
// Owned by one window; UI thread only (the window's timer thread for the simple timer).
class CoalescedPoster {
public:
    static constexpr std::int64_t kRepostAfterMs = 3000;

    // True when the caller should post now; then marks a post pending at `nowMs` (monotonic).
    bool ShouldPost(std::int64_t nowMs) noexcept;
    // The window handled the message.
    void Handled() noexcept { m_pending = false; }
    bool Pending() const noexcept { return m_pending; }

private:
    bool m_pending = false;
    std::int64_t m_lastPostMs = 0;
};

} // namespace PluginCore
