/*
 * Turns the core's flat C calls into method calls on a PluginHook. The exported function resolves
 * the instance, DispatchHookCallback checks the call, and Dispatch picks the method by selector.
 * The untyped data pointer is cast to the record that belongs to the selector, and nothing checks
 * this at run time, so both sides must agree on each pair. Answers travel back in that record, in
 * the returned code, or in both.
 */
#include "hook/HookCallback.h"

#include "PluginCore/Protocol/HookRecords.h"
#include "hook/PluginHook.h"

namespace Hook {
namespace {

constexpr std::int32_t Code(HookRetval value)
{
    return static_cast<std::int32_t>(value);
}

// Expects data to be non-null for every selector but HostRefresh, which does not read it. It may
// throw; the caller turns that into a code.
std::int32_t Dispatch(HookCallbackSelector selector, std::uint32_t thread, PluginHook& hook, void* data)
{
    switch (selector) {
    case HookCallbackSelector::ParameterGesture: {
        const auto& gesture = *static_cast<const ParameterGestureData*>(data);
        hook.OnParameterGesture(gesture.kind, gesture.index, gesture.value);
        return Code(HookRetval::Done);
    }
    case HookCallbackSelector::LatencyChanged:
        hook.OnLatencyChanged(thread, static_cast<const LatencyChangedData*>(data)->samples);
        return Code(HookRetval::Done);
    case HookCallbackSelector::HostRefresh:
        hook.OnHostRefresh(thread);
        return Code(HookRetval::Done);
    case HookCallbackSelector::CanResizeEditor:
        // The record is passed writable here, while ResizeEditor gets it read-only; yes or no
        // travels in the returned code.
        return hook.CanResizeEditor(*static_cast<CanResizeEditorData*>(data)) ? Code(HookRetval::Done)
                                                                               : Code(HookRetval::Refused);
    case HookCallbackSelector::ResizeEditor:
        return hook.ResizeEditor(*static_cast<const ResizeEditorData*>(data)) ? Code(HookRetval::Done)
                                                                              : Code(HookRetval::Refused);
    case HookCallbackSelector::GetHostInfo:
        hook.GetHostInfo(*static_cast<HostInfoData*>(data));
        return Code(HookRetval::Done);
    case HookCallbackSelector::GetTrackName:
        hook.FillTrackName(*static_cast<TrackNameData*>(data));
        return Code(HookRetval::Done);
    case HookCallbackSelector::GetHostOptionalValue: {
        // Filled in a zeroed local and copied at the end, so a hook that throws halfway leaves the
        // core's record as it was.
        HostOptionalValueData answer{};
        hook.GetHostOptionalValue(answer);
        *static_cast<HostOptionalValueData*>(data) = answer;
        return Code(HookRetval::Done);
    }
    case HookCallbackSelector::OfferMouseEvent: {
        auto& offer = *static_cast<HostMouseOfferData*>(data);
        // Whether the hook took the event is told in the record; the code is Done either way.
        // QueryTransport below answers in the same manner.
        offer.answered = hook.OfferMouseEvent(offer) ? 1 : 0;
        return Code(HookRetval::Done);
    }
    case HookCallbackSelector::QueryTransport: {
        auto& query = *static_cast<TransportQueryData*>(data);
        query.answered = hook.QueryTransport(query.a, query.b, query.c, query.value, &query.answer) ? 1 : 0;
        return Code(HookRetval::Done);
    }
    case HookCallbackSelector::GetProcessingSetup: {
        // The locals give the hook a real bool to write to and stand at zero for whatever it
        // leaves unset; the record takes the flag as 1 or 0.
        bool flag = false;
        std::int32_t first = 0;
        std::int32_t second = 0;
        hook.GetProcessingSetup(flag, first, second);
        auto& setup = *static_cast<ProcessingSetupData*>(data);
        setup.flag = flag ? 1 : 0;
        setup.first = first;
        setup.second = second;
        return Code(HookRetval::Done);
    }
    case HookCallbackSelector::GetHostFloatA:
        static_cast<HostFloatData*>(data)->value = hook.GetCreateSeconds();
        return Code(HookRetval::Done);
    case HookCallbackSelector::GetHostFloatB:
        static_cast<HostFloatData*>(data)->value = hook.GetEditorOpenSeconds();
        return Code(HookRetval::Done);
    case HookCallbackSelector::QueryHostFlag:
        // The returned code is the whole answer and data is not read, though a null pointer has
        // already been turned away by the caller.
        return hook.IsHostFlagSet() ? Code(HookRetval::Done) : Code(HookRetval::Refused);
    case HookCallbackSelector::VendorSpecificToHost: {
        const auto& call = *static_cast<const VendorSpecificToHostData*>(data);
        // The hook's own result goes back unchanged, so it need not be one of the HookRetval
        // codes.
        return hook.VendorSpecificToHost(thread, call.code, call.size, call.bytes);
    }
    default:
        return Code(HookRetval::NotHandled);
    }
}

} // namespace

// The first check that fails decides the code: a wrong version with a null hook gives
// WrongVersion, not NullInstance.
std::int32_t DispatchHookCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                  PluginHook* hook, void* data) noexcept
{
    if (version != kPluginCoreInterfaceVersion)
        return Code(HookRetval::WrongVersion);
    // Tested on the raw number before the cast. Selectors 6 to 9 lie within the range but get the
    // same answer as those beyond it, whatever the instance and data are.
    if (selector >= kHookCallbackSelectorCount || (selector >= 6 && selector <= 9))
        return Code(HookRetval::NotHandled);
    const auto which = static_cast<HookCallbackSelector>(selector);
    // These succeed without an instance or data, so they must be answered before the null checks.
    if (which == HookCallbackSelector::None || which == HookCallbackSelector::UICodeTokenA ||
        which == HookCallbackSelector::UICodeTokenB)
        return Code(HookRetval::Done);
    if (!hook)
        return Code(HookRetval::NullInstance);
    if (!data && which != HookCallbackSelector::HostRefresh)
        return Code(HookRetval::NullData);
    // This function is noexcept, so an exception that left it would end the process.
    try {
        return Dispatch(which, thread, *hook, data);
    } catch (...) {
        // Nothing crosses back into the core: an answer that failed is a refusal.
        return Code(HookRetval::Refused);
    }
}

} // namespace Hook

// The instance is resolved before any check runs, so FromHookInstance is called even when the
// version or selector is then turned down.
extern "C" std::int32_t PluginHookCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginHookInstance* instance, void* data)
{
    return Hook::DispatchHookCallback(version, selector, thread, Hook::PluginHook::FromHookInstance(instance), data);
}
