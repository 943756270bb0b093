#include "dsp/meters/SpectrumStatisticsAnalyzer.h"

#include "dsp/blocks/RunningExps.h"
#include "dsp/fft/STFTProcessor.h"
#include "dsp/filters/BlockProcessor.h"
#include "dsp/filters/ErbSmoother.h"

#include <algorithm>
#include <cmath>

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

class SpectrumStatisticsAnalyzer::Impl {
public:
    Impl()
        : m_blocks(1, kHop), m_levels(kBins, -100.0f, 0.0f, true), m_bandHistograms(4, 0.0f, 1.0f, false),
          m_erb(ErbSmoother::Create(kSampleRate, kFFTSize, 1.0f))
    {
        m_stft.Configure(1, static_cast<int>(kSampleRate), static_cast<int>(kHop));
        m_stft.Setup(static_cast<int>(kFFTSize), static_cast<int>(kHop), 3.0f);
        m_smoothers.Setup(3.0f, kSampleRate / static_cast<float>(kHop), 0.0f);
        m_block.assign(kHop, 0.0f);
        m_spectrum.assign(kFFTSize + 2, 0.0f);
        m_work.assign(kBins, 0.0f);
    }

    // Returns whether the frame counted (was not silent). Non-finite samples count as 0.
    bool Step(const float* samples)
    {
        for (std::uint32_t i = 0; i < kHop; ++i) {
            m_block[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
        }
        const float* in[1] = {m_block.data()};
        float* out[1] = {m_spectrum.data()};
        m_stft.Analyse(in, static_cast<int>(kHop), out);
        for (std::uint32_t k = 0; k < kBins; ++k) {
            const float re = m_spectrum[2 * k];
            const float im = m_spectrum[2 * k + 1];
            m_work[k] = std::sqrt(re * re + im * im);
        }
        m_smoothers.Process(m_work.data(), kBins);
        float sum = 0.0f;
        for (float v : m_work) {
            sum += v;
        }
        if (!(sum >= kSilence)) {
            return false;
        }
        for (float& v : m_work) {
            v /= sum;
        }
        std::uint32_t first = 0;
        for (std::size_t b = 0; b < kBandEdges.size(); ++b) {
            float s = 0.0f;
            for (std::uint32_t k = first; k < kBandEdges[b]; ++k) {
                s += m_work[k];
            }
            m_bandValues[b] = s;
            first = kBandEdges[b] + 1;
        }
        m_bandHistograms.Add(m_bandValues);
        for (float& v : m_work) {
            v = LevelToDB(v);
        }
        m_levels.Add(m_work);
        return true;
    }

    void ClearSignal()
    {
        m_blocks.Reset();
        m_stft.Reset();
        m_smoothers.Reset();
    }

    BlockProcessor m_blocks;
    STFTProcessor m_stft;
    RunningExps<float> m_smoothers;
    std::vector<float> m_block;
    std::vector<float> m_spectrum;
    std::vector<float> m_work;
    std::array<float, 4> m_bandValues{};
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
    // In pieces the block processor's 32-bit frame counts can carry.
    constexpr std::size_t kPiece = 1u << 20;
    for (std::size_t i = 0; i < count; i += kPiece) {
        const float* in[1] = {samples + i};
        const auto n = static_cast<std::uint32_t>(std::min(kPiece, count - i));
        s.m_blocks.Analyse(n, in,
                           [&](BlockProcessor::Block<const float> block, BlockProcessor::BlockMetaData&) {
                               if (s.Step(block.channels[0])) {
                                   ++m_framesAnalysed;
                               }
                           });
    }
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
