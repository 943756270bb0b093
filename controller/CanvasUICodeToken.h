#pragma once

#include "XqBase/common/CriticalSection.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace UI {

// Owns whatever a lock function took (one lock level, a pause, nothing) and gives it back when it
// is destroyed. Move-only; an empty holder gives back nothing.
class CanvasUILockHolder {
public:
    CanvasUILockHolder() = default;
    template <class T>
    requires(!std::same_as<std::decay_t<T>, CanvasUILockHolder>) CanvasUILockHolder(T&& value)
        : m_held(std::make_unique<Model<std::decay_t<T>>>(std::forward<T>(value)))
    {
    }
    CanvasUILockHolder(CanvasUILockHolder&&) noexcept = default;
    CanvasUILockHolder& operator=(CanvasUILockHolder&&) noexcept = default;
    ~CanvasUILockHolder() = default;

    bool HoldsSomething() const { return m_held != nullptr; }
    void Reset() { m_held.reset(); }

private:
    struct Concept {
        virtual ~Concept() = default;
    };
    template <class T> struct Model final : Concept {
        explicit Model(T&& v) : value(std::move(v)) {}
        explicit Model(const T& v) : value(v) {}
        T value;
    };
    std::unique_ptr<Concept> m_held;
};

// The recursive lock that all UI code of one canvas (or plug-in instance) enters. While held, the
// underlying lock is held exactly once however deep the nesting; the hooks run once per change
// between unheld and held, also for pauses. A holder may give the lock up completely and take it
// back at the same depth.
//
// Threads: any thread may enter; it waits in the acquire function while another thread holds the
// token. Depth and the held level are touched only by the thread that holds the underlying lock,
// so they need no atomics. Entering and leaving may block and allocate (the lock holders).
class CanvasUICodeToken {
public:
    using LockHolder = CanvasUILockHolder;
    using LockFunction = std::function<LockHolder()>;

    struct PauseState {
        int depth = 0;
        LockHolder pauseHolder;
    };

    virtual ~CanvasUICodeToken();
    CanvasUICodeToken(const CanvasUICodeToken&) = delete;
    CanvasUICodeToken& operator=(const CanvasUICodeToken&) = delete;

    // Depth 0 to 1, after the lock is taken.
    virtual void OnEntered() {}
    // Depth to 0, before the lock is given back.
    virtual void OnLeaving() {}
    // Asked after every entry through a sentry; true turns the caller away.
    virtual bool IsEntryRefused() { return false; }

    // One level, without asking IsEntryRefused.
    void Enter();
    // Balances an Enter of the same thread.
    void Leave();
    // Gives the lock up completely, however deep; Resume takes it back at the saved depth.
    PauseState Suspend();
    void Resume(PauseState state);

    int GetDepth() const { return m_depth; }

protected:
    // On a recursive critical section; a pause gives up nothing beyond the token's own level.
    explicit CanvasUICodeToken(std::shared_ptr<Atomic::CriticalSection>&& section);
    // `acquire` takes one level of a recursive lock (waiting) and returns its holder; `pause` is
    // called after the token gave its level up and its holder lives until the pause ends.
    CanvasUICodeToken(LockFunction acquire, LockFunction pause);

private:
    LockFunction m_acquire;
    std::optional<LockHolder> m_held;
    int m_depth = 0;
    LockFunction m_pause;
};

// One scoped entry of a token, leaving it once when destroyed. Move-only.
class CanvasUICodeTokenSentry {
public:
    // Entered unless the token refuses; a null token gives an entered sentry that locks nothing.
    static std::optional<CanvasUICodeTokenSentry> TryEnter(const std::shared_ptr<CanvasUICodeToken>& token);

    CanvasUICodeTokenSentry(CanvasUICodeTokenSentry&& other) noexcept : m_token(std::move(other.m_token)) {}
    CanvasUICodeTokenSentry& operator=(CanvasUICodeTokenSentry&& other) noexcept;
    ~CanvasUICodeTokenSentry();

private:
    explicit CanvasUICodeTokenSentry(std::shared_ptr<CanvasUICodeToken> token) : m_token(std::move(token)) {}
    std::shared_ptr<CanvasUICodeToken> m_token;
};

// Gives the token up while the returned holder lives and takes it back at the same depth when the
// holder goes, on the destroying thread; a token gone meanwhile is not touched. Null: nothing.
CanvasUILockHolder PauseCanvasUserCode(const std::shared_ptr<CanvasUICodeToken>& token);

} // namespace UI
