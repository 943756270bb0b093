#pragma once

#include "dsp/element/DSPCommand.h"
#include "dsp/eq/EqualizerIIRChanges.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Shared::EqualizerIIR {

class EqualizerIIR;

// Carries a change of the global percentages with the designs of every band, made on the UI
// thread while the command is built. Built and destroyed on the UI thread; Execute on the
// processing side (no allocation: the command owns its lists). The parameters it carries stay
// marked in flight from construction until it has run, or until it is destroyed unrun.
class SetGlobalParamsCommand final : public DSPCommand {
public:
    SetGlobalParamsCommand(EqualizerIIR* element, const GlobalParams& change);
    ~SetGlobalParamsCommand() override;

    bool Execute() override;

    const GlobalParams& GetChange() const { return m_change; }
    const std::vector<std::vector<double>>& GetDesigns() const { return m_designs; }
    const std::vector<BandDesignParams>& GetDesignInputs() const { return m_inputs; }

private:
    EqualizerIIR* m_element;
    std::weak_ptr<void> m_elementAlive;
    GlobalParams m_change;
    std::vector<std::vector<double>> m_designs;
    std::vector<BandDesignParams> m_inputs;
    std::vector<PreparedDesign> m_prepared;
    bool m_executed = false;
};

// Carries a change of one band's fields with the band's design. Threads as above.
class SetBandParamsCommand final : public DSPCommand {
public:
    SetBandParamsCommand(EqualizerIIR* element, std::uint32_t band, const BandParams& change);
    ~SetBandParamsCommand() override;

    bool Execute() override;

    std::uint32_t GetBand() const { return m_band; }
    const BandParams& GetChange() const { return m_change; }
    const std::vector<double>& GetDesign() const { return m_design; }
    const BandDesignParams& GetDesignInputs() const { return m_inputs; }

private:
    EqualizerIIR* m_element;
    std::weak_ptr<void> m_elementAlive;
    std::uint32_t m_band;
    BandParams m_change;
    BandDesignParams m_inputs;
    std::vector<double> m_design;
    bool m_executed = false;
};

} // namespace DSP::Shared::EqualizerIIR
