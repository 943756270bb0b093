/*
 * Checks that a PlumblineContext can be destroyed while other objects still refer to it. One test
 * destroys it while a background task is running and reading it. The other changes parameters of a
 * module set that outlives the context and was connected to it. In both, the context has to undo
 * its ties before its members are destroyed.
 */
#include "ContextFixture.h"

#include "tasks/Task.h"
#include "tasks/TaskMaster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace ContextTest;

// A task that runs until it is cancelled and then reads the context it belongs to.
class ReadsContextWhenCancelled : public Tasks::TaskImpl {
public:
    explicit ReadsContextWhenCancelled(Context::PlumblineContext* context)
        : TaskImpl(1.0f, "Reads context"), m_context(context)
    {
    }
    // Both flags are atomic because execute() runs on another thread than the test that polls and
    // reads them.
    std::atomic<bool> running{false};
    std::atomic<bool> readAfterCancel{false};

protected:
    void execute() override
    {
        // Set before the wait, so the test destroys the context only once the task is really
        // inside execute().
        running = true;
        while (!IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Every member must still be there: the product's switches and the base's tree.
        bool alive = m_context->GetValueTree()->count("Global UI") == 1;
        if (Controller::BoolParam* band = m_context->GetBandSoloController(1))
            alive = alive && !band->GetValue();
        alive = alive && m_context->GetSelectedEQ().GetValue() == "__builtin__";
        // Written last, after the reads succeeded. It stays false if the context does not wait for
        // the task to finish.
        readAfterCancel = alive;
    }

private:
    // A plain pointer that does not own the context: the task relies on being cancelled and
    // finished before the context's members go.
    Context::PlumblineContext* m_context;
};

TEST(ContextTeardownThreaded, ARunningTaskIsCancelledBeforeAnyMemberGoes)
{
    IsolatedSettings();
    ModuleSet modules;
    XqCore::Private::ConfigFileImpl settings("SOFTWARE/Korvane/ContextTest");
    auto context = std::make_unique<Context::PlumblineContext>(MakeToken());
    context->OnPostInit(&modules.set, &settings);
    auto task = std::make_shared<ReadsContextWhenCancelled>(context.get());
    context->GetTaskMaster().AddTask(task);
    while (!task->running) {
        context->OnIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The destructor must cancel the task and wait for execute() to return. The test's own shared
    // pointer keeps the task alive for the checks that follow.
    context.reset();
    EXPECT_TRUE(task->IsCancelled());
    EXPECT_TRUE(task->readAfterCancel);
}

TEST(ContextTeardownThreaded, TheBandSoloParametersOutliveTheContextQuietly)
{
    IsolatedSettings();
    ModuleSet modules;
    XqCore::Private::ConfigFileImpl settings("SOFTWARE/Korvane/ContextTest");
    // The parameter belongs to the module set, which is declared outside the inner scope and so
    // outlives the context.
    auto* enabled = Controller::GetParam<Controller::BoolParam>(modules.set, "Band Solo.Band Solo Enabled");
    ASSERT_NE(enabled, nullptr);
    {
        Context::PlumblineContext context(MakeToken());
        context.OnPostInit(&modules.set, &settings);
        // Switching a band on through the context also turns on the set's parameter, which proves
        // that the two are connected before the context goes.
        context.GetBandSoloController(2)->SetValue(true);
        EXPECT_TRUE(enabled->GetValue());
    }
    // Nothing of the destroyed context is reached.
    enabled->SetValue(false);
    auto* index = Controller::GetParam<Controller::EnumParam>(modules.set, "Band Solo.Band Solo Index");
    index->SetValue(0);
    EXPECT_EQ(index->GetValue(), 0u);
}

} // namespace
