#include "PluginCore/StartupConstants.h"

#include "dsp/fft/IPP.h"
#include "platform/messages/WindowMessages.h"

#include <cmath>

namespace PluginCore {

const float kLevelScale = std::sqrt(2.0f);

std::int32_t SignalLibraryStatus() noexcept
{
    return IPP::InitStatus();
}

bool SignalLibraryReady() noexcept
{
    return SignalLibraryStatus() >= 0;
}

namespace {

CanvasWindowMessages RegisterCanvasMessages()
{
    CanvasWindowMessages messages;
    messages.simpleTimerTick = Platform::WindowMessages::Register(kSimpleTimerTickMessageName);
    messages.canvasUpdate = Platform::WindowMessages::Register(kCanvasUpdateMessageName);
    // Registered so that every module agrees on the table; nothing posts it.
    (void)Platform::WindowMessages::Register(kCanvasCloseHostWindowMessageName);
    messages.accessibilityNodeAdded = Platform::WindowMessages::Register(kAccessibilityNodeAddedMessageName);
    return messages;
}

[[maybe_unused]] const CanvasWindowMessages& gCanvasMessagesAtLoad = CanvasMessages();

} // namespace

const CanvasWindowMessages& CanvasMessages() noexcept
{
    static const CanvasWindowMessages messages = RegisterCanvasMessages();
    return messages;
}

bool CoalescedPoster::ShouldPost(std::int64_t nowMs) noexcept
{
    if (m_pending && nowMs - m_lastPostMs < kRepostAfterMs)
        return false;
    m_pending = true;
    m_lastPostMs = nowMs;
    return true;
}

} // namespace PluginCore
