#include "controller/CanvasUICodeToken.h"

namespace UI {

CanvasUICodeToken::CanvasUICodeToken(GuardFactory lock, GuardFactory pause)
    : m_lock(std::move(lock)), m_pause(std::move(pause))
{
}

CanvasUICodeToken::~CanvasUICodeToken() = default;

CanvasUICodeToken::Scope::Scope(CanvasUICodeToken& token) : m_token(token)
{
    if (m_token.m_lock)
        m_lock = m_token.m_lock();
    if (m_token.m_depth++ == 0) {
        try {
            m_token.OnEnter();
        } catch (...) {
            --m_token.m_depth;
            throw;
        }
    }
}

CanvasUICodeToken::Scope::~Scope()
{
    if (--m_token.m_depth == 0)
        m_token.OnLeave();
    m_lock.reset();
}

CanvasUICodeToken::Guard CanvasUICodeToken::Pause() const
{
    return m_pause ? m_pause() : Guard();
}

bool CanvasUICodeToken::Run(const std::function<void()>& code)
{
    if (ShouldSkip())
        return false;
    Scope scope(*this);
    if (code)
        code();
    return true;
}

} // namespace UI
