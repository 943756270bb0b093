#pragma once

#include "XqBase/Util/DataStream.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace Util {

// Data stream over an owned, growable byte buffer. Reads and writes share one position, which may lie
// beyond the end; an insert there zero-fills the gap. One thread at a time; no locks.
class ByteStream : public TypedDataStream<ByteStream> {
public:
    // Empty, with room reserved for `capacity` bytes.
    explicit ByteStream(uint32_t capacity = 0);
    // Takes over the vector's storage; the caller's vector is left empty.
    explicit ByteStream(std::vector<char>&& bytes);
    // Copies `count` bytes (the pointer is not read for 0).
    ByteStream(uint32_t count, const void* bytes);
    explicit ByteStream(std::span<const uint8_t> bytes);
    ~ByteStream() override;

    using TypedDataStream::operator>>;
    using TypedDataStream::operator<<;

    ByteStream& operator>>(std::vector<char>& bytes) override;
    ByteStream& operator>>(String& text) override;


    void ReadBytes(uint32_t count, void* destination) override;

    ByteStream& operator<<(const std::vector<char>& bytes) override;
    ByteStream& operator<<(const String& text) override;

    void WriteBytes(uint32_t count, const void* source) override;

    bool AtEnd() const override { return m_position >= Size(); }
    uint32_t Tell() const override { return m_position; }
    uint32_t Size() const override { return static_cast<uint32_t>(m_buffer.size()); }
    uint32_t Remaining() const override { return Size() - m_position; }
    // Low 32 bits of the position; no check, no growth.
    void Seek(uint64_t position) override { m_position = static_cast<uint32_t>(position); }
    void Skip(uint32_t count) override { Seek(static_cast<uint32_t>(m_position + count)); }

    // Empties the buffer (keeping its capacity) and rewinds; the settings stay.
    void Clear();

    // Inserts the value's bytes as they lie in memory (reversed for byte orders other than 0 and 1;
    // single bytes never), growing the buffer as needed. 1, 2, 4 and 8-byte values.
    template <typename T> ByteStream& InsertValue(const T& value)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        if (IsReversed(m_byteOrder)) {
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) {
                const unsigned char t = bytes[i];
                bytes[i] = bytes[sizeof(T) - 1 - i];
                bytes[sizeof(T) - 1 - i] = t;
            }
        }
        Put(bytes, sizeof(T));
        return *this;
    }

    const std::vector<char>& GetBuffer() const { return m_buffer; }
    const char* GetData() const { return m_buffer.data(); }

private:
    friend class TypedDataStream<ByteStream>;
    template <typename T> ByteStream& Extract(T& value);
    template <typename T> ByteStream& Insert(T value);
    // Makes room for the position plus n bytes, copies, advances.
    void Put(const void* bytes, std::size_t n);

    std::vector<char> m_buffer;
    uint32_t m_position = 0;
};

extern template class TypedDataStream<ByteStream>;

} // namespace Util
