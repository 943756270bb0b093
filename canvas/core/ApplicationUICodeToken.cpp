#include "canvas/core/ApplicationUICodeToken.h"

namespace UI {

ApplicationUICodeToken::ApplicationUICodeToken()
    : UI::CanvasUICodeToken(
          std::make_shared<Atomic::CriticalSection>(XqCore::Private::String("ApplicationUICodeToken Critical Section")))
{
}

// Restores the mode saved at entry when the token dies while still held.
ApplicationUICodeToken::~ApplicationUICodeToken() = default;

void ApplicationUICodeToken::OnEntered()
{
    // Entered again without a leave: emplacing ends the held state first, which brings back the
    // mode from before the first entry.
    m_floatMode.emplace();
}

void ApplicationUICodeToken::OnLeaving() { m_floatMode.reset(); }

} // namespace UI
