#include "XqBase/Util/File.h"

#include "platform/shell/FileSystem.h"
#include "platform/shell/Trash.h"
#include "platform/tempfile/ExclusiveFile.h"
#include "XqBase/Util/Path.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

namespace Util {
namespace {

std::string Native(const FilePath& path)
{
    return path.ToNativeString().StdString();
}

constexpr std::uint32_t Bit(File::OpenMode mode)
{
    return static_cast<std::uint32_t>(mode);
}
constexpr std::uint32_t kRead = Bit(File::OpenMode::Read);
constexpr std::uint32_t kWrite = Bit(File::OpenMode::Write);
constexpr std::uint32_t kReadWrite = Bit(File::OpenMode::ReadWrite);
constexpr std::uint32_t kAppend = Bit(File::OpenMode::Append);
constexpr std::uint32_t kTruncate = Bit(File::OpenMode::Truncate);
constexpr std::uint32_t kText = Bit(File::OpenMode::Text);
constexpr std::uint32_t kCreateNew = Bit(File::OpenMode::CreateNew);
constexpr std::uint32_t kRegularFile = Bit(File::OpenMode::RegularFile);

} // namespace

File::File(File&& other) noexcept
    : m_path(std::move(other.m_path)), m_handle(std::exchange(other.m_handle, nullptr)),
      m_openMode(std::exchange(other.m_openMode, 0)), m_isOpen(std::exchange(other.m_isOpen, false)), m_byteOrder(other.m_byteOrder)
{
    other.m_path = FilePath();
}

File& File::operator=(File&& other) noexcept
{
    std::swap(m_path, other.m_path);
    std::swap(m_handle, other.m_handle);
    std::swap(m_openMode, other.m_openMode);
    std::swap(m_isOpen, other.m_isOpen);
    std::swap(m_byteOrder, other.m_byteOrder);
    return *this;
}

File::~File()
{
    (void)Close();
}

void File::SetPath(FilePath path)
{
    (void)Close();
    m_path = std::move(path);
}

File::ModeString File::MakeModeString(std::uint32_t mode)
{
    const bool r = mode & (kRead | kReadWrite);
    const bool w = mode & (kWrite | kReadWrite | kAppend);
    const bool text = mode & kText;
    ModeString out{};
    if (!w) {
        out = {text ? "rt" : "rb", true, false, false, false, false, false};
    } else if (!r && (mode & kAppend)) {
        out = {text ? "at" : "ab", false, true, true, true, false, false};
    } else if (!r) {
        out = {text ? "wt" : "wb", false, true, false, true, true, false};
    } else if (mode & kTruncate) {
        out = {text ? "w+t" : "w+b", true, true, false, true, true, false};
    } else if (mode & kAppend) {
        out = {text ? "a+t" : "a+b", true, true, true, true, false, false};
    } else {
        out = {text ? "r+t" : "r+b", true, true, false, true, false, false};
    }
    if (mode & kCreateNew) {
        out.create = true;
        out.exclusive = true;
    }
    return out;
}

File::Result<void> File::Open(std::uint32_t mode)
{
    const ModeString made = MakeModeString(mode);
    XqPlatform::StreamOpenFlags flags;
    flags.read = made.read;
    flags.write = made.write;
    flags.append = made.append;
    flags.create = made.create;
    flags.truncate = made.truncate;
    flags.exclusive = made.exclusive;
    flags.regularOnly = (mode & kRegularFile) != 0;
    // The text flag changes nothing on Linux; the stream mode needs only "r", "w", "a", "+".
    std::string streamMode(made.mode);
    if (!streamMode.empty() && streamMode.back() == 't')
        streamMode.back() = 'b';
    int error = 0;
    std::FILE* stream =
        m_path.IsEmpty() ? nullptr : XqPlatform::OpenStream(Native(m_path), flags, streamMode.c_str(), error);
    if (stream == nullptr && flags.regularOnly && (error == EISDIR || error == ENODEV))
        return Error(Error::Open, "Not a regular file", m_path);
    if (stream == nullptr)
        return Error(Error::Open, "Error opening file", m_path, m_path.IsEmpty() ? ENOENT : error);
    if (m_handle != nullptr)
        std::fclose(m_handle);
    m_handle = stream;
    m_openMode = mode;
    m_isOpen = true;
    return XqCore::success();
}

File::Result<void> File::Close()
{
    if (m_handle == nullptr)
        return XqCore::success();
    const int result = std::fclose(m_handle);
    const int error = errno;
    m_handle = nullptr;
    m_openMode = 0;
    m_isOpen = false;
    if (result != 0)
        return Error(Error::Close, "Close failed", m_path, error);
    return XqCore::success();
}

File::Result<void> File::Read(void* buffer, std::uint32_t count)
{
    if (count == 0 || buffer == nullptr)
        return XqCore::success();
    if (m_handle == nullptr)
        return Error(Error::Read, "Attempt to read %1 bytes when not open", m_path).AddArgument(count);
    errno = 0;
    if (m_openMode & kText) {
        const auto before = Tell().value_or(0);
        const std::size_t got = std::fread(buffer, 1, count, m_handle);
        const int error = errno;
        const auto after = Tell().value_or(0);
        const auto advance = static_cast<std::uint64_t>(after - before);
        if (after - before == static_cast<std::int64_t>(count)) {
            if (got < count) {
                auto* bytes = static_cast<unsigned char*>(buffer);
                std::fill(bytes + got, bytes + count, 0);
            }
            return XqCore::success();
        }
        return Error(Error::Read, "Attempt to read %1 bytes, only read %2 bytes", m_path, error)
            .AddArgument(count)
            .AddArgument(advance);
    }
    const std::size_t got = std::fread(buffer, 1, count, m_handle);
    if (got < count)
        return Error(Error::Read, "Attempt to read %1 bytes, only read %2 bytes", m_path, errno)
            .AddArgument(count)
            .AddArgument(static_cast<std::uint32_t>(got));
    return XqCore::success();
}

File::Result<void> File::Read(std::span<std::byte> buffer)
{
    if (buffer.empty())
        return XqCore::success();
    if (buffer.size() > UINT32_MAX)
        return Error(Error::Read, "Attempt to read %1 bytes, only read %2 bytes", m_path)
            .AddArgument(static_cast<std::uint64_t>(buffer.size()))
            .AddArgument(std::uint32_t(0));
    return Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

File::Result<void> File::Read(std::vector<std::uint8_t>& buffer)
{
    return Read(std::as_writable_bytes(std::span(buffer)));
}

File::Result<std::vector<std::uint8_t>> File::ReadBytes(std::uint64_t count)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(count);
    } catch (const std::exception&) {
        return Error(Error::Read, "Failed to resize for remaining size", m_path);
    }
    // Large counts are read in pieces of the 32-bit reader.
    for (std::uint64_t done = 0; done < count;) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, 1u << 30));
        auto read = Read(bytes.data() + done, piece);
        if (!read)
            return read.error();
        done += piece;
    }
    return bytes;
}

File::Result<std::vector<std::uint8_t>> File::ReadRemaining()
{
    auto remaining = GetRemainingSize();
    if (!remaining)
        return Error(Error::Read, "Could not get the number of bytes remaining", m_path);
    if (*remaining > 10'000'000'000ull)
        return Error(Error::Read, "File size is too large to read with ReadRemaining", m_path);
    return ReadBytes(*remaining);
}

File::Result<void> File::Write(const void* data, std::uint32_t count)
{
    if (count == 0 || data == nullptr)
        return XqCore::success();
    if (m_handle == nullptr)
        return Error(Error::Write, "Attempt to write %1 bytes when not open", m_path).AddArgument(count);
    errno = 0;
    const std::size_t put = std::fwrite(data, 1, count, m_handle);
    if (put < count)
        return Error(Error::Write, "Attempt to write %1 bytes, only wrote %2 bytes", m_path, errno)
            .AddArgument(count)
            .AddArgument(static_cast<std::uint32_t>(put));
    return XqCore::success();
}

File::Result<void> File::Write(const std::vector<std::uint8_t>& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        auto written = Write(bytes.data() + done, piece);
        if (!written)
            return written;
        done += piece;
    }
    return XqCore::success();
}

File::Result<void> File::Seek(std::uint64_t position)
{
    if (m_handle == nullptr)
        return Error(Error::Other, "Attempt to seek to %1 when not open", m_path).AddArgument(position);
    if (int error = XqPlatform::StreamSeek(m_handle, position); error != 0)
        return Error(Error::Other, "Seek to %1 failed", m_path, error).AddArgument(position);
    return XqCore::success();
}

std::optional<std::int64_t> File::Tell() const
{
    if (m_handle == nullptr)
        return std::nullopt;
    return XqPlatform::StreamTell(m_handle);
}

std::optional<std::uint64_t> File::GetSize() const
{
    if (m_path.IsEmpty())
        return std::nullopt;
    if (m_handle != nullptr) {
        // Buffered writes count as part of the file.
        std::fflush(m_handle);
        return XqPlatform::StreamFileSize(m_handle);
    }
    auto status = XqPlatform::StatPath(Native(m_path));
    if (!status)
        return std::nullopt;
    return status->size;
}

std::optional<std::uint64_t> File::GetRemainingSize() const
{
    if (m_path.IsEmpty() || m_handle == nullptr)
        return std::nullopt;
    auto size = GetSize();
    auto position = Tell();
    if (!size || !position)
        return std::nullopt;
    const auto at = static_cast<std::uint64_t>(*position);
    return at >= *size ? 0 : *size - at;
}

bool File::IsEndOfFile() const
{
    return m_handle != nullptr && std::feof(m_handle) != 0;
}

bool File::Flush()
{
    return m_handle != nullptr && std::fflush(m_handle) == 0;
}

File::Result<void> File::Sync()
{
    if (m_handle == nullptr)
        return Error(Error::Write, "Sync failed", m_path, EBADF);
    if (int error = XqPlatform::SyncStream(m_handle); error != 0)
        return Error(Error::Write, "Sync failed", m_path, error);
    return XqCore::success();
}

File::Result<void> File::Remove()
{
    if (m_handle != nullptr) {
        auto closed = Close();
        if (!closed)
            return closed;
    }
    if (int error = XqPlatform::RemoveFile(Native(m_path)); error != 0)
        return Error(Error::Remove, "Remove failed", m_path, error);
    return XqCore::success();
}

bool File::Exists(const FilePath& path)
{
    return !path.IsEmpty() && XqPlatform::AccessPath(Native(path), XqPlatform::AccessMode::Exists) == 0;
}

bool File::IsReadable(const FilePath& path)
{
    return !path.IsEmpty() && XqPlatform::AccessPath(Native(path), XqPlatform::AccessMode::Read) == 0;
}

bool File::IsWritable(const FilePath& path)
{
    return !path.IsEmpty() && XqPlatform::AccessPath(Native(path), XqPlatform::AccessMode::Write) == 0;
}

File::Result<File::Times> File::GetModificationTime(const FilePath& path)
{
    auto status = path.IsEmpty() ? std::nullopt : XqPlatform::StatPath(Native(path));
    if (!status)
        return Error(Error::Other, "Error getting file time", path);
    return Times{static_cast<std::uint32_t>(status->accessTime),
                 static_cast<std::uint32_t>(status->modificationTime)};
}

File::Result<std::vector<std::uint8_t>> File::ReadWholeFile(const FilePath& path)
{
    File file(path);
    if (auto opened = file.Open(OpenMode::Read); !opened)
        return opened.error();
    auto bytes = file.ReadRemaining();
    if (!bytes)
        return bytes.error();
    if (auto closed = file.Close(); !closed)
        return closed.error();
    return bytes;
}

namespace {

// Writes in pieces that fit the 32-bit count of File::Write.
File::Result<void> WriteAll(File& file, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t done = 0; data != nullptr && done < size;) {
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(size - done, 1u << 30));
        if (auto written = file.Write(bytes + done, piece); !written)
            return written;
        done += piece;
    }
    return XqCore::success();
}

} // namespace

File::Result<void> File::WriteWholeFile(const FilePath& path, const void* data, std::size_t size)
{
    if (auto made = path.GetFolder().Create(true); !made)
        return made.error();
    File file(path);
    if (auto opened = file.Open(OpenMode::Write); !opened)
        return opened;
    if (auto written = WriteAll(file, data, size); !written)
        return written;
    return file.Close();
}

File::Result<void> File::ReplaceWholeFile(const FilePath& path, const void* data, std::size_t size)
{
    if (auto made = path.GetFolder().Create(true); !made)
        return made.error();
    return ReplaceFile(path, [&](File& file) { return WriteAll(file, data, size); });
}

File::Result<void> File::ReplaceFile(const FilePath& path, const std::function<Result<void>(File&)>& write)
{
    return WriteThroughTemporary(path, write, true);
}

File::Result<void> File::CreateWholeFile(const FilePath& path, const void* data, std::size_t size)
{
    if (auto made = path.GetFolder().Create(true); !made)
        return made.error();
    return WriteThroughTemporary(path, [&](File& file) { return WriteAll(file, data, size); }, false);
}

File::Result<void> File::WriteThroughTemporary(const FilePath& path, const std::function<Result<void>(File&)>& write,
                                               bool replace)
{
    // Taken before the temporary exists: the replaced file's permissions, else those a new file gets.
    const std::optional<unsigned> kept = replace ? XqPlatform::PathPermissions(Native(path)) : std::nullopt;
    const unsigned mode = kept ? *kept : XqPlatform::NewFilePermissions();
    // A short name of its own, so that a target name near the length limit still fits.
    const FilePath temporary = MakeUniqueFilePath(path.GetFolder().Append(String(".save.tmp")), false);
    if (temporary.IsEmpty())
        return Error(Error::Open, "Error opening file", path, EEXIST);
    auto written = [&]() -> Result<void> {
        File file(temporary);
        if (auto opened = file.Open(OpenMode::Write); !opened)
            return opened;
        if (auto wrote = write(file); !wrote)
            return wrote;
        // Private (0600) until every byte is written; only then opened to the final permissions.
        if (int error = XqPlatform::SetStreamPermissions(file.m_handle, mode); error != 0)
            return Error(Error::Write, "Setting permissions failed", temporary, error);
        if (auto synced = file.Sync(); !synced)
            return synced;
        if (auto closed = file.Close(); !closed)
            return closed;
        const int error = replace ? XqPlatform::RenamePath(Native(temporary), Native(path))
                                  : XqPlatform::RenamePathNoReplace(Native(temporary), Native(path));
        if (error != 0)
            return Error(Error::CopyMove, "Rename failed", path, error);
        return XqCore::success();
    }();
    if (!written)
        (void)XqPlatform::RemoveFile(Native(temporary));
    return written;
}

File::Result<bool> File::CreateNew(const FilePath& path)
{
    if (path.IsEmpty())
        return Error(Error::Open, "Error opening file", path, ENOENT);
    if (auto made = path.GetFolder().Create(true); !made)
        return made.error();
    const int error = XqPlatform::CreateExclusivePrivateFile(Native(path));
    if (error == XqPlatform::AlreadyExistsError())
        return false;
    if (error != 0)
        return Error(Error::Open, "Error opening file", path, error);
    return true;
}

File::Result<void> File::Copy(const FilePath& source, const FilePath& destination, int mode)
{
    if (mode >= 2)
        return XqCore::success();
    if (int error = XqPlatform::CopyFile(Native(source), Native(destination), mode == 1); error != 0)
        return Error(Error::CopyMove, "CopyFile failed", source, error);
    return XqCore::success();
}

File::Result<void> File::MoveReplace(const FilePath& source, const FilePath& destination)
{
    if (int error = XqPlatform::MoveFileReplace(Native(source), Native(destination)); error != 0)
        return Error(Error::CopyMove, "MoveFileEx failed", source, error);
    return XqCore::success();
}

File::Result<void> File::MoveNoReplace(const FilePath& source, const FilePath& destination)
{
    if (int error = XqPlatform::RenamePathNoReplace(Native(source), Native(destination)); error != 0)
        return Error(Error::CopyMove, "Rename failed", destination, error);
    return XqCore::success();
}

// The desktop's trash takes the item, moved before the call returns, so a listing made next no
// longer shows it; a refusal is reported.
File::Result<void> File::MoveToRecycleBin(const String& path)
{
    if (path.empty() || path.size() >= 9998)
        return Error(Error::Remove, "path too long for the trash", FilePath(path), EINVAL);
    if (int error = XqPlatform::MoveToTrash(Native(FilePath(path))); error != 0)
        return Error(Error::Remove, "moving to the trash failed", FilePath(path), error);
    return XqCore::success();
}

} // namespace Util
