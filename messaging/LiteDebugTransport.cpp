#include "messaging/LiteDebugTransport.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "messaging/MeterStreamRegistration.h"

namespace RKVCLite {

LiteDebugTransport::LiteDebugTransport(std::shared_ptr<Controller::KeyValueCoding> tree, Send send)
    : m_tree(std::move(tree)),
      m_publisher(Publisher::Create(m_tree.get(), [send = std::move(send)](array_ref<char> bytes) {
          if (send)
              send(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      }))
{
    // A developer's tool follows the meters too, under the names other instances use.
    for (auto& [name, delegate] : MeterResults::MakeMeterPublishDelegates())
        m_publisher->SetPublishDelegate(name, std::move(delegate));
}

void LiteDebugTransport::Receive(std::span<const std::uint8_t> message)
{
    m_publisher->ReceiveMessageFromSubscriber(
        std::span(reinterpret_cast<const char*>(message.data()), message.size()));
}

PluginDebugTransportFactory MakeLiteDebugTransportFactory()
{
    return [](Plugin& plugin, PluginDebugTransport::Send send) -> std::shared_ptr<PluginDebugTransport> {
        const auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin.GetContext());
        if (!context || !context->GetValueTree())
            return nullptr;
        return std::make_shared<LiteDebugTransport>(context->GetValueTree(), std::move(send));
    };
}

} // namespace RKVCLite
