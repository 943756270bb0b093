#pragma once

#include <cstdint>

namespace Util {

// What the undo history asks of the object whose state it records (the plug-in instance): a change
// notice and the state operations it snapshots and restores with. UI thread only.
class HistoryDelegate {
public:
    virtual ~HistoryDelegate() = default;

    // The history changed; the owner refreshes what shows it.
    virtual void HistoryChanged() = 0;
    // Version number stored beside each snapshot.
    virtual std::uint32_t GetHistoryStateVersion() const = 0;
    virtual std::uint32_t GetHistoryStateSize() = 0;
    virtual bool SaveHistoryState(std::uint32_t capacity, void* buffer) = 0;
    virtual bool LoadHistoryState(std::uint32_t size, const void* data, std::uint32_t version) = 0;
    virtual bool CompareHistoryState(std::uint32_t size, const void* data, float tolerance, bool& equal) = 0;
};

} // namespace Util
