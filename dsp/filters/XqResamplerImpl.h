#pragma once

#include "XqBase/Util/SampleConversion.h"
#include "dsp/fft/Conv.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/filters/ResamplerEngine.h"
#include "dsp/filters/detail/PolyphaseFft.h"
#include "platform/vector/CpuFeatures.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace XqResampler {

// Rational polyphase converter between two integer rates, in double precision, with an FFT-doubling
// first stage for long filters in FixedInput mode; in FixedOutput mode, upsampling by more than two
// with a long filter doubles the rate by a half-band polyphase stage and converts the rest with a
// short filter. Small L and M sum by transforms. One thread at a time; Process, Reset and the
// queries never allocate or lock (audio-thread safe); construction and Initialize allocate.
class XqResamplerImpl : public ResamplerEngine {
public:
    // Top-level engine. Throws std::bad_alloc when memory runs out.
    XqResamplerImpl(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                    std::uint32_t blockSize, BufferingMode mode, const FilterParams& params);
    // Second stage: always FixedInput, behind a stage that delays by `preDelay` input frames.
    XqResamplerImpl(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                    std::uint32_t blockSize, const FilterParams& params, float preDelay);
    // One polyphase stage whatever the settings and mode: the computation the split paths stand in
    // for, kept for comparing them with it.
    struct SingleStage {};
    XqResamplerImpl(SingleStage, std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                    std::uint32_t blockSize, BufferingMode mode, const FilterParams& params);
    ~XqResamplerImpl() override;

    // Settings out of range or beyond kMaxEngineBytes keep the previous filters (and reset).
    void Initialize(const FilterParams& params) override;
    bool IsRatioApproximated() override;
    void Reset() override;
    std::uint32_t GetLatency() override;
    std::uint32_t GetMaxFrameCount() override;
    std::uint32_t GetBlockFrameCount(std::uint32_t callsAhead) override;
    void Process(const double* const* inputs, double* const* outputs) override;
    void Process(const float* const* inputs, float* const* outputs) override;

    // The build of the kernels that this engine and its stages run (by default AVX2 where the
    // processor has it); tests of the baseline build ask for it. Between calls only.
    void SetKernels(XqPlatform::Vector::Kernels kernels);

    // True when the settings are inside Create's ranges.
    static bool AreParamsAccepted(const FilterParams& params);
    // Bytes an engine for these arguments would hold (tables, buffers, design scratch), or empty
    // when a count would not fit the engine's 32-bit counters or the bytes exceed kMaxEngineBytes.
    static std::optional<std::uint64_t> EstimateBytes(std::uint32_t inputRate, std::uint32_t outputRate,
                                                      std::uint32_t channels, std::uint32_t blockSize,
                                                      bool fixedInput, const FilterParams& params);

private:
    // What a stage may be: any path (a top-level engine), a single stage only, or a single
    // FixedOutput stage fed by a doubling stage, call by call, the frame counts of `feed`.
    enum class Stage : std::uint8_t { Any, Single, Fed };

    // Planar double frames, one run of `stride` values per channel.
    struct Frames {
        void Setup(std::uint32_t channels, std::uint32_t frames);
        double* Channel(std::uint32_t c) { return data.data() + static_cast<std::size_t>(c) * stride; }
        std::uint32_t stride = 0;
        IPP::Vector<double> data;
    };

    // Everything a design makes; built aside and moved in, so a failed Initialize changes nothing.
    struct Design {
        std::uint32_t L = 1;
        std::uint32_t M = 1;
        std::uint32_t T = 0;
        std::uint32_t latency = 0;
        std::uint32_t initialPhase = 0;
        std::int64_t initialPosition = 0;
        double centroid = 0.0;
        FilterParams params{};
        std::uint32_t phaseCount = 0;   // L', the phases actually held
        IPP::Vector<double> phaseTable; // L' rows of T taps
        std::vector<std::uint32_t> advance;
        std::vector<std::uint32_t> nextPhase;
        std::vector<std::uint32_t> phaseRow; // the table row each exact phase uses
        std::unique_ptr<detail::PolyphaseFft> transformed; // the sums by transforms, where they cost less
        IPP::Vector<double> pairTable; // shifted copies of the rows for outputs taken two at a time
        std::uint32_t pairWidth = 0;
        std::uint32_t pairShifts = 0;
        std::uint32_t pairPeriod = 0; // L where every output pairs and L is even, else 0
        std::vector<std::uint32_t> blockFrames;
        Frames history;
        std::uint32_t historyLength = 0; // frames kept between calls
        Frames inputScratch; // widened float input of a two-stage design
        Frames outputScratch;
        std::vector<const double*> inputPointers;
        std::vector<double*> outputPointers;
        bool ratioApproximated = false;
        float phaseScale = 1.0f;
        bool twoStage = false;
        std::unique_ptr<DSP::Conv<double>> firstStage;
        // A first-stage phase with one tap above the design's rounding (the odd phase of the
        // half-band prototype) is a delay and a gain, applied directly; 2 when both are dense.
        std::uint32_t delayPhase = 2;
        std::uint32_t delayFrames = 0;
        double delayGain = 0.0;
        Frames delayLine; // per channel: the last delayFrames input frames
        std::vector<double*> delayLines;      // the channels of delayLine
        std::vector<double*> doubledPointers; // per channel, where a call's doubled block goes
        std::unique_ptr<XqResamplerImpl> secondStage;
        Frames firstStageBuffer;
        std::vector<double*> firstStagePointers;
        Frames firstStagePhases; // the even outputs of every channel, then the odd ones
        std::vector<double*> firstStagePhasePointers;
        // FixedOutput upsampling: a single stage to twice the input rate writes straight into the
        // history of the second stage (secondStage), which makes the block.
        bool doubling = false;
        std::unique_ptr<XqResamplerImpl> doubler;
        std::vector<double*> doublerOutputs;
    };

    XqResamplerImpl(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                    std::uint32_t blockSize, bool fixedInput, const FilterParams& params, float preDelay,
                    Stage stage = Stage::Any, std::vector<std::uint32_t> feed = {});
    static std::optional<std::uint64_t> EstimateStageBytes(std::uint32_t inputRate, std::uint32_t outputRate,
                                                           std::uint32_t channels, std::uint32_t blockSize,
                                                           bool fixedInput, const FilterParams& params,
                                                           Stage stage);
    Design Build(const FilterParams& params) const;
    void BuildTwoStage(Design& d) const;
    void BuildDoubling(Design& d) const;
    // A fed stage: whether every window of every call lies inside the history its feed fills.
    bool FeedFits(const Design& d) const;
    void BuildSingleStage(Design& d) const;
    void Align(Design& d, std::uint32_t lookAhead) const;
    void BuildBlockTable(Design& d) const;
    bool ReadsPastInput(const Design& d) const;
    // Null inputs: the frames are already in the history, from m_historyFill on.
    void RunSingleStage(const double* const* inputs, double* const* outputs);
    // Returns the outputs made (all of outputFrames in FixedOutput).
    std::uint32_t ProcessSingleStage(const double* const* inputs, double* const* outputs,
                                     std::uint32_t inputFrames, std::uint32_t outputFrames);
    // Two-stage: float input is widened by the first stage as it takes it.
    template <typename In> void RunTwoStage(const In* const* inputs, double* const* outputs);
    // Null inputs: the frames are already in the doubler's history, from its fill on.
    void RunDoubling(const double* const* inputs, double* const* outputs);
    bool EqualRates() const { return m_d.L == 1 && m_d.M == 1; }

    std::uint32_t m_inputRate;
    std::uint32_t m_outputRate;
    std::uint32_t m_channels;
    std::uint32_t m_blockSize;
    bool m_fixedInput;
    float m_preDelay;
    Stage m_stage;
    std::vector<std::uint32_t> m_feed; // a fed stage's input frames per call, over its period and one more
    Design m_d;
    std::uint32_t m_phase = 0;
    std::int64_t m_position = 0;
    std::uint32_t m_blockCounter = 0;
    std::uint32_t m_historyFill = 0;
    Util::Xoshiro128PlusState m_dither{};
    XqPlatform::Vector::Kernels m_kernels = XqPlatform::Vector::Kernels::Best;
};

} // namespace XqResampler
