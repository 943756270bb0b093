/*
 * Builds a classifier that turns 150 frames of 80 bands into class probabilities. Load fills the
 * layers from arrays identified only by their position in the archive, and it must succeed before
 * Predict is called. Predict normalises the frames, passes them through four convolution stages,
 * flattens the result and runs two hidden layers and the softmax output. Each step writes to a
 * buffer owned by the object and the next one reads it, so calls on one network must not overlap.
 */
#include "ml/GenreClassifierNeuralNet.h"

#include <algorithm>
#include <string>

namespace GenreClassifier {

using NeuralNet::Activation;
using NeuralNet::LoadResult;

// The normalisation sizes are the filter counts of the four stages and then the widths of the two
// hidden layers, in the order in which Load and Predict index them. The grid shrinks from 150 x 80
// to 148 x 78, 48 x 25, 46 x 23 and finally 14 x 7, so kFlattened is 64 * 14 * 7 = 6272.
GenreClassifierNeuralNet::GenreClassifierNeuralNet(int32_t numOutputs)
    : ClassifierNeuralNet(numOutputs), m_batchNorms{NeuralNet::BatchNorm(64),  NeuralNet::BatchNorm(32),
                                                    NeuralNet::BatchNorm(128), NeuralNet::BatchNorm(64),
                                                    NeuralNet::BatchNorm(256), NeuralNet::BatchNorm(64)},
      m_dense1(kFlattened, 256, Activation(&NeuralNet::Relu)),
      m_dense2(256, 64, Activation(&NeuralNet::Relu)), m_output(64, numOutputs), m_flat(kFlattened),
      m_hidden1(256), m_hidden2(64), m_probabilities(numOutputs)
{
}

namespace {

// The archive's arrays are unnamed: "arr_0" to "arr_31".
const char* ArrayName(int index)
{
    // Built once, on the first call, and kept until the program ends, so the returned pointers
    // stay valid. The index must be 0 to 31.
    static const std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        for (std::size_t i = 0; i < n.size(); ++i) {
            n[i] = "arr_" + std::to_string(i);
        }
        return n;
    }();
    return names[static_cast<std::size_t>(index)].c_str();
}

std::array<const char*, 4> NormNames(int first)
{
    // Consecutive arrays in the order BatchNorm::Load expects: NormNames(6) gives "arr_6" to
    // "arr_9".
    return {ArrayName(first), ArrayName(first + 1), ArrayName(first + 2), ArrayName(first + 3)};
}

} // namespace

LoadResult GenreClassifierNeuralNet::Load(const Util::NumpyArchive& archive)
{
    // Each convolution's weights and then its batch normalisation, the same for the two hidden
    // layers, then the output layer's weights and bias.
    LoadResult r = m_normalization.Load(archive);
    // Runs a load only while all earlier ones have succeeded, so r ends up holding the first
    // error.
    const auto step = [&r](auto&& load) {
        if (r) {
            r = load();
        }
    };
    // Each layer takes five arrays, one of weights and four of normalisation, so layers start at
    // 0, 5, 10, 15, 20 and 25.
    step([&] { return m_stage1.LoadWeights(archive, ArrayName(0)); });
    step([&] { return m_batchNorms[0].Load(archive, NormNames(1)); });
    step([&] { return m_stage2.LoadWeights(archive, ArrayName(5)); });
    step([&] { return m_batchNorms[1].Load(archive, NormNames(6)); });
    step([&] { return m_stage3.LoadWeights(archive, ArrayName(10)); });
    step([&] { return m_batchNorms[2].Load(archive, NormNames(11)); });
    step([&] { return m_stage4.LoadWeights(archive, ArrayName(15)); });
    step([&] { return m_batchNorms[3].Load(archive, NormNames(16)); });
    // No bias array, because the normalisation that follows supplies the offset.
    step([&] { return m_dense1.Load(archive, ArrayName(20), nullptr); });
    step([&] { return m_batchNorms[4].Load(archive, NormNames(21)); });
    step([&] { return m_dense2.Load(archive, ArrayName(25), nullptr); });
    step([&] { return m_batchNorms[5].Load(archive, NormNames(26)); });
    // The weights must have the shape (64, numOutputs), so an archive made for another number of
    // classes is refused here.
    step([&] { return m_output.Load(archive, ArrayName(30), ArrayName(31)); });
    return r;
}

void GenreClassifierNeuralNet::Predict(const float* const* frames, std::span<float> out)
{
    m_normalization.Apply(frames, kFrames, m_input.data());
    m_stage1.Forward(m_input.data(), &m_batchNorms[0]);
    m_stage2.Forward(m_stage1.GetOutput(), &m_batchNorms[1]);
    m_stage3.Forward(m_stage2.GetOutput(), &m_batchNorms[2]);
    m_stage4.Forward(m_stage3.GetOutput(), &m_batchNorms[3]);
    // The dense layers take an Eigen vector. The order stays filter, row, column, which the
    // weights of m_dense1 rely on: filter 2, row 3, column 4 is element 2 * 98 + 3 * 7 + 4 = 221.
    std::copy_n(m_stage4.GetOutput(), kFlattened, m_flat.data());
    m_dense1.ForwardBatchNormalized(m_batchNorms[4], m_flat, m_hidden1);
    m_dense2.ForwardBatchNormalized(m_batchNorms[5], m_hidden1, m_hidden2);
    m_output.Forward(m_hidden2, m_probabilities);
    // A shorter span receives the first classes, not the most probable ones; in a longer one the
    // remaining values are left alone.
    std::copy_n(m_probabilities.data(), std::min<std::size_t>(out.size(), m_probabilities.size()),
                out.data());
}

} // namespace GenreClassifier
