#pragma once

#include "XqBase/Util/ExceptionBase.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <vector>

namespace Util {

namespace Exception {

// Every failure of a data stream operation. Carries the fixed message of the failing operation, the
// throw site and errno at the time of the failure.
class DataStreamIO : public ::Exception::Base {
public:
    using ::Exception::Base::Base;
    DataStreamIO(const DataStreamIO&) = default;
    DataStreamIO& operator=(const DataStreamIO&) = default;
    ~DataStreamIO() override;
    // The base description followed by "\nDataStreamIO\n".
    XqCore::Private::String Describe() const override;
};

} // namespace Exception

// Typed binary stream. Multi-byte values are little-endian for byte order 0 and 1 and reversed for any
// other setting. `long` and `unsigned long` are always 4 bytes in the stream, also where the platform's
// long is wider: inserting one that does not fit throws (an int64_t is `long` on LP64 Linux; use the
// `long long` overloads for 64 bits). Strings are a 32-bit length and the bytes; a stored length above
// 200000 is refused.
// Every failure throws Util::Exception::DataStreamIO. One thread at a time; no locks.
class DataStream {
public:
    using String = XqCore::Private::String;

    static constexpr uint32_t kMaxStringLength = 200000;

    virtual int32_t GetByteOrder() const = 0;
    virtual void SetByteOrder(int32_t byteOrder) = 0;
    virtual bool GetWriteStringLength() const = 0;
    virtual void SetWriteStringLength(bool write) = 0;

    // The vector form reads as many bytes as the vector currently holds.
    virtual DataStream& operator>>(std::vector<char>& bytes) = 0;
    virtual DataStream& operator>>(String& text) = 0;
    virtual DataStream& operator>>(double& value) = 0;
    virtual DataStream& operator>>(float& value) = 0;
    virtual DataStream& operator>>(unsigned long& value) = 0;
    virtual DataStream& operator>>(long& value) = 0;
    virtual DataStream& operator>>(unsigned long long& value) = 0;
    virtual DataStream& operator>>(long long& value) = 0;
    virtual DataStream& operator>>(unsigned int& value) = 0;
    virtual DataStream& operator>>(int& value) = 0;
    virtual DataStream& operator>>(unsigned short& value) = 0;
    virtual DataStream& operator>>(short& value) = 0;
    virtual DataStream& operator>>(unsigned char& value) = 0;
    virtual DataStream& operator>>(signed char& value) = 0;
    virtual DataStream& operator>>(char& value) = 0;
    virtual DataStream& operator>>(bool& value) = 0;

    virtual double ReadDouble() = 0;
    virtual float ReadFloat() = 0;
    virtual unsigned long ReadULong() = 0;
    virtual long ReadLong() = 0;
    virtual unsigned long long ReadUInt64() = 0;
    virtual long long ReadInt64() = 0;
    virtual unsigned int ReadUInt() = 0;
    virtual int ReadInt() = 0;
    virtual unsigned short ReadUShort() = 0;
    virtual short ReadShort() = 0;
    virtual unsigned char ReadUChar() = 0;
    virtual signed char ReadSChar() = 0;
    virtual char ReadChar() = 0;
    virtual bool ReadBool() = 0;

    virtual void ReadBytes(uint32_t count, void* destination) = 0;

    virtual DataStream& operator<<(const std::vector<char>& bytes) = 0;
    virtual DataStream& operator<<(const String& text) = 0;
    virtual DataStream& operator<<(double value) = 0;
    virtual DataStream& operator<<(float value) = 0;
    virtual DataStream& operator<<(unsigned long value) = 0;
    virtual DataStream& operator<<(long value) = 0;
    virtual DataStream& operator<<(unsigned long long value) = 0;
    virtual DataStream& operator<<(long long value) = 0;
    virtual DataStream& operator<<(unsigned int value) = 0;
    virtual DataStream& operator<<(int value) = 0;
    virtual DataStream& operator<<(unsigned short value) = 0;
    virtual DataStream& operator<<(short value) = 0;
    virtual DataStream& operator<<(unsigned char value) = 0;
    virtual DataStream& operator<<(signed char value) = 0;
    virtual DataStream& operator<<(char value) = 0;
    virtual DataStream& operator<<(bool value) = 0;

    virtual void WriteBytes(uint32_t count, const void* source) = 0;

    virtual bool AtEnd() const = 0;
    virtual uint32_t Tell() const = 0;
    virtual uint32_t Size() const = 0;
    virtual uint32_t Remaining() const = 0;
    virtual void Seek(uint64_t position) = 0;
    virtual void Skip(uint32_t count) = 0;

    virtual ~DataStream();

    // Byte order 0 and 1 keep the machine's little-endian order.
    static bool IsReversed(int32_t byteOrder) { return byteOrder != 0 && byteOrder != 1; }
};

// The value types of the typed reads and writes, each with the name of its Read function.
#define XQ_DATASTREAM_VALUE_TYPES(X)                                                                         \
    X(double, ReadDouble)                                                                                    \
    X(float, ReadFloat)                                                                                      \
    X(unsigned long, ReadULong)                                                                              \
    X(long, ReadLong)                                                                                        \
    X(unsigned long long, ReadUInt64)                                                                        \
    X(long long, ReadInt64)                                                                                  \
    X(unsigned int, ReadUInt)                                                                                \
    X(int, ReadInt)                                                                                          \
    X(unsigned short, ReadUShort)                                                                            \
    X(short, ReadShort)                                                                                      \
    X(unsigned char, ReadUChar)                                                                              \
    X(signed char, ReadSChar)                                                                                \
    X(char, ReadChar)                                                                                        \
    X(bool, ReadBool)

// The typed reads and writes and the settings, once for every stream: each value goes through the
// derived stream's Extract<T>(T&) and Insert<T>(T), which own the storage and the error texts;
// the derived stream adds the byte-vector and string forms and the positioning. The members are
// defined in detail/TypedDataStream.h and instantiated once, in the derived stream's source file.
template <class Derived> class TypedDataStream : public DataStream {
public:
    int32_t GetByteOrder() const override { return m_byteOrder; }
    void SetByteOrder(int32_t byteOrder) override { m_byteOrder = byteOrder; }
    bool GetWriteStringLength() const override { return m_writeStringLength; }
    void SetWriteStringLength(bool write) override { m_writeStringLength = write; }

#define XQ_DATASTREAM_DECLARE(T, Read)                                                                       \
    DataStream& operator>>(T& value) override;                                                               \
    DataStream& operator<<(T value) override;                                                                \
    T Read() override;
    XQ_DATASTREAM_VALUE_TYPES(XQ_DATASTREAM_DECLARE)
#undef XQ_DATASTREAM_DECLARE

protected:
    int32_t m_byteOrder = 0;
    bool m_writeStringLength = true;

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

} // namespace Util
