#include "dsp/meters/SpectrumStatisticsAnalyzer.h"

#include "dsp/blocks/RunningExps.h"
#include "dsp/fft/STFTProcessor.h"
#include "dsp/filters/ErbSmoother.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace DSP {

namespace {

constexpr float kBinWidth = 10.7666015625f; // 44100 / 4096
// Band edge bins: 250, 2000 and 8000 Hz over the bin width, truncated, and the top bin. The edge
// bins themselves belong to no band.
constexpr std::array<std::uint32_t, 4> kBandEdges = {23, 185, 743, 2048};
constexpr std::array<std::array<float, 2>, 4> kBandRanges = {
    {{0.0f, 250.0f}, {250.0f, 2000.0f}, {2000.0f, 8000.0f}, {8000.0f, 22500.0f}}};
constexpr float kSilence = 0.00001f;

} // namespace

// Frames are analysed as their blocks fill and counted in batches: the sums of a batch's frames are
// independent chains of additions that overlap, and the level histograms take the batch bin by bin.
// Every batch is counted before Feed returns.
class SpectrumStatisticsAnalyzer::Impl {
public:
    static constexpr std::uint32_t kBatch = 16;

    Impl()
        : m_levels(kBins, -100.0f, 0.0f, true), m_bandHistograms(4, 0.0f, 1.0f, false),
          m_erb(ErbSmoother::Create(kSampleRate, kFFTSize, 1.0f))
    {
        m_stft.Configure(1, static_cast<int>(kSampleRate), static_cast<int>(kHop));
        m_stft.Setup(static_cast<int>(kFFTSize), static_cast<int>(kHop), 3.0f);
        m_smoothers.Setup(3.0f, kSampleRate / static_cast<float>(kHop), 0.0f);
        m_block.assign(kHop, 0.0f);
        m_spectrum.assign(kFFTSize + 2, 0.0f);
        m_frames.assign(static_cast<std::size_t>(kBatch) * kFrameStride, 0.0f);
    }

    // Takes samples into the partial block, non-finite ones as 0; returns how many were taken.
    std::size_t Fill(const float* samples, std::size_t count)
    {
        const std::size_t take = std::min<std::size_t>(count, kHop - m_fill);
        float* block = m_block.data() + m_fill;
        for (std::size_t i = 0; i < take; ++i) {
            block[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        }
        m_fill += static_cast<std::uint32_t>(take);
        return take;
    }

    // The full block's smoothed magnitudes into the batch; returns whether the batch is full.
    bool Analyse()
    {
        m_fill = 0;
        const float* in[1] = {m_block.data()};
        float* out[1] = {m_spectrum.data()};
        m_stft.Analyse(in, static_cast<int>(kHop), out);
        const float* z = m_spectrum.data();
        float* w = Frame(m_batched);
        for (std::uint32_t k = 0; k < kBins; ++k) {
            const float re = z[2 * k];
            const float im = z[2 * k + 1];
            w[k] = std::sqrt(re * re + im * im);
        }
        m_smoothers.Process(w, kBins);
        return ++m_batched == kBatch;
    }

    // Counts the batch's frames that are not silent, normalised to sum 1; returns how many.
    std::uint32_t CountBatch()
    {
        const std::uint32_t frames = m_batched;
        m_batched = 0;
        float sums[kBatch] = {};
        for (std::uint32_t k = 0; k < kBins; ++k) {
            for (std::uint32_t f = 0; f < frames; ++f) {
                sums[f] += Frame(f)[k];
            }
        }
        const float* counted[kBatch];
        std::uint32_t n = 0;
        for (std::uint32_t f = 0; f < frames; ++f) {
            if (!(sums[f] >= kSilence)) {
                continue;
            }
            float* w = Frame(f);
            for (std::uint32_t k = 0; k < kBins; ++k) {
                w[k] /= sums[f];
            }
            counted[n++] = w;
        }
        AddBandSums(counted, n);
        m_levels.AddLevelSets(std::span<const float* const>(counted, n));
        return n;
    }

    // Each band's shares are added in bin order, one chain of additions per frame and band; the
    // chains are stepped side by side so that their latencies overlap. The bands are ever wider, so
    // the shorter ones drop out one after the other.
    void AddBandSums(const float* const* frames, std::uint32_t n)
    {
        constexpr std::uint32_t f0 = 0, f1 = kBandEdges[0] + 1, f2 = kBandEdges[1] + 1,
                                f3 = kBandEdges[2] + 1;
        constexpr std::uint32_t n0 = kBandEdges[0] - f0, n1 = kBandEdges[1] - f1, n2 = kBandEdges[2] - f2,
                                n3 = kBandEdges[3] - f3;
        static_assert(n0 <= n1 && n1 <= n2 && n2 <= n3);
        std::array<float, 4> sums[kBatch] = {};
        std::uint32_t i = 0;
        for (; i < n0; ++i) {
            for (std::uint32_t f = 0; f < n; ++f) {
                const float* w = frames[f];
                sums[f][0] += w[f0 + i];
                sums[f][1] += w[f1 + i];
                sums[f][2] += w[f2 + i];
                sums[f][3] += w[f3 + i];
            }
        }
        for (; i < n1; ++i) {
            for (std::uint32_t f = 0; f < n; ++f) {
                const float* w = frames[f];
                sums[f][1] += w[f1 + i];
                sums[f][2] += w[f2 + i];
                sums[f][3] += w[f3 + i];
            }
        }
        for (; i < n2; ++i) {
            for (std::uint32_t f = 0; f < n; ++f) {
                const float* w = frames[f];
                sums[f][2] += w[f2 + i];
                sums[f][3] += w[f3 + i];
            }
        }
        for (; i < n3; ++i) {
            for (std::uint32_t f = 0; f < n; ++f) {
                sums[f][3] += frames[f][f3 + i];
            }
        }
        for (std::uint32_t f = 0; f < n; ++f) {
            m_bandHistograms.Add(sums[f]);
        }
    }

    void ClearSignal()
    {
        m_fill = 0;
        m_stft.Reset();
        m_smoothers.Reset();
    }

    // Frames 8 KB apart would share the same few cache sets while the sums step through them.
    static constexpr std::uint32_t kFrameStride = kBins + 15;
    float* Frame(std::uint32_t f) { return m_frames.data() + static_cast<std::size_t>(f) * kFrameStride; }

    STFTProcessor m_stft;
    RunningExps<float> m_smoothers;
    std::vector<float> m_block;
    std::uint32_t m_fill = 0;
    std::vector<float> m_spectrum;
    // kBatch frames of kBins values: smoothed magnitudes, then shares.
    std::vector<float> m_frames;
    std::uint32_t m_batched = 0;
    BinHistograms m_levels;
    BinHistograms m_bandHistograms;
    std::unique_ptr<ErbSmoother> m_erb;
};

std::unique_ptr<SpectrumStatisticsAnalyzer> SpectrumStatisticsAnalyzer::Create()
{
    return std::unique_ptr<SpectrumStatisticsAnalyzer>(new SpectrumStatisticsAnalyzer());
}

SpectrumStatisticsAnalyzer::SpectrumStatisticsAnalyzer() : m_impl(std::make_unique<Impl>()) {}

SpectrumStatisticsAnalyzer::~SpectrumStatisticsAnalyzer() = default;

void SpectrumStatisticsAnalyzer::Feed(const float* samples, std::size_t count)
{
    Impl& s = *m_impl;
    while (count > 0) {
        const std::size_t taken = s.Fill(samples, count);
        samples += taken;
        count -= taken;
        if (s.m_fill == kHop && s.Analyse()) {
            m_framesAnalysed += s.CountBatch();
        }
    }
    m_framesAnalysed += s.CountBatch();
}

void SpectrumStatisticsAnalyzer::Reset()
{
    m_impl->ClearSignal();
    m_impl->m_levels.Reset();
    m_impl->m_bandHistograms.Reset();
    m_framesAnalysed = 0;
}

void SpectrumStatisticsAnalyzer::Restart()
{
    m_impl->ClearSignal();
}

const float* SpectrumStatisticsAnalyzer::GetWindow() const
{
    return m_impl->m_stft.GetAnalysisWindow();
}

SpectrumStatistics SpectrumStatisticsAnalyzer::GetResult() const
{
    const Impl& s = *m_impl;
    SpectrumStatistics r;
    r.frequencies.resize(kBins);
    for (std::uint32_t k = 0; k < kBins; ++k) {
        r.frequencies[k] = static_cast<float>(k) * kBinWidth;
    }
    r.meanSpectrum.resize(kBins);
    s.m_levels.Mean(r.meanSpectrum);
    r.smoothedMeanSpectrum = r.meanSpectrum;
    s.m_erb->Apply(r.smoothedMeanSpectrum);
    auto toDB = [](std::vector<float>& v) {
        for (float& x : v) {
            x = LevelToDB(x);
        }
    };
    toDB(r.smoothedMeanSpectrum);
    toDB(r.meanSpectrum);
    auto bound = [&](float fraction, std::vector<float>& out) {
        out.resize(kBins);
        s.m_levels.Quantile(fraction, out);
        for (float& x : out) {
            x = std::pow(10.0f, x / 20.0f);
        }
        s.m_erb->Apply(out);
        toDB(out);
    };
    bound(0.05f, r.lowBound);
    bound(0.95f, r.highBound);
    std::array<float, 4> low{}, high{};
    s.m_bandHistograms.Quantile(0.05f, low);
    s.m_bandHistograms.Quantile(0.95f, high);
    for (std::size_t b = 0; b < 4; ++b) {
        r.bands.push_back({kBandRanges[b][0], kBandRanges[b][1], low[b], high[b]});
    }
    return r;
}

std::optional<SpectrumStatistics> SpectrumStatisticsAnalyzer::GetResultIfReady() const
{
    if (m_framesAnalysed < kMinimumFrames) {
        return std::nullopt;
    }
    return GetResult();
}

} // namespace DSP
