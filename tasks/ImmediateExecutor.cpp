/*
 * Runs a work item on the calling thread and reports whatever it throws instead of passing it on;
 * the queue executors drain through the same RunWorkItem, so one throwing item does not end their
 * loop.
 */
#include "tasks/ImmediateExecutor.h"

#include "tasks/DiagnosticSink.h"

#include <exception>
#include <string_view>

namespace OperationChain {

namespace detail {

void RunWorkItem(WorkItem& work) noexcept
{
    try {
        work();
    } catch (const std::exception& e) {
        work.Reset();
        // The message is built on the stack and cut to fit: the 17-character prefix leaves at most
        // 239 characters of what().
        char message[256];
        std::string_view what = e.what();
        std::string_view prefix = "Work item threw: ";
        std::size_t n = prefix.copy(message, sizeof(message));
        n += what.copy(message + n, sizeof(message) - n);
        ReportDiagnostic(std::string_view(message, n));
    } catch (...) {
        work.Reset();
        ReportDiagnostic("Work item threw a non-standard exception");
    }
}

} // namespace detail

void ImmediateExecutor::Execute(WorkItem work)
{
    detail::RunWorkItem(work);
    work.Reset();
}

const std::shared_ptr<ImmediateExecutor>& ProcessImmediateExecutor() noexcept
{
    static const std::shared_ptr<ImmediateExecutor> executor = std::make_shared<ImmediateExecutor>();
    return executor;
}

namespace {
// Made when the library is loaded (and safe for earlier static users), released when it is unloaded.
[[maybe_unused]] const std::shared_ptr<ImmediateExecutor>& gMadeAtLoad = ProcessImmediateExecutor();
} // namespace

} // namespace OperationChain
