#pragma once

#include "XqBase/common/String.h"
#include "platform/msgpack/BoundedUnpack.h"

#include <msgpack.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The msgpack record scheme shared by every record that travels between instances or is stored:
// a record is one map of text keys written in declaration order, integers in their smallest form,
// whole-numbered floats as integers; it is read back by key (the first of repeated keys counts,
// undeclared keys are ignored, a key that is not text fails the record). Input from outside is
// unpacked with limits taken from its own length. Stateless; any thread.
namespace Util::Msgpack {

// The byte sink of the writer: appends to a vector, growing it by doubling; Finish trims the
// vector to the bytes written.
class VectorSink {
public:
    explicit VectorSink(std::vector<char>& out) : m_out(out), m_used(out.size()) {}
    void write(const char* data, std::size_t size)
    {
        // An empty text or bin body may come as a null pointer, which memcpy must not see.
        if (size == 0) {
            return;
        }
        if (size > m_out.size() - m_used) {
            if (size >= kDirectWrite) {
                Append(data, size);
                return;
            }
            Grow(size);
        }
        std::memcpy(m_out.data() + m_used, data, size);
        m_used += size;
    }
    void Finish() { m_out.resize(m_used); }
    // Room for `size` more bytes at once, for a writer that knows how much is coming. Only the
    // capacity grows: large bodies are then appended into it without being zeroed first.
    void Reserve(std::size_t size);

private:
    // Writes of this size or more that do not fit the zeroed room are appended directly.
    static constexpr std::size_t kDirectWrite = 4096;
    void Grow(std::size_t size);
    void Append(const char* data, std::size_t size);

    std::vector<char>& m_out;
    std::size_t m_used;
};

// Writes msgpack values through msgpack-cxx's packer, choosing the forms of the record scheme. The
// output vector holds exactly the bytes written once Finish has been called. Throws
// msgpack::container_size_overflow for a container or text of 2^32 or more, std::bad_alloc.
class Writer {
public:
    explicit Writer(std::vector<char>& out) : m_sink(out), m_packer(m_sink) {}

    void Finish() { m_sink.Finish(); }
    // Makes room for `bytes` more bytes now, so a large value is not copied as the buffer grows.
    void Reserve(std::size_t bytes) { m_sink.Reserve(bytes); }

    void MapHeader(std::size_t entries) { m_packer.pack_map(msgpack::checked_get_container_size(entries)); }
    void ArrayHeader(std::size_t elements)
    {
        m_packer.pack_array(msgpack::checked_get_container_size(elements));
    }
    void Text(std::string_view text)
    {
        const std::uint32_t size = msgpack::checked_get_container_size(text.size());
        m_packer.pack_str(size);
        m_packer.pack_str_body(text.data(), size);
    }
    void Key(std::string_view key) { Text(key); }
    void Bin(const void* data, std::size_t size)
    {
        BinHeader(size);
        BinBody(data, size);
    }
    void BinHeader(std::size_t size) { m_packer.pack_bin(msgpack::checked_get_container_size(size)); }
    void BinBody(const void* data, std::size_t size)
    {
        m_packer.pack_bin_body(static_cast<const char*>(data), static_cast<std::uint32_t>(size));
    }
    void Unsigned(std::uint64_t value) { m_packer.pack_uint64(value); }
    void Signed(std::int64_t value) { m_packer.pack_int64(value); }
    void Bool(bool value) { value ? m_packer.pack_true() : m_packer.pack_false(); }
    void Nil() { m_packer.pack_nil(); }
    // An extension value: the smallest fixext or ext form for the size, then the data.
    void Ext(std::int8_t type, const void* data, std::size_t size)
    {
        m_packer.pack_ext(msgpack::checked_get_container_size(size), type);
        m_packer.pack_ext_body(static_cast<const char*>(data), static_cast<std::uint32_t>(size));
    }
    // NaN, fractions, infinities and whole numbers outside [-2^63, 2^64) as float 32; every other
    // value as the integer it holds (-0 as 0).
    void Float(float value);

private:
    VectorSink m_sink;
    msgpack::packer<VectorSink> m_packer;
};

// One unpacked value. Its str, bin and ext objects point into the input bytes, which the caller
// keeps alive and unchanged while it reads the value.
class Unpacked {
public:
    // Unpacks the first value of the bytes; later bytes are ignored. No container announces more
    // elements than there are bytes, and nesting stops at kMaxDepth, so a short header cannot make
    // it allocate much. Throws msgpack's parse, insufficient-bytes and size errors, std::bad_alloc.
    Unpacked(const char* data, std::size_t size);
    explicit Unpacked(std::span<const char> bytes) : Unpacked(bytes.data(), bytes.size()) {}

    const msgpack::object& Get() const { return m_handle.get(); }

    static constexpr std::size_t kMaxDepth = XqPlatform::Msgpack::kMaxDepth;

private:
    msgpack::object_handle m_handle;
};

// Field readers: the accepted msgpack forms of each field type; anything else (another type, a
// value out of the field's range) throws msgpack::type_error. Floats are never converted to
// integers, so no float-to-integer conversion can overflow.
float ReadFloat(const msgpack::object& o);
bool ReadBool(const msgpack::object& o);
// A str or bin, its bytes as they are.
std::string_view ReadText(const msgpack::object& o);
std::span<const char> ReadBin(const msgpack::object& o);
std::span<const msgpack::object> ReadArray(const msgpack::object& o);
std::span<const msgpack::object_kv> ReadMap(const msgpack::object& o);
// An ext value of the given type; its data bytes.
std::span<const char> ReadExt(const msgpack::object& o, std::int8_t type);

// Any integer width, range-checked for T.
template <class T> T ReadInteger(const msgpack::object& o)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (o.type == msgpack::type::POSITIVE_INTEGER) {
        if (o.via.u64 <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            return static_cast<T>(o.via.u64);
        }
    } else if (o.type == msgpack::type::NEGATIVE_INTEGER) {
        if constexpr (std::is_signed_v<T>) {
            if (o.via.i64 >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
                return static_cast<T>(o.via.i64);
            }
        }
    }
    throw msgpack::type_error();
}

// The entries of one record map by key. Construction checks that the object is a map and that
// every key is a str. Find gives the first entry of a key; lookups in the order the keys were
// written are answered without building an index.
class KeyIndex {
public:
    explicit KeyIndex(const msgpack::object& map);

    const msgpack::object* Find(std::string_view key);

private:
    std::span<const msgpack::object_kv> m_entries;
    std::size_t m_cursor = 0;
    bool m_inOrder = true;
    std::vector<std::pair<std::string_view, std::uint32_t>> m_sorted;
};

// The keys of the one map the bytes hold, in map order, when every key is a str or bin; nothing
// for malformed input, another type of value or a key of another type. Later bytes are ignored.
// Never throws.
std::optional<std::vector<std::string>> MapKeys(std::span<const char> bytes) noexcept;
// Whether MapKeys succeeds and finds every required key (byte-equal, in any order); with no
// required keys, whether the bytes are such a map. Never throws.
bool HasKeys(std::span<const std::string_view> required, std::span<const char> bytes) noexcept;

// A record type R declares its wire fields, in wire order, by specialising RecordFields<R> with
//   template <class Rec, class F> static void Visit(Rec& record, F&& field)
// that calls field("key", record.member) once per field (Rec is R or const R). The member types
// understood are bool, float, integers, texts, std::vector and std::array of them, and records.
template <class R> struct RecordFields;

template <class T> inline constexpr bool kIsRecord = requires { sizeof(RecordFields<T>); };

// A member type with a wire form of its own (an enumeration checked against its values, a time
// stamp, a fixed block of bytes) specialises ValueCodec<T> with
//   static void Write(Writer&, const T&);  static void Read(const msgpack::object&, T&);
// Read throws msgpack::type_error for a value it does not accept.
template <class T> struct ValueCodec;

template <class T> inline constexpr bool kHasCodec = requires { sizeof(ValueCodec<T>); };

namespace detail {
template <class T> struct IsVector : std::false_type {};
template <class T, class A> struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsStdArray : std::false_type {};
template <class T, std::size_t N> struct IsStdArray<std::array<T, N>> : std::true_type {};
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
} // namespace detail

template <class T> void WriteValue(Writer& w, const T& value);
template <class T> void ReadValue(const msgpack::object& o, T& value);

template <class R> void WriteRecord(Writer& w, const R& record)
{
    std::size_t count = 0;
    RecordFields<R>::Visit(record, [&count](std::string_view, const auto&) { ++count; });
    w.MapHeader(count);
    RecordFields<R>::Visit(record, [&w](std::string_view key, const auto& member) {
        w.Key(key);
        WriteValue(w, member);
    });
}

// Fields read before a type error keep their new values; the caller discards the record then.
template <class R> void ReadRecord(const msgpack::object& o, R& record)
{
    KeyIndex index(o);
    RecordFields<R>::Visit(record, [&index](std::string_view key, auto& member) {
        if (const msgpack::object* value = index.Find(key)) {
            ReadValue(*value, member);
        }
    });
}

// An empty std::optional is nil, and nil reads as empty; a present value is read into a
// value-initialised T.
template <class T> void WriteValue(Writer& w, const T& value)
{
    if constexpr (kHasCodec<T>) {
        ValueCodec<T>::Write(w, value);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value) {
            WriteValue(w, *value);
        } else {
            w.Nil();
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        w.Bool(value);
    } else if constexpr (std::is_same_v<T, float>) {
        w.Float(value);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
        w.Unsigned(value);
    } else if constexpr (std::is_integral_v<T>) {
        w.Signed(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.Text(value);
    } else if constexpr (std::is_same_v<T, XqCore::Private::String>) {
        w.Text(value.StdString());
    } else if constexpr (detail::IsVector<T>::value || detail::IsStdArray<T>::value) {
        w.ArrayHeader(value.size());
        for (const auto& element : value) {
            WriteValue(w, element);
        }
    } else {
        static_assert(kIsRecord<T>, "no msgpack form for this member type");
        WriteRecord(w, value);
    }
}

template <class T> void ReadValue(const msgpack::object& o, T& value)
{
    if constexpr (kHasCodec<T>) {
        ValueCodec<T>::Read(o, value);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (o.type == msgpack::type::NIL) {
            value.reset();
        } else {
            typename T::value_type present{};
            ReadValue(o, present);
            value = std::move(present);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        value = ReadBool(o);
    } else if constexpr (std::is_same_v<T, float>) {
        value = ReadFloat(o);
    } else if constexpr (std::is_integral_v<T>) {
        value = ReadInteger<T>(o);
    } else if constexpr (std::is_same_v<T, std::string>) {
        value = std::string(ReadText(o));
    } else if constexpr (std::is_same_v<T, XqCore::Private::String>) {
        value = XqCore::Private::String(std::string(ReadText(o)));
    } else if constexpr (detail::IsVector<T>::value) {
        const std::span<const msgpack::object> elements = ReadArray(o);
        value.resize(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            ReadValue(elements[i], value[i]);
        }
    } else if constexpr (detail::IsStdArray<T>::value) {
        // At most the array's length; elements not given keep their values.
        const std::span<const msgpack::object> elements = ReadArray(o);
        if (elements.size() > value.size()) {
            throw msgpack::type_error();
        }
        for (std::size_t i = 0; i < elements.size(); ++i) {
            ReadValue(elements[i], value[i]);
        }
    } else {
        static_assert(kIsRecord<T>, "no msgpack form for this member type");
        ReadRecord(o, value);
    }
}

// The whole value as bytes: exactly one record map.
template <class R> std::vector<char> EncodeRecord(const R& record)
{
    std::vector<char> out;
    Writer w(out);
    WriteRecord(w, record);
    w.Finish();
    return out;
}

// Unpacks the bytes and reads them with read(object, R&) into a value-initialised R; any failure
// (malformed, truncated or mistyped input, limits, memory) gives nothing. Never throws.
template <class R, class Read> std::optional<R> Decode(std::span<const char> bytes, Read&& read) noexcept
{
    try {
        const Unpacked unpacked(bytes);
        std::optional<R> record(std::in_place);
        read(unpacked.Get(), *record);
        return record;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace Util::Msgpack
