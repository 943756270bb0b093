/*
 * Keeps a path and the listing that belongs to it in step. A new path is listed first and stored
 * only when that succeeds; a failure goes through fallBackFrom back into SetValue, with the root
 * and then with no path, so the retries end after two steps at most. The change signal goes out
 * once both values are in place.
 */
#include "glass/controls/CurrentPathStorage.h"

#include <utility>

namespace Glass {

CurrentPathStorage::CurrentPathStorage() : m_listing(Controller::MakeParamMemoryStorage<Listing>(Listing()))
{
}

CurrentPathStorage::~CurrentPathStorage()
{
    m_providerTracker.reset();
}

void CurrentPathStorage::SetValue(Path path)
{
    if (!m_provider)
        path.reset();
    if (path == m_path)
        return;
    if (!path) {
        clear();
        return;
    }
    if (Listing listing = m_provider->List(*path)) {
        m_listing.SetValue(listing);
        m_path = std::move(path);
        ChangedSignal().Emit(m_path);
        return;
    }
    fallBackFrom(path);
}

CurrentPathStorage::Path CurrentPathStorage::GetValue() const
{
    return m_path;
}

void CurrentPathStorage::SetProvider(XqBase::Hierarchy::Provider* provider)
{
    // Cut before m_provider changes, so the old provider's signal no longer calls Refresh on this
    // object.
    m_providerTracker.reset();
    m_provider = provider;
    if (m_path)
        Refresh();
    else
        SetValue(XqBase::Hierarchy::DirectoryPath());
    if (provider) {
        m_providerTracker.emplace();
        (void)provider->GetChangedSignal().Connect(*m_providerTracker, [this] { Refresh(); });
    }
}

void CurrentPathStorage::Refresh()
{
    if (!m_path)
        return;
    if (!m_provider) {
        clear();
        return;
    }
    if (Listing listing = m_provider->List(*m_path)) {
        m_listing.SetValue(listing);
        return;
    }
    fallBackFrom(m_path);
}

void CurrentPathStorage::clear()
{
    m_path.reset();
    m_listing.SetValue(Listing());
    ChangedSignal().Emit(m_path);
}

void CurrentPathStorage::fallBackFrom(const Path& path)
{
    // With the root already stored, this SetValue returns early and announces nothing.
    if (path && !path->empty())
        SetValue(XqBase::Hierarchy::DirectoryPath());
    else
        SetValue(Path());
}

} // namespace Glass
