/*
 * Checks how a path storage follows a directory provider: which path it keeps, which listing it
 * publishes and when it announces a change. Scene puts the storage inside a parameter, as in real
 * use, and logs both value signals, while FakeProvider serves a small tree from a map and counts
 * the requests. Tests set paths through the parameter or edit the map and emit the changed signal,
 * then compare value, listing, log and count. An optional that holds an empty path means the root,
 * whereas an empty optional means no path at all.
 */
#include "glass/controls/CurrentPathStorage.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// For the failure messages of entry lists.
namespace XqBase::Hierarchy {
// The operators live in the namespace of the entry types so that argument-dependent lookup finds
// them when gtest prints a value.
std::ostream& operator<<(std::ostream& out, const Leaf& leaf)
{
    return out << "leaf " << leaf.name;
}
std::ostream& operator<<(std::ostream& out, const Directory& directory)
{
    return out << "dir " << directory.name;
}
} // namespace XqBase::Hierarchy

namespace {

namespace H = XqBase::Hierarchy;
using Glass::CurrentPathStorage;
using Path = CurrentPathStorage::Path;

// A tree of directories given by their paths; counts what it was asked to list.
class FakeProvider : public H::Provider {
public:
    std::map<H::DirectoryPath, H::ItemList> directories;
    int lists = 0;
    Signal<> changed;

    std::optional<H::ItemList> List(const H::DirectoryPath& path) override
    {
        // Counted before the lookup, so a request that fails counts as well.
        ++lists;
        const auto it = directories.find(path);
        if (it == directories.end())
            return std::nullopt;
        return it->second;
    }
    Signal<>& GetChangedSignal() override { return changed; }
};

H::DirectoryPath P(std::vector<std::string> names)
{
    return H::DirectoryPath(names.begin(), names.end());
}

// The storage as its parameter owns it, with what its two signals carried.
struct Scene {
    // Declared before param, so it is destroyed after the storage that points to it.
    FakeProvider provider;
    // A plain pointer for calls the parameter does not offer. The parameter's unique_ptr owns the
    // object, and this member must come before param, whose initialiser reads it.
    CurrentPathStorage* storage = new CurrentPathStorage;
    Controller::Param<Path> param{std::unique_ptr<Controller::ParamStorage<Path>>(storage)};
    std::vector<Path> paths;
    std::vector<CurrentPathStorage::Listing> listings;
    // Declared last and so destroyed first, before the vectors that the connected lambdas write
    // to.
    Trackable tracker;

    Scene()
    {
        // The root holds directory a and leaf x, and a holds leaf y. No provider is set yet, so
        // the lambdas connected below also see the first announcement.
        provider.directories[P({})] = {H::Directory{"a"}, H::Leaf{"x"}};
        provider.directories[P({"a"})] = {H::Leaf{"y"}};
        param.GetValueChangedSignal().Connect(tracker, [this](const Path& p) { paths.push_back(p); });
        storage->GetListingParam().GetValueChangedSignal().Connect(
            tracker, [this](const CurrentPathStorage::Listing& l) { listings.push_back(l); });
    }
    CurrentPathStorage::Listing Listing() { return storage->GetListingParam().GetValue(); }
};

TEST(CurrentPathStorage, WithoutAProviderNothingIsStored)
{
    Scene s;
    s.param.SetValue(P({"a"}));
    s.param.SetValue(P({}));
    // Even the root path is refused here, so the value stays an empty optional and no signal
    // fires.
    EXPECT_EQ(s.param.GetValue(), Path());
    EXPECT_TRUE(s.paths.empty());
    EXPECT_EQ(s.provider.lists, 0);
}

TEST(CurrentPathStorage, ANewProviderStartsAtItsRootAndPathsAreListed)
{
    Scene s;
    s.storage->SetProvider(&s.provider);
    EXPECT_EQ(s.param.GetValue(), Path(P({})));
    EXPECT_EQ(s.Listing(), s.provider.directories[P({})]);
    EXPECT_EQ(s.paths, std::vector<Path>{P({})});

    s.param.SetValue(P({"a"}));
    EXPECT_EQ(s.param.GetValue(), Path(P({"a"})));
    EXPECT_EQ(s.Listing(), s.provider.directories[P({"a"})]);
    ASSERT_EQ(s.paths.size(), 2u);
    // The same path again neither lists nor announces.
    const int lists = s.provider.lists;
    s.param.SetValue(P({"a"}));
    EXPECT_EQ(s.provider.lists, lists);
    EXPECT_EQ(s.paths.size(), 2u);
    // Names compare byte for byte.
    s.param.SetValue(P({"A"}));
    // The tree has "a" but no "A", so the request ends at the root.
    EXPECT_EQ(s.param.GetValue(), Path(P({})));
}

TEST(CurrentPathStorage, AVanishedDirectoryFallsBackToTheRootThenToNone)
{
    Scene s;
    s.storage->SetProvider(&s.provider);
    s.param.SetValue(P({"a"}));
    // Drops the announcements of the setup, so the checks below count from zero.
    s.paths.clear();

    // A change that keeps the directory listable updates only the listing.
    s.provider.directories[P({"a"})].push_back(H::Leaf{"z"});
    s.provider.changed.Emit();
    EXPECT_EQ(s.Listing()->size(), 2u);
    EXPECT_TRUE(s.paths.empty());

    s.provider.directories.erase(P({"a"}));
    s.provider.changed.Emit();
    // The stored path can no longer be listed, so the storage moves to the root and announces that
    // once.
    EXPECT_EQ(s.paths, std::vector<Path>{P({})});
    EXPECT_EQ(s.Listing(), s.provider.directories[P({})]);

    // A path that never existed lands on the root too, with one announcement.
    s.param.SetValue(P({"a"}));
    EXPECT_EQ(s.param.GetValue(), Path(P({})));
    // The single entry is still the fallback above: the value was the root already, so this
    // attempt adds none.
    EXPECT_EQ(s.paths.size(), 1u);

    s.provider.directories.clear();
    s.provider.changed.Emit();
    EXPECT_EQ(s.param.GetValue(), Path());
    EXPECT_EQ(s.Listing(), CurrentPathStorage::Listing());
    // With the root gone as well, the value becomes none, and that step is announced after the
    // earlier move to the root.
    EXPECT_EQ(s.paths, (std::vector<Path>{P({}), Path()}));

    // Nothing stored: a change lists nothing.
    const int lists = s.provider.lists;
    s.provider.changed.Emit();
    EXPECT_EQ(s.provider.lists, lists);
}

TEST(CurrentPathStorage, AnUnlistableRootAtTheStartLeavesNoPath)
{
    Scene s;
    s.provider.directories.clear();
    s.storage->SetProvider(&s.provider);
    EXPECT_EQ(s.param.GetValue(), Path());
    // The value was none before and stays none, so there is nothing to announce.
    EXPECT_TRUE(s.paths.empty());
    EXPECT_EQ(s.Listing(), CurrentPathStorage::Listing());
}

TEST(CurrentPathStorage, ReplacingTheProviderWithNullClearsThePathAndTheOldSignal)
{
    Scene s;
    s.storage->SetProvider(&s.provider);
    s.param.SetValue(P({"a"}));
    s.storage->SetProvider(nullptr);
    EXPECT_EQ(s.param.GetValue(), Path());
    EXPECT_EQ(s.Listing(), CurrentPathStorage::Listing());
    // Both counts are taken after the path was cleared, so the checks that follow concern only the
    // old provider's signal.
    const auto announced = s.paths.size();
    const int lists = s.provider.lists;
    s.provider.changed.Emit();
    EXPECT_EQ(s.provider.lists, lists);
    EXPECT_EQ(s.paths.size(), announced);

    // A second provider re-lists a stored path instead of starting at its root.
    FakeProvider other;
    // The second provider needs the same tree, or "a" could not be listed there and the path would
    // not survive the change.
    other.directories = s.provider.directories;
    s.storage->SetProvider(&s.provider);
    s.param.SetValue(P({"a"}));
    s.storage->SetProvider(&other);
    EXPECT_EQ(s.param.GetValue(), Path(P({"a"})));
    // One request is enough: the stored path is listed directly, without a request for the root
    // first.
    EXPECT_EQ(other.lists, 1);
    s.provider.changed.Emit();
    EXPECT_EQ(other.lists, 1);
    other.changed.Emit();
    EXPECT_EQ(other.lists, 2);
}

TEST(CurrentPathStorage, LongPathsAndLargeDirectoriesAreKeptWhole)
{
    Scene s;
    const H::DirectoryPath deep = P({"1", "2", "3", "4", "5", "6"});
    H::ItemList many;
    for (int i = 0; i < 25; ++i)
        many.push_back(H::Leaf{std::to_string(i)});
    s.provider.directories[deep] = many;
    s.storage->SetProvider(&s.provider);
    s.param.SetValue(deep);
    // The size is asserted first because back() needs a path that is not empty.
    ASSERT_EQ(s.param.GetValue()->size(), 6u);
    EXPECT_EQ(s.param.GetValue()->back(), "6");
    ASSERT_EQ(s.Listing()->size(), 25u);
    // The reference form of boost::get throws if the last entry is a directory, which also fails
    // the test.
    EXPECT_EQ(boost::get<H::Leaf>(s.Listing()->back()).name, "24");
}

} // namespace
