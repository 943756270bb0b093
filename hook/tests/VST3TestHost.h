#pragma once

#include "hook/VST3Message.h"
#include "hook/detail/VST3RefCounted.h"
#include "platform/vst3/Vst3.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// A small VST 3 host for the tests: loads a module as Linux hosts do (dlopen, ModuleEntry,
// GetPluginFactory), creates and connects a component and its controller, and drives them with
// its own streams, parameter changes, event lists, messages and component handler.
namespace HookTest {

// Reference counting (the module's own) and the query answer shared by the host's objects: each
// offers its one interface and starts with one reference. Messages and attribute lists are the
// module's own classes.
template <class Interface>
class HostObject : public Hook::Detail::VST3RefCounted<HostObject<Interface>, Interface> {
public:
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override
    {
        return Hook::Detail::AnswerQuery(*this, Interface::iid.Matches(iid) ? static_cast<Interface*>(this) : nullptr,
                                         obj);
    }

protected:
    friend Hook::Detail::VST3RefCounted<HostObject, Interface>;
    virtual ~HostObject() = default;
};

class TestHostApplication final : public HostObject<Vst3::IHostApplication> {
public:
    explicit TestHostApplication(std::u16string name) : m_name(std::move(name)) {}
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::tresult getName(Vst3::String128 name) override;
    // Any thread.
    Vst3::tresult createInstance(Vst3::TUID cid, Vst3::TUID iid, void** obj) override;
    std::atomic<int> messagesCreated{0};

private:
    std::u16string m_name;
};

class MemoryStream final : public HostObject<Vst3::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}
    Vst3::tresult read(void* buffer, Vst3::int32 numBytes, Vst3::int32* numBytesRead) override;
    Vst3::tresult write(void* buffer, Vst3::int32 numBytes, Vst3::int32* numBytesWritten) override;
    Vst3::tresult seek(Vst3::int64 pos, Vst3::int32 mode, Vst3::int64* result) override;
    Vst3::tresult tell(Vst3::int64* pos) override;

    std::vector<std::uint8_t> bytes;
    Vst3::int64 position = 0;
};

class ValueQueue final : public HostObject<Vst3::IParamValueQueue> {
public:
    explicit ValueQueue(Vst3::ParamID id) : m_id(id) {}
    Vst3::ParamID getParameterId() override { return m_id; }
    Vst3::int32 getPointCount() override { return static_cast<Vst3::int32>(m_points.size()); }
    Vst3::tresult getPoint(Vst3::int32 index, Vst3::int32& sampleOffset, Vst3::ParamValue& value) override;
    Vst3::tresult addPoint(Vst3::int32 sampleOffset, Vst3::ParamValue value, Vst3::int32& index) override;

private:
    Vst3::ParamID m_id;
    std::vector<std::pair<Vst3::int32, Vst3::ParamValue>> m_points;
};

class ParameterChanges final : public HostObject<Vst3::IParameterChanges> {
public:
    Vst3::int32 getParameterCount() override { return static_cast<Vst3::int32>(m_queues.size()); }
    Vst3::IParamValueQueue* getParameterData(Vst3::int32 index) override;
    Vst3::IParamValueQueue* addParameterData(const Vst3::ParamID& id, Vst3::int32& index) override;
    void Add(Vst3::ParamID id, Vst3::int32 offset, Vst3::ParamValue value);

private:
    ~ParameterChanges() override;
    std::vector<ValueQueue*> m_queues;
};

class EventList final : public HostObject<Vst3::IEventList> {
public:
    Vst3::int32 getEventCount() override { return static_cast<Vst3::int32>(events.size()); }
    Vst3::tresult getEvent(Vst3::int32 index, Vst3::Event& e) override;
    Vst3::tresult addEvent(Vst3::Event& e) override;
    std::vector<Vst3::Event> events;
};

// Records the calls in order. Any thread; read `calls` only while no other thread calls in.
class ComponentHandler final : public HostObject<Vst3::IComponentHandler> {
public:
    Vst3::tresult beginEdit(Vst3::ParamID id) override;
    Vst3::tresult performEdit(Vst3::ParamID id, Vst3::ParamValue valueNormalized) override;
    Vst3::tresult endEdit(Vst3::ParamID id) override;
    Vst3::tresult restartComponent(Vst3::int32 flags) override;
    std::vector<std::string> calls;

private:
    void Record(std::string call);
    std::mutex m_mutex;
};

// The host's side of an editor view: a plug frame that records resize requests (and applies them
// to the view, as hosts do) and offers a run loop that counts what is registered with it. The
// test runs the loop with RunOnce. UI thread (the test's).
class TestPlugFrame final : public Hook::Detail::VST3RefCounted<TestPlugFrame, Vst3::IPlugFrame, Vst3::Linux::IRunLoop> {
public:
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::tresult resizeView(Vst3::IPlugView* view, Vst3::ViewRect* newSize) override;
    Vst3::tresult registerEventHandler(Vst3::Linux::IEventHandler* handler, Vst3::Linux::FileDescriptor fd) override;
    Vst3::tresult unregisterEventHandler(Vst3::Linux::IEventHandler* handler) override;
    Vst3::tresult registerTimer(Vst3::Linux::ITimerHandler* handler, Vst3::Linux::TimerInterval milliseconds) override;
    Vst3::tresult unregisterTimer(Vst3::Linux::ITimerHandler* handler) override;

    // Waits up to `timeoutMs` for a registered descriptor, then calls the handlers of every
    // readable one and every timer; the count of handler calls.
    int RunOnce(int timeoutMs);
    std::size_t Registrations() const { return m_handlers.size() + m_timers.size(); }
    std::vector<int> Descriptors() const;

    std::vector<Vst3::ViewRect> resizeRequests;
    bool applyResize = true;
    // The answer to a resize request (a host that refuses answers false).
    Vst3::tresult resizeAnswer = Vst3::kResultOk;
    // As loops that know their handlers by descriptor: a descriptor that has a handler already is
    // refused to the next one.
    bool oneHandlerPerDescriptor = false;
    int totalRegistrations = 0;

private:
    friend Hook::Detail::VST3RefCounted<TestPlugFrame, Vst3::IPlugFrame, Vst3::Linux::IRunLoop>;
    ~TestPlugFrame();
    std::vector<std::pair<Vst3::Linux::IEventHandler*, int>> m_handlers; // one reference each
    std::vector<Vst3::Linux::ITimerHandler*> m_timers;                  // one reference each
};

// One loaded module with its factory.
class Vst3TestHost {
public:
    explicit Vst3TestHost(const std::string& modulePath, std::u16string hostName = u"Xq Test Host");
    ~Vst3TestHost();
    Vst3TestHost(const Vst3TestHost&) = delete;
    Vst3TestHost& operator=(const Vst3TestHost&) = delete;

    bool IsLoaded() const { return m_factory != nullptr; }
    const std::string& Error() const { return m_error; }
    Vst3::IPluginFactory* Factory() const { return m_factory; }
    TestHostApplication* Host() const { return m_host; }

    // The class identifier of the first class of a category, or false.
    bool FindClass(const char* category, Vst3::TUID cid) const;

    // A component and its controller, initialised and connected.
    struct Instance {
        Vst3::IComponent* component = nullptr;
        Vst3::IAudioProcessor* processor = nullptr;
        Vst3::IEditController* controller = nullptr;
        Vst3::IConnectionPoint* componentPoint = nullptr;
        Vst3::IConnectionPoint* controllerPoint = nullptr;
        ComponentHandler* handler = nullptr;
    };
    bool Create(Instance& instance, bool connect = true);
    static void Destroy(Instance& instance);

    // Processes one block of 32-bit stereo-or-other buses; each bus is a list of channels.
    using Bus = std::vector<std::vector<float>>;
    static Vst3::tresult Process(Vst3::IAudioProcessor* processor, std::vector<Bus>& inputs, std::vector<Bus>& outputs,
                                 Vst3::int32 frames, Vst3::IParameterChanges* changes = nullptr,
                                 Vst3::IEventList* events = nullptr, Vst3::ProcessContext* context = nullptr);

private:
    void* m_library = nullptr;
    Vst3::IPluginFactory* m_factory = nullptr;
    TestHostApplication* m_host = nullptr;
    std::string m_error;
};

} // namespace HookTest
