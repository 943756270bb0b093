/*
 * Turns a magnitude curve sampled on a warped frequency grid into one biquad or a cascade of them.
 * Band designs write the curve to m_target; a fit derives its minimum phase through the cepstrum,
 * forms the complex response in m_spectrum and solves linear least squares for the coefficients.
 * The result is then mapped from the design rate to the sample rate and its poles are brought
 * inside the unit circle. The fits share the member arrays and the work area and overwrite
 * m_target, so a designer serves one design at a time and the target has to be refilled for each.
 * Sections are six doubles, b0 b1 b2 a0 a1 a2.
 */
#include "dsp/filters/IIRDesign.h"

#include "dsp/fft/RealFFT.h"
#include "dsp/filters/SineGen.h"
#include "platform/vector/Arithmetic.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace DSP {

namespace {

constexpr int kN = IIRDesign::kGridSize;

bool AllFinite(const double* v, int n)
{
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

void SetGainOnly(double* s, double gain)
{
    s[0] = gain;
    s[1] = s[2] = 0.0;
    s[3] = 1.0;
    s[4] = s[5] = 0.0;
}

double Magnitude(const std::complex<double>& v)
{
    return std::abs(v);
}

} // namespace

// Normal equations and their factorisations, made once with the designer so that a design
// allocates nothing. Cascade orders 2..10 have 5, 9, 13, 17 or 21 unknowns.
struct IIRDesign::WorkArea {
    // An order n fit has n denominator and n + 1 numerator unknowns.
    static constexpr int kMaxColumns = 2 * kMaxOrder + 1;

    // Packed with the current column count as the stride, so smaller orders use only the front of
    // the array.
    std::array<double, kMaxColumns * kMaxColumns> normal{};
    std::array<double, kMaxColumns> rhs{};
    std::array<double, kMaxColumns> row{};
    std::array<Utils::SineGen, kMaxOrder> cosines;
    std::array<Utils::SineGen, kMaxOrder> sines;
    // Indexed by order / 2 - 1, which is why cascade orders have to be even.
    std::array<Eigen::LDLT<Eigen::MatrixXd>, kMaxOrder / 2> cascade{
        Eigen::LDLT<Eigen::MatrixXd>(5), Eigen::LDLT<Eigen::MatrixXd>(9), Eigen::LDLT<Eigen::MatrixXd>(13),
        Eigen::LDLT<Eigen::MatrixXd>(17), Eigen::LDLT<Eigen::MatrixXd>(21)};
    Eigen::LDLT<Eigen::Matrix<double, 3, 3>> firstOrder;

    WorkArea()
    {
        for (int i = 0; i < kMaxOrder / 2; ++i) {
            const int size = 2 * (2 * (i + 1)) + 1;
            // One factorisation at full size makes every internal buffer its final size.
            cascade[static_cast<std::size_t>(i)].compute(Eigen::MatrixXd::Identity(size, size));
        }
    }
};

IIRDesign::IIRDesign(float sampleRate)
    : m_defaultRate(sampleRate), m_fs(sampleRate), m_fft(std::make_unique<RealFFT>(256u)),
      m_work(std::make_unique<WorkArea>())
{
    m_roots.Resize(16);
    Utils::SineGen s;
    Utils::SineGen c;
    s.Init(0.0, std::numbers::pi / 256.0);
    c.Init(std::numbers::pi / 2.0, std::numbers::pi / 256.0);
    for (int i = 0; i < kN - 1; ++i) {
        const double sn = s.Next();
        const double cs = c.Next();
        // Holds tan(pi * i / 256) / fs. The loop stops before the last point, where the cosine
        // reaches zero, and that entry is set to infinity by hand.
        m_warp[static_cast<std::size_t>(i)] = static_cast<float>(sn / cs / m_fs);
    }
    m_warp[0] = 0.0f; // the recurrence leaves a rounding residue at sin(0)
    m_warp[kN - 1] = std::numeric_limits<float>::infinity();
}

IIRDesign::~IIRDesign() = default;

// Grid point i in radians per second. With designRate equal to the sample rate the points are
// evenly spaced; a lower rate packs them towards 0. The last point is always pi * fs, since atan
// of infinity is pi / 2, which needs a designRate above 0: 0 times infinity is NaN.
double IIRDesign::AnalogFrequencyAt(int i, float designRate) const
{
    return 2.0 * m_fs * std::atan(static_cast<double>(m_warp[static_cast<std::size_t>(i)]) * designRate);
}

// Finds the phase that belongs to the target magnitude when all poles and zeros lie inside the
// unit circle: log magnitude to cepstrum, fold the cepstrum onto positive times, transform back
// and read the imaginary part.
void IIRDesign::ComputeMinimumPhaseSpectrum()
{
    for (int i = 0; i < kN; ++i) {
        float v = std::log(m_target[static_cast<std::size_t>(i)]);
        // Written as a negated comparison so that NaN is floored too, along with the minus
        // infinity of a zero target. e^-50 is about 2e-22.
        if (!(v >= -50.0f)) {
            v = -50.0f;
        }
        m_logMagnitude[static_cast<std::size_t>(i)] = v;
        m_spectrum[static_cast<std::size_t>(2 * i)] = v;
        m_spectrum[static_cast<std::size_t>(2 * i + 1)] = 0.0f;
    }
    m_fft->Inverse(m_spectrum.data(), m_cepstrum.data());
    // Folding doubles entries 1 to 127 and clears their mirror images 129 to 255. Entries 0 and
    // 128 are their own mirror images and keep their value.
    for (int i = 1; i < 128; ++i) {
        m_cepstrum[static_cast<std::size_t>(i)] *= 2.0f;
    }
    for (int i = 129; i < 256; ++i) {
        m_cepstrum[static_cast<std::size_t>(i)] = 0.0f;
    }
    m_fft->Forward(m_cepstrum.data(), m_spectrum.data());
    for (int i = 0; i < kN; ++i) {
        m_phase[static_cast<std::size_t>(i)] = m_spectrum[static_cast<std::size_t>(2 * i + 1)];
    }
}

// Overwrites m_spectrum with target magnitude and phase as real and imaginary parts. After this
// m_target is no longer needed for the fit and can hold weights.
void IIRDesign::ComplexTarget()
{
    for (int i = 0; i < kN; ++i) {
        const float m = m_target[static_cast<std::size_t>(i)];
        const float p = m_phase[static_cast<std::size_t>(i)];
        m_spectrum[static_cast<std::size_t>(2 * i)] = m * std::cos(p);
        m_spectrum[static_cast<std::size_t>(2 * i + 1)] = m * std::sin(p);
    }
}

bool IIRDesign::SolveLeastSquares(int order, const float* weights, double* solution)
{
    WorkArea& w = *m_work;
    const int columns = 2 * order + 1;
    std::fill_n(w.normal.begin(), columns * columns, 0.0);
    std::fill_n(w.rhs.begin(), columns, 0.0);
    for (int k = 1; k <= order; ++k) {
        const double step = k * 2.0 * std::numbers::pi / 256.0;
        // A sine generator started at pi / 2 yields the cosine. Each Next call advances one grid
        // point, so the generators have to be restarted for each solve.
        w.cosines[static_cast<std::size_t>(k - 1)].Init(std::numbers::pi / 2.0, step);
        w.sines[static_cast<std::size_t>(k - 1)].Init(0.0, step);
    }
    double* row = w.row.data();
    for (int i = 0; i < kN; ++i) {
        const double weight = weights != nullptr ? weights[i] : 1.0;
        const double re = m_spectrum[static_cast<std::size_t>(2 * i)];
        const double im = m_spectrum[static_cast<std::size_t>(2 * i + 1)];
        for (int k = 1; k <= order; ++k) {
            const double c = w.cosines[static_cast<std::size_t>(k - 1)].Next();
            const double s = w.sines[static_cast<std::size_t>(k - 1)].Next();
            // Real part of -H * e^(-jk theta), the factor of a_k once it is moved to the
            // right-hand side. Only the real part of each equation enters the system.
            row[k - 1] = -weight * (c * re + s * im);
            row[order + k] = weight * c;
        }
        row[order] = weight;
        const double y = weight * re;
        for (int a = 0; a < columns; ++a) {
            const double ra = row[a];
            w.rhs[static_cast<std::size_t>(a)] += ra * y;
            double* line = w.normal.data() + a * columns;
            // The matrix is symmetric, so only the upper triangle is summed and the lower one is
            // copied afterwards.
            for (int b = a; b < columns; ++b) {
                line[b] += ra * row[b];
            }
        }
    }
    for (int a = 0; a < columns; ++a) {
        for (int b = 0; b < a; ++b) {
            w.normal[static_cast<std::size_t>(a * columns + b)] =
                w.normal[static_cast<std::size_t>(b * columns + a)];
        }
    }
    Eigen::Map<const Eigen::MatrixXd> normal(w.normal.data(), columns, columns);
    Eigen::Map<Eigen::VectorXd> x(solution, columns);
    // The right-hand side is copied into the caller's array because the solver replaces it with
    // the solution.
    x = Eigen::Map<const Eigen::VectorXd>(w.rhs.data(), columns);
    Eigen::LDLT<Eigen::MatrixXd>& ldlt = w.cascade[static_cast<std::size_t>(order / 2 - 1)];
    ldlt.compute(normal);
    ldlt.solveInPlace(x);
    return AllFinite(solution, columns);
}

// Same equations with a single pole and zero, used when the larger system gives no finite answer.
// It reads the same m_spectrum and works on fixed-size matrices.
bool IIRDesign::SolveFirstOrder(const float* weights, double* solution)
{
    // Columns a1, b0, b1.
    Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
    Eigen::Vector3d rhs = Eigen::Vector3d::Zero();
    Utils::SineGen cg;
    Utils::SineGen sg;
    cg.Init(std::numbers::pi / 2.0, 2.0 * std::numbers::pi / 256.0);
    sg.Init(0.0, 2.0 * std::numbers::pi / 256.0);
    for (int i = 0; i < kN; ++i) {
        const double weight = weights != nullptr ? weights[i] : 1.0;
        const double re = m_spectrum[static_cast<std::size_t>(2 * i)];
        const double im = m_spectrum[static_cast<std::size_t>(2 * i + 1)];
        const double c = cg.Next();
        const double s = sg.Next();
        const Eigen::Vector3d r(-weight * (c * re + s * im), weight, weight * c);
        normal.noalias() += r * r.transpose();
        rhs += r * (weight * re);
    }
    m_work->firstOrder.compute(normal);
    const Eigen::Vector3d x = m_work->firstOrder.solve(rhs);
    solution[0] = x[0];
    solution[1] = x[1];
    solution[2] = x[2];
    return AllFinite(solution, 3);
}

// Undoes the bilinear transform at the design rate and applies it again at the sample rate. This
// matches the grid of AnalogFrequencyAt, so a fit on evenly spaced angles ends up at the intended
// frequencies. Equal rates change nothing but the common scale.
void IIRDesign::MapDesignRate(double* s, float designRate) const
{
    const double g = 2.0 * static_cast<double>(designRate);
    const double d = 2.0 * m_fs;
    const auto map = [g, d](double* c) {
        // q2, q1 and q0 are the s^2, s and constant coefficients after substituting z^-1 = (g - s)
        // / (g + s). The factor (g + s)^2 is dropped from numerator and denominator alike.
        const double q2 = c[0] - c[1] + c[2];
        const double q1 = 2.0 * g * (c[0] - c[2]);
        const double q0 = g * g * (c[0] + c[1] + c[2]);
        c[0] = q2 * d * d + q1 * d + q0;
        c[1] = 2.0 * q0 - 2.0 * q2 * d * d;
        c[2] = q2 * d * d - q1 * d + q0;
    };
    map(s);
    map(s + 3);
    // Taken before the loop, since the division overwrites s[3]. Afterwards a0 is 1, as
    // StabilizeBiquadPoles needs.
    const double a0 = s[3];
    for (int i = 0; i < 6; ++i) {
        s[i] /= a0;
    }
}

void IIRDesign::SetGainCascade(double* result, int sections, double gain) const
{
    for (int j = 0; j < sections; ++j) {
        // The first section carries the whole gain and the others pass the signal through, so the
        // product is the gain.
        SetGainOnly(result + 6 * j, j == 0 ? gain : 1.0);
    }
}

void IIRDesign::FitBiquad(double* result, float designRate)
{
    float mean = 0.0f;
    float deviation = 0.0f;
    XqPlatform::Vector::Mean(m_target.data(), kN, &mean);
    XqPlatform::Vector::StdDev(m_target.data(), kN, &deviation);
    // A flat curve needs no filter and becomes a plain gain. A NaN mean fails this comparison and
    // is caught by the next test.
    if (deviation / std::abs(mean) < 1e-9f) {
        SetGainOnly(result, mean);
        return;
    }
    if (!std::isfinite(mean)) {
        SetGainOnly(result, 1.0);
        return;
    }
    ComputeMinimumPhaseSpectrum();
    ComplexTarget();

    double solution[5] = {};
    double a1 = 0.0;
    double a2 = 0.0;
    // The first pass minimises the error of H * A - B, which overweights frequencies where A is
    // large. The second divides by the first pass's |A|, bringing the error close to that of the
    // response itself.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            std::fill(m_target.begin(), m_target.end(), 1.0f);
        } else {
            double denominator[6] = {1.0, 0.0, 0.0, 1.0, a1, a2};
            // The poles are brought inside before the weights are computed; the numerator here is
            // only a filler.
            StabilizeBiquadPoles(denominator);
            const double sa1 = denominator[4];
            const double sa2 = denominator[5];
            // |A|^2 written in powers of sin^2 of half the angle, hence the step of pi / 256. For
            // a1 = -1 and a2 = 0.5 it is 0.25 at angle 0 and 6.25 at pi, giving weights 2 and 0.4.
            const double u = (1.0 + sa1 + sa2) * (1.0 + sa1 + sa2);
            const double t = 4.0 * (sa1 + 4.0 * sa2 + sa1 * sa2);
            Utils::SineGen sine;
            sine.Init(0.0, std::numbers::pi / 256.0);
            for (int i = 0; i < kN; ++i) {
                const double s = sine.Next();
                const double s2 = s * s;
                // The target is already held in m_spectrum, so its array is reused for the
                // weights. The 1e-12 keeps the division finite.
                m_target[static_cast<std::size_t>(i)] =
                    static_cast<float>(1.0 / std::sqrt(std::abs(u - t * s2 + 16.0 * sa2 * s2 * s2) + 1e-12));
            }
        }
        if (!SolveLeastSquares(2, m_target.data(), solution)) {
            double first[3];
            const bool ok = SolveFirstOrder(m_target.data(), first);
            if (!ok) {
                SetGainOnly(result, mean);
                return;
            }
            // Spreads a1, b0, b1 into the second-order layout a1, a2, b0, b1, b2 with zeros, so
            // the code below handles both cases.
            solution[0] = first[0];
            solution[1] = 0.0;
            solution[2] = first[1];
            solution[3] = first[2];
            solution[4] = 0.0;
        }
        a1 = solution[0];
        a2 = solution[1];
    }
    result[0] = solution[2];
    result[1] = solution[3];
    result[2] = solution[4];
    result[3] = 1.0;
    result[4] = solution[0];
    result[5] = solution[1];
    // Mapping comes first because it scales a0 to 1, which the pole step assumes. Reflecting zeros
    // then leaves the poles untouched.
    MapDesignRate(result, designRate);
    StabilizeBiquadPoles(result);
    ReflectBiquadZeros(result);
    if (!AllFinite(result, 6)) {
        SetGainOnly(result, mean);
    }
}

// Fits all sections as one polynomial pair, without the weighted second pass, and factors it
// afterwards. Expects the curve in m_target and room for six doubles per section in result.
void IIRDesign::FitCascade(double* result, int order, float designRate)
{
    // Odd orders drop to the next even one, so 7 becomes 6 and 1 is raised to 2.
    order = std::clamp(order - order % 2, 2, kMaxOrder);
    const int sections = order / 2;
    float mean = 0.0f;
    float deviation = 0.0f;
    XqPlatform::Vector::Mean(m_target.data(), kN, &mean);
    XqPlatform::Vector::StdDev(m_target.data(), kN, &deviation);
    if (deviation / std::abs(mean) < 1e-9f || !std::isfinite(mean)) {
        SetGainCascade(result, sections, std::isfinite(mean) ? mean : 1.0);
        return;
    }
    ComputeMinimumPhaseSpectrum();
    ComplexTarget();
    std::fill(m_target.begin(), m_target.end(), 1.0f);

    double solution[WorkArea::kMaxColumns] = {};
    if (!SolveLeastSquares(order, nullptr, solution)) {
        // The biquad fit's fallbacks: a first-order refit, else the mean as a gain.
        double first[3];
        // Sets each section first, so that a successful first-order refit has to replace only
        // section 0.
        SetGainCascade(result, sections, mean);
        if (SolveFirstOrder(nullptr, first)) {
            double* s = result;
            s[0] = first[1];
            s[1] = first[2];
            s[2] = 0.0;
            s[3] = 1.0;
            s[4] = first[0];
            s[5] = 0.0;
            MapDesignRate(s, designRate);
            StabilizeBiquadPoles(s);
            if (!AllFinite(s, 6)) {
                SetGainOnly(s, mean);
            }
        }
        return;
    }
    double polynomials[2 * kMaxOrder + 2];
    // Reorders the solution to b0..bn followed by 1, a1..an, the layout SplitIntoSections reads;
    // order 4 fills ten entries.
    for (int i = 0; i <= order; ++i) {
        polynomials[i] = solution[order + i];
    }
    polynomials[order + 1] = 1.0;
    for (int i = 1; i <= order; ++i) {
        polynomials[order + 1 + i] = solution[i - 1];
    }
    SplitIntoSections(polynomials, order, result);
    for (int j = 0; j < sections; ++j) {
        double* s = result + 6 * j;
        s[3] = 1.0;
        MapDesignRate(s, designRate);
    }
    if (!AllFinite(result, 6 * sections)) {
        SetGainCascade(result, sections, mean);
    }
}

// Factors both polynomials, pairs their roots into quadratics and restores the overall level at
// one reference frequency. p holds order + 1 numerator and then order + 1 denominator
// coefficients.
void IIRDesign::SplitIntoSections(const double* p, int order, double* sections)
{
    const int n = order;
    double numDC = 0.0;
    double denDC = 0.0;
    double numNyq = 0.0;
    double denNyq = 0.0;
    for (int i = 0; i <= n; ++i) {
        // Alternating signs evaluate the polynomials at z = -1, plain sums at z = 1.
        const double sign = (i % 2 == 0) ? 1.0 : -1.0;
        numDC += p[i];
        denDC += p[n + 1 + i];
        numNyq += sign * p[i];
        denNyq += sign * p[n + 1 + i];
    }
    const double dc = numDC / denDC;
    const double nyq = numNyq / denNyq;
    // The end with the larger gain is the reference, so a high-pass shape with nothing at 0 Hz is
    // matched at half the sample rate.
    const bool atNyquist = nyq > dc;
    double gain = atNyquist ? nyq : dc;

    double reversed[2 * kMaxOrder + 2];
    for (int i = 0; i < 2 * n + 2; ++i) {
        // Reversing the whole array puts the denominator first, so pass 0 handles poles and pass 1
        // zeros. It also gives ascending powers of z, whose roots are the z-plane positions.
        reversed[i] = p[2 * n + 1 - i];
    }
    for (int pass = 0; pass < 2; ++pass) {
        const double* poly = reversed + pass * (n + 1);
        std::complex<double> roots[16] = {};
        // Roots at zero (trailing constants of 0) and a missing leading term (a pure delay) are
        // left at 0: their magnitude on the unit circle is 1 either way.
        int low = 0;
        while (low < n && poly[low] == 0.0) {
            ++low;
        }
        int high = n;
        while (high > low && poly[high] == 0.0) {
            --high;
        }
        const int degree = high - low;
        if (degree > 0) {
            // Only the part between the outer zero coefficients goes to the root finder; its roots
            // are stored from index low on.
            m_roots.Resize(degree);
            m_roots.IterateReal(poly + low, degree, roots + low);
        }
        // Largest |imaginary part| first (insertion sort: no allocation).
        for (int i = 1; i < n; ++i) {
            const std::complex<double> v = roots[i];
            int j = i - 1;
            while (j >= 0 && std::abs(roots[j].imag()) < std::abs(v.imag())) {
                roots[j + 1] = roots[j];
                --j;
            }
            roots[j + 1] = v;
        }
        bool paired[16] = {};
        int section = 0;
        for (int k = 0; k < n; ++k) {
            if (paired[k]) {
                continue;
            }
            int best = -1;
            double bestDistance = 0.0;
            for (int l = k + 1; l < n; ++l) {
                if (paired[l]) {
                    continue;
                }
                // Distance from one root to the conjugate of the other, which is near 0 for a true
                // conjugate pair.
                const double di = -roots[k].imag() - roots[l].imag();
                const double dr = roots[k].real() - roots[l].real();
                const double distance = di * di + dr * dr;
                if (best < 0 || distance < bestDistance) {
                    best = l;
                    bestDistance = distance;
                }
            }
            if (best < 0) {
                break;
            }
            paired[k] = paired[best] = true;
            const std::complex<double> rk = roots[k];
            const std::complex<double> rl = roots[best];
            double c1 = 0.0;
            double c2 = 0.0;
            // The limit applies to the squared distance, so partners may differ by 0.001. Both are
            // averaged to one exact conjugate pair; anything else is treated as two real roots.
            if (bestDistance < 1e-6 && std::abs(rk.imag()) > 1e-9) {
                double s = (rk.real() + rl.real()) / 2.0;
                double u = (rk.imag() - rl.imag()) / 2.0;
                const double m2 = s * s + u * u;
                // Reflection into the unit circle changes the magnitude curve only by a constant,
                // which the gain below absorbs. The point 1.2 + 0.5j with m2 = 1.69 moves from
                // radius 1.3 to 0.769.
                if (m2 > 1.0) {
                    s /= m2;
                    u /= m2;
                }
                const double radius = std::sqrt(s * s + u * u);
                // Only poles are held off the circle; zeros may lie on it, as a full notch
                // requires.
                if (pass == 0 && radius > 0.999999) {
                    s *= 0.999999 / radius;
                    u *= 0.999999 / radius;
                }
                c1 = -2.0 * s;
                c2 = s * s + u * u;
            } else {
                // For a real root, dividing by the squared magnitude gives its reciprocal: 2
                // becomes 2 / 4 = 0.5.
                const auto reflect = [pass](std::complex<double> r) {
                    const double m2 = std::norm(r);
                    if (m2 > 1.0) {
                        r /= m2;
                    }
                    double x = r.real();
                    const double m = Magnitude(r);
                    if (pass == 0 && m > 0.999999) {
                        x *= 0.999999 / m;
                    }
                    return x;
                };
                const double x = reflect(rk);
                const double y = reflect(rl);
                c1 = -(x + y);
                c2 = x * y;
            }
            double* s = sections + 6 * section + (pass == 0 ? 3 : 0);
            s[0] = 1.0;
            s[1] = c1;
            s[2] = c2;
            // Value of the new quadratic at the reference point. Poles multiply it into the gain
            // and zeros divide it out, so the finished cascade has the level measured at the
            // start.
            const double v = atNyquist ? 1.0 - c1 + c2 : 1.0 + c1 + c2;
            if (pass == 0) {
                gain *= v;
            } else {
                gain /= v;
            }
            ++section;
        }
    }
    sections[0] *= gain;
    sections[1] *= gain;
    sections[2] *= gain;
}

// Moves poles outside the unit circle to their mirror position, caps the radius at 0.999999 and
// scales the numerator to make up for it. Needs s[3] equal to 1, which it does not check.
void IIRDesign::StabilizeBiquadPoles(double* s)
{
    const double a1 = s[4];
    const double a2 = s[5];
    double scale = 1.0;
    const double d = a1 * a1 - 4.0 * a2;
    if (d < 0.0) {
        std::complex<double> p = (-a1 + std::sqrt(std::complex<double>(d, 0.0))) / 2.0;
        double r = std::abs(p);
        double re = p.real();
        if (r > 1.0) {
            // Reflecting a conjugate pair shrinks |A| by the old radius squared, so the numerator
            // takes the same factor. Radius 1.2 becomes 0.833 with scale 0.694.
            r = 1.0 / r;
            scale = r * r;
            re *= scale;
        }
        if (r > 0.999999) {
            // The cap pulls the pole straight towards the origin, so its angle stays the same.
            const double k = 0.999999 / r;
            scale *= k;
            re *= k;
            r = 0.999999;
        }
        s[4] = -2.0 * re;
        s[5] = r * r;
    } else {
        double roots[2] = {(std::sqrt(d) - a1) / 2.0, (-a1 - std::sqrt(d)) / 2.0};
        for (double& x : roots) {
            if (x < -1.0 || x > 1.0) {
                // A real pole at 2 moves to 0.5 and halves the numerator, because |1 - 2z| equals
                // 2 * |1 - 0.5z| on the unit circle.
                scale *= 1.0 / x;
                x = 1.0 / x;
            }
            if (x > 0.999999) {
                scale *= 0.999999 / x;
                x = 0.999999;
            } else if (x < -0.999999) {
                scale *= -0.999999 / x;
                x = -0.999999;
            }
        }
        s[4] = -(roots[0] + roots[1]);
        s[5] = roots[0] * roots[1];
    }
    s[0] *= scale;
    s[1] *= scale;
    s[2] *= scale;
}

// Moves zeros outside the unit circle to their mirror position with the magnitude curve unchanged,
// leaving s[3] to s[5] alone.
void IIRDesign::ReflectBiquadZeros(double* s)
{
    const double b0 = s[0];
    const double b1 = s[1];
    const double b2 = s[2];
    // With b0 at zero the quadratic formula would divide by zero, so the section is left as it is.
    if (b0 == 0.0) {
        return;
    }
    const double d = b1 * b1 - 4.0 * b0 * b2;
    if (d < 0.0) {
        const std::complex<double> z = (-b1 + std::sqrt(std::complex<double>(d, 0.0))) / (2.0 * b0);
        const double m = std::abs(z);
        if (m <= 1.0) {
            s[1] = -2.0 * b0 * z.real();
            s[2] = b0 * m * m;
        } else {
            // For a conjugate pair, reflection amounts to reversing the numerator: 1, -2, 4 with
            // zeros at radius 2 becomes 4, -2, 1.
            s[0] = b0 * m * m;
            s[1] = -2.0 * b0 * z.real();
            s[2] = b0;
        }
        return;
    }
    double x = (std::sqrt(d) - b1) / (2.0 * b0);
    double y = (-b1 - std::sqrt(d)) / (2.0 * b0);
    double e = 1.0;
    for (double* r : {&x, &y}) {
        if (*r < -1.0 || *r > 1.0) {
            *r = 1.0 / *r;
            // e collects the reflected zeros, and dividing by it keeps the level. 1, -2, 0 has a
            // zero at 2, which becomes 0.5, and the numerator turns into 2, -1, 0.
            e *= *r;
        }
    }
    s[0] = b0 / e;
    s[1] = -(x + y) * b0 / e;
    s[2] = b0 * x * y / e;
}

// w is in radians per sample. The coefficients belong to z^-1 but are evaluated at e^(+jw); for
// real coefficients that only conjugates the response and leaves its magnitude the same.
double IIRDesign::BiquadMagnitudeAt(const double* s, double w)
{
    const std::complex<double> z(std::cos(w), std::sin(w));
    const std::complex<double> num = s[0] + z * (s[1] + z * s[2]);
    const std::complex<double> den = s[3] + z * (s[4] + z * s[5]);
    return std::abs(num) / std::abs(den);
}

} // namespace DSP
