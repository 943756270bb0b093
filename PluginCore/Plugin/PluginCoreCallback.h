#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"

#include <cstdint>

namespace XqPluginCore {

class PluginDefinition;

// The core callback dispatcher: checks the interface version and selector, then the instance,
// the record and the calling thread in each selector's order, takes the lock of the calling
// thread and runs one operation of the instance. Never throws: an operation that raises an error
// has its lock released and the call answers CoreRetval::Failed. Any thread.
CoreRetval PluginCoreCallbackImpl(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                  PluginCoreInstance* instance, void* data) noexcept;

// EditorOperation's size constraint: fit to the definition's aspect ratio when it keeps one, then
// clamp each side to the definition's minimum and maximum (limits it leaves unset are skipped).
void ConstrainEditorSize(const PluginDefinition& definition, std::int32_t& width, std::int32_t& height);

} // namespace XqPluginCore
