/*
 * These tests pin down how KVCHierarchyProvider turns a tree of KeyValueCodingMap nodes into
 * listings. Each test builds maps that point at one another, gives the provider the address of the
 * root map and calls List with a path of key names. Describe flattens the resulting items into
 * short strings, so kind, name and order are compared together. A path that leads to no node must
 * give an unset result, which differs from the set but empty list of a node without keys. The last
 * test takes its expected order from a Python run instead of a hand-written list.
 */
#include "editor/devtools/KVCHierarchyProvider.h"

#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/ConstantValueReporter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace KVCHierarchyProviderTests {

namespace {

using XqBase::Hierarchy::Directory;
using XqBase::Hierarchy::DirectoryPath;
using XqBase::Hierarchy::Item;
using XqBase::Hierarchy::ItemList;
using XqBase::Hierarchy::Leaf;
using Controller::KVCAny;
using Controller::KeyValueCodingMap;

// The cast decides which pointer type the KVCAny is built from. Only the address goes in, so the
// map must outlive its uses through the tree.
KVCAny Node(KeyValueCodingMap& node)
{
    return KVCAny(static_cast<Controller::KVCObject*>(&node));
}

// "d:name" or "l:name" per entry.
std::vector<std::string> Describe(const ItemList& items)
{
    std::vector<std::string> out;
    for (const Item& item : items) {
        // The pointer form of boost::get returns null on a mismatch, while the reference form used
        // for Directory throws.
        if (const auto* leaf = boost::get<Leaf>(&item))
            out.push_back("l:" + leaf->name);
        else
            out.push_back("d:" + boost::get<Directory>(item).name);
    }
    return out;
}

// root: "dsp" (node: "gain" param, "eq" node: "band" reporter), "title" plain text, "none" a
// null node pointer, "direct" a node held as its exact KeyValueCoding pointer.
struct Tree {
    // The maps store addresses of sibling members, so a copied Tree would still point into the
    // original. All members are already constructed when this body runs, though they are declared
    // below it.
    Tree()
    {
        eq.emplace("band", KVCAny(static_cast<Controller::KVCObject*>(&reporter)));
        dsp.emplace("gain", KVCAny(static_cast<Controller::KVCObject*>(&gain)));
        dsp.emplace("eq", Node(eq));
        root.emplace("dsp", Node(dsp));
        root.emplace("title", KVCAny(&title));
        root.emplace("none", KVCAny(static_cast<Controller::KVCObject*>(nullptr)));
        root.emplace("direct", KVCAny(static_cast<Controller::KeyValueCoding*>(&direct)));
    }
    KeyValueCodingMap root, dsp, eq, direct;
    Controller::FloatParam gain{Controller::MakeParamMemoryStorage<float>(0.5f)};
    Controller::ValueReporter_detail::ConstantValueReporter<int> reporter{3};
    std::string title = "t";
};

TEST(KVCHierarchyProvider, NodesAreDirectoriesAndEverythingElseLeavesInKeyOrder)
{
    Tree tree;
    GlassAudio::KVCHierarchyProvider provider(&tree.root);
    const auto root = provider.List(DirectoryPath());
    ASSERT_TRUE(root);
    // Insertion order was dsp, title, none, direct, so this result can only come from sorting by
    // key.
    EXPECT_EQ(Describe(*root), (std::vector<std::string>{"d:direct", "d:dsp", "l:none", "l:title"}));
    const auto dsp = provider.List(DirectoryPath{"dsp"});
    ASSERT_TRUE(dsp);
    EXPECT_EQ(Describe(*dsp), (std::vector<std::string>{"d:eq", "l:gain"}));
    const auto eq = provider.List(DirectoryPath{"dsp", "eq"});
    ASSERT_TRUE(eq);
    EXPECT_EQ(Describe(*eq), (std::vector<std::string>{"l:band"}));
    // An empty node is listed as empty, not as missing.
    const auto direct = provider.List(DirectoryPath{"direct"});
    ASSERT_TRUE(direct);
    EXPECT_TRUE(direct->empty());
    KeyValueCodingMap empty;
    const auto none = GlassAudio::KVCHierarchyProvider(&empty).List(DirectoryPath());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // Paths that name no node.
    for (const DirectoryPath& path : {DirectoryPath{"title"}, DirectoryPath{"dsp", "gain"}, DirectoryPath{"dsp", "gain", "x"},
                                      DirectoryPath{"DSP"}, DirectoryPath{"dsp", "EQ"}, DirectoryPath{"missing"},
                                      DirectoryPath{"none"}, DirectoryPath{""}})
        EXPECT_FALSE(provider.List(path)) << GlassAudio::JoinKeyPath(path);

    // Every listing reads the tree as it is now, and no change is ever announced.
    int announced = 0;
    Trackable tracker;
    (void)provider.GetChangedSignal().Connect(tracker, [&] { ++announced; });
    KeyValueCodingMap later;
    tree.dsp.emplace("later", Node(later));
    // The provider was built before this insertion. The directory "later" comes after the leaf
    // "gain", so kinds are not grouped.
    EXPECT_EQ(Describe(*provider.List(DirectoryPath{"dsp"})), (std::vector<std::string>{"d:eq", "l:gain", "d:later"}));
    tree.dsp.erase("eq");
    // Only the entry is erased. The eq map itself still exists, so the unset result comes from the
    // lookup.
    EXPECT_FALSE(provider.List(DirectoryPath{"dsp", "eq"}));
    EXPECT_EQ(announced, 0);
}

// A key with a '.' is resolved as the path it spells from the listed node.
TEST(KVCHierarchyProvider, AKeyWithADotIsClassifiedByTheKeyPathItSpells)
{
    KeyValueCodingMap root, a, b;
    a.emplace("b", Node(b));
    root.emplace("a", Node(a));
    // Listed as a directory although its own value is a null pointer: "a.b" is followed as "a",
    // then "b", which reaches node b.
    root.emplace("a.b", KVCAny(static_cast<Controller::KVCObject*>(nullptr)));
    // The reverse case: the value is a node, but "a" has no key "c", so the entry is listed as a
    // leaf.
    root.emplace("a.c", Node(b));
    GlassAudio::KVCHierarchyProvider provider(&root);
    EXPECT_EQ(Describe(*provider.List(DirectoryPath())), (std::vector<std::string>{"d:a", "d:a.b", "l:a.c"}));
}

// 25 keys, sorted as Python sorts their bytes: digits, upper case, lower case, prefixes first,
// bytes above 0x7F last.
TEST(KVCHierarchyProvider, ListsAWholeNodeOfTwentyFiveKeysInByteOrder)
{
    // Tricky neighbours are included on purpose: "10" sorts before "9", and "gain" before "gain 2"
    // before "gain.x", because a space is a lower byte than a dot.
    const std::vector<std::string> keys = {"zeta", "Zeta", "alpha", "Alpha", "alp", "a", "A", "0", "9", "10",
                                           "_x", "~", "band", "Band", "bandwidth", "b", "\xC3\xA9t\xC3\xA9", "\xC3\x89",
                                           "e", "E", "gain 2", "gain", "gain.x", "-", "Zz"};
    ASSERT_EQ(keys.size(), 25u);
    KeyValueCodingMap root;
    // The root keeps raw pointers to these maps. Holding them through unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<KeyValueCodingMap>> nodes;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i % 2 == 0) {
            nodes.push_back(std::make_unique<KeyValueCodingMap>());
            root.emplace(keys[i], Node(*nodes.back()));
        } else {
            root.emplace(keys[i], KVCAny(std::string("plain")));
        }
    }
    // Keys travel one per line, so no key may contain a newline. The script drops the empty piece
    // after the last newline and sorts bytes objects, not decoded text.
    std::string input;
    for (const std::string& key : keys)
        input += key + "\n";
    const XqTest::PythonResult sorted = XqTest::RunPython(
        "import sys\n"
        "keys = sys.stdin.buffer.read().split(b'\\n')[:-1]\n"
        "sys.stdout.buffer.write(b''.join(k + b'\\n' for k in sorted(keys)))\n",
        {}, input);
    ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
    const std::vector<std::string> expected = XqTest::OutputLines(sorted.out);
    ASSERT_EQ(expected.size(), 25u);

    const auto items = GlassAudio::KVCHierarchyProvider(&root).List(DirectoryPath());
    ASSERT_TRUE(items);
    // A fatal check, because the loop below indexes items by positions in expected.
    ASSERT_EQ(items->size(), 25u);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string& key = expected[i];
        // Even positions in keys were inserted as nodes. "gain.x" has position 22, yet it must be
        // a leaf: its path goes through "gain", at position 21, which is plain text.
        const bool isNode = (std::find(keys.begin(), keys.end(), key) - keys.begin()) % 2 == 0 &&
                            key.find('.') == std::string::npos;
        const Item& item = (*items)[i];
        EXPECT_TRUE(isNode ? item == Item(Directory{key}) : item == Item(Leaf{key})) << i << " " << key;
    }
}

} // namespace

} // namespace KVCHierarchyProviderTests
