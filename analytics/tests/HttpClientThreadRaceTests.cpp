// Only the thread-sanitized tree builds these: they prove that its ignore list still lets a race
// show in our code that the HTTP client's requests run: our continuations, wherever they run, and
// the scheduler the library hands them to, on its thread and on ours.
#if defined(__SANITIZE_THREAD__)

#include "analytics/WorkThread.h"
#include "analytics/detail/MixpanelSender.h"
#include "analytics/detail/PPLxScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Nothing listens there: the request fails at once, on one of the library's threads.
constexpr const char* kClosedPort = "http://127.0.0.1:9";

// Written by our code under the library and by the test's thread, on purpose without any order
// between them.
int g_writtenByBothThreads = 0;
std::atomic<bool> g_ourCodeWrote{false};

void WriteUnordered()
{
    g_writtenByBothThreads = 1;
    // Relaxed: tells the test's thread to go on without ordering the two writes.
    g_ourCodeWrote.store(true, std::memory_order_relaxed);
}

enum class RacingCode {
    ContinuationOnTheWorkThread,
    ContinuationOnTheLibrarysThread,
    // The scheduler the library hands a continuation to: when the request ends (on the library's
    // thread) and when the continuation is added to a request that has already ended (on the work
    // thread).
    SchedulerWhenTheRequestEnds,
    SchedulerForARequestThatHasEnded,
};

// Our scheduler with a write in schedule: a race in it has the library's frames under it, as one in
// our own scheduler would. Held only by the tasks' shared pointers, as ours is.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RacingScheduler final : public pplx::scheduler_interface {
public:
    explicit RacingScheduler(std::shared_ptr<Analytics::PPLxScheduler> inner) : m_inner(std::move(inner)) {}
    void schedule(pplx::TaskProc_t proc, void* param) override
    {
        WriteUnordered();
        m_inner->schedule(proc, param);
    }

private:
    std::shared_ptr<Analytics::PPLxScheduler> m_inner;
};
#pragma GCC diagnostic pop

pplx::task<void> StartRacingRequest(RacingCode racing, web::http::client::http_client& client,
                                    const std::shared_ptr<Analytics::WorkThread>& thread,
                                    const pplx::cancellation_token& token, const pplx::task_options& options)
{
    const auto ignoreFailure = [](pplx::task<web::http::http_response> answer) {
        try {
            answer.get();
        } catch (...) {
        }
    };
    const auto touch = [ignoreFailure](pplx::task<web::http::http_response> answer) {
        ignoreFailure(answer);
        WriteUnordered();
    };
    switch (racing) {
    case RacingCode::ContinuationOnTheWorkThread:
        return client.request(web::http::methods::GET, "/", token).then(touch, options);
    case RacingCode::ContinuationOnTheLibrarysThread:
        return client.request(web::http::methods::GET, "/", token).then(touch);
    case RacingCode::SchedulerWhenTheRequestEnds:
    case RacingCode::SchedulerForARequestThatHasEnded: {
        const pplx::task_options racingOptions(
            std::make_shared<RacingScheduler>(std::make_shared<Analytics::PPLxScheduler>(thread)));
        auto request = client.request(web::http::methods::GET, "/", token);
        if (racing == RacingCode::SchedulerForARequestThatHasEnded) {
            // The library rethrows the request's failure from the wait.
            try {
                request.wait();
            } catch (...) {
            }
        }
        return request.then(ignoreFailure, racingOptions);
    }
    }
    std::abort();
}

// Starts the request on the work thread as the sender does, lets our code under the library write,
// then writes on the test's thread.
void RaceWithOurCodeUnderTheLibrary(RacingCode racing)
{
    auto thread = std::make_shared<Analytics::WorkThread>();
    {
        web::http::client::http_client client(kClosedPort);
        Analytics::PPLxTaskContext tasks(thread);
        thread->Execute([&] {
            tasks.Run([&](pplx::cancellation_token token, const pplx::task_options& options) {
                return StartRacingRequest(racing, client, thread, token, options);
            });
        });
        // Our code that never wrote ends the process with another code than the checker's.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!g_ourCodeWrote.load(std::memory_order_relaxed)) {
            if (std::chrono::steady_clock::now() > deadline)
                std::exit(1);
            std::this_thread::yield();
        }
        g_writtenByBothThreads = 2;
        tasks.Close();
        thread->Stop();
    }
    std::exit(0);
}

} // namespace

// The sanitizer ends a process with exit code 66 once it has reported a race.
TEST(HttpClientThreaded, ARaceInOurCodeUnderTheLibraryIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        RacingCode racing;
        const char* name;
    } cases[] = {
        {RacingCode::ContinuationOnTheWorkThread, "a continuation on the work thread"},
        {RacingCode::ContinuationOnTheLibrarysThread, "a continuation on the library's thread"},
        {RacingCode::SchedulerWhenTheRequestEnds, "the scheduler, when the request ends"},
        {RacingCode::SchedulerForARequestThatHasEnded, "the scheduler, for a request that has ended"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EXIT(RaceWithOurCodeUnderTheLibrary(test.racing), ::testing::ExitedWithCode(66),
                    "ThreadSanitizer: data race.*g_writtenByBothThreads");
    }
}

#endif
