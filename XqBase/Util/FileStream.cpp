/*
 * Moves typed values, strings and raw bytes through one owned File, and turns a failed open,
 * close, read, write or seek into a thrown stream error that carries the File's message. Extract
 * and Insert convert values by the stream's own byte order, because the File's order does not
 * affect its plain reads. Values are read back in the order and with the types they were written,
 * as no type marks are stored. Tell and Size answer 0 instead of throwing.
 */
#include "XqBase/Util/FileStream.h"

#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/detail/StreamEncoding.h"
#include "XqBase/Util/detail/TypedDataStream.h"

namespace Util {

// Undefined at the end: the file may share a translation unit with the other streams.
#define XQ_THROW_STREAM(message) detail::ThrowDataStreamIO((message), "XqBase/Util/FileStream", __LINE__)

// A failed open throws from the constructor, so no stream object comes into being, and the
// unique_ptr releases the File.
FileStream::FileStream(const FilePath& path, int32_t mode) : m_file(std::make_unique<File>(path))
{
    auto opened = m_file->Open(static_cast<uint32_t>(mode));
    if (!opened) {
        XQ_THROW_STREAM(String("Can't open file: %1").Arg(opened.error().GetFormattedMessage()));
    }
}

FileStream::~FileStream() = default;

void FileStream::Close()
{
    auto closed = m_file->Close();
    if (!closed) {
        XQ_THROW_STREAM(String("Can't close file: %1").Arg(closed.error().GetFormattedMessage()));
    }
}

template <typename T> FileStream& FileStream::Extract(T& value)
{
    constexpr std::size_t n = detail::StreamWidth<T>();
    // Eight bytes hold the widest value, so StreamWidth must not exceed that. The value is
    // assigned only after a complete read; on failure it keeps its old content.
    unsigned char bytes[8];
    auto read = m_file->Read(bytes, static_cast<uint32_t>(n));
    if (!read) {
        XQ_THROW_STREAM(String("Can't extract %1: %2")
                            .Arg(detail::ValueText(value))
                            .Arg(read.error().GetFormattedMessage()));
    }
    value = detail::Decode<T>(bytes, IsReversed(m_byteOrder));
    return *this;
}

template <typename T> FileStream& FileStream::Insert(T value)
{
    // The range is checked before anything is written, so a refused value leaves the file
    // unchanged.
    if (!detail::FitsStreamWidth(value)) {
        XQ_THROW_STREAM(String("Can't insert %1: %2").Arg(detail::ValueText(value)).Arg(detail::kOutOfRange));
    }
    unsigned char bytes[8];
    detail::Encode(value, bytes, IsReversed(m_byteOrder));
    auto written = m_file->Write(bytes, static_cast<uint32_t>(detail::StreamWidth<T>()));
    if (!written) {
        XQ_THROW_STREAM(String("Can't insert %1: %2")
                            .Arg(detail::ValueText(value))
                            .Arg(written.error().GetFormattedMessage()));
    }
    return *this;
}

// No length is read here: the caller sizes the vector first, and that size decides how many bytes
// are taken.
FileStream& FileStream::operator>>(std::vector<char>& bytes)
{
    if (bytes.empty()) {
        return *this;
    }
    auto read = m_file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!read) {
        XQ_THROW_STREAM(String("Can't extract %1 bytes: %2")
                            .ArgUInt64(bytes.size())
                            .Arg(read.error().GetFormattedMessage()));
    }
    return *this;
}

FileStream& FileStream::operator>>(String& text)
{
    unsigned int length = 0;
    *this >> length;
    // The limit is tested before the buffer is allocated, so a damaged length cannot demand a huge
    // one.
    if (length > kMaxStringLength) {
        XQ_THROW_STREAM(String("Improbable string length %1").ArgUInt(length));
    }
    if (length == 0) {
        text = String();
        return *this;
    }
    // The extra zero byte ends the text, since String gets no length: a length of 3 allocates four
    // bytes and reads three.
    std::vector<char> bytes(length + 1, '\0');
    auto read = m_file->Read(bytes.data(), length);
    if (!read) {
        XQ_THROW_STREAM(String("Can't extract string: %2").Arg(read.error().GetFormattedMessage()));
    }
    text = String(bytes.data());
    return *this;
}

void FileStream::ReadBytes(uint32_t count, void* destination)
{
    if (count == 0) {
        return;
    }
    auto read = m_file->Read(destination, count);
    if (!read) {
        XQ_THROW_STREAM(
            String("Can't read %1 bytes: %2").ArgUInt(count).Arg(read.error().GetFormattedMessage()));
    }
}

FileStream& FileStream::operator<<(const std::vector<char>& bytes)
{
    if (bytes.empty()) {
        return *this;
    }
    auto written = m_file->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!written) {
        XQ_THROW_STREAM(String("Can't insert %1 bytes: %2")
                            .ArgUInt64(bytes.size())
                            .Arg(written.error().GetFormattedMessage()));
    }
    return *this;
}

FileStream& FileStream::operator<<(const String& text)
{
    const uint32_t length = text.size();
    // Reading a String always expects a length first, so text written with the flag off must be
    // read back as raw bytes of a known count. With it on, an empty text writes just its length.
    if (m_writeStringLength) {
        *this << static_cast<unsigned int>(length);
    }
    if (length != 0) {
        auto written = m_file->Write(text.data(), length);
        if (!written) {
            XQ_THROW_STREAM(
                String("Can't insert %1: %2").Arg(text).Arg(written.error().GetFormattedMessage()));
        }
    }
    return *this;
}

void FileStream::WriteBytes(uint32_t count, const void* source)
{
    if (count == 0) {
        return;
    }
    auto written = m_file->Write(source, count);
    if (!written) {
        XQ_THROW_STREAM(
            String("Can't write %1 bytes: %2").ArgUInt(count).Arg(written.error().GetFormattedMessage()));
    }
}

bool FileStream::AtEnd() const
{
    return m_file->IsOpen() && m_file->IsEndOfFile();
}

// A result of 0 can mean the start of the file, a closed file or a failed query.
uint32_t FileStream::Tell() const
{
    if (!m_file->IsOpen()) {
        return 0;
    }
    const auto position = m_file->Tell();
    return position && *position >= 0 ? static_cast<uint32_t>(*position) : 0u;
}

uint32_t FileStream::Size() const
{
    const auto size = m_file->GetSize();
    return size ? static_cast<uint32_t>(*size) : 0u;
}

void FileStream::Seek(uint64_t position)
{
    auto moved = m_file->Seek(position);
    if (!moved) {
        XQ_THROW_STREAM(
            String("Can't seek to %1: %2").ArgUInt64(position).Arg(moved.error().GetFormattedMessage()));
    }
}

// Generates the base's members for FileStream here, where the bodies of Extract and Insert are
// visible.
template class TypedDataStream<FileStream>;

} // namespace Util

#undef XQ_THROW_STREAM
