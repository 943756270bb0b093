#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class BoolParam;
}
namespace Glass {
class Window;
}
namespace XqCore::Private {
class ConfigFileImpl;
}

// Whether to ask the user to share usage data when the editor opens. The choice itself is
// recorded by the listeners of the context's action store. UI thread only.
namespace UI {

// Whole days since 1970-01-01 UTC by the system clock.
std::int32_t DaysSinceEpochToday();

// True when the question is to be asked: the product has not recorded a decision
// ("AnalyticsDecisionMade"), sharing is not on maker-wide ("EnableAnalytics") and the maker-wide
// choice was last changed ("LastChangedOptInDaysSinceEpoch") 5 days or more before `today`. A
// stored day after today does not ask. Missing settings read as false and 0; a null store as empty.
bool ShouldAskAnalyticsOptIn(const XqCore::Private::ConfigFileImpl* product,
                             const XqCore::Private::ConfigFileImpl* maker, std::int32_t today);

// Runs `show` when the question is to be asked, else `seen`; both are released before it returns.
void DecideAnalyticsOptIn(const XqCore::Private::ConfigFileImpl* product,
                          const XqCore::Private::ConfigFileImpl* maker, std::function<void()> show,
                          std::function<void()> seen, std::int32_t today = DaysSinceEpochToday());

struct AnalyticsOptInFunctions {
    std::function<void()> show;
    std::function<void()> seen;
};

// show: the opt-in card over the window; "Share" sets `analyticsEnabled` (may be null) to true and
// then posts the enable and the seen actions, "Don't Share" the same with false and disable; a card
// that cannot be built (an image missing from the archive) is logged and asks again next time.
// seen: posts the seen action. Nothing is posted when the context has no action store. The context
// must outlive the window.
AnalyticsOptInFunctions MakeAnalyticsOptInFunctions(std::shared_ptr<Glass::Window> window,
                                                    Controller::BoolParam* analyticsEnabled,
                                                    Context::PlumblineContextBase* context);

} // namespace UI
