#include "PluginCore/Plugin/StateTreeUpgrade.h"

#include <gtest/gtest.h>

namespace {

using String = XqCore::Private::String;
using Util::Dictionary;
using Util::DictionaryValue;

constexpr const char* kSize = "Spectrum Average Window Size";

Dictionary Tree(const char* key, const DictionaryValue& value)
{
    Dictionary d;
    d[String(key)] = value;
    return d;
}

Dictionary Tree(const char* key, const DictionaryValue& value, const char* key2, const DictionaryValue& value2)
{
    Dictionary d = Tree(key, value);
    d[String(key2)] = value2;
    return d;
}

// A state whose "Spectrum" element holds `old`, without a context state.
Dictionary State(const DictionaryValue& old)
{
    return Tree("DSP State", Tree("DSP Elements", Tree("Spectrum", Tree(kSize, old))));
}

// The same with `context` as its context state.
Dictionary State(const DictionaryValue& old, const DictionaryValue& context)
{
    Dictionary state = State(old);
    state[String("Context State")] = context;
    return state;
}

const DictionaryValue& At(const Dictionary& d, std::initializer_list<const char*> path)
{
    const Dictionary* current = &d;
    const DictionaryValue* value = nullptr;
    for (const char* key : path) {
        value = &current->at(String(key));
        current = value->GetDictionary();
    }
    return *value;
}

TEST(StateTreeUpgrade, MovesTheWindowSizeIntoTheUIState)
{
    const Dictionary upgraded = PluginCore::UpgradeStateTree(State(DictionaryValue(7u), DictionaryValue(Dictionary())));
    EXPECT_EQ(At(upgraded, {"Context State", "Plumb Line UI"}), DictionaryValue(Tree(kSize, DictionaryValue(7u))));
    EXPECT_EQ(At(upgraded, {"DSP State", "DSP Elements", "Spectrum", kSize}), DictionaryValue(7u));
}

TEST(StateTreeUpgrade, OverwritesTheUIValueAndKeepsTheRest)
{
    const Dictionary ui = Tree(kSize, DictionaryValue("old text"), "Other", DictionaryValue(true));
    const Dictionary upgraded =
        PluginCore::UpgradeStateTree(State(DictionaryValue(3u), DictionaryValue(Tree("Plumb Line UI", ui))));
    EXPECT_EQ(At(upgraded, {"Context State", "Plumb Line UI"}),
              DictionaryValue(Tree(kSize, DictionaryValue(3u), "Other", DictionaryValue(true))));

    const Dictionary replaced = PluginCore::UpgradeStateTree(
        State(DictionaryValue(4u), DictionaryValue(Tree("Plumb Line UI", DictionaryValue(1.0f)))));
    EXPECT_EQ(At(replaced, {"Context State", "Plumb Line UI"}), DictionaryValue(Tree(kSize, DictionaryValue(4u))));
}

TEST(StateTreeUpgrade, AnythingElseComesBackUnchanged)
{
    const Dictionary context = Tree("Plumb Line UI", Tree(kSize, DictionaryValue(9u)));
    std::vector<std::pair<const char*, Dictionary>> cases = {
        {"signed old value", State(DictionaryValue(std::int32_t{7}), DictionaryValue(context))},
        {"float old value", State(DictionaryValue(7.0f), DictionaryValue(context))},
        {"text old value", State(DictionaryValue("7"), DictionaryValue(context))},
        {"no context state", State(DictionaryValue(7u))},
        {"context state not a tree", State(DictionaryValue(7u), DictionaryValue(2u))},
        {"no DSP state", Tree("Context State", context)},
        {"DSP state not a tree", Tree("DSP State", DictionaryValue(1u), "Context State", context)},
        {"no elements",
         Tree("DSP State", Tree("Other", DictionaryValue(1u)), "Context State", context)},
        {"spectrum not a tree",
         Tree("DSP State", Tree("DSP Elements", Tree("Spectrum", DictionaryValue(7u))), "Context State",
              context)},
    };
    for (const auto& [name, tree] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PluginCore::UpgradeStateTree(tree), tree);
    }
}

} // namespace
