#pragma once

#include <string_view>

namespace OperationChain {

// Where the operation chains' developer diagnostics go (a missing executor route, a work item
// that threw). Never shown to the user; by default they are dropped.
using DiagnosticSink = void (*)(std::string_view message);

// Any thread; no allocation. Pass nullptr to drop diagnostics again.
void SetDiagnosticSink(DiagnosticSink sink) noexcept;

// Any thread; no allocation (the audio thread may report).
void ReportDiagnostic(std::string_view message) noexcept;

} // namespace OperationChain
