#pragma once

#include "canvas/core/SimpleTimer.h"
#include "canvas/native/PlatformSupport.h"
#include "controller/CanvasUICodeToken.h"
#include "XqBase/Util/Timing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

// A delay that acts once, on a periodic canvas timer whose period is the delay: a tick that comes
// less than half the period after the start is ignored (the first tick of a timer may come early),
// the first later one ends the timer and runs the action. Starting again replaces a pending delay.
// Times are the platform's millisecond tick count. UI thread only.
namespace Glass::Private {

class OneShotDelay {
public:
    void Start(std::uint64_t period, std::shared_ptr<UI::CanvasUICodeToken> token, std::function<void()> action)
    {
        const std::uint64_t start = Now();
        m_timer.reset();
        m_timer = std::make_unique<UI::SimpleTimer>(
            [this, start, period, action = std::move(action)] {
                if (Now() - start < period / 2)
                    return;
                // The timer goes at the end of its own tick, which it allows; the action may start
                // this delay again.
                const std::unique_ptr<UI::SimpleTimer> ending = std::move(m_timer);
                const std::function<void()> run = action;
                run();
            },
            static_cast<unsigned>(period), std::move(token), 0);
    }
    void Cancel() { m_timer.reset(); }
    bool IsPending() const { return m_timer != nullptr; }

private:
    static std::uint64_t Now()
    {
        UI::Native::PlatformSupportFactoryImpl* platform = UI::Native::GetPlatformSupport();
        return platform ? platform->GetTickCount() : Util::GetTickCountMs();
    }

    std::unique_ptr<UI::SimpleTimer> m_timer;
};

} // namespace Glass::Private
