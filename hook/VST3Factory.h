#pragma once

#include "PluginCore/Protocol/PluginInfo.h"
#include "XqBase/common/String.h"
#include "hook/detail/VST3RefCounted.h"
#include "platform/vst3/Vst3Base.h"
#include "platform/vst3/Vst3Extensions.h"

#include <array>
#include <cstdint>
#include <vector>

// The module's plug-in factory and the class identifiers derived from the core's description.
namespace Hook {

inline constexpr std::uint32_t kAudioModuleTag = 0x565354;    // "VST"
inline constexpr std::uint32_t kEditControllerTag = 0x565345; // "VSE"
inline constexpr std::uint32_t kAraFactoryTag = 0x565341;     // "VSA"
inline constexpr char kVst3SdkVersion[] = "VST 3.7.8";
inline constexpr char kAraMainFactoryClass[] = "ARA Main Factory Class";
// Given to hosts with the factory information.
inline constexpr char kMakerUrl[] = "https://www.korvane.com";
inline constexpr char kMakerSupportEmail[] = "support@korvane.com";

using ClassId = std::array<char, 16>;

// The class identifier for a tag, the description's product code and the first 9 bytes of its
// versioned name (zero past the end): the text "%06X%08X" + 9 x "%02X", read as an identifier whose
// bytes are the text's digit pairs in order (the byte order of VST 3 identifiers on Linux, which
// keeps the identifier's text form the same on every platform).
ClassId MakeClassFUID(std::uint32_t tag, const PluginInfo& info);
// The identifier text before conversion (32 hexadecimal digits).
XqCore::Private::String MakeClassFUIDText(std::uint32_t tag, const PluginInfo& info);

// "Instrument", or "Fx" followed by one "|Name" per sub-category bit.
XqCore::Private::String MakeSubCategoryText(const PluginInfo& info);

// Creates an object of a registered class, with one reference for the caller; null on failure.
using CreateInstanceFn = Vst3::FUnknown* (*)();

// Create functions of the component and controller classes, defined beside those classes.
// Weak here so the module still builds (and refuses those classes) without them.
Vst3::FUnknown* CreateVST3PluginInstance() __attribute__((weak));
Vst3::FUnknown* CreateVST3EditControllerInstance() __attribute__((weak));
Vst3::FUnknown* CreateARAFactoryInstance();

// The factory the module hands to hosts: one per process, classes fixed at construction.
// Threads: hosts call it from their main thread; reference counting is atomic.
class VST3Factory final : public Detail::VST3RefCounted<VST3Factory, Vst3::IPluginFactory3> {
public:
    struct ClassEntry {
        Vst3::PClassInfo2 info{};
        CreateInstanceFn create = nullptr;
    };

    VST3Factory(const Vst3::PFactoryInfo& factoryInfo, std::vector<ClassEntry> classes);
    VST3Factory(const VST3Factory&) = delete;
    VST3Factory& operator=(const VST3Factory&) = delete;

    // Builds the factory from the description (null when there is no valid one).
    static VST3Factory* Create(const PluginInfo& info);

    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    Vst3::tresult getFactoryInfo(Vst3::PFactoryInfo* info) override;
    Vst3::int32 countClasses() override;
    Vst3::tresult getClassInfo(Vst3::int32 index, Vst3::PClassInfo* info) override;
    Vst3::tresult createInstance(Vst3::FIDString cid, Vst3::FIDString iid, void** obj) override;
    Vst3::tresult getClassInfo2(Vst3::int32 index, Vst3::PClassInfo2* info) override;
    Vst3::tresult getClassInfoUnicode(Vst3::int32 index, Vst3::PClassInfoW* info) override;
    Vst3::tresult setHostContext(Vst3::FUnknown* context) override;

private:
    friend VST3RefCounted;
    ~VST3Factory();
    // The description of class `index`, or null out of range.
    const Vst3::PClassInfo2* ClassAt(Vst3::int32 index) const;

    Vst3::PFactoryInfo m_factoryInfo;
    std::vector<ClassEntry> m_classes;
    Vst3::FUnknown* m_hostContext = nullptr;
};

// The ARA main factory class: hands out the core's ARA factory record (null when none).
class ARAFactory final : public Detail::VST3RefCounted<ARAFactory, ARA::IMainFactory> {
public:
    ARAFactory() = default;
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;
    const ARA::ARAFactory* getFactory() override;

private:
    friend VST3RefCounted;
    ~ARAFactory() = default;
};

} // namespace Hook

extern "C" {
__attribute__((visibility("default"))) Vst3::IPluginFactory* GetPluginFactory();
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle);
__attribute__((visibility("default"))) bool ModuleExit();
}
