// Only the thread-sanitized tree builds these: they prove that its ignore list still lets a race
// in our continuations of the HTTP client's requests show, wherever the continuation runs.
#if defined(__SANITIZE_THREAD__)

#include "analytics/WorkThread.h"
#include "analytics/detail/MixpanelSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// Written by the continuation and by the test's thread, on purpose without any order between them.
int g_writtenByBothThreads = 0;
std::atomic<bool> g_continuationWrote{false};

// onOurScheduler: the continuation gets the context's options, as the sender's do, and runs on the
// work thread; otherwise it runs on one of the library's threads.
void RaceWithAContinuation(bool onOurScheduler)
{
    auto thread = std::make_shared<Analytics::WorkThread>();
    {
        // Nothing listens there: the request fails at once.
        web::http::client::http_client client("http://127.0.0.1:9");
        Analytics::PPLxTaskContext tasks(thread);
        thread->Execute([&] {
            tasks.Run([&](pplx::cancellation_token token, const pplx::task_options& options) {
                const auto touch = [](pplx::task<web::http::http_response> answer) {
                    try {
                        answer.get();
                    } catch (...) {
                    }
                    g_writtenByBothThreads = 1;
                    // Relaxed: tells the test's thread to go on without ordering the two writes.
                    g_continuationWrote.store(true, std::memory_order_relaxed);
                };
                auto request = client.request(web::http::methods::GET, "/", token);
                return onOurScheduler ? request.then(touch, options) : request.then(touch);
            });
        });
        while (!g_continuationWrote.load(std::memory_order_relaxed))
            std::this_thread::yield();
        g_writtenByBothThreads = 2;
        tasks.Close();
        thread->Stop();
    }
    std::exit(0);
}

} // namespace

// The sanitizer ends a process with exit code 66 once it has reported a race.
TEST(HttpClientContinuationThreaded, ARaceInOurContinuationIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool onOurScheduler : {true, false}) {
        SCOPED_TRACE(onOurScheduler ? "on the work thread" : "on the library's thread");
        EXPECT_EXIT(RaceWithAContinuation(onOurScheduler), ::testing::ExitedWithCode(66),
                    "ThreadSanitizer: data race.*g_writtenByBothThreads");
    }
}

#endif
