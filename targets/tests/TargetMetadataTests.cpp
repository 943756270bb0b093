/*
 * Checks how built-in and custom targets are identified, found by path, sorted and filtered. Most
 * tests share one sorted list that holds the built-in targets and three custom ones, with names
 * chosen to collide with or resemble built-in ones. Expected lists are written as display names
 * with a prefix for the kind, so that two targets named Pop stay distinct.
 */
#include "targets/TargetMetadata.h"

#include "targets/FactoryTargets.h"

#include <gtest/gtest.h>

#include <map>

using namespace Plumbline;

namespace {

// Takes the display name from the library's own lookup, so the result equals the entry that a path
// search returns.
TargetMetadata Factory(std::int32_t index)
{
    return FactoryTargetMetadata{index, std::string(GetFactoryTargetDisplayName(index))};
}

TargetMetadata Custom(const std::string& name)
{
    // Both fields get the same text, so a custom target is found, shown and sorted under the one
    // name passed in.
    return ReferenceTargetMetadata{name, name};
}

std::vector<TargetMetadata> AllTargets()
{
    std::vector<TargetMetadata> all;
    for (std::int32_t index : GetFactoryTargets()) {
        all.push_back(Factory(index));
    }
    all.push_back(Custom("Pop"));
    all.push_back(Custom("my hip mix"));
    // Looks like a built-in id but has one colon, where a built-in path has two.
    all.push_back(Custom("factory:Pop"));
    // The built-in targets were added first. The stable sort relies on that to put the built-in
    // Pop ahead of the custom one.
    SortTargets(all);
    return all;
}

std::vector<std::string> Names(const std::vector<TargetMetadata>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries) {
        // Alternative 0 of the variant is the built-in kind.
        out.push_back((e.index() == 0 ? "F:" : "C:") + GetDisplayName(e));
    }
    return out;
}

TEST(TargetMetadata, IdsAndPaths)
{
    const TargetMetadata hipHop = Factory(5);
    const TargetMetadata pop = Custom("Pop");
    // Ids and paths use the internal name, HipHop, and not the display name Hip-Hop.
    EXPECT_EQ(MakeTargetId(&hipHop), "factory:HipHop");
    EXPECT_EQ(MakeTargetPath(hipHop), "factory::HipHop");
    EXPECT_EQ(MakeTargetId(&pop), "ref:Pop");
    EXPECT_EQ(MakeTargetPath(pop), "Pop");
    const TargetMetadata builtInPop = Factory(7);
    EXPECT_EQ(MakeTargetId(&builtInPop), "factory:Pop");
    // No target selected gives an empty id.
    EXPECT_EQ(MakeTargetId(nullptr), "");
    // This index has no name, so just the prefix is left.
    const TargetMetadata outside = FactoryTargetMetadata{35, "x"};
    EXPECT_EQ(MakeTargetId(&outside), "factory:");
    EXPECT_EQ(MakeTargetPath(outside), "factory::");
    // The position in this list is the category number that the filter takes: 0, 1 or 2.
    EXPECT_EQ(MakeCategoryParam(), (std::vector<std::string>{"All Targets", "Genre", "Custom"}));
}

TEST(TargetMetadata, FindTargetByPath)
{
    const auto all = AllTargets();
    struct Case {
        const char* path;
        std::optional<TargetMetadata> expected;
    };
    const Case cases[] = {
        {"factory::Pop", Factory(7)},        // even though a custom "Pop" exists
        {"factory::pop", std::nullopt},      // case matters
        {"factory::", std::nullopt},         // only the prefix
        {"factory::Hip-Hop", std::nullopt},  // a display name is no name
        {"factory:Pop", Custom("factory:Pop")}, // one colon: a custom name
        {"Pop", Custom("Pop")},
        {"Nope", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindTargetByPath(c.path, all), c.expected) << c.path;
    }
    // A path with the built-in prefix does not fall back to a custom target of the same name.
    EXPECT_FALSE(FindTargetByPath("factory::Pop", {Custom("Pop")}));
}

TEST(TargetMetadata, SortIsStableByteOrder)
{
    const auto names = Names(AllTargets());
    const auto at = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // Byte order puts the capital D of EDM before the small l of Electropop.
    EXPECT_LT(at("F:EDM"), at("F:Electropop"));
    EXPECT_LT(at("F:Hip-Hop"), at("F:Hyperpop"));
    EXPECT_EQ(at("C:Pop"), at("F:Pop") + 1); // equal names keep built-in first
    EXPECT_LT(at("F:Vocal Jazz"), at("C:factory:Pop")); // upper case before lower case
    EXPECT_LT(at("C:factory:Pop"), at("C:my hip mix"));
    // Drops the two-character kind prefix; with it, the custom names would have to come first.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.substr(2) < b.substr(2);
    }));
}

TEST(TargetMetadata, Filters)
{
    const auto all = AllTargets();
    // Counts the favourite questions per path, to show later which targets were asked about.
    std::map<std::string, int> asked;
    const auto favourite = [&](const TargetMetadata& e) {
        ++asked[MakeTargetPath(e)];
        return MakeTargetPath(e) == "factory::Jazz" || MakeTargetPath(e) == "Pop";
    };
    struct Case {
        TargetFilter filter;
        std::vector<std::string> expected;
    };
    // The search ignores case and looks in the display name, so "hiphop" misses Hip-Hop. Category
    // 3 does not exist and matches nothing.
    const std::vector<Case> cases = {
        {{0, false, "hip"}, {"F:Classic Hip-Hop", "F:Hip-Hop", "C:my hip mix"}},
        {{0, false, "HIP"}, {"F:Classic Hip-Hop", "F:Hip-Hop", "C:my hip mix"}},
        {{0, false, "hiphop"}, {}},
        {{2, false, ""}, {"C:Pop", "C:factory:Pop", "C:my hip mix"}},
        {{1, false, "pop"}, {"F:Dance Pop", "F:Electropop", "F:Hyperpop", "F:Indie Pop", "F:K-Pop/J-Pop", "F:Latin Pop",
                             "F:Pop", "F:Pop Country"}},
        {{0, true, ""}, {"F:Jazz", "C:Pop"}},
        {{3, false, ""}, {}},
        {{0, false, "/"}, {"F:K-Pop/J-Pop", "F:Rnb/Soul"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(FilterTargets(all, c.filter, favourite)), c.expected) << c.filter.search;
    }
    asked.clear();
    EXPECT_EQ(Names(FilterTargets(all, {1, true, ""}, favourite)), std::vector<std::string>{"F:Jazz"});
    // The category is tested before the favourite callback runs.
    EXPECT_EQ(asked.count("Pop"), 0u); // no custom target is asked under "Genre"
    EXPECT_EQ(asked.size(), 35u);
    asked.clear();
    (void)FilterTargets(all, {0, false, ""}, favourite);
    // Without the favourites flag the callback is not called at all.
    EXPECT_TRUE(asked.empty());
}

} // namespace
