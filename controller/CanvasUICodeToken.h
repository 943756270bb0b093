#pragma once

#include <functional>
#include <memory>

namespace UI {

// The object through which UI code (the context, the editor, timers) takes and gives back the
// ownership of its instance's UI lock. The owner supplies two guard factories: one that takes the
// lock and one that gives it up for a while (both return a guard whose destruction undoes it).
// Derived tokens hear when UI code on them starts and ends and may ask for it to be skipped.
//
// Threads: the UI thread that runs UI code; a scope or guard ends on the thread that made it.
class CanvasUICodeToken {
public:
    using Guard = std::shared_ptr<void>;
    using GuardFactory = std::function<Guard()>;

    CanvasUICodeToken(GuardFactory lock, GuardFactory pause);
    virtual ~CanvasUICodeToken();
    CanvasUICodeToken(const CanvasUICodeToken&) = delete;
    CanvasUICodeToken& operator=(const CanvasUICodeToken&) = delete;

    // UI code on the token starts (the first scope) / ends (the last scope).
    virtual void OnEnter() {}
    virtual void OnLeave() {}
    // True when UI work on the token is not to run at all.
    virtual bool ShouldSkip() { return false; }

    // Ownership for the lifetime of the scope: takes the lock; the first scope enters the token and
    // the last one leaves it.
    class Scope {
    public:
        explicit Scope(CanvasUICodeToken& token);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        CanvasUICodeToken& m_token;
        Guard m_lock;
    };

    // Gives the lock up until the returned guard is destroyed (empty guard without a factory).
    Guard Pause() const;
    // Runs `code` under a scope unless the token says to skip it; true when it ran.
    bool Run(const std::function<void()>& code);

    int GetDepth() const { return m_depth; }

private:
    GuardFactory m_lock;
    GuardFactory m_pause;
    int m_depth = 0;
};

} // namespace UI
