/*
 * Turns msgpack maps into length-prefixed frames and back, for both ends of a socket. A writer
 * leaves four bytes free, packs the kind and the fields behind them, and fills in the length in
 * Finish, which comes last. For reading, bytes arriving in pieces go through Add and Next of the
 * assembler, while ReadFrame blocks until one frame is whole; both give a bare body for
 * Frame::Decode. Decode checks the map once, so that the typed getters can look fields up without
 * checking its shape again.
 */
#include "platform/webview/HelperFrames.h"

#include "platform/msgpack/BoundedUnpack.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace XqPlatform::WebView {

namespace {

// Needs four readable bytes; 00 00 01 02 gives 258. Each goes through unsigned char first, because
// where char is signed a byte such as 0x80 would widen to a negative number and set all the higher
// bits.
std::uint32_t ReadLength(const char* bytes)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3]));
}

} // namespace

// The map header is packed before the fields are known, so `fields` must equal the number of field
// calls that follow; nothing here checks it. With 1 the map announces two entries, "t" and that
// field. The sink points at this object's m_bytes, so a writer is used where it was made.
FrameWriter::FrameWriter(std::string_view kind, std::size_t fields)
    : m_bytes(4, '\0'), m_sink{&m_bytes}, m_packer(m_sink)
{
    m_packer.pack_map(static_cast<std::uint32_t>(fields + 1));
    Text("t", kind);
}

void FrameWriter::Key(std::string_view key)
{
    m_packer.pack_str(static_cast<std::uint32_t>(key.size()));
    m_packer.pack_str_body(key.data(), static_cast<std::uint32_t>(key.size()));
}

FrameWriter& FrameWriter::Text(std::string_view key, std::string_view value)
{
    // Checked before the casts below, which would cut a size down to 32 bits.
    if (value.size() > kMaxFrameBytes)
        throw std::length_error("frame text too long");
    Key(key);
    m_packer.pack_str(static_cast<std::uint32_t>(value.size()));
    m_packer.pack_str_body(value.data(), static_cast<std::uint32_t>(value.size()));
    return *this;
}

FrameWriter& FrameWriter::Unsigned(std::string_view key, std::uint64_t value)
{
    Key(key);
    m_packer.pack_uint64(value);
    return *this;
}

FrameWriter& FrameWriter::Boolean(std::string_view key, bool value)
{
    Key(key);
    value ? m_packer.pack_true() : m_packer.pack_false();
    return *this;
}

FrameWriter& FrameWriter::Bin(std::string_view key, std::span<const char> value)
{
    if (value.size() > kMaxFrameBytes)
        throw std::length_error("frame body too long");
    Key(key);
    // Room for the whole body and its header, which is at most 5 bytes, so a large body does not
    // make the buffer grow a second time.
    m_bytes.reserve(m_bytes.size() + value.size() + 8);
    m_packer.pack_bin(static_cast<std::uint32_t>(value.size()));
    m_packer.pack_bin_body(value.data(), static_cast<std::uint32_t>(value.size()));
    return *this;
}

FrameWriter& FrameWriter::Texts(std::string_view key, std::span<const std::string> values)
{
    Key(key);
    m_packer.pack_array(static_cast<std::uint32_t>(values.size()));
    for (const std::string& value : values) {
        m_packer.pack_str(static_cast<std::uint32_t>(value.size()));
        m_packer.pack_str_body(value.data(), static_cast<std::uint32_t>(value.size()));
    }
    return *this;
}

std::vector<char> FrameWriter::Finish()
{
    // The four length bytes do not count towards the length: a buffer of 262 bytes announces 258
    // and begins 00 00 01 02.
    const std::size_t body = m_bytes.size() - 4;
    if (body > kMaxFrameBytes)
        throw std::length_error("frame too long");
    m_bytes[0] = static_cast<char>(body >> 24);
    m_bytes[1] = static_cast<char>(body >> 16);
    m_bytes[2] = static_cast<char>(body >> 8);
    m_bytes[3] = static_cast<char>(body);
    // The move is spelled out because a returned member would otherwise be copied. It empties the
    // writer, so Finish ends its use.
    return std::move(m_bytes);
}

// The frame takes the bytes before they are unpacked, since its views must point into storage it
// owns. They stay good when the frame is moved, as a moved vector hands over its buffer.
std::optional<Frame> Frame::Decode(std::vector<char> body)
{
    Frame frame;
    frame.m_bytes = std::move(body);
    try {
        frame.m_handle = Msgpack::UnpackBounded(frame.m_bytes.data(), frame.m_bytes.size());
    } catch (...) {
        return std::nullopt;
    }
    const msgpack::object& map = frame.m_handle.get();
    if (map.type != msgpack::type::MAP)
        return std::nullopt;
    // Find reads each key as text without looking at its type, so a map with one other key is
    // refused here.
    for (std::uint32_t i = 0; i < map.via.map.size; ++i)
        if (map.via.map.ptr[i].key.type != msgpack::type::STR)
            return std::nullopt;
    const std::optional<std::string_view> kind = frame.Text("t");
    if (!kind)
        return std::nullopt;
    frame.m_kind = *kind;
    return frame;
}

// A linear search in the order of the map; of duplicate keys the first one counts.
const msgpack::object* Frame::Find(std::string_view key) const
{
    const msgpack::object& map = m_handle.get();
    for (std::uint32_t i = 0; i < map.via.map.size; ++i) {
        const msgpack::object& k = map.via.map.ptr[i].key;
        if (std::string_view(k.via.str.ptr, k.via.str.size) == key)
            return &map.via.map.ptr[i].val;
    }
    return nullptr;
}

std::optional<std::string_view> Frame::Text(std::string_view key) const
{
    const msgpack::object* o = Find(key);
    if (!o || o->type != msgpack::type::STR)
        return std::nullopt;
    return std::string_view(o->via.str.ptr, o->via.str.size);
}

std::optional<std::uint64_t> Frame::Unsigned(std::string_view key) const
{
    const msgpack::object* o = Find(key);
    if (!o || o->type != msgpack::type::POSITIVE_INTEGER)
        return std::nullopt;
    return o->via.u64;
}

std::optional<bool> Frame::Boolean(std::string_view key) const
{
    const msgpack::object* o = Find(key);
    if (!o || o->type != msgpack::type::BOOLEAN)
        return std::nullopt;
    return o->via.boolean;
}

std::optional<std::span<const char>> Frame::Bin(std::string_view key) const
{
    const msgpack::object* o = Find(key);
    if (!o || o->type != msgpack::type::BIN)
        return std::nullopt;
    return std::span<const char>(o->via.bin.ptr, o->via.bin.size);
}

std::optional<std::vector<std::string>> Frame::Texts(std::string_view key) const
{
    const msgpack::object* o = Find(key);
    if (!o || o->type != msgpack::type::ARRAY)
        return std::nullopt;
    std::vector<std::string> values;
    for (std::uint32_t i = 0; i < o->via.array.size; ++i) {
        const msgpack::object& e = o->via.array.ptr[i];
        // One element that is not text makes the whole list absent, not shorter.
        if (e.type != msgpack::type::STR)
            return std::nullopt;
        values.emplace_back(e.via.str.ptr, e.via.str.size);
    }
    return values;
}

// Appends behind the bytes not yet taken, which begin at m_start. Once broken, the assembler stays
// so and drops further bytes.
bool FrameAssembler::Add(std::span<const char> bytes)
{
    if (m_broken)
        return false;
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    if (m_pending.size() - m_start >= 4 && ReadLength(m_pending.data() + m_start) > kMaxFrameBytes)
        m_broken = true;
    return !m_broken;
}

std::optional<std::vector<char>> FrameAssembler::Next()
{
    if (m_broken || m_pending.size() - m_start < 4)
        return std::nullopt;
    // With 10 bytes pending and a length of 3, the body is bytes 4 to 6, m_start becomes 7, and
    // the last 3 bytes wait for the rest of their length.
    const std::uint32_t length = ReadLength(m_pending.data() + m_start);
    if (m_pending.size() - m_start - 4 < length)
        return std::nullopt;
    const auto begin = m_pending.begin() + static_cast<std::ptrdiff_t>(m_start + 4);
    std::vector<char> body(begin, begin + length);
    m_start += 4 + length;
    // Taken bytes are dropped at once when nothing follows them. Otherwise the rest moves down
    // when more than 64 KiB and more than half of the buffer are taken, so each move copies less
    // than it frees: at 70000 of 100000, 30000 bytes move.
    if (m_start == m_pending.size()) {
        m_pending.clear();
        m_start = 0;
    } else if (m_start > 65536 && m_start > m_pending.size() / 2) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    // The next frame's announcement is checked as soon as it is whole.
    Add({});
    // This body is returned even when that check breaks the stream, so a caller asks Broken()
    // after Next has given none.
    return body;
}

bool WriteAll(int descriptor, std::span<const char> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // The descriptor must be a socket. Without MSG_NOSIGNAL, sending to a peer that has closed
        // would raise SIGPIPE, which ends a process that does not handle it. A short send goes on
        // from `done`.
        const ssize_t wrote = ::send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::optional<std::vector<char>> ReadFrame(int descriptor)
{
    // Reads exactly `size` more bytes onto the end of `out`, which grows with what arrives.
    const auto readExactly = [descriptor](std::vector<char>& out, std::size_t size) {
        while (size > 0) {
            // At most 64 KiB is added before each read, so a large announced length costs no
            // memory until its bytes arrive.
            const std::size_t piece = std::min<std::size_t>(size, 65536);
            const std::size_t at = out.size();
            out.resize(at + piece);
            const ssize_t got = ::read(descriptor, out.data() + at, piece);
            if (got < 0 && errno == EINTR) {
                out.resize(at);
                continue;
            }
            if (got <= 0)
                return false;
            // Cuts off the part of the piece that the read did not fill, so that the next read
            // continues right after the last byte received.
            out.resize(at + static_cast<std::size_t>(got));
            size -= static_cast<std::size_t>(got);
        }
        return true;
    };
    std::vector<char> head;
    if (!readExactly(head, 4))
        return std::nullopt;
    const std::uint32_t length = ReadLength(head.data());
    if (length > kMaxFrameBytes)
        return std::nullopt;
    std::vector<char> body;
    // A length of 0 reads nothing and gives an empty body, which differs from none.
    if (!readExactly(body, length))
        return std::nullopt;
    return body;
}

} // namespace XqPlatform::WebView
