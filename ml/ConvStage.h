#pragma once

#include "ml/ClassifierNeuralNet.h"
#include "ml/DenseLayer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace NeuralNet {

// Four floats that the compiler keeps in one vector register.
typedef float Lanes __attribute__((vector_size(16)));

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
        FillWithSentinel(m_taps);
        FillWithSentinel(m_bias);
    }

    LoadResult LoadWeights(const Util::NumpyArchive& archive, const char* name)
    {
        LoadResult r = LoadArray(archive, name, m_weights);
        ArrangeTaps();
        return r;
    }
    // Weights in stored order, (F, C, KH, KW).
    void SetWeights(std::span<const float> weights)
    {
        std::copy_n(weights.begin(), std::min(weights.size(), m_weights.size()), m_weights.begin());
        ArrangeTaps();
    }
    LoadResult LoadBias(const Util::NumpyArchive& archive, const char* name)
    {
        static_assert(Out == StageOutput::BiasRelu);
        return LoadArray(archive, name, m_bias);
    }
    std::span<const float> GetWeights() const { return m_weights; }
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

    // Output element (f, i, j) receives channel after channel, each kernel row and column in turn.
    // Blocks of filters and columns keep their sums in registers while every tap adds to them.
    void Convolve(const float* input)
    {
        constexpr int FB = F % 4 == 0 ? 4 : 1;
        constexpr int JB = 8; // two lanes of four
        for (int f0 = 0; f0 < F; f0 += FB) {
            for (int i = 0; i < kConvHeight; ++i) {
                if constexpr (kConvWidth >= JB) {
                    // The last block overlaps the one before it rather than running short.
                    for (int j0 = 0;; j0 += JB) {
                        j0 = std::min(j0, kConvWidth - JB);
                        ConvolveBlock<FB>(input, f0, i, j0);
                        if (j0 == kConvWidth - JB) {
                            break;
                        }
                    }
                } else {
                    for (int fb = 0; fb < FB; ++fb) {
                        for (int j = 0; j < kConvWidth; ++j) {
                            float sum = 0.0f;
                            for (int c = 0; c < C; ++c) {
                                for (int di = 0; di < KH; ++di) {
                                    const float* in =
                                        input + (static_cast<std::size_t>(c) * H + i + di) * W + j;
                                    for (int dj = 0; dj < KW; ++dj) {
                                        sum += in[dj] * m_taps[TapIndex(c, di, dj) + f0 + fb];
                                    }
                                }
                            }
                            ConvRow(f0 + fb, i)[j] = sum;
                        }
                    }
                }
            }
        }
    }

    // Output row i of filters f0 .. f0 + FB - 1, columns j0 .. j0 + 7.
    template <int FB> void ConvolveBlock(const float* input, int f0, int i, int j0)
    {
        Lanes acc[FB][2] = {};
        for (int c = 0; c < C; ++c) {
            for (int di = 0; di < KH; ++di) {
                const float* in = input + (static_cast<std::size_t>(c) * H + i + di) * W + j0;
                for (int dj = 0; dj < KW; ++dj) {
                    Lanes x0, x1;
                    std::memcpy(&x0, in + dj, sizeof x0);
                    std::memcpy(&x1, in + dj + 4, sizeof x1);
                    const float* taps = &m_taps[TapIndex(c, di, dj) + f0];
                    for (int fb = 0; fb < FB; ++fb) {
                        acc[fb][0] += x0 * taps[fb];
                        acc[fb][1] += x1 * taps[fb];
                    }
                }
            }
        }
        for (int fb = 0; fb < FB; ++fb) {
            std::memcpy(ConvRow(f0 + fb, i) + j0, acc[fb], sizeof acc[fb]);
        }
    }

    // Taps in the order the convolution reads them: flipped, then filter by filter for each
    // channel, kernel row and column.
    static constexpr std::size_t TapIndex(int c, int di, int dj)
    {
        return ((static_cast<std::size_t>(c) * KH + di) * KW + dj) * F;
    }
    void ArrangeTaps()
    {
        for (int f = 0; f < F; ++f) {
            for (int c = 0; c < C; ++c) {
                for (int di = 0; di < KH; ++di) {
                    for (int dj = 0; dj < KW; ++dj) {
                        m_taps[TapIndex(c, di, dj) + f] =
                            m_weights[((static_cast<std::size_t>(f) * C + c) * KH + (KH - 1 - di)) * KW +
                                      (KW - 1 - dj)];
                    }
                }
            }
        }
    }
    float* ConvRow(int f, int i)
    {
        return &m_conv[(static_cast<std::size_t>(f) * kConvHeight + i) * kConvWidth];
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
    std::array<float, F * C * KH * KW> m_taps;
    std::array<float, Out == StageOutput::BiasRelu ? F : 0> m_bias;
    std::array<float, F * kConvHeight * kConvWidth> m_conv;
    std::array<float, kPools ? kOutputSize : 0> m_pooled;
};

} // namespace NeuralNet
