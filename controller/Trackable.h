#pragma once

#include <memory>

namespace xq_signal_detail {
// Only its lifetime matters: connections hold weak references to it.
struct TrackableInternals {};
} // namespace xq_signal_detail

// Lifetime token: every signal connection tracked by it ends when it is destroyed.
// One thread at a time; only the token's reference counts are atomic.
class Trackable {
public:
    Trackable() : m_token(std::make_shared<xq_signal_detail::TrackableInternals>()) {}
    ~Trackable() = default;
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;

    std::weak_ptr<xq_signal_detail::TrackableInternals> GetToken() const { return m_token; }

private:
    std::shared_ptr<xq_signal_detail::TrackableInternals> m_token;
};
