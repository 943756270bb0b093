/*
 * Compares FilterResponse with scipy, once for a chain of biquad sections and once for a set of
 * taps. Each test sends the coefficients and the frequencies to a script as two lines of numbers,
 * and OracleLines turns each printed line into one row of expected values. The same frequencies go
 * to SetFrequencies before Evaluate, so row entries and outputs match by index.
 */
#include "dsp/blocks/FilterDesign.h"
#include "dsp/blocks/FilterResponse.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<std::vector<double>> OracleLines(const char* script, const std::string& input)
{
    const XqTest::PythonResult r = XqTest::RunPython(script, {}, input);
    // A failed script does not stop the function, so callers must check the number of rows before
    // they index them.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::vector<double>> lines;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        lines.emplace_back();
        for (double v; l >> v;) {
            lines.back().push_back(v);
        }
    }
    return lines;
}

std::string Line(const std::vector<double>& v)
{
    std::ostringstream out;
    out.precision(17);
    for (double x : v) {
        out << x << " ";
    }
    // The newline ends the row; the scripts tell coefficients from frequencies by line alone.
    return out.str() + "\n";
}

TEST(FilterResponse, SectionsAgainstScipy)
{
    DSP::BiquadCoefficients peak, high, shelf;
    DSP::DesignPeakingBiquad(peak, 48000, 1200, 7, 1.5);
    DSP::DesignHighPassBiquad(high, 48000, 80, 0.7);
    DSP::DesignHighShelfBiquad(shelf, 48000, 6000, -5, 1);
    std::vector<double> sections;
    for (const auto* s : {&peak, &high, &shelf}) {
        // The six values lie next to each other as b0, b1, b2, a0, a1, a2, the row layout that
        // scipy's second-order sections use.
        sections.insert(sections.end(), s->data(), s->data() + 6);
    }
    std::vector<float> freqs;
    std::vector<double> freqsD;
    // Covers 115 to 23000 Hz. Both ends matter: 0 Hz would divide by zero in the phase delay
    // check, and the top stays below the Nyquist frequency of 24000.
    for (int i = 1; i <= 200; ++i) {
        freqs.push_back(static_cast<float>(i * 115.0));
        // Taken back from the float, so both sides evaluate the very same frequency.
        freqsD.push_back(freqs.back());
    }
    const char* script = R"(
import sys, numpy as np
from scipy.signal import sosfreqz, group_delay
L = [np.array([float(x) for x in l.split()]) for l in sys.stdin.read().splitlines()]
sos = L[0].reshape(-1, 6); f = L[1]; fs = 48000.0
w = 2 * np.pi * f / fs
_, h = sosfreqz(sos, worN=w)
gd = sum(group_delay((s[:3], s[3:]), w=w)[1] for s in sos)
print(' '.join(repr(float(x)) for x in 20 * np.log10(np.abs(h))))
print(' '.join(repr(float(x)) for x in sum(np.unwrap(np.angle(sosfreqz(s.reshape(1, 6), worN=w)[1])) for s in sos)))
print(' '.join(repr(float(x)) for x in gd / fs))
)";
    const auto lines = OracleLines(script, Line(sections) + Line(freqsD));
    ASSERT_EQ(lines.size(), 3u);
    DSP::FilterResponse r(48000);
    r.SetFrequencies(freqs);
    std::vector<float> mag, phase(freqs.size()), pd(freqs.size()), gd(freqs.size());
    DSP::FilterResponse::Outputs out{{phase.data(), static_cast<std::uint32_t>(phase.size()), true},
                                     {pd.data(), static_cast<std::uint32_t>(pd.size()), true},
                                     {gd.data(), static_cast<std::uint32_t>(gd.size()), true}};
    r.Evaluate({sections, {}, 0}, mag, &out);
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        EXPECT_NEAR(mag[i], lines[0][i], 1e-3) << freqs[i];
        // The script unwraps the phase of each section separately before summing, so the
        // evaluator's phase must be continuous too, without jumps of 2 pi.
        EXPECT_NEAR(phase[i], lines[1][i], 1e-4) << freqs[i];
        EXPECT_NEAR(gd[i], lines[2][i], 1e-8) << freqs[i];
        // Phase delay has no row of its own: it is the expected phase divided by -2 pi f, in
        // seconds.
        EXPECT_NEAR(pd[i], lines[1][i] / (-2 * M_PI * freqs[i]), 1e-8) << freqs[i];
    }
}

TEST(FilterResponse, TapsAgainstNumpyAtBinCentres)
{
    const std::vector<float> taps = {0.1f, -0.3f, 0.8f, 0.45f, -0.2f, 0.05f, 0.02f, -0.01f};
    // Eight taps give n = 32 and a bin spacing of 1500 Hz. The loop runs from 1500 to 22500 Hz and
    // leaves out the bins at 0 Hz and 24000 Hz.
    const double fs = 48000, n = 4.0 * taps.size();
    std::vector<float> freqs;
    std::vector<double> freqsD;
    for (int k = 1; k < 16; ++k) {
        freqs.push_back(static_cast<float>(k * fs / n));
        freqsD.push_back(freqs.back());
    }
    const char* script = R"(
import sys, numpy as np
from scipy.signal import freqz, group_delay
L = [np.array([float(x) for x in l.split()]) for l in sys.stdin.read().splitlines()]
b, f = L[0], L[1]; fs = 48000.0
w = 2 * np.pi * f / fs
_, h = freqz(b, 1, worN=w)
print(' '.join(repr(float(x)) for x in 20 * np.log10(np.abs(h))))
print(' '.join(repr(float(x)) for x in group_delay((b, [1.0]), w=w)[1]))
)";
    // Widened from the floats, so the script sees the rounded taps and not the decimal literals.
    std::vector<double> tapsD(taps.begin(), taps.end());
    const auto lines = OracleLines(script, Line(tapsD) + Line(freqsD));
    ASSERT_EQ(lines.size(), 2u);
    DSP::FilterResponse r(48000);
    r.SetFrequencies(freqs);
    std::vector<float> mag, gd(freqs.size());
    // The phase and phase delay slots stay empty; only group delay is requested.
    DSP::FilterResponse::Outputs out{{}, {}, {gd.data(), static_cast<std::uint32_t>(gd.size()), true}};
    r.Evaluate({{}, taps, 1}, mag, &out);
    for (std::size_t i = 0; i < freqs.size(); ++i) {
        EXPECT_NEAR(mag[i], lines[0][i], 1e-3) << freqs[i];
        // scipy gives group delay in samples and Evaluate gives seconds, hence the factor fs.
        EXPECT_NEAR(gd[i] * fs, lines[1][i], 1e-3) << freqs[i];
    }
}

} // namespace
