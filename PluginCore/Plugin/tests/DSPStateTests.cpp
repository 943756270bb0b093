/*
 * Exercises saving, restoring and comparing DSP state on sets of two modules, EQ and Band Solo. A
 * typical test saves one instance, edits the resulting tree, restores it into another instance and
 * checks the parameter values and what the modules and the set recorded. Instances within a test
 * share the fixture's host but have their own modules and set.
 */
#include "PluginCore/Plugin/DSPState.h"
#include "StateTestModules.h"
#include "dsp/host/PluginElementHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace PluginStateTest;
using String = XqCore::Private::String;

// A missing child, or one that is no dictionary, gives a shared empty dictionary, so calls can be
// nested without null checks. The reference points into the tree and must not outlive it.
const Util::Dictionary& Child(const Util::Dictionary& tree, const char* key)
{
    static const Util::Dictionary empty;
    const auto it = tree.find(String(key));
    if (it == tree.end() || !it->second.GetDictionary())
        return empty;
    return *it->second.GetDictionary();
}

// Unlike Child this has no fallback: the key must exist and hold a dictionary, or a null pointer
// is dereferenced. Edits through the reference change the tree itself.
Util::Dictionary& MutableChild(Util::Dictionary& tree, const char* key)
{
    return *tree[String(key)].GetDictionary();
}

// GoogleTest builds a new fixture for each test, so no host is carried over. Instances are locals
// of the test body and are destroyed before the host they were given.
class DSPStateTest : public ::testing::Test {
protected:
    struct Instance {
        // Both modules get the same version, so a test can save at version 0 and restore into an
        // instance at version 2.
        explicit Instance(DSP::ElementHost* host, std::uint32_t version = 0)
            : eq(std::make_shared<StateModule>(host, "EQ", version)),
              solo(std::make_shared<StateModule>(host, "Band Solo", version))
        {
            set.Add("EQ", eq);
            set.Add("Band Solo", solo);
        }
        std::shared_ptr<StateModule> eq;
        std::shared_ptr<StateModule> solo;
        TestSet set;
    };

    DSP::PluginElementHost host;
};

TEST_F(DSPStateTest, SavedStateRestoresIntoAFreshInstanceAndComparesEqual)
{
    Instance saved(&host);
    SetUI(*saved.eq, "Gain", 4.5f);
    SetUI(*saved.eq, "On", false);
    SetUI(*saved.eq, "Mode", 2u);
    // Changed from its default so that a leak into the state would show: the fresh instance must
    // still read 5 after the restore.
    SetUI(*saved.eq, "Setting", 9.0f);
    SetUI(*saved.solo, "Gain", -12.25f);
    saved.eq->extra = {9, 8, 7};
    saved.set.setBytes = std::vector<std::uint8_t>{1, 2};
    const Util::Dictionary state = DSP::GetDSPState(saved.set);

    const Util::Dictionary& eq = Child(Child(state, "DSP Elements"), "EQ");
    EXPECT_EQ(*eq.at(String("Element Name")).GetString(), String("EQ"));
    EXPECT_EQ(*eq.at(String("Param Version")).GetUInt(), 0u);
    EXPECT_EQ(*eq.at(String("Gain")).GetFloat(), 4.5f);
    EXPECT_EQ(*eq.at(String("On")).GetBool(), false);
    EXPECT_EQ(*eq.at(String("Mode")).GetUInt(), 2u);
    EXPECT_EQ(eq.count(String("Setting")), 0u) << "settings-store parameters stay out of the state";
    EXPECT_EQ(*eq.at(String("Extra Bytes")).GetData(), (Util::DictionaryData{9, 8, 7}));
    EXPECT_EQ(Child(Child(state, "DSP Elements"), "Band Solo").count(String("Extra Bytes")), 0u);
    EXPECT_EQ(*state.at(String("DSPSet Extra Bytes")).GetData(), (Util::DictionaryData{1, 2}));

    Instance fresh(&host);
    // The comparison has to fail before the restore, or the match at the end would prove nothing.
    EXPECT_FALSE(DSP::CompareDSPState(fresh.set, state, 0.0f));
    DSP::SetDSPState(fresh.set, state);
    EXPECT_EQ(UIValue<float>(*fresh.eq, "Gain"), 4.5f);
    EXPECT_EQ(UIValue<bool>(*fresh.eq, "On"), false);
    EXPECT_EQ(UIValue<unsigned int>(*fresh.eq, "Mode"), 2u);
    EXPECT_EQ(UIValue<float>(*fresh.eq, "Setting"), 5.0f);
    EXPECT_EQ(UIValue<float>(*fresh.solo, "Gain"), -12.25f);
    EXPECT_EQ(fresh.eq->extra, (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(fresh.set.restoredBytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(DSP::CompareDSPState(fresh.set, state, 0.0f));
}

TEST_F(DSPStateTest, DefaultStateHasTheSameKeysWithDefaultValues)
{
    Instance instance(&host);
    SetUI(*instance.eq, "Gain", 4.5f);
    instance.eq->extra = {9, 8, 7};
    const Util::Dictionary current = DSP::GetDSPState(instance.set);
    const Util::Dictionary defaults = DSP::GetDefaultDSPState(instance.set);
    const Util::Dictionary& a = Child(Child(current, "DSP Elements"), "EQ");
    const Util::Dictionary& b = Child(Child(defaults, "DSP Elements"), "EQ");
    ASSERT_EQ(a.size(), b.size());
    // The size check above is an ASSERT because this loop tests only the first iterator; a shorter
    // second dictionary would be read past its end.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
        EXPECT_EQ(ia->first, ib->first);
    EXPECT_EQ(*b.at(String("Gain")).GetFloat(), 0.0f);
    EXPECT_EQ(*b.at(String("Mode")).GetUInt(), 1u);
    // The default keeps the length of the current extra bytes, three here, and zeroes their
    // values.
    EXPECT_EQ(*b.at(String("Extra Bytes")).GetData(), (Util::DictionaryData{0, 0, 0}));
}

TEST_F(DSPStateTest, MissingOrWronglyTypedPartsRestoreNothing)
{
    Instance instance(&host);
    SetUI(*instance.eq, "Gain", 3.0f);
    // Seeded with a byte so that the reset by the restore below can be seen.
    instance.set.restoredBytes = std::vector<std::uint8_t>{5};

    Util::Dictionary noElements;
    DSP::SetDSPState(instance.set, noElements);
    EXPECT_EQ(instance.set.setBytesCalls, 1);
    EXPECT_FALSE(instance.set.restoredBytes) << "the set is told that no bytes were stored";
    // A tree without records holds nothing that could differ, so it matches even though Gain is 3
    // and not its default.
    EXPECT_TRUE(DSP::CompareDSPState(instance.set, noElements, 0.0f));

    Util::Dictionary wrong;
    wrong[String("DSP Elements")] = Util::DictionaryValue(std::uint32_t{3});
    wrong[String("DSPSet Extra Bytes")] = Util::DictionaryValue("not bytes");
    DSP::SetDSPState(instance.set, wrong);
    EXPECT_FALSE(instance.set.restoredBytes);
    EXPECT_TRUE(DSP::ReadElementParamData(wrong).empty());
    // Gain still has the value set at the start, so neither restore reset the parameters.
    EXPECT_EQ(UIValue<float>(*instance.eq, "Gain"), 3.0f);
}

TEST_F(DSPStateTest, RecordsAreMatchedByElementNameNotByKey)
{
    Instance saved(&host);
    SetUI(*saved.eq, "Gain", 7.0f);
    Util::Dictionary state = DSP::GetDSPState(saved.set);
    Util::Dictionary& elements = MutableChild(state, "DSP Elements");
    // The EQ record moved under the Band Solo key, and a record for a module nobody has.
    elements[String("Band Solo")] = elements[String("EQ")];
    elements.erase(String("EQ"));
    // The ghost is a copy of the EQ record with another name; its Gain of -20 would show up if it
    // were applied to either module.
    Util::Dictionary ghost = *elements[String("Band Solo")].GetDictionary();
    ghost[String("Element Name")] = Util::DictionaryValue("Ghost");
    ghost[String("Gain")] = Util::DictionaryValue(-20.0f);
    elements[String("Ghost")] = Util::DictionaryValue(ghost);
    elements[String("Not a tree")] = Util::DictionaryValue(1.0f);

    // The two are the EQ record under the Band Solo key and the ghost; the plain float is skipped.
    EXPECT_EQ(DSP::ReadElementParamData(state).size(), 2u);
    Instance fresh(&host);
    DSP::SetDSPState(fresh.set, state);
    EXPECT_EQ(UIValue<float>(*fresh.eq, "Gain"), 7.0f);
    // The record under the Band Solo key names EQ, so this module gets nothing and stays at 0.
    EXPECT_EQ(UIValue<float>(*fresh.solo, "Gain"), 0.0f);
    EXPECT_TRUE(DSP::CompareDSPState(fresh.set, state, 0.0f));
}

TEST_F(DSPStateTest, RecordWithoutVersionIsNeitherAppliedNorCompared)
{
    Instance saved(&host);
    SetUI(*saved.eq, "Gain", 7.0f);
    Util::Dictionary state = DSP::GetDSPState(saved.set);
    MutableChild(MutableChild(state, "DSP Elements"), "EQ").erase(String("Param Version"));
    Instance fresh(&host);
    DSP::SetDSPState(fresh.set, state);
    EXPECT_EQ(UIValue<float>(*fresh.eq, "Gain"), 0.0f);
    // The stored Gain is 7 and the live one 0, yet the states match because the record is left out
    // of the comparison.
    EXPECT_TRUE(DSP::CompareDSPState(fresh.set, state, 0.0f));
}

TEST_F(DSPStateTest, OlderParameterVersionPassesThroughTheUpgradeHook)
{
    Instance saved(&host, 0);
    Util::Dictionary state = DSP::GetDSPState(saved.set);
    Util::Dictionary& eq = MutableChild(MutableChild(state, "DSP Elements"), "EQ");
    // With Gain gone and the value stored as Level, the newer module can reach -6.5 only through
    // its upgrade hook.
    eq.erase(String("Gain"));
    eq[String("Level")] = Util::DictionaryValue(-6.5f);

    Instance newer(&host, 2);
    DSP::SetDSPState(newer.set, state);
    // One entry holding 0 means that the hook ran once and was given the stored version.
    EXPECT_EQ(newer.eq->upgradedFrom, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(UIValue<float>(*newer.eq, "Gain"), -6.5f);

    // Stored and current version are both 0 here, so the hook must not run, although the record
    // has the old key.
    Instance same(&host, 0);
    DSP::SetDSPState(same.set, state);
    EXPECT_TRUE(same.eq->upgradedFrom.empty());
}

TEST_F(DSPStateTest, ComparisonToleranceAndExtraBytes)
{
    Instance instance(&host);
    SetUI(*instance.eq, "Gain", 1.0f);
    instance.eq->extra = {1, 2, 3};
    Util::Dictionary state = DSP::GetDSPState(instance.set);
    Util::Dictionary& eq = MutableChild(MutableChild(state, "DSP Elements"), "EQ");

    // The values 1.5, 1.0 and 0.5 are exact in binary floating point, so the difference equals the
    // tolerance without rounding.
    eq[String("Gain")] = Util::DictionaryValue(1.5f);
    EXPECT_TRUE(DSP::CompareDSPState(instance.set, state, 0.5f)) << "exactly the tolerance matches";
    EXPECT_FALSE(DSP::CompareDSPState(instance.set, state, 0.25f));

    eq[String("Gain")] = Util::DictionaryValue(1.0f);
    eq[String("Setting")] = Util::DictionaryValue(0.0f);
    EXPECT_TRUE(DSP::CompareDSPState(instance.set, state, 0.0f)) << "settings-store parameters are not compared";
    // First a shorter array, then one of equal length with a different last byte: both length and
    // content count.
    eq[String("Extra Bytes")] = Util::DictionaryValue(Util::DictionaryData{1, 2});
    EXPECT_FALSE(DSP::CompareDSPState(instance.set, state, 0.0f));
    eq[String("Extra Bytes")] = Util::DictionaryValue(Util::DictionaryData{1, 2, 4});
    EXPECT_FALSE(DSP::CompareDSPState(instance.set, state, 0.0f));

    // The state still carries the Setting of 0 added above, while the module holds 5.
    DSP::SetDSPState(instance.set, state);
    EXPECT_EQ(UIValue<float>(*instance.eq, "Setting"), 5.0f) << "a stored settings-store value is not set";
}

} // namespace
