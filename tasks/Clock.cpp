#include "tasks/Clock.h"

#include "platform/threads/ThreadSupport.h"

namespace Tasks {

namespace {

class SystemClock final : public Clock {
public:
    std::uint64_t NowMilliseconds() const override
    {
        return static_cast<std::uint64_t>(XqPlatform::Threads::MonotonicMilliseconds());
    }
};

} // namespace

const std::shared_ptr<const Clock>& Clock::System()
{
    static const std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace Tasks
