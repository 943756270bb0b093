#pragma once

#include "controller/ArrayRef.h"
#include "controller/KeyValueCoding.h"

#include <boost/any.hpp>

#include <memory>
#include <optional>
#include <vector>

namespace RemoteKVC {

// What a subscriber does with one kind of remote value: its codec for single reads and writes,
// and the local side of a subscription, which stands for the remote value in this instance.
// Values and metadata from publishers are outside input. Threads: the subscriber's thread (the
// thread on which the message client delivers), like the subscriber itself.
class SubscriberDelegate {
public:
    // The link of one subscription to its publisher; outlives the subscriber harmlessly (reads
    // give nothing and writes false once the subscriber is gone). Both calls are complete
    // exchanges with the publisher that return only when answered or refused.
    class SubscriptionConnection {
    public:
        virtual ~SubscriptionConnection() = default;
        virtual std::optional<std::vector<char>> GetValue() = 0;
        virtual bool SetValue(array_ref<char> bytes) = 0;
    };

    // The local side of one subscribed path. Its object is handed out once and stays the same
    // while the subscription is unlinked from its publisher and relinked.
    class SubscriptionData {
    public:
        virtual ~SubscriptionData() = default;
        // The local object as a Controller::KVCObject pointer; owned by the subscription data.
        virtual Controller::KVCAny GetKVCObject() = 0;
        virtual void Reconnect(std::shared_ptr<SubscriptionConnection> connection,
                               array_ref<char> metaData) = 0;
        virtual void Disconnect() = 0;
        // A value pushed by the publisher.
        virtual void ValueChanged(array_ref<char> bytes) = 0;
    };

    virtual ~SubscriberDelegate() = default;
    // The value in the kind's plain type; empty when the bytes are not a value of the kind.
    virtual boost::any DecodeValue(array_ref<char> bytes) = 0;
    // Empty bytes when the any does not hold the kind's plain type.
    virtual std::vector<char> EncodeValue(boost::any value) = 0;
    // Null when the metadata does not describe a value of the kind: the subscription is refused.
    virtual std::shared_ptr<SubscriptionData>
    CreateSubscriptionData(std::shared_ptr<SubscriptionConnection> connection, array_ref<char> metaData) = 0;
};

} // namespace RemoteKVC
