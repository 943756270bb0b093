/*
 * Checks a classifier front end from raw samples through to averaged class scores. Most tests put
 * a scripted network behind it, so the answers are known in advance and the recorded groups show
 * which frames arrived; the last test runs a network made from generated weights. Make prepares
 * and resets a front end, Feed then passes the audio on in blocks, and Finish follows where a test
 * needs the final result.
 */
#include "ml/BandConvNeuralNet.h"
#include "ml/ClassifierFrontEnd.h"
#include "ml/tests/GeneratedNetworks.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using NeuralNet::ClassifierFrontEnd;
using NeuralNet::ClassifierFrontEndConfig;
using NeuralNet::ClassifierType;

// Answers each group with the next row of its script (the last row repeats) and keeps the groups it
// was given when asked to.
class ScriptedNet : public NeuralNet::ClassifierNeuralNet {
public:
    // The script needs at least one row, whose length becomes the class count. Reading it before
    // the move is sound because the base class is initialised ahead of the members.
    ScriptedNet(int frames, std::vector<std::vector<float>> script, bool record = true)
        : ClassifierNeuralNet(static_cast<int32_t>(script.front().size())), m_frames(frames),
          m_script(std::move(script)), m_record(record)
    {
    }
    void Predict(const float* const* rows, std::span<float> out) override
    {
        // With two rows, calls 0 and 1 get rows 0 and 1, and call 2 gets row 1 again.
        const auto& answer = m_script[std::min(calls, m_script.size() - 1)];
        std::copy(answer.begin(), answer.end(), out.begin());
        ++calls;
        if (m_record) {
            // The values are copied, since the rows are only pointers into the caller's memory.
            // This allocates, so recording has to be off wherever allocations are counted around
            // Predict.
            std::vector<float> group;
            for (int t = 0; t < m_frames; ++t) {
                // A group ends up flat, 80 bands per frame: band b of frame t sits at t * 80 + b,
                // which is how the tests look values up.
                group.insert(group.end(), rows[t], rows[t] + 80);
            }
            groups.push_back(std::move(group));
        }
    }
    int GetNumFrames() const override { return m_frames; }

    std::size_t calls = 0;
    std::vector<std::vector<float>> groups;

private:
    int m_frames;
    std::vector<std::vector<float>> m_script;
    bool m_record;
};

ClassifierFrontEndConfig Config(ClassifierType type, uint64_t classes, bool streaming, bool weighted = false)
{
    ClassifierFrontEndConfig c;
    c.numClasses = classes;
    c.classifierType = type;
    c.evaluateWhileStreaming = streaming;
    c.weightByLevel = weighted;
    return c;
}

// Hands back a front end that is ready for Process, with Prepare run before Reset.
std::unique_ptr<ClassifierFrontEnd> Make(float rate, std::shared_ptr<ScriptedNet> net,
                                         const ClassifierFrontEndConfig& config)
{
    auto made = ClassifierFrontEnd::CreateWithNetwork(rate, std::move(net), config);
    // The streamed message is evaluated only when the expectation fails, so error() is not asked
    // of a successful result.
    EXPECT_TRUE(made) << made.error().GetFormattedMessage().c_str();
    if (!made) {
        return nullptr;
    }
    auto fe = std::move(made).value();
    fe->Prepare();
    fe->Reset();
    return fe;
}

// Gaussian samples with gain as their standard deviation. The fixed seed makes every run see the
// same signal, and different seeds give unrelated signals.
std::vector<float> Noise(std::size_t n, float gain, unsigned seed = 7)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> normal(0.0f, gain);
    std::vector<float> x(n);
    for (float& v : x) {
        v = normal(rng);
    }
    return x;
}

// The last block may be shorter: 31743 samples in blocks of 1000 are 31 full blocks and one of
// 743. A block size of zero would never advance.
void Feed(ClassifierFrontEnd& fe, const std::vector<float>& x, std::size_t block)
{
    for (std::size_t at = 0; at < x.size(); at += block) {
        fe.Process(static_cast<uint32_t>(std::min(block, x.size() - at)), x.data() + at);
    }
}

// At 32 kHz nothing is resampled or delayed: the first group is complete after 31 hops, and its
// frames are those of a lone extractor over the same samples.
TEST(ClassifierFrontEnd, AtTheAnalysisRateTheFirstGroupNeedsExactly31Hops)
{
    auto net = std::make_shared<ScriptedNet>(31, std::vector<std::vector<float>>{{0.5f, 0.5f}});
    auto fe = Make(32000.0f, net, Config(ClassifierType::Instrument, 2, true));
    const auto x = Noise(31 * 1024, 0.1f);
    // An empty block with no data pointer has to be accepted and must not count towards a hop.
    fe->Process(0, nullptr);
    // One sample short of 31 * 1024 = 31744, so the last hop stays open.
    Feed(*fe, std::vector<float>(x.begin(), x.end() - 1), 1000);
    EXPECT_EQ(fe->GetEvaluationCount(), 0u);
    // This sample closes the 31st hop, and the evaluation has to happen within this very call,
    // without Finish.
    fe->Process(1, &x.back());
    EXPECT_EQ(fe->GetEvaluationCount(), 1u);
    ASSERT_EQ(net->groups.size(), 1u);

    // The extractor carries history from one hop to the next, so this one starts fresh and takes
    // the hops in the same order. Same input and same arithmetic allow an exact comparison.
    NeuralNet::MelFeatureExtractor mel(32000.0f, {20.0f, 16000.0f});
    mel.SetOutputInDecibels();
    float frame[80];
    for (int t = 0; t < 31; ++t) {
        mel.ComputeFrame(x.data() + t * 1024, frame);
        for (int b = 0; b < 80; ++b) {
            ASSERT_EQ(net->groups[0][static_cast<std::size_t>(t) * 80 + b], frame[b]) << t << " " << b;
        }
    }
}

// A Gaussian tone burst at 44.1 kHz reaches the network as the same burst sampled at 32 kHz would:
// the resampler's delay is dropped, so frames near the burst's edges line up.
TEST(ClassifierFrontEnd, ResampledFramesLineUpWithTheSource)
{
    auto net = std::make_shared<ScriptedNet>(31, std::vector<std::vector<float>>{{0.5f, 0.5f}});
    auto fe = Make(44100.0f, net, Config(ClassifierType::Instrument, 2, true));
    // The burst is a function of time in seconds, centred on 0.6 s, so both rates sample the same
    // curve and neither signal has to be resampled to serve as reference.
    auto burst = [](double rate, std::size_t n) {
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / rate;
            const double u = (t - 0.6) / 0.08;
            x[i] = static_cast<float>(std::exp(-0.5 * u * u) * std::sin(2.0 * M_PI * 1000.0 * t));
        }
        return x;
    };
    // 31 hops last 0.992 s, which is 43747 samples at 44.1 kHz. The further tenth of a second
    // makes up for the resampler's delay, as Finish is not called here, and is far too short to
    // complete a second group.
    Feed(*fe, burst(44100.0, 44100 * 31 * 1024 / 32000 + 44100 / 10), 1000);
    ASSERT_EQ(net->groups.size(), 1u);
    const auto reference = burst(32000.0, 31 * 1024);
    NeuralNet::MelFeatureExtractor mel(32000.0f, {20.0f, 16000.0f});
    mel.SetOutputInDecibels();
    float frame[80];
    int compared = 0;
    for (int t = 0; t < 31; ++t) {
        mel.ComputeFrame(reference.data() + t * 1024, frame);
        // The band of the tone, in the frames where it stands well above the floor.
        const float got = net->groups[0][static_cast<std::size_t>(t) * 80 + 20];
        if (frame[20] > -40.0f) {
            EXPECT_NEAR(got, frame[20], 0.05) << "frame " << t;
            ++compared;
        }
    }
    // Without this lower bound the test would also pass if no frame had been loud enough to
    // compare.
    EXPECT_GE(compared, 6);
}

TEST(ClassifierFrontEnd, TooLittleAudioScoresNothing)
{
    auto net = std::make_shared<ScriptedNet>(31, std::vector<std::vector<float>>{{0.9f, 0.1f}});
    auto fe = Make(44100.0f, net, Config(ClassifierType::Instrument, 2, true));
    // Half a second is about 16000 samples at 32 kHz, or 15 whole hops, where a group needs 31.
    // Finish must drop the partial group rather than pad it, leaving zero scores and no top class.
    Feed(*fe, Noise(22050, 0.1f), 4096);
    fe->Finish();
    EXPECT_EQ(net->calls, 0u);
    EXPECT_EQ(fe->GetResult(), ClassifierFrontEnd::Scores(2, 0.0f));
    EXPECT_FALSE(fe->GetTopClass());
}

// Without streaming only the first 150 frames are kept, and Finish evaluates them once.
TEST(ClassifierFrontEnd, GenreEvaluatesTheFirst150FramesOnceInFinish)
{
    auto net = std::make_shared<ScriptedNet>(150, std::vector<std::vector<float>>{{0.1f, 0.7f, 0.2f}});
    auto fe = Make(44100.0f, net, Config(ClassifierType::Genre, 3, false));
    // Ten seconds give about 312 hops, enough for two groups of 150, so the single call below
    // shows that later frames are ignored and not queued.
    Feed(*fe, Noise(441000, 0.1f), 8192);
    EXPECT_EQ(net->calls, 0u);
    fe->Finish();
    EXPECT_EQ(net->calls, 1u);
    EXPECT_EQ(fe->GetEvaluationCount(), 1u);
    EXPECT_EQ(fe->GetTopClass(), std::optional<std::size_t>(1));
    EXPECT_FLOAT_EQ(fe->GetResult()[1], 0.7f);
}

// Two groups answered {0.2, 0.8} and {0.6, 0.4}: the plain mean is {0.4, 0.6}; the weighted mean
// counts each group with the mean linear amplitude of its frames, and a silent group (weight
// 10^-5) hardly counts.
TEST(ClassifierFrontEnd, PlainAndLevelWeightedMeans)
{
    const std::vector<std::vector<float>> script = {{0.2f, 0.8f}, {0.6f, 0.4f}};
    for (const float firstGain : {0.1f, 0.0f}) {
        // Each front end gets a network of its own because the call count is the position in the
        // script; a shared one would give the second front end only the last row.
        auto plainNet = std::make_shared<ScriptedNet>(31, script);
        auto weightedNet = std::make_shared<ScriptedNet>(31, script);
        auto plain = Make(32000.0f, plainNet, Config(ClassifierType::Instrument, 2, true, false));
        auto weighted = Make(32000.0f, weightedNet, Config(ClassifierType::Instrument, 2, true, true));
        // At 32 kHz the first 31 hops form group 0 and the loud ones group 1, so each script row
        // belongs to one known level.
        auto x = Noise(31 * 1024, firstGain, 1);
        const auto loud = Noise(31 * 1024, 0.3f, 2);
        x.insert(x.end(), loud.begin(), loud.end());
        for (auto* fe : {plain.get(), weighted.get()}) {
            Feed(*fe, x, 777);
            fe->Finish();
            EXPECT_EQ(fe->GetEvaluationCount(), 2u);
            // The maxima are taken per class over the groups and ignore the weights: max(0.2, 0.6)
            // and max(0.8, 0.4), whichever mean is in use.
            EXPECT_EQ(fe->GetClassMaximum(0), 0.6f);
            EXPECT_EQ(fe->GetClassMaximum(1), 0.8f);
        }
        EXPECT_FLOAT_EQ(plain->GetResult()[0], 0.4f);
        EXPECT_FLOAT_EQ(plain->GetResult()[1], 0.6f);
        EXPECT_EQ(plain->GetTopClass(), std::optional<std::size_t>(1));

        ASSERT_EQ(weightedNet->groups.size(), 2u);
        // The weights are worked out again from the recorded decibel values: each goes back to
        // linear amplitude by 10^(v / 20), and the division by 31 * 80 makes the sum a mean over
        // frames and bands.
        double w[2] = {0.0, 0.0};
        for (int g = 0; g < 2; ++g) {
            for (float v : weightedNet->groups[g]) {
                w[g] += std::pow(10.0, v / 20.0) / (31 * 80);
            }
        }
        // A silent group holds -100 dB throughout, and 10^(-100 / 20) = 10^-5.
        if (firstGain == 0.0f) {
            EXPECT_NEAR(w[0], 1e-5, 1e-12);
        }
        const auto scores = weighted->GetResult();
        // With weights 1 and 4, for example, the scores would be (0.2 + 2.4) / 5 = 0.52 and (0.8 +
        // 1.6) / 5 = 0.48.
        EXPECT_NEAR(scores[0], (0.2 * w[0] + 0.6 * w[1]) / (w[0] + w[1]), 1e-6);
        EXPECT_NEAR(scores[1], (0.8 * w[0] + 0.4 * w[1]) / (w[0] + w[1]), 1e-6);
        // Weighting can turn the winner round: the plain mean picks class 1, while a dominant
        // second group picks class 0. The expected class therefore follows from the scores.
        EXPECT_EQ(weighted->GetTopClass(), std::optional<std::size_t>(scores[0] > scores[1] ? 0 : 1));
    }
}

TEST(ClassifierFrontEnd, RefusesWhatItCannotServe)
{
    auto net = std::make_shared<ScriptedNet>(31, std::vector<std::vector<float>>{{0.5f, 0.5f}});
    // Its 21 outputs agree with the 21 classes asked for below, so a mismatch between the two
    // cannot be the cause of the refusal.
    auto bigNet =
        std::make_shared<ScriptedNet>(31, std::vector<std::vector<float>>(1, std::vector<float>(21)));
    struct Case {
        const char* what;
        float rate;
        std::shared_ptr<ScriptedNet> network;
        ClassifierFrontEndConfig config;
    };
    // Each case departs from the accepted call at the end of the test in one respect. The two
    // large rates differ in kind: 1e10 is above the 32-bit limit of about 4.29e9, while 3e9 still
    // fits an unsigned 32-bit number and is left for the resampler to turn down.
    const Case cases[] = {
        {"unknown type", 44100.0f, net, Config(static_cast<ClassifierType>(4), 2, true)},
        {"class count unlike the network's", 44100.0f, net, Config(ClassifierType::Instrument, 3, true)},
        {"group length unlike the network's", 44100.0f, net, Config(ClassifierType::Drum, 2, true)},
        {"more than 20 classes", 44100.0f, bigNet, Config(ClassifierType::Instrument, 21, true)},
        {"no network", 44100.0f, nullptr, Config(ClassifierType::Instrument, 2, true)},
        {"zero rate", 0.0f, net, Config(ClassifierType::Instrument, 2, true)},
        {"NaN rate", std::numeric_limits<float>::quiet_NaN(), net,
         Config(ClassifierType::Instrument, 2, true)},
        {"rate beyond 32 bits", 1e10f, net, Config(ClassifierType::Instrument, 2, true)},
        {"rate the resampler refuses", 3e9f, net, Config(ClassifierType::Instrument, 2, true)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ClassifierFrontEnd::CreateWithNetwork(c.rate, c.network, c.config)) << c.what;
    }
    EXPECT_FALSE(ClassifierFrontEnd::Create(44100.0f, nullptr, Config(ClassifierType::Instrument, 10, true)));
    // The same network with matching settings is accepted, so the refusals above are due to their
    // cases and not to the network.
    EXPECT_TRUE(
        ClassifierFrontEnd::CreateWithNetwork(44100.0f, net, Config(ClassifierType::Instrument, 2, true)));
}

// A real instrument network from an archive: made by Create, refused with a class count the archive
// does not hold, and streaming allocates nothing once prepared.
TEST(ClassifierFrontEnd, RunsAnArchiveNetworkWithoutAllocating)
{
    const auto& archive = XqTest::GeneratedNetwork("instrument").weights;
    auto config = Config(ClassifierType::Instrument, 9, true);
    config.classNames = InstrumentClassifier::kClassNames;
    const auto refused = ClassifierFrontEnd::Create(48000.0f, &archive, config);
    ASSERT_FALSE(refused);
    // The error has to name the array that does not fit, here the one whose size depends on the
    // class count.
    EXPECT_NE(refused.error().GetFormattedMessage().StdString().find("layer4_W"), std::string::npos);

    config.numClasses = 10;
    auto made = ClassifierFrontEnd::Create(48000.0f, &archive, config);
    ASSERT_TRUE(made) << made.error().GetFormattedMessage().c_str();
    auto& fe = *made.value();
    fe.Prepare();
    fe.Reset();
    const auto x = Noise(3 * 48000, 0.1f);
    {
        // The counter covers streaming alone: the noise is made and Prepare and Reset are run
        // before it starts.
        XqTest::AllocationCounter counter;
        Feed(fe, x, 512);
        EXPECT_EQ(counter.Count(), 0u);
    }
    // Three seconds are about 96000 samples at 32 kHz and three groups need 95232. The third ends
    // so close to the end of the audio that only two are due before Finish, and the check after
    // Finish accepts either outcome.
    EXPECT_EQ(fe.GetEvaluationCount(), 2u);
    fe.Finish();
    EXPECT_GE(fe.GetEvaluationCount(), 2u);
    const auto scores = fe.GetResult();
    ASSERT_EQ(scores.size(), 10u);
    double sum = 0.0;
    for (float s : scores) {
        sum += s;
    }
    // Averaging answers that each sum to one keeps the sum at one.
    EXPECT_NEAR(sum, 1.0, 1e-5);
    EXPECT_TRUE(fe.GetTopClass());
    EXPECT_EQ(fe.GetClassNames().first[2], std::string("Drums"));
}

} // namespace
