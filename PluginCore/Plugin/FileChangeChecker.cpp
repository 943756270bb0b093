#include "PluginCore/Plugin/FileChangeChecker.h"

#include "XqBase/Util/File.h"

#include <algorithm>

namespace UI {

namespace {

std::int32_t ModificationTime(const XqCore::Private::String& path)
{
    const auto times = Util::File::GetModificationTime(FilePath(path));
    return times ? static_cast<std::int32_t>(times.value().modificationTime) : -1;
}

} // namespace

FileChangeChecker::FileChangeChecker(std::vector<XqCore::Private::String> paths,
                                     std::shared_ptr<PollingTimerSource> timers)
    : m_paths(std::move(paths)), m_timers(std::move(timers))
{
    std::erase_if(m_paths, [](const XqCore::Private::String& path) { return !Util::File::Exists(FilePath(path)); });
    m_lastSeen.reserve(m_paths.size());
    for (const auto& path : m_paths)
        m_lastSeen.push_back(ModificationTime(path));
    // Started last, so no pass can run before every time has been read.
    if (m_timers)
        m_timer = m_timers->StartTimer(kPollPeriodMs, [this] { CheckFiles(); });
}

FileChangeChecker::~FileChangeChecker()
{
    m_timer.reset();
}

void FileChangeChecker::CheckFiles()
{
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        const std::int32_t now = ModificationTime(m_paths[i]);
        // Stored first: a slot may poll again from inside the emission.
        const bool changed = now != m_lastSeen[i];
        m_lastSeen[i] = now;
        if (changed)
            FileChanged.Emit(FilePath(m_paths[i]));
    }
}

} // namespace UI
