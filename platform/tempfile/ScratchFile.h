#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A private file for data too large to keep in memory. It never has a name that another process
// could open: made unnamed where the file system allows it, else under a new name reserved with
// O_EXCL and mode 0600 and unlinked at once, so it goes when closed, even after a crash.
// Threads: Create, Reserve and destruction on one thread; Write and Read at distinct or unchanging
// ranges from any number of threads at once (positioned I/O, no shared offset). Never the audio
// thread: each call blocks on the file system.
namespace XqPlatform {

class ScratchFile {
public:
    ScratchFile() noexcept = default;
    ~ScratchFile();
    ScratchFile(ScratchFile&& other) noexcept;
    ScratchFile& operator=(ScratchFile&& other) noexcept;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // A new empty file in `folder` into `file`; 0, else the errno (and `file` left empty).
    static int Create(const std::string& folder, ScratchFile& file);

    // Takes the disk space under [offset, offset + bytes) now, so that writes there cannot fail for
    // want of room later; 0, else the errno (ENOSPC, EFBIG beyond the process's file size limit).
    int Reserve(std::uint64_t offset, std::uint64_t bytes) const;
    // All `bytes` at `offset`; 0, else the errno.
    int Write(std::uint64_t offset, const void* data, std::size_t bytes) const;
    // All `bytes` from `offset`; bytes never written read as zeros. 0, else the errno.
    int Read(std::uint64_t offset, void* data, std::size_t bytes) const;

    explicit operator bool() const noexcept { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace XqPlatform
