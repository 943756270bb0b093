#pragma once

#include <mutex>
#include <utility>

namespace Util {

// A value that any thread may replace or copy out, such as a process-wide factory that a library
// installs once while others read it. Both operations lock briefly and copy; not for the audio thread.
template <typename T>
class LockedValue {
public:
    void Set(T value)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        value_ = std::move(value);
    }

    T Get() const
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return value_;
    }

private:
    mutable std::mutex lock_;
    T value_{};
};

} // namespace Util
