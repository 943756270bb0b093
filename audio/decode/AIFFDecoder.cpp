/*
 * Decodes uncompressed AIFF and AIFC audio into interleaved float, double, 16-bit or raw samples,
 * and gathers markers and application data from the same file. Open walks the chunks once, parsing
 * the format and the sound data bounds and recording where other chunks lie. The sample readers
 * and seeks depend on that state: the data offset, the sample layout and the byte order. Each
 * reader hands ReadAtPosition a lambda that fetches stored bytes and converts them. Marker chunks
 * are only located by Open; GetMarkers parses them when first asked and keeps the result in
 * m_markers.
 */
#include "audio/decode/AIFFDecoder.h"

#include "audio/decode/FieldReads.h"
#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

namespace Audio::Decode::AIFF {

namespace {

constexpr std::uint32_t kFORM = FourCC("FORM");
constexpr std::uint32_t kAIFF = FourCC("AIFF");
constexpr std::uint32_t kAIFC = FourCC("AIFC");
constexpr std::uint32_t kCOMM = FourCC("COMM");
constexpr std::uint32_t kSSND = FourCC("SSND");
constexpr std::uint32_t kAPPL = FourCC("APPL");
constexpr std::uint32_t kBasc = FourCC("basc");
constexpr std::uint32_t kTrns = FourCC("trns");
constexpr std::uint32_t kMARK = FourCC("MARK");
constexpr std::uint32_t kCOMT = FourCC("COMT");
// Compared with the signature inside an APPL chunk, not with a chunk identifier; GetMarkers uses
// it to pick the chunks that hold regions.
constexpr std::uint32_t kAuFM = FourCC("auFM");
// This and the next three are AIFC compression types, the only ones ReadCommonChunk accepts.
constexpr std::uint32_t kNONE = FourCC("NONE");
constexpr std::uint32_t kSowt = FourCC("sowt");
constexpr std::uint32_t kFl32 = FourCC("fl32");
constexpr std::uint32_t kFL32 = FourCC("FL32");

// Wraps one typed read for ReadFields. Nothing is read until the returned function is called, and
// it holds the file by reference, so it must not outlive the file.
template <class T> auto Field(Util::File& file)
{
    return [&file] { return file.ReadValue<T>(); };
}

// Per width, so that the compiler can vectorise the common 2- and 4-byte swaps.
void SwapSamples(std::uint8_t* bytes, std::uint64_t samples, std::uint32_t width)
{
    // Width is the size of one sample, not of a frame, so channels stay in order. Values go
    // through memcpy because the buffer need not be aligned for the integer type. Other widths are
    // reversed in place: the three bytes 12 34 56 become 56 34 12.
    if (width == 2) {
        for (std::uint64_t i = 0; i < samples; ++i) {
            std::uint16_t v;
            std::memcpy(&v, bytes + 2 * i, 2);
            v = __builtin_bswap16(v);
            std::memcpy(bytes + 2 * i, &v, 2);
        }
    } else if (width == 4) {
        for (std::uint64_t i = 0; i < samples; ++i) {
            std::uint32_t v;
            std::memcpy(&v, bytes + 4 * i, 4);
            v = __builtin_bswap32(v);
            std::memcpy(bytes + 4 * i, &v, 4);
        }
    } else {
        for (std::uint64_t i = 0; i < samples; ++i, bytes += width)
            std::reverse(bytes, bytes + width);
    }
}

// Narrows a sample count for the conversion helpers, which are given an int. Frames times channels
// must stay at or below 2147483647 in one read, as a larger count does not survive the cast.
int ToInt(std::uint64_t n)
{
    return static_cast<int>(n);
}

} // namespace

Decoder::Decoder(const FilePath& path) : Decoder(path, {}) {}

Decoder::Decoder(const FilePath& path, std::vector<std::uint32_t> soundChunkIds)
    : ChunkedDecoder(path), m_file(path), m_soundChunkIds(std::move(soundChunkIds))
{
    // Every later ReadValue relies on this, both for numbers and for identifiers compared with the
    // FourCC constants. Sample bytes are read in bulk and are swapped separately.
    m_file.SetByteOrder(Util::File::BigEndian);
}

bool Decoder::IsSoundChunk(std::uint32_t id) const
{
    return id == kSSND ||
           std::find(m_soundChunkIds.begin(), m_soundChunkIds.end(), id) != m_soundChunkIds.end();
}

Decoder::~Decoder()
{
    // A destructor has no way to report a failed close, so the result is dropped.
    if (m_synced)
        (void)m_file.Close();
}

bool Decoder::IsAIFFHeader(std::span<const std::uint8_t> header)
{
    // The size test comes first because bytes 8 to 11 are read after it. Bytes 4 to 7, the FORM
    // size, are not looked at; Open bounds its walk by the real file size instead.
    return header.size() >= 12 && detail::ChunkIdFromBytes(header.data()) == kFORM &&
           detail::ChunkIdFromBytes(header.data() + 8) == kAIFF;
}

bool Decoder::IsAIFCHeader(std::span<const std::uint8_t> header)
{
    return header.size() >= 12 && detail::ChunkIdFromBytes(header.data()) == kFORM &&
           detail::ChunkIdFromBytes(header.data() + 8) == kAIFC;
}

bool Decoder::CanOpen(const FilePath& path)
{
    // This runs the whole of Open, chunk walk included, so it costs as much as opening and also
    // rejects files with a valid header but an unsupported format. The local decoder closes the
    // file when it goes out of scope.
    Decoder decoder(path);
    return decoder.Open().has_value();
}

// The mantissa has an explicit integer bit at the top, so the high word is scaled by 2^(exponent -
// 16383 - 31) and the low word by 2^32 less. For 44100 the exponent is 0x400E (16398) and the high
// word 0xAC440000: the scale is 2^-16, which leaves 0xAC44, or 44100.
double Decoder::ExtendedToDouble(std::uint16_t signExponent, std::uint32_t mantissaHigh,
                                 std::uint32_t mantissaLow)
{
    const int exponent = signExponent & 0x7FFF;
    // The largest exponent holds the infinities (fraction 0 beside the explicit integer bit) and
    // the NaNs (any other fraction).
    if (exponent == 0x7FFF) {
        // The mask drops the explicit integer bit, which is not part of the fraction.
        const bool fraction = (mantissaHigh & 0x7FFFFFFFu) != 0 || mantissaLow != 0;
        if (fraction)
            return std::numeric_limits<double>::quiet_NaN();
        return (signExponent & 0x8000) ? -std::numeric_limits<double>::infinity()
                                       : std::numeric_limits<double>::infinity();
    }
    double value = std::ldexp(static_cast<double>(mantissaHigh), exponent - 16383 - 31) +
                   std::ldexp(static_cast<double>(mantissaLow), exponent - 16383 - 63);
    return (signExponent & 0x8000) ? -value : value;
}

// A failed Tell and a position at or past the end both give 0, so the unsigned subtraction cannot
// wrap and callers simply see nothing left to read.
std::uint64_t Decoder::BytesRemaining() const
{
    const auto at = m_file.Tell();
    if (!at || *at < 0)
        return 0;
    const auto position = static_cast<std::uint64_t>(*at);
    return position >= m_fileSize ? 0 : m_fileSize - position;
}

// An empty optional means the file ended before a full header, which Open takes as the normal end
// of the walk; an error means a read failed. The returned size may include the pad byte: 7 becomes
// 8 when at least 8 bytes follow the header.
DecodeResult<std::optional<Decoder::ChunkHeader>> Decoder::ReadChunkHeader()
{
    if (BytesRemaining() < 4)
        return std::optional<ChunkHeader>();
    auto id = m_file.ReadValue<std::uint32_t>();
    if (!id)
        return id.error();
    if (BytesRemaining() < 4)
        return std::optional<ChunkHeader>();
    auto size = m_file.ReadValue<std::uint32_t>();
    if (!size)
        return size.error();
    std::uint32_t body = size.value();
    // The pad byte of an odd size counts as body, unless the file ends first.
    if ((body & 1) && BytesRemaining() > body)
        ++body;
    return std::optional<ChunkHeader>(ChunkHeader{id.value(), body});
}

DecodeResult<WaveFormat> Decoder::Open()
{
    // Opening an open decoder changes nothing and returns the known format. Close must come first
    // to read the file afresh.
    if (m_synced)
        return m_format;
    m_position = 0;
    m_length = 0;
    m_bitsPerSample = 0;
    m_bigEndianSamples = false;
    m_dataOffset.reset();
    m_dataSize.reset();
    m_chunks.Clear();
    m_applicationChunks.clear();
    for (auto& value : m_bascValues)
        value.reset();
    m_trnsPositions.clear();

    // A failed open before leaves the file open; start again from a closed file.
    (void)m_file.Close();
    if (auto opened = m_file.Open(kAudioFileOpenMode); !opened)
        return opened.error();
    // A size that can't be had becomes 0, which makes BytesRemaining return 0 and ends in the "too
    // small" error below. It must be set before BytesRemaining is first called.
    m_fileSize = m_file.GetSize().value_or(0);
    const std::uint64_t fileSize = BytesRemaining();
    if (fileSize <= 11)
        return MakeError("File size too small to contain a valid AIFF header: %1 bytes")
            .AddArgument(fileSize);
    std::uint8_t header[12];
    if (auto read = m_file.Read(header, sizeof header); !read)
        return read.error();
    const bool isAIFC = IsAIFCHeader(header);
    if (!isAIFC && !IsAIFFHeader(header))
        return MakeError("Invalid AIFF header");

    // For these four kinds the first chunk counts and later ones are skipped.
    bool commonFound = false;
    bool soundFound = false;
    bool bascFound = false;
    bool trnsFound = false;
    for (;;) {
        auto chunk = ReadChunkHeader();
        if (!chunk)
            return chunk.error();
        if (!chunk.value())
            break;
        auto [id, size] = *chunk.value();
        // The start of the body is kept because the handlers below stop wherever their fields end.
        // The seek at the bottom of the loop goes to body + size whatever they consumed.
        const std::uint64_t body = static_cast<std::uint64_t>(m_file.Tell().value_or(0));
        const std::uint64_t remaining = BytesRemaining();
        const bool sound = IsSoundChunk(id);
        // Sound data that runs past the end of the file is cut to what is there and the file is
        // marked truncated. Any other overlong chunk ends the walk without an error, and the file
        // still opens if the common and sound chunks came before it.
        if (size > remaining) {
            if (!sound)
                break;
            size = static_cast<std::uint32_t>(remaining);
            m_truncated = true;
        }
        const std::uint64_t next = body + size;
        if (id == kCOMM) {
            if (!commonFound) {
                commonFound = true;
                if (auto read = ReadCommonChunk(size, isAIFC); !read)
                    return read.error();
            }
        } else if (sound) {
            if (!soundFound) {
                soundFound = true;
                if (auto read = ReadSoundDataChunk(size); !read)
                    return read.error();
            }
        } else if (id == kAPPL) {
            // A body too short for its signature has no application data to offer.
            if (size >= 4) {
                auto signature = m_file.ReadValue<std::uint32_t>();
                if (!signature)
                    return signature.error();
                // The signature is left out of this record, so a body of 20 bytes at 100 is stored
                // as 16 bytes at 104. The entry in m_chunks keeps the full body.
                m_applicationChunks.push_back({signature.value(), body + 4, size - 4});
                m_chunks.Add({kAPPL, body, size, soundFound});
            }
        } else if (id == kBasc) {
            if (!bascFound) {
                bascFound = true;
                if (auto read = ReadBascChunk(body, size); !read)
                    return read.error();
            }
        } else if (id == kTrns) {
            if (!trnsFound) {
                trnsFound = true;
                if (auto read = ReadTrnsChunk(body, size); !read)
                    return read.error();
            }
        } else {
            // Marker and comment chunks land here too; GetMarkers finds them again by identifier.
            // The last value tells whether the sound chunk had already been seen.
            m_chunks.Add({id, body, size, soundFound});
        }
        if (auto seek = m_file.Seek(next); !seek)
            return seek.error();
    }

    // Checked after the walk, since the chunks may come in either order. Past these two tests
    // m_dataOffset and m_dataSize are set, so they can be dereferenced.
    if (!commonFound)
        return MakeError("Didn't find common chunk");
    if (!soundFound)
        return MakeError("Didn't find sound data chunk");
    if (auto seek = m_file.Seek(*m_dataOffset); !seek)
        return seek.error();
    // Never more frames than the sound data holds, truncated or not.
    m_length = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_length, BytesToFrames(*m_dataSize)));
    // Set only once everything has succeeded, so a failed Open can be tried again. The length
    // above is already limited: 1000 declared frames of 16-bit stereo with 2000 bytes of data
    // become 500.
    m_synced = true;
    return m_format;
}

DecodeResult<void> Decoder::ReadCommonChunk(std::uint32_t size, bool isAIFC)
{
    // The fixed part is 2 bytes of channels, 4 of frames, 2 of bit depth and 10 of sample rate, 18
    // in all.
    if (size < 18)
        return MakeError("Common chunk is %1 bytes, expected at least %2 bytes")
            .AddArgument(size)
            .AddArgument(std::uint32_t(18));
    auto fields = ReadFields(Field<std::int16_t>(m_file), Field<std::uint32_t>(m_file),
                             Field<std::int16_t>(m_file), Field<std::uint16_t>(m_file));
    if (!fields)
        return fields.error();
    auto [channels, frames, bits, signExponent] = fields.value();
    std::uint16_t words[4];
    for (auto& word : words) {
        auto read = m_file.ReadValue<std::uint16_t>();
        if (!read)
            return read.error();
        word = read.value();
    }
    // The four 16-bit words are joined in pairs, first word high, to form the two mantissa halves.
    const double rate = ExtendedToDouble(signExponent, std::uint32_t(words[0]) << 16 | words[1],
                                         std::uint32_t(words[2]) << 16 | words[3]);
    // Rounds to the nearest whole number, halves away from zero: 44100.5 gives 44101 and -2.5
    // gives -3.
    const double rounded = std::trunc(rate < 0 ? rate - 0.5 : rate + 0.5);

    // Open does not clear m_format, so an earlier attempt could have left this set. Plain AIFF
    // keeps these two defaults, integer and big-endian.
    m_format.isFloat = false;
    m_bigEndianSamples = true;
    if (isAIFC) {
        auto type = m_file.ReadValue<std::uint32_t>();
        if (!type)
            return type.error();
        const std::uint32_t t = type.value();
        // Nothing to change: the defaults above already describe this type.
        if (t == kNONE) {
        } else if (t == kSowt) {
            m_bigEndianSamples = false;
        } else if (t == kFl32 || t == kFL32) {
            m_format.isFloat = true;
            // The stored bit depth is overridden, so float samples are 4 bytes wide whatever the
            // file says. The readers count on that when they choose a path by width.
            bits = 32;
        } else {
            return MakeError("Bad compression type: %1").AddArgument(t);
        }
    }
    if (channels < 1 || channels > 50)
        return MakeError("Bad number of channels: %1", channels < 1 ? 2 : 0).AddSignedArgument(channels);
    m_format.channels = static_cast<std::uint32_t>(channels);
    // Checked after the compression type, which may have replaced the depth. The range leaves
    // sample widths of 2, 3 or 4 bytes: 16 bits take 2, 20 and 24 take 3, 32 take 4.
    if (bits < 16 || bits > 32)
        return MakeError("Unsupported bit depth: %1").AddSignedArgument(bits);
    m_bitsPerSample = static_cast<std::uint32_t>(bits);
    m_format.bytesPerSample = (m_bitsPerSample + 7) / 8;
    m_length = frames;
    // Checked as a double: an exponent far out of range must not reach an integer conversion.
    if (!IsSupportedSampleRate(rounded)) {
        auto error = MakeError("Bad sampling rate: %1", 2);
        if (std::isnan(rounded))
            error.AddTextArgument(String("not a number"));
        else if (std::fabs(rounded) < 9.0e18)
            error.AddSignedArgument(static_cast<std::int64_t>(rounded));
        else
            error.AddTextArgument(String::NumberDouble(rounded, 0));
        return error;
    }
    m_format.sampleRate = static_cast<std::uint32_t>(rounded);
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadSoundDataChunk(std::uint32_t size)
{
    // These two fields are part of the chunk's size, which is where the 8 in the checks below
    // comes from.
    auto fields = ReadFields(Field<std::uint32_t>(m_file), Field<std::uint32_t>(m_file));
    if (!fields)
        return fields.error();
    const auto [offset, blockSize] = fields.value();
    (void)blockSize;
    // Both sides are widened first: in 32 bits an offset of 0xFFFFFFFF plus 8 would wrap to 7 and
    // pass. The test also keeps the data size below from going negative.
    if (static_cast<std::uint64_t>(size) < static_cast<std::uint64_t>(offset) + 8)
        return MakeError("Invalid offset %1, data chunk only contains %2 bytes")
            .AddArgument(offset)
            .AddArgument(size);
    // Tell now stands just after the two fields, and the offset counts from there. A size of 1016
    // with an offset of 8 leaves 1000 bytes of samples.
    m_dataOffset = static_cast<std::uint64_t>(m_file.Tell().value_or(0)) + offset;
    m_dataSize = static_cast<std::uint64_t>(size) - offset - 8;
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadBascChunk(std::uint64_t offset, std::uint32_t size)
{
    // A chunk too short for its fields is ignored rather than refused, so it does not stop the
    // file from opening. Failed seeks and reads do.
    if (size < 18)
        return XqCore::success();
    if (auto seek = m_file.Seek(offset + 6); !seek)
        return seek.error();
    // Six 16-bit words starting at byte 6 end at byte 18, which is why 18 is the smallest size
    // accepted. Only the words at bytes 6, 12 and 14 are kept; the others are read to step over
    // them.
    struct Basc {
        std::uint16_t v0, v1, v2, v3, v4, v5;
    };
    auto basc = ReadFieldsAs<Basc>(Field<std::uint16_t>(m_file), Field<std::uint16_t>(m_file),
                                   Field<std::uint16_t>(m_file), Field<std::uint16_t>(m_file),
                                   Field<std::uint16_t>(m_file), Field<std::uint16_t>(m_file));
    if (!basc)
        return basc.error();
    m_bascValues[0] = basc.value().v0;
    m_bascValues[1] = basc.value().v3;
    m_bascValues[2] = basc.value().v4;
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadTrnsChunk(std::uint64_t offset, std::uint32_t size)
{
    // The count occupies bytes 72 to 75 and the records start at 76, so a chunk of 76 bytes or
    // fewer has no room for a record.
    if (size <= 76)
        return XqCore::success();
    if (auto seek = m_file.Seek(offset + 72); !seek)
        return seek.error();
    auto count = m_file.ReadValue<std::uint32_t>();
    if (!count)
        return count.error();
    const std::uint32_t n = count.value();
    // The subtraction cannot wrap because size is above 76 here. Ten records need 240 bytes, so a
    // size of at least 316. The limit on n bounds the allocation below, and a count that fails any
    // test leaves the list empty.
    if (n == 0 || n > 50000 || size - 76 < static_cast<std::uint64_t>(n) * 24)
        return XqCore::success();
    m_trnsPositions.resize(n);
    for (auto& position : m_trnsPositions) {
        std::uint8_t record[24];
        if (auto read = m_file.Read(record, sizeof record); !read)
            return read.error();
        // The position is the 4 bytes at offset 4 of each 24-byte record; the rest is passed over.
        position = detail::ChunkIdFromBytes(record + 4);
        // One position beyond the length discards the whole list, not just that record. A position
        // equal to the length is accepted.
        if (position > m_length) {
            m_trnsPositions.clear();
            return XqCore::success();
        }
    }
    return XqCore::success();
}

DecodeResult<void> Decoder::Close()
{
    // If closing fails the decoder still counts as open, so Close can be called again.
    if (auto closed = m_file.Close(); !closed)
        return closed.error();
    m_synced = false;
    return XqCore::success();
}

// Chunks and markers.

bool Decoder::HasApplicationChunk(std::int32_t signature) const
{
    // Callers pass a signed signature while the file's is unsigned; the cast compares the same 32
    // bits.
    return std::any_of(m_applicationChunks.begin(), m_applicationChunks.end(),
                       [&](const ApplicationChunkRecord& c) {
                           return c.signature == static_cast<std::uint32_t>(signature);
                       });
}

DecodeResult<void> Decoder::ReadApplicationChunk(std::int32_t signature, std::vector<std::uint8_t>& data)
{
    // The first chunk with the signature wins, in file order. With no match the result is success
    // and an empty vector, the same as for a chunk without data, so HasApplicationChunk is what
    // tells the two apart.
    for (const auto& chunk : m_applicationChunks)
        if (chunk.signature == static_cast<std::uint32_t>(signature))
            return ReadChunkData(chunk.offset, chunk.size, data);
    data.clear();
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadChunkData(std::uint64_t offset, std::uint32_t size,
                                          std::vector<std::uint8_t>& data)
{
    // The read position is saved here and restored after the read, so that fetching a chunk in the
    // middle of playback leaves the next sample read where it was.
    const std::uint64_t back =
        static_cast<std::uint64_t>(std::max<std::int64_t>(m_file.Tell().value_or(0), 0));
    if (auto seek = m_file.Seek(offset); !seek)
        return seek.error();
    // Never allocate for more than the file still holds.
    const std::uint64_t left = BytesRemaining();
    if (size > left)
        return Util::File::Error(Util::File::Error::Read, "Attempt to read %1 bytes, only read %2 bytes",
                                 m_file.GetPath())
            .AddArgument(size)
            .AddArgument(left);
    data.assign(size, 0);
    if (size != 0)
        if (auto read = m_file.Read(data.data(), size); !read)
            return read.error();
    if (auto seek = m_file.Seek(back); !seek)
        return seek.error();
    return XqCore::success();
}

DecodeResult<String> Decoder::ReadText(std::uint32_t length)
{
    // The buffer is allocated before the read, so callers must first check the length against
    // their chunk, as the three chunk readers below do.
    std::string bytes(length, '\0');
    if (length != 0)
        if (auto read = m_file.Read(bytes.data(), length); !read)
            return read.error();
    return String(std::move(bytes));
}

DecodeResult<void> Decoder::ReadMarkerChunk(const ChunkRecord& chunk)
{
    if (auto seek = m_file.Seek(chunk.offset); !seek)
        return seek.error();
    const std::uint64_t end = chunk.offset + chunk.size;
    auto count = m_file.ReadValue<std::uint16_t>();
    if (!count)
        return count.error();
    for (std::uint32_t i = 0; i < count.value(); ++i) {
        // A count larger than the chunk stops at the chunk's end.
        const std::uint64_t at = static_cast<std::uint64_t>(m_file.Tell().value_or(0));
        // The fixed part of a marker is 7 bytes: 2 of identifier, 4 of position and 1 of name
        // length. The name is checked separately once its length is known.
        if (at + 7 > end)
            break;
        auto fields = ReadFields(Field<std::uint16_t>(m_file), Field<std::uint32_t>(m_file),
                                 Field<std::uint8_t>(m_file));
        if (!fields)
            return fields.error();
        const auto [id, position, length] = fields.value();
        if (at + 7 + length > end)
            break;
        auto name = ReadText(length);
        if (!name)
            return name.error();
        // The length byte and the name together fill an even number of bytes: a 4-character name
        // makes 5, so one pad byte follows. Its result is ignored, so a missing pad byte after the
        // last name is no error.
        if (length % 2 == 0)
            (void)m_file.ReadValue<std::uint8_t>();
        auto& entry = m_markers[id];
        // Resetting the entry means a repeated identifier replaces the earlier marker completely.
        entry = MarkerEntry{};
        entry.position = position;
        entry.label = std::move(name.value());
    }
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadCommentChunk(const ChunkRecord& chunk)
{
    if (auto seek = m_file.Seek(chunk.offset); !seek)
        return seek.error();
    const std::uint64_t end = chunk.offset + chunk.size;
    auto count = m_file.ReadValue<std::uint16_t>();
    if (!count)
        return count.error();
    for (std::uint32_t i = 0; i < count.value(); ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(m_file.Tell().value_or(0));
        // The fixed part of a comment is 8 bytes: a 4-byte time stamp, a 2-byte marker identifier
        // and a 2-byte text length.
        if (at + 8 > end)
            break;
        auto fields = ReadFields(Field<std::uint32_t>(m_file), Field<std::uint16_t>(m_file),
                                 Field<std::uint16_t>(m_file));
        if (!fields)
            return fields.error();
        const auto [timeStamp, id, length] = fields.value();
        (void)timeStamp;
        // The note is bounded by its chunk before anything is allocated.
        if (at + 8 + length > end)
            break;
        auto text = ReadText(length);
        if (!text)
            return text.error();
        // The length field here has 2 bytes, so the text alone decides the padding: odd lengths
        // get a pad byte, the opposite of marker names.
        if (length % 2 == 1)
            if (auto pad = m_file.ReadValue<std::uint8_t>(); !pad)
                return pad.error();
        // Notes attach only to markers already in the map, so ReadMarkerChunk must run first. Text
        // for an unknown identifier is dropped, and a later note for the same marker replaces the
        // earlier one.
        if (auto it = m_markers.find(id); it != m_markers.end())
            it->second.note = std::move(text.value());
    }
    return XqCore::success();
}

// Each record names a start and an end marker, and the pair is merged into one entry. With marker
// 1 at 1000 and marker 2 at 5000, entry 1 ends up spanning 1000 to 5000 under the region's name,
// and marker 2 disappears.
DecodeResult<void> Decoder::ReadRegionChunk(const ApplicationChunkRecord& chunk)
{
    if (auto seek = m_file.Seek(chunk.offset); !seek)
        return seek.error();
    const std::uint64_t end = chunk.offset + chunk.size;
    auto count = m_file.ReadValue<std::uint16_t>();
    if (!count)
        return count.error();
    for (std::uint32_t i = 0; i < count.value(); ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(m_file.Tell().value_or(0));
        if (at + 3 > end)
            break;
        std::uint8_t unused[8];
        if (auto read = m_file.Read(unused, 2); !read)
            return read.error();
        auto length = m_file.ReadValue<std::uint8_t>();
        if (!length)
            return length.error();
        // After the name come 12 more bytes: two 2-byte identifiers and 8 unused bytes. A record
        // is thus 15 bytes plus its name.
        if (at + 3 + length.value() + 12 > end)
            break;
        auto name = ReadText(length.value());
        if (!name)
            return name.error();
        auto ids = ReadFields(Field<std::uint16_t>(m_file), Field<std::uint16_t>(m_file));
        if (!ids)
            return ids.error();
        if (auto read = m_file.Read(unused, 8); !read)
            return read.error();
        const auto [startId, endId] = ids.value();
        auto start = m_markers.find(startId);
        auto stop = m_markers.find(endId);
        // A region is skipped when a marker is missing, both ends are the same marker, or the end
        // does not lie after the start. That includes regions naming an end marker which an
        // earlier region has already consumed.
        if (start == m_markers.end() || stop == m_markers.end() || start == stop ||
            !(stop->second.position > start->second.position))
            continue;
        start->second.end = stop->second.position;
        start->second.label = std::move(name.value());
        // Erased last, because its position is copied just above. Its own label and note go with
        // it.
        m_markers.erase(stop);
    }
    return XqCore::success();
}

DecodeResult<void> Decoder::GetMarkers(std::vector<Marker>& markers)
{
    markers.clear();
    // Parsing happens only while the map is empty; later calls answer from it. The order matters:
    // comments and regions both look up markers by identifier, so without a MARK chunk neither is
    // read.
    if (m_markers.empty()) {
        const ChunkRecord* mark = m_chunks.Find(kMARK);
        if (!mark)
            return XqCore::success();
        if (auto read = ReadMarkerChunk(*mark); !read)
            return read;
        if (const ChunkRecord* comments = m_chunks.Find(kCOMT))
            if (auto read = ReadCommentChunk(*comments); !read)
                return read;
        for (const auto& application : m_applicationChunks)
            if (application.signature == kAuFM)
                if (auto read = ReadRegionChunk(application); !read)
                    return read;
    }
    markers.reserve(m_markers.size());
    // The map is ordered by identifier, so markers come out in that order and not by position.
    for (const auto& [id, entry] : m_markers)
        markers.push_back(Marker{entry.position, entry.end, entry.label, entry.note});
    return XqCore::success();
}

// Samples.

DecodeResult<void> Decoder::SetPosition(std::uint32_t frame)
{
    m_position = frame;
    return SeekToPosition();
}

DecodeResult<void> Decoder::SeekToPosition()
{
    // For 16-bit stereo, frame 100 lies 400 bytes after the start of the sample data.
    if (auto seek = m_file.Seek(m_dataOffset.value_or(0) + FramesToBytes(m_position)); !seek)
        return seek.error();
    return XqCore::success();
}

DecodeResult<void> Decoder::Seek(std::uint32_t frame)
{
    // When CheckSeek returns a result, that is the answer and the position is left alone;
    // otherwise the seek goes ahead.
    if (auto decided = CheckSeek(frame))
        return *decided;
    return SetPosition(frame);
}

DecodeResult<void> Decoder::ReadLittleEndian(std::uint32_t frames, std::uint8_t* destination)
{
    const std::uint64_t bytes = FramesToBytes(frames);
    if (auto read = m_file.Read(std::as_writable_bytes(std::span(destination, bytes))); !read)
        return read.error();
    if (m_bigEndianSamples)
        SwapSamples(destination, static_cast<std::uint64_t>(frames) * m_format.channels,
                    m_format.bytesPerSample);
    return XqCore::success();
}

DecodeResult<void> Decoder::Read24AsFloat(std::uint32_t frames, float* destination)
{
    // The packed 3-byte samples are read into the front of the 4-byte-per-sample destination, so
    // no second buffer is needed.
    auto* bytes = reinterpret_cast<std::uint8_t*>(destination);
    if (auto read = m_file.Read(std::as_writable_bytes(std::span(bytes, FramesToBytes(frames)))); !read)
        return read.error();
    // From the last sample back, so that no unread bytes are overwritten.
    const std::uint64_t samples = static_cast<std::uint64_t>(frames) * m_format.channels;
    // Sample 1 is read from bytes 3 to 5 and written to bytes 4 to 7, touching only bytes of
    // sample 2, which is already converted. The decrement inside the test lets the unsigned index
    // stop after 0.
    for (std::uint64_t i = samples; i-- > 0;) {
        // Sample24 is told the byte order, so no swap is needed first. Dividing by 2^23 maps
        // 4194304 to 0.5.
        const float value =
            static_cast<float>(detail::Sample24(bytes + 3 * i, m_bigEndianSamples)) * (1.0f / 8388608.0f);
        std::memcpy(bytes + 4 * i, &value, sizeof value);
    }
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                 std::uint32_t& framesRead)
{
    return ReadAtPosition(
        "ReadFloatInterleaved %1 when not sync'd", frames, framesRead,
        [&](std::uint32_t n) -> DecodeResult<void> {
            const std::uint32_t b = m_format.bytesPerSample;
            const std::uint64_t samples = static_cast<std::uint64_t>(n) * m_format.channels;
            if (b == 4) {
                // Stored and wanted samples are both 4 bytes wide, so the destination doubles as
                // the read buffer. Float data is finished after this; integers are converted in
                // place.
                if (auto read = ReadLittleEndian(n, reinterpret_cast<std::uint8_t*>(destination)); !read)
                    return read;
                if (!m_format.isFloat) {
                    auto* words = reinterpret_cast<std::int32_t*>(destination);
                    for (std::uint64_t i = 0; i < samples; ++i) {
                        std::int32_t v;
                        std::memcpy(&v, words + i, sizeof v);
                        // A double holds any 32-bit integer exactly, so rounding happens only
                        // once, in the final cast to float. 1073741824 becomes 0.5.
                        destination[i] = static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
                    }
                }
                return XqCore::success();
            }
            if (b == 3 && !m_format.isFloat)
                return Read24AsFloat(n, destination);
            if (b == 2 && !m_format.isFloat) {
                // The stored samples are half as wide as the floats, so they are read into scratch
                // memory and converted from there.
                std::uint8_t* scratch = m_conversion.Reserve(FramesToBytes(n));
                if (auto read = ReadLittleEndian(n, scratch); !read)
                    return read;
                XqPlatform::Vector::Convert(reinterpret_cast<const std::int16_t*>(scratch), destination,
                                            ToInt(samples), 15);
                return XqCore::success();
            }
            // Open yields widths of 2, 3 and 4 bytes, and float only with 4, so the branches above
            // cover the formats it accepts.
            return MakeError("GetNextBlock %1 called, unsupported conversion").AddArgument(n);
        });
}

DecodeResult<void> Decoder::ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                                  std::uint32_t& framesRead)
{
    return ReadAtPosition("ReadFloatInterleaved %1 when not sync'd", frames, framesRead,
                          [&](std::uint32_t n) -> DecodeResult<void> {
                              // One path serves every format: the samples are read into scratch,
                              // made little-endian and widened to doubles from there.
                              std::uint8_t* scratch = m_conversion.Reserve(FramesToBytes(n));
                              if (auto read = ReadLittleEndian(n, scratch); !read)
                                  return read;
                              detail::LittleEndianSamplesToDouble(
                                  scratch, m_format.bytesPerSample, m_format.isFloat, destination,
                                  ToInt(static_cast<std::uint64_t>(n) * m_format.channels));
                              return XqCore::success();
                          });
}

DecodeResult<void> Decoder::ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                                 std::uint32_t& framesRead)
{
    return ReadAtPosition(
        "ReadInt16Interleaved %1 when not sync'd", frames, framesRead,
        [&](std::uint32_t n) -> DecodeResult<void> {
            const std::uint32_t b = m_format.bytesPerSample;
            // 16-bit samples need no conversion, only the byte order, and go straight to the
            // destination. Widths other than 2 and 3 bytes are refused below, so 32-bit files
            // can't be read through this method.
            if (b == 2)
                return ReadLittleEndian(n, reinterpret_cast<std::uint8_t*>(destination));
            if (b != 3)
                return MakeError("GetNextBlock %1 called, unsupported conversion").AddArgument(n);
            // Room for 4 bytes per sample, not 3, since Read24AsFloat widens in place: 512 stereo
            // frames read 3072 bytes but need 4096. A float represents 24-bit values exactly, so
            // nothing is lost before the final conversion.
            auto* scratch = reinterpret_cast<float*>(
                m_conversion.Reserve(static_cast<std::uint64_t>(n) * m_format.channels * 4));
            if (auto read = Read24AsFloat(n, scratch); !read)
                return read;
            XqPlatform::Vector::Convert(scratch, destination,
                                        ToInt(static_cast<std::uint64_t>(n) * m_format.channels),
                                        XqPlatform::Vector::Rounding::Zero, -15);
            return XqCore::success();
        });
}

DecodeResult<void> Decoder::ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                               std::uint32_t& framesRead)
{
    // Samples keep their stored width, so the destination needs frames times channels times
    // bytesPerSample bytes; 24-bit samples stay packed in 3.
    return ReadAtPosition("ReadRawInterleaved %1 when not sync'd", frames, framesRead,
                          [&](std::uint32_t n) { return ReadLittleEndian(n, destination); });
}

} // namespace Audio::Decode::AIFF
