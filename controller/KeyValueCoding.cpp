/*
 * Resolves dotted key paths through nested nodes, one key per node. LookupKeyPath peels off the
 * head and recurses into the child, and the last node answers with LookupKey.
 */
#include "controller/KeyValueCoding.h"

namespace Controller {

KVCAny KeyValueCoding::LookupKeyPath(std::string_view path) const
{
    const std::size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return LookupKey(path);
    const KVCAny head = LookupKey(path.substr(0, dot));
    // For "a.b.c" the node under "a" is asked for "b.c"; a missing or non-node head ends the
    // search with an empty value.
    const KeyValueCoding* child = GetAs<KeyValueCoding>(&head);
    if (!child)
        return {};
    return child->LookupKeyPath(path.substr(dot + 1));
}

KVCAny KeyValueCodingMap::LookupKey(std::string_view key) const
{
    auto it = find(XqCore::Private::String(key));
    if (it == end())
        return {};
    return it->second;
}

std::set<XqCore::Private::String> KeyValueCodingMap::ListKeys() const
{
    std::set<XqCore::Private::String> keys;
    // The map iterates in key order, so the end hint makes each insertion cheap.
    for (const auto& entry : *this)
        keys.insert(keys.end(), entry.first);
    return keys;
}

} // namespace Controller
