/*
 * Wraps a System V segment in a move-only handle: Create makes and attaches one, Attach joins one
 * by identifier, and Release undoes either, with m_owner deciding whether the segment is also
 * removed.
 */
#include "platform/memory/SharedSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <utility>

namespace XqPlatform::Memory {

SharedSegment SharedSegment::Create(std::size_t bytes) noexcept
{
    if (bytes == 0)
        return {};
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    void* data = shmat(id, nullptr, 0);
    // shmat signals failure with -1, not null. The segment would outlive the process, so it is
    // removed here while its identifier is still known.
    if (data == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return {};
    }
    return SharedSegment(data, bytes, id, true);
}

SharedSegment SharedSegment::Attach(int id) noexcept
{
    // A peer knows only the identifier, so the size comes from the kernel's record.
    shmid_ds info{};
    if (id < 0 || shmctl(id, IPC_STAT, &info) != 0)
        return {};
    void* data = shmat(id, nullptr, 0);
    if (data == reinterpret_cast<void*>(-1))
        return {};
    return SharedSegment(data, info.shm_segsz, id, false);
}

void SharedSegment::Release() noexcept
{
    if (m_data)
        shmdt(m_data);
    // Removal takes effect once the last attachment goes, so an attached peer keeps its mapping.
    if (m_owner && m_id >= 0)
        shmctl(m_id, IPC_RMID, nullptr);
    m_data = nullptr;
    m_size = 0;
    m_id = -1;
    m_owner = false;
}

SharedSegment::~SharedSegment()
{
    Release();
}

SharedSegment::SharedSegment(SharedSegment&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_id(std::exchange(other.m_id, -1)), m_owner(std::exchange(other.m_owner, false))
{
}

SharedSegment& SharedSegment::operator=(SharedSegment&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_id = std::exchange(other.m_id, -1);
        m_owner = std::exchange(other.m_owner, false);
    }
    return *this;
}

} // namespace XqPlatform::Memory
