/*
 * Turns three-column text tables into an ordered list of parameters that are then read and set by
 * index. The UI thread finds the module and parameter by name on each call, while any other thread
 * uses bindings that RebuildCache prepared from the same entries in the same order. RebuildCache
 * therefore has to run after the entries change, before other threads use the new indices. Setting
 * checks the index, the handle and the value's type, and reports true only when the stored value
 * was replaced.
 */
#include "dsp/chain/AutomatableParamList.h"

#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/TabSeparatedTable.h"
#include "dsp/element/ElementDispatcher.h"

#include <boost/any.hpp>
#include <range/v3/algorithm/copy.hpp>
#include <range/v3/iterator/insert_iterators.hpp>
#include <range/v3/range/conversion.hpp>
#include <range/v3/view/iota.hpp>
#include <range/v3/view/transform.hpp>

#include <cmath>

namespace DSP {

namespace {

using String = XqCore::Private::String;

// A null element fails the cast just as one that is not a dispatcher does, so callers may pass on
// a failed module lookup unchecked. Both cases give the default variant, an empty float handle.
ElementParamVariant FindParamOf(Element* element, const String& name)
{
    if (auto* dispatcher = dynamic_cast<ElementDispatcher*>(element))
        return dispatcher->FindParam(name);
    return {};
}

template <class T> const T* HeldAs(const Controller::KVCAny& value)
{
    // The pointer form of any_cast gives null on a mismatch instead of throwing. It matches the
    // exact type only, so a double is not taken for a float.
    return boost::any_cast<T>(&value.Any());
}

template <class T>
bool SetIfDifferent(std::uint32_t thread, const ElementParam<T>& p, T next, std::uint32_t sourceKind)
{
    // Any thread id other than the UI thread's counts as the DSP side, as in Resolve.
    const auto side = static_cast<ElementThreadID>(thread == UIThread ? UIThread : DSPThread);
    // False therefore also means that the parameter already had this value, not just that it was
    // refused.
    if (p.GetValue(side) == next)
        return false;
    p.SetValue(side, next, ParamValueSource{sourceKind, side});
    return true;
}

} // namespace

std::optional<std::vector<std::array<String, 3>>> ReadThreeColumnTable(std::string_view text)
{
    const auto table = Util::TabSeparatedTable::Parse(text);
    if (!table)
        return std::nullopt;
    // Tested before the column count, so a table without rows is a valid empty result whatever its
    // width.
    if (table->RowCount() == 0)
        return std::vector<std::array<String, 3>>{};
    if (table->ColumnCount() != 3)
        return std::nullopt;
    return ranges::views::iota(0u, table->RowCount()) | ranges::views::transform([&table](unsigned int r) {
               const auto row = table->Row(r);
               return std::array<String, 3>{row[0], row[1], row[2]};
           }) |
           ranges::to<std::vector<std::array<String, 3>>>();
}

std::vector<AutomatableParam> AutomatableParamList::Parse(std::string_view text,
                                                          AutomatableModuleLookup& modules)
{
    const auto rows = ReadThreeColumnTable(text);
    // A table that cannot be read gives the same empty list as one without rows; the caller cannot
    // tell them apart.
    if (!rows)
        return {};
    // A row for a module or parameter the set lacks keeps its place over an empty float handle, so
    // the host indices of the rows after it do not move.
    return *rows | ranges::views::transform([&modules](const auto& row) {
        // The second column names the module and the third the parameter; the first only goes into
        // the host's description.
        const ElementParamVariant param = FindParamOf(modules.FindModule(row[1]), row[2]);
        return AutomatableParam{row[1], row[2], DescribeHostParameter(param, row[0])};
    }) | ranges::to<std::vector<AutomatableParam>>();
}

std::vector<AutomatableParam> AutomatableParamList::Build(std::span<const String> files,
                                                          AutomatableModuleLookup& modules)
{
    std::vector<AutomatableParam> entries;
    // File order fixes the indices: after a first file of 3 rows, the second file's first row has
    // index 3. Reordering files or rows moves parameters to other indices.
    for (const String& file : files) {
        const auto bytes = Util::ResourceManager::Instance().Find(file);
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ranges::copy(Parse(text, modules), ranges::back_inserter(entries));
    }
    return entries;
}

void AutomatableParamList::RebuildCache(AutomatableModuleLookup& modules)
{
    // Makes one binding per entry, even when the module is not found, so an index means the same
    // entry in both lists. The bindings hold plain element pointers and do not keep the modules
    // alive, so the cache must be rebuilt when a module is replaced.
    m_cache = m_entries | ranges::views::transform([&modules](const AutomatableParam& entry) {
                  Element* element = modules.FindModule(entry.moduleName);
                  return AutomatableParamBinding{element, FindParamOf(element, entry.paramName)};
              }) |
              ranges::to<std::vector<AutomatableParamBinding>>();
}

AutomatableParamBinding AutomatableParamList::Resolve(std::uint32_t thread, std::uint32_t index,
                                                      AutomatableModuleLookup& modules) const
{
    // The UI side does not depend on the cache, so it sees the module that the lookup returns now.
    if (thread == UIThread) {
        if (index >= m_entries.size())
            return {};
        Element* element = modules.FindModule(m_entries[index].moduleName);
        return {element, FindParamOf(element, m_entries[index].paramName)};
    }
    if (index >= m_cache.size())
        return {};
    // A copy of the prepared binding, which spares this side the search by name.
    AutomatableParamBinding binding = m_cache[index];
    // Delivers what the UI side has queued, so the value read is current.
    if (binding.element)
        binding.element->ProcessInPlace(0, nullptr);
    return binding;
}

AutomatableParamValue AutomatableParamList::GetValue(std::uint32_t thread, std::uint32_t index,
                                                     AutomatableModuleLookup& modules) const
{
    const AutomatableParamBinding binding = Resolve(thread, index, modules);
    // An index out of range is not reported here: the read then goes through the empty handle of a
    // default binding.
    return binding.parameter.ReadValue(
        static_cast<ElementThreadID>(thread == UIThread ? UIThread : DSPThread));
}

bool AutomatableParamList::SetValue(std::uint32_t thread, std::uint32_t index,
                                    const Controller::KVCAny& value, AutomatableModuleLookup& modules,
                                    std::uint32_t sourceKind) const
{
    // The held type alone selects the alternative: 0 for float, 1 for bool, 2 for unsigned. Naming
    // the index keeps the variant from choosing by conversion. Any other type, such as int or
    // double, is refused and not converted.
    if (const bool* b = HeldAs<bool>(value))
        return SetValue(thread, index, AutomatableParamValue(std::in_place_index<1>, *b), modules, sourceKind);
    if (const unsigned int* e = HeldAs<unsigned int>(value))
        return SetValue(thread, index, AutomatableParamValue(std::in_place_index<2>, *e), modules, sourceKind);
    if (const float* f = HeldAs<float>(value))
        return SetValue(thread, index, AutomatableParamValue(std::in_place_index<0>, *f), modules, sourceKind);
    return false;
}

bool AutomatableParamList::SetValue(std::uint32_t thread, std::uint32_t index, const AutomatableParamValue& value,
                                    AutomatableModuleLookup& modules, std::uint32_t sourceKind) const
{
    // Checks the same list that Resolve will use for this thread, since the two sizes can differ
    // until the cache is rebuilt.
    if (thread == UIThread ? index >= m_entries.size() : index >= m_cache.size())
        return false;
    // Off the UI thread this also delivers queued changes first, so the comparison with the
    // current value comes after them.
    const AutomatableParamBinding binding = Resolve(thread, index, modules);
    const auto& handle = binding.parameter.Get();
    // A name the module lacks gives an empty handle, which sets nothing: never report success.
    if (!std::visit([](const auto& p) { return p.IsValid(); }, handle))
        return false;
    // A value of another type than the parameter's sets nothing.
    if (value.index() != handle.index())
        return false;
    // Both variants hold the same index here, so each std::get below matches and cannot throw.
    switch (handle.index()) {
    case 1:
        return SetIfDifferent(thread, std::get<1>(handle), std::get<1>(value), sourceKind);
    case 2: {
        const auto& p = std::get<2>(handle);
        const value_range<unsigned int> range = p.GetRange();
        const unsigned int v = std::get<2>(value);
        // With a range of 0 to 4, a value of 9 becomes 4, and the call returns false if the
        // parameter is already at 4. An empty range sets no limits.
        const unsigned int clamped = range.IsEmpty() ? v : std::min(std::max(v, range.min), range.max);
        return SetIfDifferent<unsigned int>(thread, p, clamped, sourceKind);
    }
    default: {
        const float v = std::get<0>(value);
        // NaN differs from every value, itself included, so it would pass the comparison and count
        // as a change each time. Infinities are refused too; finite values are passed on without
        // clamping here.
        if (!std::isfinite(v))
            return false;
        return SetIfDifferent(thread, std::get<0>(handle), v, sourceKind);
    }
    }
}

} // namespace DSP
