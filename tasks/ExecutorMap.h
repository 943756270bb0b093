#pragma once

#include "tasks/Executor.h"

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace OperationChain {

class ThreadWorkWaiter;

// How work reaches an executor on the same channel.
enum TraversalStrategy : std::int32_t {
    IMMEDIATE = 0, // same channel: runs at once, inside the poster's call
    DEFERRED = 1,  // same channel: runs in the channel's next drain
};

// "IMMEDIATE", "DEFERRED", or empty for any other value.
std::string_view TraversalStrategyName(TraversalStrategy strategy) noexcept;

struct ChannelRoute {
    std::int32_t from = 0;
    std::int32_t to = 0;

    friend bool operator==(const ChannelRoute&, const ChannelRoute&) = default;
    friend bool operator<(const ChannelRoute& a, const ChannelRoute& b)
    {
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    }
};

// Thread kinds of a channel: 0 and 1 are polled, 2 sleeps until work arrives; any other kind gets
// only the channel's own routes.
enum ThreadKind : std::int32_t {
    kPolledThread = 0,
    kPolledThreadDefault = 1,
    kNotifyThread = 2,
};

struct ExecutionDomain {
    std::int32_t channel = 0;
    std::int32_t threadKind = kPolledThreadDefault;
};

struct ExecutorMapOptions {
    std::size_t queueCapacity = 1024;
    boost::container::flat_map<std::int32_t, std::int32_t> threadKinds;
};

// Every executor needed to move work between a fixed set of channels, and the drains of each
// channel's incoming queues. Complete after construction and never modified: every lookup may run
// on any thread without a lock, and none allocates. ConsumeWork(c) runs only on c's consumer thread.
class ExecutorMap {
public:
    // Throws std::bad_alloc when an allocation fails; nothing is left half-built.
    ExecutorMap(const std::vector<std::int32_t>& channels, const ExecutorMapOptions& options = {});
    virtual ~ExecutorMap();

    ExecutorMap(const ExecutorMap&) = delete;
    ExecutorMap& operator=(const ExecutorMap&) = delete;

    // Any thread. Empty (with the lookup diagnostic) when the route has no executor.
    std::shared_ptr<Executor> Find(ChannelRoute route, TraversalStrategy strategy) const;
    // Any thread, also the audio thread: touches no reference count. Null when there is none.
    Executor* FindPtr(ChannelRoute route, TraversalStrategy strategy = IMMEDIATE) const;
    // Any thread; no diagnostic.
    bool HasExecutor(ChannelRoute route, TraversalStrategy strategy) const;
    // Any thread: whether the map owns this executor.
    bool Contains(const std::weak_ptr<Executor>& executor) const;
    // Any thread: the route the executor is registered under, empty when the map does not own it.
    std::optional<ChannelRoute> FindRoute(const std::weak_ptr<Executor>& executor) const;
    // Any thread: the consumer side of the route's queue; null for (c, c) IMMEDIATE and unknown routes.
    WorkConsumer* FindWorkConsumer(ChannelRoute route, TraversalStrategy strategy) const;
    // Any thread: the waiter of a notify channel, null for any other channel.
    ThreadWorkWaiter* FindThreadWorkWaiter(std::int32_t channel) const;
    // Any thread: an executor through which a thread outside the map posts into a notify channel;
    // empty for any other channel.
    std::shared_ptr<Executor> FindExecutorFromOutside(std::int32_t channel) const;
    // The channel's consumer thread only: drains every queue that ends in the channel. No
    // allocation; no lock for polled channels.
    void ConsumeWork(std::int32_t channel) const;

    const std::vector<ExecutionDomain>& Domains() const { return domains_; }

private:
    using WorkConsumerExecutorPtr = std::shared_ptr<WorkConsumerExecutor>;

    void AddDomain(ExecutionDomain domain, std::size_t capacity);
    Executor* Lookup(ChannelRoute route, TraversalStrategy strategy) const;

    std::vector<ExecutionDomain> domains_;
    boost::container::flat_set<ChannelRoute> routes_;
    boost::container::flat_map<std::pair<std::int32_t, std::int32_t>, std::shared_ptr<ThreadWorkWaiter>>
        waiters_;
    boost::container::flat_map<ChannelRoute, std::shared_ptr<Executor>> immediate_;
    boost::container::flat_map<ChannelRoute, WorkConsumerExecutorPtr> deferred_;
    boost::container::flat_map<ChannelRoute, WorkConsumerExecutorPtr> crossChannel_;
};

} // namespace OperationChain
