#pragma once

#include <atomic>
#include <cstdio>

namespace UI::Detail {

// A fault that a handler survives by doing nothing (an empty action, a state with no value) is
// reported on the first occurrence only, so a handler that runs on every change cannot flood the
// log. Usually a function-local static per site.
class LogOnce {
public:
    // True the first time; the line goes to stderr then.
    bool operator()(const char* line)
    {
        if (m_logged.exchange(true))
            return false;
        std::fprintf(stderr, "%s\n", line);
        return true;
    }

private:
    std::atomic<bool> m_logged{false};
};

} // namespace UI::Detail
