#include "XqBase/Util/MsgpackRecord.h"

#include "platform/msgpack/BoundedUnpack.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Util::Msgpack {

void VectorSink::Grow(std::size_t size)
{
    const std::size_t needed = m_used + size;
    if (needed < size) {
        throw std::bad_alloc();
    }
    std::size_t target = std::max({needed, m_out.size() * 2, std::size_t{256}});
    // Inside reserved capacity the zeroed room grows by small steps, so that a large body still
    // to come is appended rather than zeroed and copied over.
    if (needed <= m_out.capacity())
        target = std::min(target, std::max(needed, std::min(m_out.capacity(), m_out.size() + kDirectWrite)));
    m_out.resize(target);
}

void VectorSink::Reserve(std::size_t size)
{
    const std::size_t needed = m_used + size;
    if (needed < size) {
        throw std::bad_alloc();
    }
    if (needed > m_out.capacity()) {
        m_out.reserve(needed);
    }
}

void VectorSink::Append(const char* data, std::size_t size)
{
    m_out.resize(m_used);
    m_out.insert(m_out.end(), data, data + size);
    m_used = m_out.size();
}

void Writer::Float(float value)
{
    // msgpack-cxx's own float packer makes the same choice but converts 2^64 to an integer
    // unchecked, so the range is decided here, before any conversion.
    if (value == value && std::trunc(value) == value) {
        if (value >= 0.0f && value < 0x1p64f) {
            Unsigned(static_cast<std::uint64_t>(value));
            return;
        }
        if (value < 0.0f && value >= -0x1p63f) {
            Signed(static_cast<std::int64_t>(value));
            return;
        }
    }
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const char bytes[5] = {static_cast<char>(0xca), static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                           static_cast<char>(bits >> 8), static_cast<char>(bits)};
    m_sink.write(bytes, sizeof bytes);
}

Unpacked::Unpacked(const char* data, std::size_t size) : m_handle(XqPlatform::Msgpack::UnpackBounded(data, size)) {}

float ReadFloat(const msgpack::object& o)
{
    switch (o.type) {
    case msgpack::type::POSITIVE_INTEGER:
        return static_cast<float>(o.via.u64);
    case msgpack::type::NEGATIVE_INTEGER:
        return static_cast<float>(o.via.i64);
    case msgpack::type::FLOAT32:
    case msgpack::type::FLOAT64:
        return static_cast<float>(o.via.f64);
    default:
        throw msgpack::type_error();
    }
}

bool ReadBool(const msgpack::object& o)
{
    if (o.type != msgpack::type::BOOLEAN) {
        throw msgpack::type_error();
    }
    return o.via.boolean;
}

std::string_view ReadText(const msgpack::object& o)
{
    if (o.type == msgpack::type::STR) {
        return std::string_view(o.via.str.ptr, o.via.str.size);
    }
    if (o.type == msgpack::type::BIN) {
        return std::string_view(o.via.bin.ptr, o.via.bin.size);
    }
    throw msgpack::type_error();
}

std::span<const char> ReadBin(const msgpack::object& o)
{
    if (o.type != msgpack::type::BIN) {
        throw msgpack::type_error();
    }
    return std::span<const char>(o.via.bin.ptr, o.via.bin.size);
}

std::span<const msgpack::object> ReadArray(const msgpack::object& o)
{
    if (o.type != msgpack::type::ARRAY) {
        throw msgpack::type_error();
    }
    return std::span<const msgpack::object>(o.via.array.ptr, o.via.array.size);
}

std::span<const msgpack::object_kv> ReadMap(const msgpack::object& o)
{
    if (o.type != msgpack::type::MAP) {
        throw msgpack::type_error();
    }
    return std::span<const msgpack::object_kv>(o.via.map.ptr, o.via.map.size);
}

std::span<const char> ReadExt(const msgpack::object& o, std::int8_t type)
{
    if (o.type != msgpack::type::EXT || o.via.ext.type() != type) {
        throw msgpack::type_error();
    }
    return std::span<const char>(o.via.ext.data(), o.via.ext.size);
}

namespace {

std::string_view KeyText(const msgpack::object_kv& kv)
{
    return std::string_view(kv.key.via.str.ptr, kv.key.via.str.size);
}

} // namespace

KeyIndex::KeyIndex(const msgpack::object& map) : m_entries(ReadMap(map))
{
    for (const msgpack::object_kv& kv : m_entries) {
        if (kv.key.type != msgpack::type::STR) {
            throw msgpack::type_error();
        }
    }
}

const msgpack::object* KeyIndex::Find(std::string_view key)
{
    // While every earlier entry answered an earlier (distinct) key, the next entry holding this key
    // is its first occurrence.
    if (m_inOrder) {
        if (m_cursor < m_entries.size() && KeyText(m_entries[m_cursor]) == key) {
            return &m_entries[m_cursor++].val;
        }
        m_inOrder = false;
        m_sorted.reserve(m_entries.size());
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_sorted.emplace_back(KeyText(m_entries[i]), static_cast<std::uint32_t>(i));
        }
        std::sort(m_sorted.begin(), m_sorted.end());
    }
    const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(key, std::uint32_t{0}));
    if (it == m_sorted.end() || it->first != key) {
        return nullptr;
    }
    return &m_entries[it->second].val;
}

std::optional<std::vector<std::string>> MapKeys(std::span<const char> bytes) noexcept
{
    try {
        const Unpacked unpacked(bytes);
        std::vector<std::string> keys;
        for (const msgpack::object_kv& kv : ReadMap(unpacked.Get())) {
            if (kv.key.type != msgpack::type::STR && kv.key.type != msgpack::type::BIN) {
                return std::nullopt;
            }
            keys.emplace_back(ReadText(kv.key));
        }
        return keys;
    } catch (...) {
        return std::nullopt;
    }
}

bool HasKeys(std::span<const std::string_view> required, std::span<const char> bytes) noexcept
{
    const std::optional<std::vector<std::string>> keys = MapKeys(bytes);
    if (!keys) {
        return false;
    }
    return std::all_of(required.begin(), required.end(), [&](std::string_view key) {
        return std::find(keys->begin(), keys->end(), key) != keys->end();
    });
}

} // namespace Util::Msgpack
