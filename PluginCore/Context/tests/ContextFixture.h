/*
 * Supplies what a context needs in tests: isolated settings, a working UI-code token, subsystem
 * fakes driven by hand and a real module set. Subsystems::Install registers factories that give
 * the fakes to a context while keeping pointers to them, so a test can change their data, fire
 * their signals and read back what was called on them. Call IsolatedSettings first, because the
 * multiplexer library is loaded once per process and a later change of its path has no effect. A
 * Subsystems object must stay alive while contexts are being built, as its factories refer to it.
 */
#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "PluginCore/Context/PluginHost.h"
#include "PluginCore/Context/PlumblineContext.h"
#include "PluginCore/Context/ProductActions.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "XqBase/Util/PausableRecursiveMutex.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/CanvasUICodeToken.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/SerializedParamsHolder.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ContextTest {

using XqCore::Private::String;

// Settings in a folder of their own, naming the built stand-in multiplexer library; set before any
// context of the process is built.
inline const XqTest::TempFolder& IsolatedSettings()
{
    // The static's initialiser runs once, on the first call, and later calls return the same
    // folder. The lambda spells out its reference return type because a deduced one would try to
    // copy the folder.
    static const XqTest::TempFolder& folder = []() -> const XqTest::TempFolder& {
        const XqTest::TempFolder& roots = XqTest::IsolatedRegistryRoots();
        // This is the key and value that Registry::ConfiguredLibraryPath reads, so a Registry
        // built without a path finds the library named here.
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/SharedDataMux3")
            .SetString("SharedLibraryPath", XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"));
        return roots;
    }();
    return folder;
}

// A token over a pausable recursive mutex, as the plug-in object builds it.
class MutexUICodeToken : public UI::CanvasUICodeToken {
public:
    // Both callbacks capture the shared pointer by value, so the mutex lives as long as the token
    // or a holder that still has to release it.
    explicit MutexUICodeToken(const std::shared_ptr<Util::PausableRecursiveMutex>& mutex)
        : UI::CanvasUICodeToken(
              [mutex]() -> LockHolder {
                  mutex->lock();
                  // The holder manages a null pointer but still runs its deleter when the last
                  // copy goes, and that is what unlocks. Such a holder tests as false, so its
                  // truth value says nothing about whether the lock is held.
                  return std::shared_ptr<void>(nullptr, [mutex](void*) { mutex->unlock(); });
              },
              [mutex]() -> LockHolder {
                  // The count returned by pause() is captured and given back to resume(), so a
                  // lock taken several times is restored to the same depth.
                  const int count = mutex->pause();
                  return std::shared_ptr<void>(nullptr, [mutex, count](void*) { mutex->resume(count); });
              })
    {
    }
};

inline std::shared_ptr<UI::CanvasUICodeToken> MakeToken()
{
    // A new mutex is made on each call, so two tokens made here do not exclude one another.
    return std::make_shared<MutexUICodeToken>(std::make_shared<Util::PausableRecursiveMutex>());
}

inline Util::Uuid UuidOf(int n)
{
    Util::Uuid id{};
    // Only the low eight bits of n are kept, so 1 and 257 give the same id. Stay within 0 to 255
    // when ids have to differ.
    id.data[15] = static_cast<std::uint8_t>(n);
    // The fixed nonzero byte keeps UuidOf(0) different from an all-zero id.
    id.data[0] = 0x10;
    return id;
}

// Other instances as the context sees them.
class FakeIPC : public Context::IPCInterface {
public:
    std::vector<Publisher> GetPublishers() override { return publishers; }
    std::optional<String> GetRemoteString(const Util::Uuid& peer, const String& key) override
    {
        // Values are looked up by the peer's id as text together with the key. An unknown pair
        // gives nullopt, which lets a test play a peer that does not offer the value.
        const auto entry = strings.find({Util::UuidToString(peer).StdString(), key.StdString()});
        if (entry == strings.end())
            return std::nullopt;
        return String(entry->second);
    }
    std::optional<float> GetRemoteFloat(const Util::Uuid& peer, const String& key) override
    {
        const auto entry = floats.find({Util::UuidToString(peer).StdString(), key.StdString()});
        if (entry == floats.end())
            return std::nullopt;
        return entry->second;
    }
    Controller::KeyValueCoding& GetRemoteValues() override { return remote; }
    Connectable<>& PublishersChanged() override { return changed; }
    void AddInterestedView() override { ++views; }
    void RemoveInterestedView() override { --views; }
    int GetInterestedViewCount() const override { return views; }
    std::optional<Resolved> Resolve(const Util::Uuid& peer, const std::vector<ResolveKey>& keys) override
    {
        // Logged before the lookup, so attempts on unknown peers are recorded too.
        resolveCalls.push_back(keys);
        const auto entry = resolvable.find(Util::UuidToString(peer).StdString());
        if (entry == resolvable.end())
            return std::nullopt;
        // One subscription per call, which lives as long as whoever holds it.
        auto subscription = std::make_shared<int>(0);
        // The fake keeps a weak pointer only, so a test can see from expired() whether the
        // receiver has let its subscription go.
        subscriptions.push_back(subscription);
        return Resolved{entry->second, {subscription}};
    }

    void Publish(const Util::Uuid& id, const String& name, std::optional<String> mothership = std::nullopt)
    {
        // Entries are appended without a check, so publishing one id twice lists it twice.
        publishers.push_back({id, name});
        // Stored before the signal fires, so a listener that reads it during the notice finds it.
        if (mothership)
            strings[{Util::UuidToString(id).StdString(), "veltrane2.mothershipUUID"}] = mothership->StdString();
        changed.Emit();
    }
    void Withdraw(const Util::Uuid& id)
    {
        // Only the list entry goes: strings and floats stored for the peer stay readable. The
        // signal fires even when no entry matched.
        std::erase_if(publishers, [&](const Publisher& p) { return p.uuid == id; });
        changed.Emit();
    }

    std::vector<Publisher> publishers;
    std::map<std::pair<std::string, std::string>, std::string> strings;
    std::map<std::pair<std::string, std::string>, float> floats;
    std::map<std::string, std::vector<Controller::KVCAny>> resolvable;
    std::vector<std::vector<ResolveKey>> resolveCalls;
    std::vector<std::weak_ptr<void>> subscriptions;
    Controller::KeyValueCodingMap remote;
    Signal<> changed;
    int views = 0;
};

// A parameter kept in memory, which the fakes return as a reporter and tests can set directly.
template <class T> class MemoryReporter : public Controller::Param<T> {
public:
    explicit MemoryReporter(T initial) : Controller::Param<T>(Controller::MakeParamMemoryStorage<T>(initial)) {}
};

class FakeReferences : public Context::ReferenceControllerInterface {
public:
    Controller::ValueReporter<Context::PendingReference>& PendingReferenceReporter() override { return pending; }
    Controller::ValueReporter<std::vector<std::string>>& ReferenceNamesReporter() override { return names; }
    Connectable<const String&>& ReferenceSaved() override { return saved; }
    Connectable<const String&>& ReferenceRemoved() override { return removed; }
    Connectable<const String&>& CustomTargetCreationStarted() override { return started; }
    std::optional<Context::DetectedClasses> FindDetectedClasses(const String& name) override
    {
        const auto entry = records.find(name.StdString());
        if (entry == records.end())
            return std::nullopt;
        return entry->second;
    }
    // Writes to the same reporter that PendingReferenceReporter returns, so the value set can be
    // read back there.
    void SetPendingReference(Context::PendingReference reference) override { pending.SetValue(reference); }
    void Tick() override { ++ticks; }
    std::shared_ptr<Referencing::GenericReferenceCollection<Referencing::ReferenceData>>
    GetReferenceCollection() override
    {
        // This fake has no collection, so code under test must cope with null here.
        return nullptr;
    }

    MemoryReporter<Context::PendingReference> pending{Context::PendingReference{}};
    MemoryReporter<std::vector<std::string>> names{{}};
    Signal<const String&> saved, removed, started;
    std::map<std::string, Context::DetectedClasses> records;
    int ticks = 0;
};

class FakeTargetList : public Context::TargetListInterface {
public:
    // Lists are appended, not replaced, so tests can check how many updates came and in which
    // order.
    void UpdateReferenceList(std::vector<std::string> list) override { lists.push_back(std::move(list)); }
    void SelectUserReference(const String& name) override { selected.push_back(name.StdString()); }
    void DropReferenceControllers(const String& name) override { dropped.push_back(name.StdString()); }
    Util::Dictionary GetState() override { return state; }
    // Stored without being interpreted, so GetState returns exactly what was last set.
    void SetState(const Util::Dictionary& s) override { state = s; }
    void Tick() override {}

    std::vector<std::vector<std::string>> lists;
    std::vector<std::string> selected, dropped;
    Util::Dictionary state;
};

class FakeCapture : public Context::CaptureInterface {
public:
    Controller::KeyValueCoding* GetValueNode() override { return &node; }
    Connectable<const Context::CaptureState&>& StateChanged() override { return stateChanged; }
    void Tick() override {}

    Controller::KeyValueCodingMap node;
    Signal<const Context::CaptureState&> stateChanged;
};

class FakeAssistant : public Context::AssistantInterface {
public:
    // One real parameter, true by default, gives the UI state something to save and restore.
    FakeAssistant() { holder.RegisterBoolParam("AgentEnabled", true); }
    Controller::KeyValueCoding* GetValueNode() override { return &holder; }
    Util::Dictionary GetDefaultUIState() override { return holder.GetDefaultSerializedState(); }
    Util::Dictionary GetUIState() override { return holder.GetSerializedState(); }
    void SetUIState(Util::Dictionary state) override { holder.ApplySerializedState(state); }
    void Update() override { ++updates; }

    Controller::SerializedParamsHolder holder{"oqagent"};
    int updates = 0;
};

class FakeEQController : public Context::EqualizerViewController {
public:
    std::optional<std::uint64_t> GetViewState() const override { return viewState; }
    void SetViewState(std::uint64_t v) override { viewState = v; }
    // Empty until SetViewState is called, so a view state of 0 can be told from one that was not
    // set.
    std::optional<std::uint64_t> viewState;
};

class FakePluginHost : public Context::PluginHost {
public:
    bool IsAnalyticsEnabled() const override { return analytics; }
    std::shared_ptr<XqCore::Private::ConfigFileImpl> GetConfigFile() const override { return nullptr; }
    void* GetOpenEditorWindow() const override { return editorWindow; }
    std::optional<String> GetTrackName() override { return trackName; }
    bool analytics = false;
    std::optional<String> trackName;
    void* editorWindow = nullptr;
};

// The fakes the current test's contexts are built with.
struct Subsystems {
    // Made up front and handed to each context, so a test can publish peers before a context
    // exists, and several contexts see the same peers.
    std::shared_ptr<FakeIPC> ipc = std::make_shared<FakeIPC>();
    // These four pointers do not own their fakes. They are null until the matching factory runs,
    // refer to the newest fake if it runs again, and dangle once the fake's owner destroys it.
    FakeReferences* references = nullptr;
    FakeTargetList* targetList = nullptr;
    FakeCapture* capture = nullptr;
    FakeAssistant* assistant = nullptr;
    std::vector<std::shared_ptr<FakeEQController>> remoteControllers;

    // A new fake, remembered in `kept` so the test can reach it.
    template <class Fake> static std::unique_ptr<Fake> MakeKept(Fake*& kept)
    {
        auto made = std::make_unique<Fake>();
        // The address is taken before ownership leaves with the return value; moving a unique_ptr
        // does not move the object.
        kept = made.get();
        return made;
    }

    void Install()
    {
        // The factories below that capture this use the object's address, so it must not be moved
        // or copied away after Install.
        Context::ContextSubsystems s;
        s.makeIPCInterface = [this](auto, auto, auto, auto) { return ipc; };
        s.makeReferenceController = [this](auto, auto&) { return MakeKept(references); };
        s.makeTargetList = [this](const Context::TargetListSetup&) { return MakeKept(targetList); };
        s.makeCapture = [this](DSP::DSPSetBase*) { return MakeKept(capture); };
        s.makeAssistant = [this](const Context::AssistantSetup&) { return MakeKept(assistant); };
        // Not remembered in this struct, unlike the controllers for remote equalizers below.
        s.makeBuiltInEqualizerController = [](auto&, auto, float) { return std::make_shared<FakeEQController>(); };
        s.connectToRemoteEqualizer = [this](auto&, Util::Uuid, auto, auto) {
            // One controller is added per connection, in order. The shared ownership keeps it
            // readable after the context has dropped it.
            remoteControllers.push_back(std::make_shared<FakeEQController>());
            return remoteControllers.back();
        };
        Context::InstallContextSubsystems(std::move(s));
    }
    // Installing an empty set removes the factories that point at this object before it is gone.
    ~Subsystems() { Context::InstallContextSubsystems({}); }
};

// A full module set (or the analysis-only one) at 48 kHz.
struct ModuleSet {
    explicit ModuleSet(int analysisOnly = 0) : set(&host, analysisOnly)
    {
        host.SetMaxBlockSize(512);
        // The modules are created while the host is in setup state, and the state is left again so
        // that tests start outside it. The block size is set before both.
        host.SetInSetupState(true);
        set.CreateModules(48000.0f, DSP::kConfigStereo);
        host.SetInSetupState(false);
    }
    // Must stay declared before the set, which is constructed with its address; this order also
    // destroys the set first.
    DSP::PluginElementHost host;
    DSP::DSPSet set;
};

// The keys of a value-tree node, in order.
inline std::vector<std::string> KeysOf(const Controller::KeyValueCoding& node)
{
    std::vector<std::string> keys;
    for (const String& key : node.ListKeys())
        keys.push_back(key.StdString());
    return keys;
}

// Records every dispatched action's type.
struct ActionLog {
    std::vector<boost::any> actions;
    void Attach(XqBase::Store& store)
    {
        // The handler captures this, and a Store offers no way to remove a handler, so the log
        // must outlive the last dispatch.
        store.AddHandler([this](const boost::any& action, XqBase::State) { actions.push_back(action); });
    }
    template <class A> std::vector<A> All() const
    {
        std::vector<A> found;
        for (const boost::any& a : actions)
            if (const A* p = boost::any_cast<A>(&a))
                found.push_back(*p);
        return found;
    }
};

} // namespace ContextTest
