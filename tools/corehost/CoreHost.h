#pragma once

#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "PluginCore/Protocol/PluginInfo.h"
#include "platform/module/DynamicLibrary.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The module side of the core protocol for offline use: loads the core library, answers its
// requests the way a plain host would, and runs one instance over planar audio. One thread plays
// both the host's UI thread and its processing thread, so every call is serial.
class CoreHost {
public:
    struct Error {
        std::string message;
    };

    // Loads the library and checks its interface version; throws Error.
    explicit CoreHost(const std::string& libraryPath, std::ostream& log);
    // A core linked into this program, reached through its callback; `corePath` is the path the
    // core is told it was loaded from.
    CoreHost(PluginCoreCallbackFn callback, const std::string& corePath, std::ostream& log);
    ~CoreHost();
    CoreHost(const CoreHost&) = delete;
    CoreHost& operator=(const CoreHost&) = delete;

    const PluginInfo& Describe();

    // Answers a test gives before the plain host's (by hook selector), as an editor host would;
    // empty, or no answer, leaves the request to the plain host.
    std::function<std::optional<std::int32_t>(std::uint32_t selector, void* data)> answerFirst;

    // One plug-in instance of the loaded core; destroyed (Uninitialize, DestroyInstance) with it.
    class Instance {
    public:
        Instance(CoreHost& host, float sampleRate, std::uint32_t channels);
        ~Instance();
        Instance(const Instance&) = delete;
        Instance& operator=(const Instance&) = delete;

        // planar[channel][frame], processed in place in blocks of at most blockSize frames.
        void Process(std::vector<std::vector<float>>& planar, std::uint32_t blockSize);
        // One block in place, with the transport playing at `samplePosition`; allocates nothing itself.
        void ProcessBlock(float* const* channels, std::uint32_t frames, double samplePosition);
        // "<module> <parameter>" of every parameter, in the order the aux indices follow.
        std::vector<std::string> AuxParameterNames();
        // Plain value (a switch is on at 0.5 and above), set as the host's UI thread sets it.
        void SetAuxParameter(std::uint32_t index, float value);
        float GetAuxParameter(std::uint32_t index);
        std::uint32_t LatencySamples();
        std::vector<std::uint8_t> SaveState();
        void LoadState(const std::vector<std::uint8_t>& state, std::uint32_t formatVersion);
        // True when the instance's state equals `state` within `tolerance`.
        bool CompareState(const std::vector<std::uint8_t>& state, float tolerance);
        // Ends the instance; also done by the destructor.
        void Close();
        // The core's handle of the instance; null once closed.
        PluginCoreInstance* Handle() const { return m_instance; }

    private:
        CoreRetval Call(CoreCallbackSelector selector, std::uint32_t thread, void* data);
        void Require(CoreCallbackSelector selector, std::uint32_t thread, void* data, const char* what);

        CoreHost& m_host;
        PluginCoreInstance* m_instance = nullptr;
        bool m_initialized = false;
        std::uint32_t m_channels = 0;
    };

private:
    friend class Instance;
    CoreRetval Call(CoreCallbackSelector selector, std::uint32_t thread, PluginCoreInstance* instance, void* data);

    // The module's callback as the core sees it.
    static std::int32_t HookCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                     PluginHookInstance* instance, void* data);
    std::int32_t Answer(std::uint32_t selector, std::uint32_t thread, void* data);

    XqPlatform::Module::DynamicLibrary m_library;
    std::string m_libraryPath;
    PluginCoreCallbackFn m_callback = nullptr;
    std::unique_ptr<PluginInfo> m_info;
    std::ostream& m_log;
    std::string m_hostName = "corehost";
    std::uint32_t m_reportedLatency = 0;
};

// "GetPluginInfo", "ProcessBlock", ... for messages.
const char* SelectorName(CoreCallbackSelector selector);
