#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace XqPlatform {

// A whole file mapped read-only into memory. Move-only; destruction unmaps the view and closes the
// file. Any thread may read the bytes while the object lives.
class MappedFile {
public:
    // nullopt when the file cannot be opened, is not a regular file, is empty or cannot be mapped.
    static std::optional<MappedFile> Open(const std::string& path);

    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::span<const std::byte> Bytes() const { return {static_cast<const std::byte*>(view_), size_}; }

private:
    MappedFile(int descriptor, void* view, std::size_t size)
        : descriptor_(descriptor), view_(view), size_(size)
    {
    }
    void Release() noexcept;

    int descriptor_ = -1;
    void* view_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace XqPlatform
