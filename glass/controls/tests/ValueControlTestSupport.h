#pragma once

#include "canvas/core/SimpleTimer.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/FloatParam.h"
#include "controller/ParamMemoryStorage.h"
#include "glass/core/Event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// What the knob's and the slider's tests share: a scripted clock for their delays and the events
// their primitives take. UI-thread tests only.
namespace ValueControlTest {

// The timers' ticks and the platform's tick count on one scripted clock. Skewed moves the timers
// alone, so a tick can arrive while the tick count says less time has passed.
struct FakeClock {
    UI::ManualTimerTickSource ticks;
    UI::TimerTickSource* previous = UI::GetTimerTickSource();
    UI::Native::PlatformSupportFactoryHeadless* platform =
        dynamic_cast<UI::Native::PlatformSupportFactoryHeadless*>(UI::Native::GetPlatformSupport());
    std::uint64_t now = 10'000;

    FakeClock()
    {
        UI::SetTimerTickSource(&ticks);
        if (platform)
            platform->SetTickCount(now);
    }
    ~FakeClock()
    {
        UI::SetTimerTickSource(previous);
        if (platform)
            platform->SetTickCount(std::nullopt);
    }
    void Advance(std::uint64_t ms)
    {
        now += ms;
        if (platform)
            platform->SetTickCount(now);
        ticks.Advance(ms);
    }
    // The timers move by `ms` while the tick count moves by `counted`.
    void Skewed(std::uint64_t ms, std::uint64_t counted)
    {
        now += counted;
        if (platform)
            platform->SetTickCount(now);
        ticks.Advance(ms);
    }
};

using MouseParts = Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent>;

inline MouseParts Press(Glass::View::Point at, std::uint32_t modifiers = 0, std::int32_t clicks = 1)
{
    return MouseParts(Glass::MouseEvent{at, 1u, 0, clicks}, Glass::ModifierEvent{modifiers});
}
inline MouseParts Drag(Glass::View::Point at, std::uint32_t modifiers = 0)
{
    return MouseParts(Glass::MouseEvent{at, 1u, 0, 0}, Glass::ModifierEvent{modifiers});
}
inline MouseParts Hover(Glass::View::Point at = {})
{
    return MouseParts(Glass::MouseEvent{at, 0u, 0, 0}, Glass::ModifierEvent{});
}
inline Glass::CompositeEvent<Glass::ScrollEvent, Glass::ModifierEvent> Wheel(float dy, std::uint32_t modifiers = 0)
{
    return Glass::CompositeEvent<Glass::ScrollEvent, Glass::ModifierEvent>(Glass::ScrollEvent{0, dy},
                                                                           Glass::ModifierEvent{modifiers});
}
inline Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent> Key(std::int32_t code,
                                                                            std::uint32_t modifiers = 0)
{
    return Glass::CompositeEvent<Glass::KeyboardEvent, Glass::ModifierEvent>(Glass::KeyboardEvent{code},
                                                                             Glass::ModifierEvent{modifiers});
}

// A float parameter whose flag says that its minimum stands for minus infinity.
class MinusInfinityParam : public Controller::FloatParam {
public:
    MinusInfinityParam(float value, value_range<float> range, std::string unit)
        : FloatParam(Controller::MakeParamMemoryStorage(value), XqCore::Private::String(std::move(unit)))
    {
        SetValueRange(range);
    }
    bool GetFlag() const override { return true; }
};

} // namespace ValueControlTest
