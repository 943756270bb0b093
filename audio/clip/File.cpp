/*
 * Wraps one C stream and keeps a record of its size, position and last operation, so that
 * transfers can skip needless seeks. Open turns the flags into a C mode text, opens the stream and
 * fills that record; transfers then work from it under the file's lock and update it with the
 * bytes moved. C demands a flush or positioning call between a write and a read on one stream, and
 * m_last is how such turns are noticed. Some methods call others with the lock held, so the lock
 * must be re-entrant.
 */
#include "audio/clip/File.h"

#include "platform/shell/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>

namespace Neuron {

using XqCore::Private::String;

namespace {

void Report(int* errorNumber, int value)
{
    if (errorNumber)
        *errorNumber = value;
}

} // namespace

File::File(const FilePath& path, bool* ok, std::uint32_t mode, int* errorNumber)
    : m_lock(String("Neuron File %1").Arg(path.ToNativeString())), m_path(path)
{
    const bool opened = Open(mode, errorNumber);
    if (ok)
        *ok = opened;
}

File::~File()
{
    if (m_stream)
        std::fclose(m_stream);
}

// Without any write flag the result is read-only, so 0 and kFileRead both give "rb". With
// kFileReadWrite, the flags 4, 12, 20 and 28 give "r+b", "a+b", "w+b" and "w+b": truncation wins
// over appending.
const char* File::ModeText(std::uint32_t mode)
{
    const bool read =
        (mode & (kFileRead | kFileReadWrite)) || !(mode & (kFileWrite | kFileReadWrite | kFileAppend));
    const bool truncate = !(mode & (kFileRead | kFileReadWrite)) || (mode & kFileTruncate);
    const bool append = mode & kFileAppend;
    const bool text = mode & kFileText;
    if (read && !(mode & (kFileWrite | kFileReadWrite | kFileAppend)))
        return text ? "rt" : "rb";
    if (read) {
        if (append && !truncate)
            return text ? "a+t" : "a+b";
        if (truncate)
            return text ? "w+t" : "w+b";
        return text ? "r+t" : "r+b";
    }
    return text ? "wt" : "wb";
}

bool File::Open(std::uint32_t mode, int* errorNumber)
{
    std::lock_guard guard(m_lock);
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    // The record is cleared before anything can fail, so a failed open leaves a closed file of
    // size 0.
    m_position = 0;
    m_size = 0;
    m_last = kNone;
    const std::string native = m_path.ToNativeString().StdString();
    if (native.empty())
        return false;
    m_append = mode & kFileAppend;
    // C streams have no "binary" or "text" distinction on Linux; the letter is kept for the mode text.
    const char* text = ModeText(mode);
    std::FILE* stream = nullptr;
    if (text[0] == 'r' && text[1] == '+') {
        // "a" creates a missing file and never truncates; the stream is then re-opened for updates.
        const std::string create = std::string("a") + (text + 1);
        // For "r+b" this opens with "a+b". The first alone would fail on a missing file, and a
        // stream left in append mode would send each write to the end, hence both steps.
        stream = std::fopen(native.c_str(), create.c_str());
        if (stream)
            stream = Reopen(m_path, text, stream);
    } else if (text[0] == 'r') {
        // A file only read is a regular one: a FIFO or device could block the reader for ever.
        XqPlatform::StreamOpenFlags flags;
        flags.read = true;
        flags.regularOnly = true;
        int error = 0;
        stream = XqPlatform::OpenStream(native, flags, text, error);
        errno = error;
    } else {
        stream = std::fopen(native.c_str(), text);
    }
    if (!stream) {
        Report(errorNumber, errno);
        return false;
    }
    const auto size = XqPlatform::StreamFileSize(stream);
    if (!size) {
        // errno is read before fclose, which may change it. The stream is not yet in m_stream, so
        // it has to be closed here.
        Report(errorNumber, errno);
        std::fclose(stream);
        return false;
    }
    const auto at = XqPlatform::StreamTell(stream);
    m_stream = stream;
    m_size = *size;
    m_position = at && *at > 0 ? static_cast<std::uint64_t>(*at) : 0;
    return true;
}

bool File::Close()
{
    std::lock_guard guard(m_lock);
    if (!m_stream)
        return true;
    // fclose writes out buffered data, so false can mean that the last writes were lost. The
    // stream is gone either way.
    const int result = std::fclose(m_stream);
    m_stream = nullptr;
    return result == 0;
}

// Needs the lock held and an open stream. The platform's error goes into errno for the callers to
// report, and m_position changes only once the seek has worked.
bool File::MoveTo(std::uint64_t position)
{
    if (const int error = XqPlatform::StreamSeek(m_stream, position); error != 0) {
        errno = error;
        return false;
    }
    m_position = position;
    return true;
}

bool File::SeekLocked(std::uint64_t position)
{
    if (!m_stream)
        return false;
    if (position == m_position)
        return true;
    m_last = kNone;
    return MoveTo(position);
}

bool File::Seek(std::uint64_t position)
{
    std::lock_guard guard(m_lock);
    return SeekLocked(position);
}

bool File::Flush()
{
    std::lock_guard guard(m_lock);
    return m_stream && std::fflush(m_stream) == 0;
}

bool File::Read(std::span<std::uint8_t> buffer, std::optional<std::uint64_t> position, int* errorNumber)
{
    if (buffer.size() > UINT32_MAX)
        return false;
    return Read(static_cast<std::uint32_t>(buffer.size()), buffer.data(), position, errorNumber);
}

bool File::Read(std::uint32_t count, void* destination, std::optional<std::uint64_t> position,
                int* errorNumber)
{
    if (count == 0)
        return true;
    std::lock_guard guard(m_lock);
    if (!m_stream || !destination)
        return false;
    if (m_last == kWrite && std::fflush(m_stream) != 0) {
        Report(errorNumber, errno);
        return false;
    }
    if (position && !SeekLocked(*position)) {
        Report(errorNumber, errno);
        return false;
    }
    if (m_last == kWrite)
        MoveTo(m_position); // a read after a write needs a positioning call in between
    m_last = kRead;
    // fread need not set errno at the end of the file, so it is cleared first. With 4 bytes left,
    // a request for 10 moves the position by 4 and returns false with error 0.
    errno = 0;
    const std::size_t got = std::fread(destination, 1, count, m_stream);
    m_position += got;
    if (got != count) {
        Report(errorNumber, errno);
        return false;
    }
    return true;
}

bool File::Append(std::span<const std::uint8_t> data, int* errorNumber)
{
    if (data.size() > UINT32_MAX)
        return false;
    return Append(static_cast<std::uint32_t>(data.size()), data.data(), errorNumber);
}

bool File::Append(std::uint32_t count, const void* data, int* errorNumber)
{
    if (count == 0)
        return true;
    std::lock_guard guard(m_lock);
    if (!m_stream || !data)
        return false;
    // After a read the position may no longer be the end, so the write first goes back there,
    // which also meets C's rule for the turn. In append mode consecutive writes skip the seek.
    if ((m_append && m_last != kWrite) || (!m_append && m_last == kRead)) {
        if (!MoveTo(m_size)) {
            Report(errorNumber, errno);
            return false;
        }
    }
    m_last = kWrite;
    if (m_append)
        m_position = m_size;
    errno = 0;
    const std::size_t written = std::fwrite(data, 1, count, m_stream);
    m_position += written;
    m_size += written;
    if (written != count) {
        Report(errorNumber, errno);
        return false;
    }
    return true;
}

bool File::WriteAt(std::span<const std::uint8_t> data, std::uint64_t position, int* errorNumber)
{
    if (data.empty())
        return true;
    std::lock_guard guard(m_lock);
    // An append stream puts data at the end whatever the position, so a write at a chosen place is
    // refused.
    if (!m_stream || !data.data() || m_append)
        return false;
    if (m_last != kWrite || position != m_position) {
        if (!MoveTo(position)) {
            Report(errorNumber, errno);
            return false;
        }
    }
    m_last = kWrite;
    errno = 0;
    const std::size_t written = std::fwrite(data.data(), 1, data.size(), m_stream);
    m_position += written;
    // Overwriting does not grow the file: with size 100, 20 bytes at 40 leave 100, while 20 bytes
    // at 90 give 110.
    m_size = std::max(m_size, m_position);
    if (written != data.size()) {
        Report(errorNumber, errno);
        return false;
    }
    return true;
}

bool File::AppendAt(std::uint32_t count, const void* data, std::uint64_t* offset, int* errorNumber)
{
    std::lock_guard guard(m_lock);
    if (offset)
        *offset = m_size;
    if (!m_append && !SeekLocked(m_size))
        return false;
    // Append takes the lock again; holding it from the moment the offset is read keeps other
    // threads from moving the end before the data lands there.
    return Append(count, data, errorNumber);
}

bool File::Reserve(std::uint64_t n, std::uint64_t* offset)
{
    std::lock_guard guard(m_lock);
    if (!m_stream)
        return false;
    if (offset)
        *offset = m_size;
    return SetSize(m_size + n);
}

bool File::SetSize(std::uint64_t n)
{
    std::lock_guard guard(m_lock);
    if (!m_stream || XqPlatform::TruncateStream(m_stream, n) != 0)
        return false;
    m_size = n;
    // The stream's buffer no longer matches the file: the next transfer positions afresh.
    m_last = kNone;
    // The position is kept even if it now lies past the new end; GetBytesRemaining then gives 0.
    MoveTo(m_position);
    return true;
}

bool File::Exists(const FilePath& path)
{
    return XqPlatform::AccessPath(path.ToNativeString().StdString(), XqPlatform::AccessMode::Exists) == 0;
}

bool File::Remove(const FilePath& path)
{
    return XqPlatform::RemoveFile(path.ToNativeString().StdString()) == 0;
}

std::FILE* File::Reopen(const FilePath& path, const char* modeText, std::FILE* stream)
{
    // freopen closes the old stream even when it fails, so the caller may use only the returned
    // pointer.
    return std::freopen(path.ToNativeString().StdString().c_str(), modeText, stream);
}

} // namespace Neuron
