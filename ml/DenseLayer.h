#pragma once

#include "ml/ClassifierNeuralNet.h"

#include <Eigen/Core>

#include <array>
#include <span>

namespace NeuralNet {

// Per-channel affine normalisation: v = (v - mean) * invStd * gamma + beta.
class BatchNorm {
public:
    explicit BatchNorm(int channels);

    // The four arrays in the order beta, gamma, mean, invStd.
    LoadResult Load(const Util::NumpyArchive& archive, const std::array<const char*, 4>& names);
    int GetNumChannels() const { return static_cast<int>(m_beta.size()); }
    void Apply(Vector& v) const;
    // One channel's block of values.
    void Apply(int channel, std::span<float> values) const;

private:
    Vector m_beta;
    Vector m_gamma;
    Vector m_mean;
    Vector m_invStd;
};

using WeightMatrix = Eigen::MatrixXf; // column-major: column j holds the weights of output j

// Fully connected layer: y = activation(W^T x + bias) with W of inputs rows by outputs columns.
class DenseLayer {
public:
    DenseLayer(int inputs, int outputs, Activation activation);

    // y must hold GetNumOutputs values (it is resized otherwise, which allocates).
    void Forward(const Vector& x, Vector& y) const;
    // y = activation(batchNorm(W^T x)); the bias is not used.
    void ForwardBatchNormalized(const BatchNorm& batchNorm, const Vector& x, Vector& y) const;
    // Several inputs at once, one per column of xs.
    void ForwardBatch(const Eigen::MatrixXf& xs, Eigen::MatrixXf& ys) const;

    int GetNumInputs() const { return static_cast<int>(m_weights.rows()); }
    int GetNumOutputs() const { return static_cast<int>(m_weights.cols()); }
    std::span<float> GetWeights() { return {m_weights.data(), static_cast<std::size_t>(m_weights.size())}; }
    std::span<float> GetBias() { return {m_bias.data(), static_cast<std::size_t>(m_bias.size())}; }
    // Element (r, c) of the source at r * outputs + c.
    void SetWeightsRowMajor(std::span<const float> weights);
    void SetBias(const Vector& bias) { m_bias = bias; }

    // Weights from an (inputs, outputs) array, bias (when named) from an (outputs) array.
    LoadResult Load(const Util::NumpyArchive& archive, const char* weights, const char* bias);

private:
    WeightMatrix m_weights;
    Vector m_bias;
    Activation m_activation;
};

// Output layer: y = softmax(W^T x + bias).
class SoftmaxLayer {
public:
    SoftmaxLayer(int inputs, int outputs);

    void Forward(const Vector& x, Vector& y) const;
    int GetNumInputs() const { return static_cast<int>(m_weights.rows()); }
    int GetNumOutputs() const { return static_cast<int>(m_weights.cols()); }
    LoadResult Load(const Util::NumpyArchive& archive, const char* weights, const char* bias);

private:
    WeightMatrix m_weights;
    Vector m_bias;
};

} // namespace NeuralNet
