/*
 * Turns state text into a length-prefixed zlib chunk and back. GetSize and Write each compress the
 * text afresh, so a buffer sized by the one fits the other only while the text stays the same.
 * Inflate goes the other way and checks the header and the stream size before it allocates. No
 * state is kept between calls.
 */
#include "PluginCore/Plugin/StateChunk.h"

#include "XqBase/Util/DictionaryJSON.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace PluginCore {

namespace {

// Deflate cannot expand more than 1032 to 1 (two one-bit codes for a 258-byte match), so no
// stream of the given size can fill a larger buffer than this.
std::uint64_t MostInflatedBytes(std::size_t streamBytes)
{
    // Widening before the multiplication keeps the product from wrapping where size_t has 32 bits.
    // A 10-byte stream gives 10 * 1032 + 1024 = 11344.
    return static_cast<std::uint64_t>(streamBytes) * 1032u + 1024u;
}

// The caller must have made sure that four bytes are present. The bytes 2C 01 00 00 give 0x2C + 1
// * 256 = 300 on a machine of either byte order.
std::uint32_t ReadLength(std::span<const std::uint8_t> chunk)
{
    return static_cast<std::uint32_t>(chunk[0]) | static_cast<std::uint32_t>(chunk[1]) << 8 |
           static_cast<std::uint32_t>(chunk[2]) << 16 | static_cast<std::uint32_t>(chunk[3]) << 24;
}

void WriteLength(std::uint32_t n, std::uint8_t* out)
{
    out[0] = static_cast<std::uint8_t>(n);
    out[1] = static_cast<std::uint8_t>(n >> 8);
    out[2] = static_cast<std::uint8_t>(n >> 16);
    out[3] = static_cast<std::uint8_t>(n >> 24);
}

} // namespace

XqCore::Private::String StateChunk::Serialize(const Util::Dictionary& tree)
{
    return Util::DictionaryToJSONText(tree);
}

std::optional<Util::Dictionary> StateChunk::Parse(std::span<const std::uint8_t> text)
{
    return Util::ParseDictionaryJSON(text);
}

std::vector<std::uint8_t> StateChunk::Compress(std::string_view text)
{
    // The limit also keeps the length within the 32-bit header and zlib's uInt counters. An empty
    // result can only mean failure, because even an empty text compresses to a few bytes.
    if (text.size() > kMaxTextBytes)
        return {};
    const auto n = static_cast<uLong>(text.size());
    std::vector<std::uint8_t> out(compressBound(n), 0);

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // zlib does not write through next_in; the cast only satisfies its old interface.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(n);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // A single call is enough because the output has room for the worst case; any result but
    // Z_STREAM_END counts as failure.
    const int result = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return {};
    out.resize(written);
    return out;
}

std::uint32_t StateChunk::GetSize(std::string_view text)
{
    const std::vector<std::uint8_t> compressed = Compress(text);
    if (compressed.empty())
        return kHeaderBytes;
    return kHeaderBytes + static_cast<std::uint32_t>(compressed.size());
}

bool StateChunk::Write(std::string_view text, std::span<std::uint8_t> buffer)
{
    const std::vector<std::uint8_t> compressed = Compress(text);
    if (compressed.empty() || buffer.size() < kHeaderBytes)
        return false;
    const std::size_t size = kHeaderBytes + compressed.size();
    if (size > buffer.size())
        return false;
    WriteLength(static_cast<std::uint32_t>(text.size()), buffer.data());
    std::memcpy(buffer.data() + kHeaderBytes, compressed.data(), compressed.size());
    // A 100-byte chunk in a 120-byte buffer has been written by now, yet the call returns false.
    return size == buffer.size();
}

std::optional<std::vector<std::uint8_t>> StateChunk::Inflate(std::span<const std::uint8_t> chunk)
{
    if (chunk.size() < kHeaderBytes)
        return std::nullopt;
    const std::uint32_t announced = ReadLength(chunk);
    if (announced > kMaxTextBytes)
        return std::nullopt;
    const std::span<const std::uint8_t> stream = chunk.subspan(kHeaderBytes);
    if (stream.size() > kMaxTextBytes)
        return std::nullopt;

    // Never more room than the stream could fill: a short chunk announcing a long text costs
    // nothing.
    const auto capacity =
        static_cast<std::size_t>(std::min<std::uint64_t>(announced, MostInflatedBytes(stream.size())));
    std::vector<std::uint8_t> text(capacity, 0);
    std::uint8_t spare = 0;

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    // An empty vector may have a null data pointer, which inflate rejects. The spare byte gives it
    // a valid address, with no room announced, so the stream of an empty text can still end
    // properly.
    z.next_out = text.empty() ? &spare : text.data();
    z.avail_out = static_cast<uInt>(text.size());
    const int result = inflate(&z, Z_FINISH);
    const uLong inflated = z.total_out;
    inflateEnd(&z);
    // Anything but a complete stream (damaged, cut short, or longer than announced) is refused.
    if (result != Z_STREAM_END)
        return std::nullopt;
    text.resize(inflated);
    return text;
}

} // namespace PluginCore
