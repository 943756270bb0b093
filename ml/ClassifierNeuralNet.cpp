/*
 * Provides what the networks share: activations that overwrite a layer's output, the NaN that
 * marks weights not yet loaded, the copying of named archive arrays into layer storage, and the
 * per-band scaling of input frames. LoadMatrix checks the orientation of an array and then leaves
 * the copying to LoadArray. Failures travel back as values, so a caller has to test each result
 * before it goes on.
 */
#include "ml/ClassifierNeuralNet.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace NeuralNet {

float WeightSentinel()
{
    return std::bit_cast<float>(0x7FC00001u);
}

void FillWithSentinel(std::span<float> weights)
{
    std::fill(weights.begin(), weights.end(), WeightSentinel());
}

void Relu(Vector& x)
{
    for (float& v : x) {
        v = Rectify(v);
    }
}

void Logistic(Vector& x)
{
    for (float& v : x) {
        // 88.72283 lies just below the logarithm of the largest float, so exp stays finite: v =
        // -100 uses exp(88.72283) instead of overflowing to infinity. With -v as the first
        // argument, std::min returns a NaN unchanged.
        v = 1.0f / (std::exp(std::min(-v, 88.72283f)) + 1.0f);
    }
}

void Tanh(Vector& x)
{
    for (float& v : x) {
        v = std::tanh(v);
    }
}

void Softmax(Vector& x)
{
    // maxCoeff needs at least one element.
    if (x.size() == 0) {
        return;
    }
    const float m = x.maxCoeff();
    for (float& v : x) {
        // Subtracting the maximum makes the largest exponent 0, so exp cannot overflow. Inputs
        // 1000 and 900 give 0 and -100, the latter raised to -50, hence 1 and about 2e-22.
        v = std::exp(std::max(v - m, -50.0f));
    }
    // The largest element is 1 here, so the sum is at least 1 and the division is well defined.
    x /= x.sum();
}

LoadResult LoadArray(const Util::NumpyArchive& archive, const char* name, std::span<float> destination,
                     bool columnMajor)
{
    auto array = archive.Get(name);
    if (!array) {
        return array.error();
    }
    auto written = array.value().get().WriteData(destination, columnMajor);
    if (!written) {
        // Keeps the error code and puts the array's name in front of the message.
        return Util::NumpyError(
            written.error().GetCode(),
            XqCore::Private::String(fmt::format("Array '{}' does not fit its layer: {}", name,
                                                written.error().GetFormattedMessage().StdString())));
    }
    return XqCore::success();
}

LoadResult LoadMatrix(const Util::NumpyArchive& archive, const char* name, std::span<float> destination,
                      int32_t inputs, int32_t outputs)
{
    auto array = archive.Get(name);
    if (!array) {
        return array.error();
    }
    const auto shape = array.value().get().GetShape();
    if (shape.size() != 2 || shape[0] != inputs || shape[1] != outputs) {
        std::string stored;
        for (const int32_t d : shape) {
            stored += (stored.empty() ? "" : ", ") + std::to_string(d);
        }
        return Util::NumpyError(0, XqCore::Private::String(fmt::format(
                                       "Array '{}' has the shape ({}) where its layer needs ({}, {}).", name,
                                       stored, inputs, outputs)));
    }
    // Element (r, c) goes to c * inputs + r, the storage order of WeightMatrix.
    return LoadArray(archive, name, destination, true);
}

LoadResult InputNormalization::Load(const Util::NumpyArchive& archive)
{
    if (auto r = LoadArray(archive, "mu", m_mu); !r) {
        return r;
    }
    return LoadArray(archive, "sigma", m_sigma);
}

void InputNormalization::Apply(const float* const* frames, int count, float* out) const
{
    for (int t = 0; t < count; ++t) {
        const float* in = frames[t];
        // The frames may lie anywhere in memory, but the output is contiguous: frame 2 starts at
        // value 160.
        float* row = out + static_cast<std::size_t>(t) * kBands;
        for (int b = 0; b < kBands; ++b) {
            row[b] = (in[b] - m_mu[b]) / m_sigma[b];
        }
    }
}

} // namespace NeuralNet
