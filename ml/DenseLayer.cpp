/*
 * Computes the fully connected part of a network and the batch normalisation that the convolution
 * stages use as well. Weights have one column per output, so each forward pass multiplies by the
 * transpose, adds an offset and then applies the activation. Loading writes through spans directly
 * into the Eigen storage, whose size is fixed by the constructors, so an array has to match the
 * layer. The forward methods change only the caller's output, which must be a different object
 * from the input.
 */
#include "ml/DenseLayer.h"

namespace NeuralNet {

namespace {

std::span<float> Span(Vector& v)
{
    return {v.data(), static_cast<std::size_t>(v.size())};
}

std::span<float> Span(WeightMatrix& m)
{
    return {m.data(), static_cast<std::size_t>(m.size())};
}

} // namespace

BatchNorm::BatchNorm(int channels)
    : m_beta(Vector::Zero(channels)), m_gamma(Vector::Zero(channels)), m_mean(Vector::Zero(channels)),
      m_invStd(Vector::Zero(channels))
{
}

LoadResult BatchNorm::Load(const Util::NumpyArchive& archive, const std::array<const char*, 4>& names)
{
    // Must follow the order of names: beta, gamma, mean, invStd. After a failure the parts already
    // read keep their new values.
    Vector* parts[4] = {&m_beta, &m_gamma, &m_mean, &m_invStd};
    for (int i = 0; i < 4; ++i) {
        if (auto r = LoadArray(archive, names[i], Span(*parts[i])); !r) {
            return r;
        }
    }
    return XqCore::success();
}

void BatchNorm::Apply(Vector& v) const
{
    // With v = 7, mean 3, invStd 0.5, gamma 4 and beta 1 the result is 4 * 0.5 * 4 + 1 = 9. Each
    // coefficient depends only on its own index, so v can be both source and target.
    v = ((v - m_mean).cwiseProduct(m_invStd)).cwiseProduct(m_gamma) + m_beta;
}

void BatchNorm::Apply(int channel, std::span<float> values) const
{
    // Local copies spare rereading the members after each write, since values are floats too and
    // could alias them for the compiler.
    const float mean = m_mean[channel];
    const float scale = m_invStd[channel];
    const float gamma = m_gamma[channel];
    const float beta = m_beta[channel];
    for (float& v : values) {
        v = (v - mean) * scale * gamma + beta;
    }
}

DenseLayer::DenseLayer(int inputs, int outputs, Activation activation)
    : m_weights(inputs, outputs), m_bias(outputs), m_activation(std::move(activation))
{
    // Eigen leaves a newly sized matrix uninitialised, so the fill gives every weight a defined
    // value.
    FillWithSentinel(Span(m_weights));
    FillWithSentinel(Span(m_bias));
}

void DenseLayer::Forward(const Vector& x, Vector& y) const
{
    // noalias writes the product without a temporary, which is wrong if y is x.
    y.noalias() = m_weights.transpose() * x;
    y += m_bias;
    m_activation(y);
}

void DenseLayer::ForwardBatchNormalized(const BatchNorm& batchNorm, const Vector& x, Vector& y) const
{
    // beta in the normalisation takes the place of m_bias, which may therefore still hold
    // sentinels.
    y.noalias() = m_weights.transpose() * x;
    batchNorm.Apply(y);
    m_activation(y);
}

void DenseLayer::ForwardBatch(const Eigen::MatrixXf& xs, Eigen::MatrixXf& ys) const
{
    ys.noalias() = m_weights.transpose() * xs;
    for (Eigen::Index i = 0; i < ys.cols(); ++i) {
        // An Activation takes a Vector&, which cannot bind to a matrix column, so each column goes
        // through a temporary that allocates.
        Vector y = ys.col(i) + m_bias;
        m_activation(y);
        ys.col(i) = y;
    }
}

void DenseLayer::SetWeightsRowMajor(std::span<const float> weights)
{
    const Eigen::Index rows = m_weights.rows();
    const Eigen::Index cols = m_weights.cols();
    for (Eigen::Index r = 0; r < rows; ++r) {
        for (Eigen::Index c = 0; c < cols; ++c) {
            // The source is row by row and the matrix column by column, hence the element-wise
            // copy. With 3 outputs, element (2, 1) comes from index 7. The span must hold rows *
            // cols values.
            m_weights(r, c) = weights[static_cast<std::size_t>(r * cols + c)];
        }
    }
}

LoadResult DenseLayer::Load(const Util::NumpyArchive& archive, const char* weights, const char* bias)
{
    if (auto r = LoadMatrix(archive, weights, Span(m_weights), GetNumInputs(), GetNumOutputs()); !r) {
        return r;
    }
    // Without a bias name m_bias keeps its sentinels, which suits only ForwardBatchNormalized.
    return bias ? LoadArray(archive, bias, Span(m_bias)) : LoadResult(XqCore::success());
}

SoftmaxLayer::SoftmaxLayer(int inputs, int outputs) : m_weights(inputs, outputs), m_bias(outputs)
{
    FillWithSentinel(Span(m_weights));
    FillWithSentinel(Span(m_bias));
}

void SoftmaxLayer::Forward(const Vector& x, Vector& y) const
{
    // Assigning the bias first gives y its size, and the product is then added in place.
    y = m_bias;
    y.noalias() += m_weights.transpose() * x;
    Softmax(y);
}

LoadResult SoftmaxLayer::Load(const Util::NumpyArchive& archive, const char* weights, const char* bias)
{
    if (auto r = LoadMatrix(archive, weights, Span(m_weights), GetNumInputs(), GetNumOutputs()); !r) {
        return r;
    }
    return LoadArray(archive, bias, Span(m_bias));
}

} // namespace NeuralNet
