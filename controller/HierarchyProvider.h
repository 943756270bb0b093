#pragma once

#include "controller/Signal.h"

#include <boost/container/small_vector.hpp>
#include <boost/variant.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A browsable tree of named items whose source the browser does not know: directories hold
// items, leaves stand for values. Names are arbitrary byte strings, compared byte for byte
// (case-sensitive, never split or joined here). UI thread; no locks.
namespace XqBase::Hierarchy {

struct Leaf {
    std::string name;
    friend bool operator==(const Leaf&, const Leaf&) = default;
};

struct Directory {
    std::string name;
    friend bool operator==(const Directory&, const Directory&) = default;
};

using Item = boost::variant<Leaf, Directory>;
// In the provider's order; 20 items stay inline.
using ItemList = boost::container::small_vector<Item, 20>;
// Directory names from the root down; the empty path is the root. 5 names stay inline.
using DirectoryPath = boost::container::small_vector<std::string, 5>;

struct LeafPath {
    DirectoryPath path;
    std::string leafName;
    friend bool operator==(const LeafPath&, const LeafPath&) = default;
};

// One owner deletes a provider through this base; users keep plain pointers and drop them (and
// their change connections) before the owner deletes it.
class Provider {
public:
    virtual ~Provider();
    // The items directly inside the directory, or nothing when the path names no directory.
    virtual std::optional<ItemList> List(const DirectoryPath& path) = 0;
    // Emitted when items may have changed; observers list again.
    virtual Signal<>& GetChangedSignal() = 0;
};

// The msgpack map {"path": [names...], "leafName": name}, shortest headers throughout. Throws
// msgpack::container_size_overflow for a name or path of 2^32 or more.
std::vector<std::uint8_t> EncodeLeafPath(const LeafPath& leafPath);

// Reads one msgpack map from the start of the buffer (later bytes are ignored). Keys must be
// str; the first of repeated keys wins; other keys are ignored; names may be str or bin; a
// missing key leaves its field empty. Nothing on any malformed, truncated or mistyped input;
// never throws. Every size limit is bounded by the buffer's length, nesting by 64 levels.
std::optional<LeafPath> DecodeLeafPath(const std::uint8_t* data, std::size_t size);

} // namespace XqBase::Hierarchy
