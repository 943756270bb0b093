#pragma once

#include "controller/Signal.h"
#include "controller/ValueRange.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/eq/FIRMatchingCurve.h"
#include "dsp/eq/FIRResponseDesign.h"
#include "dsp/eq/MultibandParamMapper.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Fir;

namespace DSP {
class PartConvNoLock;
class ProcessingMemoryPool;
} // namespace DSP

namespace DSP::Shared::EqualizerFIR {

// The display design engine first, the processing design engine second; elements given the
// same set share them (each engine is used from its own thread only).
struct FirSet {
    std::shared_ptr<Fir> display;
    std::shared_ptr<Fir> processing;
};

struct Options {
    std::uint32_t bandCount = 8;
    value_range<float> qRange{0.2f, 12.0f};
    value_range<float> gainRange{-30.0f, 15.0f};
    value_range<float> frequencyRange{20.0f, 20000.0f};
    // The design grid is this many times longer than the FFT length.
    std::uint32_t designMultiplier = 1;
};

// A change of global parameters; only the fields whose flag is set are present.
struct GlobalParams {
    float boostFlattenGain = 100.0f;
    bool hasBoostFlattenGain = false;
    float narrowWidenQ = 100.0f;
    bool hasNarrowWidenQ = false;
    float amountPercent = 100.0f;
    bool hasAmountPercent = false;
    float matchingAmount = 10.0f;
    bool hasMatchingAmount = false;
    float smoothingAmount = 0.5f;
    bool hasSmoothingAmount = false;
    std::uint32_t phaseMode = 1;
    bool hasPhaseMode = false;
    std::uint32_t resolution = 2;
    bool hasResolution = false;
    std::uint32_t bufferSize = 3;
    bool hasBufferSize = false;
    std::uint32_t amountConfig = 0;
    bool hasAmountConfig = false;
    bool bypass = true;
    bool hasBypass = false;
    bool matching = false;
    bool hasMatching = false;

    GlobalParams& SetBoostFlattenGain(float v) { boostFlattenGain = v; hasBoostFlattenGain = true; return *this; }
    GlobalParams& SetNarrowWidenQ(float v) { narrowWidenQ = v; hasNarrowWidenQ = true; return *this; }
    GlobalParams& SetAmountPercent(float v) { amountPercent = v; hasAmountPercent = true; return *this; }
    GlobalParams& SetMatchingAmount(float v) { matchingAmount = v; hasMatchingAmount = true; return *this; }
    GlobalParams& SetSmoothingAmount(float v) { smoothingAmount = v; hasSmoothingAmount = true; return *this; }
    GlobalParams& SetPhaseMode(std::uint32_t v) { phaseMode = v; hasPhaseMode = true; return *this; }
    GlobalParams& SetResolution(std::uint32_t v) { resolution = v; hasResolution = true; return *this; }
    GlobalParams& SetBufferSize(std::uint32_t v) { bufferSize = v; hasBufferSize = true; return *this; }
    GlobalParams& SetAmountConfig(std::uint32_t v) { amountConfig = v; hasAmountConfig = true; return *this; }
    GlobalParams& SetBypass(bool v) { bypass = v; hasBypass = true; return *this; }
    GlobalParams& SetMatching(bool v) { matching = v; hasMatching = true; return *this; }
    // Whether the change touches the matching curve / the latency.
    bool TouchesMatching() const { return hasMatching || hasMatchingAmount || hasSmoothingAmount; }
    bool TouchesLatency() const { return hasPhaseMode || hasResolution || hasBufferSize || hasBypass || hasMatching; }
};
using GlobalParamUpdate = GlobalParams;

// A change of one band's parameters; only the fields whose flag is set are present.
struct BandParams {
    std::uint32_t shape = 0;
    bool hasShape = false;
    float frequency = 1000.0f;
    bool hasFrequency = false;
    float gain = 0.0f;
    bool hasGain = false;
    float q = 0.707f;
    bool hasQ = false;
    float phase = 0.0f;
    bool hasPhase = false;
    bool enabled = false;
    bool hasEnabled = false;

    BandParams& SetShape(std::uint32_t v) { shape = v; hasShape = true; return *this; }
    BandParams& SetFrequency(float v) { frequency = v; hasFrequency = true; return *this; }
    BandParams& SetGain(float v) { gain = v; hasGain = true; return *this; }
    BandParams& SetQ(float v) { q = v; hasQ = true; return *this; }
    BandParams& SetPhase(float v) { phase = v; hasPhase = true; return *this; }
    BandParams& SetEnabled(bool v) { enabled = v; hasEnabled = true; return *this; }
};
using BandParamUpdate = BandParams;

// The element-side storage of one band (atomics: the UI side reads them through the poll) and
// its two display responses (UI thread). A copy copies the six settings, not the lists.
struct BandState {
    std::atomic<bool> enabled{false};
    std::atomic<std::uint32_t> shape{0};
    std::atomic<float> frequency{1000.0f};
    std::atomic<float> gain{0.0f};
    std::atomic<float> q{0.707f};
    std::atomic<float> phase{0.0f};
    std::vector<float> displayWithAmount;
    std::vector<float> displayWithoutAmount;

    BandState() = default;
    BandState(bool enabled_, std::uint32_t shape_, float frequency_, float gain_, float q_, float phase_)
        : enabled(enabled_), shape(shape_), frequency(frequency_), gain(gain_), q(q_), phase(phase_)
    {
    }
    BandState(const BandState& other) { *this = other; }
    BandState& operator=(const BandState& other)
    {
        enabled.store(other.enabled.load(std::memory_order_relaxed), std::memory_order_relaxed);
        shape.store(other.shape.load(std::memory_order_relaxed), std::memory_order_relaxed);
        frequency.store(other.frequency.load(std::memory_order_relaxed), std::memory_order_relaxed);
        gain.store(other.gain.load(std::memory_order_relaxed), std::memory_order_relaxed);
        q.store(other.q.load(std::memory_order_relaxed), std::memory_order_relaxed);
        phase.store(other.phase.load(std::memory_order_relaxed), std::memory_order_relaxed);
        return *this;
    }
};

// The global parameters as one side of the dispatcher sees them.
struct GlobalSettings {
    float boostFlattenGain = 100.0f;
    float narrowWidenQ = 100.0f;
    float amountPercent = 100.0f;
    std::uint32_t phaseMode = 1;
    std::uint32_t resolution = 2;
    std::uint32_t bufferSize = 3;
    std::uint32_t amountConfig = 0;
    bool bypass = true;
    bool matching = false;
};

class SetGlobalParamsCommand;
class SetBandParamsCommand;
class SetMatchingCommand;
class SetMatchingSpectrumCommand;

// The FIR (linear-, minimum- or mixed-phase) equalizer with an optional matching curve: B bands
// of 25 shapes designed in the frequency domain (FIRResponseDesign.h) into one impulse response
// that every channel runs by partitioned FFT convolution, on fixed blocks of the "Buffer Size".
// Latency: N/2 - 1 of a linear or mixed design plus the block size - 1 (0 while bypassed).
//
// UI-side changes travel as the commands declared above, which carry responses designed on the
// UI thread: SetGlobalParamsCommand (element, GlobalParams), SetBandParamsCommand (element, band,
// BandParams), SetMatchingCommand (element, MatchingSpectra&&, design, install) and the standing
// SetMatchingSpectrumCommand (element, capacity, ready, take, deliver). Element-side changes
// (presets, state, the dispatcher's own delivery) redesign on the audio thread with the
// processing engine, without allocating.
//
// Threads:
// - construction, destruction: the creating thread, before processing; allocate.
// - UI-side handlers, Prepare*Change, Mark*InFlight, RefreshDisplayResponses,
//   RecomputeDisplayMatchingCurve, DesignResponse(1, ...), DesignMatching, OnMatchingSpectrum,
//   SetMatching, UpdateParams (after a poll), OnEndParamChanges, accessors of display lists:
//   UI thread; may allocate.
// - ProcessInPlaceInternal, ResetInternal, Apply*Change, Clear*InFlight, UpdateFilters,
//   LoadImpulseResponse, RecomputeMatchingCurve, InstallMatching, SwapMatchingCurve,
//   DeliverMatchingSpectra, IsMatchingSpectrumReady, TakeMatchingSpectrum, element-side
//   handlers: processing side (audio thread, or another thread under the processing lock); no
//   allocation, no lock (UpdateLatency takes the recursive processing lock the audio thread
//   already holds). Spectra longer than the largest FFT length make DeliverMatchingSpectra grow.
class EqualizerFIR : public ElementDispatcher, public MultibandParamMapper {
public:
    enum ParamKind : std::uint32_t {
        kBypass = 0,
        kBoostFlattenGain = 1,
        kNarrowWidenQ = 2,
        kPhaseMode = 3,
        kResolution = 4,
        kBufferSize = 5,
        kAmountConfig = 6,
        kAmountPercent = 7,
        kMatching = 8,
        kMatchingAmount = 9,
        kSmoothingAmount = 10,
        kFrequency = 11,
        kGain = 12,
        kQ = 13,
        kPhase = 14,
        kEnable = 15,
        kShape = 16,
    };
    static constexpr std::uint32_t kNumGlobalParams = 11;
    static constexpr std::uint32_t kNumParamsPerBand = 6;
    static constexpr std::uint32_t kFirstBandKind = 11;
    // The convolvers' longest response; longer designs (3 Hz above 192 kHz) are made at this length.
    static constexpr std::uint32_t kMaxResponseLength = 65536;
    static constexpr std::uint32_t kMaxPartitionSize = 8192;

    // Marks the element initialised at its end.
    EqualizerFIR(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t bandCount,
                 const FirSet* firSet = nullptr);
    // Leaves the initialised mark to the creator (or the parent element).
    EqualizerFIR(ElementHost* host, float samplingRate, ChannelConfig config, const FirSet* firSet,
                 const ::DSP::Shared::EqualizerFIR::Options& options);
    ~EqualizerFIR() override;

    // which: 0 element side, 1 UI side.
    bool IsActive(ElementThreadID which) const override;
    // Runs the pending first-block task after the commands of the call, before any block is cut.
    void ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels) override;

    std::uint32_t GetBandCount() const { return m_bandCount; }
    value_range<float> GetQRange() const { return m_qRange; }
    value_range<float> GetGainRange() const { return m_gainRange; }
    value_range<float> GetFrequencyRange() const { return m_frequencyRange; }
    std::uint32_t GetDesignMultiplier() const { return m_designMultiplier; }
    // The FFT length of a resolution value at this element's rate (capped at kMaxResponseLength).
    std::uint32_t GetFFTLength(std::uint32_t resolution) const;
    // 128 x 2^value frames.
    static std::uint32_t PartitionSizeOf(std::uint32_t bufferSize);

    // Processing side
    void UpdateFilters(bool keepState);
    void LoadImpulseResponse(const std::vector<float>& response, bool keepState);
    void UpdateLatency();
    void RecomputeMatchingCurve();
    void ApplyGlobalChange(const GlobalParams& change);
    void ApplyBandChange(std::uint32_t band, const BandParams& change, const std::vector<float>& response);
    void SwapMatchingCurve(MatchingCurve& curve);
    // The audio-side step of SetMatchingCommand: takes the spectra and the curve (the caller's
    // records receive the previous ones); without a curve it is computed here. Then loads the response.
    void InstallMatching(const std::vector<float>& response, MatchingSpectra* spectra, MatchingCurve* curve);
    // New spectra from the audio thread (levels in dB); the caller's lists receive the previous ones.
    void DeliverMatchingSpectra(std::vector<float>& referenceFrequencies, std::vector<float>& referenceLevels,
                                std::vector<float>& measuredFrequencies, std::vector<float>& measuredLevels,
                                FrequencyRange range);
    bool IsMatchingSpectrumReady() const { return m_newSpectra.load(std::memory_order_acquire); }
    MatchingInputDB& TakeMatchingSpectrum();
    void ClearGlobalChangeInFlight(const GlobalParams& change);
    void ClearBandChangeInFlight(std::uint32_t band, const BandParams& change);

    // UI side
    void RecomputeDisplayMatchingCurve();
    void RefreshDisplayResponses();
    void SetDisplayResponsesEnabled(bool enabled);
    void PrepareGlobalChange(const GlobalParams& change);
    const std::vector<float>& PrepareBandChange(std::uint32_t band, const BandParams& change);
    void MarkGlobalChangeInFlight(const GlobalParams& change);
    void MarkBandChangeInFlight(std::uint32_t band, const BandParams& change);
    // Posts a SetMatchingCommand with the spectra (levels in dB).
    void SetMatching(const std::vector<float>& referenceFrequencies, const std::vector<float>& referenceLevels,
                     const std::vector<float>& measuredFrequencies, const std::vector<float>& measuredLevels,
                     FrequencyRange range);
    // The UI-side step of SetMatchingCommand: installs the spectra as the display spectra,
    // recomputes the display curve, designs the response without amount (withoutAmount true; the
    // response with amount otherwise) into response, emits the response-changed signal and keeps
    // a copy as that display response.
    void DesignMatching(std::vector<float>& response, const MatchingSpectra& spectra, bool withoutAmount = true);
    // Delivered spectra reaching the UI thread (levels in dB).
    void OnMatchingSpectrum(const std::vector<float>& referenceFrequencies, const std::vector<float>& referenceLevels,
                            const std::vector<float>& measuredFrequencies, const std::vector<float>& measuredLevels,
                            FrequencyRange range);
    // side 1: display engine and UI-side copies; 0: processing engine and element-side values.
    void DesignResponse(std::uint32_t side, std::vector<float>& out, bool withAmount);
    // Posts a global / band command built from the change (the UI-side handlers' road).
    void PostGlobalChange(const GlobalParams& change);
    void PostBandChange(std::uint32_t band, const BandParams& change);

    // Drops non-finite fields and limits the rest to their parameters' ranges (outside input).
    GlobalParams SanitiseGlobalChange(GlobalParams change) const;
    BandParams SanitiseBandChange(std::uint32_t band, BandParams change) const;

    // Queries
    GlobalSettings GetGlobalParams(std::uint32_t side) const;
    BandState GetBandParams(std::uint32_t side, std::uint32_t band) const;
    bool IsBandNeutral(std::uint32_t side, std::uint32_t band) const;
    bool HasChangesInFlight(std::uint32_t index) const { return IsParamHeld(index); }
    const std::vector<float>& GetDisplayResponseWithoutAmount() const { return m_displayResponseWithoutAmount; }
    const std::vector<float>& GetDisplayResponseWithAmount() const { return m_displayResponseWithAmount; }
    const std::vector<float>& GetBandDisplayResponse(std::uint32_t band) const;
    const std::vector<float>& GetBandDisplayResponseWithoutAmount(std::uint32_t band) const;
    const MatchingCurve& GetDisplayMatchingCurve() const { return m_displayCurve; }
    const MatchingSpectra& GetDisplayMatchingSpectra() const { return m_displaySpectra; }
    // Processing side (tests read them while nothing processes).
    const std::vector<float>& GetProcessingResponse() const { return m_processingResponse; }
    const MatchingCurve& GetProcessingMatchingCurve() const { return m_processingCurve; }
    const MatchingSpectra& GetProcessingMatchingSpectra() const { return m_processingSpectra; }
    std::uint32_t GetLoadedResponseLength() const { return m_loadedLength; }
    Signal<>& ResponseChangedSignal() { return m_responseChanged; }
    // Lives as long as the element; commands watch it to learn whether the element still exists.
    std::weak_ptr<void> GetLifetimeToken() const { return m_lifetime; }
    std::uint32_t GetLatencyOn(std::uint32_t side) const;

    // The same operations under the names the commands use
    void RebuildResponse(bool keepState) { UpdateFilters(keepState); }
    void ApplyResponse(const std::vector<float>& response, bool keepState) { LoadImpulseResponse(response, keepState); }
    void UpdateMatching() { RecomputeMatchingCurve(); }
    void ComputeMatchingState() { RecomputeDisplayMatchingCurve(); }
    void UpdatePreviewResponses() { RefreshDisplayResponses(); }
    void SetPreviewResponsesEnabled(bool enabled) { SetDisplayResponsesEnabled(enabled); }
    void SwapMatchingState(MatchingState& state) { SwapMatchingCurve(state); }
    void BeginGlobalParamChange(const GlobalParams& change) { MarkGlobalChangeInFlight(change); }
    void EndGlobalParamChange(const GlobalParams& change) { ClearGlobalChangeInFlight(change); }
    void BeginBandParamChange(std::uint32_t band, const BandParams& change) { MarkBandChangeInFlight(band, change); }
    void EndBandParamChange(std::uint32_t band, const BandParams& change) { ClearBandChangeInFlight(band, change); }
    void SetMatchingSpectra(std::vector<float>& referenceFrequencies, std::vector<float>& referenceLevels,
                            std::vector<float>& measuredFrequencies, std::vector<float>& measuredLevels,
                            FrequencyRange range)
    {
        DeliverMatchingSpectra(referenceFrequencies, referenceLevels, measuredFrequencies, measuredLevels, range);
    }
    const std::vector<float>& GetUIResponse() const { return m_displayResponseWithAmount; }
    const std::vector<float>& GetAlternatePreviewResponse() const { return m_displayResponseWithoutAmount; }
    const MatchingState& GetUIMatchingState() const { return m_displayCurve; }

protected:
    std::uint32_t GetLatencyInternal(ElementThreadID side) const override;
    std::uint32_t GetMaxLatencyInternal() const override;
    void ResetInternal() override;
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    std::uint32_t GetMemoryRequirement() const override;
    // After each poll of the parameters.
    void UpdateParams(bool anyChanged) override;
    // When a batch of parameter changes ends.
    void OnEndParamChanges() override;

private:
    EqualizerFIR(ElementHost* host, float samplingRate, ChannelConfig config, const FirSet* firSet,
                 const ::DSP::Shared::EqualizerFIR::Options& options, const ElementOptions& elementOptions);
    void init(const FirSet* firSet);
    void RegisterParameters();
    bool IsLive() const { return IsThreadGuardedInTree(); }
    // Element-side handlers act only on a live element (registration applies every value once first).
    bool CanHandle() const { return m_initDone && IsLive(); }
    void RunPendingTask();
    void PrepareCarriedResponse();
    void ResetConvolvers();
    bool IsSuspended() const { return GetParamChangeCount() != 0; }
    DesignBands ReadDesignBands(std::uint32_t side) const;
    DesignParams MakeDesignParams(std::uint32_t side, bool withAmount);
    // A side curve made for another FFT length is made again for the current one.
    void RefreshStaleCurve(std::uint32_t side);
    template <class Command, class... Args> void Post(Args&&... args);
    // Calls visit(present, parameter, value, element-side record) for each field of the change.
    template <class Visit> void ForEachGlobalField(const GlobalParams& change, Visit&& visit);
    // The same for a band change and the band's element-side record.
    template <class Visit> static void ForEachBandField(const BandParams& change, BandState& band, Visit&& visit);

    std::uint32_t m_bandCount;
    value_range<float> m_qRange;
    value_range<float> m_gainRange;
    value_range<float> m_frequencyRange;
    std::uint32_t m_designMultiplier;
    // Run and cleared at the start of the next block.
    std::function<void()> m_pendingTask;
    bool m_initDone = false;

    std::atomic<float> m_boostFlattenGain{100.0f};
    std::atomic<float> m_narrowWidenQ{100.0f};
    std::atomic<float> m_amountPercent{100.0f};
    std::atomic<unsigned int> m_phaseMode{1};
    std::atomic<unsigned int> m_resolution{2};
    std::atomic<unsigned int> m_bufferSize{3};
    std::atomic<unsigned int> m_amountConfig{0};
    std::atomic<bool> m_bypass{true};
    std::atomic<bool> m_matching{false};
    std::atomic<float> m_matchingAmount{10.0f};
    std::atomic<float> m_smoothingAmount{0.5f};

    std::unique_ptr<BandState[]> m_bandStates;
    std::shared_ptr<Fir> m_displayEngine;
    std::shared_ptr<Fir> m_processingEngine;
    // Scratch of the processing engine, apart from the host's block scratch.
    std::shared_ptr<ProcessingMemoryPool> m_processingPool;
    DesignWork m_displayWork;
    DesignWork m_processingWork;
    std::vector<float> m_displayResponseWithAmount;
    std::vector<float> m_displayResponseWithoutAmount;
    std::vector<float> m_processingResponse;
    std::vector<std::unique_ptr<PartConvNoLock>> m_convolvers;
    std::uint32_t m_loadedLength = 0;

    MatchingSpectra m_displaySpectra;
    MatchingSpectra m_processingSpectra;
    MatchingCurve m_displayCurve;
    MatchingCurve m_processingCurve;
    MatchingInputDB m_outgoing;
    std::atomic<bool> m_newSpectra{false};
    bool m_displayResponsesEnabled = true;
    Signal<> m_responseChanged;
    std::shared_ptr<int> m_lifetime;
};

} // namespace DSP::Shared::EqualizerFIR
