/*
 * Checks the classifier networks directly, without a front end. Archives of generated weights are
 * made into networks, run on generated frames and compared with a forward pass computed outside
 * this library. Further tests cover a network that has no weights and altered archives, which must
 * be refused with the offending array named. The generated archives are shared between tests, so
 * they are only read, and alterations are made on copies.
 */
#include "ml/BandConvNeuralNet.h"
#include "ml/ClassifierFrontEnd.h"
#include "ml/GenreClassifierNeuralNet.h"
#include "ml/tests/GeneratedNetworks.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using NeuralNet::ClassifierType;
using Util::NumpyArchive;
using XqTest::Generated;
using XqTest::GeneratedNetwork;

struct NetCase {
    const char* kind;
    ClassifierType type;
    int classes;
    bool fortran;
};

// GoogleTest finds this function through the namespace of NetCase, so it has to stay beside the
// type; otherwise a failing case is printed as raw bytes.
void PrintTo(const NetCase& c, std::ostream* os)
{
    *os << c.kind << (c.fortran ? " (Fortran order)" : "");
}

class WholeNetwork : public ::testing::TestWithParam<NetCase> {};

// Every group of generated frames (one of them all at the -100 dB floor) through the network
// against the numpy/scipy forward pass of the same weights; Predict allocates nothing.
TEST_P(WholeNetwork, MatchesNumpyForwardPass)
{
    const NetCase c = GetParam();
    const Generated& g = GeneratedNetwork(c.kind, c.fortran);
    auto net = NeuralNet::MakeClassifierNetwork(c.type, g.weights, c.classes);
    ASSERT_TRUE(net) << net.error().GetFormattedMessage().c_str();
    const auto& frames = g.check.Get("frames").value().get();
    const auto& expected = g.check.Get("expected").value().get();
    // The frames are laid out as groups, frames per group and 80 bands, the expected scores as
    // groups and classes.
    const int groups = frames.GetShape()[0];
    const int perGroup = frames.GetShape()[1];
    ASSERT_EQ(perGroup, static_cast<int>(NeuralNet::ClassifierFramesPerGroup(c.type)));
    ASSERT_EQ(net.value()->GetNumFrames(), perGroup);
    const float* data = frames.GetFloatData().data();
    const float* want = expected.GetFloatData().data();
    for (int gi = 0; gi < groups; ++gi) {
        std::vector<const float*> rows;
        for (int t = 0; t < perGroup; ++t) {
            // In group 1 of a 31-frame network, frame 2 starts at (31 + 2) * 80 = 2640.
            rows.push_back(data + (static_cast<std::size_t>(gi) * perGroup + t) * 80);
        }
        // No score can be -1, so an output that Predict leaves unwritten fails the comparison.
        std::vector<float> out(static_cast<std::size_t>(c.classes), -1.0f);
        {
            // The rows and the output exist before the counter starts, so it sees Predict alone.
            XqTest::AllocationCounter counter;
            net.value()->Predict(rows.data(), out);
            EXPECT_EQ(counter.Count(), 0u);
        }
        double sum = 0.0;
        for (int k = 0; k < c.classes; ++k) {
            // The tolerance has a fixed and a relative part: an expected 0.5 may be off by 0.0007.
            EXPECT_NEAR(out[k], want[gi * c.classes + k], 2e-4 + 1e-3 * want[gi * c.classes + k])
                << "group " << gi << " class " << k;
            sum += out[k];
        }
        EXPECT_NEAR(sum, 1.0, 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, WholeNetwork,
                         ::testing::Values(NetCase{"instrument", ClassifierType::Instrument, 10, false},
                                           NetCase{"instrument", ClassifierType::Instrument, 10, true},
                                           NetCase{"vocal", ClassifierType::Vocal, 10, false},
                                           NetCase{"drum", ClassifierType::Drum, 6, false},
                                           NetCase{"genre", ClassifierType::Genre, 10, false}),
                         [](const auto& param) {
                             // Test names must be unique within a suite, and the suffix tells the
                             // two instrument cases apart.
                             return std::string(param.param.kind) + (param.param.fortran ? "Fortran" : "");
                         });

TEST(ClassifierNetworks, UnloadedNetworkGivesNaN)
{
    // Built directly instead of through MakeClassifierNetwork, so no weights are ever loaded. The
    // output starts at zero, which means the NaNs must come from Predict.
    auto net = std::make_shared<DrumClassifier::DrumClassifierNeuralNet>(6);
    std::vector<float> frame(80, -50.0f);
    // All 17 rows of the group may point at the same frame.
    std::vector<const float*> rows(17, frame.data());
    std::vector<float> out(6, 0.0f);
    net->Predict(rows.data(), out);
    for (float v : out) {
        EXPECT_TRUE(std::isnan(v));
    }
}

// Archives that do not fit the instrument network: each refusal names the array.
TEST(ClassifierNetworks, RefusesArchivesThatDoNotFit)
{
    const NumpyArchive& good = GeneratedNetwork("instrument").weights;
    // A copy of the good archive with `name` missing or replaced by the array `with`.
    auto variant = [&](const char* name, const char* with) {
        NumpyArchive a;
        if (with != nullptr) {
            a.Insert(name, good.Get(with).value().get());
        }
        // The loop passes over the name being varied, so the original array cannot come back
        // beside its replacement, and without a replacement the name stays absent.
        for (const auto& [n, array] : good.GetArrays()) {
            if (n != XqCore::Private::String(name)) {
                a.Insert(n, array);
            }
        }
        return a;
    };
    struct Case {
        NumpyArchive archive;
        int classes;
        const char* named;
    };
    // The first case asks for 9 classes where the network has 10; the others keep the count and
    // change one array.
    const Case cases[] = {
        {variant("", nullptr), 9, "layer4_W"},
        {variant("layer3_b", nullptr), 10, "layer3_b"},
        {variant("mu", "spare_79"), 10, "mu"},
        {variant("layer1_b", "spare_i8"), 10, "layer1_b"},
        {variant("layer2_W", "layer3_W"), 10, "layer2_W"},
        {variant("layer4_W", "spare_out_T"), 10, "layer4_W"},
    };
    for (const Case& c : cases) {
        auto net = NeuralNet::MakeClassifierNetwork(ClassifierType::Instrument, c.archive, c.classes);
        ASSERT_FALSE(net) << c.named;
        EXPECT_EQ(net.error().GetCode(), 1);
        EXPECT_NE(net.error().GetFormattedMessage().StdString().find(c.named), std::string::npos)
            << net.error().GetFormattedMessage().c_str();
    }
    // The unaltered archive loads, so the refusals come from the changes.
    EXPECT_TRUE(NeuralNet::MakeClassifierNetwork(ClassifierType::Instrument, good, 10));
}

} // namespace
