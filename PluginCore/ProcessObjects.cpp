/*
 * Gives plug-in instances access to process-wide objects: the shared executor, the registered
 * audio message ID and the decimal separator. The message names are registered once, on the first
 * request or at load, and later calls read the stored ID.
 */
#include "PluginCore/ProcessObjects.h"

#include "XqBase/common/String.h"
#include "platform/messages/WindowMessages.h"

namespace PluginCore {

namespace {

std::uint32_t RegisterAudioMessages()
{
    const std::uint32_t custom = Platform::WindowMessages::Register(kAudioCustomMessageName);
    // Other modules of the product post it; this library only keeps the table in agreement.
    (void)Platform::WindowMessages::Register(kAudioReinstantiateMessageName);
    return custom;
}

const std::uint32_t& AudioMessageId()
{
    static const std::uint32_t id = RegisterAudioMessages();
    return id;
}

// Forces the registration during load. An earlier initializer that asks for the ID simply triggers
// it sooner.
[[maybe_unused]] const std::uint32_t& gAudioMessageAtLoad = AudioMessageId();

} // namespace

std::shared_ptr<OperationChain::ImmediateExecutor> SharedImmediateExecutor() noexcept
{
    return OperationChain::ProcessImmediateExecutor();
}

bool IsSharedImmediateExecutor(const std::shared_ptr<OperationChain::Executor>& executor) noexcept
{
    const std::shared_ptr<OperationChain::ImmediateExecutor>& shared =
        OperationChain::ProcessImmediateExecutor();
    // Two empty pointers would count as the same owner below, so they are ruled out first.
    if (!executor || !shared)
        return false;
    return !executor.owner_before(shared) && !shared.owner_before(executor);
}

std::uint32_t AudioCustomMessageId() noexcept
{
    return AudioMessageId();
}

char LocaleDecimalSeparator() noexcept
{
    return XqCore::Private::String::DecimalSeparator();
}

} // namespace PluginCore
