/*
 * Runs noise through short-time analysis and overlap-add synthesis and checks that it returns
 * unchanged after the reported latency. An STFTProcessor is configured with its limits first, then
 * set up with size, hop and window choice, and optionally switched to iterative mode; latency is
 * read after that. It keeps overlap history between calls, so blocks must be fed in order. SciPy
 * checks the windows independently, and the last test verifies that refined sources still add up
 * to their mixture.
 */
#include "dsp/fft/STFTProcessor.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

namespace {

using FftTest::Noise;

// Analysis then unchanged synthesis, hop by hop; returns the output of channel 0.
std::vector<float> RoundTrip(DSP::STFTProcessor& stft, const std::vector<std::vector<float>>& in, int block)
{
    const int n = stft.GetFFTSize();
    const int channels = static_cast<int>(in.size());
    // The block must be a multiple of the hop; 384 samples at hop 64 give 6 frames per call.
    const int frames = block / stft.GetHop();
    // Each frame needs n / 2 + 1 complex bins, stored as n + 2 floats, and a block's frames lie
    // one after another.
    std::vector<std::vector<float>> spectra(channels,
                                            std::vector<float>(static_cast<std::size_t>(frames) * (n + 2)));
    std::vector<std::vector<float>> out(channels, std::vector<float>(in[0].size()));
    std::vector<const float*> inPtr(channels), specIn(channels);
    std::vector<float*> specOut(channels), outPtr(channels);
    // Only whole blocks are processed, so a shorter remainder of the output stays zero.
    for (std::size_t done = 0; done + block <= in[0].size(); done += block) {
        for (int c = 0; c < channels; ++c) {
            inPtr[c] = in[c].data() + done;
            specOut[c] = spectra[c].data();
            // Synthesis reads the same buffers that analysis has just filled.
            specIn[c] = spectra[c].data();
            outPtr[c] = out[c].data() + done;
        }
        // Created after the buffers and pointer lists exist, so that only the two processing calls
        // are counted.
        XqTest::AllocationCounter counter;
        stft.Analyse(inPtr.data(), block, specOut.data());
        stft.Synthesise(outPtr.data(), block, specIn.data());
        EXPECT_EQ(counter.Count(), 0u);
    }
    return out[0];
}

struct WindowCase {
    int n;
    int hop;
    float selector;
    int block;
};

TEST(STFTProcessor, PerfectReconstructionWithLatency)
{
    // The blocks hold 1, 2, 2, 6 and 2 hops, which covers single-frame and multi-frame calls as
    // well as overlaps from 2 to 8.
    const std::vector<WindowCase> cases = {{1024, 256, -1.0f, 256},
                                           {1024, 512, -1.0f, 1024},
                                           {512, 256, 4.0f, 512},
                                           {512, 64, -2.0f, 384},
                                           {256, 32, -3.0f, 64}};
    for (const auto& c : cases) {
        DSP::STFTProcessor stft;
        stft.Configure(2, 48000, 4096);
        stft.Setup(c.n, c.hop, c.selector);
        EXPECT_EQ(stft.GetLatency(), c.n - c.hop);
        const std::vector<std::vector<float>> in = {Noise(8192, 1), Noise(8192, 2)};
        const auto out = RoundTrip(stft, in, c.block);
        const int latency = stft.GetLatency();
        // The first n samples after the latency are skipped because the overlap is still building
        // up. The end is the last whole block: for block 384 that is 8192 / 384 * 384 = 8064.
        for (std::size_t t = static_cast<std::size_t>(latency) + c.n; t < 8192u / c.block * c.block; ++t) {
            ASSERT_NEAR(out[t], in[0][t - latency], 2e-5)
                << "N " << c.n << " selector " << c.selector << " t " << t;
        }
        // scipy agrees that the window product adds to a constant at this hop and that the analysis
        // window has no zero overlap sum.
        std::vector<double> product(c.n), analysis(c.n);
        for (int i = 0; i < c.n; ++i) {
            // Each sample is weighted once by each window, so it is their product that must
            // overlap-add to a constant.
            product[i] = static_cast<double>(stft.GetAnalysisWindow()[i]) * stft.GetSynthesisWindow()[i];
            analysis[i] = stft.GetAnalysisWindow()[i];
        }
        const std::string script =
            std::string(FftTest::kPrelude) +
            "from scipy.signal import check_COLA, check_NOLA\n"
            "n = len(L[0]); h = int(L[2][0])\n"
            "out([check_COLA(L[0], n, n - h, tol=1e-6), check_NOLA(L[1], n, n - h)])\n";
        const auto flags = FftTest::Oracle(script, FftTest::Lines({product, analysis, {double(c.hop)}}));
        ASSERT_EQ(flags.size(), 2u);
        EXPECT_EQ(flags[0], 1.0) << "COLA " << c.n << " " << c.selector;
        EXPECT_EQ(flags[1], 1.0) << "NOLA " << c.n << " " << c.selector;
    }
}

TEST(STFTProcessor, SizesBinsAndLatencies)
{
    // 0.1 s is 4800 samples, which gives 4096 and not the next power of two, 8192. A zero duration
    // still gives the smallest size, 8.
    EXPECT_EQ(DSP::STFTProcessor::FFTSizeForDuration(0.1f, 48000.0f), 4096);
    EXPECT_EQ(DSP::STFTProcessor::FFTSizeForDuration(0.0f, 48000.0f), 8);
    // At overlap 4 the hop is 256, so the latency is 1024 - 256 = 768; iterative mode adds one
    // full frame.
    EXPECT_EQ(DSP::STFTProcessor::LatencyForSize(1024, 4, false), 768);
    EXPECT_EQ(DSP::STFTProcessor::LatencyForSize(1024, 4, true), 1024 + 768);
    DSP::STFTProcessor stft;
    stft.Configure(1, 48000, 1024);
    stft.Setup(1024, 256, -1.0f);
    EXPECT_EQ(stft.GetBinLow()[0], 0.0f);
    // The outer edges stop at 0 Hz and at half the sample rate, while inner bins are 46.875 Hz
    // wide.
    EXPECT_EQ(stft.GetBinHigh()[512], 24000.0f);
    EXPECT_NEAR(stft.GetBinHigh()[10] - stft.GetBinLow()[10], 48000.0f / 1024, 1e-3);
    stft.SetIterativeMode(1, 1, 2, 0);
    EXPECT_EQ(stft.GetRingFrames(), 5);
    EXPECT_EQ(stft.GetLatency(), 3 * 256 + 1024);
    EXPECT_EQ(stft.GetLatency(), DSP::STFTProcessor::LatencyForSize(1024, 4, true));
}

// Two sources and their mixture: after refinement the sources add up to the mixture, so their
// outputs add up to the mixture delayed by the latency.
TEST(STFTProcessor, IterativeGroupsAddUpToMixture)
{
    const int n = 256, hop = 64, total = 6400;
    auto s0 = Noise(total, 5), s1 = Noise(total, 6);
    std::vector<float> mix(total);
    for (int t = 0; t < total; ++t) {
        mix[t] = s0[t] + s1[t];
    }
    // Analysis has its own object, so its history stays apart from that of the refining synthesis.
    DSP::STFTProcessor analysis;
    analysis.Configure(3, 48000, hop);
    analysis.Setup(n, hop, -1.0f);
    DSP::STFTProcessor refine;
    // Channels 0 and 1 carry the sources and channel 2 the mixture.
    refine.Configure(3, 48000, hop);
    refine.Setup(n, hop, -1.0f);
    refine.SetIterativeMode(1, 1, 3, 1);
    const int latency = refine.GetLatency();
    std::vector<std::vector<float>> spectra(3, std::vector<float>(n + 2));
    std::vector<std::vector<float>> out(2, std::vector<float>(total));
    // Scale the source magnitudes so that the refinement has work to do.
    for (int done = 0; done < total; done += hop) {
        const float* in[3] = {s0.data() + done, s1.data() + done, mix.data() + done};
        float* fftSpec[3] = {spectra[0].data(), spectra[1].data(), spectra[2].data()};
        analysis.Analyse(in, hop, fftSpec);
        // Only source 0 is scaled, so the spectra now add up to 1.3 * s0 + s1 and no longer match
        // the mixture.
        for (auto& v : spectra[0]) {
            v *= 1.3f;
        }
        const float* specIn[3] = {spectra[0].data(), spectra[1].data(), spectra[2].data()};
        // The mixture only guides the refinement; its null entry asks for no output.
        float* outs[3] = {out[0].data() + done, out[1].data() + done, nullptr};
        XqTest::AllocationCounter counter;
        refine.Synthesise(outs, hop, specIn);
        EXPECT_EQ(counter.Count(), 0u);
    }
    for (int t = latency + n; t < total; ++t) {
        ASSERT_NEAR(out[0][t] + out[1][t], mix[t - latency], 1e-4) << t;
    }
}

} // namespace
