/*
 * Reads and writes typed values, strings and raw bytes in one growable buffer at a shared
 * position. Writes end in Put, which enlarges the buffer, copies and advances; reads check the
 * bounds first, then copy and advance. Typed values pass through the encoding helpers, which apply
 * the byte order, so the reader must use the order the writer had. To read back what was just
 * written, seek to its start first.
 */
#include "XqBase/Util/ByteStream.h"

#include "XqBase/Util/detail/StreamEncoding.h"
#include "XqBase/Util/detail/TypedDataStream.h"

#include <algorithm>

namespace Util {

// Undefined at the end: the file may share a translation unit with the other streams.
#define XQ_THROW_STREAM(message) detail::ThrowDataStreamIO((message), "XqBase/Util/ByteStream", __LINE__)

ByteStream::ByteStream(uint32_t capacity)
{
    m_buffer.reserve(capacity);
}

ByteStream::ByteStream(std::vector<char>&& bytes) : m_buffer(std::move(bytes))
{
    bytes.clear();
}

ByteStream::ByteStream(uint32_t count, const void* bytes)
{
    if (count != 0) {
        const char* p = static_cast<const char*>(bytes);
        m_buffer.assign(p, p + count);
    }
}

ByteStream::ByteStream(std::span<const uint8_t> bytes) : m_buffer(bytes.begin(), bytes.end()) {}

ByteStream::~ByteStream() = default;

void ByteStream::Clear()
{
    m_buffer.clear();
    m_position = 0;
}

// The source must lie outside the buffer, as growth can move the storage. Bytes already present at
// the position are overwritten, not shifted.
void ByteStream::Put(const void* bytes, std::size_t n)
{
    const uint64_t end = static_cast<uint64_t>(m_position) + n;
    if (m_buffer.size() < end) {
        if (m_buffer.capacity() < end) {
            // Geometric growth keeps long runs of inserts amortised constant per byte.
            m_buffer.reserve(std::max<std::size_t>(end, m_buffer.capacity() + m_buffer.capacity() / 2));
        }
        // Zero-fills a gap left by seeking past the end: with size 4, position 10 and two bytes,
        // the size becomes 12 and bytes 4 to 9 are zero.
        m_buffer.resize(end);
    }
    std::memcpy(m_buffer.data() + m_position, bytes, n);
    m_position = static_cast<uint32_t>(end);
}

template <typename T> ByteStream& ByteStream::Extract(T& value)
{
    constexpr std::size_t n = detail::StreamWidth<T>();
    // Summed in 64 bits, since a position near the 32-bit limit could otherwise wrap and pass the
    // check.
    if (m_buffer.size() < static_cast<uint64_t>(m_position) + n) {
        XQ_THROW_STREAM(String("Can't extract %1 bytes at position %2, total size %3")
                            .ArgUInt(static_cast<unsigned int>(n))
                            .ArgUInt(m_position)
                            .ArgUInt(Size()));
    }
    value = detail::Decode<T>(reinterpret_cast<const unsigned char*>(m_buffer.data()) + m_position,
                              IsReversed(m_byteOrder));
    m_position += static_cast<uint32_t>(n);
    return *this;
}

template <typename T> ByteStream& ByteStream::Insert(T value)
{
    if (!detail::FitsStreamWidth(value)) {
        XQ_THROW_STREAM(String("Can't insert %1: %2").Arg(detail::ValueText(value)).Arg(detail::kOutOfRange));
    }
    unsigned char bytes[8];
    detail::Encode(value, bytes, IsReversed(m_byteOrder));
    Put(bytes, detail::StreamWidth<T>());
    return *this;
}

ByteStream& ByteStream::operator>>(std::vector<char>& bytes)
{
    const std::size_t count = bytes.size();
    if (count == 0) {
        return *this;
    }
    // Split in two so the subtraction can't go below zero: with size 10 and count 4, position 6 is
    // the last one accepted.
    if (count > m_buffer.size() || m_position > m_buffer.size() - count) {
        bytes.clear();
        XQ_THROW_STREAM(String("Can't read %1 bytes").ArgUInt64(count));
    }
    std::memcpy(bytes.data(), m_buffer.data() + m_position, count);
    m_position += static_cast<uint32_t>(count);
    return *this;
}

// Expects the length prefix whatever the write setting is, so text written without it needs
// ReadBytes. A refused length leaves the position after the prefix.
ByteStream& ByteStream::operator>>(String& text)
{
    text.clear();
    unsigned int length = 0;
    *this >> length;
    // Comes before the allocation, so a corrupt length can't request a huge buffer.
    if (length > kMaxStringLength) {
        XQ_THROW_STREAM(String("Improbable string length %1").ArgUInt(length));
    }
    if (length == 0) {
        return *this;
    }
    if (length > m_buffer.size() || m_position > m_buffer.size() - length) {
        XQ_THROW_STREAM(String("Can't read string of length %1").ArgUInt(length));
    }
    // The extra zero byte ends the text, as String is given a pointer and no length.
    std::vector<char> bytes(length + 1, '\0');
    std::memcpy(bytes.data(), m_buffer.data() + m_position, length);
    m_position += length;
    text = String(bytes.data());
    return *this;
}

void ByteStream::ReadBytes(uint32_t count, void* destination)
{
    if (count == 0) {
        return;
    }
    if (count > m_buffer.size() || m_position > m_buffer.size() - count) {
        XQ_THROW_STREAM(String("Can't read %1 bytes").ArgUInt(count));
    }
    std::memcpy(destination, m_buffer.data() + m_position, count);
    m_position += count;
}

ByteStream& ByteStream::operator<<(const std::vector<char>& bytes)
{
    if (!bytes.empty()) {
        Put(bytes.data(), bytes.size());
    }
    return *this;
}

ByteStream& ByteStream::operator<<(const String& text)
{
    const uint32_t length = text.size();
    if (m_writeStringLength) {
        *this << static_cast<unsigned int>(length);
    }
    if (length != 0) {
        Put(text.data(), length);
    }
    return *this;
}

void ByteStream::WriteBytes(uint32_t count, const void* source)
{
    if (count != 0) {
        Put(source, count);
    }
}

// Instantiated here because Extract and Insert are defined only in this source; the header's
// extern declaration relies on it.
template class TypedDataStream<ByteStream>;

} // namespace Util

#undef XQ_THROW_STREAM
