/*
 * Works out whether the analytics question is due and supplies the two callbacks that act on the
 * result. ShouldAskAnalyticsOptIn reads the product and maker settings, and DecideAnalyticsOptIn
 * runs one of `show` and `seen` accordingly. MakeAnalyticsOptInFunctions builds a matching pair,
 * whose answers reach the context's action store through post().
 */
#include "editor/main/AnalyticsOptIn.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/ProductActions.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/BoolParam.h"
#include "glass/controls/AnalyticsOptInDialog.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

namespace UI {

namespace {

using XqCore::Private::String;

constexpr float kOptInOverlayOpacity = 0.8f;
constexpr std::int32_t kDaysBeforeAskingAgain = 5;

template <class Action> void post(Context::PlumblineContextBase* context, Action action)
{
    if (context && context->GetStore())
        context->GetStore()->Dispatch(std::move(action));
}

// `Choice` is the action type to post and `enabled` the value to set, so the caller must pass a
// pair that agrees. The returned function keeps plain pointers, so the parameter and the context
// must live as long as the dialog can call it.
template <class Choice>
std::function<void()> answer(Controller::BoolParam* analyticsEnabled, Context::PlumblineContextBase* context,
                             bool enabled)
{
    return [analyticsEnabled, context, enabled] {
        if (analyticsEnabled)
            analyticsEnabled->SetValue(enabled);
        post(context, Choice{});
        post(context, Analytics::NotifyOptInDialogSeen{});
    };
}

} // namespace

std::int32_t DaysSinceEpochToday()
{
    using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;
    // Rounds down rather than towards zero, so a clock one second before 1970 gives day -1, not
    // day 0.
    const auto days = std::chrono::floor<Days>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<std::int32_t>(days);
}

bool ShouldAskAnalyticsOptIn(const XqCore::Private::ConfigFileImpl* product,
                             const XqCore::Private::ConfigFileImpl* maker, std::int32_t today)
{
    const bool decided = product && product->GetBool(String("AnalyticsDecisionMade"), false);
    const std::uint32_t last = maker ? maker->GetUInt(String("LastChangedOptInDaysSinceEpoch"), 0) : 0;
    const bool enabled = maker && maker->GetBool(String("EnableAnalytics"), false);
    // The difference in 32 bits, as the day counts are stored: a day after today is negative.
    const auto since = static_cast<std::int32_t>(static_cast<std::uint32_t>(today) - last);
    // With today 20000, a last change on day 19995 gives 5 and asks, while 19996 gives 4 and does
    // not. Day 20001 wraps to 4294967295, which reads as -1 and does not ask. With no stored day,
    // `since` is `today` itself.
    return !decided && !enabled && since >= kDaysBeforeAskingAgain;
}

void DecideAnalyticsOptIn(const XqCore::Private::ConfigFileImpl* product,
                          const XqCore::Private::ConfigFileImpl* maker, std::function<void()> show,
                          std::function<void()> seen, std::int32_t today)
{
    std::function<void()> chosen =
        ShouldAskAnalyticsOptIn(product, maker, today) ? std::move(show) : std::move(seen);
    // Releases the function that was not chosen, and whatever it captured, before the chosen one
    // runs. A `show` that holds the window thus does not keep it alive during `seen`.
    show = nullptr;
    seen = nullptr;
    if (chosen)
        chosen();
}

AnalyticsOptInFunctions MakeAnalyticsOptInFunctions(std::shared_ptr<Glass::Window> window,
                                                    Controller::BoolParam* analyticsEnabled,
                                                    Context::PlumblineContextBase* context)
{
    AnalyticsOptInFunctions functions;
    // The function shares ownership of the window until it is released, but holds the parameter
    // and the context as plain pointers.
    functions.show = [window = std::move(window), analyticsEnabled, context] {
        if (!window)
            return;
        try {
            Glass::ShowAnalyticsOptInDialog(
                window, answer<Analytics::EnableAnalytics>(analyticsEnabled, context, true),
                answer<Analytics::DisableAnalytics>(analyticsEnabled, context, false), kOptInOverlayOpacity);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Analytics opt-in: %s\n", error.what());
        }
    };
    functions.seen = [context] { post(context, Analytics::NotifyOptInDialogSeen{}); };
    return functions;
}

} // namespace UI
