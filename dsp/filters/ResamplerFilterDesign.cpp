/*
 * Builds a low-pass prototype from a sinc and a Kaiser window, reshapes its phase when asked and
 * scales the sum to the phase count. DesignPrototypeFilter first looks for the same request in a
 * process-wide cache guarded by a mutex; on a miss it runs the design on the caller's vector and
 * stores a copy. For a phase setting below 1 the taps go through a minimum-phase conversion and a
 * reversal, and a setting between 0 and 1 then replaces them with a longer, blended response.
 */
#include "dsp/filters/ResamplerFilterDesign.h"

#include "dsp/fft/FFTImpl.h"
#include "dsp/fft/Fir.h"
#include "dsp/fft/IPPVector.h"
#include "dsp/fft/Windows.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <list>
#include <mutex>
#include <numbers>

namespace XqResampler {

namespace {

bool IsIntermediatePhase(const FilterParams& params)
{
    return params.phase > 0.0f && params.phase < 1.0f;
}

// The length grows with the phase setting and is cut down to a multiple of step, so it ends at 0
// when step exceeds it. Length 100 at phase 0.25 gives (2 * 0.5 + 2) * 100 = 300, and step 32
// takes off 300 % 32 = 12, leaving 288.
std::uint32_t IntermediateLength(std::uint32_t length, float phase, std::uint32_t step)
{
    const float grown = (2.0f * std::sqrt(phase) + 2.0f) * static_cast<float>(length);
    auto d = static_cast<std::uint64_t>(std::lround(grown));
    if (step > 1) {
        d -= d % step;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(d, 0xffffffffu));
}

void MakeMinimumPhase(double* taps, std::uint32_t length)
{
    // The size doubles until it is at least twice the length; 2ull keeps that product from
    // wrapping in 32 bits.
    unsigned n = 131072;
    while (n < 2ull * length) {
        n *= 2;
    }
    Fir fir(std::vector<unsigned>{}, std::vector<unsigned>{n});
    fir.MinimumPhase(taps, length, n, 300.0f);
}

// Keeps the phase linear up to a fraction of the pass band and minimum above, on taps that are
// already minimum phase (reversed). Returns the new length.
std::uint32_t BlendPhase(std::vector<double>& taps, std::uint32_t a, const FilterParams& params,
                         std::uint32_t phaseCount, float decimation, std::uint32_t lengthStep)
{
    // A power of two at least four times the tap count: 1000 taps get g = 4096. The real transform
    // yields half + 1 complex bins, hence g + 2 doubles.
    std::uint32_t g = 8;
    while (g < 4ull * a) {
        g *= 2;
    }
    const std::uint32_t half = g / 2;
    DSP::FFTImpl<double> fft(g);
    IPP::Vector<double> time(g);
    IPP::Vector<double> spectrum(g + 2);
    std::copy_n(taps.begin(), std::min<std::size_t>(taps.size(), g), time.begin());
    fft.Forward(time.data(), spectrum.data());

    std::vector<double> magnitude(half + 1);
    std::vector<double> phi(half + 1);
    for (std::uint32_t k = 0; k <= half; ++k) {
        const double re = spectrum[2 * k];
        const double im = spectrum[2 * k + 1];
        magnitude[k] = std::sqrt(re * re + im * im);
        phi[k] = std::atan2(im, re);
    }
    // atan2 only gives angles within one turn, so each bin is moved by whole turns until it lies
    // near its already corrected neighbour. From 3.0 to -3.0 the drop is 6.0, t becomes 1 and the
    // bin turns into about 3.28. Going upwards in k matters, as each step relies on the one
    // before.
    for (std::uint32_t k = 1; k <= half; ++k) {
        if (phi[k] > phi[k - 1] + std::numbers::pi) {
            const auto t = static_cast<std::int64_t>((phi[k] - phi[k - 1]) / (2.0 * std::numbers::pi) + 0.5);
            phi[k] -= 2.0 * std::numbers::pi * static_cast<double>(t);
        } else if (phi[k] < phi[k - 1] - std::numbers::pi) {
            const auto t = static_cast<std::int64_t>((phi[k - 1] - phi[k]) / (2.0 * std::numbers::pi) + 0.5);
            phi[k] += 2.0 * std::numbers::pi * static_cast<double>(t);
        }
    }
    const double slope = phi[1] - phi[0];
    for (std::uint32_t k = 0; k <= half; ++k) {
        phi[k] -= k * slope;
    }

    // The pass band ends at bin edge and the blend is centred at sqrt(phase) of it. With half =
    // 2048, widest = 4, cutoff 0.9 and phase 0.25, edge is 461, blend 231 and width 115, made even
    // as 114; the fade then runs from bin 174 up to, but not including, 288.
    const float widest = std::max(static_cast<float>(phaseCount), decimation);
    const auto edge = static_cast<std::int64_t>(static_cast<float>(half) / widest * params.cutoff + 0.5f);
    std::int64_t blend = static_cast<std::int64_t>(std::sqrt(params.phase) * static_cast<float>(edge) + 0.5f);
    blend = std::min<std::int64_t>(std::max<std::int64_t>(blend, 2), half);
    std::int64_t width = blend / 2;
    if (edge >= blend) {
        width = std::min(width, 2 * (edge - blend));
    }
    width = std::max<std::int64_t>(width, 2) & ~std::int64_t{1};
    const std::int64_t start = std::max<std::int64_t>(blend - width / 2, 1);

    // A line from zero to phi[start] meets the existing phase there, so the linear part joins
    // without a step. start is at least 1, which keeps the division valid.
    const double m = phi[start] / static_cast<double>(start);
    for (std::int64_t k = 0; k < start; ++k) {
        phi[k] = static_cast<double>(k) * m;
    }
    const std::int64_t blendEnd = std::min<std::int64_t>(blend + width / 2, half + 1);
    for (std::int64_t k = start; k < blendEnd; ++k) {
        // The weight falls from nearly 1 at start to nearly 0 at blendEnd, moving from the line to
        // the minimum-phase curve. At c = 0.5 it is about 0.3, so the curve already dominates
        // halfway.
        const double c = 0.5 + 0.5 * std::cos((static_cast<double>(k) + 0.5 - static_cast<double>(start)) *
                                              std::numbers::pi / static_cast<double>(width));
        const double w = std::pow(c, 2.0 - c * c);
        phi[k] = w * static_cast<double>(k) * m + (1.0 - w) * phi[k];
    }
    // Align bin j to a whole-sample delay; with j = 0 (a tiny phase setting) the slope is undefined
    // and the alignment is skipped.
    const std::int64_t j = start - 1;
    if (j > 0) {
        // One sample of delay is 2 * pi / g per bin, so q is its phase at bin j. If phi[j] is 2.3
        // * q, r is 2 and the added slope brings phi[j] to exactly 2 * q.
        const double q = static_cast<double>(j) * 2.0 * std::numbers::pi / g;
        const double r = std::round(phi[j] / q);
        const double add = (r * q - phi[j]) / static_cast<double>(j);
        for (std::uint32_t k = 0; k <= half; ++k) {
            phi[k] += k * add;
        }
    }
    for (std::uint32_t k = 0; k <= half; ++k) {
        spectrum[2 * k] = magnitude[k] * std::cos(phi[k]);
        spectrum[2 * k + 1] = magnitude[k] * std::sin(phi[k]);
    }
    fft.Inverse(spectrum.data(), time.data());

    // The clamp to g keeps the two copies below inside the time buffer.
    const std::uint32_t d = std::min(IntermediateLength(a, params.phase, lengthStep), g);
    std::vector<double> window(d);
    if (d > 0) {
        DSP::MakeKBDWindow(window.data(), static_cast<int>(d), 8.0);
    }
    taps.assign(d, 0.0);
    const std::uint32_t before = d / 2;
    // The inverse transform is circular: samples before time zero sit at its end. They go first,
    // so time[0] lands at index d / 2, in the middle of the window. For d = 6, time[g - 3] to
    // time[g - 1] come before time[0] to time[2].
    for (std::uint32_t i = 0; i < before; ++i) {
        taps[i] = time[g - before + i] * window[i];
    }
    for (std::uint32_t i = before; i < d; ++i) {
        taps[i] = time[i - before] * window[i];
    }
    return d;
}

} // namespace

std::uint32_t PredictPrototypeLength(std::uint32_t length, const FilterParams& params, std::uint32_t step)
{
    return IsIntermediatePhase(params) ? IntermediateLength(length, params.phase, step) : length;
}

namespace {

// Recent designs, shared by the converters of a process: hosts make converters for the same rates
// again and again (every instance, every change of block size), and a long design costs far more
// than a copy. Bounded in count and bytes; set-up threads only, under its own lock.
class DesignCache {
public:
    // Every input that Design reads must be part of the key, or a changed setting would return
    // stale taps. Floats are stored as their bits, so a match is exact.
    struct Key {
        std::uint32_t size, length, length2, maxCoefficients, cutoff, attenuation, phase, phaseCount, decimation,
            lengthStep;
        bool operator==(const Key&) const = default;
    };

    static Key MakeKey(std::size_t size, std::uint32_t length, const FilterParams& params, std::uint32_t phaseCount,
                       float decimation, std::uint32_t lengthStep)
    {
        return Key{static_cast<std::uint32_t>(size),
                   length,
                   params.length,
                   params.maxCoefficients,
                   std::bit_cast<std::uint32_t>(params.cutoff),
                   std::bit_cast<std::uint32_t>(params.attenuation),
                   std::bit_cast<std::uint32_t>(params.phase),
                   phaseCount,
                   std::bit_cast<std::uint32_t>(decimation),
                   lengthStep};
    }

    // The taps and size of a design made before, most recent first.
    bool Find(const Key& key, std::vector<double>& taps, std::uint32_t& size)
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->key == key) {
                // splice relinks the node without copying it and leaves the iterator valid for the
                // reads below.
                m_entries.splice(m_entries.begin(), m_entries, it);
                taps = it->taps;
                size = it->size;
                return true;
            }
        }
        return false;
    }

    void Keep(const Key& key, const std::vector<double>& taps, std::uint32_t size)
    {
        const std::size_t bytes = taps.size() * sizeof(double);
        // A design above half the byte limit, 262144 doubles, is not stored, so one entry can't
        // push out all the others. This also means the eviction loop stops before it reaches the
        // entry just added.
        if (bytes > kMaxBytes / 2) {
            return;
        }
        // The copy is made before the lock is taken, which keeps the locked part short.
        Entry entry{key, taps, size};
        const std::lock_guard<std::mutex> lock(m_lock);
        m_entries.push_front(std::move(entry));
        m_bytes += bytes;
        while (m_entries.size() > kMaxEntries || m_bytes > kMaxBytes) {
            m_bytes -= m_entries.back().taps.size() * sizeof(double);
            m_entries.pop_back();
        }
    }

private:
    static constexpr std::size_t kMaxEntries = 6;
    static constexpr std::size_t kMaxBytes = 4u << 20;
    struct Entry {
        Key key;
        std::vector<double> taps;
        std::uint32_t size;
    };
    std::mutex m_lock;
    std::list<Entry> m_entries;
    std::size_t m_bytes = 0;
};

DesignCache& Designs()
{
    static DesignCache cache;
    return cache;
}

std::uint32_t Design(std::vector<double>& taps, std::uint32_t length, const FilterParams& params,
                     std::uint32_t phaseCount, float decimation, std::uint32_t lengthStep);

} // namespace

std::uint32_t DesignPrototypeFilter(std::vector<double>& taps, std::uint32_t length,
                                    const FilterParams& params, std::uint32_t phaseCount, float decimation,
                                    std::uint32_t lengthStep)
{
    // The key has to be made before Design runs, because a blended design changes the size of
    // taps. The lock is not held while designing, so two threads may both compute the same entry;
    // Find then returns the newer one.
    const DesignCache::Key key = DesignCache::MakeKey(taps.size(), length, params, phaseCount, decimation, lengthStep);
    std::uint32_t size = 0;
    if (Designs().Find(key, taps, size)) {
        return size;
    }
    size = Design(taps, length, params, phaseCount, decimation, lengthStep);
    Designs().Keep(key, taps, size);
    return size;
}

namespace {

std::uint32_t Design(std::vector<double>& taps, std::uint32_t length, const FilterParams& params,
                     std::uint32_t phaseCount, float decimation, std::uint32_t lengthStep)
{
    if (taps.empty() || length == 0) {
        std::fill(taps.begin(), taps.end(), 0.0);
        return static_cast<std::uint32_t>(taps.size());
    }
    const std::uint32_t a = std::min<std::uint32_t>(length, static_cast<std::uint32_t>(taps.size()));
    // The sinc needs a centre tap, so it covers 2 * n + 1 taps. For a = 8, n is 3: taps 0 to 6 are
    // filled and tap 7 stays zero.
    const std::uint32_t n = (a - 1) / 2;
    const double w = std::numbers::pi * params.cutoff / std::max(static_cast<float>(phaseCount), decimation);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double x = (static_cast<double>(i) - static_cast<double>(n)) * w;
        const double v = std::sin(x) / x;
        taps[i] = v;
        taps[2 * n - i] = v;
    }
    taps[n] = 1.0;
    std::fill(taps.begin() + 2 * n + 1, taps.end(), 0.0);

    const float beta = std::max(0.0f, (params.attenuation - 12.8f) / 8.82f);
    // The window covers the same odd count as the sinc, which puts its peak on tap n.
    const std::uint32_t windowed = (a % 2 == 1) ? a : a - 1;
    DSP::ApplyKaiserWindowDouble(taps.data(), static_cast<int>(windowed), beta);

    if (params.phase < 1.0f) {
        MakeMinimumPhase(taps.data(), a);
        std::reverse(taps.begin(), taps.end());
        if (params.phase > 0.0f) {
            BlendPhase(taps, a, params, phaseCount, decimation, lengthStep);
        }
    }

    double sum = 0.0;
    for (double v : taps) {
        sum += v;
    }
    if (!taps.empty() && sum != 0.0) {
        // Scaling to phaseCount makes the phaseCount interleaved sub-filters sum to 1 on average.
        // It also cancels any overall gain picked up from the window and transforms.
        const double scale = static_cast<double>(phaseCount) / sum;
        for (double& v : taps) {
            v *= scale;
        }
    }
    return static_cast<std::uint32_t>(taps.size());
}

} // namespace

} // namespace XqResampler
