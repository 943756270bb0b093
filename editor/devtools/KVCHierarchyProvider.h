#pragma once

#include "controller/HierarchyProvider.h"
#include "controller/Signal.h"

namespace Controller {
class KeyValueCoding;
}

// A key-value tree seen as a hierarchy: a child that is itself a node is a directory, anything else
// (parameters, reporters, plain values, null pointers) a leaf, all in the byte order of their keys.
// Every listing reads the tree as it is now; nothing is cached and the change signal is never
// emitted, since the tree announces no changes. UI thread only; the tree must outlive the provider.
namespace GlassAudio {

class KVCHierarchyProvider : public XqBase::Hierarchy::Provider {
public:
    explicit KVCHierarchyProvider(Controller::KeyValueCoding* root);
    ~KVCHierarchyProvider() override;

    // Nothing when the names, joined with '.', lead to no node (a leaf included); an empty list
    // for a node without keys.
    std::optional<XqBase::Hierarchy::ItemList> List(const XqBase::Hierarchy::DirectoryPath& path) override;
    Signal<>& GetChangedSignal() override { return m_changed; }

private:
    Controller::KeyValueCoding* m_root;
    Signal<> m_changed;
};

// The names joined with '.' between neighbours, nothing escaped: how directories and leaves are
// addressed in the tree.
std::string JoinKeyPath(const XqBase::Hierarchy::DirectoryPath& names);

} // namespace GlassAudio
