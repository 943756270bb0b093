/*
 * Sets up, restarts and copies the state of sliding Hann averages. Setup derives the trigonometric
 * constants from the window length and leaves the rest to Reset, which refills the ring and brings
 * the running sums in line with it. Banks pass both steps on to each window they hold.
 */
#include "dsp/blocks/RunningHann.h"

#include "dsp/fft/IPP.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

RunningHann<double>::RunningHann(const RunningHann& other)
    : m_fresh(other.m_fresh), m_halfLength(other.m_halfLength), m_position(other.m_position),
      m_ring(other.m_ring), m_initial(other.m_initial), m_inverseLength(other.m_inverseLength),
      m_block(std::make_unique<Block>(*other.m_block))
{
}

RunningHann<double>& RunningHann<double>::operator=(const RunningHann& other)
{
    if (this != &other) {
        // The full copy is built first, so an allocation failure there leaves the target
        // unchanged.
        RunningHann copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void RunningHann<double>::Setup(std::uint32_t halfLength, double initialValue)
{
    m_initial = initialValue;
    // Without this the Reset below could return early and keep the ring and sums of the previous
    // set-up.
    m_fresh = false;
    m_halfLength = halfLength;
    const std::uint32_t length = 2 * halfLength + 1;
    m_inverseLength = 1.0 / static_cast<double>(length);
    Block& b = *m_block;
    // A half-length of 1 gives length 3, c1 = cos(120°) = -0.5 and negCosHalf = -cos(60°) = -0.5.
    const double c1 = halfLength ? std::cos(2 * kPi / length) : 0.0;
    const double s1 = halfLength ? std::sin(2 * kPi / length) : 0.0;
    const double nc = halfLength ? -std::cos(kPi / length) : 0.0;
    const double sh = halfLength ? std::sin(kPi / length) : 0.0;
    for (int lane = 0; lane < 2; ++lane) {
        b.c1[lane] = c1;
        b.s1[lane] = s1;
        b.negCosHalf[lane] = nc;
        b.sinHalf[lane] = sh;
    }
    m_ring.resize(length);
    Reset();
}

void RunningHann<double>::Reset()
{
    if (m_fresh) {
        return;
    }
    const std::uint32_t length = 2 * m_halfLength + 1;
    m_ring.resize(length);
    IPP::ApplyInChunks(length, m_ring.data(), m_initial);
    m_position = 0;
    Block& b = *m_block;
    b.re[0] = b.im[0] = b.total[0] = 0.0;
    b.re[1] = b.im[1] = b.total[1] = 0.0;
    if (m_initial != 0.0) {
        for (std::uint32_t i = 0; i < length; ++i) {
            Rotate(m_initial, 0.0);
        }
        // Written directly as the product, so length 3 and initial value 2 give exactly 6.
        b.total[0] = length * m_initial;
    }
    b.re[1] = b.im[1] = b.total[1] = 0.0;
    m_fresh = true;
}

void RunningHanns<double>::Setup(std::uint32_t channels, std::uint32_t halfLength, double initialValue)
{
    m_states.resize(channels);
    for (RunningHann<double>& s : m_states) {
        s.Setup(halfLength, initialValue);
    }
}

void RunningHanns<double>::Reset()
{
    for (RunningHann<double>& s : m_states) {
        s.Reset();
    }
}
