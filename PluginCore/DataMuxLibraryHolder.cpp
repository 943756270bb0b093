#include "PluginCore/DataMuxLibraryHolder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace PluginCore {

namespace {

// A library marked to stay loaded outlives the record. This runs while the core is unloaded, so
// nothing is allocated to hold it: memory kept only by the core's own data would be lost.
struct RecordDeleter {
    void operator()(DataMuxLibraryRecord* record) const noexcept
    {
        if (record->keepLoaded)
            record->module.KeepLoaded();
        delete record;
    }
};

struct Holder {
    std::mutex lock;
    std::unique_ptr<DataMuxLibraryRecord, RecordDeleter> record;
    std::atomic<DataMuxLibraryRecord*> published{nullptr};
};

Holder& TheHolder()
{
    static Holder holder;
    return holder;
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
