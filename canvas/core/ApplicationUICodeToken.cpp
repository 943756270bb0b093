#include "canvas/core/ApplicationUICodeToken.h"

namespace UI {

namespace {

CanvasUICodeToken::Guard Enter(const std::shared_ptr<Atomic::CriticalSection>& section)
{
    section->lock();
    return CanvasUICodeToken::Guard(section.get(), [section](void*) { section->unlock(); });
}

} // namespace

ApplicationUICodeToken::ApplicationUICodeToken()
    : ApplicationUICodeToken(
          std::make_shared<Atomic::CriticalSection>(XqCore::Private::String("ApplicationUICodeToken Critical Section")))
{
}

ApplicationUICodeToken::ApplicationUICodeToken(std::shared_ptr<Atomic::CriticalSection> section)
    : CanvasUICodeToken([section] { return Enter(section); }, nullptr), m_section(std::move(section))
{
}

// Restores the mode saved at entry when the token dies while still held.
ApplicationUICodeToken::~ApplicationUICodeToken() = default;

void ApplicationUICodeToken::OnEnter()
{
    // Entered again without a leave: emplacing ends the held state first, which brings back the
    // mode from before the first entry.
    m_floatMode.emplace();
}

void ApplicationUICodeToken::OnLeave() { m_floatMode.reset(); }

} // namespace UI
