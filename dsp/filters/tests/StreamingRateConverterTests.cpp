/*
 * Checks the streaming rate converter over four rate pairs with a sum of sines and an impulse. The
 * sines pass through three converters in different block patterns, and the outputs must match
 * exactly. One output per pair is written to a temporary file and listed in a JSON manifest, which
 * goes to a Python script after the last pair; the ripple figures it prints are read back and
 * bounded.
 */
#include "dsp/filters/StreamingRateConverter.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace StreamingRateConverterTests {

namespace {

using DSP::MultichannelBufferView;
using DSP::StreamingRateConverter;

// Feeds x in blocks of the given sizes, cycled.
std::vector<float> Stream(StreamingRateConverter& s, const std::vector<float>& x,
                          const std::vector<std::size_t>& sizes)
{
    std::vector<float> y;
    // i counts blocks and t samples, so the sizes repeat and the last block is cut to what is
    // left. sizes must hold a nonzero entry, or t would not reach the end.
    for (std::size_t t = 0, i = 0; t < x.size(); ++i) {
        const std::size_t n = std::min(sizes[i % sizes.size()], x.size() - t);
        const float* p = x.data() + t;
        const auto out = s.Process(MultichannelBufferView<const float>(1, static_cast<std::uint32_t>(n), &p));
        y.insert(y.end(), out.ChannelPointers()[0], out.ChannelPointers()[0] + out.frames);
        t += n;
    }
    return y;
}

struct Row {
    float from;
    float to;
};

// The output does not depend on how the input is cut, starts with the first input sample, and is
// flat within 0.1 dB up to 20 kHz (or 0.9 of the lower Nyquist frequency), as numpy fits it.
TEST(StreamingRateConverter, AlignedFlatAndIndependentOfTheBlockPattern)
{
    XqTest::TempFolder folder;
    std::string manifest = "[";
    for (const Row& row : {Row{22050, 44100}, Row{48000, 44100}, Row{96000, 44100}, Row{44100, 48000}}) {
        SCOPED_TRACE(row.from);
        // For 22050 to 44100 this gives 0.9 * 11025 = 9922.5 Hz. The other three pairs share a
        // lower Nyquist frequency of 22050 and stop at 19845 Hz, just under the 20000 cap.
        const double top = std::min(20000.0, 0.9 * std::min(row.from, row.to) / 2.0);
        std::vector<double> freqs;
        for (double f = 100.0; f < top; f *= 1.25) {
            freqs.push_back(f);
        }
        // The steps of 1.25 stop short of the limit, so it is added to measure the band edge
        // itself.
        freqs.push_back(top);
        std::vector<float> x(static_cast<std::size_t>(row.from * 2.0f));
        for (std::size_t t = 0; t < x.size(); ++t) {
            double v = 0.0;
            for (std::size_t i = 0; i < freqs.size(); ++i) {
                // Dividing by the tone count keeps the sum within 0.5 in magnitude, and the phase
                // step keeps the sines from starting together at zero.
                v +=
                    0.5 / static_cast<double>(freqs.size()) *
                    std::sin(2.0 * std::numbers::pi * freqs[i] * static_cast<double>(t) / row.from + 0.7 * i);
            }
            x[t] = static_cast<float>(v);
        }
        StreamingRateConverter whole(row.from, row.to), blocks(row.from, row.to), ones(row.from, row.to);
        const std::vector<float> a = Stream(whole, x, {x.size()});
        EXPECT_EQ(a, Stream(blocks, x, {1, 7, 333, 8192, 2}));
        EXPECT_EQ(a, Stream(ones, x, {1}));
        // All but the last partial block and the converter's delay come out.
        EXPECT_NEAR(static_cast<double>(a.size()), x.size() * row.to / row.from,
                    1100.0 * row.to / row.from + 400.0);

        // The name holds the input rate alone, so the pairs must differ in it: the script runs
        // after the loop, and a repeated rate would have overwritten the earlier file.
        const std::string path = folder.Join(std::to_string(static_cast<int>(row.from)) + ".f32");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(a.data()),
                   static_cast<std::streamsize>(a.size() * sizeof(float)));
        // The manifest starts as a single bracket, so a size above 1 means an item is already
        // there and a comma is due.
        std::ostringstream item;
        item << (manifest.size() > 1 ? "," : "") << "{\"file\":\"" << path << "\",\"rate\":" << row.to
             << ",\"kind\":\"ripple\",\"skip\":" << static_cast<int>(row.to / 4)
             << ",\"amplitude\":0,\"freqs\":[";
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            item << (i ? "," : "") << freqs[i];
        }
        item << "]}";
        manifest += item.str();

        // An impulse at input frame 4000 peaks at output frame 4000 * ratio.
        std::vector<float> impulse(20000, 0.0f);
        impulse[4000] = 1.0f;
        StreamingRateConverter fresh(row.from, row.to);
        const std::vector<float> y = Stream(fresh, impulse, {4096});
        ASSERT_GT(y.size(), 5000u * row.to / row.from);
        const auto peak = std::max_element(y.begin(), y.end()) - y.begin();
        // From 96000 to 44100 the peak is expected at 1837.5, so a tolerance of one sample accepts
        // either neighbour.
        EXPECT_NEAR(static_cast<double>(peak), 4000.0 * row.to / row.from, 1.0);
    }
    manifest += "]";
    const auto r =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/resampler_quality.py", {}, manifest);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string values = r.out;
    for (char& c : values) {
        c = c == '[' || c == ']' || c == ',' ? ' ' : c;
    }
    std::istringstream in(values);
    std::size_t count = 0;
    for (double ripple; in >> ripple; ++count) {
        EXPECT_LT(ripple, 0.1) << count;
    }
    // Reading stops at the first text that is not a number, so the count proves that a figure came
    // back for every pair.
    EXPECT_EQ(count, 4u);
}

TEST(StreamingRateConverter, RatesItCannotTakeAreRefused)
{
    EXPECT_THROW(StreamingRateConverter(0.0f, 44100.0f), std::invalid_argument);
    // NaN compares false with everything, so a plain test for zero or less would let it through.
    EXPECT_THROW(StreamingRateConverter(std::nanf(""), 44100.0f), std::invalid_argument);
    EXPECT_THROW(StreamingRateConverter(44100.0f, -1.0f), std::invalid_argument);
}

} // namespace

} // namespace StreamingRateConverterTests
