/*
 * Builds two function objects for views: one reads a meter's target range afresh at each call, the
 * other hides an overlay's window. The first captures a plain context pointer, so the context must
 * outlive it; the second holds its view weakly.
 */
#include "editor/main/WindowCallbacks.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "canvas/core/Window.h"
#include "glass/core/View.h"
#include "targets/PlumblineTargetList.h"

namespace UI {

namespace {

std::optional<value_range<float>> toRange(const std::optional<Plumbline::MeterRange>& range)
{
    if (!range)
        return std::nullopt;
    return value_range<float>{range->min, range->max};
}

} // namespace

TargetRangeFunction MakeTargetRangeFunction(Context::PlumblineContextBase* context, ExtraMeter meter)
{
    return [context, meter]() -> std::optional<value_range<float>> {
        auto* list =
            context ? dynamic_cast<Controller::PlumblineTargetList*>(context->GetViewController()) : nullptr;
        if (!list)
            return std::nullopt;
        const Plumbline::ExtraMeterRanges& ranges = list->GetViewController().GetEffectiveRanges();
        // Each range is itself optional, so a target may have a band for one meter and none for
        // another. The return after the switch serves only a value outside the enumerators.
        switch (meter) {
        case ExtraMeter::VocalBalance:
            return toRange(ranges.vocalBalance);
        case ExtraMeter::Loudness:
            return toRange(ranges.loudnessPSR);
        case ExtraMeter::Width:
            return toRange(ranges.correlation);
        }
        return std::nullopt;
    };
}

std::function<void()> MakeErrorDismissFunction(std::weak_ptr<Glass::View> overlay)
{
    return [overlay = std::move(overlay)] {
        if (const std::shared_ptr<Glass::View> view = overlay.lock())
            if (UI::Window* window = view->GetBackingView())
                window->Hide();
    };
}

} // namespace UI
