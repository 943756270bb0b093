#pragma once

#include "PluginCore/Context/SharedDataMuxRegistry.h"
#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "controller/DestructorObserver.h"
#include "controller/Object.h"
#include "controller/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace IPC {

using XqCore::Private::String;

// The inter-instance transport as its users see it: named messages out, handlers by name in, the
// client's own identifier, and the appearance and disappearance of other sources. Delivery is
// synchronous: the answers that other clients send while handling a message reach this client's
// handlers before the SendMessage that caused them returns.
class MessageClientInterface {
public:
    using Handler = std::function<void(std::span<const std::uint8_t> bytes, std::uint32_t sourceId)>;

    virtual ~MessageClientInterface() = default;
    // The text's bytes as the payload.
    virtual bool SendMessage(const String& name, const String& text)
    {
        const std::string_view bytes = text.View();
        return SendMessage(name,
                           std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    // False, and nothing sent, when the transport is not connected.
    virtual bool SendMessage(const String& name, std::span<const std::uint8_t> bytes) = 0;
    // One handler per name: while a name has one, a new registration is dropped (false). A
    // registration ends when its observer is destroyed or the name is unregistered; ending one
    // never removes a later registration of the same name.
    virtual bool RegisterMessageHandler(const String& name, DestructorObserver* observer,
                                        Handler handler) = 0;
    virtual void UnregisterMessageHandler(const String& name) = 0;
    // The identifier the other clients receive as the sender of this client's messages; 0 when
    // the client has none.
    virtual std::uint32_t GetSourceID() const = 0;
    virtual bool QueryFlag() const { return false; }
    virtual Connectable<std::uint32_t>& SourceAdded() = 0;
    virtual Connectable<std::uint32_t>& SourceRemoved() = 0;
};

// The 32-byte record sent under "Audio Data".
struct AudioDataRecord {
    SharedDataMux::AudioBlock block;
    std::uint32_t frameCount = 0;
    std::uint64_t value = 0;
};
static_assert(sizeof(AudioDataRecord) == 32);

// The 40-byte record a handler of "Audio Data" receives.
struct ReceivedAudioData {
    SharedDataMux::AudioBlock block;
    std::uint32_t channelCount = 0;
    std::uint32_t frameCount = 0;
    std::uint64_t value = 0;
    std::uint32_t sourceId = 0;
};
static_assert(sizeof(ReceivedAudioData) == 40);

// The message transport over the shared data-multiplexer library. Construction registers one
// source and one sink, subscribes to every other source and takes the own source's data input.
// Threads: built, used and destroyed on the owner's UI thread, which calls into the library only
// with the owner's UI-code token suspended. Library callbacks may come on any thread; each first
// enters the token (and does nothing when it is refused), so handlers and signals run with it held.
class MessageClient_SharedDataMux : public MessageClientInterface,
                                    public SharedDataMux::DataSink,
                                    public SharedDataMux::DataSinkSubscriber,
                                    public Object {
public:
    // A hold of any type: its destruction undoes what taking it did.
    using Hold = std::shared_ptr<void>;
    using EnterFunction = std::function<std::optional<Hold>()>;
    using SuspendFunction = std::function<Hold()>;

    MessageClient_SharedDataMux(float samplingRate, std::uint32_t channelCount, EnterFunction enter,
                                SuspendFunction suspend, XqCore::Private::checked_value<String> libraryPath);
    ~MessageClient_SharedDataMux() override;

    using MessageClientInterface::SendMessage;
    bool SendMessage(const String& name, std::span<const std::uint8_t> bytes) override;
    bool RegisterMessageHandler(const String& name, DestructorObserver* observer, Handler handler) override;
    void UnregisterMessageHandler(const String& name) override;
    std::uint32_t GetSourceID() const override { return m_ownSourceId.value_or(0); }
    Connectable<std::uint32_t>& SourceAdded() override { return m_sourceAdded; }
    Connectable<std::uint32_t>& SourceRemoved() override { return m_sourceRemoved; }

    const std::optional<std::uint32_t>& GetOwnSourceId() const { return m_ownSourceId; }
    const std::optional<std::uint32_t>& GetSinkId() const { return m_sinkId; }
    const SharedDataMux::DataInput* GetDataInput() const { return m_dataInput.get(); }
    const std::shared_ptr<SharedDataMux::Registry>& GetRegistry() const { return m_registry; }

    // Library callbacks.
    void OnSourceAdded(std::uint32_t sourceId) override;
    void OnSourceRemoved(std::uint32_t sourceId) override;
    void OnSourceEvent2(std::uint32_t) override {}
    void OnAudioData(std::uint32_t sourceId, SharedDataMux::AudioBlock& block, std::uint32_t channelCount,
                     std::uint32_t frameCount, std::uint64_t value) override;
    void OnMessageData(std::uint32_t sourceId, String name, std::span<const std::uint8_t> payload) override;

private:
    Signal<std::uint32_t> m_sourceAdded;
    Signal<std::uint32_t> m_sourceRemoved;
    std::shared_ptr<SharedDataMux::Registry> m_registry;
    std::unique_ptr<SharedDataMux::DataInput> m_dataInput;
    std::optional<std::uint32_t> m_ownSourceId;
    std::optional<std::uint32_t> m_sinkId;
    std::uint32_t m_channelCount;
    struct Registration {
        Handler handler;
        std::uint64_t id = 0;
    };
    // A copy of the handler registered under the name, or none.
    Handler HandlerFor(const String& name) const;
    // Deliveries look handlers up on the library's thread while the instance registers them on its
    // own (from before its first handler exists): the map is read and written under this lock,
    // and a handler is called outside it.
    mutable std::mutex m_handlersLock;
    std::unordered_map<String, Registration> m_handlers;
    std::uint64_t m_nextRegistration = 1;
    ReceivedAudioData m_currentAudio;
    bool m_inAudioDispatch = false;
    EnterFunction m_enter;
    SuspendFunction m_suspend;

    // Enters the owner for a callback from the library; none when the owner is going away.
    std::optional<Hold> Enter() const;
};

} // namespace IPC
