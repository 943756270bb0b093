/*
 * Converts the location of a leaf to msgpack bytes and back. Both directions rely on the same two
 * key names, so a change to one must be made in the other, and data already encoded would lose the
 * renamed field.
 */
#include "controller/HierarchyProvider.h"

#include "XqBase/Util/MsgpackRecord.h"

#include <span>

namespace XqBase::Hierarchy {

namespace Mp = Util::Msgpack;

Provider::~Provider() = default;

std::vector<std::uint8_t> EncodeLeafPath(const LeafPath& leafPath)
{
    std::vector<char> out;
    Mp::Writer w(out);
    // The count must match the keys written below; a third key needs 3 here.
    w.MapHeader(2);
    w.Key("path");
    w.ArrayHeader(leafPath.path.size());
    for (const std::string& name : leafPath.path)
        w.Text(name);
    w.Key("leafName");
    w.Text(leafPath.leafName);
    w.Finish();
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

std::optional<LeafPath> DecodeLeafPath(const std::uint8_t* data, std::size_t size)
{
    if (!data || size == 0)
        return std::nullopt;
    const std::span<const char> bytes(reinterpret_cast<const char*>(data), size);
    return Mp::Decode<LeafPath>(bytes, [](const msgpack::object& root, LeafPath& result) {
        Mp::KeyIndex index(root);
        // Keys are found by name, so their order in the map does not matter, and an absent one
        // leaves the field as constructed.
        if (const msgpack::object* path = index.Find("path")) {
            const std::span<const msgpack::object> names = Mp::ReadArray(*path);
            result.path.reserve(names.size());
            for (const msgpack::object& name : names)
                result.path.emplace_back(Mp::ReadText(name));
        }
        if (const msgpack::object* leaf = index.Find("leafName"))
            result.leafName = std::string(Mp::ReadText(*leaf));
    });
}

} // namespace XqBase::Hierarchy
