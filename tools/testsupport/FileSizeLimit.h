#pragma once

#include <sys/resource.h>

#include <csignal>

namespace XqTest {

// Caps the size of files this process writes for its lifetime: a write past the cap fails (EFBIG)
// instead of raising SIGXFSZ. Only the soft limit changes, so it can be put back; tests that use
// it write nothing else meanwhile. Lets a test see a failing save without forking a child.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace XqTest
