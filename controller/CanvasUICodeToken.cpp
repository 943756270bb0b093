/*
 * Keeps a recursive lock held once for any depth of nested entries and lets a holder give it up
 * for a while. The first entry stores its lock level in the token, and the exit that brings the
 * depth back to zero releases it. Sentries pair the two calls by scope, and a paused holder pairs
 * suspending with resuming. Depth and stored level change only while the lock is held.
 */
#include "controller/CanvasUICodeToken.h"

#include <mutex>
#include <tuple>

namespace UI {

CanvasUICodeToken::CanvasUICodeToken(std::shared_ptr<Atomic::CriticalSection>&& section)
    : m_acquire([section = std::move(section)]() -> LockHolder {
          return std::unique_lock<Atomic::CriticalSection>(*section);
      }),
      m_pause([]() -> LockHolder { return std::tuple<>(); })
{
}

CanvasUICodeToken::CanvasUICodeToken(LockFunction acquire, LockFunction pause)
    : m_acquire(std::move(acquire)), m_pause(std::move(pause))
{
}

CanvasUICodeToken::~CanvasUICodeToken() = default;

void CanvasUICodeToken::Enter()
{
    // Taken before the depth is read, so a second thread waits here and never sees a half-changed
    // count.
    LockHolder level = m_acquire();
    if (++m_depth == 1) {
        try {
            OnEntered();
        } catch (...) {
            // The depth returns to 0 and the local level unlocks on unwinding, so a failed hook
            // leaves the token unheld.
            --m_depth;
            throw;
        }
        m_held.reset();
        m_held.emplace(std::move(level));
    }
    // A nested entry gives its extra level back here: the lock stays held exactly once.
}

void CanvasUICodeToken::Leave()
{
    // Re-entering the recursive lock first keeps the depth change under it.
    LockHolder level = m_acquire();
    // At depth 2 this only counts down to 1; at depth 1 the hook runs and the stored level goes,
    // while the local level keeps the lock until return.
    if (--m_depth == 0) {
        OnLeaving();
        m_held.reset();
    }
}

CanvasUICodeToken::PauseState CanvasUICodeToken::Suspend()
{
    const int depth = m_depth;
    if (depth > 0) {
        m_depth = 0;
        OnLeaving();
        // Moved to a local so that the member is already empty when the lock is released at the
        // end of this block. From then on another thread may store its own level there.
        std::optional<LockHolder> held = std::move(m_held);
        m_held.reset();
    }
    return PauseState{depth, m_pause ? m_pause() : LockHolder()};
}

void CanvasUICodeToken::Resume(PauseState state)
{
    // The pause must end before the lock is taken again, the reverse of the order in Suspend.
    state.pauseHolder.Reset();
    if (state.depth == 0)
        return;
    LockHolder level = m_acquire();
    OnEntered();
    // Restores all levels at once: a token suspended at depth 3 comes back at 3 after a single
    // acquire and one OnEntered.
    m_depth = state.depth;
    m_held.reset();
    m_held.emplace(std::move(level));
}

std::optional<CanvasUICodeTokenSentry> CanvasUICodeTokenSentry::TryEnter(const std::shared_ptr<CanvasUICodeToken>& token)
{
    if (!token)
        return CanvasUICodeTokenSentry(nullptr);
    token->Enter();
    // Asked with the lock held; a refusal undoes the entry, so both hooks still run in pairs.
    if (token->IsEntryRefused()) {
        token->Leave();
        return std::nullopt;
    }
    return CanvasUICodeTokenSentry(token);
}

CanvasUICodeTokenSentry& CanvasUICodeTokenSentry::operator=(CanvasUICodeTokenSentry&& other) noexcept
{
    if (this != &other) {
        if (m_token)
            m_token->Leave();
        m_token = std::move(other.m_token);
    }
    return *this;
}

CanvasUICodeTokenSentry::~CanvasUICodeTokenSentry()
{
    if (m_token)
        m_token->Leave();
}

namespace {

// Resumes its token at the saved depth when destroyed, unless moved from.
class PausedToken {
public:
    PausedToken(std::weak_ptr<CanvasUICodeToken> token, CanvasUICodeToken::PauseState state)
        : m_token(std::move(token)), m_state(std::move(state))
    {
    }
    PausedToken(PausedToken&& other) noexcept
        : m_token(std::move(other.m_token)), m_state(std::move(other.m_state)), m_armed(other.m_armed)
    {
        // Only the last object in a chain of moves may resume the token.
        other.m_armed = false;
    }
    PausedToken& operator=(PausedToken&&) = delete;
    ~PausedToken()
    {
        if (!m_armed)
            return;
        if (const std::shared_ptr<CanvasUICodeToken> token = m_token.lock())
            token->Resume(std::move(m_state));
        else
            m_state.pauseHolder.Reset();
    }

private:
    std::weak_ptr<CanvasUICodeToken> m_token;
    CanvasUICodeToken::PauseState m_state;
    bool m_armed = true;
};

} // namespace

CanvasUILockHolder PauseCanvasUserCode(const std::shared_ptr<CanvasUICodeToken>& token)
{
    if (!token)
        return CanvasUILockHolder();
    return PausedToken(token, token->Suspend());
}

} // namespace UI
