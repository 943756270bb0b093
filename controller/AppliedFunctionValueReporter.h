#pragma once

#include "controller/ValueReporter.h"

#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

// Values computed from other observable values, recomputed whenever a source announces a change.
// Once any source is destroyed the result is frozen for good. UI thread; nothing locks.
namespace Controller::ValueReporter_detail {

template <class Callback, class... V>
void CallWithValues(Callback& callback, const std::tuple<ValueReporter<V>*...>& sources)
{
    std::apply([&](auto*... s) { callback(s->GetValue()...); }, sources);
}

// The two connections for one source: its destruction clears the shared alive flag, its changes
// run the shared callback with every source's current value. Both end with tracker.
template <class Callback, class... V, class W>
void hookUpValueReportersTrackable(const Trackable& tracker, std::shared_ptr<bool> alive,
                                   std::shared_ptr<Callback> callback,
                                   std::tuple<ValueReporter<V>*...> sources, ValueReporter<W>* source)
{
    source->DestroyedSignal().Connect(tracker, [alive] { *alive = false; });
    source->GetValueChangedSignal().Connect(tracker, [alive, callback, sources](const W&) {
        if (*alive)
            CallWithValues(*callback, sources);
    });
}

// Wires every source to the callback; no cached value, no comparison.
template <class Callback, class... V>
void hookUpValueReportersTrackable(const Trackable& tracker, Callback callback, ValueReporter<V>*... sources)
{
    auto alive = std::make_shared<bool>(true);
    auto shared = std::make_shared<Callback>(std::move(callback));
    const std::tuple<ValueReporter<V>*...> all(sources...);
    (hookUpValueReportersTrackable(tracker, alive, shared, all, sources), ...);
}

template <class F, class... V> using AppliedResult = std::decay_t<std::invoke_result_t<F&, V...>>;

template <class F, class... V>
class AppliedFunctionValueReporter : public ValueReporter<AppliedResult<F, V...>> {
public:
    using R = AppliedResult<F, V...>;

    AppliedFunctionValueReporter(F function, ValueReporter<V>*... sources)
        : ValueReporter<R>("ValueReporter"), m_function(std::move(function)),
          m_cached(m_function(sources->GetValue()...))
    {
        hookUpValueReporters(sources...);
    }

    ~AppliedFunctionValueReporter() override { *m_destroyed = true; }

    Connectable<const R&>& GetValueChangedSignal() override { return m_valueChanged; }
    R GetValue() const override { return m_cached; }

private:
    void hookUpValueReporters(ValueReporter<V>*... sources)
    {
        const std::tuple<ValueReporter<V>*...> all(sources...);
        (Hook(all, sources), ...);
    }

    template <class W> void Hook(const std::tuple<ValueReporter<V>*...>& all, ValueReporter<W>* source)
    {
        const Trackable& self = *this;
        source->DestroyedSignal().Connect(self, [this] { m_sourcesAlive = false; });
        source->GetValueChangedSignal().Connect(self, [this, all](const W&) { Recompute(all); });
    }

    void Recompute(const std::tuple<ValueReporter<V>*...>& all)
    {
        if (!m_sourcesAlive)
            return;
        // The function may end up destroying this reporter (a handler that rebinds what it reports
        // to); the flag outlives it so that nothing here is touched afterwards.
        const std::shared_ptr<bool> destroyed = m_destroyed;
        R result = std::apply([&](auto*... s) { return R(m_function(s->GetValue()...)); }, all);
        if (*destroyed || result == m_cached)
            return;
        m_cached = std::move(result);
        m_valueChanged.Emit(m_cached);
    }

    F m_function;
    R m_cached;
    Signal<const R&> m_valueChanged;
    bool m_sourcesAlive = true;
    std::shared_ptr<bool> m_destroyed = std::make_shared<bool>(false);
};

} // namespace Controller::ValueReporter_detail

namespace Controller {

// A reporter of function(sources...) owned by the caller through its Object part.
template <class F, class... V>
std::unique_ptr<Object> ApplyFunctionToReporters(F function, ValueReporter<V>*... sources)
{
    return std::make_unique<ValueReporter_detail::AppliedFunctionValueReporter<F, V...>>(std::move(function),
                                                                                         sources...);
}

} // namespace Controller
