/*
 * Describes the element's parameters as a table: the bypass, then nine records for each band. Most
 * records are bound to an engine parameter and need no code of their own when a value changes.
 * Shape instead calls a handler, since its numbering differs from the engine's, and Visible has
 * neither binding nor handler. The table is built on first request, and each caller gets a copy.
 */
#include "dsp/eq/EQElement.h"

#include <mutex>
#include <optional>

namespace PlumblineDSP {

namespace {

namespace Reg = DSP::ElementParamRegistrationData;
using XqCore::Private::String;

// Fills the fields that every record has; range, labels, bindings and handler are left for the
// caller to add.
template <class T>
Reg::Param<EQElement, T> Record(String id, T def, std::uint32_t valueKind, String units = {})
{
    Reg::Param<EQElement, T> p;
    p.id = std::move(id);
    p.defaultValue = def;
    p.paramSpec.typeCode = valueKind;
    p.paramSpec.units = std::move(units);
    return p;
}

// Forwards every value to the engine's parameter of that name (bands counted from 1 there).
template <class T> void ForwardTo(Reg::Param<EQElement, T>& p, const char* engineName, std::uint32_t band)
{
    Reg::Binding<EQElement, T> binding;
    // The table serves every element of the class, so the binding stores a function that finds the
    // engine of a given element, not a pointer to one engine.
    binding.target = [](EQElement* e) { return e->GetEngineDispatcher(); };
    binding.param = String(engineName).Arg(band + 1);
    p.bindings.push_back(std::move(binding));
}

} // namespace

Reg::ParamRegistrations<EQElement> EQElement::BuildParamTable()
{
    Reg::ParamRegistrations<EQElement> table;
    table.reserve(EQElement::kNumParams);
    auto bypass = Record<bool>("Bypass", false, 0);
    Reg::Binding<EQElement, bool> toEngineBypass;
    toEngineBypass.target = [](EQElement* e) { return e->GetEngineDispatcher(); };
    // The bypass is bound by the engine's parameter index, not by name as the band parameters are.
    toEngineBypass.param = std::uint32_t{0};
    bypass.bindings.push_back(std::move(toEngineBypass));
    table.emplace_back(std::move(bypass));

    using Kind = EQBandParamKind;
    auto id = [](Kind kind, std::uint32_t b) { return MakeParamID(static_cast<std::uint32_t>(kind), b); };
    for (std::uint32_t b = 0; b < EQElement::kNumBands; ++b) {
        // The records must be added in the order of EQBandParamKind, because ParamIndex computes
        // positions from it: Gain (2) of band 2 is 2 + 9 * 2 + 1 = 21.
        auto enable = Record<bool>(id(Kind::Enable, b), false, 23);
        ForwardTo(enable, "Band %1 Enable", b);
        table.emplace_back(std::move(enable));

        auto frequency = Record<float>(id(Kind::Frequency, b), EQElement::DefaultFrequency(b), 16, "Hz");
        frequency.range = {20.0f, 20000.0f};
        ForwardTo(frequency, "Band %1 Frequency", b);
        table.emplace_back(std::move(frequency));

        auto gain = Record<float>(id(Kind::Gain, b), 0.0f, 17, "dB");
        gain.range = {-30.0f, 15.0f};
        ForwardTo(gain, "Band %1 Gain", b);
        table.emplace_back(std::move(gain));

        auto q = Record<float>(id(Kind::Q, b), 0.707f, 22);
        q.range = {0.2f, 12.0f};
        ForwardTo(q, "Band %1 Q", b);
        table.emplace_back(std::move(q));

        auto shape = Record<unsigned int>(id(Kind::Shape, b), 0u, 13);
        shape.range = {0u, kEQElementShapeCount - 1};
        shape.labels = kEQElementShapeLabels;
        // The band is captured by value, as the handler outlives the loop variable.
        shape.onProcessing = [b](EQElement* e, unsigned int v) { e->OnShapeChanged(b, v); };
        table.emplace_back(std::move(shape));

        // Without a binding this value stays in the element and never reaches the engine.
        table.emplace_back(Record<bool>(id(Kind::Visible, b), false, 23));

        auto threshold = Record<float>(id(Kind::Threshold, b), -50.0f, 12, "dB");
        threshold.range = {-80.0f, 0.0f};
        ForwardTo(threshold, "Band %1 Threshold", b);
        table.emplace_back(std::move(threshold));

        auto isStatic = Record<bool>(id(Kind::IsStatic, b), true, 23);
        ForwardTo(isStatic, "Band %1 is static (dynamics off)", b);
        table.emplace_back(std::move(isStatic));

        auto mode = Record<unsigned int>(id(Kind::DynamicsMode, b), 0u, 13);
        mode.range = {0u, 1u};
        mode.labels = kEQDynamicsModeLabels;
        ForwardTo(mode, "Band %1 Dynamics Mode (Compression/Expansion)", b);
        table.emplace_back(std::move(mode));
    }
    return table;
}

// The lock makes concurrent first calls build the table once. The returned copy is made before the
// guard releases it, and callers may alter their copy without touching the shared table.
Reg::ParamRegistrations<EQElement> EQElement::getParamRegistrationData()
{
    static std::mutex lock;
    static std::optional<Reg::ParamRegistrations<EQElement>> table;
    std::lock_guard<std::mutex> guard(lock);
    if (!table) {
        table = BuildParamTable();
    }
    return *table;
}

} // namespace PlumblineDSP
