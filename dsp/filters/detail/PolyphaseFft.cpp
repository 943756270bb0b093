#include "dsp/filters/detail/PolyphaseFft.h"

#include "dsp/filters/detail/DoubleVector4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace XqResampler::detail {

namespace {

// Classes beyond this would hold more spectra than the direct sums are worth.
constexpr std::uint64_t kMaxClasses = 16;
// Taps below this share of a row's largest are the design's rounding (a half-band prototype's
// zeros come out near 1e-16 of its centre); summing them or not moves a sum by less than its own
// rounding.
constexpr double kNegligible = 1e-14;
constexpr std::uint32_t kMaxOrder = 16;

std::uint32_t SubTaps(std::uint32_t M, std::uint32_t T)
{
    return (T + M - 2) / M + 1;
}

// Sum of x - x: NaN exactly when a value is not finite.
bool AllFinite(const double* x, std::size_t n)
{
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        a += x[k] - x[k];
        b += x[k + 1] - x[k + 1];
        c += x[k + 2] - x[k + 2];
        d += x[k + 3] - x[k + 3];
    }
    for (; k < n; ++k) {
        a += x[k] - x[k];
    }
    return (a + b) + (c + d) == 0.0;
}


// dst = sum over `count` streams of filter * stream, bin by bin, two bins a step. Each filter holds
// per pair of bins (re, im, re, im) and then (-im, re, -im, re), so a product is two multiply-adds
// against the stream's real and imaginary parts.
__attribute__((always_inline)) inline void SumProductsBody(const double* const* filters,
                                                           const double* const* streams, std::uint32_t count,
                                                           double* dst, std::uint32_t pairs)
{
    for (std::uint32_t k = 0; k < pairs; ++k) {
        V4 sum = {};
        for (std::uint32_t s = 0; s < count; ++s) {
            const double* f = filters[s] + 8 * static_cast<std::size_t>(k);
            const V4 u = XQ_V4_LOAD(streams[s] + 4 * static_cast<std::size_t>(k));
            const V4 re = __builtin_shufflevector(u, u, 0, 0, 2, 2);
            const V4 im = __builtin_shufflevector(u, u, 1, 1, 3, 3);
            sum += XQ_V4_LOAD(f) * re + XQ_V4_LOAD(f + 4) * im;
        }
        XQ_V4_STORE(dst + 4 * static_cast<std::size_t>(k), sum);
    }
}

XQ_RESAMPLER_WIDE void SumProductsWide(const double* const* filters, const double* const* streams,
                                       std::uint32_t count, double* dst, std::uint32_t pairs)
{
    SumProductsBody(filters, streams, count, dst, pairs);
}

void SumProductsBaseline(const double* const* filters, const double* const* streams, std::uint32_t count,
                         double* dst, std::uint32_t pairs)
{
    SumProductsBody(filters, streams, count, dst, pairs);
}

void SumProducts(XqPlatform::Vector::Kernels kernels, const double* const* filters,
                 const double* const* streams, std::uint32_t count, double* dst, std::uint32_t pairs)
{
    XqPlatform::Vector::UsesAvx2(kernels) ? SumProductsWide(filters, streams, count, dst, pairs)
                                          : SumProductsBaseline(filters, streams, count, dst, pairs);
}

// n values of x, every step-th, into dst, reading nothing past the last; pairs deinterleaved four
// at a time.
__attribute__((always_inline)) inline void GatherBody(const double* x, std::uint32_t step, std::uint32_t n,
                                                      double* dst)
{
    std::uint32_t t = 0;
    if (step == 2) {
        // The step reads x[2t .. 2t + 7]; the last value read at all is x[2n - 2].
        for (; t + 4 < n; t += 4) {
            XQ_V4_STORE(dst + t, __builtin_shufflevector(XQ_V4_LOAD(x + 2 * t), XQ_V4_LOAD(x + 2 * t + 4), 0, 2, 4, 6));
        }
    }
    for (; t < n; ++t) {
        dst[t] = x[static_cast<std::size_t>(t) * step];
    }
}

XQ_RESAMPLER_WIDE void GatherWide(const double* x, std::uint32_t step, std::uint32_t n, double* dst)
{
    GatherBody(x, step, n, dst);
}

void GatherBaseline(const double* x, std::uint32_t step, std::uint32_t n, double* dst)
{
    GatherBody(x, step, n, dst);
}

void Gather(XqPlatform::Vector::Kernels kernels, const double* x, std::uint32_t step, std::uint32_t n,
            double* dst)
{
    XqPlatform::Vector::UsesAvx2(kernels) ? GatherWide(x, step, n, dst) : GatherBaseline(x, step, n, dst);
}

// One transform state per order for every converter of the process: planning costs more than the
// rest of a converter's set-up, and a state serves any number of threads, each with its own work
// buffer. Kept to the process's end (never destroyed, so no exit order matters). Set-up threads.
std::shared_ptr<const IPP::FFTState_Double> SharedTransform(unsigned order)
{
    static std::mutex lock;
    static auto* states = new std::array<std::shared_ptr<const IPP::FFTState_Double>, kMaxOrder + 1>();
    if (order > kMaxOrder) {
        return {};
    }
    const std::lock_guard<std::mutex> guard(lock);
    if (!(*states)[order]) {
        (*states)[order] = IPP::MakeSharedFFTState<IPP::FFTState_Double>(order);
    }
    return (*states)[order];
}

} // namespace

std::optional<PolyphaseFftPlan> PlanPolyphaseFft(std::uint32_t L, std::uint32_t M, std::uint32_t T,
                                                 std::uint32_t outputs)
{
    const std::uint64_t classes = static_cast<std::uint64_t>(L) * M;
    if (L == 0 || M == 0 || T == 0 || outputs == 0 || classes > kMaxClasses) {
        return std::nullopt;
    }
    const std::uint32_t G = SubTaps(M, T);
    const std::uint64_t perClass = (static_cast<std::uint64_t>(outputs) + L - 1) / L;
    // Costs per output and channel in multiply-adds of the direct sums: a real transform of N
    // points about 1.35 N log2 N, a spectral product about two per bin, gathering one per value.
    double best = 0.8 * T;
    std::optional<PolyphaseFftPlan> plan;
    for (std::uint32_t order = 4; order <= kMaxOrder; ++order) {
        const std::uint64_t N = 1ull << order;
        if (N < 2ull * (G + 1)) {
            continue;
        }
        const std::uint64_t R = N - G - 1;
        const std::uint64_t rounds = (perClass + R - 1) / R;
        const double n = static_cast<double>(N);
        const double round = 1.35 * n * order * static_cast<double>(M + L) + n * static_cast<double>(M * L) +
                             n * static_cast<double>(M + L);
        const double cost = static_cast<double>(rounds) * round / static_cast<double>(outputs);
        if (cost < best) {
            best = cost;
            const std::uint64_t pairs = N / 4 + 1;
            plan = PolyphaseFftPlan{static_cast<std::uint32_t>(N), G,
                                    8 * (classes * M * 8 * pairs + (M + 1) * 4 * pairs + N) + 64 * N};
        }
        if (rounds == 1) {
            break;
        }
    }
    return plan;
}

PolyphaseFft::PolyphaseFft(const PolyphaseFftPlan& plan, const double* table, const std::uint32_t* phaseRow,
                           std::uint32_t L, std::uint32_t M, std::uint32_t T)
    : m_L(L), m_M(M), m_T(T), m_size(plan.fftSize), m_subTaps(plan.subTaps),
      m_perClass(plan.fftSize - plan.subTaps - 1), m_pairs(plan.fftSize / 4 + 1)
{
    m_fft = SharedTransform(DSP::FFTOrder(m_size));
    if (!m_fft) {
        throw std::bad_alloc();
    }
    m_work.assign(IPP::GetWorkBufferSize(*m_fft), 0);
    const std::uint32_t classes = L * M;
    m_spectra.assign(static_cast<std::size_t>(classes) * M * 8 * m_pairs, 0.0);
    m_streams.assign(static_cast<std::size_t>(M) * StreamStride(), 0.0);
    m_sum.assign(4 * static_cast<std::size_t>(m_pairs), 0.0);
    m_time.assign(m_size, 0.0);
    m_terms.assign(static_cast<std::size_t>(classes) * M, Term{});
    // Class r = beta * L + phase: the window of phase `phase` starts beta frames after a multiple of
    // M, so tap j meets stream (j + beta) mod M at offset (j + beta) / M.
    for (std::uint32_t r = 0; r < classes; ++r) {
        const std::uint32_t ph = r % L;
        const std::uint32_t beta = r / L;
        const double* row = table + static_cast<std::size_t>(phaseRow[ph]) * T;
        double largest = 0.0;
        for (std::uint32_t j = 0; j < T; ++j) {
            largest = std::max(largest, std::fabs(row[j]));
        }
        for (std::uint32_t s = 0; s < M; ++s) {
            std::fill(m_time.begin(), m_time.end(), 0.0);
            for (std::uint32_t i = 0; i < m_subTaps; ++i) {
                const std::int64_t j = static_cast<std::int64_t>(M) * i + s - beta;
                if (j >= 0 && j < static_cast<std::int64_t>(T)) {
                    m_time[i] = row[j];
                }
            }
            // A sub-filter of one tap (or none) above the design's rounding is summed directly:
            // at 2:1 the half-band prototype leaves one stream a single tap.
            Term& term = m_terms[static_cast<std::size_t>(r) * M + s];
            std::uint32_t nonzero = 0;
            for (std::uint32_t i = 0; i < m_subTaps; ++i) {
                if (std::fabs(m_time[i]) > kNegligible * largest) {
                    ++nonzero;
                    term = Term{static_cast<std::int32_t>(i), m_time[i]};
                }
            }
            if (nonzero <= 1) {
                term = nonzero == 0 ? Term{kZero, 0.0} : term;
                continue;
            }
            term = Term{kDense, 0.0};
            IPP::Forward(*m_fft, m_time.data(), m_sum.data(), m_work.data());
            // Correlation: the conjugate of the filter's spectrum, laid out for SumProducts.
            double* spectrum = Spectrum(r, s);
            for (std::uint32_t k = 0; k < m_pairs; ++k) {
                for (std::uint32_t b = 0; b < 2; ++b) {
                    const double re = m_sum[4 * k + 2 * b];
                    const double im = -m_sum[4 * k + 2 * b + 1];
                    spectrum[8 * k + 2 * b] = re;
                    spectrum[8 * k + 2 * b + 1] = im;
                    spectrum[8 * k + 4 + 2 * b] = -im;
                    spectrum[8 * k + 4 + 2 * b + 1] = re;
                }
            }
        }
    }
}

void PolyphaseFft::Round(const PolyphaseRun& run, double* const* outputs, std::uint32_t first, std::uint32_t count,
                         std::int64_t K, std::int64_t end)
{
    const std::uint32_t L = m_L;
    const std::uint32_t M = m_M;
    const std::uint32_t N = m_size;
    const std::int64_t A = K / L / M;
    // The streams' values that the round's sums read; the rest of each transform stays zero.
    const std::uint32_t used = std::min<std::uint32_t>(N, (count + L - 1) / L + m_subTaps + 1);
    // The streams that some class of the round transforms.
    bool dense[kMaxClasses] = {};
    for (std::uint32_t j = 0; j < L && j < count; ++j) {
        const auto r = static_cast<std::uint32_t>((K + static_cast<std::int64_t>(j) * M) % (static_cast<std::int64_t>(L) * M));
        for (std::uint32_t s = 0; s < M; ++s) {
            dense[s] = dense[s] || m_terms[static_cast<std::size_t>(r) * M + s].tap == kDense;
        }
    }
    for (std::uint32_t c = 0; c < run.channels; ++c) {
        const double* x = run.history + static_cast<std::size_t>(c) * run.stride;
        for (std::uint32_t s = 0; s < M; ++s) {
            if (!dense[s]) {
                continue;
            }
            const std::int64_t start = s + static_cast<std::int64_t>(M) * A;
            const std::int64_t available = std::min<std::int64_t>(end, run.stride) - start;
            const std::uint32_t n =
                available <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(used, (available + M - 1) / M));
            Gather(run.kernels, x + start, M, n, m_time.data());
            std::fill(m_time.begin() + n, m_time.end(), 0.0);
            IPP::Forward(*m_fft, m_time.data(), m_streams.data() + static_cast<std::size_t>(s) * StreamStride(),
                         m_work.data());
        }
        for (std::uint32_t j = 0; j < L && j < count; ++j) {
            const std::int64_t Kj = K + static_cast<std::int64_t>(j) * M;
            const auto r = static_cast<std::uint32_t>(Kj % (static_cast<std::int64_t>(L) * M));
            const std::int64_t d = Kj / L / M - A;
            const Term* terms = m_terms.data() + static_cast<std::size_t>(r) * M;
            const double* filters[kMaxClasses];
            const double* streams[kMaxClasses];
            std::uint32_t transformed = 0;
            for (std::uint32_t s = 0; s < M; ++s) {
                if (terms[s].tap == kDense) {
                    filters[transformed] = Spectrum(r, s);
                    streams[transformed] = m_streams.data() + static_cast<std::size_t>(s) * StreamStride();
                    ++transformed;
                }
            }
            if (transformed != 0) {
                SumProducts(run.kernels, filters, streams, transformed, m_sum.data(), m_pairs);
                IPP::Inverse(*m_fft, m_sum.data(), m_time.data(), m_work.data());
            } else {
                std::fill(m_time.begin(), m_time.end(), 0.0);
            }
            double* y = outputs[c] + first;
            const double* v = m_time.data() + d;
            if (L == 1) {
                std::memcpy(y, v, sizeof(double) * count);
            } else {
                for (std::uint32_t n = j, k = 0; n < count; n += L, ++k) {
                    y[n] = v[k];
                }
            }
            for (std::uint32_t s = 0; s < M; ++s) {
                if (terms[s].tap < 0) {
                    continue;
                }
                // Output k of the class reads stream s at A + d + k + tap.
                const double g = terms[s].value;
                const double* u = x + s + static_cast<std::int64_t>(M) * (A + d + terms[s].tap);
                for (std::uint32_t n = j, k = 0; n < count; n += L, ++k) {
                    y[n] += g * u[static_cast<std::size_t>(k) * M];
                }
            }
        }
    }
}

std::uint32_t PolyphaseFft::Run(const PolyphaseRun& run, double* const* outputs, std::uint32_t maxOutputs,
                                bool untilFull, std::int64_t fill, std::int64_t& position, std::uint32_t& phase)
{
    const std::int64_t L = m_L;
    const std::int64_t M = m_M;
    const std::int64_t K0 = position * L + phase;
    std::int64_t total = maxOutputs;
    if (untilFull) {
        // Output n fits while its window ends inside the history: K0 + n M < (fill - T + 1) L.
        const std::int64_t room = (fill - static_cast<std::int64_t>(m_T) + 1) * L - K0;
        total = room <= 0 ? 0 : std::min<std::int64_t>(total, (room + M - 1) / M);
    }
    if (total == 0) {
        return 0;
    }
    const auto count = static_cast<std::uint32_t>(total);
    // Every frame a round gathers: from the first stream's start to the last window's end.
    const std::int64_t firstFrame = K0 / L / M * M;
    const std::int64_t lastFrame = (K0 + (total - 1) * M) / L + m_T;
    bool finite = true;
    for (std::uint32_t c = 0; c < run.channels && finite; ++c) {
        finite = AllFinite(run.history + static_cast<std::size_t>(c) * run.stride + firstFrame,
                           static_cast<std::size_t>(lastFrame - firstFrame));
    }
    if (!finite) {
        return RunPolyphase(run, outputs, count, false, fill, position, phase);
    }
    const std::uint32_t perRound = m_perClass * m_L;
    for (std::uint32_t first = 0; first < count; first += perRound) {
        Round(run, outputs, first, std::min(perRound, count - first), K0 + static_cast<std::int64_t>(first) * M,
              lastFrame);
    }
    const std::int64_t K = K0 + total * M;
    position = K / L;
    phase = static_cast<std::uint32_t>(K % L);
    return count;
}

} // namespace XqResampler::detail
