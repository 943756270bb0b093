#pragma once

#include "controller/HierarchyProvider.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Trackable.h"

#include <optional>

// The storage behind a hierarchy browser's current directory: the path as names from the root
// (no value = no directory, an empty list = the root) and, in a second parameter, the entries the
// provider lists for it. A path the provider cannot list is never stored: the storage falls back
// to the root, and to no path when the root cannot be listed either, and announces what it kept.
// UI thread only.
namespace Glass {

class CurrentPathStorage : public Controller::ParamStorage<std::optional<XqBase::Hierarchy::DirectoryPath>> {
public:
    using Path = std::optional<XqBase::Hierarchy::DirectoryPath>;
    using Listing = std::optional<XqBase::Hierarchy::ItemList>;

    CurrentPathStorage();
    ~CurrentPathStorage() override;

    // Without a provider every path is stored as none.
    void SetValue(Path path) override;
    Path GetValue() const override;

    // Not owned; the caller replaces it (null included) before the provider goes. A new provider
    // starts at its root unless a path is stored, which is listed again.
    void SetProvider(XqBase::Hierarchy::Provider* provider);
    // Lists the stored path again; only the listing changes while the path stays listable.
    void Refresh();
    Controller::Param<Listing>& GetListingParam() { return m_listing; }

private:
    void clear();
    // The next place to try when `path` cannot be listed: the root, then none.
    void fallBackFrom(const Path& path);

    XqBase::Hierarchy::Provider* m_provider = nullptr;
    Controller::Param<Listing> m_listing;
    Path m_path;
    std::optional<Trackable> m_providerTracker;
};

} // namespace Glass
