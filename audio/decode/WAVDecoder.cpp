/*
 * Reads RIFF and RF64 WAVE files as sample frames. Open walks the chunk list once: it parses the
 * format, notes where the sample data lies, keeps the broadcast extension in memory and records
 * other chunks by offset, so that markers can be parsed later on request. The read methods build
 * on that state; each passes ReadAtPosition a lambda that fetches stored bytes and, where the
 * caller's sample type differs, converts them through a scratch buffer. Sample reads, marker
 * parsing and chunk reads share one file position, and file access goes through an interface, so a
 * caller can supply something other than a path.
 */
#include "audio/decode/WAVDecoder.h"

#include "XqBase/Util/SampleConversion.h"
#include "audio/decode/FieldReads.h"
#include "platform/vector/Convert.h"
#include "platform/vector/Interleave.h"

#include <algorithm>
#include <cstring>

namespace Audio::Decode::WAV {

namespace {

using FileResult = XqCore::expected<void, Util::File::Error>;

class FileInterface final : public Decoder::AbstractFileInterface {
public:
    explicit FileInterface(const FilePath& path) : m_file(path) {}
    FileResult Open() override
    {
        auto opened = m_file.Open(kAudioFileOpenMode);
        // Taken once: a file of many small chunks asks before every header, and asking the
        // system each time made opening one of a million chunks take seconds.
        m_size = opened ? m_file.GetSize() : std::nullopt;
        return opened;
    }
    FileResult Close() override
    {
        m_size.reset();
        return m_file.Close();
    }
    // Empty when the size or the position is unknown. The decoder's callers turn that into 0, so
    // an unknown amount counts as nothing left and parsing stops instead of reading on.
    std::optional<std::uint64_t> GetBytesRemaining() const override
    {
        const auto at = Tell();
        if (!m_size || !at)
            return std::nullopt;
        // A seek may land past the end, for instance over a missing pad byte, so the subtraction
        // is guarded against wrapping to a huge unsigned number.
        return *at >= *m_size ? 0 : *m_size - *at;
    }
    String GetPath() const override { return m_file.GetPath().ToNativeString(); }
    FileResult Seek(std::uint64_t offset) override { return m_file.Seek(offset); }
    std::optional<std::uint64_t> Tell() const override
    {
        auto position = m_file.Tell();
        // A negative position is reported as unknown, because the cast below would turn it into an
        // enormous offset.
        if (!position || *position < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(*position);
    }
    // Callers take success to mean that the whole span was filled; no count of bytes comes back.
    FileResult Read(std::span<std::uint8_t> bytes) override
    {
        return m_file.Read(std::as_writable_bytes(bytes));
    }

private:
    Util::File m_file;
    std::optional<std::uint64_t> m_size;
};

// One little-endian field (the processors this runs on are little-endian).
template <class T> XqCore::expected<T, Util::File::Error> ReadField(Decoder::AbstractFileInterface& file)
{
    // T must be trivially copyable, as its bytes are overwritten in place. On failure the caller
    // gets the error and not this zero.
    T value{};
    if (auto read = file.Read(std::span(reinterpret_cast<std::uint8_t*>(&value), sizeof(T))); !read)
        return read.error();
    return value;
}

// Makes a deferred read: nothing is consumed until the closure is called. C++ does not fix the
// order in which function arguments are evaluated, so passing closures lets ReadFields, and not
// the compiler, decide when each field is taken from the file. The closure refers to the file and
// must not outlive it.
template <class T> auto Field(Decoder::AbstractFileInterface& file)
{
    return [&file] { return ReadField<T>(file); };
}

// These codes have the first character most significant, matching what ChunkIdFromBytes yields.
// Three-letter identifiers are padded with a space, which is part of the code.
constexpr std::uint32_t kRIFF = FourCC("RIFF");
constexpr std::uint32_t kRF64 = FourCC("RF64");
constexpr std::uint32_t kWAVE = FourCC("WAVE");
constexpr std::uint32_t kDs64 = FourCC("ds64");
constexpr std::uint32_t kFmt = FourCC("fmt ");
constexpr std::uint32_t kData = FourCC("data");
constexpr std::uint32_t kBext = FourCC("bext");
constexpr std::uint32_t kCue = FourCC("cue ");
constexpr std::uint32_t kLIST = FourCC("LIST");
constexpr std::uint32_t kList = FourCC("list");
constexpr std::uint32_t kAdtl = FourCC("adtl");
constexpr std::uint32_t kLabl = FourCC("labl");
constexpr std::uint32_t kNote = FourCC("note");
constexpr std::uint32_t kLtxt = FourCC("ltxt");

constexpr std::uint8_t kGuidTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

int ToInt(std::uint64_t n)
{
    return static_cast<int>(n);
}

} // namespace

Decoder::Decoder(const FilePath& path) : ChunkedDecoder(path), m_file(std::make_unique<FileInterface>(path))
{
}

// The base class is initialised before the members, so the path is taken from the file before the
// pointer is moved away. The pointer must not be null.
Decoder::Decoder(std::unique_ptr<AbstractFileInterface> file)
    : ChunkedDecoder(FilePath(), file->GetPath()), m_file(std::move(file))
{
}

Decoder::~Decoder()
{
    // A destructor has nobody to report to, so a failure to close is dropped.
    if (m_synced)
        (void)m_file->Close();
}

// Twelve bytes are needed: the form at 0, a size at 4 and the type at 8. The size is not looked
// at, so a header whose size field was never filled in is still accepted.
bool Decoder::IsWaveHeader(std::span<const std::uint8_t> header)
{
    if (header.size() < 12)
        return false;
    const std::uint32_t form = detail::ChunkIdFromBytes(header.data());
    return (form == kRIFF || form == kRF64) && detail::ChunkIdFromBytes(header.data() + 8) == kWAVE;
}

// Has three outcomes: an error when a read fails, an empty optional when the file ends before a
// full header, or the header itself. With 6 stray bytes at the end, the identifier is read, 2
// bytes remain for a 4-byte size, and the walk ends quietly instead of failing the file.
DecodeResult<std::optional<Decoder::ChunkHeader>> Decoder::ReadChunkHeader()
{
    std::uint8_t id[4];
    if (m_file->GetBytesRemaining().value_or(0) < 4)
        return std::optional<ChunkHeader>();
    if (auto read = m_file->Read(id); !read)
        return read.error();
    if (m_file->GetBytesRemaining().value_or(0) < 4)
        return std::optional<ChunkHeader>();
    auto size = ReadField<std::uint32_t>(*m_file);
    if (!size)
        return size.error();
    return std::optional<ChunkHeader>(ChunkHeader{detail::ChunkIdFromBytes(id), size.value()});
}

DecodeResult<WaveFormat> Decoder::Open()
{
    // Opening twice is harmless: the file is not parsed again and the position stays where it was.
    if (m_synced)
        return m_format;
    m_position = 0;
    m_length = 0;
    m_dataOffset.reset();
    m_dataSize.reset();
    m_chunks.Clear();
    m_markers.clear();

    // A failed open before leaves the file open; start again from a closed file.
    (void)m_file->Close();
    if (auto opened = m_file->Open(); !opened)
        return opened.error();

    const std::uint64_t fileSize = m_file->GetBytesRemaining().value_or(0);
    if (fileSize < 12)
        return MakeError("File size too small to contain a valid RIFF header: %1 bytes")
            .AddArgument(fileSize);
    std::uint8_t header[12];
    if (auto read = m_file->Read(header); !read)
        return read.error();
    if (!IsWaveHeader(header))
        return MakeError("Invalid RIFF header");

    if (detail::ChunkIdFromBytes(header) == kRF64) {
        const std::uint64_t left = m_file->GetBytesRemaining().value_or(0);
        if (left < 8)
            return MakeError("File size too small to contain a valid RF64 header: %1 bytes")
                .AddArgument(left);
        auto ds64 = ReadChunkHeader();
        if (!ds64)
            return ds64.error();
        if (!ds64.value() || ds64.value()->id != kDs64)
            return MakeError("Invalid RF64 WAVE file: missing 'ds64' chunk");
        const std::uint32_t size = ds64.value()->size;
        // The lower bound ensures that the 8 bytes taken from offset 8 exist; the upper one is the
        // capacity of the stack buffer they are read into.
        if (size < 28 || size > 1024)
            return MakeError("Invalid RF64 WAVE file: invalid size of 'ds64' chunk");
        std::uint8_t body[1024];
        if (auto read = m_file->Read(std::span(body, size)); !read)
            return read.error();
        std::uint64_t dataSize;
        std::memcpy(&dataSize, body + 8, sizeof dataSize);
        // This is provisional: it stands in for the data chunk's size if that holds the
        // placeholder, and is replaced by the bounded size once the data chunk is found.
        m_dataSize = dataSize;
    }

    bool formatFound = false;
    bool dataFound = false;
    for (;;) {
        auto chunk = ReadChunkHeader();
        if (!chunk)
            return chunk.error();
        if (!chunk.value())
            break;
        const auto [id, size] = *chunk.value();
        // The offset of the body is taken before any handler reads from it, as the next chunk's
        // place is computed from it.
        const std::uint64_t bodyOffset = m_file->Tell().value_or(0);
        const std::uint64_t remaining = m_file->GetBytesRemaining().value_or(0);
        // In a plain RIFF file there is no ds64 size, so a data size of 0xFFFFFFFF is kept here
        // and then cut to what the file holds.
        std::uint64_t effective = size;
        if (id == kData && size == 0xFFFFFFFFu && m_dataSize)
            effective = *m_dataSize;
        // A chunk that runs past the end of the file is tolerated. For sample data, the part that
        // exists is used and the file is marked truncated; for another chunk the walk stops, and
        // the checks after the loop decide whether enough was found. A damaged trailing chunk
        // therefore does not spoil a file whose format and data came earlier.
        if (effective > remaining) {
            if (id != kData)
                break;
            effective = remaining;
            m_truncated = true;
        }
        // Chunk bodies are padded to an even length, and the pad byte is not counted in the size.
        // A body at 44 with 5 bytes puts the next header at 44 + 5 + 1 = 50.
        const std::uint64_t next = bodyOffset + effective + (effective & 1);

        if (id == kBext) {
            if (auto read = ReadBroadcastExtension(size, bodyOffset, dataFound); !read)
                return read.error();
        } else if (id == kData) {
            // The first data chunk wins. Later ones are stepped over, and so are repeated format
            // chunks below; neither kind is entered in the chunk records.
            if (!dataFound) {
                m_dataOffset = bodyOffset;
                // An RF64 placeholder size was replaced by the ds64 size above; either way the
                // size is now bounded by the file.
                m_dataSize = effective;
                dataFound = true;
            }
        } else if (id == kFmt) {
            if (!formatFound) {
                if (auto parsed = ReadFormatChunk(size); !parsed)
                    return parsed.error();
                formatFound = true;
            }
        } else {
            // Only the place and size are kept, along with whether the chunk came after the sample
            // data. The body is read when somebody asks for it.
            m_chunks.Add({id, bodyOffset, size, dataFound});
        }
        // Seeking to an absolute offset makes the walk independent of how many bytes a handler
        // consumed; the format parser, for one, may leave part of its chunk unread.
        if (auto seek = m_file->Seek(next); !seek)
            return seek.error();
    }

    // Tested after the walk and not during it, so the format and data chunks may come in either
    // order.
    if (!formatFound)
        return MakeError("Didn't find 'format' chunk", 2);
    if (!dataFound)
        return MakeError("Didn't find 'data' chunk", 1);
    // The walk left the file near its end; position 0 has to correspond to the first byte of
    // sample data.
    if (auto seek = m_file->Seek(*m_dataOffset); !seek)
        return seek.error();
    // Set only when no step can fail any more, because this flag makes a repeated Open return
    // early and makes the destructor close the file. The length is rounded down to whole frames:
    // 10 bytes of 4-byte frames give 2 frames.
    m_synced = true;
    // The 32-bit getters cannot answer more frames than this.
    m_length = static_cast<std::uint32_t>(std::min<std::uint64_t>(*m_dataSize / FrameBytes(), 0xFFFFFFFFu));
    return m_format;
}

// Expects the file to stand at the start of the chunk's body. The fixed part is 2 + 2 + 4 + 4 + 2
// + 2 = 16 bytes, which is the minimum accepted; the extensible form goes on reading from there.
DecodeResult<void> Decoder::ReadFormatChunk(std::uint32_t size)
{
    if (size < 16)
        return MakeError("Format chunk is %1 bytes, expected at least %2 bytes")
            .AddArgument(size)
            .AddArgument(std::uint32_t(16));
    auto fields = ReadFields(Field<std::uint16_t>(*m_file), Field<std::uint16_t>(*m_file),
                             Field<std::uint32_t>(*m_file), Field<std::uint32_t>(*m_file),
                             Field<std::uint16_t>(*m_file), Field<std::uint16_t>(*m_file));
    if (!fields)
        return fields.error();
    // The byte rate and block alignment are ignored. The size of a sample is derived from the bit
    // depth instead, so contradictory header values cannot disturb the frame arithmetic.
    const auto [tag, channels, rate, bytesPerSecond, blockAlign, bits] = fields.value();
    (void)bytesPerSecond;
    (void)blockAlign;
    // Zero channels would make a frame zero bytes long, and Open divides by the frame size.
    if (channels == 0)
        return MakeError("Bad number of channels: %1").AddArgument(std::uint32_t(channels));
    m_format.channels = channels;
    if (!IsSupportedSampleRate(rate))
        return MakeError("Bad sampling rate: %1").AddArgument(rate);
    m_format.sampleRate = rate;

    // Error messages show the tag as a signed number, so 0xFFFF appears as -1.
    const auto signedTag = static_cast<std::int16_t>(tag);
    auto unsupported = [&, bits = bits] {
        return MakeError("Unsupported bit depth / wave format combination: %1/%2")
            .AddArgument(std::uint32_t(bits))
            .AddSignedArgument(signedTag);
    };
    // Tag 1 is integer PCM and tag 3 is floating point; the extensible form carries the same two
    // numbers in the first field of its GUID.
    if (tag == 1 || tag == 3) {
        m_format.isFloat = tag == 3;
        const auto width = StoredSampleBytes(m_format.isFloat, bits);
        if (!width)
            return unsupported();
        m_format.bytesPerSample = *width;
    } else if (tag == 0xFFFE) {
        auto extension = ReadField<std::uint16_t>(*m_file);
        if (!extension)
            return extension.error();
        // The extension needs 22 bytes: 2 for the valid bits, 4 for the speaker mask and 16 for
        // the GUID, which is read as 4 + 2 + 2 + 8.
        if (extension.value() < 22)
            return MakeError("Expected wave format extensible chunk, only %1 extra bytes")
                .AddArgument(std::uint32_t(extension.value()));
        auto ext = ReadFields(Field<std::uint16_t>(*m_file), Field<std::uint32_t>(*m_file),
                              Field<std::uint32_t>(*m_file), Field<std::uint16_t>(*m_file),
                              Field<std::uint16_t>(*m_file));
        if (!ext)
            return ext.error();
        Guid guid;
        std::uint32_t mask;
        std::uint16_t validBits;
        std::tie(validBits, mask, guid.data1, guid.data2, guid.data3) = ext.value();
        (void)validBits;
        if (auto read = m_file->Read(guid.data4); !read)
            return read.error();
        // Apart from its first field, the GUID has to match the standard pattern exactly; only
        // then does that first field mean a format tag.
        const bool standard = guid.data2 == 0 && guid.data3 == 0x0010 &&
                              std::memcmp(guid.data4, kGuidTail, sizeof kGuidTail) == 0;
        if (!standard || (guid.data1 != 1 && guid.data1 != 3))
            return MakeError("Invalid wave format extensible subtype GUID %1")
                .AddTextArgument(GuidText(guid));
        m_format.isFloat = guid.data1 == 3;
        // The width comes from the container's bit depth in the fixed part, not from the valid
        // bits. Samples with 20 valid bits in a 24-bit container are read as 3 bytes each.
        const auto width = StoredSampleBytes(m_format.isFloat, bits);
        if (!width)
            return unsupported();
        m_format.bytesPerSample = *width;
        m_format.channelMask = mask;
    } else {
        return MakeError("Bad wave format tag: %1").AddSignedArgument(signedTag);
    }
    return XqCore::success();
}

// Gives the bytes one sample takes in the file, or nothing for a depth that cannot be read. Floats
// must be exactly 32 or 64 bits, while integers are rounded up to whole bytes: 12 bits give (12 +
// 7) / 8 = 2 and 20 bits give 3. The result is at least 1, so frame sizes cannot become zero
// through it.
std::optional<std::uint32_t> Decoder::StoredSampleBytes(bool isFloat, std::uint32_t bits)
{
    if (isFloat)
        return bits == 32 || bits == 64 ? std::optional<std::uint32_t>(bits / 8) : std::nullopt;
    // Integer samples narrower than their container are stored left-justified in whole bytes.
    return bits >= 1 && bits <= 32 ? std::optional<std::uint32_t>((bits + 7) / 8) : std::nullopt;
}

String Decoder::GuidText(const Guid& guid)
{
    String text("%1/%2/%3/%4%4%4%4%4%4%4%4");
    text = text.Arg(String::NumberUInt(guid.data1, 16))
               .Arg(String::NumberUInt(guid.data2, 16))
               .Arg(String::NumberUInt(guid.data3, 16));
    for (std::uint8_t byte : guid.data4)
        text = text.Arg(String::NumberUInt(byte, 16));
    return text;
}

DecodeResult<void> Decoder::ReadBroadcastExtension(std::uint32_t size, std::uint64_t offset, bool afterData)
{
    // Recorded like other chunks, so it can be found by identifier as well as through the copy
    // kept in memory.
    m_chunks.Add({kBext, offset, size, afterData});
    // A body shorter than 602 bytes fails the whole Open, unlike a chunk that runs past the end of
    // the file.
    if (size <= 601)
        return MakeError("Invalid size for BWF bext chunk");
    // The walk only gets here when the body lies inside the file.
    m_broadcastExtension.resize(size);
    if (auto read = m_file->Read(m_broadcastExtension); !read)
        return read.error();
    return XqCore::success();
}

DecodeResult<void> Decoder::Close()
{
    // If closing fails, the decoder stays sync'd. After a successful close the chunk records and
    // markers remain until the next Open clears them.
    if (auto closed = m_file->Close(); !closed)
        return closed.error();
    m_synced = false;
    return XqCore::success();
}

// Metadata.

DecodeResult<void> Decoder::ReadChunkData(std::uint64_t offset, std::uint32_t size,
                                          std::vector<std::uint8_t>& data)
{
    // The position is remembered and restored afterwards, because sample reading uses the same
    // file and would otherwise continue from inside this chunk.
    const std::uint64_t back = m_file->Tell().value_or(0);
    if (auto seek = m_file->Seek(offset); !seek)
        return seek.error();
    // Never allocate for more than the file still holds.
    const std::uint64_t left = m_file->GetBytesRemaining().value_or(0);
    if (size > left)
        return Util::File::Error(Util::File::Error::Read, "Attempt to read %1 bytes, only read %2 bytes",
                                 m_file->GetPath())
            .AddArgument(size)
            .AddArgument(left);
    data.assign(size, 0);
    if (auto read = m_file->Read(data); !read)
        return read.error();
    if (auto seek = m_file->Seek(back); !seek)
        return seek.error();
    return XqCore::success();
}

DecodeResult<void> Decoder::GetOriginatorReference(String& reference) const
{
    if (!m_synced)
        return MakeError("GetOriginatorReference %1 when not sync'd").AddTextArgument(m_file->GetPath());
    // The reference occupies bytes 288 to 319, hence the 320. Since shorter extensions are refused
    // at Open, a smaller buffer means that the file had none, which gives an empty string and not
    // an error.
    if (m_broadcastExtension.size() < 320)
        reference = String();
    else
        reference =
            String::FromCharArray(reinterpret_cast<const char*>(m_broadcastExtension.data()) + 288, 32);
    return XqCore::success();
}

DecodeResult<void> Decoder::GetMarkers(std::vector<Marker>& markers)
{
    markers.clear();
    // Parsed on the first request and kept; later calls copy the stored markers without touching
    // the file.
    if (m_markers.empty()) {
        const ChunkRecord* cue = m_chunks.Find(kCue);
        if (!cue)
            return XqCore::success();
        if (auto seek = m_file->Seek(cue->offset); !seek)
            return seek.error();
        // Cue points have to come first: ReadList attaches labels and ranges to markers that
        // already exist and creates none itself.
        if (auto read = ReadCuePoints(cue->size); !read)
            return read.error();
        for (const ChunkRecord& chunk : m_chunks.Records()) {
            if (chunk.id != kLIST && chunk.id != kList)
                continue;
            if (auto seek = m_file->Seek(chunk.offset); !seek)
                return seek.error();
            auto parsed = ReadList(chunk.size);
            if (!parsed)
                return parsed.error();
            // The first list holding marker texts ends the search. Lists of another type answer
            // false and are passed over.
            if (parsed.value())
                break;
        }
    }
    markers.reserve(m_markers.size());
    for (const auto& [id, marker] : m_markers)
        markers.push_back(marker);
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadCuePoints(std::uint32_t size)
{
    auto count = ReadField<std::uint32_t>(*m_file);
    if (!count)
        return count.error();
    // In 64 bits: a count near 2^32 / 24 must not wrap into a match.
    if (static_cast<std::uint64_t>(size) != 4 + 24 * static_cast<std::uint64_t>(count.value()))
        return MakeError("Invalid size for cue points");
    // Receives the six 32-bit fields of one 24-byte record, in file order. Only the identifier and
    // the sample offset matter here.
    auto record = [this](std::uint32_t id, std::uint32_t position, std::uint32_t chunkId,
                         std::uint32_t chunkStart, std::uint32_t blockStart, std::uint32_t sampleOffset) {
        (void)position;
        (void)chunkId;
        (void)chunkStart;
        (void)blockStart;
        // Keyed by identifier, so a repeated one does not add a second marker but moves the first
        // to the later position.
        m_markers[id].position = sampleOffset;
        return std::make_tuple(id, sampleOffset);
    };
    for (std::uint32_t i = 0; i < count.value(); ++i) {
        auto point = ReadFieldsThen(record, Field<std::uint32_t>(*m_file), Field<std::uint32_t>(*m_file),
                                    Field<std::uint32_t>(*m_file), Field<std::uint32_t>(*m_file),
                                    Field<std::uint32_t>(*m_file), Field<std::uint32_t>(*m_file));
        if (!point)
            return point.error();
    }
    return XqCore::success();
}

// Reads the labels, notes and ranges of an associated data list into the existing markers. Answers
// false, having consumed only the type, when the list is of another kind, and true when it has
// been worked through or the file ended.
DecodeResult<bool> Decoder::ReadList(std::uint32_t size)
{
    const std::uint64_t end = m_file->Tell().value_or(0) + size;
    auto type = ReadField<std::uint32_t>(*m_file);
    if (!type)
        return type.error();
    // ReadField yields the first character in the lowest byte, while the constants have it in the
    // highest, hence the swap.
    if (__builtin_bswap32(type.value()) != kAdtl)
        return false;
    for (;;) {
        // An unknown position counts as the end of the list, so the loop terminates.
        const std::uint64_t at = m_file->Tell().value_or(end);
        if (at >= end)
            break;
        auto header = ReadChunkHeader();
        if (!header)
            return header.error();
        if (!header.value())
            return true;
        const auto [id, subSize] = *header.value();
        const std::uint64_t body = m_file->Tell().value_or(end);
        // Bounded by the list and by the file before anything is read or allocated.
        const std::uint64_t listLeft = body <= end ? end - body : 0;
        const std::uint64_t fileLeft = m_file->GetBytesRemaining().value_or(0);
        // Checked for the kinds whose contents are used; unknown kinds are skipped by the seek
        // below without reading their body.
        const bool fits = subSize <= listLeft && subSize <= fileLeft;
        const std::uint64_t next = body + subSize + (subSize & 1);
        if (id == kLabl || id == kNote) {
            // The first 4 bytes are the cue identifier and the rest is text. A size of 9 leaves 5
            // bytes of text, and a size of exactly 4 gives an empty one.
            if (subSize < 4 || !fits)
                return MakeError("Invalid size for label");
            auto cueId = ReadField<std::uint32_t>(*m_file);
            if (!cueId)
                return cueId.error();
            String text;
            if (subSize > 4) {
                std::string bytes(subSize - 4, '\0');
                if (auto read =
                        m_file->Read(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
                    !read)
                    return read.error();
                text = String::FromCharArray(bytes.data(), static_cast<unsigned int>(bytes.size()));
            }
            // Text for an identifier without a cue point is dropped.
            if (auto it = m_markers.find(cueId.value()); it != m_markers.end())
                (id == kLabl ? it->second.label : it->second.note) = std::move(text);
        } else if (id == kLtxt) {
            if (subSize < 20 || !fits)
                return MakeError("Invalid size for labeled text");
            // The numeric fields add up to 3 * 4 + 4 * 2 = 20 bytes, the minimum size tested
            // above. Any text after them is left unread.
            struct LabelledText {
                std::uint32_t cueId, sampleLength, purpose;
                std::uint16_t country, language, dialect, codePage;
                String text;
            };
            auto ltxt = ReadFieldsAs<LabelledText>(
                Field<std::uint32_t>(*m_file), Field<std::uint32_t>(*m_file), Field<std::uint32_t>(*m_file),
                Field<std::uint16_t>(*m_file), Field<std::uint16_t>(*m_file), Field<std::uint16_t>(*m_file),
                Field<std::uint16_t>(*m_file));
            if (!ltxt)
                return ltxt.error();
            const auto& value = ltxt.value();
            // The end frame is inclusive: position 100 with a length of 50 ends at 149. A length
            // of 0 leaves the marker a point, and would otherwise put the end before the start.
            if (auto it = m_markers.find(value.cueId); it != m_markers.end() && value.sampleLength != 0)
                it->second.end = it->second.position + value.sampleLength - 1;
        }
        if (auto seek = m_file->Seek(next); !seek)
            return seek.error();
    }
    return true;
}

// Samples.

DecodeResult<void> Decoder::Seek(std::uint32_t frame)
{
    // CheckSeek may settle the request by itself, with success or an error; the file is moved only
    // when it leaves the matter open.
    if (auto decided = CheckSeek(frame))
        return *decided;
    m_position = frame;
    return SeekToPosition();
}

DecodeResult<void> Decoder::SeekToPosition()
{
    // With data at byte 44 and 4-byte frames, frame 100 lies at 44 + 100 * 4 = 444.
    if (auto seek = m_file->Seek(*m_dataOffset + m_position * FrameBytes()); !seek)
        return seek.error();
    return XqCore::success();
}

// Reads from wherever the file stands and does not touch m_position. The destination must have
// room for the full number of frames in their stored layout.
DecodeResult<void> Decoder::ReadStored(std::uint32_t frames, std::uint8_t* destination)
{
    if (auto read = m_file->Read(std::span(destination, frames * FrameBytes())); !read)
        return read.error();
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                               std::uint32_t& framesRead)
{
    // The stored bytes already have the layout that GetFormat names, so no conversion is needed.
    return ReadAtPosition("ReadRawInterleaved %1 when not sync'd", frames, framesRead,
                          [&](std::uint32_t n) { return ReadStored(n, destination); });
}

DecodeResult<void> Decoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                 std::uint32_t& framesRead)
{
    const std::uint32_t b = m_format.bytesPerSample;
    return ReadAtPosition(
        "ReadFloatInterleaved %1 when not sync'd", frames, framesRead,
        [&](std::uint32_t n) -> DecodeResult<void> {
            // 32-bit floats go straight into the caller's buffer. The other supported formats pass
            // through scratch space, as their stored size may differ from that of the result.
            if (m_format.isFloat && b == 4)
                return ReadStored(n, reinterpret_cast<std::uint8_t*>(destination));
            if (!(m_format.isFloat ? b == 8 : b >= 1 && b <= 4))
                return MakeError("ReadFloatInterleaved %1 called, unsupported conversion")
                    .AddArgument(frames);
            std::uint8_t* scratch = m_conversion.Reserve(n * FrameBytes());
            if (auto read = ReadStored(n, scratch); !read)
                return read;
            // Multiplied in 64 bits, then narrowed, since the vector routine counts samples in an
            // int. It counts samples, not frames: 512 stereo frames are 1024.
            const int samples = ToInt(static_cast<std::uint64_t>(n) * m_format.channels);
            if (m_format.isFloat)
                XqPlatform::Vector::Convert(reinterpret_cast<const double*>(scratch), destination, samples);
            else
                Util::ConvertIntegerToFloat(n * m_format.channels, scratch, destination, static_cast<int>(b));
            return XqCore::success();
        });
}

DecodeResult<void> Decoder::ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                                  std::uint32_t& framesRead)
{
    const std::uint32_t b = m_format.bytesPerSample;
    return ReadAtPosition("ReadFloatInterleaved %1 when not sync'd", frames, framesRead,
                          [&](std::uint32_t n) -> DecodeResult<void> {
                              // Narrower than the float version: 8-bit integers are refused here.
                              if (!(m_format.isFloat ? b == 4 || b == 8 : b >= 2 && b <= 4))
                                  return MakeError("ReadFloatInterleaved %1 called, unsupported conversion")
                                      .AddArgument(frames);
                              if (m_format.isFloat && b == 8)
                                  return ReadStored(n, reinterpret_cast<std::uint8_t*>(destination));
                              std::uint8_t* scratch = m_conversion.Reserve(n * FrameBytes());
                              if (auto read = ReadStored(n, scratch); !read)
                                  return read;
                              // Handles both remaining cases, 32-bit floats and integers of 2 to 4
                              // bytes, told apart by the float flag and the width.
                              detail::LittleEndianSamplesToDouble(
                                  scratch, b, m_format.isFloat, destination,
                                  ToInt(static_cast<std::uint64_t>(n) * m_format.channels));
                              return XqCore::success();
                          });
}

DecodeResult<void> Decoder::ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                                 std::uint32_t& framesRead)
{
    const std::uint32_t b = m_format.bytesPerSample;
    const bool pcm = !m_format.isFloat;
    return ReadAtPosition(
        "ReadInt16Interleaved %1 when not sync'd", frames, framesRead,
        [&](std::uint32_t n) -> DecodeResult<void> {
            // Only 16-bit and 24-bit integers and 32-bit floats can be delivered as 16-bit
            // samples; other formats fail before anything is read.
            if (!((pcm && (b == 2 || b == 3)) || (m_format.isFloat && b == 4)))
                return MakeError("ReadInt16Interleaved %1 called, unsupported conversion")
                    .AddArgument(frames);
            if (pcm && b == 2)
                return ReadStored(n, reinterpret_cast<std::uint8_t*>(destination));
            std::uint8_t* scratch = m_conversion.Reserve(n * FrameBytes());
            if (auto read = ReadStored(n, scratch); !read)
                return read;
            const int samples = ToInt(static_cast<std::uint64_t>(n) * m_format.channels);
            // Floats are rounded toward zero, in keeping with the 24-bit branch below.
            if (m_format.isFloat) {
                XqPlatform::Vector::Convert(reinterpret_cast<const float*>(scratch), destination, samples,
                                            XqPlatform::Vector::Rounding::Zero, -15);
                return XqCore::success();
            }
            // Samples are packed 3 bytes apart. Division is used because a right shift would round
            // down: -300 / 256 gives -1, while shifting by 8 bits gives -2.
            for (int i = 0; i < samples; ++i)
                destination[i] =
                    static_cast<std::int16_t>(detail::Sample24(scratch + 3 * i, false) / 256); // toward zero
            return XqCore::success();
        });
}

} // namespace Audio::Decode::WAV
