#pragma once

#include "controller/ValueRange.h"
#include "dsp/blocks/FixedBlockAdapter.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/eq/BandFilter.h"
#include "dsp/eq/BandGainComputer.h"
#include "dsp/eq/DynamicEQDelegates.h"
#include "dsp/eq/LevelDetectorPair.h"
#include "dsp/eq/MultibandParamMapper.h"
#include "dsp/eq/RunningSumInt.h"
#include "dsp/fft/ElementHostPools.h"
#include "dsp/filters/TransitionFader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Fir;

namespace DSP::Shared::DynamicEQ {

class CrossfadeConvolver;
struct FIRDesignState;

// One dynamic band: its parameter storages, then its processing parts.
struct BandRecord {
    BandRecord(std::uint32_t channels, float sampleRate, bool detectorFlag, float gainLowDb,
               float gainHighDb);
    BandRecord(const BandRecord&) = default;

    std::uint32_t shape = 0;
    std::uint32_t levelMode = 0;
    std::uint32_t detectionSource = 0;
    std::uint32_t detectionBand = 0;
    std::uint32_t detectionMode = 0;
    float frequency = 0.0f;
    float gain = 0.0f;
    float staticGain = 0.0f;
    float q = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float threshold = 0.0f;
    float linkFactor = 0.0f;
    float softKnee = 0.0f;
    float autoAttackScale = 0.0f;
    float autoReleaseScale = 0.0f;
    float effectiveFrequency = 0.0f;
    bool linkThreshold = false;
    bool autoAttackRelease = false;
    bool enable = false;
    bool expansionMode = false;
    bool shapeOverridden = false;
    bool saturationEnable = false;
    float saturationAmount = 0.0f;
    float saturationAsymmetry = 0.0f;

    LevelDetectorPair detectors;
    BandGainComputer gainComputer;
    BandFilter filter;
    double learningSum = 0.0;
    std::uint64_t learningCount = 0;
    RunningSumInt activity;
    std::vector<float> gainDelay;
    std::uint32_t gainDelayPosition = 0;
    struct QSmoother {
        float target = 0.0f;
        float current = 0.0f;
        float coefficient = 1.0f;
        bool snap = true;
    } qSmoother;
};

// The dynamic equalizer: N bands whose gain follows a detected level (compression or expansion
// around a threshold), with static gain, detection from the band, another band or a side-chain,
// automatic times, threshold learning and a global Amount. Shape and filter-mode changes fade the
// output out, apply at the bottom and fade back in. The "FIR" filter mode (offered only when
// Options allow it) designs one linear-phase kernel per block of B frames from all bands and
// filters through a crossfading convolver; it adds a latency of B - 1 (fixed blocks) plus
// L/2 - 1 (the kernel's centre).
// Threads:
// - construction, destruction, setters of delegates/providers: UI thread while not processed.
// - parameter handlers, ProcessRegion, ProcessInPlaceInternal, ResetInternal,
//   SetExternalDetectionInput, ApplyPendingChanges: audio thread (or the UI thread under the
//   processing lock); no allocation (scratch from the host's pool), no lock.
// - GetLatency / GetMaxLatency / GetMemoryRequirement: any thread, read-only.
class DynamicEQ : public ElementDispatcher, public MultibandParamMapper {
public:
    enum ParamKind : std::uint32_t {
        kFilterMode = 0,
        kAmount = 1,
        kEnableLearning = 2,
        kRelativeThresholdUp = 3,
        kRelativeThresholdDown = 4,
        kFrequency = 5,
        kGain = 6,
        kStaticGain = 7,
        kQ = 8,
        kAttack = 9,
        kRelease = 10,
        kThreshold = 11,
        kLinkThreshold = 12,
        kLinkFactor = 13,
        kAutoAttackRelease = 14,
        kLevelMode = 15,
        kDetectionSource = 16,
        kDetectionBand = 17,
        kDetectionMode = 18,
        kExpansionMode = 19,
        kShape = 20,
        kShapeOverridden = 21,
        kSoftKnee = 22,
        kEnable = 23,
        kSaturationEnable = 24,
        kSaturationAmount = 25,
        kSaturationAsymmetry = 26,
        kAutoAttackScale = 27,
        kAutoReleaseScale = 28,
    };
    static constexpr std::uint32_t kNumGlobalParams = 5;
    static constexpr std::uint32_t kNumParamsPerBand = 24;

    struct Options {
        bool detectorFlag = false;
        bool skipIdleDetectionA = false;
        OverrideShapeDelegate* shapeDelegate = nullptr;
        bool skipIdleDetectionB = false;
        value_range<float> frequencyRange{20.0f, 20000.0f};
        value_range<float> gainRange{-30.0f, 15.0f};
        std::function<void(std::uint32_t, float)> learnedThresholdSink;
        std::optional<std::vector<value_range<float>>> qRanges;
        // Offer the "FIR" filter mode and build its convolver and kernel designer.
        bool firAvailable = false;
    };

    // Times in ms of a frequency, for bands with automatic attack/release.
    class AutoTimeProvider {
    public:
        virtual ~AutoTimeProvider() = default;
        virtual float GetAttackTime(float frequency) = 0;
        virtual float GetReleaseTime(float frequency) = 0;
    };

    DynamicEQ(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t bandCount,
              Options options);
    ~DynamicEQ() override;

    void ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels) override;
    void ApplyPendingChanges();

    void SetAppliedGainDelegate(AppliedGainDelegate* delegate);
    void SetDetectedLevelDelegate(DetectedLevelDelegate* delegate) { m_detectedLevel = delegate; }
    void SetEffectiveFrequencyDelegate(EffectiveFrequencyDelegate* delegate);
    void SetAutoTimeProvider(std::weak_ptr<AutoTimeProvider> provider) { m_autoTime = std::move(provider); }
    // For the next processed block only; a view with no channels counts as absent.
    void SetExternalDetectionInput(const MultichannelBufferView<float>& view);

    static double BandwidthToQ(double octaves);
    static double QToBandwidth(double q);
    static double DefaultQ();
    static bool IsBaxandallOrPassShape(std::uint32_t shape);
    static float AutoAttack(float frequency);
    static float AutoRelease(float frequency);

    // Inspection (same thread as processing).
    const BandRecord& GetBand(std::uint32_t band) const { return m_bands[band]; }
    BandRecord& GetBand(std::uint32_t band) { return m_bands[band]; }
    const TransitionFader& GetTransitionStage() const { return *m_transition; }
    std::int32_t GetCurrentFilterMode() const { return m_currentFilterMode; }
    bool IsFIRAvailable() const { return m_firEngine != nullptr; }
    // How far (dB) a band's block amplitude may move before the FIR mode designs a new kernel;
    // 0 designs one for every block. Set-up thread.
    void SetFIRGainStep(float db);
    // FIR kernel length L and block length B of this sampling rate (built with or without FIR).
    std::uint32_t GetFIRKernelLength() const { return m_firKernelLength; }
    std::uint32_t GetFIRBlockLength() const { return m_firBlockLength; }
    const std::vector<float>& GetFrequencyGrid() const { return m_frequencyGrid; }
    // L and B of a sampling rate; L is capped at the convolver's longest kernel.
    static std::uint32_t FIRKernelLengthOf(float samplingRate);
    static std::uint32_t FIRBlockLengthOf(float samplingRate);
    static constexpr std::uint32_t kMaxFIRKernelLength = 65536;
    value_range<float> GetQRange(std::uint32_t band) const;
    OverrideShapeDelegate* GetShapeDelegate() const { return m_shapeDelegate; }
    void UpdateOverrideCoefficients(std::uint32_t band);

protected:
    std::uint32_t GetLatencyInternal(ElementThreadID side) const override;
    std::uint32_t GetMaxLatencyInternal() const override;
    void ResetInternal() override;
    void ProcessInPlaceInternal(std::uint32_t numFrames, float** channels) override;
    std::uint32_t GetMemoryRequirement() const override;

private:
    void RegisterParams(const Options& options);
    float ScaleByAmount(float gainDb) const;
    void ApplyGain(std::uint32_t band);
    void ApplyStaticGain(std::uint32_t band);
    void UpdateAttack(std::uint32_t band);
    void UpdateRelease(std::uint32_t band);
    void OnFrequency(std::uint32_t band);
    void OnQ(std::uint32_t band);
    void OnDetectionBand(std::uint32_t band);
    void OnShape(std::uint32_t band);
    void OnShapeOverridden(std::uint32_t band);
    void OnSaturation(std::uint32_t band);
    void DefaultLearnedThresholdSink(std::uint32_t band, float threshold);
    void FilterBandsIIR(std::uint32_t frames, float** channels, float* const* curves);
    void FilterInterleaved(std::uint32_t frames, float* audio, float* const* curves);
    void ProcessBlock(std::uint32_t frames, float** channels);
    // Blocks whose bands all detect first, together (their memory is reserved).
    bool UsesJointDetection(std::uint32_t frames) const;
    // The longest block whose bands all detect at once (memory for it is reserved).
    std::uint32_t JointDetectionFrames() const;
    void FilterBandsFIR(std::uint32_t frames, float** channels, float* const* curves);
    void OnFilterMode(unsigned int mode);
    void FillGainDelays();
    std::uint32_t FIRLatency() const;

    std::uint32_t m_bandCount;
    std::uint32_t m_channelCount;
    value_range<float> m_gainRange;
    std::optional<std::vector<value_range<float>>> m_qRanges;
    std::vector<BandRecord> m_bands;
    unsigned int m_filterMode = 0;
    float m_amount = 0.0f;
    bool m_learningEnabled = false;
    float m_relativeThresholdUp = 0.0f;
    float m_relativeThresholdDown = 0.0f;
    std::unique_ptr<TransitionFader> m_transition;
    std::int32_t m_currentFilterMode = 0;
    std::int32_t m_requestedFilterMode = 0;
    bool m_filterModeChanged = false;
    bool m_applyPending = false;
    bool m_skipIdleA = false;
    bool m_skipIdleB = false;
    OverrideShapeDelegate* m_shapeDelegate = nullptr;
    std::function<void(std::uint32_t, float)> m_learnedThresholdSink;
    MultichannelBufferView<float> m_external;
    bool m_externalPresent = false;
    AppliedGainDelegate* m_appliedGain = nullptr;
    DetectedLevelDelegate* m_detectedLevel = nullptr;
    EffectiveFrequencyDelegate* m_effectiveFrequency = nullptr;
    std::weak_ptr<AutoTimeProvider> m_autoTime;
    float m_samplingRate;
    DSP::Filter::NonAllocatingIIRCoefficients<36> m_design;
    ElementHostPools m_pools;
    std::uint32_t m_firKernelLength = 0;
    std::uint32_t m_firBlockLength = 0;
    std::vector<float> m_frequencyGrid;
    std::unique_ptr<CrossfadeConvolver> m_firEngine;
    std::unique_ptr<Fir> m_firDesigner;
    std::unique_ptr<FIRDesignState> m_firDesign;
    // The per-frame mixes of bands filtered together, one piece of frames per band.
    static constexpr std::uint32_t kSvfPiece = 64;
    std::vector<SvfMix> m_svfMixes;
    // Cuts blocks into the FIR mode's fixed blocks (block size 0 passes them through).
    FixedBlockAdapter m_fixedBlocks;
    std::uint32_t m_fixedBlocksCapacity = 0;
};

} // namespace DSP::Shared::DynamicEQ
