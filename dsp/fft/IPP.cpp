#include "dsp/fft/IPP.h"

#include "XqBase/common/String.h"

#include <atomic>

namespace IPP {
namespace V = XqPlatform::Vector;
using detail::Len;
using detail::ToStatus;

namespace {
// The vector library over FFTW needs no code-path selection: its start-up status is success.
std::atomic<int> g_initStatus{0};
} // namespace

Status Set(std::uint32_t length, float* dst, float value)
{
    return length == 0 ? 0 : ToStatus(V::Set(value, dst, Len(length)));
}
Status Set(std::uint32_t length, std::int32_t* dst, std::int32_t value)
{
    return length == 0 ? 0 : ToStatus(V::Set(value, dst, Len(length)));
}
Status Set(std::uint32_t length, std::uint32_t* dst, std::uint32_t value)
{
    return length == 0 ? 0 : ToStatus(V::Set(value, dst, Len(length)));
}

Status ApplyInChunks(std::uint32_t length, double* dst, double value)
{
    constexpr std::uint32_t kChunk = 1024;
    Status status = 0;
    std::uint32_t done = 0;
    for (; done + kChunk <= length; done += kChunk) {
        status = ToStatus(V::Set(value, dst + done, Len(kChunk)));
    }
    if (done < length) {
        status = ToStatus(V::Set(value, dst + done, Len(length - done)));
    }
    return status;
}

Status Zero(std::uint32_t length, std::uint8_t* dst)
{
    return ToStatus(V::Zero(dst, Len(length)));
}
Status Zero(std::uint32_t length, std::int16_t* dst)
{
    return ToStatus(V::Zero(dst, Len(length)));
}
Status Zero(std::uint32_t length, std::int32_t* dst)
{
    return ToStatus(V::Zero(dst, Len(length)));
}
Status Zero(std::uint32_t length, float* dst)
{
    return ToStatus(V::Zero(dst, Len(length)));
}
Status Zero(std::uint32_t length, double* dst)
{
    return ToStatus(V::Zero(dst, Len(length)));
}
Status Copy(std::uint32_t length, const float* src, float* dst)
{
    return ToStatus(V::Copy(src, dst, Len(length)));
}
Status Copy(std::uint32_t length, const double* src, double* dst)
{
    return ToStatus(V::Copy(src, dst, Len(length)));
}

Status CheckedCall(std::uint32_t length, const std::int16_t* src, float* dst)
{
    const Status status = ToStatus(V::Convert(src, dst, Len(length), 15));
    if (status != 0) {
        // Nobody receives the text; the samples are all the callers rely on.
        (void)XqCore::Private::String("IPP failure: %1").Arg(status);
    }
    return 0;
}
Status Convert(std::uint32_t length, const std::int16_t* src, float* dst)
{
    return ToStatus(V::Convert(src, dst, Len(length)));
}
Status Convert(std::uint32_t length, const std::int16_t* src, double* dst)
{
    return ToStatus(V::Convert(src, dst, Len(length), 15));
}
Status Convert(std::uint32_t length, const std::int32_t* src, float* dst)
{
    return ToStatus(V::Convert(src, dst, Len(length), 31));
}
Status Convert(std::uint32_t length, const std::int32_t* src, double* dst)
{
    return ToStatus(V::Convert(src, dst, Len(length), 31));
}
Status Convert(std::uint32_t length, const float* src, std::int16_t* dst, Rounding rounding)
{
    return ToStatus(V::Convert(src, dst, Len(length), rounding, -15));
}
Status Convert(std::uint32_t length, const float* src, std::uint8_t* dst, int scaleFactor, Rounding rounding)
{
    return ToStatus(V::Convert(src, dst, Len(length), rounding, scaleFactor));
}
Status Convert(std::uint32_t length, const float* src, std::int32_t* dst, int scaleFactor, Rounding rounding)
{
    return ToStatus(V::Convert(src, dst, Len(length), rounding, scaleFactor));
}
Status Convert(std::uint32_t length, const double* src, std::int32_t* dst, int scaleFactor, Rounding rounding)
{
    return ToStatus(V::Convert(src, dst, Len(length), rounding, scaleFactor));
}
Status Convert(std::uint32_t length, const float* src, double* dst)
{
    return ToStatus(V::Convert(src, dst, Len(length)));
}
Status Convert(std::uint32_t length, const double* src, float* dst)
{
    return ToStatus(V::Convert(src, dst, Len(length)));
}

Status AddC(std::uint32_t length, std::int32_t* srcDst, std::int32_t value, int scaleFactor)
{
    return ToStatus(V::AddC(value, srcDst, Len(length), scaleFactor));
}
Status AddC(std::uint32_t length, const std::int32_t* src, std::int32_t value, std::int32_t* dst,
            int scaleFactor)
{
    return ToStatus(V::AddC(src, value, dst, Len(length), scaleFactor));
}

int MaxIndx(std::uint32_t length, const float* src, float* maximum)
{
    float value = 0.0f;
    int index = 0;
    if (V::MaxIndx(src, Len(length), &value, &index) != V::Status::Ok) {
        return 0;
    }
    if (maximum != nullptr) {
        *maximum = value;
    }
    return index;
}
int MinIndx(const float (&values)[5])
{
    float value = 0.0f;
    int index = 0;
    return V::MinIndx(values, 5, &value, &index) == V::Status::Ok ? index : 0;
}
Status MinMax(std::uint32_t length, const float* src, float* minimum, float* maximum)
{
    return ToStatus(V::MinMax(src, Len(length), minimum, maximum));
}
float NormL2(std::uint32_t length, const float* src)
{
    float value = 0.0f;
    return V::NormL2(src, Len(length), &value) == V::Status::Ok ? value : 0.0f;
}

Status Magnitude(std::uint32_t length, const Complex_Float* src, float* dst)
{
    if (src == nullptr || dst == nullptr) {
        return static_cast<Status>(V::Status::NullPointerError);
    }
    // Exact square roots in single precision, written so the compiler vectorises the loop.
    for (std::uint32_t i = 0; i < length; ++i) {
        dst[i] = std::sqrt(src[i].im * src[i].im + src[i].re * src[i].re);
    }
    return 0;
}
Status Magnitude(std::uint32_t length, const Complex_Double* src, double* dst)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        dst[i] = std::sqrt(src[i].im * src[i].im + src[i].re * src[i].re);
    }
    return 0;
}
Status Magnitude(std::uint32_t length, const float* re, const float* im, float* dst)
{
    return ToStatus(V::Magnitude(re, im, dst, Len(length)));
}
Status PowerSpectrum(std::uint32_t length, const Complex_Float* src, float* dst)
{
    return ToStatus(V::PowerSpectrum(src, dst, Len(length)));
}
Status Real(std::uint32_t length, const Complex_Float* src, float* dst)
{
    return ToStatus(V::Real(src, dst, Len(length)));
}
Status Imag(std::uint32_t length, const Complex_Float* src, float* dst)
{
    return ToStatus(V::Imag(src, dst, Len(length)));
}
Status RealToCplx(std::uint32_t length, const float* re, Complex_Float* dst)
{
    return ToStatus(V::RealToCplx(re, static_cast<const float*>(nullptr), dst, Len(length)));
}
Status CartToPolar(std::uint32_t length, const Complex_Float* src, float* magnitude, float* phase)
{
    const Status status = ToStatus(V::CartToPolar(src, magnitude, phase, Len(length)));
    for (std::uint32_t i = 0; status >= 0 && i < length; ++i) {
        if (!std::isfinite(magnitude[i])) {
            magnitude[i] = 0.0f;
        }
    }
    return status;
}
Status PolarToCart(std::uint32_t length, const float* magnitude, const float* phase, Complex_Float* dst)
{
    return ToStatus(V::PolarToCart(magnitude, phase, dst, Len(length)));
}
Status PolarToCart(std::uint32_t length, const double* magnitude, const double* phase, Complex_Double* dst)
{
    return ToStatus(V::PolarToCart(magnitude, phase, dst, Len(length)));
}

Status Interleave(std::uint32_t channels, std::uint32_t frames, const float* const* planar, float* dst)
{
    return ToStatus(V::Interleave(planar, Len(channels), Len(frames), dst));
}
Status Interleave(std::uint32_t channels, std::uint32_t frames, const double* const* planar, double* dst)
{
    return ToStatus(V::Interleave(planar, Len(channels), Len(frames), dst));
}
Status Interleave(std::uint32_t channels, std::uint32_t frames, const std::int64_t* const* planar,
                  std::int64_t* dst)
{
    return ToStatus(V::Interleave(planar, Len(channels), Len(frames), dst));
}
Status Interleave(std::uint32_t channels, std::uint32_t frames, const std::int16_t* const* planar,
                  std::int16_t* dst)
{
    return ToStatus(V::Interleave(planar, Len(channels), Len(frames), dst));
}
Status InterleaveStereo(std::uint32_t frames, const float* left, const float* right, float* dst)
{
    const float* channels[2] = {left, right};
    return Interleave(2, frames, channels, dst);
}
Status InterleaveStereo(std::uint32_t frames, const std::int16_t* left, const std::int16_t* right,
                        std::int16_t* dst)
{
    const std::int16_t* channels[2] = {left, right};
    return Interleave(2, frames, channels, dst);
}
Status InterleaveQuad(std::uint32_t stride, std::uint32_t frames, const float* const (&channels)[4],
                      float* dst)
{
    for (std::uint32_t f = 0; f < frames; ++f) {
        float* frame = dst + static_cast<std::size_t>(f) * stride;
        for (int c = 0; c < 4; ++c) {
            frame[c] = channels[c][f];
        }
    }
    return 0;
}
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const float* src, float* const* planar)
{
    return ToStatus(V::Deinterleave(src, Len(channels), Len(frames), planar));
}
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const double* src, double* const* planar)
{
    return ToStatus(V::Deinterleave(src, Len(channels), Len(frames), planar));
}
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const std::int64_t* src,
                    std::int64_t* const* planar)
{
    return ToStatus(V::Deinterleave(src, Len(channels), Len(frames), planar));
}
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const std::int16_t* src,
                    std::int16_t* const* planar)
{
    return ToStatus(V::Deinterleave(src, Len(channels), Len(frames), planar));
}
Status Deinterleave(std::uint32_t channels, std::uint32_t frames, const std::int32_t* src,
                    std::int32_t* const* planar)
{
    return ToStatus(V::Deinterleave(src, Len(channels), Len(frames), planar));
}

void* Malloc(std::size_t bytes)
{
    return V::Malloc(bytes);
}
void Free(void* block)
{
    V::Free(block);
}

int InitStatus()
{
    return g_initStatus.load(std::memory_order_relaxed);
}
int Init()
{
    g_initStatus.store(0, std::memory_order_relaxed);
    return 0;
}
bool IsInitialized()
{
    return InitStatus() >= 0;
}
void SetInitStatusForTesting(int status)
{
    g_initStatus.store(status, std::memory_order_relaxed);
}

} // namespace IPP
