#pragma once

#include <cstddef>

// Large buffers that read as zeros from the start but take no physical memory until written:
// an untouched page costs address space only, and each page becomes resident when it is first
// written. Suits recordings prepared for their longest length, of which most are never written.
// Threads: Map, destruction and assignment map or unmap (UI thread or workers, never the audio
// thread); reads and writes through Data() follow the owner's own rules. A first write to a page
// takes a small page fault on the writing thread, with no lock and no allocation of the caller's.
namespace XqPlatform::Memory {

class ZeroedPages {
public:
    ZeroedPages() noexcept = default;
    ~ZeroedPages();
    ZeroedPages(ZeroedPages&& other) noexcept;
    ZeroedPages& operator=(ZeroedPages&& other) noexcept;
    ZeroedPages(const ZeroedPages&) = delete;
    ZeroedPages& operator=(const ZeroedPages&) = delete;

    // At least `bytes` bytes, all zero, page aligned. Empty (Data() null) when bytes is 0 or the
    // address space or the system's commit limit is exhausted.
    static ZeroedPages Map(std::size_t bytes) noexcept;

    // Makes the pages under [offset, offset + bytes) resident now, in one call, for a writer that
    // is about to fill them: far cheaper than taking their first-write faults one page at a time.
    // The contents stay zero; a range past the end is cut. Best effort: where the system cannot,
    // the writes fault as usual. Same threads as Map (it takes memory, so never the audio thread).
    void Populate(std::size_t offset, std::size_t bytes) const noexcept;

    void* Data() const noexcept { return m_data; }
    // The bytes asked for (the mapping itself is rounded up to whole pages).
    std::size_t Size() const noexcept { return m_size; }
    explicit operator bool() const noexcept { return m_data != nullptr; }

private:
    ZeroedPages(void* data, std::size_t size, std::size_t mapped) noexcept
        : m_data(data), m_size(size), m_mapped(mapped)
    {
    }
    void Unmap() noexcept;

    void* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0;
};

// The physical memory this process holds now, in bytes (its resident set); 0 when it cannot be
// read. Any thread; reads procfs, so never on the audio thread.
std::size_t ResidentBytesOfProcess() noexcept;

} // namespace XqPlatform::Memory
