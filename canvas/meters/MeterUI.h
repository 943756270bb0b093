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
// bound, subscribed to while bound, and its batches are routed to four callbacks. UI thread only:
// batches arrive from the meter delivery's UI-side step, and a batch's records are valid only
// during the call that hands them over (copy what must outlive it).
template <class R> class MeterUI {
public:
    using String = XqCore::Private::String;
    using Provider = DSP::Meter::MeterResultProvider<R>;
    using Batch = std::vector<R*>;
    using Channel = XqCore::Private::checked_value<unsigned int>;
    using Callback = std::function<void(const Batch&, Channel)>;

    // 0 keep nothing, 1 the last result, 2 the last historyLimit results, 3 hand each batch to the
    // history callback.
    enum HistoryMode : std::int32_t { KeepNothing = 0, KeepLast = 1, KeepBounded = 2, HandOver = 3 };

    MeterUI(Window* window, String delegateName, Callback results = {}, Callback history = {},
            Callback multiple = {}, Callback posted = {}, HistoryMode mode = DefaultHistoryMode())
        : historyMode(mode), m_window(window), m_resultsCallback(std::move(results)),
          m_historyCallback(std::move(history)), m_multipleResultsCallback(std::move(multiple)),
          m_postedResultsCallback(std::move(posted))
    {
        m_delegatesByName.emplace(std::move(delegateName), nullptr);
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
    void SetResultDelegate(Provider* provider, std::optional<String> name = std::nullopt)
    {
        disconnectAllSignals();
        if (name) {
            Provider* previous = nullptr;
            if (auto it = m_delegatesByName.find(*name); it != m_delegatesByName.end())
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
            m_delegatesByName[*name] = provider;
        } else {
            m_providers.push_back(provider);
        }
        reconnect();
    }
    void SetResultDelegates(std::vector<Provider*> providers, std::optional<std::vector<String>> names = std::nullopt)
    {
        disconnectAllSignals();
        if (names && names->size() == providers.size()) {
            for (std::size_t i = 0; i < providers.size(); ++i)
                m_delegatesByName[(*names)[i]] = providers[i];
        }
        m_providers = std::move(providers);
        reconnect();
    }
    // The single-value widgets' names for the same two bindings; an empty name binds unnamed.
    void BindByName(Provider* provider, const String& name)
    {
        SetResultDelegate(provider, name.IsEmpty() ? std::nullopt : std::optional<String>(name));
    }
    void BindOnly(Provider* provider, const String& name)
    {
        SetResultDelegates({provider}, name.IsEmpty() ? std::nullopt : std::optional<std::vector<String>>({name}));
    }

    const std::vector<Provider*>& GetResultDelegates() const { return m_providers; }
    const std::deque<R>& GetResultHistory() const { return m_resultHistory; }

    // While set, the subscriptions exist only while the window is effectively visible.
    void SetOnlyWhileVisible(bool only)
    {
        m_onlyWhileVisible = only;
        disconnectMeterSignals();
        connectMeterSignals();
    }

    HistoryMode historyMode;
    std::uint32_t historyLimit = 255;

protected:
    virtual void resultDelegatesChanged(std::vector<Provider*>) {}
    virtual void multipleResultsReceived(const Batch&, Channel) {}
    virtual void resultHistoryReceived(const Batch&, Channel) {}
    virtual void resultsReceived(const Batch&, Channel) {}
    virtual void handleResults(const Batch& batch, Channel channel)
    {
        if (batch.empty())
            return;
        if (batch.size() > 1)
            m_multipleResultsCallback(batch, channel);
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
            for (const auto& [name, provider] : m_delegatesByName) {
                const String property = PropertyName(name);
                String initial;
                if (!m_providers.empty() && provider != nullptr)
                    initial = provider->GetName();
                m_window->AddProperty(property, String("KeyPath"), initial);
                m_window->template SetPropertyRequiredValueType<Provider>(property);
                const String delegateName = name;
                m_window->GetPropertyChangedSignal(property).Connect(
                    m_token, [this, property, delegateName] { onKeyPathChanged(property, delegateName); });
            }
        }
        if (!m_resultsCallback)
            m_resultsCallback = [this](const Batch& b, Channel c) { resultsReceived(b, c); };
        if (!m_historyCallback)
            m_historyCallback = [this](const Batch& b, Channel c) { resultHistoryReceived(b, c); };
        if (!m_multipleResultsCallback)
            m_multipleResultsCallback = [this](const Batch& b, Channel c) { multipleResultsReceived(b, c); };
        if (!m_postedResultsCallback)
            m_postedResultsCallback = [this](const Batch& b, Channel c) { handleResults(b, c); };
        if (m_window != nullptr) {
            m_watcher = std::make_unique<EffectiveVisibilityWatcher>(m_window);
            m_watcher->changed.Connect(m_token, [this](bool visible) {
                if (!m_onlyWhileVisible)
                    return;
                if (visible)
                    connectMeterSignals();
                else
                    disconnectMeterSignals();
            });
        }
        connectDestructionSignals();
        connectMeterSignals();
    }

    void onKeyPathChanged(const String& property, const String& delegateName)
    {
        const String path = m_window->template GetValue<String>(property).ValueOr(String());
        if (path.IsEmpty() || m_window->GetFrame() == nullptr)
            return;
        const Controller::KVCAny value = m_window->GetFrame()->LookupKeyPath(path.View());
        if (Provider* provider = value.GetAs<Provider>())
            SetResultDelegate(provider, delegateName);
    }

    void reconnect()
    {
        connectDestructionSignals();
        connectMeterSignals();
        resultDelegatesChanged(m_providers);
    }

    void connectMeterSignals()
    {
        if (m_onlyWhileVisible && m_watcher && !m_watcher->GetValue())
            return;
        for (Provider* provider : m_providers) {
            if (provider == nullptr)
                continue;
            m_resultConnections.push_back(
                provider->resultsSignal.Connect(m_token, [this](boost::any*, const Batch& batch) {
                    if (!batch.empty())
                        m_postedResultsCallback(batch, Channel());
                }));
            m_changedConnections.push_back(provider->changedSignal.Connect(m_token, [this] {
                SetResultDelegates(std::vector<Provider*>(m_providers));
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
                for (auto& entry : m_delegatesByName) {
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
        for (Connection& c : m_changedConnections)
            c.Disconnect();
        m_resultConnections.clear();
        m_changedConnections.clear();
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
    std::vector<Connection> m_changedConnections;
    std::vector<std::shared_ptr<DSP::Meter::MeterSubscriberSentry>> m_sentries;
    Window* m_window;
    std::map<String, Provider*> m_delegatesByName;
    Callback m_resultsCallback;
    Callback m_historyCallback;
    Callback m_multipleResultsCallback;
    Callback m_postedResultsCallback;
    Trackable m_token;
    std::unique_ptr<EffectiveVisibilityWatcher> m_watcher;
};

} // namespace UI
