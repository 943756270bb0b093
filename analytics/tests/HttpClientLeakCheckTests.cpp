// Only the address-sanitized tree builds these: they prove that the leak checker's ignore list
// covers the HTTP client library's own last steps of a request, which its thread pool drops unrun
// when the process ends before they ran, and still reports a continuation of ours lost that way.
#if defined(__SANITIZE_ADDRESS__)

// Keeps the library's one-letter U() macro out of this file.
#define _TURN_OFF_PLATFORM_STRING
#include <cpprest/http_msg.h>
#include <gtest/gtest.h>
#include <pplx/pplxtasks.h>
#include <sanitizer/lsan_interface.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Keeps the first continuations it is handed, for RunKept, and drops the rest unrun, as the
// library's pool drops what is still queued when the process ends (it keeps no reference to them).
// Only one thread uses it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class DroppingScheduler final : public pplx::scheduler_interface {
public:
    explicit DroppingScheduler(int keepFirst) : m_toKeep(keepFirst) {}
    void schedule(pplx::TaskProc_t proc, void* param) override
    {
        if (m_toKeep > 0) {
            --m_toKeep;
            m_kept.emplace_back(proc, param);
        }
    }
    // Runs what was kept, later, as the pool would.
    void RunKept()
    {
        const auto kept = std::exchange(m_kept, {});
        for (const auto& [proc, param] : kept)
            proc(param);
    }

private:
    int m_toKeep;
    std::vector<std::pair<pplx::TaskProc_t, void*>> m_kept;
};
#pragma GCC diagnostic pop

enum class Dropped {
    // What the library chains when a request ends: it closes the response body it made.
    TheBodysClose,
    // The close has run; the step that marks the body complete after it has not.
    TheBodysCompletion,
    OurContinuation,
};

void DropOnEnd(Dropped dropped)
{
    const auto scheduler =
        std::make_shared<DroppingScheduler>(dropped == Dropped::TheBodysCompletion ? 1 : 0);
    pplx::set_ambient_scheduler(scheduler);
    if (dropped == Dropped::OurContinuation) {
        pplx::task_from_result().then([kept = std::make_shared<int>(0)] {});
        return;
    }
    // As the client does for every request: a response with a body buffer of the library's, ended
    // when the answer (or the failure) has come.
    {
        web::http::http_response response;
        response._get_impl()->_prepare_to_receive_data();
        response._get_impl()->_complete(0);
    }
    scheduler->RunKept();
}

// Exits 1 when the leak checker reports what the dropped steps hold, else 0. They are dropped on a
// thread that has ended before the check, so that no copy of their addresses left on a live stack
// or in a register can make them look reachable.
void EndWithDropped(Dropped dropped)
{
    std::thread([dropped] { DropOnEnd(dropped); }).join();
    std::_Exit(__lsan_do_recoverable_leak_check() != 0 ? 1 : 0);
}

} // namespace

TEST(HttpClientLeakCheck, TheLibrarysDroppedLastStepsAreIgnoredAndOursAreReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        Dropped dropped;
        bool reported;
        const char* name;
    } cases[] = {
        {Dropped::TheBodysClose, false, "the response body's close"},
        {Dropped::TheBodysCompletion, false, "the response body's completion after its close"},
        {Dropped::OurContinuation, true, "a continuation of ours"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.reported)
            EXPECT_EXIT(EndWithDropped(test.dropped), ::testing::ExitedWithCode(1), "detected memory leaks");
        else
            EXPECT_EXIT(EndWithDropped(test.dropped), ::testing::ExitedWithCode(0), "");
    }
}

#endif
