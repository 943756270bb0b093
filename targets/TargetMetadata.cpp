/*
 * Turns entries of the target list into the texts that favourites and the saved selection are kept
 * under, finds an entry again from its saved path, and filters and sorts the list. Saved paths of
 * built-in targets go through the factory table in both directions, from row to name and back. The
 * code depends on the order of the variant's alternatives, with built-in targets at index 0 and
 * custom ones at index 1.
 */
#include "targets/TargetMetadata.h"

#include "targets/FactoryTargets.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace Plumbline {

namespace {

// MakeTargetPath spells this prefix out in its own format string, so a change here must be made
// there too.
constexpr std::string_view kFactoryPathPrefix = "factory::";

std::string LowerBytes(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which bytes above 127 give where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool Admits(std::int32_t category, const TargetMetadata& entry)
{
    switch (category) {
    case static_cast<std::int32_t>(TargetCategory::AllTargets):
        return true;
    case static_cast<std::int32_t>(TargetCategory::Genre):
        return entry.index() == 0;
    case static_cast<std::int32_t>(TargetCategory::Custom):
        return entry.index() == 1;
    default:
        return false;
    }
}

} // namespace

const std::string& GetDisplayName(const TargetMetadata& entry)
{
    return std::visit([](const auto& e) -> const std::string& { return e.displayName; }, entry);
}

std::string MakeTargetId(const TargetMetadata* entry)
{
    // A valueless variant would make std::get below throw, so it is sorted out first.
    if (entry == nullptr || entry->valueless_by_exception()) {
        return {};
    }
    if (const auto* factory = std::get_if<FactoryTargetMetadata>(entry)) {
        return fmt::format("factory:{}", GetFactoryTargetName(factory->index));
    }
    return fmt::format("ref:{}", std::get<ReferenceTargetMetadata>(*entry).name);
}

std::string MakeTargetPath(const TargetMetadata& entry)
{
    if (const auto* factory = std::get_if<FactoryTargetMetadata>(&entry)) {
        return fmt::format("factory::{}", GetFactoryTargetName(factory->index));
    }
    if (const auto* custom = std::get_if<ReferenceTargetMetadata>(&entry)) {
        return custom->name;
    }
    return {};
}

std::optional<TargetMetadata> FindTargetByPath(std::string_view path, const std::vector<TargetMetadata>& allTargets)
{
    if (path.starts_with(kFactoryPathPrefix)) {
        // The saved text holds the table's name, not the display name, so the match goes through
        // the row index.
        const std::optional<std::int32_t> index = FindFactoryTarget(path.substr(kFactoryPathPrefix.size()));
        if (!index) {
            return std::nullopt;
        }
        for (const TargetMetadata& entry : allTargets) {
            const auto* factory = std::get_if<FactoryTargetMetadata>(&entry);
            if (factory != nullptr && factory->index == *index) {
                return entry;
            }
        }
        return std::nullopt;
    }
    for (const TargetMetadata& entry : allTargets) {
        const auto* custom = std::get_if<ReferenceTargetMetadata>(&entry);
        if (custom != nullptr && custom->name == path) {
            return entry;
        }
    }
    return std::nullopt;
}

std::vector<std::string> MakeCategoryParam()
{
    return {"All Targets", "Genre", "Custom"};
}

std::vector<TargetMetadata> FilterTargets(const std::vector<TargetMetadata>& allTargets, const TargetFilter& filter,
                                          const std::function<bool(const TargetMetadata&)>& isFavourite)
{
    const std::string search = LowerBytes(filter.search);
    std::vector<TargetMetadata> out;
    // One pass for each alternative puts built-in targets before custom ones however the input
    // mixes them; for Genre the second pass adds nothing, for Custom the first.
    auto visit = [&](std::size_t alternative) {
        for (const TargetMetadata& entry : allTargets) {
            if (entry.index() != alternative || !Admits(filter.category, entry)) {
                continue;
            }
            // An empty isFavourite function counts as no favourites, so nothing passes while
            // favouritesOnly is set.
            if (filter.favouritesOnly && !(isFavourite && isFavourite(entry))) {
                continue;
            }
            if (!search.empty() && LowerBytes(GetDisplayName(entry)).find(search) == std::string::npos) {
                continue;
            }
            out.push_back(entry);
        }
    };
    visit(0);
    visit(1);
    return out;
}

void SortTargets(std::vector<TargetMetadata>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const TargetMetadata& a, const TargetMetadata& b) {
        // std::string compares through char_traits<char>, which orders as unsigned char.
        return GetDisplayName(a) < GetDisplayName(b);
    });
}

} // namespace Plumbline
