#pragma once

#include "dsp/element/DSPCommand.h"
#include "dsp/eq/EqualizerFIR.h"
#include "dsp/eq/FIRMatchingCurve.h"

#include <boost/function.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The commands that carry FIR equalizer changes from the UI thread to the processing side. Each
// is built on the UI thread with the response (and matching curve) already designed there;
// Execute assigns values and swaps storage on the processing side without allocating or freeing;
// what the processing side gives up travels back inside the command and is freed with it on the
// UI thread. Parameters a command carries stay marked in flight from construction until it has
// run, also when its response is empty, or until it is destroyed unrun (unless the element is
// gone, whose counts go with it).
namespace DSP::Shared::EqualizerFIR {

class SetGlobalParamsCommand final : public DSPCommand {
public:
    SetGlobalParamsCommand(EqualizerFIR* element, const GlobalParamUpdate& update);
    ~SetGlobalParamsCommand() override;

    bool Execute() override;

    const GlobalParamUpdate& GetUpdate() const { return m_update; }
    const std::vector<float>& GetResponse() const { return m_response; }
    const MatchingState& GetMatchingState() const { return *m_matchingState; }

private:
    EqualizerFIR* m_element;
    std::weak_ptr<void> m_elementAlive;
    GlobalParamUpdate m_update;
    std::vector<float> m_response;
    std::unique_ptr<MatchingState> m_matchingState;
    bool m_executed = false;
};

class SetBandParamsCommand final : public DSPCommand {
public:
    SetBandParamsCommand(EqualizerFIR* element, std::uint32_t band, const BandParamUpdate& update);
    ~SetBandParamsCommand() override;

    bool Execute() override;

    std::uint32_t GetBand() const { return m_band; }
    const BandParamUpdate& GetUpdate() const { return m_update; }
    const std::vector<float>& GetResponse() const { return m_response; }

private:
    EqualizerFIR* m_element;
    std::weak_ptr<void> m_elementAlive;
    std::uint32_t m_band;
    BandParamUpdate m_update;
    std::vector<float> m_response;
    bool m_executed = false;
};

// Takes new spectra to the processing side after the UI thread designed their curve and response.
// design runs once in the constructor, install once in Execute; an empty one throws
// boost::bad_function_call (from the constructor nothing is posted).
class SetMatchingCommand final : public DSPCommand {
public:
    using Design = boost::function<void(EqualizerFIR*, std::vector<float>&, const MatchingInput&, bool)>;
    using Install =
        boost::function<void(EqualizerFIR*, const std::vector<float>&, MatchingInput*, MatchingState*)>;

    SetMatchingCommand(EqualizerFIR* element, MatchingInput&& input, const Design& design,
                       const Install& install);
    ~SetMatchingCommand() override;

    bool Execute() override;

    // After Execute: the element's previous processing-side spectra and curve.
    const MatchingInput& GetInput() const { return *m_input; }
    const MatchingState& GetState() const { return *m_state; }
    const std::vector<float>& GetResponse() const { return m_response; }

private:
    EqualizerFIR* m_element;
    std::unique_ptr<MatchingInput> m_input;
    std::unique_ptr<MatchingState> m_state;
    std::vector<float> m_response;
    Design m_design;
    Install m_install;
};

// The standing courier of spectra that arrived on the processing side: Execute swaps them out of
// the element's record (into lists reserved to the capacity, so the record keeps room for the
// next ones), ExecuteUI hands them to deliver on the UI thread. It never ends by itself.
class SetMatchingSpectrumCommand final : public DSPCommand {
public:
    using Ready = boost::function<bool(EqualizerFIR*)>;
    using Take = boost::function<MatchingInputDB&(EqualizerFIR*)>;
    using Deliver = boost::function<void(EqualizerFIR*, const std::vector<float>&, const std::vector<float>&,
                                         const std::vector<float>&, const std::vector<float>&, FrequencyRange)>;

    SetMatchingSpectrumCommand(EqualizerFIR* element, std::uint32_t capacity, Ready ready, Take take,
                               Deliver deliver);
    ~SetMatchingSpectrumCommand() override;

    bool Execute() override;
    bool ExecuteUI() override;

    bool HasData() const { return m_hasData.load(std::memory_order_relaxed); }

private:
    EqualizerFIR* m_element;
    std::atomic<bool> m_hasData{false};
    Ready m_ready;
    Take m_take;
    Deliver m_deliver;
    std::vector<float> m_referenceFrequencies;
    std::vector<float> m_referenceLevels;
    std::vector<float> m_measuredFrequencies;
    std::vector<float> m_measuredLevels;
    FrequencyRange m_range;
};

} // namespace DSP::Shared::EqualizerFIR
