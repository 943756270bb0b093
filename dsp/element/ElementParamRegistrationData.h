/*
 * Lets a module describe its parameters as a static list and turns that list into registrations
 * and bindings. RegisterParams walks the list in order; for each entry it ties the two callbacks
 * to the module, picks where the value lives, adds the parameter, sets its spec and then connects
 * it to the target elements. Since the position is the index, inserting or reordering entries
 * shifts the indices of those that follow.
 */
#pragma once

#include "dsp/element/ElementDispatcher.h"

#include <atomic>
#include <functional>
#include <variant>
#include <vector>

namespace DSP::ElementParamRegistrationData {

// One binding declared with a parameter: the target element (from the module), the target
// parameter by index or ID, and an optional translation of the value.
template <class Module, class T> struct Binding {
    // May be empty or return null; that binding is then skipped without an error.
    std::function<ElementDispatcher*(Module*)> target;
    std::variant<std::uint32_t, XqCore::Private::String> param;
    std::function<T(T)> translation;
};

// One parameter of a module's static list; its position in the list is its index. The value lives
// in a member, an atomic member, or (neither given) a slot the dispatcher allocates.
template <class Module, class T> struct Param {
    XqCore::Private::String id;
    T defaultValue{};
    // Passed on for float and unsigned int entries; a bool entry's range is not used. The labels
    // go only with unsigned int.
    value_range<T> range{};
    const char* const* labels = nullptr;
    // Tested before atomicMember, so it wins when both are set.
    T Module::*member = nullptr;
    std::atomic<T> Module::*atomicMember = nullptr;
    std::function<void(Module*, T)> onProcessing;
    std::function<void(Module*, T)> onUI;
    ParamSpec paramSpec;
    std::vector<Binding<Module, T>> bindings;
};

template <class Module>
using ParamRegistration =
    std::variant<Param<Module, float>, Param<Module, bool>, Param<Module, unsigned int>>;
template <class Module> using ParamRegistrations = std::vector<ParamRegistration<Module>>;

} // namespace DSP::ElementParamRegistrationData

namespace ElementDispatcher_registerParameters_detail {

// A module function bound to the module; empty stays empty.
template <class T, class Element>
std::function<void(T)> convertLambda(Element* element, std::function<void(Element*, T)> f)
{
    // Wrapping an empty function would give one that tests as set and throws
    // std::bad_function_call when called.
    if (!f)
        return {};
    // Captures the raw pointer, so the element must outlive the returned function.
    return [element, f = std::move(f)](T value) { f(element, value); };
}

} // namespace ElementDispatcher_registerParameters_detail

namespace DSP {

// Registers a module's static list in order (the constructor then ends with
// FinishParamRegistration). Construction thread; allocates.
template <class Module>
void RegisterParams(Module* module, const ElementParamRegistrationData::ParamRegistrations<Module>& list)
{
    using ElementDispatcher_registerParameters_detail::convertLambda;
    for (std::uint32_t index = 0; index < list.size(); ++index) {
        // T is float, bool or unsigned int depending on the entry, and the lambdas below choose
        // their calls by it at compile time. Their last branch takes whatever is neither float nor
        // bool, so a new value type needs its own branch in both.
        std::visit(
            [&](const auto& entry) {
                using T = std::decay_t<decltype(entry.defaultValue)>;
                auto dsp = convertLambda<T, Module>(module, entry.onProcessing);
                auto ui = convertLambda<T, Module>(module, entry.onUI);
                // Generic because the storage pointer differs: T* for a plain member,
                // std::atomic<T>* for an atomic one. It moves the callbacks out, so it must run
                // only once per entry.
                auto add = [&](auto* storage) {
                    if constexpr (std::is_same_v<T, float>)
                        return module->template AddParam<float>(index, entry.id, entry.range,
                                                                entry.defaultValue, storage, std::move(dsp),
                                                                std::move(ui));
                    else if constexpr (std::is_same_v<T, bool>)
                        return module->template AddParam<bool>(index, entry.id, entry.defaultValue, storage,
                                                               std::move(dsp), std::move(ui));
                    else
                        return module->template AddParam<unsigned int>(
                            index, entry.id, entry.range, entry.defaultValue, entry.labels, storage,
                            std::move(dsp), std::move(ui));
                };
                auto allocate = [&] {
                    if constexpr (std::is_same_v<T, float>)
                        return module->AllocateFloatStorage();
                    else if constexpr (std::is_same_v<T, bool>)
                        return module->AllocateBoolStorage();
                    else
                        return module->AllocateEnumStorage();
                };
                // Only one branch is evaluated, so the callbacks are moved once and a slot is
                // allocated only when neither member is given. The three add calls must yield a
                // common handle type for the conditional to compile.
                auto handle = entry.member         ? add(&(module->*entry.member))
                              : entry.atomicMember ? add(&(module->*entry.atomicMember))
                                                   : add(allocate());
                ParamSpec paramSpec;
                paramSpec.kind = entry.paramSpec.kind;
                paramSpec.units = entry.paramSpec.units;
                if (entry.paramSpec.displaySetting)
                    paramSpec.displaySetting = true;
                paramSpec.typeCode = entry.paramSpec.typeCode;
                handle.SetSpec(paramSpec);
                for (const auto& binding : entry.bindings) {
                    ElementDispatcher* target = binding.target ? binding.target(module) : nullptr;
                    if (!target)
                        continue;
                    // Alternative 0 is the index itself. An ID is looked up right here, so the
                    // target's parameters count as they stand at this moment, not as they may be
                    // later.
                    const std::uint32_t targetIndex =
                        binding.param.index() == 0 ? std::get<0>(binding.param)
                                                   : target->GetParamIndexForID(std::get<1>(binding.param));
                    if (binding.translation)
                        handle.BindWithTranslation(target, targetIndex, binding.translation);
                    else
                        handle.Bind(target, targetIndex);
                }
            },
            list[index]);
    }
}

} // namespace DSP
