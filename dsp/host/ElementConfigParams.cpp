/*
 * Copies Config-kind parameters between an element and the settings store, one stored value each.
 * Saving and loading build the key anew from the module name, type word and parameter name, so
 * both must pair type word and accessor alike; a word changed on one side would leave saved values
 * unfound.
 */
#include "dsp/host/ElementConfigParams.h"

#include "dsp/host/ElementConfigParamKey.h"
#include "dsp/host/detail/ElementSaveSupport.h"

#include <cmath>

namespace DSP {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// Settings-store loads are UI-side changes made for the settings, not by the host.
constexpr ParamValueSource kStoreSource{0, UIThread};

} // namespace

void SaveElementConfigParams(const String& moduleName, const Element& element, const ConfigFileImpl& store)
{
    for (const auto& [name, param] : element.GetParams()) {
        if (detail::StorageKindOf(param) != ParamStorageKind::Config)
            continue;
        if (const ElementParam<bool>* b = param.AsBool()) {
            store.SetBool(MakeElementConfigParamKey(moduleName, String("Bool"), name), b->GetValue(UIThread));
        } else if (const ElementParamEnum* e = param.AsEnum()) {
            store.SetInt(MakeElementConfigParamKey(moduleName, String("Enum"), name),
                         static_cast<std::int32_t>(e->GetValue(UIThread)));
        } else if (const ElementParam<float>* f = param.AsFloat()) {
            store.SetFloat(MakeElementConfigParamKey(moduleName, String("Float"), name),
                           f->GetValue(UIThread));
        }
    }
}

// No ParamChangeScope is opened here, so this function does not batch its sets.
void LoadElementConfigParams(const String& moduleName, Element& element, const ConfigFileImpl& store)
{
    for (const auto& [name, param] : element.GetParams()) {
        if (detail::StorageKindOf(param) != ParamStorageKind::Config)
            continue;
        if (const ElementParam<bool>* b = param.AsBool()) {
            const bool value =
                store.GetBool(MakeElementConfigParamKey(moduleName, String("Bool"), name), b->GetDefault());
            // SetValue works through a pointer to const, so const on the parameter does not mean
            // read-only.
            b->SetValue(UIThread, value, kStoreSource);
        } else if (const ElementParamEnum* e = param.AsEnum()) {
            // Cast directly, a stored -1 would become 4294967295, above the enumeration instead of
            // below it.
            const std::int32_t value =
                store.GetInt(MakeElementConfigParamKey(moduleName, String("Enum"), name),
                             static_cast<std::int32_t>(e->GetDefault()));
            // A negative index is below every enumeration; the parameter clamps from 0 up.
            e->SetValue(UIThread, value < 0 ? 0u : static_cast<unsigned>(value), kStoreSource);
        } else if (const ElementParam<float>* f = param.AsFloat()) {
            const float value =
                store.GetFloat(MakeElementConfigParamKey(moduleName, String("Float"), name), f->GetDefault());
            // The default passes through the same test, so a missing value with a non-finite
            // default also sets nothing.
            if (std::isfinite(value))
                f->SetValue(UIThread, value, kStoreSource);
        }
    }
}

} // namespace DSP
