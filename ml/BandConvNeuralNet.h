#pragma once

#include "ml/ClassifierNeuralNet.h"
#include "ml/ConvStage.h"
#include "ml/DenseLayer.h"

#include <array>
#include <memory>

namespace NeuralNet {

// Array names of a band-convolution archive: the two stages' weights and biases, then weights and
// bias of the three fully connected layers.
using BandConvArrayNames = std::array<const char*, 10>;

// The instrument, vocal and drum networks: normalisation; a 1 x 4 convolution along the bands of
// each frame with `Filters` kernels, pooled by 4; a 2 x 2 convolution to 32 channels, pooled 2 x 2;
// two fully connected layers of 1000 with ReLU; a softmax output. Large: make it with CreateNetwork
// or std::make_shared. Predict as in ClassifierNeuralNet.
template <int Filters, int Frames> class BandConvNeuralNet : public ClassifierNeuralNet {
public:
    static constexpr int kBands = InputNormalization::kBands;
    using BandStage = ConvStage<1, Filters, 1, 4, Frames, kBands, 1, 4, StageOutput::BiasRelu>;
    using SquareStage = ConvStage<Filters, 32, 2, 2, Frames, BandStage::kWidth, 2, 2, StageOutput::BiasRelu>;
    static constexpr int kFlattened = SquareStage::kOutputSize;
    static constexpr int kHidden = 1000;

    // Every weight holds the sentinel until Load.
    BandConvNeuralNet(int32_t numOutputs, const BandConvArrayNames& arrays)
        : ClassifierNeuralNet(numOutputs), m_arrays(arrays), m_dense1(kFlattened, kHidden, Activation(&Relu)),
          m_dense2(kHidden, kHidden, Activation(&Relu)), m_output(kHidden, numOutputs), m_flat(kFlattened),
          m_hidden1(kHidden), m_hidden2(kHidden), m_probabilities(numOutputs)
    {
    }

    LoadResult Load(const Util::NumpyArchive& archive)
    {
        const auto& n = m_arrays;
        LoadResult r = m_normalization.Load(archive);
        const auto step = [&r](auto&& load) {
            if (r) {
                r = load();
            }
        };
        step([&] { return m_band.LoadWeights(archive, n[0]); });
        step([&] { return m_band.LoadBias(archive, n[1]); });
        step([&] { return m_square.LoadWeights(archive, n[2]); });
        step([&] { return m_square.LoadBias(archive, n[3]); });
        step([&] { return m_dense1.Load(archive, n[4], n[5]); });
        step([&] { return m_dense2.Load(archive, n[6], n[7]); });
        step([&] { return m_output.Load(archive, n[8], n[9]); });
        return r;
    }

    void Predict(const float* const* frames, std::span<float> out) override
    {
        m_normalization.Apply(frames, Frames, m_input.data());
        m_band.Forward(m_input.data());
        m_square.Forward(m_band.GetOutput());
        std::copy_n(m_square.GetOutput(), kFlattened, m_flat.data());
        m_dense1.Forward(m_flat, m_hidden1);
        m_dense2.Forward(m_hidden1, m_hidden2);
        m_output.Forward(m_hidden2, m_probabilities);
        std::copy_n(m_probabilities.data(), std::min<std::size_t>(out.size(), m_probabilities.size()),
                    out.data());
    }

    int GetNumFrames() const override { return Frames; }

    BandStage& GetBandStage() { return m_band; }
    SquareStage& GetSquareStage() { return m_square; }

private:
    BandConvArrayNames m_arrays;
    InputNormalization m_normalization;
    std::array<float, Frames * kBands> m_input{};
    BandStage m_band;
    SquareStage m_square;
    DenseLayer m_dense1;
    DenseLayer m_dense2;
    SoftmaxLayer m_output;
    Vector m_flat;
    Vector m_hidden1;
    Vector m_hidden2;
    Vector m_probabilities;
};

} // namespace NeuralNet

namespace InstrumentClassifier {

inline constexpr const char* kClassNames[10] = {"Vocals", "Guitar", "Drums",    "Bass",    "Piano",
                                                "Organ",  "Brass",  "Woodwind", "Strings", "Synth"};
inline constexpr NeuralNet::BandConvArrayNames kArrays = {"layer0_W", "layer0_b", "layer1_W", "layer1_b",
                                                          "layer2_W", "layer2_b", "layer3_W", "layer3_b",
                                                          "layer4_W", "layer4_b"};

class InstrumentClassifierNeuralNet : public NeuralNet::BandConvNeuralNet<16, 31> {
public:
    explicit InstrumentClassifierNeuralNet(int32_t numOutputs) : BandConvNeuralNet(numOutputs, kArrays) {}
};

} // namespace InstrumentClassifier

namespace VocalClassifier {

// The instrument archive's names, with 64 band filters.
class VocalClassifierNeuralNet : public NeuralNet::BandConvNeuralNet<64, 31> {
public:
    explicit VocalClassifierNeuralNet(int32_t numOutputs)
        : BandConvNeuralNet(numOutputs, InstrumentClassifier::kArrays)
    {
    }
};

} // namespace VocalClassifier

namespace DrumClassifier {

inline constexpr const char* kClassNames[6] = {"Kick", "Snare", "HiHat", "Tom", "Cymbal", "Percussion"};
// The unnamed arrays of an .npz file.
inline constexpr NeuralNet::BandConvArrayNames kArrays = {"arr_0", "arr_1", "arr_2", "arr_3", "arr_4",
                                                          "arr_5", "arr_6", "arr_7", "arr_8", "arr_9"};

class DrumClassifierNeuralNet : public NeuralNet::BandConvNeuralNet<16, 17> {
public:
    explicit DrumClassifierNeuralNet(int32_t numOutputs) : BandConvNeuralNet(numOutputs, kArrays) {}
};

} // namespace DrumClassifier
