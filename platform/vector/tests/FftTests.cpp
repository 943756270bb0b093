/*
 * Checks the FFT set-ups and transforms in both precisions, and the cache of measured plans.
 * Deterministic pseudo-random signals go to a Python oracle and through the transforms, and the
 * results are compared by error relative to the largest reference value. Other tests compare the
 * transforms with themselves: exactly across buffer placements, by round trip on several threads,
 * and within a few ulps between estimated and measured plans. The last test changes process-wide
 * state (an environment variable, the measured-plan switch and FFTW's wisdom), so it undoes its
 * changes before it ends.
 */
#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Fft.h"
#include "platform/vector/detail/FftWisdom.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <fftw3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <type_traits>
#include <iterator>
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
    // Asks for the sizes first, allocates both blocks, then lets FftInit build the set-up inside
    // the first one. Failures are recorded with EXPECT, since ASSERT cannot return from a
    // constructor. The unique_ptr members make the class non-copyable, so a set-up is released
    // once.
    Spec(FftKind kind, int order)
    {
        V::FftSizes sizes;
        EXPECT_EQ(V::FftGetSize(kind, order, &sizes), Status::Ok);
        memory_.reset(static_cast<unsigned char*>(V::Malloc(sizes.specBytes)));
        work_.reset(static_cast<unsigned char*>(V::Malloc(sizes.workBytes)));
        EXPECT_EQ(V::FftInit(kind, order, memory_.get(), sizes.specBytes, nullptr, &spec_), Status::Ok);
        workBytes_ = sizes.workBytes;
    }
    // The destructor body runs before the members are destroyed, so the set-up is released while
    // the memory it was built in still exists.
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

// Runs the oracle script once for a whole list of orders, which saves starting Python per order.
// The input is the signals of those orders laid end to end as raw doubles, and the output comes
// back the same way, so callers walk both with running offsets.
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
    // A failed script records its error text and the function still returns what was printed.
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
    // For a reference that is zero throughout there is no peak to divide by, so the absolute error
    // is returned. Otherwise, want {2, -4} against got {2, -3} gives 1 / 4 = 0.25.
    return peak > 0.0 ? error / peak : error;
}

// Lengths 2 to 65536. Order 0 has its own test, because the Pack checks need separate places for
// bin 0 and bin N/2, and a single value cannot provide them.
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
    // The oracle must receive the very values the transform sees. Otherwise the loss from
    // narrowing the input to float would be counted as transform error.
    for (auto& v : values) {
        v = static_cast<double>(static_cast<T>(v));
    }
    return values;
}

// Builds the input for the whole range of orders, calls the oracle once per direction, then tests
// the CCS and Pack layouts of each order against the same reference.
template <typename T> void CheckRealAgainstNumpy(FftKind kind, double tolerance)
{
    const std::vector<int> orders = Orders();
    std::vector<double> signals, spectra;
    for (int order : orders) {
        const std::size_t n = std::size_t{1} << order;
        const auto x = RoundedTo<T>(Signal(n, order));
        signals.insert(signals.end(), x.begin(), x.end());
        // A real signal of n values has n / 2 + 1 complex bins, hence n + 2 numbers. The imaginary
        // parts at s[1] and s[n + 1] are cleared because Pack has no place for them, and both
        // inverse layouts must describe one spectrum.
        auto s = RoundedTo<T>(Signal(n + 2, 100 + order));
        s[1] = 0.0;
        s[n + 1] = 0.0;
        spectra.insert(spectra.end(), s.begin(), s.end());
    }
    const std::vector<double> forward = Oracle("rfft", orders, signals);
    const std::vector<double> inverse = Oracle("irfft", orders, spectra);
    // Signals advance by n and spectra by n + 2, so the arrays need separate offsets. After order
    // 1 the signal offsets stand at 2 and the spectrum offsets at 4.
    std::size_t inPos = 0, specPos = 0, fwdPos = 0, invPos = 0;
    for (int order : orders) {
        const std::size_t n = std::size_t{1} << order;
        Spec fftSpec(kind, order);
        const std::vector<T> x(signals.begin() + inPos, signals.begin() + inPos + n);
        // The filler -7 makes an output the transform leaves unwritten show up as a mismatch,
        // where a zero could pass for a result.
        std::vector<T> ccs(n + 2, T(-7));
        ASSERT_EQ(V::FftForwardRToCCS(fftSpec.get(), x.data(), ccs.data(), fftSpec.work()), Status::Ok);
        EXPECT_LT(RelativeError(ccs, forward.data() + fwdPos, n + 2), tolerance) << "rfft order " << order;

        // Pack: R0, then R1 I1 ..., then R(N/2).
        std::vector<T> pack(n, T(-7));
        ASSERT_EQ(V::FftForwardRToPack(fftSpec.get(), x.data(), pack.data(), fftSpec.work()), Status::Ok);
        // Both layouts must hold identical values, so these comparisons have no tolerance. For n =
        // 4, CCS is R0 0 R1 I1 R2 0 and Pack is R0 R1 I1 R2: the middle values sit one place
        // earlier, and pack[3] equals ccs[4].
        EXPECT_EQ(pack[0], ccs[0]);
        EXPECT_EQ(pack[n - 1], ccs[n]);
        for (std::size_t k = 1; k + 1 < n; ++k) {
            ASSERT_EQ(pack[k], ccs[k + 1]) << order;
        }

        const std::vector<T> s(spectra.begin() + specPos, spectra.begin() + specPos + n + 2);
        std::vector<T> y(n, T(-7));
        ASSERT_EQ(V::FftInverseCCSToR(fftSpec.get(), s.data(), y.data(), fftSpec.work()), Status::Ok);
        EXPECT_LT(RelativeError(y, inverse.data() + invPos, n), tolerance) << "irfft order " << order;

        // Repacks the CCS spectrum by the same mapping in reverse. What gets dropped are the two
        // zeros set above, so the inverse reference computed for CCS holds here too.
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

// The input and the three reference results have 2n numbers per order, so one offset walks them
// together. The inverse is fed the same random values as the forward transform, not its output, so
// an error in one direction cannot cancel an error in the other.
template <typename T> void CheckComplexAgainstNumpy(FftKind kind, double tolerance)
{
    const std::vector<int> orders = Orders();
    std::vector<double> signals;
    for (int order : orders) {
        // 2 << order is 2n, a real and an imaginary part for each of n points.
        const auto x = RoundedTo<T>(Signal(std::size_t{2} << order, 200 + order));
        signals.insert(signals.end(), x.begin(), x.end());
    }
    const std::vector<double> forward = Oracle("fft", orders, signals);
    const std::vector<double> inverse = Oracle("ifft", orders, signals);
    const std::vector<double> unscaled = Oracle("ifft_unscaled", orders, signals);
    std::size_t pos = 0;
    for (int order : orders) {
        const std::size_t n = std::size_t{1} << order;
        Spec fftSpec(kind, order);
        std::vector<V::Complex<T>> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = {static_cast<T>(signals[pos + 2 * i]), static_cast<T>(signals[pos + 2 * i + 1])};
        }
        // Captures y by reference, so each call copies out the result of the latest transform as
        // plain numbers for RelativeError.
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
        // Has to run while y still holds the scaled out-of-place inverse, since the unscaled
        // transform below overwrites y.
        ASSERT_EQ(V::FftInverseCToC(fftSpec.get(), z.data(), z.data(), fftSpec.work()), Status::Ok);
        EXPECT_EQ(std::memcmp(z.data(), y.data(), n * sizeof(V::Complex<T>)), 0) << order;
        // Not divided by N: numpy's inverse times N, its source left as it was.
        const std::vector<V::Complex<T>> source = x;
        ASSERT_EQ(V::FftInverseCToCUnscaled(fftSpec.get(), x.data(), y.data(), fftSpec.work()), Status::Ok);
        // These values are N times larger, but the error is divided by the reference peak, so the
        // tolerance stays the same.
        EXPECT_LT(RelativeError(flat(), unscaled.data() + pos, 2 * n), tolerance) << "unscaled ifft order " << order;
        EXPECT_EQ(std::memcmp(x.data(), source.data(), n * sizeof(V::Complex<T>)), 0) << order;
        pos += 2 * n;
    }
}

TEST(VectorFft, RealFloatMatchesNumpy)
{
    // About 84 float epsilons (1.19e-7) of the peak, up to length 65536.
    CheckRealAgainstNumpy<float>(FftKind::RealFloat, 1e-5);
}

TEST(VectorFft, RealDoubleMatchesNumpy)
{
    // About 4500 double epsilons (2.2e-16) of the peak.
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

// With one sample the spectrum is a single bin: the sample itself and a zero imaginary part. The
// array starts at -1, so the expected 0 in ccs[1] proves that the transform writes it.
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

// Pool memory gives packed, unaligned buffers and callers transform in place: every transform gives
// the aligned out-of-place result bit for bit, whatever the placement of source, destination and work.
template <typename T> void CheckPlacementsGiveOneResult(FftKind kind)
{
    const int order = 9;
    const std::size_t n = std::size_t{1} << order;
    const bool real = kind == FftKind::RealFloat || kind == FftKind::RealDouble;
    // For n = 512 this is 514 values for the real kinds and 1024 for the complex ones. The arrays
    // are sized by it, so any of the operations can use them.
    const std::size_t values = real ? n + 2 : 2 * n; // the larger side of any transform
    Spec fftSpec(kind, order);
    using C = V::Complex<T>;
    using Op = V::Status (*)(const V::FftSpec*, const T*, T*, void*);
    // One signature for the different transforms, so a single loop can drive them. The lambdas
    // capture nothing and therefore convert to the function pointer Op. The field written counts
    // the destination values the transform defines, and the comparison stops there: in place, an
    // inverse leaves old source values beyond n.
    struct Case {
        const char* name;
        Op op;
        std::size_t written;
    };
    std::vector<Case> cases;
    if (real) {
        cases = {{"forward CCS", [](const V::FftSpec* f, const T* x, T* y, void* w) { return V::FftForwardRToCCS(f, x, y, w); }, n + 2},
                 {"inverse CCS", [](const V::FftSpec* f, const T* x, T* y, void* w) { return V::FftInverseCCSToR(f, x, y, w); }, n},
                 {"forward Pack", [](const V::FftSpec* f, const T* x, T* y, void* w) { return V::FftForwardRToPack(f, x, y, w); }, n},
                 {"inverse Pack", [](const V::FftSpec* f, const T* x, T* y, void* w) { return V::FftInversePackToR(f, x, y, w); }, n}};
    } else {
        cases = {{"forward complex", [](const V::FftSpec* f, const T* x, T* y, void* w) {
                      return V::FftForwardCToC(f, reinterpret_cast<const C*>(x), reinterpret_cast<C*>(y), w);
                  },
                  2 * n},
                 {"inverse complex", [](const V::FftSpec* f, const T* x, T* y, void* w) {
                      return V::FftInverseCToC(f, reinterpret_cast<const C*>(x), reinterpret_cast<C*>(y), w);
                  },
                  2 * n},
                 {"unscaled inverse complex", [](const V::FftSpec* f, const T* x, T* y, void* w) {
                      return V::FftInverseCToCUnscaled(f, reinterpret_cast<const C*>(x), reinterpret_cast<C*>(y), w);
                  },
                  2 * n}};
    }
    // One input feeds the operations although they read it in different layouts. That is enough
    // here, because each reference comes from the same operation on the same numbers.
    const auto signal = Signal(values, 11);
    std::vector<T> input(signal.begin(), signal.end());
    if (real) {
        input[1] = T(0); // a spectrum's bin 0 and N/2 have no imaginary part
        input[n + 1] = T(0);
    }
    struct Free {
        void operator()(unsigned char* p) const { V::Free(p); }
    };
    // Rounds to a multiple of 16 values that lies at least 16 past the end of the source. For 514
    // values this is 544, so a source shifted by one ends at 515, clear of the destination. The
    // further 16 values in the byte count leave room for the shifted destination.
    const std::size_t apart = (values + 31) / 16 * 16; // apart from the source, keeping alignment
    const std::size_t bytes = (apart + values + 16) * sizeof(T);
    std::unique_ptr<unsigned char, Free> storage(static_cast<unsigned char*>(V::Malloc(bytes)));
    // The 8 spare bytes let the work pointer move by 4 and still have the full work size behind
    // it.
    std::unique_ptr<unsigned char, Free> oddWork(static_cast<unsigned char*>(V::Malloc(fftSpec.workBytes() + 8)));
    T* base = reinterpret_cast<T*>(storage.get());
    for (const Case& c : cases) {
        std::vector<T> reference(values, T(-7));
        ASSERT_EQ(c.op(fftSpec.get(), input.data(), reference.data(), fftSpec.work()), Status::Ok) << c.name;
        // Source and destination each aligned or one value off, apart or the same array; work off by 4.
        for (const std::size_t srcOffset : {0, 1}) {
            for (const std::size_t dstOffset : {0, 1}) {
                for (const bool inPlace : {false, true}) {
                    T* src = base + srcOffset;
                    T* dst = inPlace ? src : base + apart + dstOffset;
                    // Copied afresh for each placement, because the in-place runs overwrite the
                    // source.
                    std::copy(input.begin(), input.end(), src);
                    // The shifted work buffer goes with dstOffset 1. In place, dstOffset does not
                    // move the destination, so there its two values differ in the work buffer
                    // alone.
                    void* work = dstOffset == 1 ? oddWork.get() + 4 : fftSpec.work();
                    ASSERT_EQ(c.op(fftSpec.get(), src, dst, work), Status::Ok);
                    // Exact equality without a tolerance: a code path chosen by alignment may not
                    // round differently.
                    EXPECT_TRUE(std::equal(dst, dst + c.written, reference.begin()))
                        << c.name << " source +" << srcOffset << " destination +" << dstOffset
                        << (inPlace ? " in place" : "");
                    if (!inPlace) {
                        EXPECT_TRUE(std::equal(src, src + values, input.begin())) << c.name << ": source changed";
                    }
                }
            }
        }
    }
}

TEST(VectorFft, EveryPlacementGivesTheAlignedResult)
{
    CheckPlacementsGiveOneResult<float>(FftKind::RealFloat);
    CheckPlacementsGiveOneResult<double>(FftKind::RealDouble);
    CheckPlacementsGiveOneResult<float>(FftKind::ComplexFloat);
    CheckPlacementsGiveOneResult<double>(FftKind::ComplexDouble);
}

TEST(VectorFft, UnsupportedRequestsAreRefusedBeforeSizing)
{
    V::FftSizes sizes;
    // A marker value: the refused queries below must leave the sizes untouched.
    sizes.specBytes = 77;
    EXPECT_EQ(V::FftGetSize(FftKind::RealFloat, V::kMaxFftOrder + 1, &sizes), Status::FftOrderError);
    EXPECT_EQ(V::FftGetSize(FftKind::RealFloat, -1, &sizes), Status::FftOrderError);
    EXPECT_EQ(sizes.specBytes, 77u);
    ASSERT_EQ(V::FftGetSize(FftKind::RealDouble, 4, &sizes), Status::Ok);
    std::vector<unsigned char> memory(sizes.specBytes);
    // A non-null value that is never dereferenced. It shows that a failed FftInit sets the pointer
    // to null instead of leaving it as it was.
    V::FftSpec* fftSpec = reinterpret_cast<V::FftSpec*>(1);
    EXPECT_EQ(V::FftInit(FftKind::RealDouble, 4, memory.data(), sizes.specBytes - 1, nullptr, &fftSpec),
              Status::SizeError);
    EXPECT_EQ(fftSpec, nullptr);
    EXPECT_EQ(V::FftInit(FftKind::RealDouble, 40, memory.data(), sizes.specBytes, nullptr, &fftSpec),
              Status::FftOrderError);
    // A double-precision set-up refuses float data.
    Spec doubleSpec(FftKind::RealDouble, 4);
    // 18 floats are the n + 2 values of an order 4 spectrum, so the buffer is large enough and the
    // precision is the one thing wrong with the call.
    float data[18] = {};
    EXPECT_EQ(V::FftForwardRToCCS(doubleSpec.get(), data, data, doubleSpec.work()), Status::BadArgumentError);
    // The cast selects the double version, since a bare nullptr carries no sample type.
    EXPECT_EQ(V::FftForwardRToCCS(doubleSpec.get(), static_cast<const double*>(nullptr), nullptr, nullptr),
              Status::NullPointerError);
}

TEST(VectorFftThreaded, SpecificationsMadeAndUsedOnSeveralThreads)
{
    std::vector<std::thread> threads;
    // Starting at 1.0 makes a thread that never stores its result fail the check. Each thread
    // writes its own element, so the vector needs no lock, and it is read after the joins.
    std::vector<double> errors(8, 1.0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &errors] {
            const int order = 6 + t % 3;
            const std::size_t n = std::size_t{1} << order;
            // Makes set-ups of different kinds and orders at the same time: thread 0 gets float
            // order 6, thread 1 double order 7, thread 2 float order 8. The set-up named shared is
            // also local to its thread, with its own work buffer.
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
            // n is at least 64, so the second term adds 0 and the slot holds the round-trip error.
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

TEST(VectorFftWisdom, CorruptForeignOrTruncatedFilesReadAsNone)
{
    namespace D = V::detail;
    // Each text is 23 bytes long including its newline, which is the length the "single 23 "
    // replacements below look for.
    const std::string good = D::FormatWisdomFile({"(fftw-3 single wisdom)\n", "(fftw-3 double wisdom)\n"});
    const std::optional<D::WisdomTexts> read = D::ParseWisdomFile(good);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->single, "(fftw-3 single wisdom)\n");
    EXPECT_EQ(read->dual, "(fftw-3 double wisdom)\n");

    // If the text to replace is not in the file, find gives npos and replace throws
    // std::out_of_range. A change of the format therefore fails the test instead of quietly
    // testing an unmodified file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string bytes = good;
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    std::string flipped = good;
    // Changes one bit and no length, so the length fields cannot reveal it.
    flipped[flipped.size() - 3] ^= 0x20;
    // Besides damaged bytes, these cover a different format number, FFTW version and processor, a
    // length too large for 64 bits, and a length of 2 that ends inside the text.
    const std::string cases[] = {
        "",
        "garbage\n",
        good.substr(0, good.size() - 1),
        good + "x",
        flipped,
        replaced("wisdom 1", "wisdom 2"),
        replaced(std::string("fftw ") + fftwf_version, "fftw 0.0.0"),
        replaced("processor ", "processor 0"),
        replaced("single 23 ", "single 99999999999999999999 "),
        replaced("single 23 ", "single 2 "),
    };
    for (const std::string& bytes : cases) {
        EXPECT_FALSE(D::ParseWisdomFile(bytes).has_value()) << bytes;
    }
}

// Takes b as the reference and divides by its largest magnitude, so b needs a nonzero value, and
// at least as many elements as a.
template <typename T> double PeakRelativeDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    double peak = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<double>(b[i])));
        difference = std::max(difference, std::abs(static_cast<double>(a[i]) - static_cast<double>(b[i])));
    }
    return difference / peak;
}

// Forward then inverse, each result kept.
template <typename T> std::vector<T> RunBoth(const Spec& fftSpec, FftKind kind, const std::vector<T>& x)
{
    const std::size_t n = std::size_t{1} << V::FftOrder(fftSpec.get());
    // The spectrum takes the first 2n + 2 places, enough for either layout, and the inverse
    // follows. For a real order 5 transform that is 66 places and then 32. Places not written stay
    // zero in both runs and compare equal.
    std::vector<T> out(2 * n + 2 + x.size());
    T* spectrum = out.data();
    T* back = out.data() + 2 * n + 2;
    if (kind == FftKind::RealFloat || kind == FftKind::RealDouble) {
        V::FftForwardRToCCS(fftSpec.get(), x.data(), spectrum, fftSpec.work());
        V::FftInverseCCSToR(fftSpec.get(), spectrum, back, fftSpec.work());
    } else {
        using C = std::conditional_t<std::is_same_v<T, float>, V::Complex32, V::Complex64>;
        V::FftForwardCToC(fftSpec.get(), reinterpret_cast<const C*>(x.data()), reinterpret_cast<C*>(spectrum),
                          fftSpec.work());
        V::FftInverseCToC(fftSpec.get(), reinterpret_cast<const C*>(spectrum), reinterpret_cast<C*>(back),
                          fftSpec.work());
    }
    return out;
}

template <typename T> void CheckMeasuredAgainstEstimated(FftKind kind, int order, double ulps)
{
    const bool complex = kind == FftKind::ComplexFloat || kind == FftKind::ComplexDouble;
    const std::size_t n = std::size_t{1} << order;
    const std::vector<double> signal = Signal(complex ? 2 * n : n, order);
    const std::vector<T> x(signal.begin(), signal.end());
    // The switch has to be off while the first set-up is made and on before the second. The checks
    // below rely on the first keeping its estimated plans after the switch goes on.
    V::FftEnableMeasuredPlans(false);
    const Spec estimated(kind, order);
    V::FftEnableMeasuredPlans(true);
    const Spec measured(kind, order);
    EXPECT_TRUE(V::FftWaitForMeasuredPlans(600000));
    EXPECT_TRUE(V::FftHasMeasuredPlans(measured.get()));
    EXPECT_FALSE(V::FftHasMeasuredPlans(estimated.get()));
    // The limit of 8 epsilons is about 9.5e-7 of the peak for float and 1.8e-15 for double. Exact
    // equality is not expected, since another plan may order the arithmetic differently.
    EXPECT_LE(PeakRelativeDifference(RunBoth(measured, kind, x), RunBoth(estimated, kind, x)),
              ulps * std::numeric_limits<T>::epsilon())
        << "kind " << static_cast<int>(kind) << " order " << order;
}

// A corrupt cache file is ignored and replaced; set-ups made before the measurement ends run
// estimated plans (while another thread transforms with them) and then measured ones, which give
// the estimated results within a few ulps of the peak.
TEST(VectorFftThreaded, MeasuredPlansReplaceEstimatedOnesAndAreKept)
{
    // Points the cache folder at a temporary one, so the test neither reads nor replaces the
    // wisdom of the user running it.
    XqTest::TempFolder cache;
    XqTest::EnvScope cacheHome("XDG_CACHE_HOME", cache.Path());
    const std::optional<std::string> path = V::detail::WisdomFilePath();
    ASSERT_TRUE(path.has_value());
    ASSERT_EQ(*path, cache.Path() + "/Veltrane/fft-wisdom");
    std::filesystem::create_directories(cache.Path() + "/Veltrane");
    // The temporary stream is destroyed at the end of the statement, so the corrupt file is
    // flushed and closed before measured plans are enabled.
    std::ofstream(*path) << "Veltrane FFT wisdom 1\n(not wisdom at all";

    const FftKind kinds[] = {FftKind::RealFloat, FftKind::RealDouble, FftKind::ComplexFloat, FftKind::ComplexDouble};
    const int orders[] = {5, 9, 13};
    V::FftEnableMeasuredPlans(true);
    std::vector<std::unique_ptr<Spec>> early;
    for (const FftKind kind : kinds) {
        for (const int order : orders) {
            early.push_back(std::make_unique<Spec>(kind, order));
        }
    }
    std::atomic<bool> done{false};
    std::atomic<int> runs{0};
    std::thread transforms([&] {
        // The set-ups are stored kind by kind with three orders each, so index 2 is the first kind
        // at its third order. Reordering either array would break this, and the signal of 8192 =
        // 2^13 samples as well.
        const Spec& busy = *early[2]; // real float, order 13
        const std::vector<double> signal = Signal(8192, 3);
        const std::vector<float> x(signal.begin(), signal.end());
        // The first result is the baseline for later ones, whichever plan produced it. The thread
        // keeps transforming while the measurement runs, so a change of plans under its feet must
        // stay within the 16 epsilons allowed below.
        const std::vector<float> first = RunBoth(busy, FftKind::RealFloat, x);
        double worst = 0.0;
        while (!done.load()) {
            worst = std::max(worst, PeakRelativeDifference(RunBoth(busy, FftKind::RealFloat, x), first));
            runs.fetch_add(1);
        }
        EXPECT_LE(worst, 16 * std::numeric_limits<float>::epsilon());
    });
    EXPECT_TRUE(V::FftWaitForMeasuredPlans(600000));
    // Set after the wait, so the transforms continue until measuring has ended. The join comes
    // before the set-ups are queried and long before they are destroyed.
    done.store(true);
    transforms.join();
    EXPECT_GT(runs.load(), 0);
    for (const auto& fftSetUp : early) {
        EXPECT_TRUE(V::FftHasMeasuredPlans(fftSetUp->get()))
            << static_cast<int>(V::FftKindOf(fftSetUp->get()));
    }

    // Reading the file back successfully shows that the corrupt content written at the start was
    // replaced by a valid file.
    const std::optional<V::detail::WisdomTexts> kept = V::detail::ReadWisdomFile(*path);
    ASSERT_TRUE(kept.has_value());
    EXPECT_NE(kept->single.find("fftw"), std::string::npos);
    EXPECT_NE(kept->dual.find("fftw"), std::string::npos);

    // Later set-ups get measured plans too (at once where FFTW can rebuild them from the wisdom
    // kept), even after FFTW forgot its wisdom.
    {
        // FFTW's planner functions are not thread-safe, so its wisdom is cleared under the lock.
        // The inner scope releases it before the next set-ups are made, because std::mutex is not
        // recursive and planning takes the same lock.
        std::lock_guard<std::mutex> guard(V::detail::PlannerLock());
        fftwf_forget_wisdom();
        fftw_forget_wisdom();
    }
    for (const int order : orders) {
        CheckMeasuredAgainstEstimated<float>(FftKind::RealFloat, order, 8);
        CheckMeasuredAgainstEstimated<double>(FftKind::RealDouble, order, 8);
        CheckMeasuredAgainstEstimated<float>(FftKind::ComplexFloat, order, 8);
        CheckMeasuredAgainstEstimated<double>(FftKind::ComplexDouble, order, 8);
    }
    V::FftEnableMeasuredPlans(false);
    // Declared last and so destroyed first: the lock is free again before the set-ups in early are
    // released, which destroys plans under that same lock.
    std::lock_guard<std::mutex> guard(V::detail::PlannerLock());
    fftwf_forget_wisdom();
    fftw_forget_wisdom();
}

} // namespace
