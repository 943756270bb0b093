/*
 * Maps private anonymous memory that the kernel supplies as zeros on demand, and reports the
 * resident size of the process. Two sizes are kept: m_size, as requested, bounds what Populate
 * accepts, while m_mapped, in whole pages, is what Unmap releases. Moving empties the source, so
 * each mapping is released once.
 */
#include "platform/memory/ZeroedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace XqPlatform::Memory {

namespace {

std::size_t PageSize() noexcept
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

} // namespace

ZeroedPages ZeroedPages::Map(std::size_t bytes) noexcept
{
    const std::size_t page = PageSize();
    // The upper limit keeps the rounding below from wrapping to a small mapping.
    if (bytes == 0 || bytes > static_cast<std::size_t>(-1) - page)
        return {};
    const std::size_t mapped = (bytes + page - 1) / page * page;
    void* data = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return {};
    // First writes may come from the audio thread: a huge page would be zeroed there 2 MB at a
    // time and held whole for one written sample.
    ::madvise(data, mapped, MADV_NOHUGEPAGE);
    return ZeroedPages(data, bytes, mapped);
}

void ZeroedPages::Populate(std::size_t offset, std::size_t bytes) const noexcept
{
    if (!m_data || offset >= m_size || bytes == 0)
        return;
    const std::size_t page = PageSize();
    // Cutting against the space left avoids computing offset + bytes, which could overflow.
    const std::size_t end = offset + std::min(bytes, m_size - offset);
    // madvise needs a page-aligned start. With 4096-byte pages, offset 5000 and 4000 bytes end at
    // 9000, so the range widens to [4096, 12288), two pages.
    const std::size_t first = offset / page * page;
    const std::size_t last = std::min((end + page - 1) / page * page, m_mapped);
#ifdef MADV_POPULATE_WRITE
    ::madvise(static_cast<char*>(m_data) + first, last - first, MADV_POPULATE_WRITE);
#endif
}

ZeroedPages::~ZeroedPages()
{
    Unmap();
}

ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept
{
    if (this != &other) {
        // The old mapping goes first, as its address is about to be overwritten.
        Unmap();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void ZeroedPages::Unmap() noexcept
{
    if (m_data)
        ::munmap(m_data, m_mapped);
    m_data = nullptr;
    m_size = 0;
    m_mapped = 0;
}

std::size_t ResidentBytesOfProcess() noexcept
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    // statm counts in pages, with the resident set second: 2560 pages of 4096 bytes give 10485760.
    return read == 2 ? static_cast<std::size_t>(resident) * PageSize() : 0;
}

} // namespace XqPlatform::Memory
