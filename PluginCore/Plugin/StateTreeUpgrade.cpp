/*
 * Follows a path of nested dictionaries to the window size and, if it is there, writes it into the
 * context branch of the same tree. The lookups give null or nothing for a missing key or a value
 * of another type, so they can be chained, and a failed step returns the tree as it came.
 */
#include "PluginCore/Plugin/StateTreeUpgrade.h"

#include <cstdint>
#include <optional>

namespace PluginCore {

using XqCore::Private::String;

namespace {

constexpr const char* kWindowSizeKey = "Spectrum Average Window Size";

const Util::Dictionary* FindChildTree(const Util::Dictionary* tree, const char* key)
{
    if (!tree)
        return nullptr;
    const auto it = tree->find(String(key));
    return it == tree->end() ? nullptr : it->second.GetDictionary();
}

Util::Dictionary* FindChildTree(Util::Dictionary& tree, const char* key)
{
    const auto it = tree.find(String(key));
    return it == tree.end() ? nullptr : it->second.GetDictionary();
}

std::optional<std::uint32_t> FindUnsignedValue(const Util::Dictionary* tree, const char* key)
{
    if (!tree)
        return std::nullopt;
    const auto it = tree->find(String(key));
    if (it == tree->end() || !it->second.GetUInt())
        return std::nullopt;
    return *it->second.GetUInt();
}

Util::Dictionary& ChildTreeOrCreate(Util::Dictionary& tree, const char* key)
{
    Util::DictionaryValue& value = tree[String(key)];
    // A value that holds no dictionary is replaced first, so the pointer dereferenced below is not
    // null.
    if (!value.GetDictionary())
        value = Util::DictionaryValue(Util::Dictionary());
    return *value.GetDictionary();
}

} // namespace

Util::Dictionary UpgradeStateTree(Util::Dictionary tree)
{
    const Util::Dictionary* spectrum =
        FindChildTree(FindChildTree(FindChildTree(&tree, "DSP State"), "DSP Elements"), "Spectrum");
    const std::optional<std::uint32_t> windowSize = FindUnsignedValue(spectrum, kWindowSizeKey);
    if (!windowSize)
        return tree;
    Util::Dictionary* context = FindChildTree(tree, "Context State");
    if (!context)
        return tree;
    // A value already stored here is overwritten: 4096 in the DSP branch and 2048 here end as 4096
    // in both.
    ChildTreeOrCreate(*context, "Plumb Line UI")[String(kWindowSizeKey)] = Util::DictionaryValue(*windowSize);
    return tree;
}

} // namespace PluginCore
