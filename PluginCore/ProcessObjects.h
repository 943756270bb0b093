#pragma once

#include "tasks/Executor.h"
#include "tasks/ImmediateExecutor.h"

#include <cstdint>
#include <memory>

// The objects one load of the core shares between all plug-in instances. Built at load,
// unchanged afterwards; every operation may be called from any thread without blocking.
namespace PluginCore {

// A new reference to the process's one immediate executor (the operation chains' own); empty only
// while the library unloads. Allocates nothing.
std::shared_ptr<OperationChain::ImmediateExecutor> SharedImmediateExecutor() noexcept;
// Whether an executor is the shared one, by ownership rather than by address.
bool IsSharedImmediateExecutor(const std::shared_ptr<OperationChain::Executor>& executor) noexcept;

inline constexpr const char* kAudioCustomMessageName = "XqAudio_WM_XQ_AUDIO_CUSTOM";
inline constexpr const char* kAudioReinstantiateMessageName = "XqAudio_WM_XQ_AUDIO_REINSTANTIATE";

// The registered identifier of the custom audio message (0 when registration failed).
std::uint32_t AudioCustomMessageId() noexcept;

// Kinds carried in the first parameter of the custom audio message.
enum class AudioCustomMessageKind : std::uint32_t {
    Refresh = 0,
    ShowPopup = 1,
    HidePopup = 2,
    StateChange = 3, // the second parameter owns a one-byte heap block
};

// The first character of the user's decimal separator, read on first use by the text layer without
// touching the process locale ('.' when it cannot be read). For texts shown to the user only.
char LocaleDecimalSeparator() noexcept;

} // namespace PluginCore
