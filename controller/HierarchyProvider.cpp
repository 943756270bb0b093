#include "controller/HierarchyProvider.h"

#include <msgpack.hpp>

#include <limits>
#include <map>
#include <string_view>

namespace XqBase::Hierarchy {

namespace {

void PackText(msgpack::packer<msgpack::sbuffer>& packer, const std::string& text)
{
    const std::uint32_t size = msgpack::checked_get_container_size(text.size());
    packer.pack_str(size);
    packer.pack_str_body(text.data(), size);
}

// A str or bin object as text; anything else is a type error.
std::string NameOf(const msgpack::object& object)
{
    if (object.type == msgpack::type::STR)
        return std::string(object.via.str.ptr, object.via.str.size);
    if (object.type == msgpack::type::BIN)
        return std::string(object.via.bin.ptr, object.via.bin.size);
    throw msgpack::type_error();
}

} // namespace

Provider::~Provider() = default;

std::vector<std::uint8_t> EncodeLeafPath(const LeafPath& leafPath)
{
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_map(2);
    PackText(packer, "path");
    packer.pack_array(msgpack::checked_get_container_size(leafPath.path.size()));
    for (const std::string& name : leafPath.path)
        PackText(packer, name);
    PackText(packer, "leafName");
    PackText(packer, leafPath.leafName);
    const auto* first = reinterpret_cast<const std::uint8_t*>(buffer.data());
    return std::vector<std::uint8_t>(first, first + buffer.size());
}

std::optional<LeafPath> DecodeLeafPath(const std::uint8_t* data, std::size_t size)
{
    try {
        if (!data || size == 0)
            return std::nullopt;
        // Every element takes at least one byte, so no valid object exceeds these limits.
        const std::size_t bound = std::min<std::size_t>(size, std::numeric_limits<std::uint32_t>::max());
        const msgpack::unpack_limit limit(bound, bound, bound, bound, bound, bound);
        std::size_t offset = 0;
        const msgpack::object_handle handle =
            msgpack::unpack(reinterpret_cast<const char*>(data), size, offset, nullptr, nullptr, limit);
        const msgpack::object& root = handle.get();
        if (root.type != msgpack::type::MAP)
            return std::nullopt;

        std::map<std::string_view, const msgpack::object*> pairs;
        for (std::uint32_t i = 0; i < root.via.map.size; ++i) {
            const msgpack::object_kv& kv = root.via.map.ptr[i];
            if (kv.key.type != msgpack::type::STR)
                return std::nullopt;
            pairs.emplace(std::string_view(kv.key.via.str.ptr, kv.key.via.str.size), &kv.val);
        }

        LeafPath result;
        if (const auto path = pairs.find("path"); path != pairs.end()) {
            const msgpack::object& array = *path->second;
            if (array.type != msgpack::type::ARRAY)
                return std::nullopt;
            result.path.reserve(array.via.array.size);
            for (std::uint32_t i = 0; i < array.via.array.size; ++i)
                result.path.push_back(NameOf(array.via.array.ptr[i]));
        }
        if (const auto leaf = pairs.find("leafName"); leaf != pairs.end())
            result.leafName = NameOf(*leaf->second);
        return result;
    } catch (...) {
        // Parse errors, truncation, limits, type errors and allocation failure alike.
        return std::nullopt;
    }
}

} // namespace XqBase::Hierarchy
