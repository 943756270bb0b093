/*
 * Maps a whole regular file read-only and keeps its descriptor and view together in one owner.
 * Open either returns an object holding both or closes what it had obtained and returns nullopt.
 * Moving hands both over and leaves -1, nullptr and 0 behind, the values on which Release does
 * nothing, so the moved-from object can still be destroyed.
 */
#include "platform/shell/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace XqPlatform {

std::optional<MappedFile> MappedFile::Open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // An empty file is turned away here because mmap fails for a length of zero.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return std::nullopt;
    }
    return MappedFile(fd, view, size);
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), view_(std::exchange(other.view_, nullptr)),
      size_(std::exchange(other.size_, 0))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        // The old handles go first, or the assignments below would overwrite the last record of
        // them.
        Release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        view_ = std::exchange(other.view_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedFile::~MappedFile()
{
    Release();
}

void MappedFile::Release() noexcept
{
    // Same order as the handles were obtained in reverse: close the file, then unmap.
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (view_ != nullptr)
        ::munmap(view_, size_);
    descriptor_ = -1;
    view_ = nullptr;
    size_ = 0;
}

} // namespace XqPlatform
