/*
 * Checks key-path lookup on a small tree of maps whose entries hold object pointers, plain numbers
 * and parameters. The fixture builds the tree anew for each test; the tests then resolve paths
 * such as "a.b.c" from its root and compare the result with the address or number that was put in.
 * The entries point at the fixture's own members, so a lookup result is valid only while the
 * fixture lives.
 */
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

namespace {

using Controller::KeyValueCodingMap;
using Controller::KVCAny;
using Controller::KVCObject;

class Tree : public ::testing::Test {
protected:
    Tree() : b(0.5f, {0, 1}), flag(true)
    {
        // Stored as KVCObject*, a form GetAs can turn into other interfaces; a pointer stored
        // under a concrete type is found only under that type.
        root.emplace("a", KVCAny(static_cast<KVCObject*>(&a)));
        root.emplace("", KVCAny(static_cast<KVCObject*>(&empty)));
        a.emplace("b", KVCAny(static_cast<KVCObject*>(&ab)));
        a.emplace("", KVCAny(static_cast<KVCObject*>(&aEmpty)));
        // One key with a dot inside it, which a path would split into "x" and then "y".
        a.emplace("x.y", KVCAny(7));
        ab.emplace("c", KVCAny(static_cast<KVCObject*>(&b)));
        aEmpty.emplace("b", KVCAny(42));
        empty.emplace("a", KVCAny(3));
        root.emplace("p", KVCAny(static_cast<KVCObject*>(&b)));
        root.emplace("typed", KVCAny(static_cast<Controller::BoolParam*>(&flag)));
        root.emplace("derived", KVCAny(&flag));
        root.emplace("a", KVCAny(1)); // the first entry stays
    }
    KeyValueCodingMap root, a, ab, aEmpty, empty;
    Controller::FloatParamMemory b;
    Controller::BoolParamMemory flag;
};

TEST_F(Tree, PathsDescendNodeByNode)
{
    EXPECT_EQ(&b, Controller::GetParam<Controller::FloatParam>(root, "a.b.c"));
    // A trailing dot adds an empty last key: "a." goes to a and then to its "" entry, aEmpty.
    const KVCAny emptyKey = root.LookupKeyPath("a.");
    EXPECT_EQ(&aEmpty, emptyKey.GetAs<Controller::KeyValueCoding>());
    // A leading dot starts at root's "" entry, so this reads "a" in empty, not the child map a.
    EXPECT_EQ(3, boost::any_cast<int>(root.LookupKeyPath(".a").Any()));
    EXPECT_EQ(42, boost::any_cast<int>(root.LookupKeyPath("a..b").Any()));
    EXPECT_EQ(&empty, Controller::FindKeyValueCoding(root, ""));
    EXPECT_EQ(&a, Controller::FindKeyValueCoding(root, "a"));
}

TEST_F(Tree, FailedLookupsAreEmptyOrNull)
{
    EXPECT_TRUE(root.LookupKeyPath("a.x.y").IsEmpty()) << "a key with '.' is reached only by LookupKey";
    EXPECT_EQ(7, boost::any_cast<int>(a.LookupKey("x.y").Any()));
    // "p" holds a parameter, which has no keys to descend into.
    EXPECT_TRUE(root.LookupKeyPath("p.x").IsEmpty());
    EXPECT_TRUE(root.LookupKeyPath("missing.b").IsEmpty());
    EXPECT_EQ(nullptr, Controller::GetParam<Controller::BoolParam>(root, "p"));
    EXPECT_EQ(nullptr, Controller::GetAs<Controller::FloatParam>(nullptr));
    EXPECT_TRUE(KeyValueCodingMap().LookupKeyPath(".a").IsEmpty());
}

TEST_F(Tree, TypedPointersMatchOnlyTheirExactType)
{
    EXPECT_EQ(&flag, Controller::GetParam<Controller::BoolParam>(root, "typed"));
    const KVCAny derived = root.LookupKey("derived");
    EXPECT_EQ(nullptr, derived.GetAs<Controller::BoolParam>())
        << "stored as BoolParamMemory*, not BoolParam*";
    EXPECT_EQ(&flag, derived.GetAs<Controller::BoolParamMemory>());
    const KVCAny nullObject(static_cast<KVCObject*>(nullptr));
    EXPECT_EQ(nullptr, nullObject.GetAs<Controller::FloatParam>());
}

TEST_F(Tree, KeysAreListedInByteOrder)
{
    const auto keys = root.GetKeys();
    std::vector<std::string> got;
    for (const auto& k : keys)
        got.push_back(k.StdString());
    // The repeated "a" in the constructor adds no second key.
    EXPECT_EQ((std::vector<std::string>{"", "a", "derived", "p", "typed"}), got);
    EXPECT_EQ(1u, a.ValueForKeyPath("b").IsEmpty() ? 0u : 1u);
}

} // namespace
