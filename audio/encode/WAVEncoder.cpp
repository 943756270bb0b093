/*
 * Streams audio samples into a WAVE file whose sizes are unknown until the end. Open writes the
 * header with zero placeholders and remembers their offsets; Close seeks back and fills them from
 * the frame count and the file length. Planar and double input passes through two scratch buffers
 * on its way to WriteSamples, which advances the frame count. The data chunk opens lazily at the
 * first sample write, and markers or raw chunks end it, after which further samples are refused.
 * Every byte goes out through WriteBytes, and failures travel back as results.
 */
#include "audio/encode/WAVEncoder.h"

#include "XqBase/Util/SampleConversion.h"
#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"

#include <algorithm>
#include <cstring>

namespace Audio::Encode::WAV {

namespace {

// Serves both as the ceiling for sizes in 32-bit fields and as the value RF64 files carry there
// while the real size stands in ds64.
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
// The tail every standard subformat GUID shares (data 2, data 3 and data 4).
constexpr std::uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                        0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Text bytes of a label or note: the text, a terminating zero, and one more zero for even lengths.
std::uint32_t TextChunkSize(std::size_t length)
{
    // The payload starts with a 4-byte cue id, and the zeros make its size even: length 5 gives 4
    // + 5 + 1 = 10, length 6 gives 4 + 6 + 2 = 12.
    return static_cast<std::uint32_t>(length % 2 ? length + 5 : length + 6);
}

} // namespace

Encoder::Encoder(const FilePath& path, const WaveFormat& format) : m_format(format), m_file(path)
{
    m_file.SetByteOrder(Util::File::LittleEndian);
}

Encoder::~Encoder()
{
    // A destructor cannot report failure, so the result is dropped. A caller who must know whether
    // the sizes were written has to call Close itself.
    if (m_file.IsOpen())
        (void)Close();
}

bool Encoder::IsExtensible(const WaveFormat& format)
{
    // Stereo 24-bit integer is simple, while stereo 24-bit float or three channels of 16 bits need
    // the extensible form.
    const std::uint32_t b = format.bytesPerSample;
    const bool simple = format.channels <= 2 && (b <= 2 || b == 4 || (b == 3 && !format.isFloat));
    return !simple;
}

std::optional<std::int64_t> Encoder::Position() const
{
    // An unknown position becomes an empty optional, which makes Close leave that size field
    // alone.
    auto at = m_file.Tell();
    if (!at || *at < 0)
        return std::nullopt;
    return at;
}

EncodeResult Encoder::WriteBytes(const void* data, std::uint64_t count)
{
    auto* bytes = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        // Pieces of at most 1 GiB keep the length passed to the file within 32 bits, whatever the
        // 64-bit count.
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, 1u << 30));
        if (auto written = m_file.Write(bytes, piece); !written)
            return written.error();
        bytes += piece;
        count -= piece;
    }
    return XqCore::success();
}

EncodeResult Encoder::WriteU16(std::uint32_t value)
{
    // The shifts put the low byte first on any host: 0xFFFE is stored as FE, FF. Bits above the
    // low 16 are dropped.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return WriteBytes(b, 2);
}

EncodeResult Encoder::WriteU32(std::uint32_t value)
{
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return WriteBytes(b, 4);
}

EncodeResult Encoder::WriteU64(std::uint64_t value)
{
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return WriteBytes(b, 8);
}

// The array type fits four-character literals; the fifth element is the terminating zero, which is
// not written.
EncodeResult Encoder::WriteTag(const char (&tag)[5])
{
    return WriteBytes(tag, 4);
}

EncodeResult Encoder::Open()
{
    m_writingData = false;
    m_finishedData = false;
    m_dataSizePos.reset();
    m_ds64DataSizePos.reset();
    if (auto opened = m_file.Open(Util::File::OpenMode::Write); !opened)
        return opened.error();

    const bool extensible = IsExtensible(m_format);
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(m_format.channels * m_format.bytesPerSample);
    // 1 is integer PCM, 3 is IEEE float, and 0xFFFE says that the real kind stands in the
    // subformat GUID.
    const std::uint32_t tag = extensible ? 0xFFFE : (m_format.isFloat ? 3 : 1);
    // Each step runs only when the ones before it succeeded.
    EncodeResult result = WriteTag(m_useRF64 ? "RF64" : "RIFF");
    auto then = [&result](auto&& step) {
        if (result)
            result = step();
    };
    // The tag came first; the size placeholder follows it.
    m_riffSizePos = Position();
    then([&] { return WriteU32(0); });
    then([&] { return WriteTag("WAVE"); });
    if (m_useRF64) {
        then([&] { return WriteTag("ds64"); });
        // Two sizes and a sample count of 8 bytes each, then a 4-byte table length, make 28.
        then([&] { return WriteU32(28); });
        then([&] {
            // Taken inside the step, just before the field is written, so it is not recorded when
            // an earlier write failed.
            m_ds64RiffSizePos = Position();
            return WriteU64(0);
        });
        then([&] {
            m_ds64DataSizePos = Position();
            return WriteU64(0);
        });
        then([&] { return WriteU64(0); }); // sample count
        then([&] { return WriteU32(0); }); // table length
    }
    then([&] { return WriteTag("fmt "); });
    // The extensible form adds 24 bytes to the basic 16: a 2-byte extension length and the 22
    // bytes it announces.
    then([&] { return WriteU32(extensible ? 40 : 16); });
    then([&] { return WriteU16(tag); });
    then([&] { return WriteU16(m_format.channels); });
    then([&] { return WriteU32(m_format.sampleRate); });
    then([&] { return WriteU32(blockAlign * m_format.sampleRate); });
    then([&] { return WriteU16(blockAlign); });
    then([&] { return WriteU16(m_format.bytesPerSample * 8); });
    if (extensible) {
        // The 22 bytes are 2 of valid bits, 4 of channel mask and 16 of GUID, whose first 4 bytes
        // hold the 1 or 3 that the tag could not.
        then([&] { return WriteU16(22); });
        then([&] { return WriteU16(m_format.bytesPerSample * 8); });
        then([&] { return WriteU32(m_format.channelMask); });
        then([&] { return WriteU32(m_format.isFloat ? 3 : 1); });
        then([&] { return WriteBytes(kGuidTail, sizeof kGuidTail); });
    }
    return result;
}

EncodeResult Encoder::BeginWritingData()
{
    // Ending the chunk clears m_writingData, so without this check a late write would start a
    // second data chunk.
    if (m_finishedData)
        return EncodeError("Write called after we finished writing our data chunk");
    if (m_writingData)
        return EncodeError("beginWritingData() called when we're already writing data");
    m_writingData = true;
    // A count that is present, even at zero, tells Close that a data chunk has been started.
    if (!m_framesWritten)
        m_framesWritten = 0;
    if (auto tag = WriteTag("data"); !tag)
        return tag;
    m_dataSizePos = Position();
    return WriteU32(0);
}

EncodeResult Encoder::EndWritingData()
{
    // With no data chunk open, m_finishedData stays as it was. That is why markers and chunks can
    // precede the samples without barring later writes.
    if (!m_writingData)
        return XqCore::success();
    // RIFF chunks occupy an even number of bytes. Three mono 24-bit frames make 9 bytes and get
    // one zero, which the data size does not count.
    if (FramesToBytes(m_framesWritten.value_or(0)) % 2) {
        const std::uint8_t pad = 0;
        if (auto written = WriteBytes(&pad, 1); !written)
            return written;
    }
    m_writingData = false;
    m_finishedData = true;
    return XqCore::success();
}

EncodeResult Encoder::PrepareSampleWrite()
{
    // The flag is false both before the chunk and after it; BeginWritingData tells the two apart
    // and fails for the second.
    if (!m_writingData)
        return BeginWritingData();
    return XqCore::success();
}

EncodeResult Encoder::WriteSamples(std::uint32_t frames, const void* bytes)
{
    // Callers must have passed PrepareSampleWrite, because the count is dereferenced below without
    // a check. It grows only once the bytes are written.
    if (auto written = WriteBytes(bytes, FramesToBytes(frames)); !written)
        return written;
    *m_framesWritten += frames;
    return XqCore::success();
}

EncodeError Encoder::UnsupportedFormat(std::uint32_t frames) const
{
    return EncodeError(
               "WriteFloatInterleaved %1 called with unsupported bytes per sample / floating-point: %2/%3")
        .AddArgument(frames)
        .AddArgument(m_format.bytesPerSample)
        .AddBoolArgument(m_format.isFloat);
}

// The bytes must already have the file's width and channel order, since they are copied without
// conversion or a format check. Zero frames still start the data chunk.
EncodeResult Encoder::WriteRawInterleaved(std::uint32_t frames, const std::uint8_t* bytes)
{
    if (auto ready = PrepareSampleWrite(); !ready)
        return ready;
    if (frames == 0)
        return XqCore::success();
    return WriteSamples(frames, bytes);
}

EncodeResult Encoder::WriteFloatInterleaved(std::uint32_t frames, const float* samples)
{
    if (auto ready = PrepareSampleWrite(); !ready)
        return ready;
    const std::uint32_t b = m_format.bytesPerSample;
    const bool isFloat = m_format.isFloat;
    // Accepts 4-byte samples of either kind and integers of 2 or 3 bytes. The data chunk has begun
    // by now, so a write after its end reports that error rather than the format.
    if (!((b == 4) || (!isFloat && (b == 2 || b == 3))))
        return UnsupportedFormat(frames);
    if (frames == 0)
        return XqCore::success();
    if (b == 4 && isFloat)
        return WriteSamples(frames, samples);
    const std::uint64_t count = std::uint64_t(frames) * m_format.channels;
    std::uint8_t* out = m_convertBuffer.Reserve(count * b);
    const int n = static_cast<int>(count);
    // The scale of -15 multiplies by 32768, so 0.5 becomes 16384, while 1.0 would exceed the range
    // and ends at 32767. The 32-bit branch does the same with 31.
    if (b == 2)
        XqPlatform::Vector::Convert(samples, reinterpret_cast<std::int16_t*>(out), n,
                                    XqPlatform::Vector::Rounding::Near, -15);
    else if (b == 4)
        XqPlatform::Vector::Convert(samples, reinterpret_cast<std::int32_t*>(out), n,
                                    XqPlatform::Vector::Rounding::Near, -31);
    else
        Util::ConvertFloatToS24(static_cast<std::uint32_t>(count), samples, out);
    return WriteSamples(frames, out);
}

EncodeResult Encoder::WriteDoubleInterleaved(std::uint32_t frames, const double* samples)
{
    const std::uint32_t b = m_format.bytesPerSample;
    if (b > 4) {
        if (auto ready = PrepareSampleWrite(); !ready)
            return ready;
        return UnsupportedFormat(frames);
    }
    const std::uint64_t count = std::uint64_t(frames) * m_format.channels;
    // 32-bit integers come straight from the doubles, because a float holds only 24 significant
    // bits and would lose the low ones.
    if (b == 4 && !m_format.isFloat) {
        if (auto ready = PrepareSampleWrite(); !ready)
            return ready;
        if (frames == 0)
            return XqCore::success();
        auto* out = reinterpret_cast<std::int32_t*>(m_convertBuffer.Reserve(count * 4));
        XqPlatform::Vector::Convert(samples, out, static_cast<int>(count), XqPlatform::Vector::Rounding::Zero,
                                    -31);
        return WriteSamples(frames, out);
    }
    // Narrowed to floats in a buffer of their own: the float write converts through the other.
    auto* narrowed = reinterpret_cast<float*>(m_interleaveBuffer.Reserve(count * sizeof(float)));
    if (count > 0)
        XqPlatform::Vector::Convert(samples, narrowed, static_cast<int>(count));
    // The float write starts the data chunk and rejects the remaining unsupported formats, such as
    // 8-bit integers.
    return WriteFloatInterleaved(frames, narrowed);
}

EncodeResult Encoder::WriteFloat(std::uint32_t frames, const float* const* channels)
{
    const std::uint64_t count = std::uint64_t(frames) * m_format.channels;
    auto* interleaved = reinterpret_cast<float*>(m_interleaveBuffer.Reserve(count * sizeof(float)));
    if (count > 0)
        XqPlatform::Vector::Interleave(channels, static_cast<int>(m_format.channels),
                                       static_cast<int>(frames), interleaved);
    // The float write converts through the other buffer, so these frames stay intact while it
    // reads them.
    return WriteFloatInterleaved(frames, interleaved);
}

EncodeResult Encoder::WriteDouble(std::uint32_t frames, const double* const* channels)
{
    const std::uint64_t count = std::uint64_t(frames) * m_format.channels;
    // The double write narrows through the interleave buffer: interleave into the other one.
    auto* interleaved = reinterpret_cast<double*>(m_convertBuffer.Reserve(count * sizeof(double)));
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < m_format.channels; ++c)
            interleaved[std::size_t(i) * m_format.channels + c] = channels[c][i];
    if (m_format.bytesPerSample == 4 && !m_format.isFloat) {
        // That write converts through the conversion buffer: move the frames out of its way.
        auto* copy = reinterpret_cast<double*>(m_interleaveBuffer.Reserve(count * sizeof(double)));
        std::memcpy(copy, interleaved, count * sizeof(double));
        return WriteDoubleInterleaved(frames, copy);
    }
    // The doubles lie in the conversion buffer, which the float write reuses only after they have
    // been narrowed into the interleave buffer.
    return WriteDoubleInterleaved(frames, interleaved);
}

EncodeResult Encoder::WriteMarkers(const std::vector<Marker>& markers)
{
    // This precedes the empty check, so even an empty list ends an open data chunk and bars
    // further samples.
    if (auto ended = EndWritingData(); !ended)
        return ended;
    if (markers.empty())
        return XqCore::success();
    // The end is inclusive, so an end equal to the position is a region of one frame. An earlier
    // end leaves the marker a plain point.
    const auto isRegion = [](const Marker& m) { return m.end && *m.end >= m.position; };
    // The list size goes out before its contents, so this pass adds up what the loop below writes,
    // under the same conditions; the two must change together. It starts with the 4 bytes of
    // "adtl", and a region adds an 8-byte header and 20 bytes of payload. Summing in 64 bits lets
    // the result be clamped.
    std::uint64_t listSize = 4;
    for (const Marker& m : markers) {
        if (isRegion(m))
            listSize += 28;
        for (const String* text : {&m.label, &m.note})
            if (!text->empty())
                listSize += 8 + TextChunkSize(text->size());
    }
    EncodeResult result = WriteTag("cue ");
    auto then = [&result](auto&& step) {
        if (result)
            result = step();
    };
    // A cue point takes 24 bytes and the count takes 4, so three markers give 76.
    then([&] { return WriteU32(static_cast<std::uint32_t>(24 * markers.size() + 4)); });
    then([&] { return WriteU32(static_cast<std::uint32_t>(markers.size())); });
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // Ids count from 1 and derive from the index, so the second loop can rebuild them to tie
        // regions and texts to their cue points.
        const std::uint32_t id = static_cast<std::uint32_t>(i + 1);
        then([&] { return WriteU32(id); });
        then([&] { return WriteU32(markers[i].position); });
        then([&] { return WriteTag("data"); });
        then([&] { return WriteU32(0); });
        then([&] { return WriteU32(0); });
        then([&] { return WriteU32(markers[i].position); });
    }
    then([&] { return WriteTag("LIST"); });
    then([&] { return WriteU32(static_cast<std::uint32_t>(std::min(listSize, kMax32))); });
    then([&] { return WriteTag("adtl"); });
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const Marker& m = markers[i];
        const std::uint32_t id = static_cast<std::uint32_t>(i + 1);
        if (isRegion(m)) {
            then([&] { return WriteTag("ltxt"); });
            then([&] { return WriteU32(20); });
            then([&] { return WriteU32(id); });
            // With both ends included, 20 to 29 gives 10 frames.
            then([&] { return WriteU32(*m.end - m.position + 1); });
            then([&] { return WriteTag("rgn "); });
            then([&] { return WriteU64(0); }); // country, language, dialect, code page
        }
        for (const auto& [tag, text] :
             {std::pair<const char*, const String*>{"labl", &m.label}, {"note", &m.note}}) {
            if (text->empty())
                continue;
            const std::uint32_t size = TextChunkSize(text->size());
            // The init-capture is needed because lambdas could not capture structured bindings
            // before C++20. Each step runs at once, so the reference captures do not outlive the
            // loop body.
            then([&, tag = tag] { return WriteBytes(tag, 4); });
            then([&] { return WriteU32(size); });
            then([&] { return WriteU32(id); });
            then([&, text = text] { return WriteBytes(text->c_str(), text->size()); });
            then([&, text = text] {
                const std::uint8_t zeros[2] = {0, 0};
                // One zero after an odd length and two after an even one, filling the size
                // announced above.
                return WriteBytes(zeros, size - 4 - text->size());
            });
        }
    }
    return result;
}

EncodeResult Encoder::WriteRawChunk(std::int32_t identifier, const std::uint8_t* data, std::uint32_t size)
{
    if (auto ended = EndWritingData(); !ended)
        return ended;
    const auto id = static_cast<std::uint32_t>(identifier);
    // The identifier holds its first character in the highest byte, so it goes out from the top,
    // unlike the little-endian numbers.
    const std::uint8_t tag[4] = {static_cast<std::uint8_t>(id >> 24), static_cast<std::uint8_t>(id >> 16),
                                 static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    if (auto written = WriteBytes(tag, 4); !written)
        return written;
    if (auto written = WriteU32(size); !written)
        return written;
    if (size > 0)
        if (auto written = WriteBytes(data, size); !written)
            return written;
    if (size % 2) {
        const std::uint8_t pad = 0;
        return WriteBytes(&pad, 1);
    }
    return XqCore::success();
}

EncodeResult Encoder::Close()
{
    // A file that received no samples still gets a data chunk, with a size of 0.
    if (!m_framesWritten)
        if (auto begun = BeginWritingData(); !begun)
            return begun;
    // The pad must be in place before GetSize, because the RIFF length includes it.
    if (auto ended = EndWritingData(); !ended)
        return ended;
    const std::uint64_t dataBytes = FramesToBytes(m_framesWritten.value_or(0));
    auto seek = [this](std::int64_t at) -> EncodeResult {
        if (auto moved = m_file.Seek(static_cast<std::uint64_t>(at)); !moved)
            return moved.error();
        return XqCore::success();
    };
    const auto size = m_file.GetSize();
    // The length as the sizes count it: rounded up to an even number.
    const std::uint64_t length = size ? (*size + 1) / 2 * 2 : 0;
    if (m_riffSizePos) {
        if (auto moved = seek(*m_riffSizePos); !moved)
            return moved;
        // The RIFF size leaves out its own tag and size field, and the test for 8 keeps the
        // subtraction from wrapping. An empty 16-bit stereo file of 44 bytes stores 36.
        if (size && *size >= 8)
            if (auto written =
                    WriteU32(m_useRF64 ? kMax32 : static_cast<std::uint32_t>(std::min(length - 8, kMax32)));
                !written)
                return written;
    }
    if (m_useRF64 && m_ds64RiffSizePos) {
        if (auto moved = seek(*m_ds64RiffSizePos); !moved)
            return moved;
        if (size && *size >= 8)
            if (auto written = WriteU64(length - 8); !written)
                return written;
    }
    if (m_dataSizePos && m_framesWritten) {
        if (auto moved = seek(*m_dataSizePos); !moved)
            return moved;
        // The plain form clamps at the 32-bit limit, while RF64 stores the maximum here and the
        // real byte count in ds64 below.
        if (auto written =
                WriteU32(m_useRF64 ? kMax32 : static_cast<std::uint32_t>(std::min(dataBytes, kMax32)));
            !written)
            return written;
    }
    if (m_useRF64 && m_ds64DataSizePos && m_framesWritten) {
        if (auto moved = seek(*m_ds64DataSizePos); !moved)
            return moved;
        if (auto written = WriteU64(dataBytes); !written)
            return written;
    }
    if (auto closed = m_file.Close(); !closed)
        return closed.error();
    return XqCore::success();
}

} // namespace Audio::Encode::WAV
