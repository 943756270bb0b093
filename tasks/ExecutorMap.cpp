#include "tasks/ExecutorMap.h"

#include "tasks/DiagnosticSink.h"
#include "tasks/ImmediateExecutor.h"
#include "tasks/LockFreeQueueExecutor.h"
#include "tasks/NonRecurrentExecutor.h"
#include "tasks/NotifyExecutor.h"
#include "tasks/ThreadWorkWaiter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace OperationChain {

std::string_view TraversalStrategyName(TraversalStrategy strategy) noexcept
{
    switch (strategy) {
    case IMMEDIATE:
        return "IMMEDIATE";
    case DEFERRED:
        return "DEFERRED";
    }
    return {};
}

namespace {

// Formed on a stack buffer: the audio thread may look up a missing route.
void ReportMissingRoute(ChannelRoute route, TraversalStrategy strategy) noexcept
{
    char message[128];
    std::string_view name = TraversalStrategyName(strategy);
    int n = std::snprintf(
        message, sizeof(message), "No executor found for channel from %d to %d with traversal strategy %.*s",
        static_cast<int>(route.from), static_cast<int>(route.to), static_cast<int>(name.size()), name.data());
    if (n > 0) {
        ReportDiagnostic(std::string_view(
            message, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof(message) - 1)));
    }
}

template <class Ptr> bool SameOwner(const Ptr& entry, const std::weak_ptr<Executor>& executor)
{
    return !entry.owner_before(executor) && !executor.owner_before(entry);
}

} // namespace

ExecutorMap::ExecutorMap(const std::vector<std::int32_t>& channels, const ExecutorMapOptions& options)
{
    domains_.reserve(channels.size());
    for (std::int32_t channel : channels) {
        auto kind = options.threadKinds.find(channel);
        domains_.push_back(
            {channel, kind != options.threadKinds.end() ? kind->second : kPolledThreadDefault});
    }
    for (const ExecutionDomain& domain : std::vector<ExecutionDomain>(domains_)) {
        AddDomain(domain, options.queueCapacity);
    }
}

// Members go in reverse order: cross-channel, deferred, immediate executors, waiters, routes, domains.
ExecutorMap::~ExecutorMap() = default;

void ExecutorMap::AddDomain(ExecutionDomain domain, std::size_t capacity)
{
    const std::int32_t c = domain.channel;
    routes_.insert({c, c});
    auto deferred = std::make_shared<NonRecurrentExecutor>(capacity);
    deferred_[{c, c}] = deferred;
    immediate_[{c, c}] = std::make_shared<ImmediateExecutor>();

    switch (domain.threadKind) {
    case kPolledThread:
    case kPolledThreadDefault:
        for (const ExecutionDomain& other : domains_) {
            if (other.channel == c) {
                continue;
            }
            auto executor = std::make_shared<LockFreeQueueExecutor>(capacity);
            routes_.insert({other.channel, c});
            crossChannel_[{other.channel, c}] = std::move(executor);
        }
        break;
    case kNotifyThread: {
        auto wake = std::make_shared<std::condition_variable>();
        auto mutex = std::make_shared<std::mutex>();
        std::vector<std::shared_ptr<WorkConsumer>> consumers{deferred};
        for (const ExecutionDomain& other : domains_) {
            if (other.channel == c) {
                continue;
            }
            auto executor = std::make_shared<NotifyExecutor>(capacity, wake, mutex);
            consumers.push_back(executor);
            routes_.insert({other.channel, c});
            crossChannel_[{other.channel, c}] = std::move(executor);
        }
        waiters_[{c, domain.threadKind}] =
            std::make_shared<ThreadWorkWaiter>(wake, mutex, std::move(consumers));
        break;
    }
    default:
        break;
    }
}

Executor* ExecutorMap::Lookup(ChannelRoute route, TraversalStrategy strategy) const
{
    if (route.from == route.to && strategy == IMMEDIATE) {
        auto it = immediate_.find(route);
        return it != immediate_.end() ? it->second.get() : nullptr;
    }
    const auto& table = (route.from == route.to && strategy == DEFERRED) ? deferred_ : crossChannel_;
    auto it = table.find(route);
    return it != table.end() ? static_cast<Executor*>(it->second.get()) : nullptr;
}

std::shared_ptr<Executor> ExecutorMap::Find(ChannelRoute route, TraversalStrategy strategy) const
{
    if (route.from == route.to && strategy == IMMEDIATE) {
        auto it = immediate_.find(route);
        if (it != immediate_.end()) {
            return it->second;
        }
    } else {
        const auto& table = (route.from == route.to && strategy == DEFERRED) ? deferred_ : crossChannel_;
        auto it = table.find(route);
        if (it != table.end()) {
            return it->second;
        }
    }
    ReportMissingRoute(route, strategy);
    return {};
}

Executor* ExecutorMap::FindPtr(ChannelRoute route, TraversalStrategy strategy) const
{
    Executor* executor = Lookup(route, strategy);
    if (executor == nullptr) {
        ReportMissingRoute(route, strategy);
    }
    return executor;
}

bool ExecutorMap::HasExecutor(ChannelRoute route, TraversalStrategy strategy) const
{
    return Lookup(route, strategy) != nullptr;
}

std::optional<ChannelRoute> ExecutorMap::FindRoute(const std::weak_ptr<Executor>& executor) const
{
    for (const auto& [route, entry] : immediate_) {
        if (SameOwner(entry, executor)) {
            return route;
        }
    }
    for (const auto& [route, entry] : deferred_) {
        if (SameOwner(entry, executor)) {
            return route;
        }
    }
    for (const auto& [route, entry] : crossChannel_) {
        if (SameOwner(entry, executor)) {
            return route;
        }
    }
    return std::nullopt;
}

bool ExecutorMap::Contains(const std::weak_ptr<Executor>& executor) const
{
    return FindRoute(executor).has_value();
}

WorkConsumer* ExecutorMap::FindWorkConsumer(ChannelRoute route, TraversalStrategy strategy) const
{
    if (route.from == route.to && strategy == IMMEDIATE) {
        return nullptr;
    }
    if (auto it = deferred_.find(route); it != deferred_.end()) {
        return it->second.get();
    }
    if (auto it = crossChannel_.find(route); it != crossChannel_.end()) {
        return it->second.get();
    }
    return nullptr;
}

ThreadWorkWaiter* ExecutorMap::FindThreadWorkWaiter(std::int32_t channel) const
{
    auto it = std::lower_bound(waiters_.begin(), waiters_.end(), channel,
                               [](const auto& entry, std::int32_t c) { return entry.first.first < c; });
    return it != waiters_.end() && it->first.first == channel ? it->second.get() : nullptr;
}

std::shared_ptr<Executor> ExecutorMap::FindExecutorFromOutside(std::int32_t channel) const
{
    auto domain = std::find_if(domains_.begin(), domains_.end(),
                               [channel](const ExecutionDomain& d) { return d.channel == channel; });
    if (domain == domains_.end() || domain->threadKind != kNotifyThread) {
        return {};
    }
    auto others = std::count_if(domains_.begin(), domains_.end(),
                                [channel](const ExecutionDomain& d) { return d.channel != channel; });
    if (others == 0) {
        return {};
    }
    // Spreading outside posts by the clock needs no shared state; every route into the channel
    // shares one mutex, so any of them serves any thread.
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    auto index = ticks % static_cast<decltype(ticks)>(others);
    if (index < 0) {
        index += others;
    }
    for (const ExecutionDomain& d : domains_) {
        if (d.channel == channel) {
            continue;
        }
        if (index-- == 0) {
            return Find({d.channel, channel}, IMMEDIATE);
        }
    }
    return {};
}

void ExecutorMap::ConsumeWork(std::int32_t channel) const
{
    for (const ChannelRoute& route : routes_) {
        if (route.to != channel) {
            continue;
        }
        for (TraversalStrategy strategy : {IMMEDIATE, DEFERRED}) {
            if (route.from == channel && strategy == IMMEDIATE) {
                continue;
            }
            if (WorkConsumer* consumer = FindWorkConsumer(route, strategy)) {
                consumer->ConsumeAll();
            }
        }
    }
}

} // namespace OperationChain
