/*
 * Runs test tones through the resampler engine and two peer libraries, writes each output as a raw
 * float file, and hands a JSON manifest of those files to a Python script that returns one figure
 * per file. The figures come back as a flat list without labels, so the loops that read them must
 * follow the same order as the loops that wrote the files. Ours, Soxr and Src share one signature
 * shape, which lets the first test treat the converters as rows of a table. The second test drives
 * the engine directly with four channels, since Ours handles one.
 */
#include "dsp/filters/ResamplerEngine.h"
#include "dsp/filters/XqResamplerImpl.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <samplerate.h>
#include <soxr.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace ResamplerQualityTests {

// Sine SNR, pass-band ripple and stop-band rejection of the exported converter beside libsoxr and
// libsamplerate on the same signals, measured by numpy.
namespace {

using namespace XqResampler;
using XqPlatform::Vector::Kernels;
using Converter = std::function<std::vector<float>(const std::vector<float>&, std::uint32_t, std::uint32_t)>;

// Converts a mono signal block by block and returns the output without its leading delay. In
// FixedInput mode 1024 frames go in and a varying number comes out; otherwise a varying number
// goes in and 1024 come out. If no engine is created the result is empty.
std::vector<float> Ours(const std::vector<float>& x, std::uint32_t in, std::uint32_t out, BufferingMode mode,
                        const FilterParams& params, Kernels kernels = Kernels::Best)
{
    ResamplerEngine* e = nullptr;
    ResamplerEngine::Create(0, &e, in, out, 1, mode, 1024, params);
    if (e == nullptr) {
        return {};
    }
    // SetKernels is called through the concrete class, before the first block, so the whole signal
    // runs on one build of the kernels.
    static_cast<XqResamplerImpl*>(e)->SetKernels(kernels);
    std::vector<float> ib(std::max(1024u, e->GetMaxFrameCount())), ob(ib.size());
    const float* ip = ib.data();
    float* op = ob.data();
    std::vector<float> y;
    std::size_t t = 0;
    while (t < x.size()) {
        // The count is asked for before every Process because it can change from block to block:
        // 1024 frames at 44100 Hz make 1114.56 at 48000 Hz, which no fixed whole number can match.
        // It serves as the input or the output count, depending on the mode.
        const std::uint32_t n = e->GetBlockFrameCount(0);
        const std::uint32_t ni = mode == FixedInput ? 1024 : n;
        const std::uint32_t no = mode == FixedInput ? n : 1024;
        for (std::uint32_t j = 0; j < ni; ++j) {
            // The last block is filled up with zeros. For 88200 samples in blocks of 1024, the
            // 87th block holds 136 real samples and 888 zeros.
            ib[j] = t + j < x.size() ? x[t + j] : 0.0f;
        }
        e->Process(&ip, &op);
        y.insert(y.end(), ob.begin(), ob.begin() + no);
        t += ni;
    }
    // Drop the leading delay so all converters' outputs line up roughly.
    y.erase(y.begin(), y.begin() + std::min<std::size_t>(e->GetLatency(), y.size()));
    ResamplerEngine::Destroy(e);
    return y;
}

std::vector<float> Soxr(const std::vector<float>& x, std::uint32_t in, std::uint32_t out,
                        unsigned long recipe)
{
    // Room for the converted length plus 16 spare frames: 88200 samples from 44100 to 48000 Hz
    // give 96000 + 16. Multiplying before dividing keeps the fraction from being lost early. The
    // vector is then cut to the frames actually written.
    std::vector<float> y(x.size() * out / in + 16);
    std::size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t q = soxr_quality_spec(recipe, 0);
    soxr_oneshot(in, out, 1, x.data(), x.size(), nullptr, y.data(), y.size(), &done, &io, &q, nullptr);
    y.resize(done);
    return y;
}

std::vector<float> Src(const std::vector<float>& x, std::uint32_t in, std::uint32_t out, int type)
{
    std::vector<float> y(x.size() * out / in + 16);
    SRC_DATA d{};
    d.data_in = x.data();
    d.input_frames = static_cast<long>(x.size());
    d.data_out = y.data();
    d.output_frames = static_cast<long>(y.size());
    // libsamplerate takes the ratio as output rate over input rate, so 44100 to 48000 Hz is about
    // 1.088.
    d.src_ratio = static_cast<double>(out) / in;
    src_simple(&d, type, 1);
    y.resize(static_cast<std::size_t>(d.output_frames_gen));
    return y;
}

std::vector<float> Tones(std::uint32_t rate, const std::vector<double>& freqs, double amplitude,
                         double seconds)
{
    std::vector<float> x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t t = 0; t < x.size(); ++t) {
        double v = 0.0;
        for (std::size_t i = 0; i < freqs.size(); ++i) {
            // Each tone starts 0.7 radians after the one before, so the sines do not all start in
            // step. The amplitude is per tone, so the sum can reach at most the amplitude times
            // the number of tones.
            v += amplitude * std::sin(2.0 * std::numbers::pi * freqs[i] * t / rate + 0.7 * i);
        }
        x[t] = static_cast<float>(v);
    }
    return x;
}

std::string Json(const std::vector<double>& v)
{
    std::string s = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i != 0) {
            s += ',';
        }
        s += std::to_string(v[i]);
    }
    return s + "]";
}

// The results of one converter for one rate pair, in dB. rejection is the worst value over all
// stop tones, and farRejection the worst over those at 1.2 times the lower Nyquist frequency or
// beyond.
struct Figures {
    double snr = 0.0;
    double ripple = 0.0;
    double rejection = 0.0;
    double farRejection = 0.0;
};

struct Case {
    std::uint32_t in;
    std::uint32_t out;
};

// Tones whose aliases (downsampling) or images (upsampling) land inside the output band beyond the
// lower Nyquist frequency: {input tone, alias frequency, alias / lower Nyquist}.
struct StopTone {
    double tone;
    double alias;
    double beyond;
};

std::vector<StopTone> StopTones(const Case& c)
{
    const double lowNyquist = std::min(c.in, c.out) / 2.0;
    std::vector<StopTone> tones;
    if (c.out < c.in) {
        // From 48000 to 32000 Hz the first tone is 1.05 * 16000 = 16800 Hz, which folds to |16800
        // - 32000| = 15200 Hz. The limit of 0.98 times the output rate keeps aliases away from 0
        // Hz: from 96000 to 44100 Hz tones stay below 43218 Hz, so their aliases stay above 882
        // Hz.
        for (double f = 1.05 * lowNyquist; f < std::min(c.in / 2.0, c.out * 0.98); f += 0.05 * lowNyquist) {
            tones.push_back({f, std::fabs(f - c.out * std::round(f / c.out)), f / lowNyquist});
        }
    } else {
        // Steps over the image and derives the tone from it. From 44100 to 48000 Hz the images are
        // 23152.5, 23373 and 23593.5 Hz, and the first belongs to a tone at 20947.5 Hz; the fine
        // step is needed because that band is so narrow. An image above the input rate gives a
        // negative tone, which is the same sine with its sign turned.
        for (double image = 1.05 * lowNyquist; image < 0.99 * c.out / 2.0; image += 0.01 * lowNyquist) {
            tones.push_back({c.in - image, image, image / lowNyquist});
        }
    }
    return tones;
}

TEST(ResamplerQuality, AgainstLibsoxrAndLibsamplerate)
{
    // The checks below pick converters by position: 0 to 3 and 7 are the engine and 4 is libsoxr
    // VHQ. A new row belongs at the end, or those indices have to move with it.
    const std::vector<std::pair<std::string, std::function<std::vector<float>(const std::vector<float>&,
                                                                              std::uint32_t, std::uint32_t)>>>
        converters = {
            {"ours default, fixed output",
             [](const auto& x, auto in, auto out) {
                 return Ours(x, in, out, FixedOutput, GetDefaultFilterParams());
             }},
            {"ours default, fixed input",
             [](const auto& x, auto in, auto out) {
                 return Ours(x, in, out, FixedInput, GetDefaultFilterParams());
             }},
            {"ours q0.7, fixed input",
             [](const auto& x, auto in, auto out) {
                 return Ours(x, in, out, FixedInput, ComputeFilterParams(0.7f));
             }},
            {"ours q0.5, fixed output",
             [](const auto& x, auto in, auto out) {
                 return Ours(x, in, out, FixedOutput, ComputeFilterParams(0.5f));
             }},
            {"libsoxr VHQ", [](const auto& x, auto in, auto out) { return Soxr(x, in, out, SOXR_VHQ); }},
            {"libsoxr HQ", [](const auto& x, auto in, auto out) { return Soxr(x, in, out, SOXR_HQ); }},
            {"libsamplerate best",
             [](const auto& x, auto in, auto out) { return Src(x, in, out, SRC_SINC_BEST_QUALITY); }},
            // As on a processor without AVX2.
            {"ours q0.7, FI, baseline",
             [](const auto& x, auto in,
                auto
                    out) { return Ours(x, in, out, FixedInput, ComputeFilterParams(0.7f), Kernels::Baseline); }},
        };
    XqTest::TempFolder folder;
    std::string manifest = "[";
    int files = 0;
    // Writes one output as raw floats and appends its manifest entry. The stream is a temporary,
    // so the file is closed by the end of the statement, before Python runs. files has already
    // been raised when the comma is chosen, so the first entry gets none. skip is a quarter second
    // of samples, 12000 at 48000 Hz.
    const auto add = [&](const std::vector<float>& y, std::uint32_t rate, const std::string& kind,
                         const std::vector<double>& freqs, double amplitude) {
        const std::string path = folder.Join(std::to_string(files++) + ".f32");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(y.data()),
                   static_cast<std::streamsize>(y.size() * sizeof(float)));
        std::ostringstream item;
        item << (files > 1 ? "," : "") << "{\"file\":\"" << path << "\",\"rate\":" << rate << ",\"kind\":\""
             << kind << "\",\"freqs\":" << Json(freqs) << ",\"amplitude\":" << amplitude
             << ",\"skip\":" << rate / 4 << "}";
        manifest += item.str();
    };

    const std::vector<Case> cases = {{44100, 48000}, {48000, 32000}, {96000, 44100}, {96000, 48000}, {44100, 96000}};
    for (const Case& c : cases) {
        const double lowNyquist = std::min(c.in, c.out) / 2.0;
        std::vector<double> pass;
        // Tones a factor of 1.25 apart, up to 0.85 of the lower Nyquist frequency. For 44100 to
        // 48000 Hz that is 24 tones, the last near 16940 Hz. Their amplitude is divided by their
        // number below, so the sum stays within 0.5.
        for (double f = 100.0; f < 0.85 * lowNyquist; f *= 1.25) {
            pass.push_back(f);
        }
        const std::vector<StopTone> stop = StopTones(c);
        const auto sine = Tones(c.in, {997.0}, 0.5, 2.0);
        const auto ripple = Tones(c.in, pass, 0.5 / pass.size(), 2.0);
        std::vector<std::vector<float>> stopSignals;
        for (const StopTone& f : stop) {
            stopSignals.push_back(Tones(c.in, {f.tone}, 0.5, 1.0));
        }
        // For each converter the files go out as sine, ripple, then one per stop tone. The loop
        // that fills Figures relies on this order.
        for (const auto& conv : converters) {
            add(conv.second(sine, c.in, c.out), c.out, "sine", {997.0}, 0.5);
            add(conv.second(ripple, c.in, c.out), c.out, "ripple", pass, 0.0);
            for (std::size_t i = 0; i < stop.size(); ++i) {
                // An upsampled tone passes and is fitted beside its image; a downsampled one is the alias.
                std::vector<double> fit = {stop[i].alias};
                if (c.out > c.in) {
                    fit.push_back(stop[i].tone);
                }
                add(conv.second(stopSignals[i], c.in, c.out), c.out, "alias", fit, 0.5);
            }
        }
    }
    manifest += "]";
    const XqTest::PythonResult r =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/resampler_quality.py", {}, manifest);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<double> values;
    {
        std::string s = r.out;
        for (char& ch : s) {
            if (ch == '[' || ch == ']' || ch == ',') {
                ch = ' ';
            }
        }
        std::istringstream in(s);
        double v;
        // Reading stops at the first text that is not a number, and the count check below then
        // fails rather than letting later figures shift places.
        while (in >> v) {
            values.push_back(v);
        }
    }
    ASSERT_EQ(values.size(), static_cast<std::size_t>(files));

    std::size_t k = 0;
    for (const Case& c : cases) {
        // Computed again from the same rates, so it gives the same tones in the same order as when
        // the files were written.
        const std::vector<StopTone> stop = StopTones(c);
        std::printf(
            "%u -> %u Hz                sine SNR  ripple to 0.85 Nyq  rejection from 1.05 Nyq  from 1.2 Nyq "
            "(dB)\n",
            c.in, c.out);
        std::vector<Figures> figures;
        for (const auto& conv : converters) {
            Figures f;
            f.snr = values[k++];
            f.ripple = values[k++];
            // A start above any real figure, so the first tone replaces it. farRejection keeps 1e9
            // when no tone reaches 1.2: from 44100 to 48000 Hz the furthest is 23593.5 / 22050 =
            // 1.07, and the table prints nan.
            f.rejection = 1e9;
            f.farRejection = 1e9;
            for (const StopTone& tone : stop) {
                f.rejection = std::min(f.rejection, values[k]);
                if (tone.beyond >= 1.2) {
                    f.farRejection = std::min(f.farRejection, values[k]);
                }
                ++k;
            }
            figures.push_back(f);
            std::printf("  %-28s %7.1f  %13.5f  %17.1f  %12.1f\n", conv.first.c_str(), f.snr, f.ripple,
                        f.rejection, f.farRejection < 1e9 ? f.farRejection : std::nan(""));
        }
        // Our default settings: a clean sine, a flat pass band and a deep stop band.
        for (int i : {0, 1, 2, 7}) {
            EXPECT_GT(figures[i].snr, 125.0) << c.in << " " << c.out << " " << converters[i].first;
            EXPECT_LT(figures[i].ripple, 0.01) << c.in << " " << c.out << " " << converters[i].first;
        }
        // The baseline build of the kernels gives the figures of the wider one.
        EXPECT_NEAR(figures[7].snr, figures[2].snr, 0.5) << c.in << " " << c.out;
        EXPECT_NEAR(figures[7].rejection, figures[2].rejection, 1.0) << c.in << " " << c.out;
        // When downsampling, the stop tones do reach past 1.2 for each rate pair in the list, so
        // farRejection is a measured figure here and not the starting 1e9.
        if (c.out < c.in) {
            // Beyond the transition band the q0.7 filter rejects as deeply as the peer's very high quality.
            for (int i : {2, 7}) {
                EXPECT_GT(figures[i].farRejection, figures[4].farRejection - 3.0) << c.in << " " << c.out;
            }
            EXPECT_GT(figures[0].farRejection, 120.0) << c.in << " " << c.out;
        }
    }
}

// Channels in pairs take the convolver's complex results straight into the doubled blocks: four
// channels, each its own tone, come out of 44.1 -> 48 kHz (q0.7, fixed input, the capture's 1024-frame
// blocks) each as clean as one channel alone, in both builds of the kernels, by numpy's fit.
TEST(ResamplerQuality, ChannelsInPairsConvertEachItsOwnToneCleanly)
{
    const double freqs[] = {997.0, 3001.0, 211.0, 12007.0};
    constexpr std::uint32_t kChannels = 4;
    // Amplitudes of 0.5, 0.4, 0.3 and 0.2 go with the four different frequencies, so channels that
    // are swapped or mixed would fit badly.
    const auto Amplitude = [](std::uint32_t c) { return 0.5 - 0.1 * c; };
    XqTest::TempFolder folder;
    std::string manifest = "[";
    int files = 0;
    for (const Kernels kernels : {Kernels::Best, Kernels::Baseline}) {
        ResamplerEngine* e = nullptr;
        ResamplerEngine::Create(0, &e, 44100, 48000, kChannels, FixedInput, 1024, ComputeFilterParams(0.7f));
        ASSERT_NE(e, nullptr);
        static_cast<XqResamplerImpl*>(e)->SetKernels(kernels);
        std::vector<std::vector<float>> x(kChannels), ib(kChannels, std::vector<float>(1024)),
            ob(kChannels, std::vector<float>(e->GetMaxFrameCount())), y(kChannels);
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (std::uint32_t c = 0; c < kChannels; ++c) {
            x[c] = Tones(44100, {freqs[c]}, Amplitude(c), 2.0);
            // The pointers are taken once and used for every block, so ib and ob are refilled in
            // place and must not be resized after this.
            ip.push_back(ib[c].data());
            op.push_back(ob[c].data());
        }
        for (std::size_t t = 0; t < x[0].size(); t += 1024) {
            for (std::uint32_t c = 0; c < kChannels; ++c) {
                for (std::uint32_t j = 0; j < 1024; ++j) {
                    ib[c][j] = t + j < x[c].size() ? x[c][t + j] : 0.0f;
                }
            }
            // Read before Process, as in Ours: it says how many output frames the coming block
            // will hold, and only those are copied from ob.
            const std::uint32_t n = e->GetBlockFrameCount(0);
            e->Process(ip.data(), op.data());
            for (std::uint32_t c = 0; c < kChannels; ++c) {
                y[c].insert(y[c].end(), ob[c].begin(), ob[c].begin() + n);
            }
        }
        for (std::uint32_t c = 0; c < kChannels; ++c) {
            y[c].erase(y[c].begin(), y[c].begin() + e->GetLatency());
            const std::string path = folder.Join(std::to_string(files++) + ".f32");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(y[c].data()),
                       static_cast<std::streamsize>(y[c].size() * sizeof(float)));
            // The std::string in the middle makes the pieces join as strings, since two character
            // pointers cannot be added. The skip of 12000 is again a quarter second at 48000 Hz.
            manifest += (files > 1 ? "," : "") + std::string("{\"file\":\"") + path +
                        "\",\"rate\":48000,\"kind\":\"sine\",\"freqs\":" + Json({freqs[c]}) +
                        ",\"amplitude\":" + std::to_string(Amplitude(c)) + ",\"skip\":12000}";
        }
        ResamplerEngine::Destroy(e);
    }
    manifest += "]";
    const XqTest::PythonResult r =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/resampler_quality.py", {}, manifest);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string s = r.out;
    for (char& ch : s) {
        if (ch == '[' || ch == ']' || ch == ',') {
            ch = ' ';
        }
    }
    std::istringstream in(s);
    std::vector<double> snr;
    for (double v; in >> v;) {
        snr.push_back(v);
    }
    ASSERT_EQ(snr.size(), static_cast<std::size_t>(files));
    // Figures arrive build by build and channel by channel, so i = 6 is channel 6 % 4 = 2 of the
    // baseline kernels.
    for (std::size_t i = 0; i < snr.size(); ++i) {
        std::printf("channel %zu%s sine SNR %.1f dB\n", i % kChannels, i >= kChannels ? " baseline" : "",
                    snr[i]);
        // One channel alone reaches about 148 dB here.
        EXPECT_GT(snr[i], 140.0) << "channel " << i % kChannels << (i >= kChannels ? " baseline" : "");
    }
}

} // namespace

} // namespace ResamplerQualityTests
