#include "dsp/filters/XqResamplerImpl.h"

#include "dsp/filters/ResamplerFilterDesign.h"
#include "dsp/filters/detail/DoubleVector4.h"
#include "dsp/filters/detail/PolyphaseRun.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace XqResampler {

namespace {

constexpr Util::Xoshiro128PlusState kDitherSeed{955374649u, 3756266530u, 817902952u, 1042887429u};
// Taps below this share of a prototype's largest are the design's rounding (a half-band
// prototype's zeros come out near 1e-16 of its centre); leaving them out moves a sum by less than
// its own rounding.
constexpr double kNegligibleTap = 1e-14;
// Frame counts and table sizes stay well inside the engine's 32-bit counters.
constexpr std::uint64_t kMaxCount = 1ull << 31;
// FixedOutput upsampling doubles first only where the ratio's period of calls is short: the set-up
// walks it to align the second stage.
constexpr std::uint64_t kMaxDoublingPeriod = 1024;
// A fed stage holds back at most this many frames for its windows to fit every call.
constexpr std::uint32_t kMaxFedLookAhead = 16;
constexpr std::uint32_t kFedLength = 12;

std::uint32_t Gcd(std::uint32_t a, std::uint32_t b)
{
    while (b != 0) {
        const std::uint32_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

std::uint64_t NextPowerOfTwo(std::uint64_t n, std::uint64_t atLeast)
{
    std::uint64_t p = atLeast;
    while (p < n) {
        p *= 2;
    }
    return p;
}

// The sizes of one single-stage design, before any allocation.
struct StagePlan {
    std::uint32_t L = 1;
    std::uint32_t M = 1;
    std::uint64_t f = 4; // design length per phase
    std::uint64_t T = 4; // taps per phase
    std::uint64_t phaseCount = 1;
    float decimation = 1.0f;
    std::uint64_t finalTaps = 4; // T * L' after the design
    bool twoStage = false;
    bool doubling = false;
};

// `single`: a stage of another engine, which never splits further.
StagePlan PlanStage(std::uint32_t inputRate, std::uint32_t outputRate, bool fixedInput,
                    const FilterParams& params, bool single)
{
    StagePlan p;
    const std::uint32_t g = Gcd(inputRate, outputRate);
    p.L = outputRate / g;
    p.M = inputRate / g;
    const bool equal = p.L == 1 && p.M == 1;
    if (!equal) {
        const float ratio = std::max(1.0f, static_cast<float>(p.M) / static_cast<float>(p.L));
        const float half = ratio * static_cast<float>(params.length) + 0.5f;
        p.f = 2 * static_cast<std::uint64_t>(std::min(half, 4.0e15f)) + 4;
    }
    p.T = (p.f + 3) / 4 * 4;
    p.twoStage = !single && params.length >= 32 && fixedInput && !equal;
    // Upsampling by more than two: the long filter runs at twice the input rate on half-band
    // phases (one of them a single tap), and a short one makes the rest of the ratio, in place of
    // one long filter per output.
    p.doubling = !single && params.length >= 32 && !fixedInput && !equal && p.L > 2ull * p.M &&
                 p.L <= kMaxDoublingPeriod;
    if (p.twoStage || p.doubling || equal) {
        p.phaseCount = equal ? 1 : p.L;
        p.finalTaps = p.T * p.phaseCount;
        return p;
    }
    const std::uint64_t exact = p.T * p.L;
    const std::uint64_t predicted =
        exact >= kMaxCount ? exact : PredictPrototypeLength(static_cast<std::uint32_t>(exact), params, 1);
    const float growth = static_cast<float>(predicted) / static_cast<float>(exact);
    p.phaseCount = p.L;
    const float perPhase = static_cast<float>(p.T) * growth;
    if (static_cast<float>(exact) * growth > static_cast<float>(params.maxCoefficients)) {
        const float thinned = (perPhase + static_cast<float>(params.maxCoefficients) - 1.0f) / perPhase;
        p.phaseCount = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::lround(thinned)));
        p.phaseCount = std::min<std::uint64_t>(p.phaseCount, p.L);
    }
    p.decimation = static_cast<float>(
        std::lround(static_cast<float>(p.M) * static_cast<float>(p.phaseCount) / static_cast<float>(p.L)));
    p.finalTaps =
        static_cast<std::uint64_t>(static_cast<double>(p.T * p.phaseCount) * growth) + 4 * p.phaseCount;
    return p;
}

// Scratch of a design: the minimum-phase transform and the phase blend.
std::uint64_t DesignScratchBytes(std::uint64_t designLength, const FilterParams& params)
{
    std::uint64_t bytes = 0;
    if (params.phase < 1.0f) {
        bytes += 8 * 6 * NextPowerOfTwo(2 * designLength, 131072);
    }
    if (params.phase > 0.0f && params.phase < 1.0f) {
        bytes += 8 * 8 * NextPowerOfTwo(4 * designLength, 8);
    }
    return bytes;
}

// Outputs taken two at a time share one window when the rows come in copies delayed by the
// advances the ratio makes (at most three copies); kept to tables that stay in the core's own cache,
// since beyond it streaming the rows sets the pace.
constexpr std::uint64_t kMaxPairTableBytes = 384u << 10;

struct PairPlan {
    std::uint32_t width = 0;
    std::uint32_t shifts = 0;
    std::uint64_t bytes = 0;
};

std::optional<PairPlan> PlanPairs(std::uint64_t L, std::uint64_t M, std::uint64_t T)
{
    if (L < 2) {
        return std::nullopt;
    }
    // Copies for first advances up to two (three copies), fewer where the table would outgrow the
    // cache.
    const std::uint64_t maxAdvance = (L - 1 + M) / L;
    for (std::uint64_t shifts = std::min<std::uint64_t>(maxAdvance + 1, 3); shifts >= 1; --shifts) {
        const std::uint64_t width = (T + shifts - 1 + 3) / 4 * 4;
        const std::uint64_t bytes = 8 * L * shifts * width;
        if (bytes <= kMaxPairTableBytes) {
            return PairPlan{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(shifts), bytes};
        }
    }
    return std::nullopt;
}

// The engine's copies between its stages, four values a step.
void Interleave(const double* even, const double* odd, double* dst, std::uint32_t n)
{
    using detail::V4;
    std::uint32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const V4 e = XQ_V4_LOAD(even + j);
        const V4 o = XQ_V4_LOAD(odd + j);
        XQ_V4_STORE(dst + 2 * j, __builtin_shufflevector(e, o, 0, 4, 1, 5));
        XQ_V4_STORE(dst + 2 * j + 4, __builtin_shufflevector(e, o, 2, 6, 3, 7));
    }
    for (; j < n; ++j) {
        dst[2 * j] = even[j];
        dst[2 * j + 1] = odd[j];
    }
}

// Four values of a channel as doubles.
__attribute__((always_inline)) inline detail::V4 Load4(const double* x)
{
    return XQ_V4_LOAD(x);
}

__attribute__((always_inline)) inline detail::V4 Load4(const float* x)
{
    typedef float F4 __attribute__((vector_size(16)));
    F4 f;
    std::memcpy(&f, x, sizeof(f));
    return __builtin_convertvector(f, detail::V4);
}

// Interleave one phase, read four values at a time by dense4(j) and one at a time by dense1(j),
// with the delayed input times `gain`: dst[2j + densePhase] = dense[j] and dst[2j + 1 - densePhase]
// = gain * delayed[j], the product as a separate scaling pass would round it.
template <typename In, typename Dense4, typename Dense1>
__attribute__((always_inline)) inline void InterleaveWith(const Dense4& dense4, const Dense1& dense1,
                                                          const In* delayed, double gain, std::uint32_t densePhase,
                                                          double* dst, std::uint32_t n)
{
    using detail::V4;
    std::uint32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const V4 d = dense4(j);
        const V4 s = Load4(delayed + j) * gain;
        const V4 e = densePhase == 0 ? d : s;
        const V4 o = densePhase == 0 ? s : d;
        XQ_V4_STORE(dst + 2 * j, __builtin_shufflevector(e, o, 0, 4, 1, 5));
        XQ_V4_STORE(dst + 2 * j + 4, __builtin_shufflevector(e, o, 2, 6, 3, 7));
    }
    for (; j < n; ++j) {
        dst[2 * j + densePhase] = dense1(j);
        dst[2 * j + 1 - densePhase] = gain * static_cast<double>(delayed[j]);
    }
}

// The dense phase from a block of its own.
template <typename In>
__attribute__((always_inline)) inline void InterleaveScaled(const double* dense, const In* delayed, double gain,
                                                            std::uint32_t densePhase, double* dst, std::uint32_t n)
{
    InterleaveWith([dense](std::uint32_t j) __attribute__((always_inline)) { return XQ_V4_LOAD(dense + j); },
                   [dense](std::uint32_t j) __attribute__((always_inline)) { return dense[j]; }, delayed, gain,
                   densePhase, dst, n);
}

// The dense phase from one part of the convolver's complex pairs: the real parts (part 0) or the
// imaginary ones (part 1).
template <typename In>
__attribute__((always_inline)) inline void
InterleavePartScaled(const double* pair, std::uint32_t part, const In* delayed, double gain,
                     std::uint32_t densePhase, double* dst, std::uint32_t n)
{
    const auto pairs4 = [pair, part](std::uint32_t j) __attribute__((always_inline)) {
        const detail::V4 a = XQ_V4_LOAD(pair + 2 * j);
        const detail::V4 b = XQ_V4_LOAD(pair + 2 * j + 4);
        return part == 0 ? __builtin_shufflevector(a, b, 0, 2, 4, 6) : __builtin_shufflevector(a, b, 1, 3, 5, 7);
    };
    InterleaveWith(pairs4, [pair, part](std::uint32_t j) __attribute__((always_inline)) { return pair[2 * j + part]; },
                   delayed, gain, densePhase, dst, n);
}

// The line keeps the last `delay` frames of the line and the block's n input frames.
template <typename In> void KeepDelayed(double* line, const In* input, std::uint32_t delay, std::uint32_t n)
{
    if (delay == 0) {
        return;
    }
    if (n >= delay) {
        std::copy_n(input + (n - delay), delay, line);
    } else {
        std::memmove(line, line + n, sizeof(double) * (delay - n));
        std::copy_n(input, n, line + (delay - n));
    }
}

// Frames start to start + m of the doubled block of both channels of a pair, straight from the
// convolver's complex results and the input delayed by `delay` frames, whose first frames the lines
// hold (KeepDelayed moves them on once the block is done).
template <typename In>
__attribute__((always_inline)) inline void
InterleavePairDelayedBody(const double* pair, double* const* lines, const In* const* inputs,
                          std::uint32_t delay, double gain, std::uint32_t densePhase, double* const* dst,
                          std::uint32_t start, std::uint32_t m)
{
    const std::uint32_t fromLine = start >= delay ? 0 : std::min(delay - start, m);
    for (std::uint32_t part = 0; part < 2; ++part) {
        double* out = dst[part] + 2 * static_cast<std::size_t>(start);
        if (fromLine != 0) {
            InterleavePartScaled(pair, part, static_cast<const double*>(lines[part] + start), gain,
                                 densePhase, out, fromLine);
        }
        if (fromLine != m) {
            InterleavePartScaled(pair + 2 * static_cast<std::size_t>(fromLine), part,
                                 inputs[part] + (start + fromLine - delay), gain, densePhase,
                                 out + 2 * static_cast<std::size_t>(fromLine), m - fromLine);
        }
    }
}

template <typename In>
XQ_RESAMPLER_WIDE void InterleavePairDelayedWide(const double* pair, double* const* lines,
                                                 const In* const* inputs, std::uint32_t delay, double gain,
                                                 std::uint32_t densePhase, double* const* dst,
                                                 std::uint32_t start, std::uint32_t m)
{
    InterleavePairDelayedBody(pair, lines, inputs, delay, gain, densePhase, dst, start, m);
}

template <typename In>
void InterleavePairDelayedBaseline(const double* pair, double* const* lines, const In* const* inputs,
                                   std::uint32_t delay, double gain, std::uint32_t densePhase,
                                   double* const* dst, std::uint32_t start, std::uint32_t m)
{
    InterleavePairDelayedBody(pair, lines, inputs, delay, gain, densePhase, dst, start, m);
}

// What the convolver's hops of a block hand on for each pair of channels.
template <typename In> struct DelayedPairs {
    const In* const* inputs;
    double* const* lines;
    double* const* dst;
    std::uint32_t delay;
    double gain;
    std::uint32_t densePhase;
    XqPlatform::Vector::Kernels kernels;

    static void Take(void* context, std::uint32_t c, std::uint32_t start, const double* pair, std::uint32_t m)
    {
        const auto& p = *static_cast<const DelayedPairs*>(context);
        if (XqPlatform::Vector::UsesAvx2(p.kernels)) {
            InterleavePairDelayedWide(pair, p.lines + c, p.inputs + c, p.delay, p.gain, p.densePhase,
                                      p.dst + c, start, m);
        } else {
            InterleavePairDelayedBaseline(pair, p.lines + c, p.inputs + c, p.delay, p.gain, p.densePhase,
                                          p.dst + c, start, m);
        }
    }
};

// The doubled block from the convolver's phase and the input delayed by `delay` frames, whose first
// frames the line holds; the line then keeps the last `delay` frames of the line and the input.
template <typename In>
__attribute__((always_inline)) inline void InterleaveDelayedBody(const double* dense, double* line, const In* input,
                                                                 std::uint32_t delay, double gain,
                                                                 std::uint32_t densePhase, double* dst,
                                                                 std::uint32_t n)
{
    const std::uint32_t fromLine = std::min(delay, n);
    InterleaveScaled(dense, static_cast<const double*>(line), gain, densePhase, dst, fromLine);
    InterleaveScaled(dense + fromLine, input, gain, densePhase, dst + 2 * static_cast<std::size_t>(fromLine),
                     n - fromLine);
    KeepDelayed(line, input, delay, n);
}

template <typename In>
XQ_RESAMPLER_WIDE void InterleaveDelayedWide(const double* dense, double* line, const In* input, std::uint32_t delay,
                                             double gain, std::uint32_t densePhase, double* dst, std::uint32_t n)
{
    InterleaveDelayedBody(dense, line, input, delay, gain, densePhase, dst, n);
}

template <typename In>
void InterleaveDelayedBaseline(const double* dense, double* line, const In* input, std::uint32_t delay, double gain,
                               std::uint32_t densePhase, double* dst, std::uint32_t n)
{
    InterleaveDelayedBody(dense, line, input, delay, gain, densePhase, dst, n);
}

// Built for AVX2 as well, which runs where the processor has it unless `kernels` asks for the
// baseline build.
template <typename In>
void InterleaveDelayed(XqPlatform::Vector::Kernels kernels, const double* dense, double* line, const In* input,
                       std::uint32_t delay, double gain, std::uint32_t densePhase, double* dst, std::uint32_t n)
{
    if (XqPlatform::Vector::UsesAvx2(kernels)) {
        InterleaveDelayedWide(dense, line, input, delay, gain, densePhase, dst, n);
    } else {
        InterleaveDelayedBaseline(dense, line, input, delay, gain, densePhase, dst, n);
    }
}

void Widen(const float* x, double* dst, std::uint32_t n)
{
    typedef float F4 __attribute__((vector_size(16)));
    std::uint32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        F4 f;
        std::memcpy(&f, x + j, sizeof(f));
        XQ_V4_STORE(dst + j, __builtin_convertvector(f, detail::V4));
    }
    for (; j < n; ++j) {
        dst[j] = x[j];
    }
}

// Taps per row up to the last one that is not zero in some row.
std::uint32_t UsedTaps(const double* table, std::uint32_t rows, std::uint32_t T)
{
    std::uint32_t used = 0;
    for (std::uint32_t k = 0; k < rows; ++k) {
        for (std::uint32_t j = T; j > used; --j) {
            if (table[static_cast<std::size_t>(k) * T + j - 1] != 0.0) {
                used = j;
                break;
            }
        }
    }
    return std::max<std::uint32_t>(used, 1);
}

FilterParams SecondStageParams(std::uint32_t L, std::uint32_t M, const FilterParams& params)
{
    // 2 * input / output, reduced; the first stage already took the steep part of the filter.
    const float cutoff = std::clamp(2.0f * static_cast<float>(M) / static_cast<float>(L), 1.0f, 2.0f);
    return FilterParams{16, params.maxCoefficients, cutoff, 200.0f, 1.0f};
}

// Behind a doubling stage the signal ends at a quarter of the doubled rate and its first image starts
// at three quarters; this filter's transition fills the gap between them.
FilterParams FedStageParams(const FilterParams& params)
{
    return FilterParams{kFedLength, params.maxCoefficients, 1.0f, 200.0f, 1.0f};
}

} // namespace

void XqResamplerImpl::Frames::Setup(std::uint32_t channels, std::uint32_t frames)
{
    stride = frames;
    data.assign(static_cast<std::size_t>(channels) * frames, 0.0);
}

bool XqResamplerImpl::AreParamsAccepted(const FilterParams& p)
{
    return p.length <= 4000 && p.maxCoefficients <= 2000000 && p.maxCoefficients >= 10000 &&
           p.cutoff <= 2.0f && p.cutoff >= 0.5f && p.attenuation <= 200.0f && p.attenuation >= 50.0f &&
           p.phase <= 1.0f && p.phase >= 0.0f;
}

std::optional<std::uint64_t> XqResamplerImpl::EstimateBytes(std::uint32_t inputRate, std::uint32_t outputRate,
                                                            std::uint32_t channels, std::uint32_t blockSize,
                                                            bool fixedInput, const FilterParams& params)
{
    return EstimateStageBytes(inputRate, outputRate, channels, blockSize, fixedInput, params, Stage::Any);
}

std::optional<std::uint64_t> XqResamplerImpl::EstimateStageBytes(std::uint32_t inputRate, std::uint32_t outputRate,
                                                                 std::uint32_t channels, std::uint32_t blockSize,
                                                                 bool fixedInput, const FilterParams& params,
                                                                 Stage stage)
{
    if (inputRate == 0 || outputRate == 0 || !AreParamsAccepted(params)) {
        return std::nullopt;
    }
    const StagePlan p = PlanStage(inputRate, outputRate, fixedInput, params, stage != Stage::Any);
    const std::uint64_t block = blockSize;
    const std::uint64_t ch = channels;
    if (p.L == 1 && p.M == 1) {
        return 1024;
    }
    if (p.L > kMaxCount || p.M > kMaxCount || p.T > kMaxCount || block * p.L / p.M + 1 > kMaxCount ||
        block * p.M / p.L + 1 > kMaxCount || 2 * block > kMaxCount) {
        return std::nullopt;
    }
    std::uint64_t bytes = 4 * (4 * static_cast<std::uint64_t>(p.L) + p.M);
    if (p.twoStage) {
        const std::uint64_t length = 2 * p.f;
        const std::uint64_t fft = NextPowerOfTwo(2 * length, 8);
        bytes += 8 * 2 * p.T + DesignScratchBytes(length, params);
        bytes += 8 * (ch + 4) * (fft + 2) + 8 * ch * 4 * block + 8 * ch * block + 8 * ch * (p.T + block);
        // Channels in pairs through the complex transform: its state and buffers, the filters' whole
        // spectra and the pairs' histories.
        bytes += 8 * (ch + 16) * 2 * fft;
        const std::uint32_t g = Gcd(2 * p.M, p.L);
        const std::optional<std::uint64_t> second =
            EstimateBytes(2 * p.M / g, p.L / g, channels, static_cast<std::uint32_t>(2 * block), true,
                          SecondStageParams(p.L, p.M, params));
        if (!second) {
            return std::nullopt;
        }
        bytes += *second + 8 * ch * (2 * block * p.L / (2 * p.M) + 2);
    } else if (p.doubling) {
        // Input frames of one call at most; the fed stage's history takes twice that.
        const std::uint64_t most = CeilDiv(block * p.M, p.L) + 1;
        const std::uint32_t g = Gcd(2 * p.M, p.L);
        const std::optional<std::uint64_t> first =
            EstimateStageBytes(1, 2, channels, static_cast<std::uint32_t>(most), true, params, Stage::Single);
        const std::optional<std::uint64_t> second =
            EstimateStageBytes(2 * p.M / g, p.L / g, channels, blockSize, false, FedStageParams(params),
                               Stage::Fed);
        if (!first || !second) {
            return std::nullopt;
        }
        bytes += *first + *second + 8 * ch * (2 * most + kMaxFedLookAhead + block) + 4 * (4 * p.L + 1);
    } else {
        if (p.T * p.phaseCount > kMaxCount || p.finalTaps > kMaxCount) {
            return std::nullopt;
        }
        const std::uint64_t capacity = fixedInput ? block : CeilDiv(block * p.M, p.L) + 1;
        const std::uint64_t outputs = fixedInput ? CeilDiv(block * p.L, p.M) + 1 : block;
        if (p.T + capacity > kMaxCount) {
            return std::nullopt;
        }
        bytes += 8 * (p.T * p.phaseCount + p.finalTaps) + DesignScratchBytes(p.f * p.phaseCount, params);
        bytes += 8 * ch * (p.T + capacity + outputs);
        const std::uint64_t taps = std::max(p.T, p.finalTaps / p.phaseCount);
        if (const auto plan = detail::PlanPolyphaseFft(p.L, p.M, static_cast<std::uint32_t>(taps),
                                                       static_cast<std::uint32_t>(outputs))) {
            bytes += plan->bytes;
        } else if (const auto pairs = PlanPairs(p.L, p.M, taps)) {
            bytes += pairs->bytes + 8 * ch * pairs->width;
        } else if (PlanPairs(p.L, p.M, 1)) {
            // Rows whose last taps are all zero may still fit the cache's bound.
            bytes += kMaxPairTableBytes + 8 * ch * (taps + 8);
        }
    }
    if (bytes > kMaxEngineBytes) {
        return std::nullopt;
    }
    return bytes;
}

XqResamplerImpl::XqResamplerImpl(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                                 std::uint32_t blockSize, BufferingMode mode, const FilterParams& params)
    : XqResamplerImpl(inputRate, outputRate, channels, blockSize, mode == FixedInput, params, 0.0f)
{
}

XqResamplerImpl::XqResamplerImpl(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                                 std::uint32_t blockSize, const FilterParams& params, float preDelay)
    : XqResamplerImpl(inputRate, outputRate, channels, blockSize, true, params, preDelay)
{
}

XqResamplerImpl::XqResamplerImpl(SingleStage, std::uint32_t inputRate, std::uint32_t outputRate,
                                 std::uint32_t channels, std::uint32_t blockSize, BufferingMode mode,
                                 const FilterParams& params)
    : XqResamplerImpl(inputRate, outputRate, channels, blockSize, mode == FixedInput, params, 0.0f, Stage::Single)
{
}

XqResamplerImpl::XqResamplerImpl(std::uint32_t inputRate, std::uint32_t outputRate, std::uint32_t channels,
                                 std::uint32_t blockSize, bool fixedInput, const FilterParams& params,
                                 float preDelay, Stage stage, std::vector<std::uint32_t> feed)
    : m_inputRate(inputRate), m_outputRate(outputRate), m_channels(channels), m_blockSize(blockSize),
      m_fixedInput(fixedInput), m_preDelay(preDelay), m_stage(stage), m_feed(std::move(feed)),
      m_dither(kDitherSeed)
{
    if (!EstimateStageBytes(inputRate, outputRate, channels, blockSize, fixedInput, params, stage)) {
        throw std::invalid_argument("resampler settings out of range");
    }
    m_d = Build(params);
    Reset();
}

XqResamplerImpl::~XqResamplerImpl() = default;

void XqResamplerImpl::Initialize(const FilterParams& params)
{
    if (EstimateStageBytes(m_inputRate, m_outputRate, m_channels, m_blockSize, m_fixedInput, params, m_stage)) {
        try {
            m_d = Build(params);
        } catch (const std::bad_alloc&) {
            // The previous design stays.
        } catch (const std::invalid_argument&) {
            // Stages that found no alignment: the previous design stays.
        }
    }
    SetKernels(m_kernels);
    Reset();
}

XqResamplerImpl::Design XqResamplerImpl::Build(const FilterParams& params) const
{
    Design d;
    d.params = params;
    const StagePlan p = PlanStage(m_inputRate, m_outputRate, m_fixedInput, params, m_stage != Stage::Any);
    d.L = p.L;
    d.M = p.M;
    d.T = static_cast<std::uint32_t>(p.T);
    d.twoStage = p.twoStage;
    if (d.L == 1 && d.M == 1) {
        // A copy; behind a first stage (doubling to the output rate) its delay is that stage's.
        d.latency = static_cast<std::uint32_t>(std::lround(std::max(0.0f, m_preDelay - 0.001f)));
        return d;
    }
    if (d.twoStage) {
        BuildTwoStage(d);
    } else if (p.doubling) {
        BuildDoubling(d);
    } else {
        BuildSingleStage(d);
    }
    return d;
}

void XqResamplerImpl::BuildTwoStage(Design& d) const
{
    const StagePlan p = PlanStage(m_inputRate, m_outputRate, m_fixedInput, d.params, m_stage != Stage::Any);
    std::vector<double> response(2 * static_cast<std::size_t>(d.T), 0.0);
    const float decimation = 2.0f * static_cast<float>(m_inputRate) / static_cast<float>(m_outputRate);
    DesignPrototypeFilter(response, static_cast<std::uint32_t>(2 * p.f), d.params, 2, decimation, 4);
    std::reverse(response.begin(), response.end());

    // The zero-stuffed input meets only the even taps at even outputs and only the odd taps at odd
    // ones: the same convolution as two half-length ones at the input rate, on half the transform.
    const std::size_t half = (response.size() + 1) / 2;
    std::vector<double> phases[2] = {std::vector<double>(half, 0.0), std::vector<double>(half, 0.0)};
    for (std::size_t k = 0; k < response.size(); ++k) {
        phases[k % 2][k / 2] = response[k];
    }
    // The half-band prototype leaves one phase a single tap (its other taps come out near 1e-16 of
    // it): a delay, which costs nothing beside the transforms it would take.
    double largest = 0.0;
    for (const double tap : response) {
        largest = std::max(largest, std::fabs(tap));
    }
    for (std::uint32_t j = 0; j < 2 && d.delayPhase == 2; ++j) {
        std::uint32_t above = 0;
        std::uint32_t at = 0;
        for (std::size_t k = 0; k < half; ++k) {
            if (std::fabs(phases[j][k]) > kNegligibleTap * largest) {
                ++above;
                at = static_cast<std::uint32_t>(k);
            }
        }
        if (above == 1) {
            d.delayPhase = j;
            d.delayFrames = at;
            d.delayGain = phases[j][at];
        }
    }
    d.firstStage = std::make_unique<DSP::Conv<double>>();
    d.firstStage->SetChannels(m_channels);
    if (d.delayPhase == 2) {
        for (std::uint32_t j = 0; j < 2; ++j) {
            d.firstStage->SetFilter(j, phases[j].data(), 2, static_cast<std::uint32_t>(half));
        }
    } else {
        d.firstStage->SetFilter(0, phases[1 - d.delayPhase].data(), 1, static_cast<std::uint32_t>(half));
        d.delayLine.Setup(m_channels, d.delayFrames);
        d.delayLines.resize(m_channels);
        d.doubledPointers.resize(m_channels);
    }
    d.firstStageBuffer.Setup(m_channels, 2 * m_blockSize);
    d.firstStagePhases.Setup(2 * m_channels, m_blockSize);
    d.firstStagePointers.resize(m_channels);
    d.firstStagePhasePointers.resize(2 * static_cast<std::size_t>(m_channels));
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        d.firstStagePointers[c] = d.firstStageBuffer.Channel(c);
        d.firstStagePhasePointers[c] = d.firstStagePhases.Channel(c);
        d.firstStagePhasePointers[m_channels + c] = d.firstStagePhases.Channel(m_channels + c);
    }

    double weighted = 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < response.size(); ++k) {
        weighted += static_cast<double>(k) * response[k];
        sum += response[k];
    }
    d.centroid = sum != 0.0 ? weighted / sum : 0.0;

    // The second stage converts from twice the input rate; the rates are passed reduced.
    const std::uint32_t g = Gcd(2 * d.M, d.L);
    d.secondStage = std::make_unique<XqResamplerImpl>(2 * d.M / g, d.L / g, m_channels, 2 * m_blockSize,
                                                      SecondStageParams(d.L, d.M, d.params),
                                                      static_cast<float>(d.centroid));
    d.inputScratch.Setup(m_channels, m_blockSize);
    d.outputScratch.Setup(m_channels, d.secondStage->GetMaxFrameCount());
    d.inputPointers.resize(m_channels);
    d.outputPointers.resize(m_channels);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        d.inputPointers[c] = d.inputScratch.Channel(c);
        d.outputPointers[c] = d.outputScratch.Channel(c);
    }
}

void XqResamplerImpl::BuildDoubling(Design& d) const
{
    d.doubling = true;
    // The calls' input frame counts repeat every L calls, as a single stage's would, from phase 0.
    d.initialPhase = 0;
    d.initialPosition = 0;
    BuildBlockTable(d);
    const std::uint32_t most = *std::max_element(d.blockFrames.begin(), d.blockFrames.end());
    d.doubler = std::unique_ptr<XqResamplerImpl>(
        new XqResamplerImpl(1, 2, m_channels, most, true, d.params, 0.0f, Stage::Single));
    // The doubler's first I input frames make max(0, 2 I - K) outputs, K being its first output's
    // position in half frames; the second stage is aligned to what that gives call by call.
    const Design& first = d.doubler->m_d;
    const std::int64_t K = first.initialPosition * 2 + first.initialPhase;
    std::vector<std::uint32_t> feed;
    std::int64_t frames = 0;
    std::int64_t made = 0;
    for (std::uint32_t k = 0; k <= 2 * d.L; ++k) {
        frames += d.blockFrames[k % d.L];
        const std::int64_t total = std::max<std::int64_t>(0, 2 * frames - K);
        feed.push_back(static_cast<std::uint32_t>(total - made));
        made = total;
    }
    const std::uint32_t g = Gcd(2 * d.M, d.L);
    d.secondStage = std::unique_ptr<XqResamplerImpl>(
        new XqResamplerImpl(2 * d.M / g, d.L / g, m_channels, m_blockSize, false, FedStageParams(d.params),
                            static_cast<float>(first.latency), Stage::Fed, std::move(feed)));
    d.latency = d.secondStage->m_d.latency;
    d.doublerOutputs.resize(m_channels);
    d.outputScratch.Setup(m_channels, m_blockSize);
    d.outputPointers.resize(m_channels);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        d.outputPointers[c] = d.outputScratch.Channel(c);
    }
}

bool XqResamplerImpl::FeedFits(const Design& d) const
{
    const std::int64_t L = d.L;
    const std::int64_t M = d.M;
    const std::int64_t block = m_blockSize;
    std::int64_t K = d.initialPosition * L + d.initialPhase;
    std::int64_t start = 0;
    std::int64_t fill = d.historyLength;
    for (const std::uint32_t frames : m_feed) {
        fill += frames;
        if (K / L < start || (K + (block - 1) * M) / L + d.T > fill) {
            return false;
        }
        K += block * M;
        start += frames;
    }
    return true;
}

void XqResamplerImpl::BuildSingleStage(Design& d) const
{
    const StagePlan p = PlanStage(m_inputRate, m_outputRate, m_fixedInput, d.params, m_stage != Stage::Any);
    const auto phases = static_cast<std::uint32_t>(p.phaseCount);
    d.phaseCount = phases;
    std::vector<double> h(static_cast<std::size_t>(p.T) * phases, 0.0);
    const std::uint32_t size = DesignPrototypeFilter(h, static_cast<std::uint32_t>(p.f * phases), d.params,
                                                     phases, p.decimation, 4 * phases);
    d.T = std::max<std::uint32_t>(1, size / phases);
    h.resize(static_cast<std::size_t>(d.T) * phases, 0.0);

    double weighted = 0.0;
    double sum = 0.0;
    for (std::size_t k = 0; k < h.size(); ++k) {
        weighted += static_cast<double>(k) * h[k];
        sum += h[k];
    }
    d.centroid = sum != 0.0 ? weighted / sum : 0.0;

    d.advance.resize(d.L);
    d.nextPhase.resize(d.L);
    d.phaseRow.resize(d.L);
    d.ratioApproximated = phases != d.L;
    d.phaseScale = d.ratioApproximated ? static_cast<float>(phases) / static_cast<float>(d.L) : 1.0f;
    for (std::uint32_t i = 0; i < d.L; ++i) {
        d.advance[i] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) + d.M) / d.L);
        d.nextPhase[i] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(i) + d.M) % d.L);
        if (d.ratioApproximated) {
            const long row = std::lround(static_cast<float>(i) * d.phaseScale);
            d.phaseRow[i] = static_cast<std::uint32_t>(std::min<long>(row, static_cast<long>(phases) - 1));
        }
    }
    if (!d.ratioApproximated) {
        // Rows are stored in the order the outputs visit the phases (one cycle through all L, since
        // M and L are coprime), so consecutive outputs read consecutive memory.
        std::uint32_t ph = 0;
        for (std::uint32_t k = 0; k < d.L; ++k) {
            d.phaseRow[ph] = k;
            ph = d.nextPhase[ph];
        }
    }
    d.phaseTable.assign(h.size(), 0.0);
    for (std::uint32_t i = 0; i < d.L; ++i) {
        if (d.ratioApproximated && i != 0 && d.phaseRow[i] == d.phaseRow[i - 1]) {
            continue;
        }
        const std::uint32_t prototypeRow = d.ratioApproximated ? d.phaseRow[i] : i;
        double* row = d.phaseTable.data() + static_cast<std::size_t>(d.phaseRow[i]) * d.T;
        for (std::uint32_t j = 0; j < d.T; ++j) {
            row[j] = h[static_cast<std::size_t>(j + 1) * phases - 1 - prototypeRow];
        }
    }

    // FixedOutput: when a call's last window would need the first frame of the next call, the
    // engine holds one frame back (one input frame more delay, counted in the latency).
    // A fed stage holds back as many frames as its feed needs.
    Align(d, 0);
    BuildBlockTable(d);
    if (m_stage == Stage::Fed) {
        for (std::uint32_t lookAhead = 1; !FeedFits(d); ++lookAhead) {
            if (lookAhead > kMaxFedLookAhead) {
                throw std::invalid_argument("resampler stages do not align");
            }
            Align(d, lookAhead);
        }
    } else if (!m_fixedInput && ReadsPastInput(d)) {
        Align(d, 1);
        BuildBlockTable(d);
    }

    const std::uint64_t block = m_blockSize;
    std::uint64_t capacity = m_fixedInput ? block : CeilDiv(block * d.M, d.L) + 1;
    if (m_stage == Stage::Fed) {
        capacity = *std::max_element(m_feed.begin(), m_feed.end());
    }
    const std::uint64_t outputs = m_fixedInput ? CeilDiv(block * d.L, d.M) + 1 : block;
    std::uint32_t margin = 0;
    if (!d.ratioApproximated) {
        if (const auto plan = detail::PlanPolyphaseFft(d.L, d.M, d.T, static_cast<std::uint32_t>(outputs))) {
            d.transformed = std::make_unique<detail::PolyphaseFft>(*plan, d.phaseTable.data(), d.phaseRow.data(),
                                                                   d.L, d.M, d.T);
        } else if (const std::uint32_t used = UsedTaps(d.phaseTable.data(), d.L, d.T);
                   const auto pairs = PlanPairs(d.L, d.M, used)) {
            // The rows' common run of trailing zeros (the design pads its length to whole vectors)
            // is left out of the copies, so the shifted ones fit the same width.
            d.pairWidth = pairs->width;
            d.pairShifts = pairs->shifts;
            d.pairTable.assign(static_cast<std::size_t>(d.L) * d.pairShifts * d.pairWidth, 0.0);
            for (std::uint32_t k = 0; k < d.L; ++k) {
                const double* row = d.phaseTable.data() + static_cast<std::size_t>(k) * d.T;
                for (std::uint32_t shift = 0; shift < d.pairShifts; ++shift) {
                    double* copy =
                        d.pairTable.data() + (static_cast<std::size_t>(k) * d.pairShifts + shift) * d.pairWidth;
                    std::copy(row, row + used, copy + shift);
                }
            }
            margin = d.pairWidth > d.T ? d.pairWidth - d.T : 0;
            const bool allPair = std::all_of(d.advance.begin(), d.advance.end(),
                                             [&](std::uint32_t a) { return a < d.pairShifts; });
            d.pairPeriod = allPair && d.L % 2 == 0 ? d.L : 0;
        }
    }
    d.history.Setup(m_channels, static_cast<std::uint32_t>(d.historyLength + capacity + margin));
    d.outputScratch.Setup(m_channels, static_cast<std::uint32_t>(outputs));
    d.outputPointers.resize(m_channels);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        d.outputPointers[c] = d.outputScratch.Channel(c);
    }
}

void XqResamplerImpl::Align(Design& d, std::uint32_t lookAhead) const
{
    d.historyLength = d.T - 1 + lookAhead;
    const double delay = static_cast<double>(m_preDelay) + lookAhead;
    const double L = d.L;
    // The centroid counts prototype taps of the held phases; the alignment counts 1/L frames.
    const double centroid = d.ratioApproximated ? (d.centroid + 1.0) * L / d.phaseCount - 1.0 : d.centroid;
    const double whole = std::trunc(delay);
    const double n = (delay - whole) * L <= centroid ? whole : whole + 1.0;
    const double shifted = centroid - (delay - n) * L;
    const std::int64_t maxJ = static_cast<std::int64_t>(d.T) * d.L - 1;
    const std::int64_t J = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::round(shifted)), 0, maxJ);
    const std::int64_t I = std::max<std::int64_t>(0, static_cast<std::int64_t>(d.T) - J / d.L +
                                                         static_cast<std::int64_t>(n) - 1);
    const std::uint64_t K =
        static_cast<std::uint64_t>(I) * d.L + (d.L - 1 - static_cast<std::uint64_t>(J % d.L));
    const std::uint64_t E = K / d.M;
    const std::uint64_t Q = K - E * d.M;
    d.latency = static_cast<std::uint32_t>(E);
    d.initialPhase = static_cast<std::uint32_t>(Q % d.L);
    d.initialPosition = static_cast<std::int64_t>(Q / d.L);
}

void XqResamplerImpl::BuildBlockTable(Design& d) const
{
    const std::uint64_t block = m_blockSize;
    if (m_fixedInput) {
        d.blockFrames.assign(d.M, 0);
        std::int64_t fill = d.historyLength;
        std::int64_t position = d.initialPosition;
        std::uint64_t phase = d.initialPhase;
        const std::uint64_t skip = block * d.L / d.M;
        for (std::uint32_t e = 0; e < d.M; ++e) {
            fill += static_cast<std::int64_t>(block);
            const std::uint64_t t = d.M * skip + phase;
            position += static_cast<std::int64_t>(t / d.L);
            phase = t % d.L;
            std::uint64_t count = 0;
            while (position + d.T <= fill) {
                position += d.advance[phase];
                phase = d.nextPhase[phase];
                ++count;
            }
            d.blockFrames[e] = static_cast<std::uint32_t>(skip + count);
            fill -= static_cast<std::int64_t>(block);
            position -= static_cast<std::int64_t>(block);
        }
    } else {
        d.blockFrames.assign(d.L, 0);
        std::uint64_t phase = d.initialPhase;
        for (std::uint32_t i = 0; i < d.L; ++i) {
            const std::uint64_t t = block * d.M + phase;
            d.blockFrames[i] = static_cast<std::uint32_t>(t / d.L);
            phase = t % d.L;
        }
    }
}

bool XqResamplerImpl::ReadsPastInput(const Design& d) const
{
    if (m_blockSize == 0) {
        return false;
    }
    std::uint64_t phase = d.initialPhase;
    for (std::uint32_t i = 0; i < d.L; ++i) {
        const std::uint64_t last = ((static_cast<std::uint64_t>(m_blockSize) - 1) * d.M + phase) / d.L;
        const std::uint64_t newest = static_cast<std::uint64_t>(d.initialPosition) + last + d.T - 1;
        if (newest >= static_cast<std::uint64_t>(d.historyLength) + d.blockFrames[i]) {
            return true;
        }
        phase = (static_cast<std::uint64_t>(m_blockSize) * d.M + phase) % d.L;
    }
    return false;
}

void XqResamplerImpl::SetKernels(XqPlatform::Vector::Kernels kernels)
{
    m_kernels = kernels;
    for (XqResamplerImpl* stage : {m_d.secondStage.get(), m_d.doubler.get()}) {
        if (stage != nullptr) {
            stage->SetKernels(kernels);
        }
    }
    if (m_d.firstStage) {
        m_d.firstStage->SetKernels(kernels);
    }
}

bool XqResamplerImpl::IsRatioApproximated()
{
    if (m_d.doubling) {
        return m_d.doubler->IsRatioApproximated() || m_d.secondStage->IsRatioApproximated();
    }
    if (m_d.twoStage && m_d.secondStage) {
        return m_d.secondStage->IsRatioApproximated();
    }
    return m_d.ratioApproximated;
}

void XqResamplerImpl::Reset()
{
    std::fill(m_d.history.data.begin(), m_d.history.data.end(), 0.0);
    m_historyFill = m_d.historyLength;
    m_phase = m_d.initialPhase;
    m_position = m_d.initialPosition;
    m_dither = kDitherSeed;
    m_blockCounter = 0;
    if (m_d.twoStage) {
        m_d.firstStage->SetChannels(m_channels);
        std::fill(m_d.delayLine.data.begin(), m_d.delayLine.data.end(), 0.0);
        m_d.secondStage->Reset();
    }
    if (m_d.doubling) {
        m_d.doubler->Reset();
        m_d.secondStage->Reset();
    }
}

std::uint32_t XqResamplerImpl::GetLatency()
{
    if (EqualRates()) {
        return m_d.latency;
    }
    if (m_d.twoStage || m_d.doubling) {
        return m_d.secondStage->GetLatency();
    }
    return m_d.latency;
}

std::uint32_t XqResamplerImpl::GetMaxFrameCount()
{
    if (EqualRates()) {
        return m_blockSize;
    }
    if (m_d.twoStage) {
        return m_d.secondStage->GetMaxFrameCount();
    }
    const std::uint64_t block = m_blockSize;
    return static_cast<std::uint32_t>(m_fixedInput ? block * m_d.L / m_d.M + 1 : block * m_d.M / m_d.L + 1);
}

std::uint32_t XqResamplerImpl::GetBlockFrameCount(std::uint32_t callsAhead)
{
    if (EqualRates()) {
        return m_blockSize;
    }
    if (m_d.twoStage) {
        return m_d.secondStage->GetBlockFrameCount(callsAhead);
    }
    const std::uint64_t period = m_d.blockFrames.size();
    return m_d.blockFrames[(static_cast<std::uint64_t>(m_blockCounter) + callsAhead) % period];
}

std::uint32_t XqResamplerImpl::ProcessSingleStage(const double* const* inputs, double* const* outputs,
                                                  std::uint32_t inputFrames, std::uint32_t outputFrames)
{
    const std::size_t stride = m_d.history.stride;
    double* history = m_d.history.data.data();
    for (std::uint32_t c = 0; c < m_channels && inputFrames != 0 && inputs != nullptr; ++c) {
        std::memcpy(history + c * stride + m_historyFill, inputs[c], sizeof(double) * inputFrames);
    }
    m_historyFill += inputFrames;
    // Paired outputs read a few frames past the input; they meet zero taps, and stale values there
    // might not be finite.
    for (std::uint32_t c = 0; c < m_channels && m_d.pairWidth > m_d.T; ++c) {
        std::fill_n(history + c * stride + m_historyFill, m_d.pairWidth - m_d.T, 0.0);
    }

    // FixedInput: every output whose window is complete (at most outputFrames); FixedOutput:
    // exactly outputFrames, whose windows the frame-count table keeps inside the history.
    const detail::PolyphaseRun run{m_d.phaseTable.data(),
                                   m_d.advance.data(),
                                   m_d.nextPhase.data(),
                                   m_d.phaseRow.data(),
                                   history,
                                   stride,
                                   m_d.T,
                                   m_channels,
                                   m_d.pairWidth != 0 ? m_d.pairTable.data() : nullptr,
                                   m_d.pairWidth,
                                   m_d.pairShifts,
                                   m_d.pairPeriod,
                                   m_d.M,
                                   m_kernels};
    const std::uint32_t made =
        m_d.transformed
            ? m_d.transformed->Run(run, outputs, outputFrames, m_fixedInput, m_historyFill, m_position, m_phase)
            : detail::RunPolyphase(run, outputs, outputFrames, m_fixedInput, m_historyFill, m_position, m_phase);

    const std::uint32_t keep = m_historyFill - inputFrames;
    for (std::uint32_t c = 0; c < m_channels && inputFrames != 0; ++c) {
        double* h = history + c * stride;
        std::memmove(h, h + inputFrames, sizeof(double) * keep);
    }
    m_historyFill = keep;
    m_position -= inputFrames;
    return made;
}

void XqResamplerImpl::Process(const double* const* inputs, double* const* outputs)
{
    if (EqualRates()) {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            if (m_blockSize != 0) {
                std::memmove(outputs[c], inputs[c], sizeof(double) * m_blockSize);
            }
        }
        return;
    }
    if (m_d.twoStage) {
        RunTwoStage(inputs, outputs);
        return;
    }
    if (m_d.doubling) {
        RunDoubling(inputs, outputs);
        return;
    }
    RunSingleStage(inputs, outputs);
}

template <typename In> void XqResamplerImpl::RunTwoStage(const In* const* inputs, double* const* outputs)
{
    double* const* tables[2] = {m_d.firstStagePhasePointers.data(),
                                m_d.firstStagePhasePointers.data() + m_channels};
    // The doubled frames go straight into the second stage's history, which converts them; a
    // second stage that copies (doubling to the output rate) takes them as its input.
    XqResamplerImpl& second = *m_d.secondStage;
    const bool copies = second.EqualRates();
    const auto doubled = [&](std::uint32_t c) {
        return copies ? m_d.firstStagePointers[c] : second.m_d.history.Channel(c) + second.m_historyFill;
    };
    if (m_d.delayPhase == 2) {
        m_d.firstStage->Process(inputs, m_blockSize, tables, 0, 2, true);
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            Interleave(tables[0][c], tables[1][c], doubled(c), m_blockSize);
        }
    } else if (m_channels % 2 == 0 && [&] {
                   // Each hop of the convolver goes straight into the doubled blocks of its pair of
                   // channels.
                   for (std::uint32_t c = 0; c < m_channels; ++c) {
                       m_d.delayLines[c] = m_d.delayLine.Channel(c);
                       m_d.doubledPointers[c] = doubled(c);
                   }
                   DelayedPairs<In> pairs{inputs,          m_d.delayLines.data(), m_d.doubledPointers.data(),
                                          m_d.delayFrames, m_d.delayGain,         1 - m_d.delayPhase,
                                          m_kernels};
                   return m_d.firstStage->ProcessPairs(inputs, m_blockSize, &DelayedPairs<In>::Take, &pairs);
               }()) {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            KeepDelayed(m_d.delayLines[c], inputs[c], m_d.delayFrames, m_blockSize);
        }
    } else {
        const std::uint32_t dense = 1 - m_d.delayPhase;
        m_d.firstStage->Process(inputs, m_blockSize, tables + dense, 0, 0, true);
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            InterleaveDelayed(m_kernels, tables[dense][c], m_d.delayLine.Channel(c), inputs[c], m_d.delayFrames,
                              m_d.delayGain, dense, doubled(c), m_blockSize);
        }
    }
    if (copies) {
        second.Process(m_d.firstStagePointers.data(), outputs);
    } else {
        second.RunSingleStage(nullptr, outputs);
    }
}

void XqResamplerImpl::RunDoubling(const double* const* inputs, double* const* outputs)
{
    const std::uint32_t n = GetBlockFrameCount(0);
    XqResamplerImpl& second = *m_d.secondStage;
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        m_d.doublerOutputs[c] = second.m_d.history.Channel(c) + second.m_historyFill;
    }
    const std::uint32_t made = m_d.doubler->ProcessSingleStage(inputs, m_d.doublerOutputs.data(), n, 2 * n + 1);
    second.ProcessSingleStage(nullptr, outputs, made, m_blockSize);
    m_blockCounter = (m_blockCounter + 1) % m_d.L;
}

void XqResamplerImpl::RunSingleStage(const double* const* inputs, double* const* outputs)
{
    if (m_fixedInput) {
        ProcessSingleStage(inputs, outputs, m_blockSize, GetMaxFrameCount());
        m_blockCounter = (m_blockCounter + 1) % m_d.M;
    } else {
        ProcessSingleStage(inputs, outputs, GetBlockFrameCount(0), m_blockSize);
        m_blockCounter = (m_blockCounter + 1) % m_d.L;
    }
}

void XqResamplerImpl::Process(const float* const* inputs, float* const* outputs)
{
    if (EqualRates()) {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            if (m_blockSize != 0) {
                std::memmove(outputs[c], inputs[c], sizeof(float) * m_blockSize);
            }
        }
        return;
    }
    const std::uint32_t n = GetBlockFrameCount(0);
    const std::uint32_t inputFrames = m_fixedInput ? m_blockSize : n;
    const std::uint32_t outputFrames = m_fixedInput ? n : m_blockSize;
    // A single stage widens the input straight into its history, a doubling one into its doubler's.
    const bool single = !m_d.twoStage && !m_d.doubling;
    XqResamplerImpl& widened = m_d.doubling ? *m_d.doubler : *this;
    for (std::uint32_t c = 0; c < m_channels && !m_d.twoStage; ++c) {
        Widen(inputs[c], widened.m_d.history.Channel(c) + widened.m_historyFill, inputFrames);
    }
    if (single) {
        RunSingleStage(nullptr, m_d.outputPointers.data());
    } else if (m_d.doubling) {
        RunDoubling(nullptr, m_d.outputPointers.data());
    } else {
        // The first stage widens the input as it takes it.
        RunTwoStage(inputs, m_d.outputPointers.data());
    }
    // The channels narrow one after another on one generator, as one run.
    Util::DitheredNarrowRuns(m_dither, m_d.outputPointers.data(), outputs, m_channels, outputFrames,
                             m_kernels);
}

} // namespace XqResampler
