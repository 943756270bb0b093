/*
 * Moves values between a Preset and the parameters and extra-byte blocks of a product's DSP
 * elements, and validates, compares and merges presets. Capturing and building defaults both start
 * from FillPresetLayout, which creates the entries the provider has a category for, and then fill
 * in the values. Applying goes the other way: it walks the preset's own entries, looks each
 * element up by name and skips entries whose element is not found. Both apply paths write inside
 * an UpdateBracket that closes before OnAfterApply runs. The free functions at the end work on
 * preset values alone and touch no element.
 */
#include "PluginCore/Preset/PresetDSPInterfaceBase.h"

#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "dsp/element/ElementParam.h"

#include <cmath>
#include <span>

namespace Preset {

using XqCore::Private::String;

namespace {

// The handle of the requested kind, or null when the element lacks the parameter or holds
// another kind (reads then give 0, writes do nothing).
template <class T> const DSP::ElementParam<T>* FindHandle(DSP::Element* element, const String& name)
{
    // A null element is accepted, so the result of FindElement can be passed on unchecked, as
    // CapturePreset does.
    if (!element)
        return nullptr;
    const DSP::ElementParamMap& params = element->GetParams();
    const auto it = params.find(name);
    if (it == params.end())
        return nullptr;
    // The type asked for picks the accessor; whatever is neither float nor bool, here unsigned
    // int, goes to the enum accessor.
    if constexpr (std::is_same_v<T, float>)
        return it->second.AsFloat();
    else if constexpr (std::is_same_v<T, bool>)
        return it->second.AsBool();
    else
        return it->second.AsEnum();
}

template <class T> T ReadValue(DSP::Element* element, const String& name)
{
    const DSP::ElementParam<T>* handle = FindHandle<T>(element, name);
    return handle ? handle->GetValue(DSP::UIThread) : T{};
}

template <class T> void WriteValue(DSP::Element* element, const String& name, T value)
{
    // NaN and infinity exist for floats only. Such a value is dropped before the lookup and the
    // element keeps what it had; for the other types the check is compiled out.
    if constexpr (std::is_same_v<T, float>) {
        if (!std::isfinite(value))
            return;
    }
    if (const DSP::ElementParam<T>* handle = FindHandle<T>(element, name))
        handle->SetValue(DSP::UIThread, value, DSP::DefaultSource(DSP::UIThread));
}

// A variable-size element counts even while its current size is 0, because a block may still give
// it content. A fixed-size element of size 0 has nothing to exchange.
bool TakesPartInExtraBytes(const DSP::Element& element)
{
    return element.GetExtraBytesSize() != 0 || element.HasVariableSizeExtraBytes();
}

// A fixed-size element reads a block of exactly its size; anything else would be refused or,
// in a careless element, overrun.
bool FitsElement(const DSP::Element& element, const std::vector<std::uint8_t>& bytes)
{
    // With a fixed size of 16, blocks of 15 or 17 bytes are rejected; a variable-size element
    // takes any length, including an empty block.
    return element.HasVariableSizeExtraBytes() || bytes.size() == element.GetExtraBytesSize();
}

void HandOver(DSP::Element& element, const std::vector<std::uint8_t>& bytes)
{
    // The span views the preset's own vector without a copy, so it holds only as long as that
    // vector lives and is not resized.
    element.ReadExtraBytes(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
}

// A category that is not listed counts as inactive, just like one listed with false.
bool IsActive(const CategoryMap& categories, const String& category)
{
    const auto it = categories.find(category);
    return it != categories.end() && it->second;
}

// BeginParamChanges on every element now, EndParamChanges on the same ones at the end of the
// scope, also when an element throws in between.
class UpdateBracket {
public:
    // The map is taken by value: the shared pointers keep the elements alive until the destructor
    // runs, and the closing calls go to exactly the set that was opened.
    explicit UpdateBracket(ElementMap elements) : m_elements(std::move(elements))
    {
        for (const auto& [name, element] : m_elements)
            if (element)
                element->BeginParamChanges();
    }
    ~UpdateBracket()
    {
        for (const auto& [name, element] : m_elements)
            if (element)
                element->EndParamChanges();
    }
    // A copy would close the same elements a second time, so copying is ruled out.
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    ElementMap m_elements;
};

// Takes only default and range from the handle. The value stays unset, and the category is added
// by FillPresetLayout.
template <class T> PresetParamVariant LayoutParam(const DSP::ElementParam<T>& handle)
{
    PresetParam<T> param;
    param.defaultValue = handle.GetDefault();
    param.range = handle.GetRange();
    return PresetParamVariant(std::move(param));
}

// Index 1 is bool, 2 is enum and the rest is treated as float; ConnectParamChanges switches on the
// same numbering, so the two must change together. Enum parameters are stored as unsigned int.
PresetParamVariant LayoutParam(const DSP::ElementParamVariant& handle)
{
    switch (handle.index()) {
    case 1:
        return LayoutParam(*handle.AsBool());
    case 2:
        return LayoutParam<unsigned int>(*handle.AsEnum());
    default:
        return LayoutParam(*handle.AsFloat());
    }
}

// Parameters of another kind are left out of layouts, of the count in ValidatePreset and of the
// change connections, whatever category the provider has for them.
bool TakesPartInPresets(const DSP::ElementParamVariant& handle)
{
    return handle.GetSpec().kind == 0;
}

// Copies the default stored in each entry into its value without asking the elements again, so the
// layout must have been filled before.
void SetDefaultValues(Preset& preset)
{
    for (auto& [key, param] : preset.params)
        std::visit([](auto& p) { p.tValue = checked_value<decltype(p.defaultValue)>(p.defaultValue); }, param);
}

// Around zero, where the logarithm runs towards minus infinity, a finite -1e35 is returned so that
// interpolating with the result stays finite.
float SafeLog(float x)
{
    return x > -1e-36f && x < 1e-36f ? -1e35f : std::log(x);
}

} // namespace

// The provider is held by plain pointer and not owned. It must not be null, since layout,
// validation and connecting all call through it.
PresetDSPInterfaceBase::PresetDSPInterfaceBase(PresetCategoryProvider* provider, bool allowPartialPresets)
    : m_provider(provider), m_allowPartialPresets(allowPartialPresets)
{
}

// The pointer is borrowed; ownership stays with the shared pointer in the map. Null can also mean
// that the name exists but its map entry holds no element.
DSP::Element* PresetDSPInterfaceBase::FindElement(const String& name)
{
    for (const auto& [key, element] : GetElements())
        if (key == name)
            return element.get();
    return nullptr;
}

void PresetDSPInterfaceBase::FillPresetLayout(Preset& target, PresetCaptureFilter filter)
{
    // Each category of the provider gets an entry, also those the filter excludes. Filtering for A
    // out of A and B gives A true and B false. The category filter affects this map only:
    // parameters and blocks of B are still laid out below. Flags already in the target are
    // overwritten, whereas existing parameters and blocks are kept.
    for (const auto& [category, unused] : m_provider->GetCategories())
        target.bActivePresetCategories[category] = !filter.category || category == *filter.category;

    const ElementMap& elements = filter.useDefaultElements ? GetElementsForDefaults() : GetElements();
    for (const auto& [name, element] : elements) {
        if (!element || (filter.element && !(name == *filter.element)))
            continue;
        for (const auto& [paramName, handle] : element->GetParams()) {
            if (!TakesPartInPresets(handle))
                continue;
            // No value keeps the parameter out of the layout. An empty category does not: the
            // entry is created, but ApplyParam will later skip it.
            std::optional<String> category = m_provider->GetParamCategory(name, paramName);
            if (!category)
                continue;
            PresetParamVariant param = LayoutParam(handle);
            std::visit([&](auto& p) { p.idPresetCategory = std::move(*category); }, param);
            target.params.try_emplace(ParamKey{name, paramName}, std::move(param));
        }
        // The block gets the element's current size at once, because CapturePreset passes this
        // buffer to the element without resizing it.
        if (std::optional<String> category = m_provider->GetExtraBytesCategory(name))
            target.extraBytes.try_emplace(
                name, ExtraBytes{std::vector<std::uint8_t>(element->GetExtraBytesSize(), 0), std::move(*category)});
    }
}

void PresetDSPInterfaceBase::CapturePresetLayout(Preset& target, std::optional<String> category,
                                                 std::optional<String> element, bool useDefaultElements)
{
    FillPresetLayout(target, PresetCaptureFilter{std::move(category), std::move(element), useDefaultElements});
}

Preset PresetDSPInterfaceBase::CreateDefaultPreset()
{
    Preset preset = BuildDefaultPreset(PresetCaptureFilter{std::nullopt, std::nullopt, true});
    for (auto& [category, active] : preset.bActivePresetCategories)
        active = true;
    return preset;
}

// All parameters of the element get their defaults, whatever their category; the given category
// only decides which flag is set to true.
Preset PresetDSPInterfaceBase::CreateDefaultPreset(String category, String element)
{
    return BuildDefaultPreset(PresetCaptureFilter{std::move(category), std::move(element), true});
}

// The layout comes first, since both later steps walk its entries. Parameter defaults are already
// stored in them, while default bytes have to be fetched from the elements.
Preset PresetDSPInterfaceBase::BuildDefaultPreset(PresetCaptureFilter filter)
{
    Preset preset;
    FillPresetLayout(preset, std::move(filter));
    SetDefaultValues(preset);
    for (auto& [name, block] : preset.extraBytes) {
        // The layout may stem from GetElementsForDefaults, but this lookup goes through
        // GetElements. A name known only to the former keeps the zeroed block of the layout.
        DSP::Element* found = FindElement(name);
        if (!found)
            continue;
        const std::uint32_t size = found->GetDefaultExtraBytesSize();
        // The default block may differ in length from the current one, so the buffer is resized
        // before the element writes into it. Without default bytes or without a category, the
        // entry stays in the map but loses the layout's zeros.
        if (size != 0 && !block.idPresetCategory.empty()) {
            block.bytes.resize(size, 0);
            found->WriteDefaultExtraBytes(std::span<std::uint8_t>(block.bytes.data(), block.bytes.size()));
        } else {
            block.bytes.clear();
        }
    }
    return preset;
}

Preset PresetDSPInterfaceBase::CapturePreset(std::optional<String> category, std::optional<String> element)
{
    Preset preset;
    FillPresetLayout(preset, PresetCaptureFilter{std::move(category), std::move(element), false});
    for (auto& [key, param] : preset.params) {
        DSP::Element* found = FindElement(key.first);
        std::visit(
            [&, &id = key.second](auto& p) {
                using T = decltype(p.defaultValue);
                // T is the type of the entry's stored default, so the element is asked for the
                // same kind of parameter the layout was made from.
                p.tValue = checked_value<T>(ReadValue<T>(found, id));
            },
            param);
    }
    for (auto& [name, block] : preset.extraBytes) {
        DSP::Element* found = FindElement(name);
        if (found && TakesPartInExtraBytes(*found) && !block.idPresetCategory.empty())
            found->WriteExtraBytes(std::span<std::uint8_t>(block.bytes.data(), block.bytes.size()));
    }
    return preset;
}

void PresetDSPInterfaceBase::ApplyParam(const ParamKey& key, const PresetParamVariant& param)
{
    std::visit(
        [&](const auto& p) {
            // An empty category marks an entry that is not to be written. Whether the category is
            // active is not looked at here: ApplyPreset writes parameters of inactive categories
            // too, and ApplyPresetCategories makes its selection before calling.
            if (p.idPresetCategory.empty())
                return;
            if (DSP::Element* found = FindElement(key.first))
                WriteValue(found, key.second, p.tValue.value);
        },
        param);
}

void PresetDSPInterfaceBase::ApplyPreset(const Preset& preset)
{
    // Runs before any element has received BeginParamChanges. ApplyPresetCategories does not call
    // this hook.
    OnBeforeApply(preset);
    {
        // The inner scope exists for this object: its end sends EndParamChanges, so OnAfterApply
        // sees elements whose updates are closed.
        UpdateBracket bracket(GetElements());
        for (const auto& [key, param] : preset.params)
            ApplyParam(key, param);
        for (const auto& [name, block] : preset.extraBytes) {
            DSP::Element* found = FindElement(name);
            // Unlike parameters, blocks need an active category; one missing from the preset's map
            // counts as inactive.
            if (!found || block.idPresetCategory.empty() || !IsActive(preset.bActivePresetCategories, block.idPresetCategory))
                continue;
            if (TakesPartInExtraBytes(*found) && FitsElement(*found, block.bytes))
                HandOver(*found, block.bytes);
        }
    }
    OnAfterApply();
}

void PresetDSPInterfaceBase::ApplyPresetCategories(const Preset& preset, const CategoryMap& selection)
{
    // An empty selection accepts every non-empty category; otherwise the category must be listed
    // with true. The preset's own active flags play no part here.
    const auto selected = [&](const String& category) {
        return !category.empty() && (selection.empty() || IsActive(selection, category));
    };
    {
        UpdateBracket bracket(GetElements());
        for (const auto& [key, param] : preset.params)
            if (selected(std::visit([](const auto& p) -> const String& { return p.idPresetCategory; }, param)))
                ApplyParam(key, param);
        for (const auto& [name, block] : preset.extraBytes) {
            DSP::Element* found = FindElement(name);
            if (!found || !selected(block.idPresetCategory))
                continue;
            // A variable-size element is skipped only when its current size and the block are both
            // empty, as nothing would change. With a current size of 8 and an empty block, it is
            // still handed the block, whereas a fixed-size element of 8 refuses it.
            const bool accepts = found->HasVariableSizeExtraBytes()
                                     ? found->GetExtraBytesSize() != 0 || !block.bytes.empty()
                                     : found->GetExtraBytesSize() != 0 && FitsElement(*found, block.bytes);
            if (accepts)
                HandOver(*found, block.bytes);
        }
    }
    OnAfterApply();
}

bool PresetDSPInterfaceBase::ValidatePreset(const Preset& preset)
{
    for (const auto& [key, param] : preset.params) {
        const String& category = std::visit([](const auto& p) -> const String& { return p.idPresetCategory; }, param);
        // Being listed is enough: a category that is switched off passes, an unknown one fails the
        // whole preset.
        if (!preset.bActivePresetCategories.contains(category))
            return false;
    }
    // Counts the parameters the elements and the provider offer, for the completeness check at the
    // end.
    std::size_t offered = 0;
    for (const auto& [name, element] : GetElements()) {
        if (!element)
            continue;
        for (const auto& [paramName, handle] : element->GetParams())
            if (TakesPartInPresets(handle) && m_provider->GetParamCategory(name, paramName))
                ++offered;
        // Variable-size blocks have no expected length, so they are not checked. A block the
        // preset lacks is accepted as well, even when partial presets are not allowed.
        if (element->HasVariableSizeExtraBytes() || !m_provider->GetExtraBytesCategory(name))
            continue;
        const auto block = preset.extraBytes.find(name);
        if (block == preset.extraBytes.end())
            continue;
        // A block without a category must be empty; otherwise its length must equal the element's
        // current size exactly.
        const std::size_t expected = block->second.idPresetCategory.empty() ? 0 : element->GetExtraBytesSize();
        if (block->second.bytes.size() != expected)
            return false;
    }
    // Unless partial presets are allowed, the two counts must agree: 40 offered and 39 held is a
    // refusal.
    if (!m_allowPartialPresets) {
        std::size_t held = 0;
        for (const auto& [key, param] : preset.params)
            if (m_provider->GetParamCategory(key.first, key.second))
                ++held;
        if (held != offered)
            return false;
    }
    return true;
}

bool PresetDSPInterfaceBase::PresetsEqual(const Preset& a, const Preset& b, bool activeCategoriesOnly)
{
    // An invalid preset equals nothing, not even itself, so false does not always mean that values
    // differ.
    if (!ValidatePreset(a) || !ValidatePreset(b))
        return false;
    const CategoryMap noFilter;
    // With the flag off, the filter is an empty map, the lookup below misses for each category and
    // no parameter is exempt. The flags are taken from a alone, so swapping the arguments can
    // change the result.
    const CategoryMap& filter = activeCategoriesOnly ? a.bActivePresetCategories : noFilter;
    for (const auto& [key, pa] : a.params) {
        const auto it = b.params.find(key);
        // A parameter that only one of the two holds is no difference, which lets partial presets
        // be compared.
        if (it == b.params.end())
            continue;
        const PresetParamVariant& pb = it->second;
        // Without this check, std::get below would throw for a parameter of another kind.
        if (pa.index() != pb.index())
            return false;
        const bool equal = std::visit(
            [&](const auto& p) {
                using P = std::decay_t<decltype(p)>;
                // Only a category listed as inactive exempts a parameter; an unlisted one is still
                // compared.
                const auto exempt = filter.find(p.idPresetCategory);
                if (exempt != filter.end() && !exempt->second)
                    return true;
                return p.tValue == std::get<P>(pb).tValue;
            },
            pa);
        if (!equal)
            return false;
    }
    // Blocks are stricter than parameters: one that b lacks makes the presets differ, whatever its
    // category. An empty block in a, on the other hand, matches any content in b.
    for (const auto& [name, ba] : a.extraBytes) {
        const auto it = b.extraBytes.find(name);
        if (it == b.extraBytes.end())
            return false;
        if (activeCategoriesOnly && ba.idPresetCategory.empty())
            continue;
        const auto category = a.bActivePresetCategories.find(ba.idPresetCategory);
        if (category == a.bActivePresetCategories.end() || (activeCategoriesOnly && !category->second))
            continue;
        if (!ba.bytes.empty() && ba.bytes != it->second.bytes)
            return false;
    }
    return true;
}

void PresetDSPInterfaceBase::ConnectParamChanges(Signal<>& target)
{
    // EmitChanged fires m_changed, so this link lets manual notifications reach the target beside
    // those of the controllers.
    m_changed.Connect(target);
    for (const auto& [name, element] : GetElements()) {
        if (!element)
            continue;
        for (const auto& [paramName, handle] : element->GetParams()) {
            if (!TakesPartInPresets(handle) || !m_provider->GetParamCategory(name, paramName))
                continue;
            // A parameter without a controller of its kind is passed over and gets no connection.
            switch (handle.index()) {
            case 1:
                if (Controller::BoolParam* controller = element->GetBoolController(paramName))
                    controller->GetValueChangedSignal().Connect(target);
                break;
            case 2:
                if (Controller::EnumParam* controller = element->GetEnumController(paramName))
                    controller->GetValueChangedSignal().Connect(target);
                break;
            default:
                if (Controller::FloatParam* controller = element->GetFloatController(paramName))
                    controller->GetValueChangedSignal().Connect(target);
                break;
            }
        }
    }
}

void MergePresetValues(const Preset& source, Preset& target, std::uint32_t mode)
{
    // A null filter, as for mode 0, lets all parameters pass.
    const CategoryMap* filter = mode == 2   ? &target.bActivePresetCategories
                                : mode == 1 ? &source.bActivePresetCategories
                                            : nullptr;
    for (const auto& [key, s] : source.params) {
        const auto it = target.params.find(key);
        // Only keys held by both sides with the same kind take part; the index test also keeps
        // std::get from throwing below.
        if (it == target.params.end() || it->second.index() != s.index())
            continue;
        std::visit(
            [&, &s = s](auto& t) {
                using P = std::decay_t<decltype(t)>;
                const P& from = std::get<P>(s);
                // An empty category map filters nothing, so a preset that lists no categories
                // still delivers its values. Once the map has entries, an unlisted category is
                // blocked.
                if (filter && !filter->empty() && !IsActive(*filter, from.idPresetCategory))
                    return;
                // A value bound to a macro control follows the control, not the source.
                if constexpr (std::is_same_v<P, PresetParam<float>>) {
                    if (t.iSliderID.valid)
                        return;
                } else if constexpr (std::is_same_v<P, PresetParam<bool>>) {
                    if (t.iCheckBoxID.valid)
                        return;
                }
                // Only the value moves; default, range, category and macro binding stay the
                // target's.
                t.tValue = from.tValue;
            },
            it->second);
    }
    if (mode == 2) {
        // Walks the target's blocks, so none is added. The category is read from the source's
        // block, but the target's flags decide whether it is active.
        for (auto& [name, t] : target.extraBytes) {
            const auto s = source.extraBytes.find(name);
            if (s != source.extraBytes.end() && !s->second.idPresetCategory.empty() &&
                IsActive(target.bActivePresetCategories, s->second.idPresetCategory))
                t.bytes = s->second.bytes;
        }
    } else if (mode == 1) {
        // Walks the source's blocks. One the target lacks is inserted together with its category;
        // one it has gets only new bytes. The category just has to be listed, active or not.
        for (const auto& [name, s] : source.extraBytes) {
            if (!source.bActivePresetCategories.contains(s.idPresetCategory))
                continue;
            const auto [it, inserted] = target.extraBytes.try_emplace(name, s);
            if (!inserted)
                it->second.bytes = s.bytes;
        }
    }
}

float MapSliderValue(const HyperSlider& slider, float start, float end, std::uint32_t scaleType)
{
    // The position is 0 at fMin and 1 at fMax. With fMin 0, fMax 10 and a current value of 2.5, t
    // is 0.25; mapped onto 100 to 200 that gives 125 linear, 106.25 squared, 150 by square root
    // and about 118.9 logarithmic.
    const float t = (slider.fCurrentValue - slider.fMin) / (slider.fMax - slider.fMin);
    // With fMin equal to fMax the division above yields no usable position, so the linear mapping
    // answers start.
    const auto linear = [&] { return slider.fMin == slider.fMax ? start : t * (end - start) + start; };
    switch (scaleType) {
    case 0:
        return linear();
    case 1:
        return (t * t) * (end - start) + start;
    case 2:
        return std::sqrt(t + 0.0f) * (end - start) + start;
    case 3: {
        // The negated form also sends NaN limits to the linear mapping.
        if (!(start >= 1.0f && end >= 1.0f))
            return linear();
        float ls = SafeLog(start);
        const float le = SafeLog(end);
        // Interpolating between logarithms makes equal slider steps multiply by equal factors:
        // halfway between 1 and 100 lies 10. For a slider without width, ls stays the logarithm of
        // start, so the result is start again, up to rounding.
        if (slider.fMin != slider.fMax)
            ls = t * (le - ls) + ls;
        return std::exp(ls);
    }
    default:
        return 0.0f;
    }
}

// For value 5 in 0 to 10, t is 0.5 and its square 0.25, which lands at 20 on a target range of 0
// to 80.
float MapValueSquared(float value, float min, float max, float start, float end)
{
    const float t = (value - min) / (max - min);
    return (t * t) * (end - start) + start;
}

float MapValueSquaredOrRoot(float value, float min, float max, float start, float end, bool squared)
{
    // Adding 0.0f turns a negative zero into a positive one and changes no other value. For value
    // 4 in 0 to 16, t is 0.25; mapped onto 0 to 8 that gives 0.5 squared and 4 by square root.
    const float t = (value - min) / (max - min) + 0.0f;
    return (squared ? t * t : std::sqrt(t)) * (end - start) + start;
}

} // namespace Preset
