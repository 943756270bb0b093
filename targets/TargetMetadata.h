#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// How the target list names, reads back, filters and orders its entries. Plain values and pure
// functions; the list itself runs them on the UI thread.
namespace Plumbline {

// A built-in target by its row in the factory table.
struct FactoryTargetMetadata {
    std::int32_t index = 0;
    std::string displayName;
    bool operator==(const FactoryTargetMetadata&) const = default;
};

// A custom target by its name in the reference collection.
struct ReferenceTargetMetadata {
    std::string name;
    std::string displayName;
    bool operator==(const ReferenceTargetMetadata&) const = default;
};

using TargetMetadata = std::variant<FactoryTargetMetadata, ReferenceTargetMetadata>;

// The categories of the list filter, in value order.
enum class TargetCategory : std::int32_t { AllTargets = 0, Genre = 1, Custom = 2 };

const std::string& GetDisplayName(const TargetMetadata& entry);

// "factory:<name>" or "ref:<name>": the key of favourites; empty for a null or valueless entry.
std::string MakeTargetId(const TargetMetadata* entry);
// "factory::<name>" or the custom name itself: the saved selection.
std::string MakeTargetPath(const TargetMetadata& entry);
// The entry of `allTargets` that a saved path text names; a text starting "factory::" is only
// ever a built-in target.
std::optional<TargetMetadata> FindTargetByPath(std::string_view path, const std::vector<TargetMetadata>& allTargets);

// "All Targets", "Genre", "Custom".
std::vector<std::string> MakeCategoryParam();

struct TargetFilter {
    std::int32_t category = 0; // a TargetCategory value; any other admits nothing
    bool favouritesOnly = false;
    std::string search; // matched, lower-cased, as one run of bytes in the lower-cased display name
};

// The admitted entries of `allTargets` (built-in ones first for "All Targets", each kind in list
// order). The favourite flag is asked only while favouritesOnly is set, and only for admitted entries.
std::vector<TargetMetadata> FilterTargets(const std::vector<TargetMetadata>& allTargets, const TargetFilter& filter,
                                          const std::function<bool(const TargetMetadata&)>& isFavourite);

// Stable sort by display name as unsigned bytes.
void SortTargets(std::vector<TargetMetadata>& entries);

} // namespace Plumbline
