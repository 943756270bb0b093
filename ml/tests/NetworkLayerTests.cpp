/*
 * Checks the building blocks of the neural networks on small inputs: the convolution stage, the
 * activation functions and the dense layer. Stage sizes are proved at compile time. Expected
 * values are worked out by hand, except for the larger convolution, where a Python script computes
 * them with scipy and numpy. Weights are set before Forward runs, apart from one check of a dense
 * layer that has none yet.
 */
#include "ml/ClassifierNeuralNet.h"
#include "ml/ConvStage.h"
#include "ml/DenseLayer.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

using NeuralNet::ConvStage;
using NeuralNet::StageOutput;

// The stage shapes of the networks.
static_assert(ConvStage<1, 16, 1, 4, 31, 80, 1, 4, StageOutput::BiasRelu>::kConvWidth == 77);
// The convolution gives 80 - 4 + 1 = 77 columns, and pooling by 4 keeps the 19 whole groups; the
// 77th column is dropped.
static_assert(ConvStage<1, 16, 1, 4, 31, 80, 1, 4, StageOutput::BiasRelu>::kWidth == 19);
static_assert(ConvStage<16, 32, 2, 2, 31, 19, 2, 2, StageOutput::BiasRelu>::kHeight == 15);
static_assert(ConvStage<16, 32, 2, 2, 31, 19, 2, 2, StageOutput::BiasRelu>::kWidth == 9);
// 148 - 3 + 1 = 146 rows make 48 groups of 3, and 78 - 3 + 1 = 76 columns make 25; both remainders
// are dropped.
static_assert(ConvStage<64, 32, 3, 3, 148, 78, 3, 3, StageOutput::BatchNormRelu>::kHeight == 48);
static_assert(ConvStage<64, 32, 3, 3, 148, 78, 3, 3, StageOutput::BatchNormRelu>::kWidth == 25);

TEST(ConvStage, KernelIsAppliedFlipped)
{
    ConvStage<1, 1, 1, 4, 1, 4, 1, 1, StageOutput::BiasRelu> stage;
    // Input and kernel are equally wide, so there is a single output. With the kernel flipped the
    // sum is 1234; unflipped it would be 4321.
    const float w[4] = {1.0f, 10.0f, 100.0f, 1000.0f};
    stage.SetWeights(w);
    stage.GetBias()[0] = 0.0f;
    const float x[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    stage.Forward(x);
    EXPECT_EQ(stage.GetOutput()[0], 1.0f * 1000.0f + 2.0f * 100.0f + 3.0f * 10.0f + 4.0f * 1.0f);
}

// Two channels, four 2 x 3 kernels over 7 x 13, pooled 2 x 2: the convolution is 6 x 11 (a block of
// eight columns and an overlapping last one) and pooling drops its last column. Against scipy's
// convolve2d and a numpy pooling.
TEST(ConvStage, MatchesScipyConvolutionAndPooling)
{
    using Stage = ConvStage<2, 4, 2, 3, 7, 13, 2, 2, StageOutput::BiasRelu>;
    static_assert(Stage::kHeight == 3 && Stage::kWidth == 5);
    auto stage = std::make_unique<Stage>();
    std::mt19937 rng(3);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    // Held as doubles for the oracle, but each value is drawn as a float, so narrowing it for the
    // stage below loses nothing.
    std::vector<double> input(Stage::kInputSize), weights, bias;
    for (double& v : input) {
        v = normal(rng);
    }
    std::vector<float> w(4 * 2 * 2 * 3);
    for (float& v : w) {
        v = normal(rng);
        weights.push_back(v);
    }
    stage->SetWeights(w);
    for (float& b : stage->GetBias()) {
        b = normal(rng);
        bias.push_back(b);
    }
    const std::vector<float> in(input.begin(), input.end());
    stage->Forward(in.data());

    // Slicing to 6 x 10 removes the 11th column, and the reshape forms 3 x 5 blocks of 2 x 2 for
    // the maximum. Adding the bias after pooling gives what adding it before would, as it is one
    // constant per output channel.
    const std::string script = std::string(XqTest::kNumpyPrelude) +
                               "from scipy.signal import convolve2d\n"
                               "x = L[0].reshape(2, 7, 13); w = L[1].reshape(4, 2, 2, 3); b = L[2]\n"
                               "c = np.stack([sum(convolve2d(x[k], w[f, k], mode='valid') for k in range(2))"
                               " for f in range(4)])\n"
                               "p = c[:, :6, :10].reshape(4, 3, 2, 5, 2).max(axis=(2, 4))\n"
                               "out(np.maximum(p + b[:, None, None], 0))\n";
    const auto want = XqTest::RunNumberOracle(script, XqTest::NumberLines({input, weights, bias}));
    ASSERT_EQ(want.size(), static_cast<std::size_t>(Stage::kOutputSize));
    for (int i = 0; i < Stage::kOutputSize; ++i) {
        EXPECT_NEAR(stage->GetOutput()[i], want[i], 1e-5) << i;
    }
}

TEST(Activations, ReluAndSoftmax)
{
    NeuralNet::Vector r(4);
    // NaN has to become 0 as well. It compares unequal even to itself, so one left in r would fail
    // the comparison.
    r << -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 2.5f;
    NeuralNet::Relu(r);
    EXPECT_EQ(r, (NeuralNet::Vector(4) << 0.0f, 0.0f, 0.0f, 2.5f).finished());

    NeuralNet::Vector equal = NeuralNet::Vector::Constant(5, 3.0f);
    NeuralNet::Softmax(equal);
    for (float v : equal) {
        EXPECT_FLOAT_EQ(v, 0.2f);
    }
    // 80 below the largest counts as 50 below: never exactly 0.
    NeuralNet::Vector spread(3);
    spread << 0.0f, -80.0f, -50.0f;
    NeuralNet::Softmax(spread);
    const double e50 = std::exp(-50.0);
    // Both smaller entries count as e^-50, hence the 2 in the denominator.
    EXPECT_FLOAT_EQ(spread[1], static_cast<float>(e50 / (1.0 + 2.0 * e50)));
    EXPECT_EQ(spread[1], spread[2]);
    EXPECT_GT(spread[1], 0.0f);

    // The logistic function's exponent is capped, so a large negative input stays finite.
    NeuralNet::Vector logistic(3);
    logistic << 0.0f, -200.0f, 200.0f;
    NeuralNet::Logistic(logistic);
    EXPECT_EQ(logistic[0], 0.5f);
    // Without the cap, exp(200) overflows a float and the result would be exactly 0.
    EXPECT_TRUE(std::isfinite(logistic[1]) && logistic[1] > 0.0f && logistic[1] < 1e-37f);
    EXPECT_EQ(logistic[2], 1.0f);
}

TEST(DenseLayer, UnloadedWeightsGiveNaNAndRowMajorWeightsFeedTheirColumn)
{
    // The activation does nothing, so the outputs below are the plain weighted sums plus bias.
    NeuralNet::DenseLayer layer(3, 2, [](NeuralNet::Vector&) {});
    NeuralNet::Vector x = NeuralNet::Vector::Ones(3), y(2);
    layer.Forward(x, y);
    EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]));

    // Source (3 inputs, 2 outputs) in C order: output 1 sums the second column.
    const float w[6] = {1.0f, 10.0f, 2.0f, 20.0f, 3.0f, 30.0f};
    layer.SetWeightsRowMajor(w);
    layer.SetBias((NeuralNet::Vector(2) << 0.5f, -0.5f).finished());
    x << 1.0f, 2.0f, 3.0f;
    layer.Forward(x, y);
    // 1*1 + 2*2 + 3*3 + 0.5 = 14.5, and 1*10 + 2*20 + 3*30 - 0.5 = 139.5.
    EXPECT_EQ(y[0], 14.5f);
    EXPECT_EQ(y[1], 139.5f);

    // The batch form gives each input column what Forward gives it.
    Eigen::MatrixXf xs(3, 2), ys;
    xs.col(0) = x;
    xs.col(1) << -1.0f, 0.0f, 4.0f;
    layer.ForwardBatch(xs, ys);
    NeuralNet::Vector second(2);
    layer.Forward(xs.col(1), second);
    EXPECT_EQ(ys.col(0), y);
    EXPECT_EQ(ys.col(1), second);
}

} // namespace
