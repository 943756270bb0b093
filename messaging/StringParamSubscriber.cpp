#include "messaging/StringParamSubscriber.h"

#include "XqBase/Util/MsgpackRecord.h"
#include "controller/ParamMemoryStorage.h"
#include "messaging/PublishDelegate.h"

#include <string>

namespace RemoteKVC {

using XqCore::Private::String;

std::optional<String> ReadRemoteText(array_ref<char> bytes)
{
    return Util::Msgpack::Decode<String>(bytes, [](const msgpack::object& o, String& text) {
        text = String(std::string(Util::Msgpack::ReadText(o)));
    });
}

RemoteStringParam::RemoteStringParam(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection)
    : Param(Controller::MakeParamMemoryStorage<String>(String()))
{
    if (connection)
        Bind(std::move(connection));
}

void RemoteStringParam::Bind(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection)
{
    // The fetched text is the publisher's own: it is stored here, not offered back.
    m_connection.reset();
    if (!connection)
        return;
    if (const std::optional<std::vector<char>> bytes = connection->GetValue()) {
        if (std::optional<String> text = ReadRemoteText(array_ref<char>(bytes->data(), bytes->size())))
            SetValue(*text);
    }
    m_connection = std::move(connection);
}

void RemoteStringParam::ApplyRemoteValue(String text)
{
    Param::StoreValue(std::move(text));
}

void RemoteStringParam::StoreValue(String value)
{
    if (m_connection) {
        const std::vector<char> bytes = RKVCLite::StringParamPublish::EncodeValue(value);
        if (!m_connection->SetValue(array_ref<char>(bytes.data(), bytes.size())))
            return;
    }
    Param::StoreValue(std::move(value));
}

void RemoteStringSubscription::ValueChanged(array_ref<char> bytes)
{
    if (std::optional<String> text = ReadRemoteText(bytes))
        m_param->ApplyRemoteValue(std::move(*text));
}

boost::any StringParamSubscriber::DecodeValue(array_ref<char> bytes)
{
    if (std::optional<String> text = ReadRemoteText(bytes))
        return *text;
    return {};
}

std::vector<char> StringParamSubscriber::EncodeValue(boost::any value)
{
    const String* text = boost::any_cast<String>(&value);
    if (!text)
        return {};
    return RKVCLite::StringParamPublish::EncodeValue(*text);
}

std::shared_ptr<SubscriberDelegate::SubscriptionData>
StringParamSubscriber::CreateSubscriptionData(std::shared_ptr<SubscriptionConnection> connection,
                                              array_ref<char>)
{
    if (!connection)
        return nullptr;
    return std::make_shared<RemoteStringSubscription>(std::move(connection));
}

} // namespace RemoteKVC
