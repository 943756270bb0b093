#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/Thread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace Util {

template <class T, class E, class Deleter> class ResourceDelayLoaderSentry;

// A resource loaded on its own worker thread while someone holds a sentry for it, and freed on that
// thread a while after the last sentry went (unless it is wanted again in between).
// Threads: Acquire, IsLoading, Get, IsFailed, GetState and sentry destruction may be called from
// any thread and take the loader's lock briefly (Acquire allocates the sentry and may start the
// worker, which may block while a previous run of the worker ends); the load function runs on the
// worker without the lock. Destruction (the last shared pointer) ends the worker without waiting
// out a release delay and joins it. Always owned by a shared pointer.
template <class T, class E, class Deleter = std::default_delete<T>>
class ResourceDelayLoader : public std::enable_shared_from_this<ResourceDelayLoader<T, E, Deleter>>, public Thread {
public:
    using Resource = std::unique_ptr<T, Deleter>;
    using LoadFunction = std::function<XqCore::expected<Resource, E>()>;
    using Sentry = ResourceDelayLoaderSentry<T, E, Deleter>;

    enum class State : std::int32_t { Unloaded = 0, Loading = 1, Loaded = 2, Releasing = 3, Failed = 4 };

    ResourceDelayLoader(const XqCore::Private::String& threadName, LoadFunction loadFunction, float releaseDelay,
                        float loadDelay)
        : Thread(threadName, Priority::Normal), m_loadFunction(std::move(loadFunction)), m_loadDelay(loadDelay),
          m_releaseDelay(releaseDelay)
    {
    }

    ~ResourceDelayLoader() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            if (m_state != State::Unloaded)
                m_state = State::Releasing;
        }
        m_condition.notify_all();
        Wait();
    }

    // Marks the resource as wanted; throws std::bad_weak_ptr when no shared pointer owns the loader.
    std::unique_ptr<Sentry> Acquire()
    {
        auto self = this->shared_from_this();
        bool start = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_users++ == 0) {
                if (m_state == State::Unloaded) {
                    m_state = State::Loading;
                    start = true;
                } else if (m_state == State::Releasing) {
                    m_state = State::Loading;
                }
            }
        }
        m_condition.notify_all();
        if (start)
            Start();
        return std::unique_ptr<Sentry>(new Sentry(std::move(self)));
    }

    bool IsLoading() const { return GetState() == State::Loading; }
    bool IsFailed() const { return GetState() == State::Failed; }
    State GetState() const
    {
        std::lock_guard lock(m_mutex);
        return m_state;
    }
    // The resource while loaded; it stays valid while a sentry lives.
    T* Get() const
    {
        std::lock_guard lock(m_mutex);
        return m_state == State::Loaded ? m_resource.get() : nullptr;
    }

protected:
    void Run() override
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const State seen = m_state;
            float delay = 0.0f;
            if (seen == State::Loading) {
                if (m_resource) {
                    m_state = State::Loaded; // a release was called off before it happened
                    return;
                }
                delay = m_loadDelay;
            } else if (seen == State::Releasing) {
                delay = m_releaseDelay;
            } else {
                return;
            }
            if (delay > 0.0f && !m_stopping) {
                const auto until = std::chrono::steady_clock::now() +
                                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(delay));
                m_condition.wait_until(lock, until, [&] { return m_state != seen || m_stopping; });
                if (m_state != seen)
                    continue;
            }
            if (seen == State::Loading) {
                lock.unlock();
                auto loaded = m_loadFunction();
                lock.lock();
                Resource previous;
                if (loaded) {
                    previous = std::exchange(m_resource, std::move(loaded).value());
                    if (m_state == State::Loading)
                        m_state = State::Loaded;
                } else if (m_state != State::Loading) {
                    m_state = State::Unloaded;
                    m_error.reset();
                } else {
                    m_error = std::move(loaded).error();
                    m_state = State::Failed;
                }
                lock.unlock();
                previous.reset();
                lock.lock();
            } else {
                Resource taken;
                if (m_state == State::Releasing) {
                    taken = std::move(m_resource);
                    m_state = State::Unloaded;
                }
                lock.unlock();
                taken.reset();
                lock.lock();
            }
        }
    }

private:
    friend Sentry;

    void Release()
    {
        bool start = false;
        Resource dropped;
        {
            std::lock_guard lock(m_mutex);
            if (m_users-- == 1) {
                if (m_state == State::Loading) {
                    m_state = State::Releasing;
                } else if (m_state == State::Loaded) {
                    m_state = State::Releasing;
                    start = true;
                } else if (m_state == State::Failed) {
                    dropped = std::move(m_resource);
                    m_error.reset();
                    m_state = State::Unloaded; // a later Acquire tries again
                }
            }
        }
        m_condition.notify_all();
        if (start)
            Start();
    }

    LoadFunction m_loadFunction;
    Resource m_resource;
    std::optional<E> m_error;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    State m_state = State::Unloaded;
    std::int32_t m_users = 0;
    float m_loadDelay;
    float m_releaseDelay;
    // Set by the destructor: a delay ends at once.
    bool m_stopping = false;
};

// An interest in a loader's resource, for as long as it lives. Any thread.
template <class T, class E, class Deleter> class ResourceDelayLoaderSentry {
public:
    ~ResourceDelayLoaderSentry() { m_loader->Release(); }
    ResourceDelayLoaderSentry(const ResourceDelayLoaderSentry&) = delete;
    ResourceDelayLoaderSentry& operator=(const ResourceDelayLoaderSentry&) = delete;

private:
    friend class ResourceDelayLoader<T, E, Deleter>;
    explicit ResourceDelayLoaderSentry(std::shared_ptr<ResourceDelayLoader<T, E, Deleter>> loader)
        : m_loader(std::move(loader))
    {
    }

    std::shared_ptr<ResourceDelayLoader<T, E, Deleter>> m_loader;
};

} // namespace Util
