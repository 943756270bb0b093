#pragma once

#include <cstddef>

// Memory that another process can map by its identifier: the pixel surfaces that a display
// server reads straight from the program (a System V shared segment, as the X server's shared
// memory extension attaches it). The segment is zero-filled, owned by this process and removed
// when the owner goes; the windowing layer hands Id() to the server.
// Threads: Create and destruction on the thread that owns the surface (the UI thread); they make
// system calls and may block briefly. Reads and writes follow the owner's rules.
namespace XqPlatform::Memory {

class SharedSegment {
public:
    SharedSegment() noexcept = default;
    ~SharedSegment();
    SharedSegment(SharedSegment&& other) noexcept;
    SharedSegment& operator=(SharedSegment&& other) noexcept;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // A new segment of at least `bytes` bytes, attached here; empty when bytes is 0 or the system
    // refuses (limits, no System V IPC).
    static SharedSegment Create(std::size_t bytes) noexcept;
    // A second attachment of an existing segment by its identifier (for a peer of the owner);
    // empty when the segment does not exist. It detaches on destruction but never removes.
    static SharedSegment Attach(int id) noexcept;

    void* Data() const noexcept { return m_data; }
    std::size_t Size() const noexcept { return m_size; }
    int Id() const noexcept { return m_id; }
    explicit operator bool() const noexcept { return m_data != nullptr; }

private:
    SharedSegment(void* data, std::size_t size, int id, bool owner) noexcept
        : m_data(data), m_size(size), m_id(id), m_owner(owner)
    {
    }
    void Release() noexcept;

    void* m_data = nullptr;
    std::size_t m_size = 0;
    int m_id = -1;
    bool m_owner = false;
};

} // namespace XqPlatform::Memory
