/*
 * Tests the vector library in two ways. Arithmetic, rounding and layout are compared with a Python
 * script that computes reference results, while error codes, saturation, guards and allocation are
 * checked against values worked out by hand. The comparison tests run the C++ side first, collect
 * one JSON case per result, and send the whole batch to the script in a single call. Results and
 * references are then matched purely by position, so a case and its result have to be appended in
 * the same order.
 */
#include "platform/vector/AlignedMemory.h"
#include "platform/vector/Arithmetic.h"
#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace V = XqPlatform::Vector;
using nlohmann::json;
using V::Status;

// Runs the script once for the whole batch, since starting an interpreter per case would dominate
// the run time. The exit code is checked with EXPECT because ASSERT needs a function returning
// void. If the script prints something that is not JSON, parse throws and the calling test fails.
json RunOracle(const json& cases)
{
    const XqTest::PythonResult result =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/vector_oracle.py", {}, cases.dump());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return json::parse(result.out);
}

// 3, 4 and 5 lie just below, on and just above a multiple of four. 2049 is 2048 + 1, so any
// power-of-two block size from 2 to 2048 leaves a tail of exactly one element.
constexpr int kLengths[] = {1, 3, 4, 5, 2049};

// Deterministic inputs: a in [-2, 2] with sign changes, b in [0.25, 3.25] (safe for ln, sqrt, div).
template <typename T> std::vector<T> InputA(int len)
{
    std::vector<T> a(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i) {
        a[i] = static_cast<T>(2.0 * std::sin(0.7 * i + 0.3) * std::cos(0.013 * i));
    }
    return a;
}
template <typename T> std::vector<T> InputB(int len)
{
    std::vector<T> b(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i) {
        b[i] = static_cast<T>(1.75 + 1.5 * std::cos(1.3 * i + 0.1));
    }
    return b;
}

// Gives calls of different shapes (two inputs, in place, with a constant, reducing to a scalar)
// one common signature, so a single loop can drive them. The name is also sent to the script, so
// it has to match an operation known there.
template <typename T> struct Op {
    const char* name;
    // Computes into out (sized by the op) from a, b; returns the status.
    std::function<Status(const std::vector<T>&, const std::vector<T>&, std::vector<T>&)> run;
};

// 0.375 is 3/8 and 1.25 is 5/4, both exact in binary. Narrowing them to float therefore loses
// nothing, and the script computes with the same constants as the float and double runs.
constexpr double kV = 0.375;
constexpr double kW = 1.25;

// Builds the table of adapters for one element type. In-place functions first get their operand
// copied into o, because they read the destination as well as write it. The other adapters write
// straight into the buffer the caller has already sized.
template <typename T> std::vector<Op<T>> Ops()
{
    using Vec = std::vector<T>;
    // The lambdas capture these by value, since the returned table outlives this function's
    // locals.
    const T v = static_cast<T>(kV);
    const T w = static_cast<T>(kW);
    // Wraps a reduction to one number. It shrinks out to a single element, so the size check
    // against the script's one-element answer holds. The spelled-out pointer type also settles
    // which overload is meant when a name such as V::Sum<T> is passed in.
    auto scalar = [](Status (*f)(const T*, int, T*)) {
        return [f](const Vec& a, const Vec&, Vec& out) {
            out.assign(1, T(0));
            return f(a.data(), static_cast<int>(a.size()), out.data());
        };
    };
    return {
        {"add", [](const Vec& a, const Vec& b,
                   Vec& o) { return V::Add(a.data(), b.data(), o.data(), int(a.size())); }},
        {"sub", [](const Vec& a, const Vec& b,
                   Vec& o) { return V::Sub(a.data(), b.data(), o.data(), int(a.size())); }},
        {"mul", [](const Vec& a, const Vec& b,
                   Vec& o) { return V::Mul(a.data(), b.data(), o.data(), int(a.size())); }},
        {"div",
         [](const Vec& a, const Vec& b, Vec& o) {
             // Covers two forms of the division. The three-buffer call contributes its status
             // alone, as o is then overwritten with b, and the in-place call produces the values
             // that are compared. Any failure of the first form is reported as BadArgumentError.
             return V::Div(b.data(), a.data(), o.data(), int(a.size())) == Status::Ok
                        ? (o = b, V::Div(a.data(), o.data(), int(a.size())))
                        : Status::BadArgumentError;
         }},
        {"addc",
         [v](const Vec& a, const Vec&, Vec& o) { return V::AddC(a.data(), v, o.data(), int(a.size())); }},
        {"subc",
         [v](const Vec& a, const Vec&, Vec& o) { return V::SubC(a.data(), v, o.data(), int(a.size())); }},
        {"subcrev",
         [v](const Vec& a, const Vec&, Vec& o) {
             o = a;
             return V::SubCRev(v, o.data(), int(a.size()));
         }},
        {"mulc",
         [v](const Vec& a, const Vec&, Vec& o) {
             o = a;
             return V::MulC(v, o.data(), int(a.size()));
         }},
        {"divc",
         [v](const Vec& a, const Vec&, Vec& o) { return V::DivC(a.data(), v, o.data(), int(a.size())); }},
        {"addproduct",
         [](const Vec& a, const Vec& b, Vec& o) {
             // The destination is an accumulator, so it has to hold b before the call; the result
             // is b + a * a.
             o = b;
             return V::AddProduct(a.data(), a.data(), o.data(), int(a.size()));
         }},
        {"addproductc",
         [v](const Vec& a, const Vec& b, Vec& o) {
             o = b;
             return V::AddProductC(a.data(), v, o.data(), int(a.size()));
         }},
        {"normalize", [v, w](const Vec& a, const Vec&,
                             Vec& o) { return V::Normalize(a.data(), o.data(), int(a.size()), v, w); }},
        {"abs", [](const Vec& a, const Vec&, Vec& o) { return V::Abs(a.data(), o.data(), int(a.size())); }},
        {"sqrt",
         [](const Vec&, const Vec& b, Vec& o) {
             // The root is taken of b, not a, because a has negative elements.
             o = b;
             return V::Sqrt(o.data(), int(b.size()));
         }},
        {"ln", [](const Vec&, const Vec& b, Vec& o) { return V::Ln(b.data(), o.data(), int(b.size())); }},
        {"exp", [](const Vec& a, const Vec&, Vec& o) { return V::Exp(a.data(), o.data(), int(a.size())); }},
        {"flip", [](const Vec& a, const Vec&, Vec& o) { return V::Flip(a.data(), o.data(), int(a.size())); }},
        {"maxevery",
         [](const Vec& a, const Vec& b, Vec& o) {
             o = b;
             return V::MaxEvery(a.data(), o.data(), int(a.size()));
         }},
        {"minevery",
         [](const Vec& a, const Vec& b, Vec& o) {
             o = b;
             return V::MinEvery(a.data(), o.data(), int(a.size()));
         }},
        {"thresholdlt",
         [v](const Vec& a, const Vec&, Vec& o) {
             o = a;
             return V::ThresholdLT(o.data(), int(a.size()), v);
         }},
        {"thresholdgt",
         [v](const Vec& a, const Vec&, Vec& o) {
             o = a;
             return V::ThresholdGT(o.data(), int(a.size()), v);
         }},
        {"magnitude",
         [](const Vec& a, const Vec& b, Vec& o) {
             // Complex input is assembled from the two real vectors, so the script can rebuild the
             // same numbers from a and b without a complex type in the JSON.
             std::vector<V::Complex<T>> z(a.size());
             V::RealToCplx(a.data(), b.data(), z.data(), int(a.size()));
             return V::Magnitude(z.data(), o.data(), int(a.size()));
         }},
        {"powerspectrum",
         [](const Vec& a, const Vec& b, Vec& o) {
             std::vector<V::Complex<T>> z(a.size());
             V::RealToCplx(a.data(), b.data(), z.data(), int(a.size()));
             return V::PowerSpectrum(z.data(), o.data(), int(a.size()));
         }},
        {"phase",
         [](const Vec& a, const Vec& b, Vec& o) {
             // CartToPolar delivers both polar parts; the magnitude goes to a scratch vector and
             // the angle alone is compared. b fills one part of each number and is at least 0.25,
             // so the angle keeps clear of the jump between pi and -pi, where a rounding error
             // could flip its sign.
             std::vector<V::Complex<T>> z(a.size());
             Vec magnitude(a.size());
             V::RealToCplx(a.data(), b.data(), z.data(), int(a.size()));
             return V::CartToPolar(z.data(), magnitude.data(), o.data(), int(a.size()));
         }},
        {"sum", scalar(&V::Sum<T>)},
        {"mean", scalar(&V::Mean<T>)},
        {"std", scalar(&V::StdDev<T>)},
        {"max", scalar(&V::Max<T>)},
        {"min", scalar(&V::Min<T>)},
        {"argmax",
         [](const Vec& a, const Vec&, Vec& o) {
             // Starting at -1 exposes a call that returns Ok without storing an index, as -1 is no
             // valid position. The null pointer checks that the maximum itself may be left out.
             // The index is returned as T, which is exact for float at these lengths.
             int i = -1;
             const Status s = V::MaxIndx<T>(a.data(), int(a.size()), nullptr, &i);
             o.assign(1, T(i));
             return s;
         }},
        {"argmin",
         [](const Vec& a, const Vec&, Vec& o) {
             int i = -1;
             // Here the value pointer is supplied, unlike in argmax, so both ways of calling are
             // exercised. The minimum itself is not compared in this entry.
             T m{};
             const Status s = V::MinIndx<T>(a.data(), int(a.size()), &m, &i);
             o.assign(1, T(i));
             return s;
         }},
        {"norminf", scalar(&V::NormInf<T>)},
        {"norml1", scalar(&V::NormL1<T>)},
        {"norml2", scalar(&V::NormL2<T>)},
        {"dot",
         [](const Vec& a, const Vec& b, Vec& o) {
             // Needs both inputs, so it cannot use the scalar wrapper, but it returns the same
             // one-element shape.
             o.assign(1, T(0));
             return V::DotProd(a.data(), b.data(), int(a.size()), o.data());
         }},
    };
}

// Runs each operation at each length, then compares everything after one call to the script. A
// failed ASSERT returns from this helper at once, so a bad status in the first loop means that the
// script is not run.
template <typename T> void CheckAgainstNumpy(const char* typeName, double tolerance)
{
    json cases = json::array();
    std::vector<std::vector<T>> results;
    for (const int len : kLengths) {
        const auto a = InputA<T>(len);
        const auto b = InputB<T>(len);
        for (const auto& op : Ops<T>()) {
            // The -99 filler makes elements that an operation leaves unwritten stand out in the
            // comparison.
            std::vector<T> out(a.size(), T(-99));
            ASSERT_EQ(op.run(a, b, out), Status::Ok) << op.name << " " << len;
            results.push_back(out);
            // Float inputs widen to double without loss when stored as JSON, and the library
            // prints doubles with enough digits to read them back exactly. The script thus starts
            // from the very same inputs, and the type field tells it which precision they came
            // from.
            cases.push_back({{"kind", "elementwise"},
                             {"op", op.name},
                             {"type", typeName},
                             {"a", a},
                             {"b", b},
                             {"v", kV},
                             {"w", kW}});
        }
    }
    const json expected = RunOracle(cases);
    // Both size checks have to come before the indexing below, or a short answer from the script
    // would be read past its end.
    ASSERT_EQ(expected.size(), results.size());
    for (std::size_t c = 0; c < results.size(); ++c) {
        const auto want = expected[c].get<std::vector<double>>();
        ASSERT_EQ(want.size(), results[c].size()) << cases[c]["op"];
        for (std::size_t i = 0; i < want.size(); ++i) {
            // The bound is absolute for references up to 1 in magnitude and relative above that.
            // With a tolerance of 2e-6, a reference of 0.01 allows an error of 2e-6, while one of
            // 200 allows 4e-4.
            EXPECT_NEAR(results[c][i], want[i], tolerance * std::max(1.0, std::abs(want[i])))
                << cases[c]["op"] << " length " << results[c].size() << " index " << i;
        }
    }
}

TEST(VectorArithmetic, FloatMatchesNumpy)
{
    // About 17 times the float machine epsilon of 1.19e-7.
    CheckAgainstNumpy<float>("f32", 2e-6);
}

TEST(VectorArithmetic, DoubleMatchesNumpy)
{
    // About 45 times the double machine epsilon of 2.2e-16.
    CheckAgainstNumpy<double>("f64", 1e-14);
}

TEST(VectorArithmetic, LengthZeroAndNullAreRefusedWithoutTouchingMemory)
{
    float data[2] = {1.0f, 2.0f};
    // The sevens are sentinels. Four of the refused calls below have out as their destination, so
    // checking it once after the last of them covers them all.
    float out[2] = {7.0f, 7.0f};
    EXPECT_EQ(V::Add(data, data, out, 0), Status::SizeError);
    EXPECT_EQ(V::Set(3.0f, out, 0), Status::SizeError);
    EXPECT_EQ(V::Copy(data, out, -1), Status::SizeError);
    float sum = 5.0f;
    EXPECT_EQ(V::Sum(data, 0, &sum), Status::SizeError);
    EXPECT_EQ(sum, 5.0f);
    // The element type is spelled out because T cannot be deduced from a bare nullptr.
    EXPECT_EQ(V::Add<float>(nullptr, data, out, 2), Status::NullPointerError);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    // The divisor comes first in this in-place form. A zero divisor has to be refused before the
    // first element is written, so data[0] is still 1.
    EXPECT_EQ(V::DivC(0.0f, data, 2), Status::DivByZeroError);
    EXPECT_EQ(data[0], 1.0f);
}

TEST(VectorArithmetic, FillsCopiesAndComplexProducts)
{
    std::vector<std::int32_t> ints(5, 9);
    ASSERT_EQ(V::Zero(ints.data(), 5), Status::Ok);
    EXPECT_EQ(ints, std::vector<std::int32_t>(5, 0));
    std::vector<double> overlap = {1, 2, 3, 4, 5};
    // Source and destination overlap by three elements. A plain forward copy would read values it
    // had just written and give {1, 1, 1, 1, 1}.
    ASSERT_EQ(V::Move(overlap.data(), overlap.data() + 1, 4), Status::Ok);
    EXPECT_EQ(overlap, (std::vector<double>{1, 1, 2, 3, 4}));
    const V::Complex32 a[2] = {{1, 2}, {3, -1}};
    V::Complex32 acc[2] = {{1, 1}, {0, 0}};
    // (1 + 2i) squared is -3 + 4i, which added to 1 + i gives -2 + 5i. (3 - i) squared is 8 - 6i,
    // added to zero.
    ASSERT_EQ(V::AddProduct(a, a, acc, 2), Status::Ok);
    EXPECT_FLOAT_EQ(acc[0].re, 1 + (1 - 4));
    EXPECT_FLOAT_EQ(acc[0].im, 1 + 4);
    EXPECT_FLOAT_EQ(acc[1].re, 9 - 1);
    EXPECT_FLOAT_EQ(acc[1].im, -6);
    float x[3] = {0.5f, -0.01f, 0.0f};
    // Magnitudes below 0.1 are raised to 0.1 with their sign kept, then inverted: 0.5 gives 2,
    // -0.01 becomes -0.1 and gives -10, and 0 counts as positive and gives 10. The limit keeps
    // zero from being inverted.
    ASSERT_EQ(V::ThresholdLTInv(x, 3, 0.1f), Status::Ok);
    EXPECT_FLOAT_EQ(x[0], 2.0f);
    EXPECT_FLOAT_EQ(x[1], -10.0f);
    EXPECT_FLOAT_EQ(x[2], 10.0f);
    std::int32_t big[2] = {std::numeric_limits<std::int32_t>::max() - 1, 5};
    // The sum in big[0] would pass the 32-bit maximum by 9, so it has to stick at the maximum
    // instead of wrapping. The last argument is the scale factor, and 0 leaves the sum unscaled.
    ASSERT_EQ(V::AddC(10, big, 2, 0), Status::Ok);
    EXPECT_EQ(big[0], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(big[1], 15);
    ASSERT_EQ(V::AddC(2, big + 1, 1, 1), Status::Ok); // (15 + 2) / 2 = 8.5, halves to even
    EXPECT_EQ(big[1], 8);
}

// Conversions at and beyond the integer limits, in every rounding mode, against numpy.
TEST(VectorConvert, RoundingAndSaturationMatchNumpy)
{
    // Kept as text because JSON has no way to write nan or inf as numbers. The script parses the
    // same strings, and they also label failures.
    const std::vector<std::string> values = {
        "-1e12",      "-2147483649", "-2147483648.5", "-32769",  "-32768.5", "-32767.5", "-2.5",
        "-1.5",       "-0.5",        "-0.49",         "0",       "0.5",      "1.5",      "2.5",
        "254.5",      "255.5",       "256",           "32766.5", "32767.49", "32767.5",  "2147483646.5",
        "2147483647", "1e12",        "nan",           "inf",     "-inf"};
    std::vector<double> doubles;
    std::vector<float> floats;
    for (const auto& s : values) {
        doubles.push_back(std::strtod(s.c_str(), nullptr));
        // Narrowing moves some values: 2147483647 becomes 2147483648 in float, so the float rows
        // go past the 32-bit limit where the double rows sit right on it.
        floats.push_back(static_cast<float>(doubles.back()));
    }
    const int n = static_cast<int>(values.size());
    struct Case {
        const char* from;
        const char* to;
        int sf;
        // The rounding mode is held twice, as the enum for the C++ call and as the word the script
        // understands, so the two have to agree.
        V::Rounding rounding;
        const char* mode;
    };
    // Three rounding modes with eight conversions each make 24 cases. Keeping them in a table lets
    // the final loop name the failing case by its index.
    std::vector<Case> table;
    // Building the pairs by value turns the literals into const char*, so all three have one type.
    // As arrays, "near" and "financial" would differ in type and the braced list would not
    // compile.
    for (const auto& [rounding, mode] :
         {std::pair{V::Rounding::Zero, "zero"}, std::pair{V::Rounding::Near, "near"},
          std::pair{V::Rounding::Financial, "financial"}}) {
        for (const char* to : {"u8", "s16", "s32"}) {
            table.push_back({"f32", to, 0, rounding, mode});
        }
        // A negative scale factor scales up: with -15 the input is multiplied by 32768, so 0.5
        // becomes 16384 and 1.5 runs into saturation.
        table.push_back({"f32", "s16", -15, rounding, mode});
        table.push_back({"f32", "s32", 3, rounding, mode});
        table.push_back({"f64", "s16", 0, rounding, mode});
        table.push_back({"f64", "s32", 0, rounding, mode});
        table.push_back({"f64", "s32", -31, rounding, mode});
    }
    json cases = json::array();
    // long long holds all three destination types without loss, so one container and one
    // comparison loop serve them all.
    std::vector<std::vector<long long>> got;
    for (const Case& c : table) {
        cases.push_back({{"kind", "convert"},
                         {"from", c.from},
                         {"to", c.to},
                         {"sf", c.sf},
                         {"rounding", c.mode},
                         {"values", values}});
        std::vector<long long> out;
        const std::string to = c.to;
        const bool isFloat = std::string(c.from) == "f32";
        // The table has no f64 row that goes to u8, so this branch reads the floats directly.
        // Adding such a row calls for the same choice on isFloat that the other branches make.
        if (to == "u8") {
            std::vector<std::uint8_t> r(n);
            ASSERT_EQ(V::Convert(floats.data(), r.data(), n, c.rounding, c.sf), Status::Ok);
            out.assign(r.begin(), r.end());
        } else if (to == "s16") {
            std::vector<std::int16_t> r(n);
            ASSERT_EQ(isFloat ? V::Convert(floats.data(), r.data(), n, c.rounding, c.sf)
                              : V::Convert(doubles.data(), r.data(), n, c.rounding, c.sf),
                      Status::Ok);
            out.assign(r.begin(), r.end());
        } else {
            std::vector<std::int32_t> r(n);
            ASSERT_EQ(isFloat ? V::Convert(floats.data(), r.data(), n, c.rounding, c.sf)
                              : V::Convert(doubles.data(), r.data(), n, c.rounding, c.sf),
                      Status::Ok);
            out.assign(r.begin(), r.end());
        }
        got.push_back(out);
    }
    const json expected = RunOracle(cases);
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t c = 0; c < got.size(); ++c) {
        const auto want = expected[c].get<std::vector<long long>>();
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(got[c][i], want[i]) << table[c].from << "->" << table[c].to << " sf " << table[c].sf
                                          << " " << table[c].mode << " value " << values[i];
        }
    }
}

TEST(VectorConvert, IntegerToFloatScales)
{
    // Scale factor 15 divides by 2^15, so the 16-bit range maps onto [-1, 1): -32768 gives -1 and
    // 32767 gives 32767/32768. Dividing by a power of two is exact and 32767 fits a float's 24-bit
    // significand, so strict equality is fair. The 32-bit case uses double for the same reason.
    const std::int16_t s16[3] = {-32768, 0, 32767};
    float f[3];
    ASSERT_EQ(V::Convert(s16, f, 3, 15), Status::Ok);
    EXPECT_EQ(f[0], -1.0f);
    EXPECT_EQ(f[2], 32767.0f / 32768.0f);
    const std::int32_t s32[2] = {std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()};
    double d[2];
    ASSERT_EQ(V::Convert(s32, d, 2, 31), Status::Ok);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[1], 2147483647.0 / 2147483648.0);
    ASSERT_EQ(V::Convert(s16, f, 3), Status::Ok);
    EXPECT_EQ(f[0], -32768.0f);
    // 99 is outside the accepted scale factors and has to be reported, not clamped.
    EXPECT_EQ(V::Convert(s16, f, 3, 99), Status::ScaleRangeError);
}

// Interleaves generated channels, checks each sample's position, then splits them again and
// compares with the start. With zero frames both calls still have to return Ok, even though the
// data pointers of empty vectors may be null.
template <typename T> void CheckInterleaveRoundTrip(int channels, int frames)
{
    std::vector<std::vector<T>> planar(channels, std::vector<T>(frames));
    std::vector<const T*> in;
    for (int c = 0; c < channels; ++c) {
        for (int f = 0; f < frames; ++f) {
            // Channels differ by 1000 at the same frame, so swapped channels are noticed. Values
            // start at 1 and so cannot equal the -1 guards, and the largest, 7000 + 2049 = 9049,
            // still fits 16 bits.
            planar[c][f] = static_cast<T>(1000 * c + f + 1);
        }
        in.push_back(planar[c].data());
    }
    // One extra element holds a guard. The cast comes before the multiplication so the size is
    // computed in size_t.
    std::vector<T> interleaved(static_cast<std::size_t>(channels) * frames + 1, T(-1));
    ASSERT_EQ(V::Interleave(in.data(), channels, frames, interleaved.data()), Status::Ok);
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            ASSERT_EQ(interleaved[static_cast<std::size_t>(f) * channels + c], planar[c][f]);
        }
    }
    EXPECT_EQ(interleaved.back(), T(-1)); // nothing beyond the frames
    // Each channel gets its own guard, so a write one frame too far shows up in the channel where
    // it happened.
    std::vector<std::vector<T>> back(channels, std::vector<T>(frames + 1, T(-1)));
    std::vector<T*> out;
    for (auto& channel : back) {
        out.push_back(channel.data());
    }
    ASSERT_EQ(V::Deinterleave(interleaved.data(), channels, frames, out.data()), Status::Ok);
    for (int c = 0; c < channels; ++c) {
        EXPECT_TRUE(std::equal(planar[c].begin(), planar[c].end(), back[c].begin()));
        EXPECT_EQ(back[c][frames], T(-1));
    }
}

TEST(VectorInterleave, RoundTripsForEveryLayout)
{
    // Seven channel counts, seven frame counts and five element types give 245 round trips. An
    // ASSERT in the helper ends just that one combination, and the loops go on.
    for (int channels : {1, 2, 3, 4, 5, 6, 8}) {
        for (int frames : {0, 1, 2, 3, 4, 5, 2049}) {
            CheckInterleaveRoundTrip<float>(channels, frames);
            CheckInterleaveRoundTrip<double>(channels, frames);
            CheckInterleaveRoundTrip<std::int16_t>(channels, frames);
            CheckInterleaveRoundTrip<std::int32_t>(channels, frames);
            CheckInterleaveRoundTrip<std::int64_t>(channels, frames);
        }
    }
}

TEST(VectorInterleave, LayoutMatchesNumpy)
{
    std::vector<std::vector<double>> planar = {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}, {10, 20, 30, 40, 50}};
    std::vector<const double*> in = {planar[0].data(), planar[1].data(), planar[2].data()};
    std::vector<double> out(15);
    ASSERT_EQ(V::Interleave(in.data(), 3, 5, out.data()), Status::Ok);
    // The round trip checks the layout by this file's own indexing; this confirms it
    // independently. The expected order starts 1, -1, 10, 2, -2, 20.
    const json expected = RunOracle(json::array({{{"kind", "interleave"}, {"channels", planar}}}));
    EXPECT_EQ(out, expected[0].get<std::vector<double>>());
    // Zero channels is an error, whereas zero frames is accepted in the round-trip test.
    EXPECT_EQ(V::Interleave<double>(in.data(), 0, 5, out.data()), Status::SizeError);
}

TEST(VectorMemory, AllocationsAreAlignedAndSized)
{
    for (std::size_t bytes : {1u, 3u, 64u, 65u, 4097u}) {
        void* block = V::Malloc(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % V::kAlignment, 0u);
        V::Free(block);
    }
    EXPECT_EQ(V::Malloc(0), nullptr);
    // A quarter of the size_t range times 8 bytes overflows. The multiplication has to be checked,
    // or it would wrap and yield a block far smaller than requested.
    EXPECT_EQ(V::MallocArray<double>(std::numeric_limits<std::size_t>::max() / 4), nullptr);
    V::Free(nullptr);
    std::vector<float, V::AlignedAllocator<float>> vector(1000, 1.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(vector.data()) % V::kAlignment, 0u);

    // Large tables start on a huge-page boundary and hold what they were given.
    std::vector<std::uint32_t, V::LargeTableAllocator<std::uint32_t>> table(3u << 20, 7u);
    // The table takes 12 MiB (3 * 2^20 elements of 4 bytes), and its start has to fall on a 2 MiB
    // boundary. Reading the first and last element shows that the whole range is usable.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % (2u << 20), 0u);
    EXPECT_EQ(table.front() + table.back(), 14u);
    EXPECT_EQ(V::MallocLargeTable(0), nullptr);
    // So close to the maximum, rounding the size up to a large alignment would overflow, so the
    // request has to fail with null.
    EXPECT_EQ(V::MallocLargeTable(std::numeric_limits<std::size_t>::max() - 10), nullptr);
    V::FreeLargeTable(nullptr);
}

} // namespace
