#include "standalone/SystemAudioPacketPath.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace Plumbline {

using XqPlatform::AudioCapture::Channel;

namespace {

constexpr std::uint32_t kAlignment = 16;

// Channel strides in whole alignment units: the converter then sees both channels alike (its
// vector paths depend on alignment, and a mono stream must come out as two equal channels).
std::uint32_t AlignedFrames(std::uint32_t frames)
{
    constexpr std::uint32_t unit = kAlignment / sizeof(float);
    return (frames + unit - 1) / unit * unit;
}

float* AlignedFloats(void* block)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<float*>((address + kAlignment - 1) & ~std::uintptr_t{kAlignment - 1});
}

// The two channels of stereo frames, `first` (0 or 1) of each frame to `a` and the other to `b`,
// four frames a step.
void SplitStereo(const float* interleaved, std::uint32_t first, float* a, float* b, std::uint32_t frames)
{
    typedef float F4 __attribute__((vector_size(16)));
    std::uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        F4 u, v;
        // The server's fragment carries no alignment promise beyond its bytes.
        std::memcpy(&u, interleaved + 2 * i, sizeof(u));
        std::memcpy(&v, interleaved + 2 * i + 4, sizeof(v));
        const F4 even = __builtin_shufflevector(u, v, 0, 2, 4, 6);
        const F4 odd = __builtin_shufflevector(u, v, 1, 3, 5, 7);
        const F4 x = first == 0 ? even : odd;
        const F4 y = first == 0 ? odd : even;
        std::memcpy(a + i, &x, sizeof(x));
        std::memcpy(b + i, &y, sizeof(y));
    }
    for (; i < frames; ++i) {
        std::memcpy(a + i, interleaved + 2 * i + first, sizeof(float));
        std::memcpy(b + i, interleaved + 2 * i + 1 - first, sizeof(float));
    }
}

// Runs its function when the scope ends, also by an exception.
template <typename F> class AtExit {
public:
    explicit AtExit(F f) : m_f(std::move(f)) {}
    ~AtExit() { m_f(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    F m_f;
};

} // namespace

SystemAudioPacketPath::SystemAudioPacketPath(Callback callback, std::uint32_t maxFramesPerPacket,
                                             std::uint32_t sampleRate)
    : m_callback(std::move(callback)), m_maxFrames(std::max<std::uint32_t>(maxFramesPerPacket, 1)),
      m_sampleRate(sampleRate), m_pending(2, 0)
{
    if (!m_callback)
        throw std::invalid_argument("SystemAudioPacketPath: empty callback");
}

SystemAudioPacketPath::~SystemAudioPacketPath() = default;

bool SystemAudioPacketPath::Configure(const XqPlatform::AudioCapture::Format& format)
{
    m_rate = format.rate;
    m_channels = std::clamp<std::uint32_t>(format.channels, 1, XqPlatform::AudioCapture::kMaxChannels);
    // The front pair by the map; without one, the first two channels; a single channel feeds both.
    const auto* begin = format.positions.begin();
    const auto* end = begin + m_channels;
    const auto* left = std::find(begin, end, Channel::FrontLeft);
    const auto* right = std::find(begin, end, Channel::FrontRight);
    if (left != end && right != end) {
        m_left = static_cast<std::uint32_t>(left - begin);
        m_right = static_cast<std::uint32_t>(right - begin);
    } else {
        m_left = 0;
        m_right = m_channels > 1 ? 1 : 0;
    }

    if (m_rate != m_sampleRate) {
        if (!m_converter || m_converterRate != m_rate) {
            XqResampler::ResamplerEngine* engine = nullptr;
            XqResampler::ResamplerEngine::Create(0, &engine, m_rate, m_sampleRate, 2, XqResampler::FixedInput,
                                                 kConverterBlock, XqResampler::ComputeFilterParams(0.7f));
            m_converter.reset(engine);
            m_converterRate = engine != nullptr ? m_rate : 0;
            if (engine == nullptr)
                return false;
            m_converter->Reset();
        }
        const std::uint32_t maxOut = AlignedFrames(m_converter->GetMaxFrameCount());
        m_scratch.ReserveProcessingMemory(maxOut * 2 * sizeof(float) + kAlignment);
    } else {
        m_converter.reset();
        m_converterRate = 0;
    }
    // A held remainder of under one converter block plus the longest fragment: no growth per
    // fragment.
    m_pending.Resize(AlignedFrames(m_maxFrames + kConverterBlock - 1));
    return true;
}

bool SystemAudioPacketPath::Deliver(const float* interleaved, std::uint32_t frames)
{
    if (m_rate == 0 || frames == 0)
        return true;
    if (frames > m_maxFrames)
        return false;
    const std::uint32_t held = m_pending.frameCount;
    m_pending.SetFrameCount(held + frames);
    float* left = m_pending.channelPointers[0] + held;
    float* right = m_pending.channelPointers[1] + held;
    if (interleaved == nullptr) {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    } else if (m_channels == 2) {
        SplitStereo(interleaved, m_left, left, right, frames);
    } else {
        const std::uint32_t c = m_channels;
        for (std::uint32_t i = 0; i < frames; ++i) {
            // The server's fragment carries no alignment promise beyond its bytes.
            std::memcpy(left + i, interleaved + static_cast<std::size_t>(i) * c + m_left, sizeof(float));
            std::memcpy(right + i, interleaved + static_cast<std::size_t>(i) * c + m_right, sizeof(float));
        }
    }
    if (!m_converter) {
        // Emptied also when the callback throws, so the next fragment starts afresh.
        const AtExit empty([this] { m_pending.SetFrameCount(0); });
        m_callback(DSP::MultichannelBufferRef<float>(2, m_pending.frameCount, m_pending.channelPointers.data()));
        return true;
    }
    // A callback that throws leaves unconverted frames behind; they go, so nothing piles up.
    const int unwinding = std::uncaught_exceptions();
    const AtExit drop([this, unwinding] {
        if (std::uncaught_exceptions() > unwinding)
            m_pending.SetFrameCount(0);
    });
    Convert();
    return true;
}

void SystemAudioPacketPath::Convert()
{
    while (m_pending.frameCount >= kConverterBlock) {
        const std::uint32_t out = m_converter->GetBlockFrameCount(0);
        const std::uint32_t maxOut = AlignedFrames(m_converter->GetMaxFrameCount());
        const std::uint32_t bytes = maxOut * 2 * sizeof(float) + kAlignment;
        void* block = m_scratch.AllocateProcessingMemory(bytes);
        float* channels[2] = {AlignedFloats(block), AlignedFloats(block) + maxOut};
        const float* inputs[2] = {m_pending.channelPointers[0], m_pending.channelPointers[1]};
        const AtExit release([this, block, bytes] { m_scratch.ReleaseProcessingMemory(block, bytes); });
        m_converter->Process(inputs, channels);
        // The converter dithers each channel on its own; one source channel gives two equal ones.
        if (m_left == m_right)
            std::memcpy(channels[1], channels[0], out * sizeof(float));
        // The consumed frames go before the callback runs, which may throw.
        const std::uint32_t rest = m_pending.frameCount - kConverterBlock;
        for (float* channel : m_pending.channelPointers)
            std::memmove(channel, channel + kConverterBlock, rest * sizeof(float));
        m_pending.SetFrameCount(rest);
        m_callback(DSP::MultichannelBufferRef<float>(2, out, channels));
    }
}

} // namespace Plumbline
