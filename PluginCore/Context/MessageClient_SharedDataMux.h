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
#include <optional>
#include <span>
#include <unordered_map>

namespace IPC {

using XqCore::Private::String;

// The inter-instance transport as its users see it: named messages out, handlers by name in, and
// the appearance and disappearance of other sources.
class MessageClientInterface {
public:
    using Handler = std::function<void(std::span<const std::uint8_t> bytes, std::uint32_t sourceId)>;

    virtual ~MessageClientInterface() = default;
    virtual bool Send(const String& name, std::span<const std::uint8_t> bytes) = 0;
    // One handler per name, ending when the observer is destroyed; false when nothing was added.
    virtual bool RegisterMessageHandler(const String& name, DestructorObserver* observer, Handler handler) = 0;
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

    bool Send(const String& name, std::span<const std::uint8_t> bytes) override;
    bool RegisterMessageHandler(const String& name, DestructorObserver* observer, Handler handler) override;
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
    std::unordered_map<String, Handler> m_handlers;
    ReceivedAudioData m_currentAudio;
    bool m_inAudioDispatch = false;
    EnterFunction m_enter;
    SuspendFunction m_suspend;

    // Enters the owner for a callback from the library; none when the owner is going away.
    std::optional<Hold> Enter() const;
};

} // namespace IPC
