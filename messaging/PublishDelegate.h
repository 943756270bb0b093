#pragma once

#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "controller/ValueRange.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Publish delegates: what a publisher of a value tree does with one kind of value. A delegate
// checks that the tree value is of its kind, then subscribes to its changes as bytes, describes
// it to a new subscriber (the subscription metadata), writes it from bytes and reads it as bytes.
// Delegates hold no state; one instance of each kind serves every value and subscriber.
// Threads: every operation runs on the caller's thread (the thread that delivers requests, the
// UI thread); a subscription's callback runs on the thread that changes the value, inside the
// value's change signal.
namespace RKVCLite {

class PublishDelegate {
public:
    using Callback = std::function<void(array_ref<char> bytes)>;

    struct SubscriptionResult {
        // Holds the subscription's signal tracker; releasing it ends the subscription.
        std::shared_ptr<void> keepAlive;
        std::vector<char> subscriptionMetaData;
    };

    virtual ~PublishDelegate() = default;
    // Nothing when the value is not of the delegate's kind. Otherwise every later change is passed
    // to the callback as the value's bytes while keepAlive lives; the current value is not.
    virtual std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny value,
                                                                    Callback callback) = 0;
    // False, and nothing written, when the value is not of the delegate's kind or the bytes are not
    // a value of it (peers are outside input).
    virtual bool SetValue(Controller::KVCAny value, array_ref<char> data) = 0;
    virtual std::optional<std::vector<char>> GetValue(Controller::KVCAny value) = 0;
};

// Values that writes from other instances and the web page never change: the options (the
// analytics consent among them) and the feature switches. Reads and subscriptions stay allowed.
bool IsProtectedFromPeers(std::string_view kvcPath);

namespace RemoteParams_details {

// The byte forms of the three parameter kinds. Values are fixed-width and little-endian: bool one
// byte, float and enumeration four. ReadValue gives nothing for bytes that are not a value (too
// short, or a non-finite float); DecodeValue gives the kind's zero value then, for readers that
// fall back. Bytes beyond the width are ignored.
struct BoolParamInfo {
    using Param = Controller::BoolParam;
    using Value = bool;
    bool defaultValue = false;

    static std::array<char, 1> EncodeValue(bool value) { return {static_cast<char>(value ? 1 : 0)}; }
    static std::optional<bool> ReadValue(array_ref<char> bytes);
    static bool DecodeValue(array_ref<char> bytes) { return ReadValue(bytes).value_or(false); }

    static BoolParamInfo FromParam(const Controller::BoolParam& param);
    // One raw byte, 1 for a true default.
    std::vector<char> Encode() const;
    // Empty bytes give nothing.
    static std::optional<BoolParamInfo> Decode(array_ref<char> bytes);
};

struct FloatParamInfo {
    using Param = Controller::FloatParam;
    using Value = float;
    std::string unitsText;
    value_range<float> range{0.0f, 0.0f};
    float defaultValue = 0.0f;

    static std::array<char, 4> EncodeValue(float value);
    static std::optional<float> ReadValue(array_ref<char> bytes);
    static float DecodeValue(array_ref<char> bytes) { return ReadValue(bytes).value_or(0.0f); }

    static FloatParamInfo FromParam(const Controller::FloatParam& param);
    // [default, [minimum, maximum], units]: whole numbers as integers, other values as float 32.
    std::vector<char> Encode() const;
    // Nothing for bytes that are not that array (a range of other than two numbers, a non-finite
    // number, another type); missing trailing elements keep their zero values.
    static std::optional<FloatParamInfo> Decode(array_ref<char> bytes);
};

struct EnumParamInfo {
    using Param = Controller::EnumParam;
    using Value = unsigned int;
    std::map<std::uint32_t, std::string> valueNames;
    std::uint32_t defaultValue = 0;

    static std::array<char, 4> EncodeValue(std::uint32_t value);
    static std::optional<std::uint32_t> ReadValue(array_ref<char> bytes);
    static std::uint32_t DecodeValue(array_ref<char> bytes) { return ReadValue(bytes).value_or(0u); }

    // A name for every value of the range; none for an empty range.
    static EnumParamInfo FromParam(const Controller::EnumParam& param);
    // [default, {value: name, ...}] in ascending value order.
    std::vector<char> Encode() const;
    // Nothing for bytes that are not that array; of a repeated value the later name counts.
    static std::optional<EnumParamInfo> Decode(array_ref<char> bytes);
};

// The delegate of one parameter kind.
template <class Info> class RemoteParamPublish final : public PublishDelegate {
public:
    using Param = typename Info::Param;
    using Value = typename Info::Value;

    std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny value,
                                                            Callback callback) override
    {
        Param* param = value.GetAs<Param>();
        if (!param || !callback)
            return std::nullopt;
        auto tracker = std::make_shared<Trackable>();
        param->GetValueChangedSignal().Connect(*tracker, [callback = std::move(callback)](const Value& v) {
            const auto bytes = Info::EncodeValue(v);
            callback(array_ref<char>(bytes.data(), bytes.size()));
        });
        return SubscriptionResult{std::move(tracker), Info::FromParam(*param).Encode()};
    }

    bool SetValue(Controller::KVCAny value, array_ref<char> data) override
    {
        Param* param = value.GetAs<Param>();
        if (!param)
            return false;
        const std::optional<Value> decoded = Info::ReadValue(data);
        if (!decoded)
            return false;
        param->SetValue(*decoded);
        return true;
    }

    std::optional<std::vector<char>> GetValue(Controller::KVCAny value) override
    {
        const Param* param = value.GetAs<Param>();
        if (!param)
            return std::nullopt;
        const auto bytes = Info::EncodeValue(param->GetValue());
        return std::vector<char>(bytes.begin(), bytes.end());
    }
};

} // namespace RemoteParams_details

// The delegate of texts: a value is exactly one msgpack str of its UTF-8 bytes. A reporter of a
// text can be subscribed to and read; only a text parameter can be written.
class StringParamPublish final : public PublishDelegate {
public:
    std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny value,
                                                            Callback callback) override;
    bool SetValue(Controller::KVCAny value, array_ref<char> data) override;
    std::optional<std::vector<char>> GetValue(Controller::KVCAny value) override;

    static std::vector<char> EncodeValue(const XqCore::Private::String& text);
    // Nothing unless the bytes are one msgpack str and nothing after it.
    static std::optional<XqCore::Private::String> ReadValue(array_ref<char> bytes);
};

} // namespace RKVCLite
