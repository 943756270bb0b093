#pragma once

#include "hook/vst3/Vst3.h"

#include <atomic>
#include <map>
#include <string>
#include <variant>
#include <vector>

// A small VST 3 host for the tests: loads a module as Linux hosts do (dlopen, ModuleEntry,
// GetPluginFactory), creates and connects a component and its controller, and drives them with
// its own streams, parameter changes, event lists, messages and component handler.
namespace HookTest {

// Reference counting shared by the host's objects: they start with one reference.
template <class... Interfaces>
class HostObject : public Interfaces... {
public:
    Vst3::uint32 addRef() override { return ++m_refs; }
    Vst3::uint32 release() override
    {
        const Vst3::uint32 left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    Vst3::uint32 RefCount() const { return m_refs.load(); }

protected:
    virtual ~HostObject() = default;
    template <class I>
    bool Offer(const Vst3::TUID iid, void** obj)
    {
        if (!I::iid.Matches(iid))
            return false;
        addRef();
        *obj = static_cast<I*>(this);
        return true;
    }

private:
    std::atomic<Vst3::uint32> m_refs{1};
};

class TestAttributes final : public HostObject<Vst3::IAttributeList> {
public:
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::tresult setInt(AttrID id, Vst3::int64 value) override;
    Vst3::tresult getInt(AttrID id, Vst3::int64& value) override;
    Vst3::tresult setFloat(AttrID id, double value) override;
    Vst3::tresult getFloat(AttrID id, double& value) override;
    Vst3::tresult setString(AttrID id, const Vst3::TChar* string) override;
    Vst3::tresult getString(AttrID id, Vst3::TChar* string, Vst3::uint32 sizeInBytes) override;
    Vst3::tresult setBinary(AttrID id, const void* data, Vst3::uint32 sizeInBytes) override;
    Vst3::tresult getBinary(AttrID id, const void*& data, Vst3::uint32& sizeInBytes) override;

private:
    std::map<std::string, std::variant<Vst3::int64, double, std::u16string, std::vector<char>>> m_values;
};

class TestMessage final : public HostObject<Vst3::IMessage> {
public:
    TestMessage();
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::FIDString getMessageID() override { return m_id.c_str(); }
    void setMessageID(Vst3::FIDString id) override { m_id = id ? id : ""; }
    Vst3::IAttributeList* getAttributes() override { return m_attributes; }

private:
    ~TestMessage() override;
    std::string m_id;
    TestAttributes* m_attributes;
};

class TestHostApplication final : public HostObject<Vst3::IHostApplication> {
public:
    explicit TestHostApplication(std::u16string name) : m_name(std::move(name)) {}
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::tresult getName(Vst3::String128 name) override;
    Vst3::tresult createInstance(Vst3::TUID cid, Vst3::TUID iid, void** obj) override;
    int messagesCreated = 0;

private:
    std::u16string m_name;
};

class MemoryStream final : public HostObject<Vst3::IBStream> {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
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
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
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
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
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
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::int32 getEventCount() override { return static_cast<Vst3::int32>(events.size()); }
    Vst3::tresult getEvent(Vst3::int32 index, Vst3::Event& e) override;
    Vst3::tresult addEvent(Vst3::Event& e) override;
    std::vector<Vst3::Event> events;
};

class ComponentHandler final : public HostObject<Vst3::IComponentHandler> {
public:
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::tresult beginEdit(Vst3::ParamID id) override;
    Vst3::tresult performEdit(Vst3::ParamID id, Vst3::ParamValue valueNormalized) override;
    Vst3::tresult endEdit(Vst3::ParamID id) override;
    Vst3::tresult restartComponent(Vst3::int32 flags) override;
    std::vector<std::string> calls;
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
