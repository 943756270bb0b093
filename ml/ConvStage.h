#pragma once

#include "ml/ClassifierNeuralNet.h"
#include "ml/DenseLayer.h"

#include <algorithm>
#include <array>
#include <span>

namespace NeuralNet {

// What follows the pooling of a stage.
enum class StageOutput { BiasRelu, BatchNormRelu };

// Valid convolution of C input channels of H x W by F kernels of KH x KW, stored (F, C, KH, KW) and
// applied flipped (a true convolution), then non-overlapping PH x PW max pooling that drops the
// rows and columns left over, then bias and ReLU or batch normalisation and ReLU. Activations are
// [channel][row][column]. Every buffer is part of the object, so a network holds its stages by
// value and lives on the heap. Forward: one thread at a time, no allocation.
template <int C, int F, int KH, int KW, int H, int W, int PH, int PW, StageOutput Out> class ConvStage {
public:
    static constexpr int kConvHeight = H - KH + 1;
    static constexpr int kConvWidth = W - KW + 1;
    static constexpr int kHeight = kConvHeight / PH;
    static constexpr int kWidth = kConvWidth / PW;
    static constexpr int kInputSize = C * H * W;
    static constexpr int kOutputSize = F * kHeight * kWidth;
    static constexpr bool kPools = PH != 1 || PW != 1;
    static_assert(kConvHeight >= PH && kConvWidth >= PW);

    ConvStage()
    {
        FillWithSentinel(m_weights);
        FillWithSentinel(m_bias);
    }

    LoadResult LoadWeights(const Util::NumpyArchive& archive, const char* name)
    {
        return LoadArray(archive, name, m_weights);
    }
    LoadResult LoadBias(const Util::NumpyArchive& archive, const char* name)
    {
        static_assert(Out == StageOutput::BiasRelu);
        return LoadArray(archive, name, m_bias);
    }
    std::span<float> GetWeights() { return m_weights; }
    std::span<float> GetBias() { return m_bias; }

    // `input`: kInputSize values; the result is GetOutput().
    void Forward(const float* input, const BatchNorm* batchNorm = nullptr)
    {
        Convolve(input);
        if constexpr (kPools) {
            Pool();
        }
        float* out = Output();
        for (int f = 0; f < F; ++f) {
            std::span<float> block(out + static_cast<std::size_t>(f) * kHeight * kWidth, kHeight * kWidth);
            if constexpr (Out == StageOutput::BiasRelu) {
                const float b = m_bias[f];
                for (float& v : block) {
                    v = Rectify(v + b);
                }
            } else {
                batchNorm->Apply(f, block);
                for (float& v : block) {
                    v = Rectify(v);
                }
            }
        }
    }

    const float* GetOutput() const { return kPools ? m_pooled.data() : m_conv.data(); }

private:
    float* Output() { return kPools ? m_pooled.data() : m_conv.data(); }

    void Convolve(const float* input)
    {
        // Row by row, so one output row stays in cache while every channel and tap adds to it.
        for (int f = 0; f < F; ++f) {
            const float* kernels = &m_weights[static_cast<std::size_t>(f) * C * KH * KW];
            for (int i = 0; i < kConvHeight; ++i) {
                float* row = &m_conv[(static_cast<std::size_t>(f) * kConvHeight + i) * kConvWidth];
                std::fill(row, row + kConvWidth, 0.0f);
                for (int c = 0; c < C; ++c) {
                    const float* kernel = kernels + static_cast<std::size_t>(c) * KH * KW;
                    const float* plane = input + static_cast<std::size_t>(c) * H * W;
                    for (int di = 0; di < KH; ++di) {
                        const float* in = plane + static_cast<std::size_t>(i + di) * W;
                        for (int dj = 0; dj < KW; ++dj) {
                            const float w = kernel[(KH - 1 - di) * KW + (KW - 1 - dj)];
                            for (int j = 0; j < kConvWidth; ++j) {
                                row[j] += in[j + dj] * w;
                            }
                        }
                    }
                }
            }
        }
    }

    void Pool()
    {
        for (int f = 0; f < F; ++f) {
            const float* conv = &m_conv[static_cast<std::size_t>(f) * kConvHeight * kConvWidth];
            float* pooled = &m_pooled[static_cast<std::size_t>(f) * kHeight * kWidth];
            for (int p = 0; p < kHeight; ++p) {
                for (int q = 0; q < kWidth; ++q) {
                    float m = conv[static_cast<std::size_t>(p * PH) * kConvWidth + q * PW];
                    for (int a = 0; a < PH; ++a) {
                        for (int b = 0; b < PW; ++b) {
                            m = std::max(
                                m, conv[static_cast<std::size_t>(p * PH + a) * kConvWidth + q * PW + b]);
                        }
                    }
                    pooled[p * kWidth + q] = m;
                }
            }
        }
    }

    std::array<float, F * C * KH * KW> m_weights;
    std::array<float, Out == StageOutput::BiasRelu ? F : 0> m_bias;
    std::array<float, F * kConvHeight * kConvWidth> m_conv;
    std::array<float, kPools ? kOutputSize : 0> m_pooled;
};

} // namespace NeuralNet
