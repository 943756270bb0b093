/*
 * Smooths a signal with a sliding Hann window and turns time constants into one-pole coefficients.
 * The window is a running sum plus a rotating term (re, im), kept in four lanes: Process returns
 * lane 0, while lane 2 adds up the same inputs from zero and replaces lane 0 whenever the ring
 * wraps. Setup must come before the first sample, since it sets the coefficients and sizes the
 * ring.
 */
#include "dsp/element/RunningHann.h"

#include <cmath>
#include <numbers>

namespace DSP {

template <class T> RunningHann<T>::RunningHann() : m_block(std::make_unique<Block>()) {}

template <class T>
RunningHann<T>::RunningHann(const RunningHann& other)
    : m_isReset(other.m_isReset), m_halfLength(other.m_halfLength), m_index(other.m_index),
      m_ring(other.m_ring), m_initialValue(other.m_initialValue), m_scale(other.m_scale),
      m_block(std::make_unique<Block>(*other.m_block))
{
}

template <class T> RunningHann<T>& RunningHann<T>::operator=(const RunningHann& other)
{
    if (this != &other) {
        // The copy is finished before this object changes, so a failed allocation leaves it as it
        // was.
        RunningHann copy(other);
        *this = std::move(copy);
    }
    return *this;
}

template <class T> void RunningHann<T>::Setup(std::uint32_t halfLength, T initialValue)
{
    m_halfLength = halfLength;
    m_initialValue = initialValue;
    // Keeps the Reset below from returning early on an object that was already reset.
    m_isReset = false;
    const std::uint32_t n = 2 * halfLength + 1;
    // An input k samples old has the weight 1 - cos(pi * (2k + 1) / n), and these weights add up
    // to n, hence the scale. With halfLength 1, n is 3 and the weights are 0.5, 2 and 0.5.
    m_scale = T(1) / T(n);
    Block& b = *m_block;
    // For n = 1 the formulas would give p = 1 and count the input twice; with zeros only the sum
    // remains and the input passes unchanged.
    const T c = halfLength > 0 ? T(std::cos(2.0 * std::numbers::pi / n)) : T(0);
    const T s = halfLength > 0 ? T(std::sin(2.0 * std::numbers::pi / n)) : T(0);
    const T p = halfLength > 0 ? T(-std::cos(std::numbers::pi / n)) : T(0);
    const T q = halfLength > 0 ? T(std::sin(std::numbers::pi / n)) : T(0);
    b.c.fill(c);
    b.s.fill(s);
    b.p.fill(p);
    b.q.fill(q);
    Reset();
}

template <class T> void RunningHann<T>::Reset()
{
    if (m_isReset)
        return;
    const std::uint32_t n = 2 * m_halfLength + 1;
    m_ring.assign(n, m_initialValue);
    Block& b = *m_block;
    b.re[0] = b.im[0] = b.sum[0] = T(0);
    m_index = 0;
    // Brings lane 0 to where n inputs of v would leave it, so the output starts at v: with n = 3
    // and v = 2 the sum is 6, which scales to 2.
    if (m_initialValue != T(0)) {
        const T v = m_initialValue;
        for (std::uint32_t i = 0; i < n; ++i) {
            const T re = b.c[0] * b.re[0] + b.s[0] * b.im[0] + b.p[0] * v;
            const T im = b.c[0] * b.im[0] - b.s[0] * b.re[0] + b.q[0] * v;
            b.re[0] = re;
            b.im[0] = im;
        }
        b.sum[0] = T(n) * v;
    }
    // Lane 2 must start from zero together with m_index, or it would not hold exactly n inputs at
    // the first wrap.
    b.re[2] = b.im[2] = b.sum[2] = T(0);
    m_isReset = true;
}

template <class T> std::array<T, 4> RunningHann<T>::ProcessUnscaled(T x)
{
    m_isReset = false;
    Block& b = *m_block;
    const T old = m_ring[m_index];
    // Over n steps the rotation comes full circle, so subtracting the oldest input removes its
    // share from re and im as well as from the sum.
    std::array<T, 4> m{x - old, x, x, x};
    std::array<T, 4> out;
    for (int l = 0; l < 4; ++l) {
        const T re = b.c[l] * b.re[l] + b.s[l] * b.im[l] + b.p[l] * m[l];
        const T im = b.c[l] * b.im[l] - b.s[l] * b.re[l] + b.q[l] * m[l];
        b.re[l] = re;
        b.im[l] = im;
        b.sum[l] = b.sum[l] + m[l];
        out[l] = b.sum[l] + b.re[l];
    }
    m_ring[m_index] = x;
    if (++m_index == m_ring.size()) {
        m_index = 0;
        // The fresh accumulation over exactly the last N inputs replaces the running state.
        b.re[0] = b.re[2];
        // Lane 1 takes over the pass that lane 3 just finished and keeps adding, so it spans that
        // pass plus the current one.
        b.re[1] = b.re[3];
        b.im[0] = b.im[2];
        b.im[1] = b.im[3];
        b.sum[0] = b.sum[2];
        b.sum[1] = b.sum[3];
        b.re[2] = b.re[3] = b.im[2] = b.im[3] = b.sum[2] = b.sum[3] = T(0);
    }
    return out;
}

template <class T> T RunningHann<T>::Process(T x)
{
    return ProcessUnscaled(x)[0] * m_scale;
}

template <class T> void RunningHanns<T>::Setup(std::uint32_t count, std::uint32_t halfLength, T initialValue)
{
    m_smoothers.resize(count);
    for (RunningHann<T>& s : m_smoothers)
        s.Setup(halfLength, initialValue);
}

template <class T> void RunningHanns<T>::Process(const T* inputs, T* outputs)
{
    // Each input is read before its output is written, so both pointers may name the same array of
    // size() values.
    for (std::size_t i = 0; i < m_smoothers.size(); ++i)
        outputs[i] = m_smoothers[i].Process(inputs[i]);
}

template class RunningHann<float>;
template class RunningHann<double>;
template class RunningHanns<float>;
template class RunningHanns<double>;

float TimeConstantToCoefficient(float tau, float rate)
{
    // The negated test also catches NaN. A coefficient of 1 follows the input at once.
    if (!(tau > 0.0f))
        return 1.0f;
    const float product = tau * rate;
    // With tau * rate = 1 this gives 1 - 1/e, about 0.632.
    return static_cast<float>(1.0 - std::exp(-1.0 / double(product)));
}

// Falling by half in 1 second gives a tau of about 1.44 seconds; a fraction of 1 gives tau 0 and
// so the coefficient 1.
float FallTimeToCoefficient(float time, float fraction, float rate)
{
    // 0 - ln(1) is +0, so a fraction of 0 gives an infinite time constant and no smoothing step.
    const float tau = time / (0.0f - std::log(1.0f - fraction));
    return TimeConstantToCoefficient(tau, rate);
}

} // namespace DSP
