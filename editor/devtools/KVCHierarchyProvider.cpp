/*
 * Lists one node of a key-value tree per call: the directory names become a key path, the node
 * found there gives its keys, and each key is sorted into directory or leaf.
 */
#include "editor/devtools/KVCHierarchyProvider.h"

#include "controller/KeyValueCoding.h"

namespace GlassAudio {

// {"a", "b"} gives "a.b" and an empty list gives "". {"a.b"} also gives "a.b", so a dot inside a
// name cannot be told from a separator.
std::string JoinKeyPath(const XqBase::Hierarchy::DirectoryPath& names)
{
    std::string path;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            path += '.';
        path += names[i];
    }
    return path;
}

KVCHierarchyProvider::KVCHierarchyProvider(Controller::KeyValueCoding* root) : m_root(root) {}

KVCHierarchyProvider::~KVCHierarchyProvider() = default;

std::optional<XqBase::Hierarchy::ItemList> KVCHierarchyProvider::List(const XqBase::Hierarchy::DirectoryPath& path)
{
    const Controller::KeyValueCoding* node = m_root;
    // The empty path means the root itself, so it skips the look-up.
    if (!path.empty())
        node = Controller::FindKeyValueCoding(*m_root, XqCore::Private::String(JoinKeyPath(path)));
    if (!node)
        return std::nullopt;
    const std::set<XqCore::Private::String> keys = node->ListKeys();
    XqBase::Hierarchy::ItemList items;
    items.reserve(keys.size());
    for (const XqCore::Private::String& key : keys) {
        // A key with a '.' in it is resolved as the path it spells, as every look-up does.
        if (Controller::FindKeyValueCoding(*node, key))
            items.emplace_back(XqBase::Hierarchy::Directory{key.StdString()});
        else
            items.emplace_back(XqBase::Hierarchy::Leaf{key.StdString()});
    }
    return items;
}

} // namespace GlassAudio
