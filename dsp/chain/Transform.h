#pragma once

#include "dsp/chain/TransformBase.h"

#include <array>
#include <memory>

// The product's transform: owns the plug-in's full module set and runs its eleven modules on every
// sub-block in a fixed order (the recorder of the host's input first, the equalizer, the meters of
// the equalized signal, then the two audition stages and the output gain). Everything else is the
// studio base's. Threads as TransformBase.
namespace DSP {

class Transform : public StudioTransformBase {
public:
    static constexpr std::size_t kNumModules = 11;
    // Processing order by module name.
    static const std::array<const char*, kNumModules>& ProcessingOrder();

    // Builds the full set on the plug-in's element host and applies the plug-in's current
    // configuration; fixes the ONNX runtime's location from the "InstallPath" setting.
    explicit Transform(TransformOwner* plugin);
    ~Transform() override;

    DSPSet* GetDSPSet() override { return m_set.get(); }
    bool IsElementCountedForLatency(std::uint32_t, const XqCore::Private::String&) override { return true; }

    bool QueryActiveAtSetup() const override { return false; }
    void ReservedOperation() override {}
    // Processing thread: every module in order on the same buffers, in place; no allocation.
    void ProcessModules(std::uint32_t frames, float** channels) override;
    std::unique_ptr<TransformAuxiliaryProcessor> CreateAuxiliaryProcessor() override { return nullptr; }
    std::unique_ptr<TransformPresetHandler> CreatePresetHandler() override { return nullptr; }

    void Setup(float samplingRate, ChannelConfig config) override;

protected:
    // One module's turn; a probe may look at what each module is given.
    virtual void ProcessModule(Element& module, std::uint32_t frames, float** channels)
    {
        module.ProcessInPlace(frames, channels);
    }

private:
    void RefreshOrder();

    std::unique_ptr<DSPSet> m_set;
    // The set's modules in processing order, taken from its slots at every configuration.
    std::array<Element*, kNumModules> m_order{};
};

} // namespace DSP
