#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Fft.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace V = XqPlatform::Vector;
using V::FftKind;
using V::Status;

// An FFT set-up in its own aligned memory, with a work buffer.
class Spec {
public:
    Spec(FftKind kind, int order)
    {
        V::FftSizes sizes;
        EXPECT_EQ(V::FftGetSize(kind, order, &sizes), Status::Ok);
        memory_.reset(static_cast<unsigned char*>(V::Malloc(sizes.specBytes)));
        work_.reset(static_cast<unsigned char*>(V::Malloc(sizes.workBytes)));
        EXPECT_EQ(V::FftInit(kind, order, memory_.get(), sizes.specBytes, nullptr, &spec_), Status::Ok);
        workBytes_ = sizes.workBytes;
    }
    ~Spec() { V::FftRelease(spec_); }
    const V::FftSpec* get() const { return spec_; }
    void* work() const { return work_.get(); }
    std::uint32_t workBytes() const { return workBytes_; }

private:
    struct Free {
        void operator()(unsigned char* p) const { V::Free(p); }
    };
    std::unique_ptr<unsigned char, Free> memory_;
    std::unique_ptr<unsigned char, Free> work_;
    V::FftSpec* spec_ = nullptr;
    std::uint32_t workBytes_ = 0;
};

std::vector<double> Signal(std::size_t count, unsigned seed)
{
    std::vector<double> x(count);
    unsigned state = seed * 2654435761u + 1;
    for (auto& v : x) {
        state = state * 1664525u + 1013904223u;
        v = (static_cast<double>(state >> 8) / 16777216.0) * 2.0 - 1.0;
    }
    return x;
}

std::vector<double> Oracle(const std::string& op, const std::vector<int>& orders,
                           const std::vector<double>& input)
{
    std::vector<std::string> args = {op};
    for (int order : orders) {
        args.push_back(std::to_string(order));
    }
    std::string bytes(input.size() * sizeof(double), '\0');
    std::memcpy(bytes.data(), input.data(), bytes.size());
    const XqTest::PythonResult result =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/fft_oracle.py", args, bytes);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<double> out(result.out.size() / sizeof(double));
    std::memcpy(out.data(), result.out.data(), out.size() * sizeof(double));
    return out;
}

// Largest error relative to the largest reference magnitude.
template <typename T> double RelativeError(const std::vector<T>& got, const double* want, std::size_t count)
{
    double peak = 0.0;
    double error = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::abs(want[i]));
        error = std::max(error, std::abs(static_cast<double>(got[i]) - want[i]));
    }
    return peak > 0.0 ? error / peak : error;
}

std::vector<int> Orders()
{
    std::vector<int> orders;
    for (int order = 1; order <= 16; ++order) {
        orders.push_back(order);
    }
    return orders;
}

// Real signals and spectra (DC and Nyquist imaginary parts zero) rounded to T for both sides.
template <typename T> std::vector<double> RoundedTo(std::vector<double> values)
{
    for (auto& v : values) {
        v = static_cast<double>(static_cast<T>(v));
    }
    return values;
}

template <typename T> void CheckRealAgainstNumpy(FftKind kind, double tolerance)
{
    const std::vector<int> orders = Orders();
    std::vector<double> signals, spectra;
    for (int order : orders) {
        const std::size_t n = std::size_t{1} << order;
        const auto x = RoundedTo<T>(Signal(n, order));
        signals.insert(signals.end(), x.begin(), x.end());
        auto s = RoundedTo<T>(Signal(n + 2, 100 + order));
        s[1] = 0.0;
        s[n + 1] = 0.0;
        spectra.insert(spectra.end(), s.begin(), s.end());
    }
    const std::vector<double> forward = Oracle("rfft", orders, signals);
    const std::vector<double> inverse = Oracle("irfft", orders, spectra);
    std::size_t inPos = 0, specPos = 0, fwdPos = 0, invPos = 0;
    for (int order : orders) {
        const std::size_t n = std::size_t{1} << order;
        Spec fftSpec(kind, order);
        const std::vector<T> x(signals.begin() + inPos, signals.begin() + inPos + n);
        std::vector<T> ccs(n + 2, T(-7));
        ASSERT_EQ(V::FftForwardRToCCS(fftSpec.get(), x.data(), ccs.data(), fftSpec.work()), Status::Ok);
        EXPECT_LT(RelativeError(ccs, forward.data() + fwdPos, n + 2), tolerance) << "rfft order " << order;

        // Pack: R0, then R1 I1 ..., then R(N/2).
        std::vector<T> pack(n, T(-7));
        ASSERT_EQ(V::FftForwardRToPack(fftSpec.get(), x.data(), pack.data(), fftSpec.work()), Status::Ok);
        EXPECT_EQ(pack[0], ccs[0]);
        EXPECT_EQ(pack[n - 1], ccs[n]);
        for (std::size_t k = 1; k + 1 < n; ++k) {
            ASSERT_EQ(pack[k], ccs[k + 1]) << order;
        }

        const std::vector<T> s(spectra.begin() + specPos, spectra.begin() + specPos + n + 2);
        std::vector<T> y(n, T(-7));
        ASSERT_EQ(V::FftInverseCCSToR(fftSpec.get(), s.data(), y.data(), fftSpec.work()), Status::Ok);
        EXPECT_LT(RelativeError(y, inverse.data() + invPos, n), tolerance) << "irfft order " << order;

        std::vector<T> packed(n);
        packed[0] = s[0];
        for (std::size_t k = 1; k + 1 < n; ++k) {
            packed[k] = s[k + 1];
        }
        packed[n - 1] = s[n];
        std::vector<T> yPack(n, T(-7));
        ASSERT_EQ(V::FftInversePackToR(fftSpec.get(), packed.data(), yPack.data(), fftSpec.work()),
                  Status::Ok);
        EXPECT_LT(RelativeError(yPack, inverse.data() + invPos, n), tolerance)
            << "pack inverse order " << order;

        inPos += n;
        specPos += n + 2;
        fwdPos += n + 2;
        invPos += n;
    }
}

template <typename T> void CheckComplexAgainstNumpy(FftKind kind, double tolerance)
{
    const std::vector<int> orders = Orders();
    std::vector<double> signals;
    for (int order : orders) {
        const auto x = RoundedTo<T>(Signal(std::size_t{2} << order, 200 + order));
        signals.insert(signals.end(), x.begin(), x.end());
    }
    const std::vector<double> forward = Oracle("fft", orders, signals);
    const std::vector<double> inverse = Oracle("ifft", orders, signals);
    std::size_t pos = 0;
    for (int order : orders) {
        const std::size_t n = std::size_t{1} << order;
        Spec fftSpec(kind, order);
        std::vector<V::Complex<T>> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = {static_cast<T>(signals[pos + 2 * i]), static_cast<T>(signals[pos + 2 * i + 1])};
        }
        auto flat = [&] {
            std::vector<T> f(2 * n);
            std::memcpy(f.data(), y.data(), f.size() * sizeof(T));
            return f;
        };
        ASSERT_EQ(V::FftForwardCToC(fftSpec.get(), x.data(), y.data(), fftSpec.work()), Status::Ok);
        EXPECT_LT(RelativeError(flat(), forward.data() + pos, 2 * n), tolerance) << "fft order " << order;
        ASSERT_EQ(V::FftInverseCToC(fftSpec.get(), x.data(), y.data(), fftSpec.work()), Status::Ok);
        EXPECT_LT(RelativeError(flat(), inverse.data() + pos, 2 * n), tolerance) << "ifft order " << order;
        // In place gives the same result.
        std::vector<V::Complex<T>> z = x;
        ASSERT_EQ(V::FftInverseCToC(fftSpec.get(), z.data(), z.data(), fftSpec.work()), Status::Ok);
        EXPECT_EQ(std::memcmp(z.data(), y.data(), n * sizeof(V::Complex<T>)), 0) << order;
        pos += 2 * n;
    }
}

TEST(VectorFft, RealFloatMatchesNumpy)
{
    CheckRealAgainstNumpy<float>(FftKind::RealFloat, 1e-5);
}

TEST(VectorFft, RealDoubleMatchesNumpy)
{
    CheckRealAgainstNumpy<double>(FftKind::RealDouble, 1e-12);
}

TEST(VectorFft, ComplexFloatMatchesNumpy)
{
    CheckComplexAgainstNumpy<float>(FftKind::ComplexFloat, 1e-5);
}

TEST(VectorFft, ComplexDoubleMatchesNumpy)
{
    CheckComplexAgainstNumpy<double>(FftKind::ComplexDouble, 1e-12);
}

TEST(VectorFft, OrderZeroIsTheIdentity)
{
    Spec fftSpec(FftKind::RealFloat, 0);
    const float x = 3.5f;
    float ccs[2] = {-1.0f, -1.0f};
    ASSERT_EQ(V::FftForwardRToCCS(fftSpec.get(), &x, ccs, fftSpec.work()), Status::Ok);
    EXPECT_EQ(ccs[0], 3.5f);
    EXPECT_EQ(ccs[1], 0.0f);
    float y = 0.0f;
    ASSERT_EQ(V::FftInverseCCSToR(fftSpec.get(), ccs, &y, fftSpec.work()), Status::Ok);
    EXPECT_EQ(y, 3.5f);
}

// Pool memory gives packed, unaligned buffers and callers transform in place: same results.
TEST(VectorFft, UnalignedAndInPlaceBuffersGiveTheSameResult)
{
    const int order = 10;
    const std::size_t n = 1024;
    Spec fftSpec(FftKind::RealFloat, order);
    const auto signal = Signal(n, 5);
    std::vector<float> x(signal.begin(), signal.end());
    std::vector<float> reference(n + 2), back(n);
    ASSERT_EQ(V::FftForwardRToCCS(fftSpec.get(), x.data(), reference.data(), fftSpec.work()), Status::Ok);

    std::vector<float> storage(2 * n + 8);
    float* in = storage.data() + 1; // 4 bytes off any SIMD alignment
    float* out = storage.data() + n + 3;
    std::copy(x.begin(), x.end(), in);
    void* oddWork = static_cast<unsigned char*>(V::Malloc(fftSpec.workBytes() + 4)) + 4;
    // The unaligned plan may take other codelets: equal within rounding, not bit for bit.
    auto near = [&](const float* got) {
        for (std::size_t i = 0; i < n + 2; ++i) {
            if (std::abs(got[i] - reference[i]) > 1e-4f) {
                return false;
            }
        }
        return true;
    };
    ASSERT_EQ(V::FftForwardRToCCS(fftSpec.get(), in, out, fftSpec.work()), Status::Ok);
    EXPECT_TRUE(near(out));

    std::vector<float> inPlace(n + 2);
    std::copy(x.begin(), x.end(), inPlace.begin());
    ASSERT_EQ(V::FftForwardRToCCS(fftSpec.get(), inPlace.data(), inPlace.data(), oddWork), Status::Ok);
    EXPECT_TRUE(near(inPlace.data()));
    ASSERT_EQ(V::FftInverseCCSToR(fftSpec.get(), inPlace.data(), inPlace.data(), oddWork), Status::Ok);
    for (std::size_t i = 0; i < n; ++i) {
        ASSERT_NEAR(inPlace[i], x[i], 1e-5f);
    }
    // The caller's spectrum is left intact by the inverse.
    std::vector<float> spectrum = reference;
    ASSERT_EQ(V::FftInverseCCSToR(fftSpec.get(), spectrum.data(), back.data(), fftSpec.work()), Status::Ok);
    EXPECT_EQ(spectrum, reference);
    V::Free(static_cast<unsigned char*>(oddWork) - 4);
}

TEST(VectorFft, UnsupportedRequestsAreRefusedBeforeSizing)
{
    V::FftSizes sizes;
    sizes.specBytes = 77;
    EXPECT_EQ(V::FftGetSize(FftKind::RealFloat, V::kMaxFftOrder + 1, &sizes), Status::FftOrderError);
    EXPECT_EQ(V::FftGetSize(FftKind::RealFloat, -1, &sizes), Status::FftOrderError);
    EXPECT_EQ(sizes.specBytes, 77u);
    ASSERT_EQ(V::FftGetSize(FftKind::RealDouble, 4, &sizes), Status::Ok);
    std::vector<unsigned char> memory(sizes.specBytes);
    V::FftSpec* fftSpec = reinterpret_cast<V::FftSpec*>(1);
    EXPECT_EQ(V::FftInit(FftKind::RealDouble, 4, memory.data(), sizes.specBytes - 1, nullptr, &fftSpec),
              Status::SizeError);
    EXPECT_EQ(fftSpec, nullptr);
    EXPECT_EQ(V::FftInit(FftKind::RealDouble, 40, memory.data(), sizes.specBytes, nullptr, &fftSpec),
              Status::FftOrderError);
    // A double-precision set-up refuses float data.
    Spec doubleSpec(FftKind::RealDouble, 4);
    float data[18] = {};
    EXPECT_EQ(V::FftForwardRToCCS(doubleSpec.get(), data, data, doubleSpec.work()), Status::BadArgumentError);
    EXPECT_EQ(V::FftForwardRToCCS(doubleSpec.get(), static_cast<const double*>(nullptr), nullptr, nullptr),
              Status::NullPointerError);
}

TEST(VectorFftThreaded, SpecificationsMadeAndUsedOnSeveralThreads)
{
    std::vector<std::thread> threads;
    std::vector<double> errors(8, 1.0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &errors] {
            const int order = 6 + t % 3;
            const std::size_t n = std::size_t{1} << order;
            Spec fftSpec(t % 2 ? FftKind::RealDouble : FftKind::RealFloat, order);
            Spec shared(FftKind::RealDouble, 9);
            const auto x = Signal(512, t);
            std::vector<double> ccs(514), y(512);
            V::FftForwardRToCCS(shared.get(), x.data(), ccs.data(), shared.work());
            V::FftInverseCCSToR(shared.get(), ccs.data(), y.data(), shared.work());
            double error = 0.0;
            for (std::size_t i = 0; i < 512; ++i) {
                error = std::max(error, std::abs(y[i] - x[i]));
            }
            errors[t] = error + (n == 0 ? 1.0 : 0.0);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (double error : errors) {
        EXPECT_LT(error, 1e-12);
    }
}

} // namespace
