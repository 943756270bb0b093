#pragma once

#include "XqBase/Util/NumpyArchive.h"

#include <Eigen/Core>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace NeuralNet {

using Vector = Eigen::VectorXf;
// Changes a layer's output vector in place.
using Activation = std::function<void(Vector&)>;
using LoadResult = XqCore::expected<void, Util::NumpyError>;

// Every weight starts as this quiet NaN; one that survives loading makes the outputs NaN.
float WeightSentinel();
void FillWithSentinel(std::span<float> weights);

// x > 0 ? x : 0, so NaN becomes 0; Relu applies it to a layer output.
inline float Rectify(float x)
{
    return x > 0.0f ? x : 0.0f;
}
void Relu(Vector& x);
void Logistic(Vector& x);
void Tanh(Vector& x);
// In place; inputs more than 50 below the largest count as exactly 50 below, so no class gets 0.
void Softmax(Vector& x);

// Copies the named array into `destination`, column-major for the (inputs, outputs) matrices of the
// dense layers, in stored order otherwise. Fails, naming the array, when it is absent, not float
// data or holds another number of elements.
LoadResult LoadArray(const Util::NumpyArchive& archive, const char* name, std::span<float> destination,
                     bool columnMajor = false);
// A dense layer's weights: the array must have the shape (inputs, outputs), since a matrix of the
// other orientation holds as many values and would load as nonsense.
LoadResult LoadMatrix(const Util::NumpyArchive& archive, const char* name, std::span<float> destination,
                      int32_t inputs, int32_t outputs);

// (frame - mu) / sigma per band, as the first step of every network.
class InputNormalization {
public:
    static constexpr int kBands = 80;

    // mu and sigma must hold one value per band.
    LoadResult Load(const Util::NumpyArchive& archive);
    // Rows = frames, kBands values each.
    void Apply(const float* const* frames, int count, float* out) const;

private:
    std::vector<float> m_mu = std::vector<float>(kBands, WeightSentinel());
    std::vector<float> m_sigma = std::vector<float>(kBands, WeightSentinel());
};

// A classifier over a fixed number of 80-band frames. Predict writes scratch buffers inside the
// network, so one network runs one Predict at a time (one worker thread; no lock, no allocation).
// Weights are read-only after loading.
class ClassifierNeuralNet {
public:
    explicit ClassifierNeuralNet(int32_t numOutputs) : m_numOutputs(numOutputs) {}
    virtual ~ClassifierNeuralNet() = default;
    ClassifierNeuralNet(const ClassifierNeuralNet&) = delete;
    ClassifierNeuralNet& operator=(const ClassifierNeuralNet&) = delete;

    // One pointer per frame in time order (GetNumFrames of them), each to 80 values; writes
    // numOutputs softmax probabilities (at most out.size()).
    virtual void Predict(const float* const* frames, std::span<float> out) = 0;
    virtual int GetNumFrames() const = 0;
    int32_t GetNumOutputs() const { return m_numOutputs; }

protected:
    int32_t m_numOutputs;
};

// Makes a network of type Net (on the heap: networks are large) and loads every array it reads from
// the archive; refuses a class count below 1 and the first array that does not fit.
template <class Net>
XqCore::expected<std::shared_ptr<Net>, Util::NumpyError> CreateNetwork(const Util::NumpyArchive& archive,
                                                                       int32_t numOutputs)
{
    if (numOutputs < 1) {
        return Util::NumpyError(0, "A classifier needs at least one class.");
    }
    auto net = std::make_shared<Net>(numOutputs);
    if (auto r = net->Load(archive); !r) {
        return r.error();
    }
    return net;
}

} // namespace NeuralNet
