#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/EffectiveVisibilityWatcher.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/MeterSubscriberSentry.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace UI {

// How a canvas window receives meter results of type R: a " Result Delegate" property of the
// window holds the key path of a provider in the frame's value tree; the provider found there is
// bound, subscribed to while bound, and its batches go to the dispatch callback, which by default
// hands several results to the batch callback first and then every delivery to the results
// callback. A provider's reset (its changed signal) re-subscribes everything bound. UI thread only:
// batches arrive from the meter delivery's UI-side step, and a batch's records are valid only
// during the call that hands them over (copy what must outlive it).
template <class R> class MeterUI {
public:
    using String = XqCore::Private::String;
    using Provider = DSP::Meter::MeterResultProvider<R>;
    using Batch = std::vector<R*>;
    using Channel = XqCore::Private::checked_value<unsigned int>;
    using Callback = std::function<void(const Batch&, Channel)>;

    // Thin additions for the callers that keep copies: 0 keep nothing, 1 the last result, 2 the
    // last historyLimit results, 3 hand each batch to the history callback.
    enum HistoryMode : std::int32_t { KeepNothing = 0, KeepLast = 1, KeepBounded = 2, HandOver = 3 };

    // An empty callback is replaced by the matching virtual operation: results by onResults,
    // resultBatch by onResultBatch, dispatch by dispatchResults, history by onResultHistory.
    MeterUI(Window* window, String delegateName, Callback results = {}, Callback resultBatch = {},
            Callback dispatch = {}, Callback history = {}, HistoryMode mode = DefaultHistoryMode())
        : historyMode(mode), m_window(window), m_resultsCallback(std::move(results)),
          m_resultBatchCallback(std::move(resultBatch)), m_dispatchCallback(std::move(dispatch)),
          m_historyCallback(std::move(history))
    {
        m_delegates.emplace(std::move(delegateName), nullptr);
        initMeterUI();
    }
    virtual ~MeterUI() { disconnectAllSignals(); }
    MeterUI(const MeterUI&) = delete;
    MeterUI& operator=(const MeterUI&) = delete;

    // Data streams hand their batches over; single values keep nothing.
    static constexpr HistoryMode DefaultHistoryMode()
    {
        return std::is_same_v<R, DSP::Meter::DataStreamResult> ? HandOver : KeepNothing;
    }

    // With a name, replaces that name's provider in the bound list (or appends); without, appends.
    void setResultProvider(Provider* provider, std::optional<String> name = std::nullopt)
    {
        disconnectAllSignals();
        if (name) {
            Provider* previous = nullptr;
            if (auto it = m_delegates.find(*name); it != m_delegates.end())
                previous = it->second;
            bool replaced = false;
            for (Provider*& p : m_providers) {
                if (p == previous) {
                    p = provider;
                    replaced = true;
                }
            }
            if (!replaced)
                m_providers.push_back(provider);
            m_delegates[*name] = provider;
        } else {
            m_providers.push_back(provider);
        }
        reconnect();
    }
    void resetResultProviders(std::vector<Provider*> providers, std::optional<std::vector<String>> names = std::nullopt)
    {
        disconnectAllSignals();
        if (names && names->size() == providers.size()) {
            for (std::size_t i = 0; i < providers.size(); ++i)
                m_delegates[(*names)[i]] = providers[i];
        }
        m_providers = std::move(providers);
        reconnect();
    }
    // The single-value widgets' name for binding one provider alone; an empty name binds unnamed.
    void BindOnly(Provider* provider, const String& name)
    {
        resetResultProviders({provider}, name.IsEmpty() ? std::nullopt : std::optional<std::vector<String>>({name}));
    }

    const std::vector<Provider*>& GetResultProviders() const { return m_providers; }
    const std::deque<R>& GetResultHistory() const { return m_resultHistory; }

    // While set, the subscriptions exist only while the window is effectively visible and its
    // host window shows the frame: the element posts nothing for a view that nobody sees.
    void SetOnlyWhileVisible(bool only)
    {
        m_onlyWhileVisible = only;
        resubscribe();
    }
    bool IsSubscribed() const { return !m_sentries.empty(); }

    HistoryMode historyMode;
    std::uint32_t historyLimit = 255;

protected:
    // A copy of the bound list after every re-binding.
    virtual void onProvidersChanged(std::vector<Provider*>) {}
    // Before onResults, when a delivery holds two or more results.
    virtual void onResultBatch(const Batch&, Channel) {}
    virtual void onResults(const Batch&, Channel) {}
    virtual void onResultHistory(const Batch&, Channel) {}
    virtual void dispatchResults(const Batch& batch, Channel channel)
    {
        if (batch.empty())
            return;
        if (batch.size() > 1)
            m_resultBatchCallback(batch, channel);
        m_resultsCallback(batch, channel);
        switch (historyMode) {
        case KeepLast:
            m_resultHistory.clear();
            m_resultHistory.emplace_back(*batch.back());
            break;
        case KeepBounded:
            for (R* result : batch) {
                while (!m_resultHistory.empty() && m_resultHistory.size() >= historyLimit)
                    m_resultHistory.pop_front();
                if (historyLimit != 0)
                    m_resultHistory.emplace_back(*result);
            }
            break;
        case HandOver:
            m_historyCallback(batch, channel);
            break;
        default:
            break;
        }
    }

    Window* GetMeterWindow() const { return m_window; }

private:
    static String PropertyName(const String& delegateName) { return String(delegateName.StdString() + " Result Delegate"); }

    void initMeterUI()
    {
        if (m_window != nullptr) {
            for (const auto& [name, provider] : m_delegates) {
                const String property = PropertyName(name);
                String initial;
                if (!m_providers.empty() && provider != nullptr)
                    initial = provider->GetName();
                m_window->AddProperty(property, String("KeyPath"), initial);
                m_window->template SetPropertyRequiredValueType<Provider>(property);
                const String delegateName = name;
                m_window->GetPropertyChangedSignal(property).Connect(
                    m_token, [this, property, delegateName] { bindDelegateKeyPath(property, delegateName); });
            }
        }
        if (!m_resultsCallback)
            m_resultsCallback = [this](const Batch& b, Channel c) { onResults(b, c); };
        if (!m_resultBatchCallback)
            m_resultBatchCallback = [this](const Batch& b, Channel c) { onResultBatch(b, c); };
        if (!m_dispatchCallback)
            m_dispatchCallback = [this](const Batch& b, Channel c) { dispatchResults(b, c); };
        if (!m_historyCallback)
            m_historyCallback = [this](const Batch& b, Channel c) { onResultHistory(b, c); };
        if (m_window != nullptr) {
            m_watcher = std::make_unique<EffectiveVisibilityWatcher>(m_window);
            m_watcher->changed.Connect(m_token, [this](bool) {
                if (m_onlyWhileVisible)
                    resubscribe();
            });
            if (Frame* frame = m_window->GetFrame())
                frame->ShownByHostSignal().Connect(m_token, [this](bool) {
                    if (m_onlyWhileVisible)
                        resubscribe();
                });
        }
        connectDestructionSignals();
        connectMeterSignals();
    }

    void bindDelegateKeyPath(const String& property, const String& delegateName)
    {
        const String path = m_window->template GetValue<String>(property).ValueOr(String());
        if (path.IsEmpty() || m_window->GetFrame() == nullptr)
            return;
        const Controller::KVCAny value = m_window->GetFrame()->LookupKeyPath(path.View());
        if (Provider* provider = value.GetAs<Provider>())
            setResultProvider(provider, delegateName);
    }

    void reconnect()
    {
        connectDestructionSignals();
        connectMeterSignals();
        onProvidersChanged(m_providers);
    }

    bool isSeen() const
    {
        if (!m_watcher)
            return true;
        const Frame* frame = m_window->GetFrame();
        return m_watcher->GetValue() && (frame == nullptr || frame->IsShownByHost());
    }

    // Subscribed exactly when the gate allows it.
    void resubscribe()
    {
        const bool want = !m_onlyWhileVisible || isSeen();
        if (want == IsSubscribed())
            return;
        if (want)
            connectMeterSignals();
        else
            disconnectMeterSignals();
    }

    void connectMeterSignals()
    {
        if (m_onlyWhileVisible && !isSeen())
            return;
        for (Provider* provider : m_providers) {
            if (provider == nullptr)
                continue;
            m_resultConnections.push_back(
                provider->resultsSignal.Connect(m_token, [this](boost::any*, const Batch& batch) {
                    if (!batch.empty())
                        m_dispatchCallback(batch, Channel());
                }));
            // The provider's changed signal is its reset: everything bound subscribes again.
            m_resetConnections.push_back(provider->changedSignal.Connect(m_token, [this] {
                resetResultProviders(std::vector<Provider*>(m_providers));
            }));
            m_sentries.push_back(DSP::Meter::MeterSubscriberSentry::Make(provider));
        }
    }

    void connectDestructionSignals()
    {
        for (Provider* provider : m_providers) {
            if (provider == nullptr)
                continue;
            m_destructionConnections.push_back(provider->destroyedSignal.Connect(m_token, [this, provider] {
                std::replace(m_providers.begin(), m_providers.end(), provider, static_cast<Provider*>(nullptr));
                for (auto& entry : m_delegates) {
                    if (entry.second == provider)
                        entry.second = nullptr;
                }
            }));
        }
    }

    void disconnectMeterSignals()
    {
        for (Connection& c : m_resultConnections)
            c.Disconnect();
        for (Connection& c : m_resetConnections)
            c.Disconnect();
        m_resultConnections.clear();
        m_resetConnections.clear();
        m_sentries.clear();
    }

    void disconnectAllSignals()
    {
        disconnectMeterSignals();
        for (Connection& c : m_destructionConnections)
            c.Disconnect();
        m_destructionConnections.clear();
    }

    std::deque<R> m_resultHistory;
    bool m_onlyWhileVisible = false;
    std::vector<Provider*> m_providers;
    std::vector<Connection> m_resultConnections;
    std::vector<Connection> m_destructionConnections;
    std::vector<Connection> m_resetConnections;
    std::vector<std::shared_ptr<DSP::Meter::MeterSubscriberSentry>> m_sentries;
    Window* m_window;
    std::map<String, Provider*> m_delegates;
    Callback m_resultsCallback;
    Callback m_resultBatchCallback;
    Callback m_dispatchCallback;
    Callback m_historyCallback;
    Trackable m_token;
    std::unique_ptr<EffectiveVisibilityWatcher> m_watcher;
};

} // namespace UI
