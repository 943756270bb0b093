/*
 * Carries named messages and audio blocks between this instance and the other sources of a
 * shared-data library. The constructor registers a source and a sink and subscribes to the sources
 * already present; OnSourceAdded subscribes to later ones. Outgoing data passes through
 * SendMessage to the data input, while incoming callbacks first call Enter, then look up a handler
 * by name and run it. The handler table has its own lock, and calls into the library are made
 * under a suspend hold when a suspend function was given.
 */
#include "PluginCore/Context/MessageClient_SharedDataMux.h"

#include "PluginCore/SpectrumConstants.h"

#include <cstring>
#include <exception>

namespace IPC {

MessageClient_SharedDataMux::MessageClient_SharedDataMux(float samplingRate, std::uint32_t channelCount,
                                                         EnterFunction enter, SuspendFunction suspend,
                                                         XqCore::Private::checked_value<String> libraryPath)
    : Object("MessageClient_SharedDataMux"), m_channelCount(channelCount), m_enter(std::move(enter)),
      m_suspend(std::move(suspend))
{
    m_registry = std::make_shared<SharedDataMux::Registry>(1, std::move(libraryPath), false);
    // Without the library there are no ids and no data input, and SendMessage returns false.
    if (!SharedDataMux::Registry::IsLibraryLoaded())
        return;

    const std::shared_ptr<SharedDataMux::Registry> registry = m_registry;
    std::optional<std::uint32_t> ownSource;
    std::optional<std::uint32_t> sink;
    std::unique_ptr<SharedDataMux::DataInput> input;
    {
        // The hold spans all the registration calls. Their results stay in locals and reach the
        // members only after this block has released it.
        const Hold suspended = m_suspend ? m_suspend() : Hold();
        ownSource = registry->RegisterSource(samplingRate, channelCount);
        sink = registry->RegisterSink(this);
        const std::vector<std::uint32_t> sources = registry->GetSources();
        for (const std::uint32_t id : sources) {
            // This instance's own source is in the list as well; skipping it keeps its own data
            // from coming back.
            if (ownSource && *ownSource == id)
                continue;
            registry->Subscribe(id, sink.value_or(0), this);
        }
        input = registry->GetDataInput(ownSource.value_or(0));
    }
    m_ownSourceId = ownSource;
    m_sinkId = sink;
    m_dataInput = std::move(input);
}

MessageClient_SharedDataMux::~MessageClient_SharedDataMux()
{
    // Nothing was registered in this case, so there is nothing to undo.
    if (!SharedDataMux::Registry::IsLibraryLoaded())
        return;
    try {
        const Hold suspended = m_suspend ? m_suspend() : Hold();
        m_registry->UnregisterSink(m_sinkId.value_or(0));
        m_registry->UnregisterSource(m_ownSourceId.value_or(0));
    } catch (...) {
        // A destructor reports nothing; the library keeps no reference to this object after the calls.
    }
}

bool MessageClient_SharedDataMux::SendMessage(const String& name, std::span<const std::uint8_t> bytes)
{
    if (!SharedDataMux::Registry::IsLibraryLoaded())
        return false;
    const Hold suspended = m_suspend ? m_suspend() : Hold();
    if (name == PluginCore::kAudioDataChannelName) {
        // Audio must be exactly one record; any other size is refused before the copy below reads
        // it.
        if (bytes.size() != sizeof(AudioDataRecord))
            return false;
        AudioDataRecord record;
        // The byte span promises no alignment for the record, so it is copied rather than cast.
        std::memcpy(&record, bytes.data(), sizeof record);
        if (m_dataInput)
            m_dataInput->PostAudioData(record.block, m_channelCount, record.frameCount, record.value);
        return true;
    }
    if (m_dataInput)
        m_dataInput->PostMessageData(name, bytes);
    return true;
}

bool MessageClient_SharedDataMux::RegisterMessageHandler(const String& name, DestructorObserver* observer,
                                                         Handler handler)
{
    if (!observer || !handler)
        return false;
    std::uint64_t id = 0;
    {
        const std::lock_guard guard(m_handlersLock);
        // The first handler of a name stays; a second registration is refused until the first one
        // ends.
        if (m_handlers.count(name))
            return false;
        id = m_nextRegistration++;
        m_handlers.emplace(name, Registration{std::move(handler), id});
    }
    // Connected after the lock is released, since the slot takes the same lock. The handler thus
    // ends with its observer, even without an explicit unregistration.
    observer->DestroyedSignal().Connect(*this, [this, name, id] {
        const std::lock_guard guard(m_handlersLock);
        const auto entry = m_handlers.find(name);
        // The id guards against a name that was reused. If registration 4 was removed and the name
        // registered again as 5, the end of the first observer finds 5 and leaves it alone.
        if (entry != m_handlers.end() && entry->second.id == id)
            m_handlers.erase(entry);
    });
    return true;
}

void MessageClient_SharedDataMux::UnregisterMessageHandler(const String& name)
{
    const std::lock_guard guard(m_handlersLock);
    m_handlers.erase(name);
}

// Returns a copy, or an empty handler for an unknown name. The lock ends with this call, so a
// running handler may register or unregister without deadlock.
MessageClient_SharedDataMux::Handler MessageClient_SharedDataMux::HandlerFor(const String& name) const
{
    const std::lock_guard guard(m_handlersLock);
    const auto entry = m_handlers.find(name);
    return entry != m_handlers.end() ? entry->second.handler : Handler();
}

// An empty result means entry was refused and the callback must drop its event. Without an enter
// function an empty hold counts as entered.
std::optional<MessageClient_SharedDataMux::Hold> MessageClient_SharedDataMux::Enter() const
{
    return m_enter ? m_enter() : std::optional<Hold>(Hold());
}

void MessageClient_SharedDataMux::OnSourceAdded(std::uint32_t sourceId)
{
    const std::optional<Hold> entered = Enter();
    if (!entered)
        return;
    try {
        if (SharedDataMux::Registry::IsLibraryLoaded()) {
            const Hold suspended = m_suspend ? m_suspend() : Hold();
            // Subscribing comes before the signal, so listeners hear of the source once its
            // subscription has been requested. If it throws, the signal is not emitted.
            m_registry->Subscribe(sourceId, m_sinkId.value_or(0), this);
        }
        m_sourceAdded.Emit(sourceId);
    } catch (...) {
        // Nothing may unwind into the library.
    }
}

void MessageClient_SharedDataMux::OnSourceRemoved(std::uint32_t sourceId)
{
    const std::optional<Hold> entered = Enter();
    if (!entered)
        return;
    try {
        m_sourceRemoved.Emit(sourceId);
    } catch (...) {
    }
}

void MessageClient_SharedDataMux::OnAudioData(std::uint32_t sourceId, SharedDataMux::AudioBlock& block,
                                              std::uint32_t channelCount, std::uint32_t frameCount,
                                              std::uint64_t value)
{
    const std::optional<Hold> entered = Enter();
    if (!entered)
        return;
    // A copy: the handler may end its own registration. Nothing may unwind into the library.
    Handler call;
    // The lookup has its own try because copying a handler can throw; leaving here keeps the
    // dispatch state below untouched.
    try {
        call = HandlerFor(PluginCore::kAudioDataChannelName);
    } catch (...) {
        return;
    }
    if (!call)
        return;
    // The handler gets the bytes of this member, not a copy, so the span is good only during the
    // call. It must read them as ReceivedAudioData, which adds the source id, and not as the
    // record SendMessage accepts.
    m_currentAudio = ReceivedAudioData{block, channelCount, frameCount, value, sourceId};
    m_inAudioDispatch = true;
    try {
        call(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&m_currentAudio),
                                           sizeof m_currentAudio),
             sourceId);
    } catch (...) {
    }
    // Reached even when the handler throws, because the catch above swallows it; the flag and the
    // record never outlast the dispatch.
    m_inAudioDispatch = false;
    m_currentAudio = ReceivedAudioData{};
}

void MessageClient_SharedDataMux::OnMessageData(std::uint32_t sourceId, String name,
                                                std::span<const std::uint8_t> payload)
{
    const std::optional<Hold> entered = Enter();
    if (!entered)
        return;
    try {
        // A copy: the handler may end its own registration.
        const Handler call = HandlerFor(name);
        // A message whose name has no handler is dropped silently.
        if (call)
            call(payload, sourceId);
    } catch (...) {
    }
}

} // namespace IPC
