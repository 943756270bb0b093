/*
 * Smooths the squares and the product of a stereo pair with one-pole recurrences and turns them
 * into a correlation on request. The constructor derives the coefficient, the decimation and the
 * eight-frame weights; after that, frames enter singly through AddSample or in runs through
 * AddBlock. Both paths update the same three sums and the same counter, so calls to them can be
 * mixed. Reading the correlation leaves the sums untouched.
 */
#include "dsp/meters/CorrelationAccumulator.h"

#include <emmintrin.h>

#include <cmath>

namespace DSP {

CorrelationAccumulator::CorrelationAccumulator(float samplingRate, const Settings& settings)
    : m_floor(settings.floor), m_threshold(settings.threshold)
{
    // With a coefficient of 1 there is no smoothing: each sum simply becomes the latest product.
    // The branch also keeps a zero time constant out of the division below.
    if (settings.timeConstant <= 0.0f) {
        m_coefficient = 1.0f;
    } else {
        const float product = settings.timeConstant * samplingRate;
        m_coefficient = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(product)));
    }
    const float quotient = samplingRate / settings.outputRate;
    // Adding half before the truncating cast rounds to the nearest integer: 44100 / 50 gives 882.
    m_decimation = static_cast<std::int32_t>(quotient < 0.0f ? quotient - 0.5f : quotient + 0.5f);
    const double c = m_coefficient;
    double power = c;
    // Filled from the newest frame back: with c = 0.5, m_weights[7] is 0.5, m_weights[6] is 0.25
    // and m_weights[0] is 1/256. Their sum, 255/256, equals 1 - (1 - c)^8, the share of the old
    // sum that eight single steps remove.
    for (std::uint32_t j = 8; j-- > 0;) {
        m_weights[j] = power;
        power *= 1.0 - c;
    }
    for (double w : m_weights) {
        m_stepDecay += w;
    }
}

void CorrelationAccumulator::AddBlock(const float* left, const float* right, std::uint32_t frames)
{
    constexpr std::uint32_t kStep = 8;
    const std::uint32_t steps = frames / kStep;
    if (steps > 0) {
        const __m128 floor = _mm_set1_ps(m_floor);
        const __m128 sign = _mm_set1_ps(-0.0f);
        // Samples below the floor count as zero.
        const auto load = [&](const float* p) {
            const __m128 v = _mm_loadu_ps(p);
            // Clearing the sign bit gives the magnitude; the comparison mask then zeroes the lanes
            // below the floor and leaves the others with their sign.
            return _mm_andnot_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, v), floor), v);
        };
        __m128d w[4];
        for (int t = 0; t < 4; ++t) {
            w[t] = _mm_loadu_pd(m_weights + 2 * t);
        }
        const double lower = m_floor;
        const double b = m_stepDecay;
        double ll = m_ll, rr = m_rr, lr = m_lr;
        for (std::uint32_t k = 0; k < steps; ++k) {
            const float* l8 = left + k * kStep;
            const float* r8 = right + k * kStep;
            __m128d sll = _mm_setzero_pd(), srr = _mm_setzero_pd(), slr = _mm_setzero_pd();
            for (int h = 0; h < 2; ++h) {
                const __m128 l4 = load(l8 + 4 * h);
                const __m128 r4 = load(r8 + 4 * h);
                const __m128d l[2] = {_mm_cvtps_pd(l4), _mm_cvtps_pd(_mm_movehl_ps(l4, l4))};
                const __m128d r[2] = {_mm_cvtps_pd(r4), _mm_cvtps_pd(_mm_movehl_ps(r4, r4))};
                for (int t = 0; t < 2; ++t) {
                    const __m128d wl = _mm_mul_pd(w[2 * h + t], l[t]);
                    sll = _mm_add_pd(sll, _mm_mul_pd(wl, l[t]));
                    srr = _mm_add_pd(srr, _mm_mul_pd(_mm_mul_pd(w[2 * h + t], r[t]), r[t]));
                    slr = _mm_add_pd(slr, _mm_mul_pd(wl, r[t]));
                }
            }
            const auto total = [](__m128d v) { return _mm_cvtsd_f64(_mm_add_sd(v, _mm_unpackhi_pd(v, v))); };
            ll += total(sll) - b * ll;
            rr += total(srr) - b * rr;
            lr += total(slr) - b * lr;
            ll = ll < lower ? 0.0 : ll;
            rr = rr < lower ? 0.0 : rr;
            // Anti-phase signals make this sum negative, so its magnitude is compared; a plain
            // comparison would flush them to zero.
            lr = std::fabs(lr) < lower ? 0.0 : lr;
        }
        m_ll = static_cast<float>(ll);
        m_rr = static_cast<float>(rr);
        m_lr = static_cast<float>(lr);
        if (m_decimation > 1) {
            const auto done = static_cast<std::int64_t>(steps) * kStep;
            // Leaves the counter where single steps would: from 955 with a decimation of 960, 16
            // frames give 971 % 960 = 11. Outputs that fall due inside the block are not reported
            // to the caller.
            m_counter = static_cast<std::int32_t>((m_counter + done) % m_decimation);
        } else {
            m_counter = 0;
        }
    }
    for (std::uint32_t i = steps * kStep; i < frames; ++i) {
        (void)AddSample(left[i], right[i]);
    }
}

bool CorrelationAccumulator::AddSample(float left, float right)
{
    if (std::fabs(left) < m_floor) {
        left = 0.0f;
    }
    if (std::fabs(right) < m_floor) {
        right = 0.0f;
    }
    m_ll = m_ll + (left * left - m_ll) * m_coefficient;
    if (m_ll < m_floor) {
        m_ll = 0.0f;
    }
    m_rr = m_rr + (right * right - m_rr) * m_coefficient;
    if (m_rr < m_floor) {
        m_rr = 0.0f;
    }
    m_lr = m_lr + (left * right - m_lr) * m_coefficient;
    if (std::fabs(m_lr) < m_floor) {
        m_lr = 0.0f;
    }
    if (++m_counter >= m_decimation) {
        m_counter = 0;
        return true;
    }
    return false;
}

float CorrelationAccumulator::GetCorrelation() const
{
    if (!IsValid()) {
        return 0.0f;
    }
    // Separate roots keep the divisor in range where the product of two tiny sums would underflow
    // a float.
    return m_lr / (std::sqrt(m_rr) * std::sqrt(m_ll));
}

bool CorrelationAccumulator::IsValid() const
{
    return std::sqrt(m_ll) > m_threshold && std::sqrt(m_rr) > m_threshold;
}

void CorrelationAccumulator::Reset()
{
    m_ll = 0.0f;
    m_rr = 0.0f;
    m_lr = 0.0f;
    m_counter = 0;
}

} // namespace DSP
