/*
 * Runs elementwise arithmetic, thresholds, complex-number conversions and reductions over plain
 * arrays, reporting the outcome as a Status. A call first hands its length and required pointers
 * to Check, directly or through the overload it forwards to, and returns a failing status before
 * it touches the data. Elementwise functions then make one pass over the arrays, many of them
 * generated in pairs (in place and out of place) by the macros. Sums, means, norms and dot
 * products share Reduce, which accumulates in double and narrows only the final result. The
 * functions keep no state between calls. The explicit instantiations at the end decide which
 * element types other translation units can link against.
 */
#include "platform/vector/Arithmetic.h"

#include "platform/vector/detail/Checks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace XqPlatform::Vector {

using detail::Check;

namespace {

// Eight independent partial sums so that the compiler can keep them in vector lanes.
template <typename T, typename F> double Reduce(const T* src, int len, F term)
{
    // Each lane takes every eighth element, and elements left over after the last full block go to
    // total. With len 19, two blocks cover indices 0 to 15 and the tail loop adds 16, 17 and 18. A
    // len below 8 uses the tail loop alone, and a len of 0 returns 0.
    double lanes[8] = {};
    int i = 0;
    for (; i + 8 <= len; i += 8) {
        for (int k = 0; k < 8; ++k) {
            // term receives the index as well as the value so that a caller can read a second
            // array at the same position, as DotProd does. Widening to double happens before term
            // runs, so squares and differences are computed in double too.
            lanes[k] += term(static_cast<double>(src[i + k]), i + k);
        }
    }
    double total = 0.0;
    for (; i < len; ++i) {
        total += term(static_cast<double>(src[i]), i);
    }
    // The grouping is part of the result: floating-point addition is not associative, so adding
    // the lanes in another order can change the last bits of every sum, mean and norm built on
    // this.
    return total + ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) +
           ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
}

// Complex product on operands taken by value, so a caller may store the result over either input.
// For example, (1 + 2i)(3 + 4i) gives re = 3 - 8 = -5 and im = 4 + 6 = 10.
template <typename T> Complex<T> CMul(Complex<T> a, Complex<T> b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// Lets one template body serve real and complex elements. It is tested with if constexpr, so the
// branch that does not fit T is discarded and never has to compile: float has no .re member, and
// Complex needs no arithmetic operators here.
template <typename T> struct IsComplex : std::false_type {
};
template <typename T> struct IsComplex<Complex<T>> : std::true_type {
};

} // namespace

template <typename T> Status Set(T value, T* dst, int len)
{
    if (const Status s = Check(len, dst); s != Status::Ok) {
        return s;
    }
    std::fill(dst, dst + len, value);
    return Status::Ok;
}

// Clears bytes rather than assigning elements. That gives numeric zero for the integer,
// floating-point and complex types instantiated below, but would not be right for a type whose
// zero is not all zero bits.
template <typename T> Status Zero(T* dst, int len)
{
    if (const Status s = Check(len, dst); s != Status::Ok) {
        return s;
    }
    // len must not be negative by this point, since the conversion to size_t would turn it into an
    // enormous byte count. Keep the Check ahead of this line.
    std::memset(static_cast<void*>(dst), 0, sizeof(T) * static_cast<std::size_t>(len));
    return Status::Ok;
}

// Uses memcpy, so src and dst must not overlap. Use Move when they might, for instance when
// shifting samples along within one buffer.
template <typename T> Status Copy(const T* src, T* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    std::memcpy(static_cast<void*>(dst), src, sizeof(T) * static_cast<std::size_t>(len));
    return Status::Ok;
}

template <typename T> Status Move(const T* src, T* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    // memmove behaves as if the source were first copied aside, so an overlap in either direction
    // is fine. Moving {1, 2, 3} up by one place in its own buffer still delivers 1, 2, 3.
    std::memmove(static_cast<void*>(dst), src, sizeof(T) * static_cast<std::size_t>(len));
    return Status::Ok;
}

// Generates the in-place and the out-of-place form of an operation with a constant. expr is pasted
// into both loops and may use x, the current element, and v, the constant. x is read before the
// store to the same index, so the second form also works when src and dst are the same array.
#define XQ_CONST_OP(Name, expr)                                                                              \
    template <typename T> Status Name(T v, T* srcDst, int len)                                               \
    {                                                                                                        \
        if (const Status s = Check(len, srcDst); s != Status::Ok) {                                          \
            return s;                                                                                        \
        }                                                                                                    \
        for (int i = 0; i < len; ++i) {                                                                      \
            const T x = srcDst[i];                                                                           \
            srcDst[i] = (expr);                                                                              \
        }                                                                                                    \
        return Status::Ok;                                                                                   \
    }                                                                                                        \
    template <typename T> Status Name(const T* src, T v, T* dst, int len)                                    \
    {                                                                                                        \
        if (const Status s = Check(len, src, dst); s != Status::Ok) {                                        \
            return s;                                                                                        \
        }                                                                                                    \
        for (int i = 0; i < len; ++i) {                                                                      \
            const T x = src[i];                                                                              \
            dst[i] = (expr);                                                                                 \
        }                                                                                                    \
        return Status::Ok;                                                                                   \
    }

// The two subtractions differ only in operand order: with v = 3 and an element of 10, SubC gives 7
// and SubCRev gives -7.
XQ_CONST_OP(AddC, x + v)
XQ_CONST_OP(SubC, x - v)
XQ_CONST_OP(SubCRev, v - x)
XQ_CONST_OP(MulC, x* v)
#undef XQ_CONST_OP

template <typename T> Status DivC(T v, T* srcDst, int len)
{
    if (const Status s = Check(len, srcDst); s != Status::Ok) {
        return s;
    }
    // Tested once before the loop, so on this error the array is left as it was. Negative zero
    // compares equal to zero and is refused as well.
    if (v == T(0)) {
        return Status::DivByZeroError;
    }
    for (int i = 0; i < len; ++i) {
        srcDst[i] = srcDst[i] / v;
    }
    return Status::Ok;
}

template <typename T> Status DivC(const T* src, T v, T* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    if (v == T(0)) {
        return Status::DivByZeroError;
    }
    for (int i = 0; i < len; ++i) {
        // Divides each element directly instead of multiplying by a reciprocal as Normalize does.
        // The two can differ in the last bit, so they are not interchangeable where exact results
        // matter.
        dst[i] = src[i] / v;
    }
    return Status::Ok;
}

// Integer form with a power-of-two scale: the result is (src + value) * 2^-scaleFactor. A positive
// factor shrinks the sum and a negative one enlarges it. With scaleFactor 1, 5 + 3 becomes 4; with
// scaleFactor -2 it becomes 32.
Status AddC(const std::int32_t* src, std::int32_t value, std::int32_t* dst, int len, int scaleFactor)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    if (scaleFactor < -31 || scaleFactor > 31) {
        return Status::ScaleRangeError;
    }
    const double scale = std::ldexp(1.0, -scaleFactor);
    for (int i = 0; i < len; ++i) {
        // Both operands are widened before the addition. The sum of two 32-bit integers can need
        // 33 bits, which would overflow int32 but is exact in a double, and scaling by a power of
        // two keeps it exact. The only step that can lose information is the conversion back on
        // the next line.
        const double sum = (static_cast<double>(src[i]) + static_cast<double>(value)) * scale;
        dst[i] = detail::SaturateNear<std::int32_t>(sum);
    }
    return Status::Ok;
}

Status AddC(std::int32_t value, std::int32_t* srcDst, int len, int scaleFactor)
{
    // Passing the same array as source and destination is fine because the loop reads element i
    // before it writes element i. The argument checks happen in the called overload.
    return AddC(srcDst, value, srcDst, len, scaleFactor);
}

// Generates both forms of a two-array operation. In each, a is the element from the first array
// and b the one from the second, which in the in-place form is srcDst. The two expressions are
// separate parameters, so a form can be changed without the other; a change to one usually belongs
// in both.
#define XQ_BINARY_OP(Name, inPlaceExpr, outExpr)                                                             \
    template <typename T> Status Name(const T* src, T* srcDst, int len)                                      \
    {                                                                                                        \
        if (const Status s = Check(len, src, srcDst); s != Status::Ok) {                                     \
            return s;                                                                                        \
        }                                                                                                    \
        for (int i = 0; i < len; ++i) {                                                                      \
            const T a = src[i];                                                                              \
            const T b = srcDst[i];                                                                           \
            srcDst[i] = (inPlaceExpr);                                                                       \
        }                                                                                                    \
        return Status::Ok;                                                                                   \
    }                                                                                                        \
    template <typename T> Status Name(const T* src1, const T* src2, T* dst, int len)                         \
    {                                                                                                        \
        if (const Status s = Check(len, src1, src2, dst); s != Status::Ok) {                                 \
            return s;                                                                                        \
        }                                                                                                    \
        for (int i = 0; i < len; ++i) {                                                                      \
            const T a = src1[i];                                                                             \
            const T b = src2[i];                                                                             \
            dst[i] = (outExpr);                                                                              \
        }                                                                                                    \
        return Status::Ok;                                                                                   \
    }

// Operand order matters for Sub and Div: the first array is subtracted or divides. With src1 = 2
// and src2 = 10, Sub gives 8 and Div gives 5. Unlike DivC, Div does not test for zeros, so a zero
// in the first array yields an infinity or NaN in that element and the status is still Ok.
XQ_BINARY_OP(Add, b + a, b + a)
XQ_BINARY_OP(Sub, b - a, b - a)
XQ_BINARY_OP(Div, b / a, b / a)
#undef XQ_BINARY_OP

template <typename T> Status Mul(const T* src, T* srcDst, int len)
{
    if (const Status s = Check(len, src, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        if constexpr (IsComplex<T>::value) {
            srcDst[i] = CMul(src[i], srcDst[i]);
        } else {
            srcDst[i] = src[i] * srcDst[i];
        }
    }
    return Status::Ok;
}

template <typename T> Status Mul(const T* src1, const T* src2, T* dst, int len)
{
    if (const Status s = Check(len, src1, src2, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        // The choice is made at compile time, so the loop carries no test per element. CMul copies
        // its operands, which lets dst be the same array as src1 or src2.
        if constexpr (IsComplex<T>::value) {
            dst[i] = CMul(src1[i], src2[i]);
        } else {
            dst[i] = src1[i] * src2[i];
        }
    }
    return Status::Ok;
}

// Multiply-accumulate: adds src1 * src2 to what srcDst already holds, so the caller has to clear
// or preset srcDst before the first of a series of calls. With 2, 3 and an existing 10, the
// element becomes 16.
template <typename T> Status AddProduct(const T* src1, const T* src2, T* srcDst, int len)
{
    if (const Status s = Check(len, src1, src2, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        if constexpr (IsComplex<T>::value) {
            // The whole product is formed before srcDst changes, so updating re cannot disturb the
            // value used for im.
            const T p = CMul(src1[i], src2[i]);
            srcDst[i].re += p.re;
            srcDst[i].im += p.im;
        } else {
            srcDst[i] += src1[i] * src2[i];
        }
    }
    return Status::Ok;
}

// Adds a scaled copy of src to srcDst, for example to mix a signal in with a gain. Existing
// contents are kept, so a value of 0 leaves finite data numerically unchanged.
template <typename T> Status AddProductC(const T* src, T value, T* srcDst, int len)
{
    if (const Status s = Check(len, src, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        srcDst[i] += src[i] * value;
    }
    return Status::Ok;
}

// Subtracts first, then divides: with subtrahend 2 and divisor 4, an element of 10 becomes (10 -
// 2) / 4 = 2. Passing a mean and a standard deviation standardises the data, but StdDev returns 0
// for a single element, which is refused here as a divisor.
template <typename T> Status Normalize(const T* src, T* dst, int len, T subtrahend, T divisor)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    if (divisor == T(0)) {
        return Status::DivByZeroError;
    }
    // One division up front replaces a division per element. The reciprocal is itself rounded, so
    // a result can differ in the last bit from a true division.
    const T reciprocal = T(1) / divisor;
    for (int i = 0; i < len; ++i) {
        dst[i] = (src[i] - subtrahend) * reciprocal;
    }
    return Status::Ok;
}

// Raises elements below level to level: with level 0, {-2, 0.5} becomes {0, 0.5}. A NaN compares
// false and so passes through unchanged; ThresholdGT treats it the same way.
template <typename T> Status ThresholdLT(T* srcDst, int len, T level)
{
    if (const Status s = Check(len, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        srcDst[i] = srcDst[i] < level ? level : srcDst[i];
    }
    return Status::Ok;
}

template <typename T> Status ThresholdGT(T* srcDst, int len, T level)
{
    if (const Status s = Check(len, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        srcDst[i] = srcDst[i] > level ? level : srcDst[i];
    }
    return Status::Ok;
}

// Replaces values outside the range by chosen values, which need not equal the levels. With levels
// 0 and 1 and values -5 and 5, the input {-0.2, 0.5, 1, 1.5} becomes {-5, 0.5, 1, 5}. Elements
// equal to a level are kept.
template <typename T>
Status ThresholdLTValGTVal(T* srcDst, int len, T lowLevel, T lowValue, T highLevel, T highValue)
{
    if (const Status s = Check(len, srcDst); s != Status::Ok) {
        return s;
    }
    // With crossed levels an element could be both too low and too high, and the result would
    // depend on which test came first. Equal levels are accepted.
    if (lowLevel > highLevel) {
        return Status::BadArgumentError;
    }
    for (int i = 0; i < len; ++i) {
        const T x = srcDst[i];
        srcDst[i] = x < lowLevel ? lowValue : (x > highLevel ? highValue : x);
    }
    return Status::Ok;
}

// Replaces each element by its reciprocal after raising its magnitude to at least level, which
// limits the result's magnitude to about 1 / level when level is positive. Level 0 raises nothing,
// and a negative level is refused. R is separate from T because the level of a complex array is a
// real number.
template <typename T, typename R> Status ThresholdLTInv(T* srcDst, int len, R level)
{
    if (const Status s = Check(len, srcDst); s != Status::Ok) {
        return s;
    }
    if (level < R(0)) {
        return Status::BadArgumentError;
    }
    for (int i = 0; i < len; ++i) {
        if constexpr (IsComplex<T>::value) {
            T z = srcDst[i];
            const R m = std::sqrt(z.re * z.re + z.im * z.im);
            if (m < level) {
                // Scaling both parts by level / m lengthens z without turning it. Zero has no
                // direction and would divide by m = 0, so it becomes the positive real number
                // level instead.
                z = m == R(0) ? T{level, R(0)} : T{z.re * (level / m), z.im * (level / m)};
            }
            // Uses 1/z = conj(z) / |z|^2, with the squared magnitude taken again because z may
            // have just been rescaled. For 0.3 + 0.4i and level 1, m is 0.5, z becomes 0.6 + 0.8i,
            // m2 is 1 and the result is 0.6 - 0.8i.
            const R m2 = z.re * z.re + z.im * z.im;
            srcDst[i] = T{z.re / m2, -z.im / m2};
        } else {
            const T x = srcDst[i];
            // copysign keeps the sign of a small element, so with level 0.5 an input of -0.1
            // becomes -0.5 and its reciprocal -2. The sign of a zero counts too: +0 gives 2 and -0
            // gives -2.
            const T a = std::abs(x) < level ? std::copysign(level, x) : x;
            srcDst[i] = T(1) / a;
        }
    }
    return Status::Ok;
}

// Generates both forms of a one-argument function. The in-place form only forwards; the cast to
// const T* makes the call match the three-argument overload, which does the checking and the loop.
#define XQ_FUNCTION_OP(Name, expr)                                                                           \
    template <typename T> Status Name(T* srcDst, int len)                                                    \
    {                                                                                                        \
        return Name(static_cast<const T*>(srcDst), srcDst, len);                                             \
    }                                                                                                        \
    template <typename T> Status Name(const T* src, T* dst, int len)                                         \
    {                                                                                                        \
        if (const Status s = Check(len, src, dst); s != Status::Ok) {                                        \
            return s;                                                                                        \
        }                                                                                                    \
        for (int i = 0; i < len; ++i) {                                                                      \
            const T x = src[i];                                                                              \
            dst[i] = (expr);                                                                                 \
        }                                                                                                    \
        return Status::Ok;                                                                                   \
    }

// Arguments outside a function's domain are not reported: Ln of 0 gives minus infinity, and Ln or
// Sqrt of a negative number gives NaN, with status Ok. Apply ThresholdLT with a small positive
// level beforehand if the result must stay finite.
XQ_FUNCTION_OP(Ln, std::log(x))
XQ_FUNCTION_OP(Exp, std::exp(x))
XQ_FUNCTION_OP(Abs, std::abs(x))
XQ_FUNCTION_OP(Sqrt, std::sqrt(x))
#undef XQ_FUNCTION_OP

template <typename T> Status Flip(T* srcDst, int len)
{
    if (const Status s = Check(len, srcDst); s != Status::Ok) {
        return s;
    }
    std::reverse(srcDst, srcDst + len);
    return Status::Ok;
}

template <typename T> Status Flip(const T* src, T* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    // The forward loop below would overwrite elements it still has to read if both pointers were
    // the same: {1, 2, 3} would end as {3, 2, 3}. The in-place overload swaps pairs instead. Only
    // identical pointers are caught, so partly overlapping arrays must not be passed.
    if (src == dst) {
        return Flip(dst, len);
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = src[len - 1 - i];
    }
    return Status::Ok;
}

// Keeps the larger of each pair in srcDst, so repeated calls build up a running peak over several
// arrays. When either element is NaN the comparison is false and the srcDst element stays;
// MinEvery behaves alike.
template <typename T> Status MaxEvery(const T* src, T* srcDst, int len)
{
    if (const Status s = Check(len, src, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        srcDst[i] = src[i] > srcDst[i] ? src[i] : srcDst[i];
    }
    return Status::Ok;
}

template <typename T> Status MinEvery(const T* src, T* srcDst, int len)
{
    if (const Status s = Check(len, src, srcDst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        srcDst[i] = src[i] < srcDst[i] ? src[i] : srcDst[i];
    }
    return Status::Ok;
}

// Accumulates in double even for float input, which preserves small terms next to large ones. The
// floats 1e8, 1 and -1e8 add up to 1 here, whereas a float accumulator would lose the 1.
template <typename T> Status Sum(const T* src, int len, T* sum)
{
    if (const Status s = Check(len, src, sum); s != Status::Ok) {
        return s;
    }
    *sum = static_cast<T>(Reduce(src, len, [](double x, int) { return x; }));
    return Status::Ok;
}

template <typename T> Status Mean(const T* src, int len, T* mean)
{
    if (const Status s = Check(len, src, mean); s != Status::Ok) {
        return s;
    }
    *mean = static_cast<T>(Reduce(src, len, [](double x, int) { return x; }) / len);
    return Status::Ok;
}

// Sample standard deviation in two passes: the first finds the mean, the second sums squared
// distances from it and divides by len - 1. For {1, 2, 3, 4} the mean is 2.5, the squares add up
// to 5, and the result is sqrt(5 / 3), about 1.29.
template <typename T> Status StdDev(const T* src, int len, T* stdDev)
{
    if (const Status s = Check(len, src, stdDev); s != Status::Ok) {
        return s;
    }
    // A single element would make the divisor len - 1 zero, giving 0 / 0, so its deviation is
    // defined as 0.
    if (len == 1) {
        *stdDev = T(0);
        return Status::Ok;
    }
    // The mean stays in double for the second pass. Rounding it to T first would shift every
    // difference and inflate the sum of squares.
    const double mean = Reduce(src, len, [](double x, int) { return x; }) / len;
    const double squares = Reduce(src, len, [mean](double x, int) { return (x - mean) * (x - mean); });
    *stdDev = static_cast<T>(std::sqrt(squares / (len - 1)));
    return Status::Ok;
}

// index is required but value is optional, which is why only index is passed to Check and value is
// tested for null before the store.
template <typename T> Status MaxIndx(const T* src, int len, T* value, int* index)
{
    if (const Status s = Check(len, src, index); s != Status::Ok) {
        return s;
    }
    int best = 0;
    for (int i = 1; i < len; ++i) {
        // The strict comparison keeps the first of equal maxima: {3, 7, 7} gives index 1. A NaN
        // after the first element is never chosen, but one at position 0 stays the best because
        // nothing compares greater than it. MinIndx follows the same rules with the comparison
        // reversed.
        if (src[i] > src[best]) {
            best = i;
        }
    }
    *index = best;
    if (value != nullptr) {
        *value = src[best];
    }
    return Status::Ok;
}

template <typename T> Status MinIndx(const T* src, int len, T* value, int* index)
{
    if (const Status s = Check(len, src, index); s != Status::Ok) {
        return s;
    }
    int best = 0;
    for (int i = 1; i < len; ++i) {
        if (src[i] < src[best]) {
            best = i;
        }
    }
    *index = best;
    if (value != nullptr) {
        *value = src[best];
    }
    return Status::Ok;
}

template <typename T> Status Max(const T* src, int len, T* max)
{
    if (const Status s = Check(len, src, max); s != Status::Ok) {
        return s;
    }
    // Starting from the first element rather than 0 gives the right answer for all-negative data,
    // but it requires at least one element.
    T best = src[0];
    for (int i = 1; i < len; ++i) {
        best = src[i] > best ? src[i] : best;
    }
    *max = best;
    return Status::Ok;
}

template <typename T> Status Min(const T* src, int len, T* min)
{
    if (const Status s = Check(len, src, min); s != Status::Ok) {
        return s;
    }
    T best = src[0];
    for (int i = 1; i < len; ++i) {
        best = src[i] < best ? src[i] : best;
    }
    *min = best;
    return Status::Ok;
}

// Makes two passes, one through Min and one through Max. Both output pointers are checked first,
// and the statuses of the inner calls are dropped because they check the same arguments again.
template <typename T> Status MinMax(const T* src, int len, T* min, T* max)
{
    if (const Status s = Check(len, src, min, max); s != Status::Ok) {
        return s;
    }
    Min(src, len, min);
    Max(src, len, max);
    return Status::Ok;
}

template <typename T> Status NormInf(const T* src, int len, T* norm)
{
    if (const Status s = Check(len, src, norm); s != Status::Ok) {
        return s;
    }
    // Zero is a valid start because absolute values are never below it. A NaN element fails the
    // comparison and is skipped, unlike in NormL1 and NormL2, where it carries into the sum.
    T best = T(0);
    for (int i = 0; i < len; ++i) {
        const T a = std::abs(src[i]);
        best = a > best ? a : best;
    }
    *norm = best;
    return Status::Ok;
}

template <typename T> Status NormL1(const T* src, int len, T* norm)
{
    if (const Status s = Check(len, src, norm); s != Status::Ok) {
        return s;
    }
    *norm = static_cast<T>(Reduce(src, len, [](double x, int) { return std::abs(x); }));
    return Status::Ok;
}

// Squares are formed and added in double, so large float input does not overflow on the way: 1e30
// squared is 1e60, beyond float but well within double. Double input has no such headroom. For {3,
// 4} the result is sqrt(25) = 5.
template <typename T> Status NormL2(const T* src, int len, T* norm)
{
    if (const Status s = Check(len, src, norm); s != Status::Ok) {
        return s;
    }
    *norm = static_cast<T>(std::sqrt(Reduce(src, len, [](double x, int) { return x * x; })));
    return Status::Ok;
}

// Reduce walks src1 and the lambda fetches the partner from src2 by index, so both arrays need len
// elements. Products are taken in double, and the total is narrowed to T once at the end.
template <typename T> Status DotProd(const T* src1, const T* src2, int len, T* product)
{
    if (const Status s = Check(len, src1, src2, product); s != Status::Ok) {
        return s;
    }
    *product = static_cast<T>(Reduce(src1, len, [src2](double x, int i) { return x * src2[i]; }));
    return Status::Ok;
}

// Unlike NormL2 this works in T throughout, so the sum of squares, and not just the magnitude, has
// to fit T's range. The overload below does the same for parts held in two separate arrays.
template <typename T> Status Magnitude(const Complex<T>* src, T* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = std::sqrt(src[i].im * src[i].im + src[i].re * src[i].re);
    }
    return Status::Ok;
}

template <typename T> Status Magnitude(const T* re, const T* im, T* dst, int len)
{
    if (const Status s = Check(len, re, im, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = std::sqrt(im[i] * im[i] + re[i] * re[i]);
    }
    return Status::Ok;
}

// Squared magnitude, which saves the square root when only power or a comparison is needed: 3 + 4i
// gives 25, where Magnitude gives 5.
template <typename T> Status PowerSpectrum(const Complex<T>* src, T* dst, int len)
{
    if (const Status s = Check(len, src, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = src[i].re * src[i].re + src[i].im * src[i].im;
    }
    return Status::Ok;
}

template <typename T> Status Real(const Complex<T>* src, T* dstRe, int len)
{
    if (const Status s = Check(len, src, dstRe); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dstRe[i] = src[i].re;
    }
    return Status::Ok;
}

template <typename T> Status Imag(const Complex<T>* src, T* dstIm, int len)
{
    if (const Status s = Check(len, src, dstIm); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dstIm[i] = src[i].im;
    }
    return Status::Ok;
}

template <typename T> Status RealToCplx(const T* re, const T* im, Complex<T>* dst, int len)
{
    // im is left out of the check on purpose: null is allowed and means that every imaginary part
    // is zero.
    if (const Status s = Check(len, re, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = Complex<T>{re[i], im != nullptr ? im[i] : T(0)};
    }
    return Status::Ok;
}

// Phase is in radians from -pi to pi, as atan2 returns it, so it is wrapped and can jump by 2 pi
// between neighbouring elements. For 0 + 2i the magnitude is 2 and the phase pi / 2.
template <typename T> Status CartToPolar(const Complex<T>* src, T* magnitude, T* phase, int len)
{
    if (const Status s = Check(len, src, magnitude, phase); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        const Complex<T> z = src[i];
        magnitude[i] = std::sqrt(z.re * z.re + z.im * z.im);
        phase[i] = std::atan2(z.im, z.re);
    }
    return Status::Ok;
}

// Inverse of CartToPolar up to rounding. Phase is in radians and need not be wrapped, since sine
// and cosine are periodic. A negative magnitude is accepted and points the result the opposite
// way.
template <typename T> Status PolarToCart(const T* magnitude, const T* phase, Complex<T>* dst, int len)
{
    if (const Status s = Check(len, magnitude, phase, dst); s != Status::Ok) {
        return s;
    }
    for (int i = 0; i < len; ++i) {
        dst[i] = Complex<T>{magnitude[i] * std::cos(phase[i]), magnitude[i] * std::sin(phase[i])};
    }
    return Status::Ok;
}

// Instantiations.
#define XQ_FILLS(T)                                                                                          \
    template Status Set<T>(T, T*, int);                                                                      \
    template Status Zero<T>(T*, int);                                                                        \
    template Status Copy<T>(const T*, T*, int);                                                              \
    template Status Move<T>(const T*, T*, int);
// The template bodies live in this source file, so a type missing from these lists compiles for a
// caller that sees only a declaration but fails at link time. The four fill and copy functions
// cover integers, floating point and complex. The arithmetic in XQ_REAL is instantiated for float
// and double, with complex element versions only of Mul, AddProduct and ThresholdLTInv. A new
// function template needs its own line in the matching macro, one for each overload.
XQ_FILLS(std::uint8_t)
XQ_FILLS(std::int16_t)
XQ_FILLS(std::int32_t)
XQ_FILLS(std::uint32_t)
XQ_FILLS(float)
XQ_FILLS(double)
XQ_FILLS(Complex32)
XQ_FILLS(Complex64)
#undef XQ_FILLS

#define XQ_REAL(T)                                                                                           \
    template Status AddC<T>(T, T*, int);                                                                     \
    template Status AddC<T>(const T*, T, T*, int);                                                           \
    template Status SubC<T>(T, T*, int);                                                                     \
    template Status SubC<T>(const T*, T, T*, int);                                                           \
    template Status SubCRev<T>(T, T*, int);                                                                  \
    template Status SubCRev<T>(const T*, T, T*, int);                                                        \
    template Status MulC<T>(T, T*, int);                                                                     \
    template Status MulC<T>(const T*, T, T*, int);                                                           \
    template Status DivC<T>(T, T*, int);                                                                     \
    template Status DivC<T>(const T*, T, T*, int);                                                           \
    template Status Add<T>(const T*, T*, int);                                                               \
    template Status Add<T>(const T*, const T*, T*, int);                                                     \
    template Status Sub<T>(const T*, T*, int);                                                               \
    template Status Sub<T>(const T*, const T*, T*, int);                                                     \
    template Status Mul<T>(const T*, T*, int);                                                               \
    template Status Mul<T>(const T*, const T*, T*, int);                                                     \
    template Status Div<T>(const T*, T*, int);                                                               \
    template Status Div<T>(const T*, const T*, T*, int);                                                     \
    template Status AddProduct<T>(const T*, const T*, T*, int);                                              \
    template Status AddProductC<T>(const T*, T, T*, int);                                                    \
    template Status Normalize<T>(const T*, T*, int, T, T);                                                   \
    template Status ThresholdLT<T>(T*, int, T);                                                              \
    template Status ThresholdGT<T>(T*, int, T);                                                              \
    template Status ThresholdLTValGTVal<T>(T*, int, T, T, T, T);                                             \
    template Status ThresholdLTInv<T, T>(T*, int, T);                                                        \
    template Status ThresholdLTInv<Complex<T>, T>(Complex<T>*, int, T);                                      \
    template Status Ln<T>(T*, int);                                                                          \
    template Status Ln<T>(const T*, T*, int);                                                                \
    template Status Exp<T>(T*, int);                                                                         \
    template Status Exp<T>(const T*, T*, int);                                                               \
    template Status Abs<T>(T*, int);                                                                         \
    template Status Abs<T>(const T*, T*, int);                                                               \
    template Status Sqrt<T>(T*, int);                                                                        \
    template Status Sqrt<T>(const T*, T*, int);                                                              \
    template Status Flip<T>(T*, int);                                                                        \
    template Status Flip<T>(const T*, T*, int);                                                              \
    template Status MaxEvery<T>(const T*, T*, int);                                                          \
    template Status MinEvery<T>(const T*, T*, int);                                                          \
    template Status Sum<T>(const T*, int, T*);                                                               \
    template Status Mean<T>(const T*, int, T*);                                                              \
    template Status StdDev<T>(const T*, int, T*);                                                            \
    template Status Max<T>(const T*, int, T*);                                                               \
    template Status Min<T>(const T*, int, T*);                                                               \
    template Status MinMax<T>(const T*, int, T*, T*);                                                        \
    template Status MaxIndx<T>(const T*, int, T*, int*);                                                     \
    template Status MinIndx<T>(const T*, int, T*, int*);                                                     \
    template Status NormInf<T>(const T*, int, T*);                                                           \
    template Status NormL1<T>(const T*, int, T*);                                                            \
    template Status NormL2<T>(const T*, int, T*);                                                            \
    template Status DotProd<T>(const T*, const T*, int, T*);                                                 \
    template Status Mul<Complex<T>>(const Complex<T>*, Complex<T>*, int);                                    \
    template Status Mul<Complex<T>>(const Complex<T>*, const Complex<T>*, Complex<T>*, int);                 \
    template Status AddProduct<Complex<T>>(const Complex<T>*, const Complex<T>*, Complex<T>*, int);          \
    template Status Magnitude<T>(const Complex<T>*, T*, int);                                                \
    template Status Magnitude<T>(const T*, const T*, T*, int);                                               \
    template Status PowerSpectrum<T>(const Complex<T>*, T*, int);                                            \
    template Status Real<T>(const Complex<T>*, T*, int);                                                     \
    template Status Imag<T>(const Complex<T>*, T*, int);                                                     \
    template Status RealToCplx<T>(const T*, const T*, Complex<T>*, int);                                     \
    template Status CartToPolar<T>(const Complex<T>*, T*, T*, int);                                          \
    template Status PolarToCart<T>(const T*, const T*, Complex<T>*, int);
XQ_REAL(float)
XQ_REAL(double)
#undef XQ_REAL

} // namespace XqPlatform::Vector
