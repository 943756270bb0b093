/*
 * Moves the alpha, geometry, text or value of windows from a start to an end state over a number
 * of ticks. The animating calls put the start state on the window at once and store a record
 * through Schedule; Step advances the records that are due, then finishes those whose time is
 * over. A record may wait for another, and its clock starts anew when that one finishes. Records
 * live in one map ordered by id, which hooks and completion actions may change, so code that calls
 * them goes back to the map by id.
 */
#include "canvas/draw/WindowAnimator.h"

#include "XqBase/Util/Timing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace UI {

namespace {

// Round half away from zero, kept inside 64 bits so the conversion is always defined.
std::int64_t RoundAway(float y)
{
    const float r = y >= 0.0f ? std::trunc(y + 0.5f) : std::trunc(y - 0.5f);
    constexpr float kLimit = 9.2e18f;
    // Written as a negated comparison so that NaN, for which the comparison is false, also lands
    // here.
    if (!(r > -kLimit))
        return std::isnan(r) ? 0 : static_cast<std::int64_t>(-kLimit);
    if (r >= kLimit)
        return static_cast<std::int64_t>(kLimit);
    return static_cast<std::int64_t>(r);
}

// Values become floats before they are subtracted, so a falling unsigned range does not wrap: 50
// of 200 from 255 to 0 gives 0.25 * -255 + 255 = 191.25, which MapLinear rounds to 191. Equal x0
// and x1 give y0 instead of a division by zero.
template <typename T> float Map(T x, T x0, T x1, T y0, T y1)
{
    const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1), fy0 = static_cast<float>(y0);
    if (x0 == x1)
        return fy0;
    return ((static_cast<float>(x) - fx0) / (fx1 - fx0)) * (static_cast<float>(y1) - fy0) + fy0;
}

// Right and bottom are inclusive, hence the + 1: left 10 and right 19 make a width of 10.
void SetGeometry(AnimationTarget& target, const Rect& r)
{
    target.SetAnimatedGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

// The first n bytes of the target text, n moving between the two texts' lengths.
XqCore::Private::String TypedText(const WindowAnimator::Animation& a, std::uint32_t elapsed, std::uint32_t span)
{
    // Between lengths 2 and 10, halfway through shows 6 bytes of the new text. Equal lengths show
    // the whole new text from the first step.
    std::uint32_t n = a.fromText.size();
    if (n != a.toText.size())
        n = MapLinear(elapsed, 0u, span, a.fromText.size(), a.toText.size());
    return a.toText.Left(n);
}

} // namespace

std::int32_t MapLinear(std::int32_t x, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1)
{
    return static_cast<std::int32_t>(RoundAway(Map(x, x0, x1, y0, y1)));
}

std::uint32_t MapLinear(std::uint32_t x, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1)
{
    return static_cast<std::uint32_t>(RoundAway(Map(x, x0, x1, y0, y1)));
}

WindowAnimator::WindowAnimator(TickSource ticks) : m_ticks(std::move(ticks))
{
    if (!m_ticks)
        m_ticks = [] { return static_cast<std::uint32_t>(Util::GetTickCountMs()); };
}

std::uint32_t WindowAnimator::Now() const
{
    return m_ticks();
}

// Returns the smallest free id from 1 up, relying on the map's ascending order: with 1, 2 and 4
// taken it gives 3. Ids are therefore reused once freed; 0 is left for calls that ended at once.
WindowAnimator::Id WindowAnimator::NextId() const
{
    Id candidate = 1;
    for (const auto& [id, animation] : m_animations) {
        if (id == candidate)
            ++candidate;
        else if (id > candidate)
            break;
    }
    return candidate;
}

WindowAnimator::Id WindowAnimator::Schedule(Animation animation, std::optional<Id> waitFor)
{
    // 0 is what a call that ended at once returned, so there is nothing to wait for.
    if (waitFor && *waitFor != 0)
        animation.waitFor = waitFor;
    const Id id = NextId();
    // For a waiting record this start is provisional; ReleaseWaiters sets it anew. The serial,
    // unlike the id, is not reused, which lets Finish tell a record from a later one under the
    // same id.
    animation.startTick = Now();
    animation.serial = ++m_lastSerial;
    m_animations.emplace(id, std::move(animation));
    if (m_scheduled)
        m_scheduled();
    return id;
}

// The completion runs before the animating call returns, and the 0 given back lets a follower that
// names it start without waiting.
WindowAnimator::Id WindowAnimator::ApplyEnd(Completion& completion)
{
    if (completion)
        (*completion)();
    return 0;
}

WindowAnimator::Id WindowAnimator::AnimateAlpha(Key key, AnimationTarget* window, std::uint8_t fromAlpha,
                                                std::uint8_t toAlpha, std::uint32_t duration,
                                                std::optional<Id> waitFor, Completion completion)
{
    // With animations off or no duration, the end state is set now, whatever waitFor says.
    if (!m_animationsEnabled || duration == 0) {
        window->SetAnimatedAlpha(toAlpha);
        return ApplyEnd(completion);
    }
    // The start state shows at once, even while the record still waits for its predecessor.
    window->SetAnimatedAlpha(fromAlpha);
    Animation a{.key = key, .duration = duration, .target = window, .animateAlpha = true};
    a.fromAlpha = fromAlpha;
    a.toAlpha = toAlpha;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

WindowAnimator::Id WindowAnimator::AnimateRect(Key key, AnimationTarget* window, const Rect& fromRect,
                                               const Rect& toRect, std::uint32_t duration, bool force,
                                               std::optional<Id> waitFor, Completion completion)
{
    // force overrides the global switch, not a zero duration.
    if (!(m_animationsEnabled || force) || duration == 0) {
        SetGeometry(*window, toRect);
        return ApplyEnd(completion);
    }
    SetGeometry(*window, fromRect);
    Animation a{.key = key, .duration = duration, .target = window, .animateRect = true};
    a.fromRect = fromRect;
    a.toRect = toRect;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

WindowAnimator::Id WindowAnimator::AnimateRectAndAlpha(Key key, AnimationTarget* window, std::uint8_t fromAlpha,
                                                       std::uint8_t toAlpha, const Rect& fromRect, const Rect& toRect,
                                                       std::uint32_t duration, std::optional<Id> waitFor,
                                                       Completion completion)
{
    if (!m_animationsEnabled || duration == 0) {
        window->SetAnimatedAlpha(toAlpha);
        SetGeometry(*window, toRect);
        return ApplyEnd(completion);
    }
    window->SetAnimatedAlpha(fromAlpha);
    SetGeometry(*window, fromRect);
    Animation a{.key = key, .duration = duration, .target = window, .animateAlpha = true, .animateRect = true};
    a.fromAlpha = fromAlpha;
    a.toAlpha = toAlpha;
    a.fromRect = fromRect;
    a.toRect = toRect;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

WindowAnimator::Id WindowAnimator::AnimateText(Key key, AnimationTarget* window, const String& fromText,
                                               const String& toText, std::uint32_t duration, bool force,
                                               std::optional<Id> waitFor, Completion completion)
{
    if (!(m_animationsEnabled || force) || duration == 0) {
        window->SetAnimatedLabelText(toText);
        return ApplyEnd(completion);
    }
    window->SetAnimatedLabelText(fromText);
    Animation a{.key = key, .duration = duration, .target = window, .animateLabelText = true};
    a.fromText = fromText;
    a.toText = toText;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

WindowAnimator::Id WindowAnimator::AnimateMultiText(Key key, AnimationTarget* window, const String& fromText,
                                                    const String& toText, std::uint32_t duration, bool force,
                                                    std::optional<Id> waitFor, Completion completion)
{
    // The two zeros have no effect: with withAlpha false the window's alpha is not set, here or in
    // Advance.
    return AnimateMultiTextImpl(key, window, false, 0, 0, fromText, toText, duration, force, waitFor,
                                std::move(completion));
}

WindowAnimator::Id WindowAnimator::FadeInText(Key key, AnimationTarget* window, const String& fromText,
                                              const String& toText, std::uint32_t duration,
                                              std::optional<Id> waitFor, Completion completion)
{
    if (!m_animationsEnabled || duration == 0) {
        window->SetAnimatedAlpha(255);
        window->SetAnimatedLabelText(toText);
        return ApplyEnd(completion);
    }
    // Alpha and text share one record and so one clock: at a quarter of the time alpha is 64, and
    // a text growing from 0 to 8 bytes shows 2.
    window->SetAnimatedAlpha(0);
    window->SetAnimatedLabelText(fromText);
    Animation a{.key = key, .duration = duration, .target = window, .animateAlpha = true,
                .animateLabelText = true};
    a.fromAlpha = 0;
    a.toAlpha = 255;
    a.fromText = fromText;
    a.toText = toText;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

WindowAnimator::Id WindowAnimator::AnimateMultiTextAndAlpha(Key key, AnimationTarget* window, std::uint8_t fromAlpha,
                                                            std::uint8_t toAlpha, const String& fromText,
                                                            const String& toText, std::uint32_t duration, bool force,
                                                            std::optional<Id> waitFor, Completion completion)
{
    return AnimateMultiTextImpl(key, window, true, fromAlpha, toAlpha, fromText, toText, duration, force, waitFor,
                                std::move(completion));
}

WindowAnimator::Id WindowAnimator::AnimateMultiTextImpl(Key key, AnimationTarget* window, bool withAlpha,
                                                        std::uint8_t fromAlpha, std::uint8_t toAlpha,
                                                        const String& fromText, const String& toText,
                                                        std::uint32_t duration, bool force, std::optional<Id> waitFor,
                                                        Completion completion)
{
    if (!(m_animationsEnabled || force) || duration == 0) {
        if (withAlpha)
            window->SetAnimatedAlpha(toAlpha);
        window->SetAnimatedMultiLineText(toText);
        return ApplyEnd(completion);
    }
    if (withAlpha)
        window->SetAnimatedAlpha(fromAlpha);
    window->SetAnimatedMultiLineText(fromText);
    Animation a{.key = key, .duration = duration, .target = window, .animateAlpha = withAlpha,
                .animateMultiLineText = true};
    a.fromAlpha = fromAlpha;
    a.toAlpha = toAlpha;
    a.fromText = fromText;
    a.toText = toText;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

WindowAnimator::Id WindowAnimator::AnimateValue(AnimationTarget* window, float fromValue, float toValue, Key key,
                                                std::optional<Id> waitFor, Completion completion)
{
    // Neither the switch nor a caller's duration is consulted: a value change runs for
    // kValueDuration even with animations off. The hook follows the setter so that it runs with
    // the new value in place.
    window->SetAnimatedValue(fromValue);
    window->OnAnimationStep();
    Animation a{.key = key, .duration = kValueDuration, .target = window, .animateValue = true};
    a.fromValue = fromValue;
    a.toValue = toValue;
    a.completion = std::move(completion);
    return Schedule(std::move(a), waitFor);
}

void WindowAnimator::Advance(Animation& a, std::uint32_t now)
{
    const std::uint32_t end = a.startTick + a.duration;
    // With start 1000 and duration 200, a step at 1050 gives elapsed 50 and span 200, so an alpha
    // going from 0 to 255 stands at 64. A step at 1230 gives 230 for both, and alpha 255.
    const std::uint32_t limit = std::max(end, now);
    const std::uint32_t elapsed = now - a.startTick;
    // Once the duration is over, span equals elapsed and the mapping yields the end values exactly.
    const std::uint32_t span = limit - a.startTick;
    AnimationTarget& target = *a.target;
    if (a.animateAlpha) {
        std::uint8_t alpha = a.fromAlpha;
        if (a.fromAlpha != a.toAlpha)
            alpha = static_cast<std::uint8_t>(MapLinear(elapsed, 0u, span, std::uint32_t(a.fromAlpha),
                                                        std::uint32_t(a.toAlpha)));
        target.SetAnimatedAlpha(alpha);
    }
    if (a.animateRect) {
        auto edge = [&](int from, int to) {
            return from == to ? from : MapLinear(std::int32_t(elapsed), 0, std::int32_t(span), from, to);
        };
        // Edges are rounded one by one and the size follows from them: a quarter of the way from
        // 0..99 to 10..199 gives left 3, right 124 and width 122.
        const Rect r{edge(a.fromRect.left, a.toRect.left), edge(a.fromRect.right, a.toRect.right),
                     edge(a.fromRect.top, a.toRect.top), edge(a.fromRect.bottom, a.toRect.bottom)};
        SetGeometry(target, r);
    }
    // A window that refuses the text ends this step here; the alpha and geometry above are already
    // applied.
    if (a.animateLabelText && !target.SetAnimatedLabelText(TypedText(a, elapsed, span)))
        return;
    if (a.animateMultiLineText && !target.SetAnimatedMultiLineText(TypedText(a, elapsed, span)))
        return;
    if (a.animateValue) {
        float v = a.fromValue;
        // With a zero span the start value stands, as the division would have no result.
        if (span != 0)
            v = a.fromValue + (static_cast<float>(elapsed) / static_cast<float>(span)) * (a.toValue - a.fromValue);
        target.SetAnimatedValue(v);
        target.OnAnimationStep();
    }
}

void WindowAnimator::Step()
{
    if (m_animations.empty())
        return;
    const std::uint32_t now = Now();
    std::vector<Id> ended;
    // By id, not by iterator: a window's hook may start or remove animations.
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        const Id id = it->first;
        Animation& a = it->second;
        const std::uint32_t end = a.startTick + a.duration;
        // A hook may have started a record during this pass with a later tick than now; it is left
        // for another step, since its elapsed time would be negative.
        if (!a.waitFor && a.startTick <= now) {
            // A text kind on a window of the wrong class stays put but still ends on time, so that
            // chains and completion actions after it run.
            Advance(a, now);
            if (now >= end)
                ended.push_back(id);
        }
        // Going on by key needs no surviving iterator. A record that a hook adds under a lower id
        // is first seen by the next Step.
        it = m_animations.upper_bound(id);
    }
    // Completion actions run after the walk, in ascending id order, so they find the due records
    // already advanced.
    for (Id id : ended)
        Finish(id);
}

void WindowAnimator::ReleaseWaiters(Id id)
{
    // Followers count their full duration from here: one of 100 ticks, scheduled at 1000 and
    // released at 1200, runs until 1300.
    const std::uint32_t now = Now();
    for (auto& [waiterId, a] : m_animations) {
        if (a.waitFor == id) {
            a.waitFor.reset();
            a.startTick = now;
        }
    }
}

void WindowAnimator::CancelWaiters(Id id)
{
    // Ids are gathered first because the recursion erases records. With 2 waiting for 1 and 3 for
    // 2, cancelling the waiters of 1 erases 3, then 2; their completion actions do not run.
    std::vector<Id> waiters;
    for (const auto& [waiterId, a] : m_animations)
        if (a.waitFor == id)
            waiters.push_back(waiterId);
    for (Id waiter : waiters) {
        CancelWaiters(waiter);
        m_animations.erase(waiter);
    }
}

void WindowAnimator::Finish(Id id)
{
    if (id == 0)
        return;
    // Followers are released before the action runs, and even when the id is no longer in the map.
    // The end state is not set here; when Step ends a record, Advance has just done so.
    ReleaseWaiters(id);
    auto found = m_animations.find(id);
    if (found == m_animations.end())
        return;
    const std::uint64_t serial = found->second.serial;
    if (found->second.completion) {
        // The action may start, finish or remove animations, this one included.
        auto action = std::move(*found->second.completion);
        // Emptied before the call, so that an action that finishes this same id does not run a
        // second time.
        found->second.completion.reset();
        action();
    }
    // When the action removed this animation, its id may already belong to a new one.
    found = m_animations.find(id);
    if (found != m_animations.end() && found->second.serial == serial)
        m_animations.erase(found);
}

// Records hold a bare pointer that Advance follows, so a window must have no records left when it
// goes away. Completion actions are dropped, and the chains waiting for the removed records go
// too, whichever window they move.
void WindowAnimator::RemoveWindowAnimations(AnimationTarget* window)
{
    std::vector<Id> removed;
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        if (it->second.target == window) {
            removed.push_back(it->first);
            it = m_animations.erase(it);
        } else {
            ++it;
        }
    }
    for (Id id : removed)
        CancelWaiters(id);
}

void WindowAnimator::RemoveTagged(Key key)
{
    // An empty key equals another empty key, so passing none erases the untagged records.
    // Completion actions do not run.
    std::erase_if(m_animations, [&](const auto& entry) { return entry.second.key == key; });
}

std::uint32_t WindowAnimator::CountTagged(Key key) const
{
    return static_cast<std::uint32_t>(
        std::count_if(m_animations.begin(), m_animations.end(), [&](const auto& e) { return e.second.key == key; }));
}

namespace {

// An unset tag becomes the empty key, which differs from a set tag of 0.
WindowAnimator::Key TagKey(const XqCore::Private::checked_value<int>& tag)
{
    return tag.valid ? WindowAnimator::Key(tag.value) : std::nullopt;
}

std::optional<WindowAnimator::Id> Predecessor(const XqCore::Private::checked_value<int>& id)
{
    return id.valid ? std::optional<WindowAnimator::Id>(static_cast<WindowAnimator::Id>(id.value)) : std::nullopt;
}

// ApplyEnd and Finish test only the optional; an empty function wrapped in one would throw when
// called.
WindowAnimator::Completion Action(std::function<void()> completion)
{
    return completion ? WindowAnimator::Completion(std::move(completion)) : std::nullopt;
}

} // namespace

// The returned id, 0 included, can be passed as the predecessor of a later call to build a chain.
WindowAnimator::Id WindowAnimator::FadeIn(const XqCore::Private::checked_value<int>& tag, AnimationTarget* window,
                                          std::uint32_t duration,
                                          const XqCore::Private::checked_value<int>& predecessor,
                                          std::function<void()> completion)
{
    return AnimateAlpha(TagKey(tag), window, 0, 255, duration, Predecessor(predecessor), Action(std::move(completion)));
}

// Starts from 255 whatever the window's alpha was, so a half-transparent window first jumps to
// opaque.
WindowAnimator::Id WindowAnimator::FadeOut(const XqCore::Private::checked_value<int>& tag, AnimationTarget* window,
                                           std::uint32_t duration,
                                           const XqCore::Private::checked_value<int>& predecessor,
                                           std::function<void()> completion)
{
    return AnimateAlpha(TagKey(tag), window, 255, 0, duration, Predecessor(predecessor), Action(std::move(completion)));
}

// Fades in as well as types: alpha runs from 0 to 255 on the same clock as the text.
WindowAnimator::Id WindowAnimator::TypeText(const XqCore::Private::checked_value<int>& tag, AnimationTarget* window,
                                            std::uint32_t duration, const String& fromText, const String& toText,
                                            const XqCore::Private::checked_value<int>& predecessor,
                                            std::function<void()> completion)
{
    return FadeInText(TagKey(tag), window, fromText, toText, duration, Predecessor(predecessor),
                      Action(std::move(completion)));
}

} // namespace UI
