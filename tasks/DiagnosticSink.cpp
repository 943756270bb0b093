#include "tasks/DiagnosticSink.h"

#include <atomic>

namespace OperationChain {

namespace {
std::atomic<DiagnosticSink> gSink{nullptr};
}

void SetDiagnosticSink(DiagnosticSink sink) noexcept
{
    gSink.store(sink, std::memory_order_release);
}

void ReportDiagnostic(std::string_view message) noexcept
{
    if (DiagnosticSink sink = gSink.load(std::memory_order_acquire)) {
        sink(message);
    }
}

} // namespace OperationChain
