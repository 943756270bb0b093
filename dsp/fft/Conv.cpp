/*
 * Convolves several channels with equal-length filters by overlap-save in the frequency domain.
 * SetFilter picks the transform size and stores each filter's spectrum twice: a half spectrum for
 * real transforms and a whole one for channel pairs. Processing cuts a block into hops: new
 * samples go behind the kept tail of a history, which is transformed, multiplied and transformed
 * back. Histories are held per channel or interleaved per pair, and m_paired says which form is
 * current. The helpers at the top exist in an AVX2 and a baseline build, chosen at run time.
 */
#include "dsp/fft/Conv.h"

#include <algorithm>
#include <cstring>

namespace DSP {

namespace {

// Lets single functions use AVX2 and FMA while the others keep the file's own target. They may run
// only on a processor with both.
#define XQ_CONV_WIDE __attribute__((target("avx2,fma")))

// Complex products over `bins` interleaved bins: dst = a * b (dst may be a).
template <typename T>
__attribute__((always_inline)) inline void MultiplyBins(const T* a, const T* b, T* dst, std::uint32_t bins)
{
    for (std::uint32_t k = 0; k < bins; ++k) {
        // Both parts are computed before either is stored, because Hop passes the same buffer as a
        // and dst.
        const T re = a[2 * k] * b[2 * k] - a[2 * k + 1] * b[2 * k + 1];
        const T im = a[2 * k] * b[2 * k + 1] + a[2 * k + 1] * b[2 * k];
        dst[2 * k] = re;
        dst[2 * k + 1] = im;
    }
}

#pragma GCC diagnostic ignored "-Wpsabi"
// Four doubles, or two complex bins. Passing this type without AVX draws the ABI warning switched
// off above; the helpers that take it are always inlined, so no V4 crosses a real call.
typedef double V4 __attribute__((vector_size(32)));

// Reads 32 bytes, which is four elements only when T is double, so generic callers test sizeof(T)
// first. memcpy asks for no alignment of p.
template <typename T> __attribute__((always_inline)) inline V4 Load4(const T* p)
{
    V4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

template <typename T> __attribute__((always_inline)) inline void Store4(T* p, V4 v)
{
    std::memcpy(p, &v, sizeof(v));
}

// dst = z * h over `bins` interleaved bins (an even count), h laid out per two bins as (re, im,
// re, im) and then (-im, re, -im, re): each product is two multiply-adds against z's real and
// imaginary parts.
template <typename T>
__attribute__((always_inline)) inline void MultiplyLaidOut(const T* z, const T* h, T* dst, std::uint32_t bins)
{
    std::uint32_t k = 0;
    // For double one V4 holds two bins, the unit of h's layout. Float skips this and does all its
    // work in the scalar loop below.
    if constexpr (sizeof(T) == sizeof(double)) {
        for (; 2 * k + 2 <= bins; ++k) {
            const V4 u = Load4(z + 4 * k);
            // u is (r0, i0, r1, i1), split into (r0, r0, r1, r1) and (i0, i0, i1, i1). With z = 1
            // + 2i and h = 3 + 4i the first two lanes are 3 * 1 - 4 * 2 = -5 and 4 * 1 + 3 * 2 =
            // 10, which is z * h.
            const V4 re = __builtin_shufflevector(u, u, 0, 0, 2, 2);
            const V4 im = __builtin_shufflevector(u, u, 1, 1, 3, 3);
            Store4(dst + 4 * k, Load4(h + 8 * k) * re + Load4(h + 8 * k + 4) * im);
        }
    }
    for (; 2 * k + 2 <= bins; ++k) {
        for (std::uint32_t b = 0; b < 2; ++b) {
            const T re = z[4 * k + 2 * b];
            const T im = z[4 * k + 2 * b + 1];
            dst[4 * k + 2 * b] = h[8 * k + 2 * b] * re + h[8 * k + 4 + 2 * b] * im;
            dst[4 * k + 2 * b + 1] = h[8 * k + 2 * b + 1] * re + h[8 * k + 4 + 2 * b + 1] * im;
        }
    }
}

// Two channels into one complex signal, and back out of it.
template <typename T>
__attribute__((always_inline)) inline void InterleaveBody(const T* re, const T* im, T* dst, std::uint32_t n)
{
    std::uint32_t i = 0;
    if constexpr (sizeof(T) == sizeof(double)) {
        for (; i + 4 <= n; i += 4) {
            const V4 r = Load4(re + i);
            const V4 m = Load4(im + i);
            // Indices 0 to 3 select from r and 4 to 7 from m, so this stores r0, m0, r1, m1 and
            // the next line r2, m2, r3, m3.
            Store4(dst + 2 * i, __builtin_shufflevector(r, m, 0, 4, 1, 5));
            Store4(dst + 2 * i + 4, __builtin_shufflevector(r, m, 2, 6, 3, 7));
        }
    }
    for (; i < n; ++i) {
        dst[2 * i] = re[i];
        dst[2 * i + 1] = im[i];
    }
}

// The same from float channels into a double signal, widening on the way.
__attribute__((always_inline)) inline void InterleaveBody(const float* re, const float* im, double* dst,
                                                          std::uint32_t n)
{
    typedef float F4 __attribute__((vector_size(16)));
    std::uint32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        F4 r, m;
        std::memcpy(&r, re + i, sizeof(r));
        std::memcpy(&m, im + i, sizeof(m));
        const V4 wr = __builtin_convertvector(r, V4);
        const V4 wm = __builtin_convertvector(m, V4);
        Store4(dst + 2 * i, __builtin_shufflevector(wr, wm, 0, 4, 1, 5));
        Store4(dst + 2 * i + 4, __builtin_shufflevector(wr, wm, 2, 6, 3, 7));
    }
    for (; i < n; ++i) {
        dst[2 * i] = re[i];
        dst[2 * i + 1] = im[i];
    }
}

template <typename T>
__attribute__((always_inline)) inline void DeinterleaveBody(const T* src, T* re, T* im, std::uint32_t n)
{
    std::uint32_t i = 0;
    if constexpr (sizeof(T) == sizeof(double)) {
        for (; i + 4 <= n; i += 4) {
            const V4 a = Load4(src + 2 * i);
            const V4 b = Load4(src + 2 * i + 4);
            // a is (r0, i0, r1, i1) and b is (r2, i2, r3, i3), so elements 0, 2, 4, 6 are the four
            // real parts.
            Store4(re + i, __builtin_shufflevector(a, b, 0, 2, 4, 6));
            Store4(im + i, __builtin_shufflevector(a, b, 1, 3, 5, 7));
        }
    }
    for (; i < n; ++i) {
        re[i] = src[2 * i];
        im[i] = src[2 * i + 1];
    }
}

// The Wide and Baseline wrappers give each body two builds: the body is always inlined and so
// takes on the instruction set of the wrapper around it.
template <typename T> XQ_CONV_WIDE void MultiplyWide(const T* a, const T* b, T* dst, std::uint32_t bins)
{
    MultiplyBins(a, b, dst, bins);
}

template <typename T> void MultiplyBaseline(const T* a, const T* b, T* dst, std::uint32_t bins)
{
    MultiplyBins(a, b, dst, bins);
}

template <typename T>
XQ_CONV_WIDE void MultiplyLaidOutWide(const T* z, const T* h, T* dst, std::uint32_t bins)
{
    MultiplyLaidOut(z, h, dst, bins);
}

template <typename T> void MultiplyLaidOutBaseline(const T* z, const T* h, T* dst, std::uint32_t bins)
{
    MultiplyLaidOut(z, h, dst, bins);
}

template <typename In, typename T>
XQ_CONV_WIDE void InterleaveWide(const In* re, const In* im, T* dst, std::uint32_t n)
{
    InterleaveBody(re, im, dst, n);
}

template <typename In, typename T> void InterleaveBaseline(const In* re, const In* im, T* dst, std::uint32_t n)
{
    InterleaveBody(re, im, dst, n);
}

template <typename T> XQ_CONV_WIDE void DeinterleaveWide(const T* src, T* re, T* im, std::uint32_t n)
{
    DeinterleaveBody(src, re, im, n);
}

template <typename T> void DeinterleaveBaseline(const T* src, T* re, T* im, std::uint32_t n)
{
    DeinterleaveBody(src, re, im, n);
}

// The dispatchers make the run-time choice. `wide` must be false on a processor without AVX2 and
// FMA, where the Wide build would hit an illegal instruction.
template <typename T> void Multiply(bool wide, const T* a, const T* b, T* dst, std::uint32_t bins)
{
    wide ? MultiplyWide(a, b, dst, bins) : MultiplyBaseline(a, b, dst, bins);
}

template <typename T> void MultiplyByLaidOut(bool wide, const T* z, const T* h, T* dst, std::uint32_t bins)
{
    wide ? MultiplyLaidOutWide(z, h, dst, bins) : MultiplyLaidOutBaseline(z, h, dst, bins);
}

template <typename In, typename T> void Interleave(bool wide, const In* re, const In* im, T* dst, std::uint32_t n)
{
    wide ? InterleaveWide(re, im, dst, n) : InterleaveBaseline(re, im, dst, n);
}

template <typename T> void Deinterleave(bool wide, const T* src, T* re, T* im, std::uint32_t n)
{
    wide ? DeinterleaveWide(src, re, im, n) : DeinterleaveBaseline(src, re, im, n);
}

// Relies on Complex<T> being a real and then an imaginary T with nothing between, so that 2 * n
// values are seen as n complex ones.
template <typename T> XqPlatform::Vector::Complex<T>* AsComplex(T* values)
{
    return reinterpret_cast<XqPlatform::Vector::Complex<T>*>(values);
}

template <typename T> const XqPlatform::Vector::Complex<T>* AsComplex(const T* values)
{
    return reinterpret_cast<const XqPlatform::Vector::Complex<T>*>(values);
}

} // namespace

// Also works as a reset, since filters and transforms stay. Before the first SetFilter the length
// is 0, and SetFilter then sizes the histories. An odd last channel gets no pair history and stays
// in m_histories.
template <typename T> void Conv<T>::SetChannels(std::uint32_t numChannels)
{
    m_numChannels = numChannels;
    const std::size_t length = m_histories.empty() ? 0 : m_histories[0].size();
    m_histories.resize(numChannels);
    for (auto& history : m_histories) {
        history.assign(length, T(0));
    }
    m_pairHistories.resize(numChannels / 2);
    for (auto& history : m_pairHistories) {
        history.assign(2 * length, T(0));
    }
    m_paired = false;
}

// An index out of range or a zero length is ignored and the former filter stays. Only the spectra
// of `index` are computed, so after a change of length every index has to be set again before
// processing.
template <typename T>
void Conv<T>::SetFilter(std::uint32_t index, const T* coefficients, std::uint32_t numFilters,
                        std::uint32_t length)
{
    if (index >= numFilters || length == 0) {
        return;
    }
    const std::uint32_t oldLength = m_filters.empty() ? 0 : static_cast<std::uint32_t>(m_filters[0].size());
    m_filters.resize(numFilters);
    for (auto& filter : m_filters) {
        filter.resize(length);
    }
    std::copy(coefficients, coefficients + length, m_filters[index].begin());
    if (length != oldLength || !m_fft) {
        // Each transform holds length - 1 old samples beside the new ones. A block of 512 and a
        // length of 100 need 611, so n is 1024 and the hop 925. Without a block size the length
        // stands in: 199 gives n = 256 and a hop of 157. A new block size counts only when this
        // branch runs.
        const std::uint64_t extent =
            static_cast<std::uint64_t>(m_blockSize != 0 ? m_blockSize : length) + length - 1;
        std::uint32_t n = 8;
        while (n < extent) {
            n *= 2;
        }
        m_fftSize = n;
        m_hop = n - length + 1;
        m_fft = std::make_unique<FFTImpl<T>>(n);
        m_complexFft = std::make_unique<ComplexFFT>(0, n);
    }
    const std::uint32_t n = m_fftSize;
    for (auto& history : m_histories) {
        history.assign(n, T(0));
    }
    m_pairHistories.resize(m_numChannels / 2);
    for (auto& history : m_pairHistories) {
        history.assign(2 * static_cast<std::size_t>(n), T(0));
    }
    m_paired = false;
    m_timeBuffer.resize(n);
    m_filterSpectra.resize(numFilters);
    for (auto& spectrum : m_filterSpectra) {
        spectrum.resize(n + 2);
    }
    m_inputSpectrum.resize(n + 2);
    // Hop leaves its last result in m_timeBuffer, so the part behind the coefficients has to be
    // cleared before the transform.
    std::fill(m_timeBuffer.begin() + length, m_timeBuffer.end(), T(0));
    std::copy(coefficients, coefficients + length, m_timeBuffer.begin());
    m_fft->Forward(m_timeBuffer.data(), m_filterSpectra[index].data());
    m_spectrumBuffer.resize(n + 2);

    // The real filter's whole spectrum (bins above N / 2 are the conjugates of those below), laid
    // out for MultiplyLaidOut, with the inverse transform's 1/N: a power of two, so the products
    // round as those of the unscaled spectrum divided afterwards would.
    m_pairSpectra.resize(numFilters);
    for (auto& spectrum : m_pairSpectra) {
        spectrum.resize(4 * static_cast<std::size_t>(n));
    }
    const T* half = m_filterSpectra[index].data();
    T* whole = m_pairSpectra[index].data();
    const T scale = T(1) / static_cast<T>(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        // With n = 8, bin 5 takes bin 3 with its imaginary part negated. m_filterSpectra itself
        // stays unscaled, because Hop uses Inverse while ProcessPair uses InverseUnscaled.
        const T re = scale * (k <= n / 2 ? half[2 * k] : half[2 * (n - k)]);
        const T im = scale * (k <= n / 2 ? half[2 * k + 1] : -half[2 * (n - k) + 1]);
        // Two bins share eight values. Bin 5 starts at 8 * 2 + 2 * 1 = 18: (re, im) at 18 and 19,
        // (-im, re) at 22 and 23.
        T* at = whole + 8 * static_cast<std::size_t>(k / 2) + 2 * (k % 2);
        at[0] = re;
        at[1] = im;
        at[4] = -im;
        at[5] = re;
    }
    m_pairSpectrum.resize(2 * static_cast<std::size_t>(n));
    m_pairProduct.resize(2 * static_cast<std::size_t>(n));
    m_pairTime.resize(2 * static_cast<std::size_t>(n));
}

// Converts the stored samples when the layout changes, so that switching between paired and
// unpaired modes keeps the signal continuous. An odd last channel is not touched, as it lives in
// m_histories in both cases.
template <typename T> void Conv<T>::UsePairedHistories(bool paired)
{
    if (paired == m_paired) {
        return;
    }
    const bool wide = XqPlatform::Vector::UsesAvx2(m_kernels);
    for (std::size_t p = 0; p < m_pairHistories.size(); ++p) {
        T* re = m_histories[2 * p].data();
        T* im = m_histories[2 * p + 1].data();
        if (paired) {
            Interleave(wide, re, im, m_pairHistories[p].data(), m_fftSize);
        } else {
            Deinterleave(wide, m_pairHistories[p].data(), re, im, m_fftSize);
        }
    }
    m_paired = paired;
}

// A real filter acts on the real and imaginary parts separately, so two channels packed into one
// complex signal stay apart through the product. The paired layout must be current, c even, and
// count no larger than the number of filters.
template <typename T>
template <typename In, typename Out>
void Conv<T>::ProcessPair(const In* const* input, std::uint32_t numFrames, std::uint32_t c,
                          std::uint32_t count, const Out& out)
{
    const std::uint32_t n = m_fftSize;
    const std::uint32_t keep = n - m_hop;
    T* history = m_pairHistories[c / 2].data();
    const bool wide = XqPlatform::Vector::UsesAvx2(m_kernels);
    // A block longer than the hop is done in pieces: 2000 frames with a hop of 925 give m = 925,
    // 925 and 150.
    for (std::uint32_t start = 0; start < numFrames; start += m_hop) {
        const std::uint32_t m = std::min(m_hop, numFrames - start);
        Interleave(wide, input[c] + start, input[c + 1] + start, history + 2 * keep, m);
        // The frames read out do not depend on what lies behind them, as result keep + i uses
        // inputs i to keep + i. Zeros keep leftovers of earlier hops out of the transform.
        std::fill(history + 2 * (keep + m), history + 2 * static_cast<std::size_t>(n), T(0));
        m_complexFft->Forward(AsComplex<T>(history), AsComplex(m_pairSpectrum.data()));
        for (std::uint32_t filter = 0; filter < count; ++filter) {
            MultiplyByLaidOut(wide, m_pairSpectrum.data(), m_pairSpectra[filter].data(), m_pairProduct.data(),
                              n);
            // The last filter's inverse goes where the input's spectrum was, which nothing reads any
            // more: fewer buffers in the cache.
            T* time = filter + 1 == count ? m_pairSpectrum.data() : m_pairTime.data();
            m_complexFft->InverseUnscaled(AsComplex<T>(m_pairProduct.data()), AsComplex(time));
            // The first keep results are spoilt by the circular wrap of the transform, so reading
            // begins at keep, counted in complex values.
            out(filter, start, time + 2 * static_cast<std::size_t>(keep), m);
        }
        // The newest keep frames become the start of the next hop. The ranges overlap when m is
        // below keep, hence memmove.
        std::memmove(history, history + 2 * static_cast<std::size_t>(m), sizeof(T) * 2 * keep);
    }
}

// The checks come before the histories are converted, so after a false return the state is
// unchanged and the caller can still use Process.
template <typename T>
template <typename In>
bool Conv<T>::RunPairs(const In* const* input, std::uint32_t numFrames, PairSink sink, void* context)
{
    if (!m_fft || m_filters.empty() || m_histories.size() < m_numChannels || m_numChannels % 2 != 0 ||
        !m_complexFft || !m_complexFft->IsValid()) {
        return false;
    }
    UsePairedHistories(true);
    for (std::uint32_t c = 0; c < m_numChannels; c += 2) {
        ProcessPair(input, numFrames, c, 1,
                    [&](std::uint32_t, std::uint32_t start, const T* pair, std::uint32_t m) {
                        sink(context, c, start, pair, m);
                    });
    }
    return true;
}

template <typename T>
bool Conv<T>::ProcessPairs(const T* const* input, std::uint32_t numFrames, PairSink sink, void* context)
{
    return RunPairs(input, numFrames, sink, context);
}

template <typename T>
template <typename In>
    requires(std::is_same_v<In, float> && std::is_same_v<T, double>)
bool Conv<T>::ProcessPairs(const In* const* input, std::uint32_t numFrames, PairSink sink, void* context)
{
    return RunPairs(input, numFrames, sink, context);
}

// The product is formed in place, so with several filters the input's spectrum is copied in afresh
// for each one. Without fromInputSpectrum, m_spectrumBuffer must already hold it.
template <typename T> void Conv<T>::Hop(std::uint32_t filter, std::uint32_t m, bool fromInputSpectrum, T* out)
{
    const std::uint32_t bins = m_fftSize / 2 + 1;
    if (fromInputSpectrum) {
        std::copy(m_inputSpectrum.begin(), m_inputSpectrum.end(), m_spectrumBuffer.begin());
    }
    Multiply(XqPlatform::Vector::UsesAvx2(m_kernels), m_spectrumBuffer.data(), m_filterSpectra[filter].data(),
             m_spectrumBuffer.data(), bins);
    m_fft->Inverse(m_spectrumBuffer.data(), m_timeBuffer.data());
    std::memcpy(out, m_timeBuffer.data() + (m_fftSize - m_hop), sizeof(T) * m);
}

template <typename T>
void Conv<T>::Process(const T* const* input, std::uint32_t numFrames, T* const* const* outputs,
                      std::uint32_t outputOffset, int mode, bool separateTables)
{
    Run(input, numFrames, outputs, outputOffset, mode, separateTables);
}

template <typename T>
template <typename In>
    requires(std::is_same_v<In, float> && std::is_same_v<T, double>)
void Conv<T>::Process(const In* const* input, std::uint32_t numFrames, T* const* const* outputs,
                      std::uint32_t outputOffset, int mode, bool separateTables)
{
    Run(input, numFrames, outputs, outputOffset, mode, separateTables);
}

// Modes other than 1 and 3 take channels in pairs first; the second loop takes whatever is left.
// With three channels in mode 2, channels 0 and 1 form a pair and channel 2 goes alone. Without a
// valid complex transform, every channel goes alone.
template <typename T>
template <typename In>
void Conv<T>::Run(const In* const* input, std::uint32_t numFrames, T* const* const* outputs,
                  std::uint32_t outputOffset, int mode, bool separateTables)
{
    if (!m_fft || m_filters.empty() || m_histories.size() < m_numChannels) {
        return;
    }
    const auto numFilters = static_cast<std::uint32_t>(m_filters.size());
    const std::uint32_t keep = m_fftSize - m_hop; // L - 1
    // In modes 1 and 3 the filters differ between channels, so two channels cannot share one
    // product.
    const bool paired = mode != 1 && mode != 3 && m_complexFft && m_complexFft->IsValid();
    UsePairedHistories(paired);
    std::uint32_t c = 0;
    const bool wide = XqPlatform::Vector::UsesAvx2(m_kernels);
    for (; paired && c + 2 <= m_numChannels; c += 2) {
        ProcessPair(input, numFrames, c, mode == 0 ? 1 : numFilters,
                    [&](std::uint32_t filter, std::uint32_t start, const T* pair, std::uint32_t m) {
                        T* re = separateTables ? outputs[filter][c] : outputs[0][c + filter * m_numChannels];
                        T* im = separateTables ? outputs[filter][c + 1]
                                               : outputs[0][c + 1 + filter * m_numChannels];
                        Deinterleave(wide, pair, re + outputOffset + start, im + outputOffset + start, m);
                    });
    }
    for (; c < m_numChannels; ++c) {
        T* history = m_histories[c].data();
        std::uint32_t first = 0;
        std::uint32_t count = 1;
        std::uint32_t stride = 1;
        bool single = true;
        // The channel's filters are first + j * stride. In mode 3 with 2 channels and 4 filters,
        // channel 1 gets filters 1 and 3.
        switch (mode) {
        case 0:
            break;
        case 1:
            first = c;
            break;
        case 3:
            first = c;
            count = m_numChannels;
            stride = m_numChannels;
            single = false;
            break;
        default:
            count = numFilters;
            single = false;
            break;
        }
        for (std::uint32_t start = 0; start < numFrames; start += m_hop) {
            const std::uint32_t m = std::min(m_hop, numFrames - start);
            std::copy_n(input[c] + start, m, history + keep);
            std::fill(history + keep + m, history + m_fftSize, T(0));
            m_fft->Forward(history, single ? m_spectrumBuffer.data() : m_inputSpectrum.data());
            for (std::uint32_t j = 0; j < count; ++j) {
                const std::uint32_t filter = first + j * stride;
                // Where filters run out, the remaining outputs are left unwritten, yet the history
                // below still advances.
                if (filter >= numFilters) {
                    break;
                }
                T* out = separateTables ? outputs[j][c] : outputs[0][c + j * m_numChannels];
                Hop(filter, m, !single, out + outputOffset + start);
            }
            std::memmove(history, history + m, sizeof(T) * keep);
        }
    }
}

// Instantiating the class does not cover its member templates, so the float-input forms for double
// are listed separately.
template class Conv<float>;
template class Conv<double>;
template void Conv<double>::Process<float>(const float* const*, std::uint32_t, double* const* const*, std::uint32_t,
                                           int, bool);
template bool Conv<double>::ProcessPairs<float>(const float* const*, std::uint32_t, Conv<double>::PairSink, void*);

} // namespace DSP
