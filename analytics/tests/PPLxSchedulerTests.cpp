#include "analytics/WorkThread.h"
#include "analytics/detail/MixpanelSender.h"
#include "analytics/detail/PPLxScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Analytics;

namespace {

// Nothing listens there: the request fails at once, on one of the library's threads.
constexpr const char* kClosedPort = "http://127.0.0.1:9";

std::thread::id IdOf(WorkThread& thread)
{
    std::promise<std::thread::id> id;
    thread.Execute([&] { id.set_value(std::this_thread::get_id()); });
    return id.get_future().get();
}

} // namespace

// The library ends the request on a thread of its own; both continuations still run on ours.
TEST(PPLxSchedulerThreaded, ARequestsContinuationsRunOnTheWorkThread)
{
    auto thread = std::make_shared<WorkThread>();
    const std::thread::id workThread = IdOf(*thread);
    web::http::client::http_client client(kClosedPort);
    PPLxTaskContext tasks(thread);

    std::mutex mutex;
    std::vector<std::thread::id> ranOn;
    std::promise<void> bothRan;
    const auto record = [&] {
        const std::lock_guard lock(mutex);
        ranOn.push_back(std::this_thread::get_id());
    };
    thread->Execute([&] {
        tasks.Run([&](pplx::cancellation_token token, const pplx::task_options& options) {
            return client.request(web::http::methods::GET, "/", token)
                .then([&](pplx::task<web::http::http_response> answer) {
                    record();
                    // The library stops the process over a failure that nobody looked at.
                    try {
                        answer.get();
                    } catch (...) {
                    }
                }, options)
                .then([&](pplx::task<void>) {
                    record();
                    bothRan.set_value();
                }, options);
        });
    });
    ASSERT_EQ(bothRan.get_future().wait_for(std::chrono::seconds(15)), std::future_status::ready);
    tasks.Close();
    thread->Stop();
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{workThread, workThread}));
}

// Once closed, a continuation that the library hands over is kept for the closing thread, even
// while the stopped work thread still exists: a job posted to it would never run, and the request
// would never end. One handed over after the closing thread has stopped running them runs where it
// is handed over: kept, it would never run, and its task would never be freed.
TEST(PPLxSchedulerThreaded, AfterCloseEveryContinuationRuns)
{
    enum class HandedOver { BeforeTheClosingThreadRuns, AfterItRan };
    for (const HandedOver when : {HandedOver::BeforeTheClosingThreadRuns, HandedOver::AfterItRan}) {
        const bool late = when == HandedOver::AfterItRan;
        SCOPED_TRACE(late ? "handed over after the closing thread ran the kept ones"
                          : "handed over before the closing thread runs");
        auto thread = std::make_shared<WorkThread>();
        auto scheduler = std::make_shared<PPLxScheduler>(thread);
        thread->Stop();
        scheduler->Close();

        struct Continuation {
            std::atomic<bool> ran{false};
            std::thread::id ranOn;
        } continuation;
        const auto handOver = [&] {
            scheduler->schedule(
                [](void* param) {
                    auto* self = static_cast<Continuation*>(param);
                    self->ranOn = std::this_thread::get_id();
                    self->ran.store(true);
                },
                &continuation);
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto ranOrLate = [&] { return continuation.ran.load() || std::chrono::steady_clock::now() > deadline; };
        std::thread::id libraryThread;
        if (late) {
            scheduler->RunUntil([] { return true; });
            std::thread library(handOver);
            libraryThread = library.get_id();
            library.join();
        } else {
            std::thread library(handOver);
            library.join();
            scheduler->RunUntil(ranOrLate);
        }
        ASSERT_TRUE(continuation.ran.load()) << "the continuation was lost";
        EXPECT_EQ(continuation.ranOn, late ? libraryThread : std::this_thread::get_id());
    }
}
