#include "platform/tempfile/ScratchFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace XqPlatform {

namespace {

int OpenUnnamed(const std::string& folder)
{
    // O_EXCL: the file can never be given a name later.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // File systems without unnamed files say so in one of these ways; anything else is final.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -errno;
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/scratch-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(counter.fetch_add(1)) + ".tmp";
        const int named = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (named >= 0) {
            ::unlink(path.c_str());
            return named;
        }
        if (errno != EEXIST)
            return -errno;
    }
    return -EEXIST;
}

} // namespace

ScratchFile::~ScratchFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ScratchFile::ScratchFile(ScratchFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

ScratchFile& ScratchFile::operator=(ScratchFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

int ScratchFile::Create(const std::string& folder, ScratchFile& file)
{
    file = ScratchFile();
    const int fd = OpenUnnamed(folder);
    if (fd < 0)
        return -fd;
    file.m_fd = fd;
    return 0;
}

int ScratchFile::Reserve(std::uint64_t offset, std::uint64_t bytes) const
{
    if (m_fd < 0)
        return EBADF;
    if (bytes == 0)
        return 0;
    return ::posix_fallocate(m_fd, static_cast<off_t>(offset), static_cast<off_t>(bytes));
}

int ScratchFile::Write(std::uint64_t offset, const void* data, std::size_t bytes) const
{
    const auto* from = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pwrite(m_fd, from, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        from += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

int ScratchFile::Read(std::uint64_t offset, void* data, std::size_t bytes) const
{
    auto* to = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::pread(m_fd, to, bytes, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0) { // past the end: never written
            std::memset(to, 0, bytes);
            return 0;
        }
        to += n;
        offset += static_cast<std::uint64_t>(n);
        bytes -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace XqPlatform
