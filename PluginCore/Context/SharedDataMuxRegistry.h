#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "platform/datamux/DataMuxApi.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// The binding of the shared data-multiplexer library: loaded once per process by the first
// Registry, its sixteen entry points bound by name (a missing one stays unbound), and one registry
// handle per Registry object. Every operation checks the handle and the entry point and gives a
// neutral result when either is missing. Any thread may construct and use Registries; the first
// construction holds a process-wide lock while it loads. Library callbacks arrive on the library's
// threads and are forwarded without a lock; nothing a callback throws reaches the library.
namespace SharedDataMux {

using XqCore::Private::String;

struct AudioBlock {
    const void* data = nullptr;
    bool flag = false;
};

// Told when sources appear and disappear.
class DataSink {
public:
    virtual void OnSourceAdded(std::uint32_t sourceId) = 0;
    virtual void OnSourceRemoved(std::uint32_t sourceId) = 0;
    virtual void OnSourceEvent2(std::uint32_t sourceId) = 0;

protected:
    ~DataSink() = default;
};

// Receives the audio blocks, messages and events of subscribed sources.
class DataSinkSubscriber {
public:
    virtual void OnAudioData(std::uint32_t sourceId, AudioBlock& block, std::uint32_t channelCount,
                             std::uint32_t frameCount, std::uint64_t value) = 0;
    virtual void OnMessageData(std::uint32_t sourceId, String name, std::span<const std::uint8_t> payload) = 0;
    virtual void OnOtherEvent(std::uint32_t) {}
    virtual void OnEvent0(std::uint32_t) {}
    virtual void OnEvent1(std::uint32_t) {}
    virtual void OnEvent2(std::uint32_t) {}

protected:
    ~DataSinkSubscriber() = default;
};

// Posts for one source. Made by Registry::GetDataInput; owned by the caller.
class DataInput {
public:
    DataInput(void* input, void* registry, std::uint32_t sourceId)
        : m_input(input), m_registry(registry), m_sourceId(sourceId)
    {
    }
    virtual ~DataInput() = default;

    static constexpr std::uint32_t kMaxFrames = 8192;
    // Nothing is posted for more than kMaxFrames frames.
    void PostAudioData(const AudioBlock& block, std::uint32_t channelCount, std::uint32_t frameCount,
                       std::uint64_t value) const;
    void PostMessageData(const String& name, std::span<const std::uint8_t> payload) const;
    void PostSettle() const;

    void* GetInputHandle() const { return m_input; }
    void* GetRegistryHandle() const { return m_registry; }
    std::uint32_t GetSourceId() const { return m_sourceId; }

private:
    void* m_input;
    void* m_registry;
    std::uint32_t m_sourceId;
};

class Registry {
public:
    // `libraryPath`: a file to load in place of the configured one (used only by the first Registry
    // of the process); when it names no file, or is empty, the bare library name is loaded through
    // the loader's search order. The flag keeps the path as given instead of making it absolute.
    // Any thread; blocks while another thread's first construction loads the library.
    Registry(std::uint32_t kind, XqCore::Private::checked_value<String> libraryPath, bool usePathUnchanged);
    virtual ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // True when the process's library record holds a loaded module. Any thread.
    static bool IsLibraryLoaded();
    // The path the process's load used (empty before the first construction). Any thread.
    static String LoadedLibraryPath();
    // The file the settings and the default location name: "SharedLibraryPath" below
    // SOFTWARE/Korvane/SharedDataMux3 (user hive, then machine hive) when it is an absolute path to
    // the library file or to a folder holding it; else the library beside the module that holds
    // this code; else the bare name. Any thread; reads the settings.
    static String ConfiguredLibraryPath();

    void* GetHandle() const { return m_handle; }

    std::vector<std::uint32_t> GetSources() const;
    std::map<String, String> GetProperties(std::uint32_t sourceId) const;
    void SetProperty(std::uint32_t sourceId, const String& key, const String& value) const;
    double GetSamplingRate(std::uint32_t sourceId) const;
    int GetChannelCount(std::uint32_t sourceId) const;
    std::optional<std::uint32_t> RegisterSource(float samplingRate, std::uint32_t channelCount) const;
    void UnregisterSource(std::uint32_t sourceId) const;
    std::unique_ptr<DataInput> GetDataInput(std::uint32_t sourceId) const;
    std::optional<std::uint32_t> RegisterSink(DataSink* sink) const;
    void UnregisterSink(std::uint32_t sinkId) const;
    bool Subscribe(std::uint32_t sourceId, std::uint32_t sinkId, DataSinkSubscriber* subscriber) const;
    bool Unsubscribe(std::uint32_t sourceId, std::uint32_t sinkId) const;

    // Whether the entry point of that name is bound; for tests and diagnostics. Any thread.
    static bool IsBound(const char* name);

private:
    void* m_handle = nullptr;
};

} // namespace SharedDataMux
