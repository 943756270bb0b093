/*
 * Reads WAVE audio from RIFF and RF64 files. Opening walks the chunks, checks the format and
 * records where the sample bytes lie as a list of segments, without reading any samples. A later
 * read turns a frame number into a segment and an offset, gathers the raw bytes in m_buffer and
 * converts them to float or double. The constructor and Reopen both run OpenFile before
 * ParseHeader, which parses the file just opened. Reads share m_buffer and the segment cursor, so
 * they hold m_lock throughout.
 */
#include "audio/clip/ClipDecoder.h"
#include "audio/clip/File.h"
#include "audio/clip/detail/ByteFields.h"
#include "audio/decode/Stream.h"
#include "audio/decode/WAVDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Neuron::Decode::WAV {

namespace {

using Audio::Decode::FourCC;

constexpr std::uint32_t kRIFF = FourCC("RIFF");
constexpr std::uint32_t kRF64 = FourCC("RF64");
constexpr std::uint32_t kWAVE = FourCC("WAVE");
constexpr std::uint32_t kDs64 = FourCC("ds64");
constexpr std::uint32_t kFmt = FourCC("fmt ");
constexpr std::uint32_t kData = FourCC("data");

std::uint32_t Id(const std::uint8_t* p)
{
    return detail::Field32(p, true);
}
std::uint16_t U16(const std::uint8_t* p)
{
    return detail::Field16(p, false);
}
std::uint32_t U32(const std::uint8_t* p)
{
    return detail::Field32(p, false);
}

OpenResult Fail(std::int32_t code, String message = String())
{
    return {code, std::move(message)};
}

} // namespace

// A file that fails to open or parse still gives a constructed decoder, so the caller has to look
// at *result.
Decoder::Decoder(const FilePath& path, OpenResult* result, std::vector<std::uint32_t> extraChunks)
    : FileDecoder(path, std::move(extraChunks))
{
    OpenResult r = OpenFile() ? ParseHeader() : Fail(1);
    if (result)
        *result = std::move(r);
}

void Decoder::GetSampleFormat(int* bits, bool* isFloat) const
{
    if (bits)
        *bits = static_cast<int>(m_bitsPerSample);
    if (isFloat)
        *isFloat = m_isFloat;
}

// Walks the chunks from the current position. On success the file stands just after the id, so the
// caller reads the size itself; false covers the end of the file, a failed read or seek, and a
// chunk that claims more bytes than remain.
bool Decoder::FindChunk(std::uint32_t target, bool withExtras, std::uint32_t* found)
{
    File& file = *m_file;
    std::uint8_t b[4];
    while (file.GetBytesRemaining() > 3) {
        if (!file.Read(4, b, std::nullopt, nullptr))
            return false;
        const std::uint32_t id = Id(b);
        if (id == target || (withExtras && IsExtraChunk(id))) {
            *found = id;
            return true;
        }
        if (file.GetBytesRemaining() < 4 || !file.Read(4, b, std::nullopt, nullptr))
            return false;
        std::uint64_t size = U32(b);
        // RF64 marks a data size kept elsewhere with 0xFFFFFFFF; the real 64-bit one comes from
        // the ds64 chunk.
        if (id == kData && size == 0xFFFFFFFFu && m_hasDs64)
            size = m_ds64DataSize;
        const std::uint64_t remaining = file.GetBytesRemaining();
        if (size > remaining)
            return false;
        // Chunks are padded to an even length, so 25 bytes are skipped as 26. The pad byte is left
        // out when it would be the last byte of the file or is absent, as with 26 or 25 bytes
        // remaining.
        if ((size & 1) && size + 1 < remaining)
            ++size;
        if (!file.Seek(file.GetPosition() + size))
            return false;
    }
    return false;
}

OpenResult Decoder::ParseHeader()
{
    File& file = *m_file;
    // Reopen parses into the same object, so results of the previous file are dropped first; the
    // frame count of 0 makes Fill refuse reads if the format is rejected.
    m_segments.clear();
    m_segment = 0;
    m_segmentOffset = 0;
    m_frameCount = 0;
    m_truncated = false;
    m_hasDs64 = false;
    m_ds64DataSize = 0;
    if (file.GetBytesRemaining() < 12)
        return Fail(
            2,
            String("File size too small to contain a valid RIFF header: %1 bytes").ArgUInt64(file.GetSize()));
    std::uint8_t header[12];
    if (!file.Read(12, header, std::nullopt, nullptr))
        return Fail(1, "Can't read RIFF header");
    const std::uint32_t riff = Id(header);
    if ((riff != kRIFF && riff != kRF64) || Id(header + 8) != kWAVE)
        return Fail(2, "Invalid RIFF header");
    if (riff == kRF64) {
        std::uint8_t chunk[8];
        if (!file.Read(8, chunk, std::nullopt, nullptr))
            return Fail(1, "Can't read 'ds64' chunk");
        if (Id(chunk) != kDs64)
            return Fail(2, "Invalid RF64 header: missing 'ds64' chunk");
        const std::uint32_t size = U32(chunk + 4);
        // The fixed part of ds64 takes 28 bytes, three 64-bit fields and a 32-bit one; 1024 is the
        // room in body. The data size is the second field, hence the offset 8 below.
        if (size < 28 || size > 1024)
            return Fail(2, "Invalid RF64 header: invalid size of 'ds64' chunk");
        std::uint8_t body[1024];
        if (!file.Read(size, body, std::nullopt, nullptr))
            return Fail(1, "Invalid RF64 header: can't read 'ds64' chunk");
        m_ds64DataSize = detail::Field64LE(body + 8);
        m_hasDs64 = true;
    }

    std::uint32_t found = 0;
    if (!FindChunk(kFmt, false, &found))
        return Fail(2, "Cannot find format chunk");
    std::uint8_t b[24];
    if (!file.Read(4, b, std::nullopt, nullptr))
        return Fail(2, String("Can't read format chunk size at %1").ArgUInt64(file.GetPosition()));
    const std::uint32_t formatSize = U32(b);
    if (formatSize < 16)
        return Fail(
            2,
            String("Format chunk is %1 bytes, expected at least %2 bytes").ArgUInt(formatSize).ArgUInt(16));
    // Kept so that the whole chunk can be skipped by its declared size, however much of it is read
    // here: a body at 20 with size 18 ends at 38.
    const std::uint64_t formatBody = file.GetPosition();
    if (!file.Read(16, b, std::nullopt, nullptr))
        return Fail(1, String("Can't read format chunk at %1").ArgUInt64(file.GetPosition()));
    const std::uint16_t tag = U16(b);
    const std::uint32_t channels = U16(b + 2);
    const std::uint32_t rate = U32(b + 4);
    const std::uint32_t bits = U16(b + 14);
    bool isFloat = false;
    if (tag == 3) {
        isFloat = true;
    } else if (tag == 0xFFFE) {
        if (!file.Read(2, b, std::nullopt, nullptr))
            return Fail(1,
                        String("Reading extensible extra bytes failed at %1").ArgUInt64(file.GetPosition()));
        const std::uint32_t extra = U16(b);
        if (extra <= 21)
            return Fail(2, String("Expected wave format extensible chunk, but only %1 extra bytes found")
                               .ArgUInt(extra));
        if (!file.Read(22, b, std::nullopt, nullptr))
            return Fail(
                1, String("Reading wave format extensible chunk failed at %1").ArgUInt64(file.GetPosition()));
        // The first 6 of the 22 bytes hold the valid bits and the channel mask, which are ignored;
        // the GUID follows. Once its other parts match the fixed values, data1 stands for the
        // plain tag: 1 is integer, 3 is float.
        Audio::Decode::WAV::Decoder::Guid guid;
        guid.data1 = U32(b + 6);
        guid.data2 = U16(b + 10);
        guid.data3 = U16(b + 12);
        std::memcpy(guid.data4, b + 14, 8);
        static constexpr std::uint8_t kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        const bool standard = guid.data2 == 0 && guid.data3 == 0x10 && std::memcmp(guid.data4, kTail, 8) == 0;
        if (!standard || (guid.data1 != 1 && guid.data1 != 3))
            return Fail(2, String("Invalid wave format extensible subtype GUID %1")
                               .Arg(Audio::Decode::WAV::Decoder::GuidText(guid)));
        isFloat = guid.data1 == 3;
    } else if (tag != 1) {
        return Fail(2, String("Bad wave format tag: %1").ArgUInt(tag));
    }
    if (channels == 0)
        return Fail(2, String("Invalid channel count: %1").ArgUInt(channels));
    if (!Audio::Decode::IsSupportedSampleRate(rate))
        return Fail(2, String("Invalid sampling rate: %1").ArgUInt(rate));
    if (bits == 0)
        return Fail(2, String("Invalid bits per sample: %1").ArgUInt(bits));
    const auto width = Audio::Decode::WAV::Decoder::StoredSampleBytes(isFloat, bits);
    if (!width)
        return Fail(2, "Unsupported bit depth");
    const std::uint32_t bytes = *width;
    m_channels = channels;
    m_samplingRate = static_cast<float>(rate);
    m_bitsPerSample = bits;
    m_bytesPerSample = bytes;
    m_isFloat = isFloat;
    m_bigEndian = false;
    if (!file.Seek(formatBody + formatSize))
        return Fail(2,
                    String("Can't read after the end of format chunk at %1").ArgUInt64(file.GetPosition()));

    const std::uint64_t frameBytes = std::uint64_t(bytes) * channels;
    // Data and extra chunks each become a segment, and together they read as one run of frames. If
    // none is found, the file still opens, with 0 frames.
    while (FindChunk(kData, true, &found)) {
        if (file.GetBytesRemaining() <= 4)
            break;
        if (!file.Read(4, b, std::nullopt, nullptr))
            return Fail(1, String("Can't read data chunk size at %1").ArgUInt64(file.GetPosition()));
        std::uint64_t size = U32(b);
        if (found == kData && size == 0xFFFFFFFFu && m_hasDs64)
            size = m_ds64DataSize;
        if (size & 1)
            ++size;
        const std::uint64_t remaining = file.GetBytesRemaining();
        // A file cut short keeps what is there: 1000 bytes declared with 602 left become 602,
        // which at 4 bytes a frame gives 150 frames or 600 bytes. Segments hold whole frames, so
        // their bytes add up to m_frameCount times the frame size.
        if (size > remaining) {
            size = remaining;
            m_truncated = true;
        }
        const std::uint64_t frames = size / frameBytes;
        m_frameCount += frames;
        m_segments.push_back({file.GetPosition(), frames * frameBytes});
        // At most 8 bytes follow, room for an id and a size but no content.
        if (size + 8 >= remaining)
            break;
        if (!file.Seek(file.GetPosition() + size))
            return Fail(1);
    }
    if (!m_segments.empty() && !file.Seek(m_segments.front().position))
        return Fail(1);
    return {};
}

// Leaves the raw bytes of the frames at the start of m_buffer; the caller holds m_lock. With
// segments of 400 and 200 bytes and 4-byte frames, frame 90 is offset 360 in the first, and 20
// frames take 40 bytes there and 40 from the second. A request that starts inside the audio but
// runs past its end fails as a whole with kErrorOutOfData, so callers must limit the count.
bool Decoder::Fill(std::uint64_t firstFrame, std::uint32_t frames, int* errorNumber)
{
    auto fail = [errorNumber](int error) {
        if (errorNumber)
            *errorNumber = error;
        return false;
    };
    if (firstFrame >= m_frameCount)
        return fail(kErrorWAVPastEnd);
    const std::uint64_t frameBytes = std::uint64_t(m_bytesPerSample) * m_channels;
    std::uint64_t offset = firstFrame * frameBytes;
    std::size_t segment = 0;
    while (segment < m_segments.size() && offset >= m_segments[segment].bytes) {
        offset -= m_segments[segment].bytes;
        ++segment;
    }
    if (segment == m_segments.size())
        return fail(kErrorWAVNoSegment);
    m_segment = segment;
    m_segmentOffset = offset;
    const std::uint64_t wanted = std::uint64_t(frames) * frameBytes;
    if (m_buffer.size() < wanted + 1)
        m_buffer.resize(wanted + 1);
    std::uint64_t filled = 0;
    while (filled < wanted) {
        if (m_segment >= m_segments.size())
            return fail(kErrorOutOfData);
        const Segment& s = m_segments[m_segment];
        const std::uint64_t n = std::min(wanted - filled, s.bytes - m_segmentOffset);
        int error = 0;
        // The position is given with each read, so the file's current position does not matter.
        if (n > 0 && !m_file->Read(static_cast<std::uint32_t>(n), m_buffer.data() + filled,
                                   s.position + m_segmentOffset, &error))
            return fail(error);
        filled += n;
        m_segmentOffset += n;
        if (m_segmentOffset >= s.bytes) {
            ++m_segment;
            m_segmentOffset = 0;
        }
    }
    return true;
}

template <class T>
bool Decoder::ReadInterleaved(std::uint64_t firstFrame, std::uint32_t frames, T* destination,
                              int* errorNumber)
{
    // Held until the conversion is done, because another read would overwrite m_buffer.
    std::lock_guard guard(m_lock);
    if (frames == 0)
        return true;
    if (!Fill(firstFrame, frames, errorNumber))
        return false;
    Convert(m_buffer.data(), std::uint64_t(frames) * m_channels, destination);
    return true;
}

bool Decoder::ReadDoubleInterleaved(std::uint64_t firstFrame, std::uint32_t frames, double* destination,
                                    int* errorNumber)
{
    return ReadInterleaved(firstFrame, frames, destination, errorNumber);
}

bool Decoder::ReadFloatInterleaved(std::uint64_t firstFrame, std::uint32_t frames, float* destination,
                                   int* errorNumber)
{
    return ReadInterleaved(firstFrame, frames, destination, errorNumber);
}

bool Decoder::IsOpen() const
{
    std::lock_guard guard(m_lock);
    return FileDecoder::IsOpen();
}

void Decoder::Close()
{
    std::lock_guard guard(m_lock);
    FileDecoder::Close();
}

OpenResult Decoder::Reopen(const String& path)
{
    std::lock_guard guard(m_lock);
    // An empty path opens the current file again. A new path is kept even when opening it fails.
    if (!path.empty())
        m_path = FilePath(path);
    if (!OpenFile())
        return Fail(1);
    return ParseHeader();
}

} // namespace Neuron::Decode::WAV
