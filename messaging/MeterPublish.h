#pragma once

#include "controller/Trackable.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/MeterSubscriberSentry.h"
#include "messaging/MeterStreamDescriptor.h"
#include "messaging/PublishDelegate.h"

#include <boost/any.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace RKVCLite {

// Serves the meter result providers of one result type to other instances: a subscription counts
// as one subscriber of the provider found at the path, is answered with the stream's descriptor,
// and sends every batch the provider emits as one message. Providers of the result types derived
// from T listed in `Derived` are served too, their results sent as records of T. Meter streams are
// neither read nor written as values. Always made with std::make_shared.
// Threads: SubscribeWithCallback, SetValue and GetValue run on the publisher's thread (the UI
// thread); the forwarding slot runs where the provider emits (the UI thread, when the meter's
// shuttle is serviced) and allocates the message there. Nothing here runs on a processing thread.
template <class T, class... Derived>
class MeterPublish final : public PublishDelegate,
                           public std::enable_shared_from_this<MeterPublish<T, Derived...>> {
    static_assert((std::is_base_of_v<T, Derived> && ...));

public:
    using Encoder = std::function<std::vector<char>(const T&)>;

    explicit MeterPublish(Encoder encoder) : m_encoder(std::move(encoder)) {}

    // Nothing when the value holds no provider of T (or of a listed derived type) or the callback
    // is empty. Throws std::bad_weak_ptr, having released what it made, when not owned by a
    // shared pointer.
    std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny value,
                                                            Callback callback) override
    {
        if (!callback)
            return std::nullopt;
        std::optional<SubscriptionResult> result = SubscribeTo<T>(value, callback);
        ((result ? void() : void(result = SubscribeTo<Derived>(value, callback))), ...);
        return result;
    }

    bool SetValue(Controller::KVCAny, array_ref<char>) override { return false; }
    std::optional<std::vector<char>> GetValue(Controller::KVCAny) override { return std::nullopt; }

private:
    // One subscriber of the provider and the forwarding connection, for as long as the publisher
    // keeps the subscription.
    struct KeepAlive {
        std::shared_ptr<DSP::Meter::MeterSubscriberSentry> sentry;
        std::shared_ptr<Trackable> lifetime;
        ~KeepAlive()
        {
            // Disconnect first, then let the provider count one subscriber fewer.
            lifetime.reset();
            sentry.reset();
        }
    };

    template <class R>
    std::optional<SubscriptionResult> SubscribeTo(const Controller::KVCAny& value, const Callback& callback)
    {
        DSP::Meter::MeterResultProvider<R>* provider = value.GetAs<DSP::Meter::MeterResultProvider<R>>();
        if (provider == nullptr)
            return std::nullopt;
        auto keepAlive = std::make_shared<KeepAlive>();
        keepAlive->sentry = DSP::Meter::MeterSubscriberSentry::Make(provider);
        keepAlive->lifetime = std::make_shared<Trackable>();
        const std::weak_ptr<MeterPublish> self = this->shared_from_this();
        provider->resultsSignal.Connect(
            *keepAlive->lifetime, [callback, self](boost::any*, const std::vector<R*>& results) {
                // One message per batch: an array with one bin element per result, in batch order.
                // A binding gone meanwhile sends empty elements.
                const std::shared_ptr<MeterPublish> binding = self.lock();
                std::vector<char> message;
                Util::Msgpack::Writer w(message);
                w.ArrayHeader(results.size());
                for (const R* result : results) {
                    if (binding) {
                        const std::vector<char> record = binding->m_encoder(*result);
                        w.Bin(record.data(), record.size());
                    } else {
                        w.Bin(nullptr, 0);
                    }
                }
                w.Finish();
                callback(array_ref<char>(message.data(), message.size()));
            });
        return SubscriptionResult{std::move(keepAlive), MeterResults::EncodeStreamDescriptor(
                                                            MeterResults::DescribeStream(*provider))};
    }

    const Encoder m_encoder;
};

} // namespace RKVCLite
