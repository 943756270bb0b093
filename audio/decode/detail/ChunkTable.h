#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Audio::Decode::detail {

// One chunk that a decoder's open walk recorded for later access.
struct ChunkRecord {
    std::uint32_t id = 0;     // four-character code, first character most significant
    std::uint64_t offset = 0; // first body byte
    std::uint32_t size = 0;   // body size as the decoder reads it
    bool afterData = false;   // the sample data came before it
};

// The chunks of one file in file order.
class ChunkTable {
public:
    void Clear() { m_records.clear(); }
    void Add(const ChunkRecord& record) { m_records.push_back(record); }
    std::size_t Size() const { return m_records.size(); }
    // Null when the index is out of range.
    const ChunkRecord* At(std::uint32_t index) const
    {
        return index < m_records.size() ? &m_records[index] : nullptr;
    }
    // The first record with the identifier, or null.
    const ChunkRecord* Find(std::uint32_t id) const
    {
        auto it = std::find_if(m_records.begin(), m_records.end(),
                               [id](const ChunkRecord& r) { return r.id == id; });
        return it == m_records.end() ? nullptr : &*it;
    }
    const std::vector<ChunkRecord>& Records() const { return m_records; }

private:
    std::vector<ChunkRecord> m_records;
};

} // namespace Audio::Decode::detail
