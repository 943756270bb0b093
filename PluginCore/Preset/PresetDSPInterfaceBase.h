#pragma once

#include "PluginCore/Preset/Preset.h"
#include "controller/Signal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace DSP {
class Element;
}

namespace Preset {

using ElementMap = std::map<XqCore::Private::String, std::shared_ptr<DSP::Element>>;

// The product's word on which element parameters and extra-byte blocks take part in presets, and
// under which category. UI thread.
class PresetCategoryProvider {
public:
    virtual ~PresetCategoryProvider() = default;
    // Keyed by category identifier; the values are the product's own (only the keys are read here).
    virtual std::map<XqCore::Private::String, XqCore::Private::String> GetCategories() const = 0;
    // No value: the parameter is not part of presets.
    virtual std::optional<XqCore::Private::String> GetParamCategory(const XqCore::Private::String& element,
                                                                    const XqCore::Private::String& param) const = 0;
    // No value: the element's extra bytes are not part of presets.
    virtual std::optional<XqCore::Private::String> GetExtraBytesCategory(const XqCore::Private::String& element) const = 0;
};

struct PresetCaptureFilter {
    // Set: only this category is marked active.
    std::optional<XqCore::Private::String> category;
    // Set: only the element of this name is captured.
    std::optional<XqCore::Private::String> element;
    bool useDefaultElements = false;
};

// Moves preset values between the preset model and the parameters and extra bytes of the
// product's DSP elements, checks presets against the elements and compares them.
// Threads: every operation runs on the UI thread (the thread of the preset hub and file object)
// and may allocate; no lock of its own. Parameter writes reach the audio thread through the
// element framework's mailboxes. The element map, its elements and the provider belong to the
// product, outlive this object and do not change while an operation runs.
//
// Values from a preset are outside input: a non-finite float is not written, the elements clamp
// every other value into range, and a fixed-size element receives an extra-byte block only when
// the block has the element's size.
class PresetDSPInterfaceBase {
public:
    PresetDSPInterfaceBase(PresetCategoryProvider* provider, bool allowPartialPresets);
    PresetDSPInterfaceBase(const PresetDSPInterfaceBase&) = delete;
    PresetDSPInterfaceBase& operator=(const PresetDSPInterfaceBase&) = delete;

    virtual const ElementMap& GetElementMap() { return GetElements(); }
    // Every later change of a preset-relevant parameter, and every emission of Changed, emits the
    // target. The connections are not kept: each lasts while the target and its source live.
    virtual void ConnectParamChanges(Signal<>& target);
    virtual ~PresetDSPInterfaceBase() = default;
    virtual const ElementMap& GetElements() = 0;
    virtual const ElementMap& GetElementsForDefaults() { return GetElements(); }
    virtual void OnBeforeApply(const Preset&) {}
    virtual void OnAfterApply() {}

    // A linear walk over GetElements; null when no element has that name.
    DSP::Element* FindElement(const XqCore::Private::String& name);

    // The layout (categories, parameters with default and range, zeroed extra-byte blocks) into a
    // target expected empty; entries already present stay. Values stay unset.
    void FillPresetLayout(Preset& target, PresetCaptureFilter filter);
    void CapturePresetLayout(Preset& target, std::optional<XqCore::Private::String> category,
                             std::optional<XqCore::Private::String> element, bool useDefaultElements);
    // The factory defaults of the default element set, every category active.
    Preset CreateDefaultPreset();
    // The defaults of one element, only the given category active.
    Preset CreateDefaultPreset(XqCore::Private::String category, XqCore::Private::String element);
    // The current values.
    Preset CapturePreset(std::optional<XqCore::Private::String> category = std::nullopt,
                         std::optional<XqCore::Private::String> element = std::nullopt);

    // Writes every parameter with a category, and hands each block of an active category to its
    // element, all inside one update bracket per element.
    void ApplyPreset(const Preset& preset);
    // As ApplyPreset, limited to the categories the selection switches on (all when it is empty).
    void ApplyPresetCategories(const Preset& preset, const CategoryMap& selection);

    bool ValidatePreset(const Preset& preset);
    bool PresetsEqual(const Preset& a, const Preset& b, bool activeCategoriesOnly);

    void EmitChanged() { m_changed.Emit(); }
    Connectable<>& Changed() { return m_changed; }

    PresetCategoryProvider* GetProvider() const { return m_provider; }
    bool AllowsPartialPresets() const { return m_allowPartialPresets; }

private:
    Preset BuildDefaultPreset(PresetCaptureFilter filter);
    void ApplyParam(const ParamKey& key, const PresetParamVariant& param);

    PresetCategoryProvider* m_provider;
    bool m_allowPartialPresets;
    Signal<> m_changed;
};

// Copies values (never adds entries) from source into target. mode 0: no category rule; 1: the
// source's active categories filter parameters, and source blocks whose category the source
// lists are copied; 2: the target's active categories filter parameters and blocks. Any other
// mode filters nothing and copies no blocks. Float parameters bound to a slider and bool ones
// bound to a check box keep their values. Any thread; allocates.
void MergePresetValues(const Preset& source, Preset& target, std::uint32_t mode);

// The slider's current value mapped onto [start, end]: 0 linear, 1 squared, 2 square root,
// 3 logarithmic (linear when start or end is below 1); any other type gives 0. Single precision.
float MapSliderValue(const HyperSlider& slider, float start, float end, std::uint32_t scaleType);
// ((value - min) / (max - min))^2 mapped onto [start, end].
float MapValueSquared(float value, float min, float max, float start, float end);
// The square (squared set) or square root of (value - min) / (max - min), mapped onto [start, end].
float MapValueSquaredOrRoot(float value, float min, float max, float start, float end, bool squared);

} // namespace Preset
