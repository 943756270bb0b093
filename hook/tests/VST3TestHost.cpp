/*
 * Plays the host side of VST3 for plug-in tests: it loads a module with dlopen, gets the factory,
 * builds component and controller pairs, pushes audio blocks through them and tears them down
 * again. The stream, parameter change and event classes are in-memory versions of the objects a
 * host hands to a plug-in, while the component handler records what the plug-in reports back. The
 * plug frame also acts as the Linux run loop, but callbacks fire only when a test calls RunOnce.
 * Instances must go through Destroy before the host object dies, because its destructor unloads
 * the module whose code they run.
 */
#include "VST3TestHost.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace HookTest {

Vst3::tresult TestHostApplication::queryInterface(const Vst3::TUID iid, void** obj)
{
    const bool offered = Vst3::IHostApplication::iid.Matches(iid) || Vst3::FUnknown::iid.Matches(iid);
    return Hook::Detail::AnswerQuery(*this, offered ? static_cast<Vst3::IHostApplication*>(this) : nullptr, obj);
}

Vst3::tresult TestHostApplication::getName(Vst3::String128 name)
{
    // 128 is the capacity of a String128 in characters, so it bounds the copy.
    Vst3::CopyString16(name, 128, m_name.c_str());
    return Vst3::kResultOk;
}

Vst3::tresult TestHostApplication::createInstance(Vst3::TUID cid, Vst3::TUID iid, void** obj)
{
    // Class id and interface id must name the same interface; a mixed pair, such as a message
    // class asked for as an attribute list, ends in kNoInterface with a null result.
    if (Vst3::IMessage::iid.Matches(cid) && Vst3::IMessage::iid.Matches(iid)) {
        auto message = Hook::VST3Message::Create();
        if (!message)
            return Vst3::kOutOfMemory;
        ++messagesCreated;
        // This reference belongs to the caller and is separate from the local holder's, so the
        // object survives the return and the caller must release it.
        message->addRef();
        *obj = static_cast<Vst3::IMessage*>(message.get());
        return Vst3::kResultOk;
    }
    if (Vst3::IAttributeList::iid.Matches(cid) && Vst3::IAttributeList::iid.Matches(iid)) {
        auto list = Hook::VST3AttributeList::Create();
        if (!list)
            return Vst3::kOutOfMemory;
        list->addRef();
        *obj = static_cast<Vst3::IAttributeList*>(list.get());
        return Vst3::kResultOk;
    }
    *obj = nullptr;
    return Vst3::kNoInterface;
}

// Copies what is left from the current position and reports short reads through numBytesRead,
// still returning kResultOk. With 10 bytes stored and position 8, a request for 4 copies 2 and
// leaves position at 10.
Vst3::tresult MemoryStream::read(void* buffer, Vst3::int32 numBytes, Vst3::int32* numBytesRead)
{
    // Seek allows a position past the end, which would make this difference negative; clamping
    // turns such a read into zero bytes.
    const Vst3::int64 available = std::max<Vst3::int64>(0, static_cast<Vst3::int64>(bytes.size()) - position);
    const Vst3::int64 n = std::min<Vst3::int64>(std::max(numBytes, 0), available);
    if (n > 0)
        std::memcpy(buffer, bytes.data() + position, static_cast<std::size_t>(n));
    position += n;
    if (numBytesRead)
        *numBytesRead = static_cast<Vst3::int32>(n);
    return Vst3::kResultOk;
}

// Overwrites from the current position and grows the buffer only when the write runs past its end.
// With 10 bytes stored and position 8, writing 4 gives end 12, so the buffer grows to 12. After a
// seek beyond the end, resize fills the gap with zeros.
Vst3::tresult MemoryStream::write(void* buffer, Vst3::int32 numBytes, Vst3::int32* numBytesWritten)
{
    if (numBytes < 0)
        return Vst3::kInvalidArgument;
    const std::size_t end = static_cast<std::size_t>(position) + static_cast<std::size_t>(numBytes);
    if (bytes.size() < end)
        bytes.resize(end);
    std::memcpy(bytes.data() + position, buffer, static_cast<std::size_t>(numBytes));
    position = static_cast<Vst3::int64>(end);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return Vst3::kResultOk;
}

Vst3::tresult MemoryStream::seek(Vst3::int64 pos, Vst3::int32 mode, Vst3::int64* result)
{
    // Any mode other than set or current counts from the end: with 10 bytes and pos -3 the target
    // is 7.
    const Vst3::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<Vst3::int64>(bytes.size());
    // A target before the start is refused and leaves the position as it was; one beyond the end
    // is accepted.
    if (base + pos < 0)
        return Vst3::kInvalidArgument;
    position = base + pos;
    if (result)
        *result = position;
    return Vst3::kResultOk;
}

Vst3::tresult MemoryStream::tell(Vst3::int64* pos)
{
    if (!pos)
        return Vst3::kInvalidArgument;
    *pos = position;
    return Vst3::kResultOk;
}

Vst3::tresult ValueQueue::getPoint(Vst3::int32 index, Vst3::int32& sampleOffset, Vst3::ParamValue& value)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_points.size())
        return Vst3::kInvalidArgument;
    sampleOffset = m_points[static_cast<std::size_t>(index)].first;
    value = m_points[static_cast<std::size_t>(index)].second;
    return Vst3::kResultOk;
}

// Points keep the order of the calls: nothing is sorted by offset, and a repeated offset becomes a
// second point. Callers that need ascending offsets must add them that way.
Vst3::tresult ValueQueue::addPoint(Vst3::int32 sampleOffset, Vst3::ParamValue value, Vst3::int32& index)
{
    index = static_cast<Vst3::int32>(m_points.size());
    m_points.emplace_back(sampleOffset, value);
    return Vst3::kResultOk;
}

ParameterChanges::~ParameterChanges()
{
    // Queues are dropped by reference count rather than deleted, so one that is still referenced
    // elsewhere outlives this list.
    for (ValueQueue* q : m_queues)
        q->release();
}

// The returned pointer is borrowed: no reference is added, so it is only good while this object
// lives or the caller adds its own.
Vst3::IParamValueQueue* ParameterChanges::getParameterData(Vst3::int32 index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_queues.size())
        return nullptr;
    return m_queues[static_cast<std::size_t>(index)];
}

// Keeps one queue per parameter id by searching before it creates. Adding ids 7, 9 and 7 again
// gives indexes 0, 1 and 0, with two queues in total. The result is borrowed, as in
// getParameterData.
Vst3::IParamValueQueue* ParameterChanges::addParameterData(const Vst3::ParamID& id, Vst3::int32& index)
{
    for (std::size_t i = 0; i < m_queues.size(); ++i)
        if (m_queues[i]->getParameterId() == id) {
            index = static_cast<Vst3::int32>(i);
            return m_queues[i];
        }
    index = static_cast<Vst3::int32>(m_queues.size());
    m_queues.push_back(new ValueQueue(id));
    return m_queues.back();
}

void ParameterChanges::Add(Vst3::ParamID id, Vst3::int32 offset, Vst3::ParamValue value)
{
    Vst3::int32 index = 0, point = 0;
    addParameterData(id, index)->addPoint(offset, value, point);
}

Vst3::tresult EventList::getEvent(Vst3::int32 index, Vst3::Event& e)
{
    if (index < 0 || static_cast<std::size_t>(index) >= events.size())
        return Vst3::kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return Vst3::kResultOk;
}

Vst3::tresult EventList::addEvent(Vst3::Event& e)
{
    events.push_back(e);
    return Vst3::kResultOk;
}

// All handler callbacks log through here, and the lock keeps the list intact when edits arrive
// from several threads. The entries stay in the order in which the lock was taken.
void ComponentHandler::Record(std::string call)
{
    std::lock_guard lock(m_mutex);
    calls.push_back(std::move(call));
}

Vst3::tresult ComponentHandler::beginEdit(Vst3::ParamID id)
{
    Record("begin " + std::to_string(id));
    return Vst3::kResultOk;
}

Vst3::tresult ComponentHandler::performEdit(Vst3::ParamID id, Vst3::ParamValue valueNormalized)
{
    char text[64];
    // The value is rounded to four decimals, so id 5 with 0.25 is logged as "perform 5 0.2500" and
    // smaller differences do not show in the log.
    std::snprintf(text, sizeof text, "perform %u %.4f", id, valueNormalized);
    Record(text);
    return Vst3::kResultOk;
}

Vst3::tresult ComponentHandler::endEdit(Vst3::ParamID id)
{
    Record("end " + std::to_string(id));
    return Vst3::kResultOk;
}

Vst3::tresult ComponentHandler::restartComponent(Vst3::int32 flags)
{
    Record("restart " + std::to_string(flags));
    return Vst3::kResultOk;
}

// Brings the module up in a fixed order: load, look up both entry points, run ModuleEntry, then
// ask for the factory. Each failure stores its reason in m_error and stops, so m_error tells how
// far loading got.
Vst3TestHost::Vst3TestHost(const std::string& modulePath, std::u16string hostName)
    : m_host(new TestHostApplication(std::move(hostName)))
{
    // RTLD_NOW resolves undefined functions during loading, so a missing one fails here with a
    // dlerror text instead of at its first call. RTLD_LOCAL keeps the module's symbols from
    // satisfying libraries loaded later.
    m_library = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        m_error = dlerror();
        return;
    }
    auto entry = reinterpret_cast<Vst3::ModuleEntryFunc>(dlsym(m_library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<Vst3::GetFactoryProc>(dlsym(m_library, "GetPluginFactory"));
    if (!entry || !getFactory) {
        m_error = "missing entry points";
        return;
    }
    if (!entry(m_library)) {
        m_error = "ModuleEntry failed";
        return;
    }
    m_factory = getFactory();
    if (!m_factory)
        m_error = "no factory";
    else if (auto f3 = Vst3::QueryInterface<Vst3::IPluginFactory3>(m_factory))
        f3->setHostContext(static_cast<Vst3::IHostApplication*>(m_host));
}

// The order matters. The factory's code lives in the module, so it is released before ModuleExit
// and dlclose; the host application goes last because the module may hold references to it until
// then.
Vst3TestHost::~Vst3TestHost()
{
    if (m_factory)
        m_factory->release();
    if (m_library) {
        if (auto exit = reinterpret_cast<Vst3::ModuleExitFunc>(dlsym(m_library, "ModuleExit")))
            exit();
        dlclose(m_library);
    }
    m_host->release();
}

bool Vst3TestHost::FindClass(const char* category, Vst3::TUID cid) const
{
    // The m_factory test in the condition makes a host that failed to load report no class instead
    // of dereferencing null. The first class of the category wins.
    for (Vst3::int32 i = 0; m_factory && i < m_factory->countClasses(); ++i) {
        Vst3::PClassInfo info{};
        if (m_factory->getClassInfo(i, &info) == Vst3::kResultOk && std::strcmp(info.category, category) == 0) {
            std::memcpy(cid, info.cid, 16);
            return true;
        }
    }
    return false;
}

// Builds the pair in the order component, processor, controller, handler, connection points. On
// failure it returns false without releasing anything: what was obtained so far stays in the
// instance, and Destroy copes with the members that are still null.
bool Vst3TestHost::Create(Instance& instance, bool connect)
{
    Vst3::TUID componentClass;
    if (!FindClass(Vst3::kVstAudioEffectClass, componentClass))
        return false;
    void* obj = nullptr;
    if (m_factory->createInstance(componentClass, Vst3::IComponent::iid.data(), &obj) != Vst3::kResultOk || !obj)
        return false;
    instance.component = static_cast<Vst3::IComponent*>(obj);
    if (instance.component->initialize(static_cast<Vst3::IHostApplication*>(m_host)) != Vst3::kResultOk)
        return false;
    if (instance.component->queryInterface(Vst3::IAudioProcessor::iid.data(), &obj) != Vst3::kResultOk)
        return false;
    instance.processor = static_cast<Vst3::IAudioProcessor*>(obj);

    Vst3::TUID controllerClass;
    // The component itself names its controller class, so the two halves match even when the
    // factory offers several controllers.
    if (instance.component->getControllerClassId(controllerClass) != Vst3::kResultTrue)
        return false;
    if (m_factory->createInstance(controllerClass, Vst3::IEditController::iid.data(), &obj) != Vst3::kResultOk || !obj)
        return false;
    instance.controller = static_cast<Vst3::IEditController*>(obj);
    if (instance.controller->initialize(static_cast<Vst3::IHostApplication*>(m_host)) != Vst3::kResultOk)
        return false;
    instance.handler = new ComponentHandler;
    instance.controller->setComponentHandler(instance.handler);

    if (instance.component->queryInterface(Vst3::IConnectionPoint::iid.data(), &obj) != Vst3::kResultOk)
        return false;
    instance.componentPoint = static_cast<Vst3::IConnectionPoint*>(obj);
    if (instance.controller->queryInterface(Vst3::IConnectionPoint::iid.data(), &obj) != Vst3::kResultOk)
        return false;
    instance.controllerPoint = static_cast<Vst3::IConnectionPoint*>(obj);
    // Without connect, both points are still fetched but left unlinked.
    if (connect) {
        // Linking takes two calls because each side stores only its own peer.
        if (instance.componentPoint->connect(instance.controllerPoint) != Vst3::kResultOk ||
            instance.controllerPoint->connect(instance.componentPoint) != Vst3::kResultOk)
            return false;
    }
    return true;
}

// Undoes Create in reverse: unlink the halves, detach the handler, terminate the controller and
// then the component, and only then release the references. Terminating first matters because the
// objects must still be alive to do it.
void Vst3TestHost::Destroy(Instance& instance)
{
    if (instance.componentPoint && instance.controllerPoint) {
        instance.componentPoint->disconnect(instance.controllerPoint);
        instance.controllerPoint->disconnect(instance.componentPoint);
    }
    if (instance.controller) {
        instance.controller->setComponentHandler(nullptr);
        instance.controller->terminate();
    }
    if (instance.component)
        instance.component->terminate();
    // Each pointer carries its own reference, even where several of them may be interfaces of one
    // object, so each one is released separately.
    for (Vst3::FUnknown* p : std::initializer_list<Vst3::FUnknown*>{
             instance.componentPoint, instance.controllerPoint, instance.processor, instance.controller,
             instance.component, instance.handler})
        if (p)
            p->release();
    // Clearing the pointers makes a second Destroy on the same instance do nothing.
    instance = Instance{};
}

// Runs one block of 32-bit audio over the caller's own buffers, without copying samples. Each
// channel must hold at least the given number of frames, since the sizes are not checked here.
Vst3::tresult Vst3TestHost::Process(Vst3::IAudioProcessor* processor, std::vector<Bus>& inputs,
                                    std::vector<Bus>& outputs, Vst3::int32 frames, Vst3::IParameterChanges* changes,
                                    Vst3::IEventList* events, Vst3::ProcessContext* context)
{
    // These tables hold the channel pointers that the bus structures refer to, so they have to
    // live until process returns.
    std::vector<std::vector<float*>> inPointers, outPointers;
    std::vector<Vst3::AudioBusBuffers> in(inputs.size()), out(outputs.size());
    for (std::size_t b = 0; b < inputs.size(); ++b) {
        inPointers.emplace_back();
        for (auto& channel : inputs[b])
            inPointers.back().push_back(channel.data());
    }
    for (std::size_t b = 0; b < outputs.size(); ++b) {
        outPointers.emplace_back();
        for (auto& channel : outputs[b])
            outPointers.back().push_back(channel.data());
    }
    for (std::size_t b = 0; b < inputs.size(); ++b) {
        in[b].numChannels = static_cast<Vst3::int32>(inputs[b].size());
        // A bus without channels gets a null table and a channel count of 0; a stereo bus gets a
        // table of two pointers and a count of 2.
        in[b].channelBuffers32 = inPointers[b].empty() ? nullptr : inPointers[b].data();
    }
    for (std::size_t b = 0; b < outputs.size(); ++b) {
        out[b].numChannels = static_cast<Vst3::int32>(outputs[b].size());
        out[b].channelBuffers32 = outPointers[b].empty() ? nullptr : outPointers[b].data();
    }
    // Members not set below stay zeroed, so the plug-in is given no list for output parameter
    // changes or output events.
    Vst3::ProcessData data{};
    data.processMode = Vst3::kRealtime;
    data.symbolicSampleSize = Vst3::kSample32;
    data.numSamples = frames;
    data.numInputs = static_cast<Vst3::int32>(in.size());
    data.numOutputs = static_cast<Vst3::int32>(out.size());
    data.inputs = in.empty() ? nullptr : in.data();
    data.outputs = out.empty() ? nullptr : out.data();
    data.inputParameterChanges = changes;
    data.inputEvents = events;
    data.processContext = context;
    return processor->process(data);
}

Vst3::tresult TestPlugFrame::queryInterface(const Vst3::TUID iid, void** obj)
{
    void* found = nullptr;
    // Both bases derive from FUnknown, so a plain FUnknown request is always answered through
    // IPlugFrame. The cast must come before the conversion to void*, as the two bases sit at
    // different addresses.
    if (Vst3::FUnknown::iid.Matches(iid) || Vst3::IPlugFrame::iid.Matches(iid))
        found = static_cast<Vst3::IPlugFrame*>(this);
    else if (Vst3::Linux::IRunLoop::iid.Matches(iid))
        found = static_cast<Vst3::Linux::IRunLoop*>(this);
    return Hook::Detail::AnswerQuery(*this, found, obj);
}

TestPlugFrame::~TestPlugFrame()
{
    for (auto& [handler, fd] : m_handlers)
        handler->release();
    for (auto* timer : m_timers)
        timer->release();
}

// Logs the request first, then optionally calls onSize from within this call, so the view is
// re-entered before it gets its answer. The returned result is set separately and does not depend
// on whether the size was applied.
Vst3::tresult TestPlugFrame::resizeView(Vst3::IPlugView* view, Vst3::ViewRect* newSize)
{
    if (!view || !newSize)
        return Vst3::kInvalidArgument;
    resizeRequests.push_back(*newSize);
    if (applyResize)
        view->onSize(newSize);
    return resizeAnswer;
}

Vst3::tresult TestPlugFrame::registerEventHandler(Vst3::Linux::IEventHandler* handler, Vst3::Linux::FileDescriptor fd)
{
    if (!handler || fd < 0)
        return Vst3::kInvalidArgument;
    // In this mode a second registration for a descriptor is refused, even from the same handler.
    // One handler may still watch several descriptors.
    if (oneHandlerPerDescriptor)
        for (const auto& [known, descriptor] : m_handlers)
            if (descriptor == fd)
                return Vst3::kInvalidArgument;
    handler->addRef();
    m_handlers.emplace_back(handler, fd);
    // Counts event handlers and timers together and is not lowered when they unregister.
    ++totalRegistrations;
    return Vst3::kResultOk;
}

// Removes every entry of the handler, with one release for each addRef made at registration: a
// handler watching descriptors 5 and 6 is released twice.
Vst3::tresult TestPlugFrame::unregisterEventHandler(Vst3::Linux::IEventHandler* handler)
{
    bool found = false;
    for (auto it = m_handlers.begin(); it != m_handlers.end();) {
        if (it->first == handler) {
            it->first->release();
            it = m_handlers.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? Vst3::kResultOk : Vst3::kInvalidArgument;
}

// The interval is ignored: a registered timer fires once on each RunOnce pass, however much time
// has gone by.
Vst3::tresult TestPlugFrame::registerTimer(Vst3::Linux::ITimerHandler* handler, Vst3::Linux::TimerInterval)
{
    if (!handler)
        return Vst3::kInvalidArgument;
    handler->addRef();
    m_timers.push_back(handler);
    ++totalRegistrations;
    return Vst3::kResultOk;
}

Vst3::tresult TestPlugFrame::unregisterTimer(Vst3::Linux::ITimerHandler* handler)
{
    // Only the first match is removed, so a timer registered twice must be unregistered twice.
    const auto it = std::find(m_timers.begin(), m_timers.end(), handler);
    if (it == m_timers.end())
        return Vst3::kInvalidArgument;
    (*it)->release();
    m_timers.erase(it);
    return Vst3::kResultOk;
}

std::vector<int> TestPlugFrame::Descriptors() const
{
    std::vector<int> fds;
    for (const auto& [handler, fd] : m_handlers)
        fds.push_back(fd);
    return fds;
}

// Makes one pass of the run loop: waits for readable descriptors, calls their handlers, then fires
// the timers, and returns the number of callbacks made. A negative timeout with descriptors
// registered waits without limit.
int TestPlugFrame::RunOnce(int timeoutMs)
{
    std::vector<pollfd> fds;
    for (const auto& [handler, fd] : m_handlers)
        fds.push_back({fd, POLLIN, 0});
    int calls = 0;
    if (!fds.empty() && poll(fds.data(), fds.size(), timeoutMs) > 0) {
        // A handler may unregister others: call only those still registered, by copy.
        const auto handlers = m_handlers;
        // The index i links each poll result to its registration, as fds and the copy were built
        // from the same list in the same order. If 5 and 6 are both readable and the handler for 5
        // unregisters the one for 6, only one call is made.
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            for (const auto& [handler, fd] : m_handlers)
                if (handler == handlers[i].first && fd == handlers[i].second) {
                    handler->onFDIsSet(fd);
                    ++calls;
                    // Leaving the loop right after the callback is required: the handler may have
                    // changed m_handlers, which makes the iterators of this loop invalid.
                    break;
                }
        }
    } else if (fds.empty() && timeoutMs > 0) {
        // With no descriptors, poll serves as a plain sleep, so the pass still takes the requested
        // time.
        poll(nullptr, 0, timeoutMs);
    }
    // Looping over a copy keeps the iteration valid when onTimer changes the list; a timer added
    // during the pass first fires in the next one.
    for (auto* timer : std::vector<Vst3::Linux::ITimerHandler*>(m_timers)) {
        timer->onTimer();
        ++calls;
    }
    return calls;
}

} // namespace HookTest
