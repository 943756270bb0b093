/*
 * Turns a file of loop slices into one float buffer per channel. Open reads the whole file,
 * creates a library handle from it and works out the loop's length and each slice's place in
 * frames; Render then adds the slices onto a silent timeline. The result is left in m_channelData,
 * m_format and m_length, and m_synced is set last, so a failed Open doesn't count as open. The
 * constructor takes one hold on the shared REX library, and the destructor gives it back.
 */
#include "audio/decode/REXDecoder.h"

#include "XqBase/Util/File.h"
#include "audio/decode/REXLibrary.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Audio::Decode::REX {

namespace {

constexpr double kPulsesPerQuarter = 15360.0;

} // namespace

Decoder::Decoder(const FilePath& path) : MemoryDecoder(path)
{
    const std::int32_t result = Library::Initialise();
    // Both results mean that one hold was taken; after any other there is none, and the destructor
    // must not release.
    m_holdsLibrary = result == Library::kOk || result == Library::kAlreadyLoaded;
}

Decoder::~Decoder()
{
    m_synced = false;
    if (m_holdsLibrary)
        Library::Release();
}

DecodeResult<WaveFormat> Decoder::Open()
{
    if (m_synced)
        return m_format;
    Util::File file(m_path);
    if (auto opened = file.Open(kAudioFileOpenMode); !opened)
        return DecodeError(opened.error());
    const std::uint64_t size = file.GetSize().value_or(0);
    std::vector<char> bytes;
    try {
        // Library::Create takes a 32-bit size; throwing here gives an oversized file the same
        // error as a failed allocation.
        if (size > static_cast<std::uint64_t>(INT32_MAX))
            throw std::bad_alloc();
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        return DecodeError(MakeError("File too large to fit in memory"));
    }
    if (auto read = file.Read(std::span<std::byte>(reinterpret_cast<std::byte*>(bytes.data()), bytes.size()));
        !read)
        return DecodeError(read.error());

    Library::Handle handle = 0;
    const std::int32_t created =
        Library::Create(&handle, bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, nullptr);
    if (created != Library::kOk)
        return DecodeError(MakeError("Can't create REX handle: %1").AddSignedArgument(created));
    // The handle goes back to the library whatever happens below.
    struct Deleter {
        Library::Handle* handle;
        ~Deleter() { Library::Delete(handle); }
    } deleter{&handle};

    Library::Info info{};
    if (const std::int32_t got = Library::GetInfo(handle, &info); got != Library::kOk)
        return DecodeError(MakeError("Can't get file info: %1").AddSignedArgument(got));
    // These bounds also protect the arithmetic below, where tempo and numerator are divisors, and
    // Render, which has output pointers for two channels at most.
    if ((info.channels != 1 && info.channels != 2) || !IsSupportedSampleRate(info.sampleRate) ||
        info.sliceCount < 0 || info.tempo < 1000 || info.ppqLength < 1 || info.timeSignatureNumerator < 1 ||
        info.timeSignatureDenominator < 1)
        return DecodeError(MakeError("Invalid file info"));
    if (info.sliceCount == 0)
        return DecodeError(MakeError("No active slices"));

    WaveFormat format;
    format.channels = static_cast<std::uint32_t>(info.channels);
    format.bytesPerSample = 4;
    format.sampleRate = static_cast<std::uint32_t>(info.sampleRate);
    format.isFloat = true;

    const double denominator = info.timeSignatureDenominator;
    const double rate = info.sampleRate;
    const double beatsPerMinute = info.tempo / 1000.0;
    // The loop's length in beats of the time signature's denominator: 46080 pulses are 3 quarters,
    // which in 6/8 give 8 * 3 * 0.25 = 6 beats.
    const auto beats =
        static_cast<std::uint32_t>(std::round(denominator * (info.ppqLength / kPulsesPerQuarter) * 0.25));
    const auto numerator = static_cast<std::uint32_t>(info.timeSignatureNumerator);
    // Converts pulses to frames: at 4/4, tempo 120000 (120 beats per minute) and 44100 Hz, 61440
    // pulses are 4 beats, or 2 seconds, or 88200 frames.
    auto framesAt = [&](double pulses) {
        return std::round(pulses / kPulsesPerQuarter * denominator * 0.25 / beatsPerMinute * 60.0 * rate);
    };
    const double totalFrames = framesAt(info.ppqLength);
    // Frame counts and positions of a stream are 32-bit.
    if (totalFrames > static_cast<double>(UINT32_MAX))
        return DecodeError(MakeError("Invalid file info"));
    const auto total = static_cast<std::uint32_t>(totalFrames);

    m_sliceStarts.assign(static_cast<std::size_t>(info.sliceCount), 0);
    m_sliceLengths.assign(static_cast<std::size_t>(info.sliceCount), 0);
    std::vector<std::int32_t> rendered(static_cast<std::size_t>(info.sliceCount), 0);
    std::vector<bool> inside(static_cast<std::size_t>(info.sliceCount), false);
    for (std::int32_t i = 0; i < info.sliceCount; ++i) {
        Library::SliceInfo slice{};
        if (const std::int32_t got = Library::GetSliceInfo(handle, i, &slice); got != Library::kOk)
            return DecodeError(
                MakeError("Can't get slice %1 info: %2").AddSignedArgument(i).AddSignedArgument(got));
        const double start = framesAt(slice.position);
        // A slice before the loop's start cannot be placed; it is left out like one after its end.
        inside[i] = start >= 0 && start < totalFrames;
        // A slice that is left out keeps length 0, which Render skips.
        m_sliceStarts[i] = inside[i] ? static_cast<std::uint32_t>(start) : total;
        rendered[i] = slice.length;
    }
    // The tempo that the rounded beat count implies, over the file's own. At 4/4, 65280 pulses are
    // 4.25 beats, rounded to 4, so stretch is about 0.941 and a slice of 1000 frames is cut to
    // 941. A stretch above 1 changes nothing, since n is capped at the slice's own length.
    const double stretch = 1.0 / (beatsPerMinute / (beats / (totalFrames / rate / 60.0)));
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        if (!inside[i] || rendered[i] <= 0)
            continue;
        const auto r = static_cast<double>(rendered[i]);
        double n = std::min(r, std::round(r * stretch));
        // Ends the slice at the loop's end at the latest; Render relies on this when it writes
        // without a bounds check.
        n = std::min(n, static_cast<double>(total - m_sliceStarts[i]));
        m_sliceLengths[i] = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    }

    // Render reads the format and the length from these members, so they are set before it runs.
    m_format = format;
    m_length = total;
    m_position = 0;
    // Whole bars and the beats left over: 6 beats with numerator 4 are 1 bar and 2 beats.
    m_loopLength = {beats / numerator, beats % numerator, info.timeSignatureNumerator,
                    info.timeSignatureDenominator};
    auto renderedLoop = Render(handle);
    if (!renderedLoop)
        return renderedLoop.error();
    m_synced = true;
    return m_format;
}

DecodeResult<void> Decoder::Render(std::intptr_t handle)
{
    const std::uint32_t channels = m_format.channels;
    try {
        m_channelData.assign(channels, std::vector<float>());
        for (auto& channel : m_channelData)
            channel.assign(m_length, 0.0f);
        m_channelTable.assign(channels, nullptr);
    } catch (const std::bad_alloc&) {
        return MakeError("File too large to fit in memory");
    }
    // Ten milliseconds, which is 441 frames at 44100 Hz.
    const std::uint32_t fade = m_format.sampleRate * 10 / 1000;
    for (std::size_t i = 0; i < m_sliceLengths.size(); ++i) {
        const std::uint32_t n = m_sliceLengths[i];
        if (n == 0)
            continue;
        const auto index = static_cast<std::int32_t>(i);
        Library::SliceInfo slice{};
        if (const std::int32_t got = Library::GetSliceInfo(handle, index, &slice); got != Library::kOk)
            return MakeError("Can't get info for slice %1: %2")
                .AddSignedArgument(index)
                .AddSignedArgument(got);
        // The library renders the whole slice; fewer frames than are mixed in cannot be.
        const auto length = static_cast<std::uint32_t>(std::max(slice.length, 0));
        if (length < n)
            return MakeError("Can't render slice %1: %2").AddSignedArgument(index).AddSignedArgument(0);
        try {
            m_slice.assign(std::size_t(length) * channels, 0.0f);
        } catch (const std::bad_alloc&) {
            return MakeError("File too large to fit in memory");
        }
        // The buffer is planar: all frames of the first channel, then those of the second. In mono
        // both pointers name the same block, so neither is null.
        float* outputs[2] = {m_slice.data(), m_slice.data() + (channels > 1 ? length : 0)};
        if (const std::int32_t got = Library::RenderSlice(handle, index, slice.length, outputs);
            got != Library::kOk)
            return MakeError("Can't render slice %1: %2").AddSignedArgument(index).AddSignedArgument(got);
        const std::uint32_t k = std::min(n, fade);
        for (std::uint32_t c = 0; c < channels; ++c) {
            float* samples = outputs[c];
            // The last k of the n frames fade linearly, so that a slice cut short doesn't end
            // abruptly: the gain goes from 1 down to 1 / k, or 1/441 for k = 441.
            for (std::uint32_t j = 0; j < k; ++j)
                samples[n - k + j] *= 1.0f - static_cast<float>(j) / static_cast<float>(k);
            float* target = m_channelData[c].data() + m_sliceStarts[i];
            // Added, not copied, since slices can overlap; this needs the timeline to start as
            // zeros.
            for (std::uint32_t j = 0; j < n; ++j)
                target[j] += samples[j];
        }
    }
    return XqCore::success();
}

DecodeResult<void> Decoder::Close()
{
    // The rendered loop stays in memory, but the next Open reads the file and renders it again.
    m_synced = false;
    return XqCore::success();
}

} // namespace Audio::Decode::REX
