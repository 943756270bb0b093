#include "PluginCore/DataMuxLibraryHolder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace PluginCore {

namespace {

struct Holder {
    std::mutex lock;
    std::unique_ptr<DataMuxLibraryRecord> record;
    std::atomic<DataMuxLibraryRecord*> published{nullptr};
};

Holder& TheHolder()
{
    // Never destroyed: instances that a host ends from an exit handler still say goodbye through
    // the library, also when the core was loaded after that handler was set.
    static auto* const holder = new Holder;
    return *holder;
}

[[maybe_unused]] Holder& gHolderAtLoad = TheHolder();

} // namespace

DataMuxLibraryRecord* DataMuxLibrary() noexcept
{
    return TheHolder().published.load(std::memory_order_acquire);
}

DataMuxLibraryRecord& CreateDataMuxLibrary()
{
    Holder& holder = TheHolder();
    std::lock_guard guard(holder.lock);
    if (!holder.record) {
        holder.record.reset(new DataMuxLibraryRecord());
        holder.published.store(holder.record.get(), std::memory_order_release);
    }
    return *holder.record;
}

} // namespace PluginCore
