/*
 * Checks the controller through its parameters: which notices the setters raise, how values are
 * clamped, which coefficients the band filter gets and how parameters are found by key. Most tests
 * start from Fixture, which joins four parameters to a controller and logs its two signals as
 * letters in order. The filter tests design at 48 kHz and compare the six-number section with a
 * Python computation or with limits worked out by hand. RawStorage lets a test change the value
 * and the notice independently of each other.
 */
#include "glass/plot/AltSoloController.h"

#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "dsp/filters/IIRDesign.h"
#include "glass/plot/tests/PlotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

using Glass::AltSoloController;
using XqCore::Private::String;

namespace {

// Announces real changes; Poke stores without a notice and Announce sends any value, NaN included.
class RawStorage : public Controller::ParamStorage<float> {
public:
    explicit RawStorage(float v) : m_value(v) {}
    void SetValue(float v) override
    {
        // Equal values return before the signal. A NaN compares unequal to everything, so it would
        // be stored and announced each time.
        if (v == m_value)
            return;
        // Stored before the signal, so a listener that calls GetValue already sees the new value.
        m_value = v;
        ChangedSignal().Emit(m_value);
    }
    float GetValue() const override { return m_value; }
    void Poke(float v) { m_value = v; }
    // Leaves m_value alone, so GetValue goes on returning the old value while listeners receive v.
    void Announce(float v) { ChangedSignal().Emit(v); }

private:
    float m_value;
};

struct RawFloat {
    RawFloat(float initial, value_range<float> range)
    {
        auto s = std::make_unique<RawStorage>(initial);
        // The raw pointer is taken before the move, since s is null afterwards. The storage now
        // belongs to the parameter, so this pointer is good only while param lives.
        storage = s.get();
        param = std::make_unique<Controller::FloatParam>(std::move(s));
        param->SetValueRange(range);
    }
    RawStorage* storage;
    std::unique_ptr<Controller::FloatParam> param;
};

struct Fixture {
    RawFloat freq{200.0f, {20.0f, 20000.0f}};
    RawFloat gain{0.0f, {-30.0f, 15.0f}};
    RawFloat q{3.0f, {0.2f, 12.0f}};
    Controller::BoolParamMemory active{false};
    // Declared after the parameters it points to, so it is built after them and destroyed before
    // them.
    AltSoloController controller{{freq.param.get(), gain.param.get(), q.param.get(), &active}};
    Trackable tracker;
    std::string heard;

    Fixture()
    {
        // One letter per emission, so the string records the order of the signals as well as their
        // number.
        controller.ParamsChanged.Connect(tracker, [this] { heard += 'P'; });
        controller.DisplayChanged.Connect(tracker, [this] { heard += 'D'; });
    }
};

} // namespace

TEST(AltSoloController, EmitsOnRealChangesOnly)
{
    Fixture f;
    // These four calls repeat the fixture's starting values, so nothing may be heard.
    f.controller.SetFrequency(200.0f);
    f.controller.SetGain(0.0f);
    f.controller.SetQ(3.0f);
    f.controller.SetActive(false);
    EXPECT_EQ(f.heard, "");

    f.controller.SetFrequency(1000.0f);
    f.controller.SetGain(-6.0f);
    f.controller.SetQ(2.0f);
    EXPECT_EQ(f.heard, "PPP") << "inactive: parameters only";

    f.heard.clear();
    // The second call repeats the state and must stay silent, which leaves a single D.
    f.controller.SetActive(true);
    f.controller.SetActive(true);
    EXPECT_EQ(f.heard, "D");

    f.heard.clear();
    // The frequency is still 1000 from above, so only the new Q is heard. While active, a
    // parameter change raises P and then D.
    f.controller.SetFrequency(1000.0f);
    f.controller.SetQ(4.0f);
    EXPECT_EQ(f.heard, "PD");

    // A NaN is never equal to the cache, not even to a cached NaN.
    f.heard.clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    f.freq.storage->Announce(nan);
    f.freq.storage->Announce(nan);
    EXPECT_EQ(f.heard, "PDPD");

    f.heard.clear();
    f.controller.SetActive(false);
    EXPECT_EQ(f.heard, "D");
}

TEST(AltSoloController, SettersClampIntoTheRange)
{
    Fixture f;
    const struct {
        float set, stored;
    } cases[] = {{25000.0f, 20000.0f}, {5.0f, 20.0f}, {20.0f, 20.0f}, {20000.0f, 20000.0f}, {440.5f, 440.5f}};
    // The last case leaves 440.5 stored, and the NaN check after the loop relies on it.
    for (const auto& c : cases) {
        f.controller.SetFrequency(c.set);
        EXPECT_EQ(f.controller.GetFrequency(), c.stored) << c.set;
    }
    f.controller.SetFrequency(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(f.controller.GetFrequency(), 440.5f) << "a NaN set changes nothing";
    f.controller.SetGain(-99.0f);
    EXPECT_EQ(f.controller.GetGain(), -30.0f);
    f.controller.SetQ(100.0f);
    EXPECT_EQ(f.controller.GetQ(), 12.0f);

    // With true as the only value in the range, the request for false is clamped to true. The full
    // range has to be restored before false can be stored.
    f.active.SetValueRange({true, true});
    f.controller.SetActive(false);
    EXPECT_TRUE(f.controller.IsActive());
    f.active.SetValueRange({false, true});
    f.controller.SetActive(false);
    EXPECT_FALSE(f.controller.IsActive());
    f.controller.SetActive(true);
    EXPECT_TRUE(f.controller.IsActive());
}

// Coefficients and magnitudes of the band against scipy's response of the textbook design.
TEST(AltSoloController, BandFilterMatchesScipy)
{
    Fixture f;
    DSP::IIRDesign design(48000.0f);
    const struct {
        float freq, gain, q;
    } cases[] = {{1000.0f, 0.0f, 3.0f}, {200.0f, -12.0f, 0.7f}, {15000.0f, 6.0f, 12.0f}, {50.0f, 15.0f, 0.2f}};
    std::ostringstream input;
    // Nine significant digits carry a float through text without loss, so the script works on the
    // same values as the controller.
    input.precision(9);
    std::vector<DSP::FilterResponse::Filter> filters;
    for (const auto& c : cases) {
        f.controller.SetFrequency(c.freq);
        f.controller.SetGain(c.gain);
        f.controller.SetQ(c.q);
        // Each filter is made while its own case is set. The controller stays inactive here, hence
        // the variant that ignores the active state.
        filters.push_back(f.controller.MakeBandFilterAlways(design));
        input << c.freq << ' ' << c.gain << ' ' << c.q << '\n';
    }
    // Each input line yields two rows, the section and then its magnitudes in dB. For 1000 Hz, 0
    // dB and a q of 3, w is about 0.1309, alpha 0.02175 and the first coefficient 0.02175 /
    // 1.02175, about 0.0213. The gain scales the numerator alone.
    const std::string script = R"(
import sys, numpy as np, scipy.signal as s
fs = 48000.0
freqs = np.array([20, 100, 500, 1000, 3000, 10000, 15000, 23000], dtype=float)
for line in sys.stdin:
    f0, g, q = map(float, line.split())
    w = 2 * np.pi * f0 / fs
    alpha = np.sin(w) / (2 * q)
    k = 10 ** (g / 20)
    sos = np.array([[k * alpha, 0, -k * alpha, 1 + alpha, -2 * np.cos(w), 1 - alpha]]) / (1 + alpha)
    _, h = s.sosfreqz(sos, worN=freqs, fs=fs)
    print('c', *sos[0])
    print('m', *(20 * np.log10(np.abs(h))))
)";
    const auto rows = PlotTest::NumberRows(script, input.str());
    ASSERT_EQ(rows.size(), 2 * filters.size());
    // Must hold the same frequencies in the same order as the script's freqs, because the
    // magnitudes are compared by position.
    const std::vector<float> freqs{20, 100, 500, 1000, 3000, 10000, 15000, 23000};
    DSP::FilterResponse response(48000.0f);
    response.SetFrequencies(freqs);
    // Case i owns rows 2i and 2i + 1, so case 1 reads its coefficients from row 2 and its
    // magnitudes from row 3.
    for (size_t i = 0; i < filters.size(); ++i) {
        ASSERT_EQ(filters[i].sections.size(), 6u);
        // The tolerance is relative, one part in a million. The small absolute term leaves room
        // where the expected coefficient is exactly 0, as the second one is.
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(filters[i].sections[k], rows[2 * i][k], 1e-6 * std::abs(rows[2 * i][k]) + 1e-12)
                << "case " << i << " coefficient " << k;
        std::vector<float> magnitude;
        response.Evaluate(filters[i], magnitude);
        ASSERT_EQ(magnitude.size(), freqs.size());
        for (size_t k = 0; k < freqs.size(); ++k)
            EXPECT_NEAR(magnitude[k], rows[2 * i + 1][k], 0.01) << "case " << i << " at " << freqs[k];
    }
}

TEST(AltSoloController, BandFilterEdges)
{
    Fixture f;
    DSP::IIRDesign design(48000.0f);
    EXPECT_TRUE(f.controller.MakeActiveBandFilter(design).sections.empty()) << "inactive: no section";
    EXPECT_EQ(f.controller.MakeBandFilterAlways(design).sections.size(), 6u);
    f.controller.SetActive(true);
    EXPECT_EQ(f.controller.MakeActiveBandFilter(design).sections.size(), 6u);

    // The gain's own range would stop these; the filter honours whatever the parameter holds.
    f.gain.param->SetValueRange({-1000.0f, 15.0f});
    f.controller.SetGain(-400.0f);
    const auto tiny = f.controller.MakeActiveBandFilter(design);
    EXPECT_GT(tiny.sections[0], 0.0);
    f.controller.SetGain(0.0f);
    const double b0 = f.controller.MakeBandFilterAlways(design).sections[0];
    // -400 dB is a factor of 10^(-400 / 20) = 1e-20. Dividing by the coefficient at 0 dB cancels
    // the rest of the design, so only the gain factor is compared.
    EXPECT_NEAR(tiny.sections[0] / b0, 1e-20, 1e-25);
    // Half a decibel lower the factor would be about 9.4e-21, which a double still holds easily.
    // The exact zeros below therefore come from a cut-off on the gain and not from underflow.
    f.controller.SetGain(-400.5f);
    const auto zero = f.controller.MakeActiveBandFilter(design);
    EXPECT_EQ(zero.sections[0], 0.0);
    EXPECT_EQ(zero.sections[2], 0.0);
    EXPECT_EQ(zero.sections[3], 1.0);

    // Above half the sample rate: the identity section, scaled.
    f.controller.SetGain(6.0f);
    // The range is widened first, or 25000 would be clamped to 20000 and stay below half the
    // sample rate, 24000 Hz.
    f.freq.param->SetValueRange({20.0f, 30000.0f});
    f.controller.SetFrequency(25000.0f);
    const auto flat = f.controller.MakeActiveBandFilter(design);
    // 0.115129255 is ln(10) / 20, so 6 dB gives about 1.995. The factor is formed in float and
    // only then widened, which matters because the sections are compared exactly.
    const double k = std::exp(6.0f * 0.115129255f);
    const std::vector<double> expected{k, 0, 0, 1, 0, 0};
    EXPECT_EQ(flat.sections, expected);
}

TEST(AltSoloController, FilterReadsLiveValues)
{
    Fixture f;
    DSP::IIRDesign design(48000.0f);
    const auto before = f.controller.MakeBandFilterAlways(design);
    // The storage changes without a notice; the filter follows it all the same.
    f.q.storage->Poke(0.5f);
    EXPECT_NE(f.controller.MakeBandFilterAlways(design).sections, before.sections);
}

TEST(AltSoloController, KeyPathLookUp)
{
    Controller::FloatParamMemory freq{200.0f, {20.0f, 20000.0f}};
    Controller::FloatParamMemory gain{0.0f, {-30.0f, 15.0f}};
    Controller::FloatParamMemory q{3.0f, {0.2f, 12.0f}};
    Controller::BoolParamMemory active{false};
    Controller::KeyValueCodingMap node;
    node[String("Alt Solo Freq")] = static_cast<Controller::KVCObject*>(&freq);
    node[String("Alt Solo Gain")] = static_cast<Controller::KVCObject*>(&gain);
    node[String("Alt Solo Q")] = static_cast<Controller::KVCObject*>(&q);
    // With three of the four keys present, Create answers null instead of a controller that lacks
    // a parameter.
    EXPECT_EQ(AltSoloController::Create(node), nullptr) << "Active missing";
    node[String("Alt Solo Active")] = static_cast<Controller::KVCObject*>(&active);
    const auto controller = AltSoloController::Create(node);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->freq, &freq);
    EXPECT_EQ(controller->gain, &gain);
    EXPECT_EQ(controller->q, &q);
    EXPECT_EQ(controller->active, &active);
    // The constructor that takes the node does the look-up without Create; all four keys are
    // present by now.
    AltSoloController direct(node);
    EXPECT_EQ(direct.active, &active);
}
