#pragma once

#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The frames between the editor and the web helper program: a 4-byte big-endian length, then one
// msgpack map of text keys whose "t" names the frame's kind. Frames come from another process and
// are checked like any outside input. Stateless helpers; any thread.
namespace XqPlatform::WebView {

// Frames are at most this long; a longer announcement ends the conversation.
inline constexpr std::size_t kMaxFrameBytes = 64u << 20;

class FrameWriter {
public:
    // `fields` counts the fields that follow the kind.
    FrameWriter(std::string_view kind, std::size_t fields);
    FrameWriter& Text(std::string_view key, std::string_view value);
    FrameWriter& Unsigned(std::string_view key, std::uint64_t value);
    FrameWriter& Boolean(std::string_view key, bool value);
    FrameWriter& Bin(std::string_view key, std::span<const char> value);
    FrameWriter& Texts(std::string_view key, std::span<const std::string> values);
    // The whole frame, length first. Throws std::length_error beyond kMaxFrameBytes.
    std::vector<char> Finish();

private:
    struct Sink {
        std::vector<char>* out;
        void write(const char* data, std::size_t size)
        {
            if (size == 0)
                return;
            const std::size_t at = out->size();
            out->resize(at + size);
            std::memcpy(out->data() + at, data, size);
        }
    };
    void Key(std::string_view key);
    std::vector<char> m_bytes;
    Sink m_sink;
    msgpack::packer<Sink> m_packer;
};

// One decoded frame; its texts and bins point into the frame's own bytes. A field of another type
// than asked reads as absent.
class Frame {
public:
    // None when the body is not a bounded msgpack map of text keys with a text "t".
    static std::optional<Frame> Decode(std::vector<char> body);

    std::string_view Kind() const { return m_kind; }
    std::optional<std::string_view> Text(std::string_view key) const;
    std::optional<std::uint64_t> Unsigned(std::string_view key) const;
    std::optional<bool> Boolean(std::string_view key) const;
    std::optional<std::span<const char>> Bin(std::string_view key) const;
    std::optional<std::vector<std::string>> Texts(std::string_view key) const;
    bool Has(std::string_view key) const { return Find(key) != nullptr; }

    Frame(Frame&&) noexcept = default;
    Frame& operator=(Frame&&) noexcept = default;

private:
    Frame() = default;
    const msgpack::object* Find(std::string_view key) const;

    std::vector<char> m_bytes;
    msgpack::object_handle m_handle;
    std::string_view m_kind;
};

// Gathers frames from a byte stream read in pieces. Memory grows with the bytes received, never
// with a length announced.
class FrameAssembler {
public:
    // False once a frame announced more than kMaxFrameBytes: the stream cannot be trusted after it.
    bool Add(std::span<const char> bytes);
    // The next whole frame's body (without its length).
    std::optional<std::vector<char>> Next();
    // A frame announced more than kMaxFrameBytes.
    bool Broken() const { return m_broken; }

private:
    std::vector<char> m_pending;
    std::size_t m_start = 0;
    bool m_broken = false;
};

// Writes a whole frame to a blocking descriptor; false when the peer has gone.
bool WriteAll(int descriptor, std::span<const char> bytes);
// Reads one whole frame's body from a blocking descriptor; none at the end of the stream or for a
// frame longer than kMaxFrameBytes.
std::optional<std::vector<char>> ReadFrame(int descriptor);

} // namespace XqPlatform::WebView
