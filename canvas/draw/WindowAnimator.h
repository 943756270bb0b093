#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace UI {

// Linear range mapping of the canvas, in single precision and rounded half away from zero; x is
// not clamped, so values outside [x0, x1] extrapolate. x0 == x1 gives y0.
std::int32_t MapLinear(std::int32_t x, std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1);
std::uint32_t MapLinear(std::uint32_t x, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1);

// What the animator changes on a window. The canvas window implements it; the text setters report
// false when the window is not of the class the text kind needs (a label, a multi-line text); such
// an animation does not progress but still ends at its end time.
class AnimationTarget {
public:
    using String = XqCore::Private::String;
    virtual ~AnimationTarget() = default;

    virtual void SetAnimatedAlpha(std::uint8_t alpha) = 0;
    virtual void SetAnimatedGeometry(int x, int y, int width, int height) = 0;
    virtual bool SetAnimatedLabelText(const String&) { return false; }
    virtual bool SetAnimatedMultiLineText(const String&) { return false; }

    float GetAnimatedValue() const { return m_animatedValue; }
    void SetAnimatedValue(float value) { m_animatedValue = value; }
    // Called after the animator changed the animated value.
    virtual void OnAnimationStep() {}

private:
    float m_animatedValue = 0.0f;
};

// Short timed changes of window properties: alpha, geometry, typed-in texts and the animated value.
// Animations have small positive ids (the smallest free one is taken), may be grouped by a key,
// chained after another animation (waitFor) and carry a completion action. Nothing runs by itself:
// the canvas's update timer calls Step once per period. Time is a 32-bit millisecond tick count.
// UI thread only: start operations, Step, Finish and completion actions; nothing locks.
class WindowAnimator {
public:
    using String = XqCore::Private::String;
    using Key = std::optional<std::int32_t>;
    using Id = std::uint32_t;
    using Completion = std::optional<std::function<void()>>;
    using TickSource = std::function<std::uint32_t()>;

    static constexpr std::uint32_t kValueDuration = 500;

    struct Animation {
        Key key;
        std::optional<Id> waitFor;
        std::uint32_t startTick = 0;
        std::uint32_t duration = 0;
        AnimationTarget* target = nullptr;
        bool animateAlpha = false;
        bool animateRect = false;
        bool animateLabelText = false;
        bool animateMultiLineText = false;
        bool animateValue = false;
        std::uint8_t fromAlpha = 0, toAlpha = 0;
        Rect fromRect, toRect;
        String fromText, toText;
        float fromValue = 0.0f, toValue = 0.0f;
        Completion completion;
        std::uint64_t serial = 0; // tells a reused id from this animation
    };

    // The tick source defaults to the system's monotonic milliseconds.
    explicit WindowAnimator(TickSource ticks = {});

    // Called whenever an animation is scheduled, so that whatever steps the animator wakes up.
    void SetScheduledCallback(std::function<void()> callback) { m_scheduled = std::move(callback); }

    // While disabled, start operations apply the end state at once unless forced.
    bool AreAnimationsEnabled() const { return m_animationsEnabled; }
    void SetAnimationsEnabled(bool enabled) { m_animationsEnabled = enabled; }
    // Read by the focus indicator, not by the animator.
    bool IsFocusMoveAnimated() const { return m_focusMoveAnimated; }
    void SetFocusMoveAnimated(bool animated) { m_focusMoveAnimated = animated; }

    // Each start operation returns the new id, or 0 when it applied the end state at once (duration 0,
    // or animations disabled without force) and ran the completion action.
    Id AnimateAlpha(Key key, AnimationTarget* window, std::uint8_t fromAlpha, std::uint8_t toAlpha,
                    std::uint32_t duration, std::optional<Id> waitFor = {}, Completion completion = {});
    Id AnimateRect(Key key, AnimationTarget* window, const Rect& fromRect, const Rect& toRect, std::uint32_t duration,
                   bool force, std::optional<Id> waitFor = {}, Completion completion = {});
    Id AnimateRectAndAlpha(Key key, AnimationTarget* window, std::uint8_t fromAlpha, std::uint8_t toAlpha,
                           const Rect& fromRect, const Rect& toRect, std::uint32_t duration,
                           std::optional<Id> waitFor = {}, Completion completion = {});
    Id AnimateText(Key key, AnimationTarget* window, const String& fromText, const String& toText,
                   std::uint32_t duration, bool force, std::optional<Id> waitFor = {}, Completion completion = {});
    Id AnimateMultiText(Key key, AnimationTarget* window, const String& fromText, const String& toText,
                        std::uint32_t duration, bool force, std::optional<Id> waitFor = {},
                        Completion completion = {});
    Id FadeInText(Key key, AnimationTarget* window, const String& fromText, const String& toText,
                  std::uint32_t duration, std::optional<Id> waitFor = {}, Completion completion = {});
    Id AnimateMultiTextAndAlpha(Key key, AnimationTarget* window, std::uint8_t fromAlpha, std::uint8_t toAlpha,
                                const String& fromText, const String& toText, std::uint32_t duration, bool force,
                                std::optional<Id> waitFor = {}, Completion completion = {});
    // Shortcuts for widgets: fading a window in (alpha 0 to 255) or out (255 to 0), and typing a
    // text while the window fades in. An unset tag or predecessor means none; an empty completion
    // is not called.
    Id FadeIn(const XqCore::Private::checked_value<int>& tag, AnimationTarget* window, std::uint32_t duration,
              const XqCore::Private::checked_value<int>& predecessor, std::function<void()> completion);
    Id FadeOut(const XqCore::Private::checked_value<int>& tag, AnimationTarget* window, std::uint32_t duration,
               const XqCore::Private::checked_value<int>& predecessor, std::function<void()> completion);
    Id TypeText(const XqCore::Private::checked_value<int>& tag, AnimationTarget* window, std::uint32_t duration,
                const String& fromText, const String& toText, const XqCore::Private::checked_value<int>& predecessor,
                std::function<void()> completion);

    // Always scheduled, always 500 ms; sets the start value and calls the hook at once.
    Id AnimateValue(AnimationTarget* window, float fromValue, float toValue, Key key = {},
                    std::optional<Id> waitFor = {}, Completion completion = {});

    // Advances every running animation to now and finishes the ended ones.
    void Step();
    // Releases the waiters of id, runs its completion action and removes it; properties stay as the
    // last step left them. An unknown id only releases its waiters.
    void Finish(Id id);
    // Removes the window's animations and the ones chained after them; no completion action runs.
    void RemoveWindowAnimations(AnimationTarget* window);
    // Removes the animations with this key (an unset key matches unset keys); no completion action
    // runs and their waiters keep waiting.
    void RemoveTagged(Key key);
    std::uint32_t CountTagged(Key key) const;
    bool IsTagged(Key key) const { return CountTagged(key) != 0; }

    const std::map<Id, Animation>& GetAnimations() const { return m_animations; }

private:
    Id Schedule(Animation animation, std::optional<Id> waitFor);
    Id NextId() const;
    std::uint32_t Now() const;
    static Id ApplyEnd(Completion& completion);
    Id AnimateMultiTextImpl(Key key, AnimationTarget* window, bool withAlpha, std::uint8_t fromAlpha,
                            std::uint8_t toAlpha, const String& fromText, const String& toText,
                            std::uint32_t duration, bool force, std::optional<Id> waitFor, Completion completion);
    void ReleaseWaiters(Id id);
    void CancelWaiters(Id id);
    // A text kind whose window is of the wrong class leaves the kinds after it untouched.
    void Advance(Animation& animation, std::uint32_t now);

    TickSource m_ticks;
    bool m_animationsEnabled = true;
    bool m_focusMoveAnimated = true;
    std::map<Id, Animation> m_animations;
    std::uint64_t m_lastSerial = 0;
    std::function<void()> m_scheduled;
};

} // namespace UI
