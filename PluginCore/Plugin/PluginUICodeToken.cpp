#include "PluginCore/Plugin/PluginUICodeToken.h"

#include "PluginCore/Plugin/FloatingPointMode.h"
#include "PluginCore/Plugin/Plugin.h"

#include <memory>
#include <utility>

namespace {

using MutexPtr = std::shared_ptr<Util::PausableRecursiveMutex>;

// One lock level of the UI lock, given back when the holder goes.
UI::CanvasUILockHolder LockLevel(const MutexPtr& mutex)
{
    mutex->lock();
    return std::shared_ptr<void>(mutex.get(), [mutex](void*) { mutex->unlock(); });
}

// Every level the calling thread still holds, taken again (on the destroying thread) when the
// holder goes. A thread that holds nothing pauses nothing and resumes nothing.
UI::CanvasUILockHolder PauseLevels(const MutexPtr& mutex)
{
    const std::int32_t levels = mutex->pause();
    return std::shared_ptr<void>(mutex.get(), [mutex, levels](void*) { mutex->resume(levels); });
}

} // namespace

PluginUICodeToken::PluginUICodeToken(MutexPtr mutex, Plugin* plugin, UIReinstantiationBehavior behavior)
    : UI::CanvasUICodeToken([mutex] { return LockLevel(mutex); }, [mutex] { return PauseLevels(mutex); }),
      m_plugin(plugin), m_behavior(behavior)
{
}

PluginUICodeToken::~PluginUICodeToken()
{
    if (m_modeSaved)
        FloatingPointMode::Write(m_savedMode);
}

void PluginUICodeToken::OnEntered()
{
    // Without a module there is nobody to tell (and nothing may throw out of UI code entry); while
    // the instance is still being built, the module has not been handed it yet.
    if (m_plugin && m_plugin->IsConstructed() && m_plugin->HasHookCall())
        m_plugin->NotifyUICodeTokenB();
    // Entered again without a leave: go back to the mode before the first entry first.
    if (m_modeSaved)
        FloatingPointMode::Write(m_savedMode);
    m_savedMode = FloatingPointMode::EnterProcessingMode();
    m_modeSaved = true;
}

void PluginUICodeToken::OnLeaving()
{
    if (m_modeSaved) {
        FloatingPointMode::Write(m_savedMode);
        m_modeSaved = false;
    }
    if (m_plugin && m_plugin->IsConstructed() && m_plugin->HasHookCall())
        m_plugin->NotifyUICodeTokenA();
}

bool PluginUICodeToken::IsEntryRefused()
{
    if (!m_plugin)
        return true;
    return m_behavior == SkipDuringReinstantiation && m_plugin->IsEditorReinstantiationPending();
}
