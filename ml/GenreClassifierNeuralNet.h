#pragma once

#include "ml/ClassifierNeuralNet.h"
#include "ml/ConvStage.h"
#include "ml/DenseLayer.h"

#include <array>
#include <memory>

namespace GenreClassifier {

inline constexpr const char* kClassNames[10] = {"Classical", "Country", "EDM",      "Folk",   "Hip-hop/Rap",
                                                "Jazz",      "Pop",     "RnB/Soul", "Reggae", "Rock"};

// 150 frames through four 3 x 3 convolution stages with batch normalisation (the second and the
// fourth pooled 3 x 3), two batch-normalised fully connected layers of 256 and 64, and a softmax
// output. Its stage buffers hold about 2.2 million values: make it on the heap (CreateNetwork or
// std::make_shared). Predict as in ClassifierNeuralNet.
class GenreClassifierNeuralNet : public NeuralNet::ClassifierNeuralNet {
public:
    static constexpr int kFrames = 150;
    static constexpr int kBands = NeuralNet::InputNormalization::kBands;
    using BN = NeuralNet::StageOutput;
    using Stage1 = NeuralNet::ConvStage<1, 64, 3, 3, kFrames, kBands, 1, 1, BN::BatchNormRelu>;
    using Stage2 =
        NeuralNet::ConvStage<64, 32, 3, 3, Stage1::kHeight, Stage1::kWidth, 3, 3, BN::BatchNormRelu>;
    using Stage3 =
        NeuralNet::ConvStage<32, 128, 3, 3, Stage2::kHeight, Stage2::kWidth, 1, 1, BN::BatchNormRelu>;
    using Stage4 =
        NeuralNet::ConvStage<128, 64, 3, 3, Stage3::kHeight, Stage3::kWidth, 3, 3, BN::BatchNormRelu>;
    static constexpr int kFlattened = Stage4::kOutputSize;

    explicit GenreClassifierNeuralNet(int32_t numOutputs);

    // Arrays "mu", "sigma" and "arr_0" to "arr_31".
    NeuralNet::LoadResult Load(const Util::NumpyArchive& archive);

    void Predict(const float* const* frames, std::span<float> out) override;
    int GetNumFrames() const override { return kFrames; }

private:
    NeuralNet::InputNormalization m_normalization;
    std::array<float, kFrames * kBands> m_input{};
    Stage1 m_stage1;
    Stage2 m_stage2;
    Stage3 m_stage3;
    Stage4 m_stage4;
    std::array<NeuralNet::BatchNorm, 6> m_batchNorms;
    NeuralNet::DenseLayer m_dense1;
    NeuralNet::DenseLayer m_dense2;
    NeuralNet::SoftmaxLayer m_output;
    NeuralNet::Vector m_flat;
    NeuralNet::Vector m_hidden1;
    NeuralNet::Vector m_hidden2;
    NeuralNet::Vector m_probabilities;
};

} // namespace GenreClassifier
