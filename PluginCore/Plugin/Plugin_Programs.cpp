#include "PluginCore/Plugin/CanvasDiagnostics.h"
#include "PluginCore/Plugin/ParamInfoWriter.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginAraExtension.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "dsp/chain/DSPSet.h"

#include <iterator>
#include <mutex>
#include <string>

// Programs (none in this product), preset data from the host, vendor-specific calls, the ARA
// binding, the developer control and the transform's pass-through extensions. Each runs under the
// lock the dispatcher takes for the calling thread, except the ARA binding, which takes neither
// plug-in lock.

namespace {

using String = XqCore::Private::String;

// Vendor codes the core understands itself.
constexpr std::uint32_t kVendorCodeIgnored = 0x8070a002u;
constexpr std::uint32_t kVendorCodeConsoleCommand = 0x800523bcu;

// A host may run editor console lines only when a developer has switched this on.
constexpr const char* kConsoleCommandSetting = "EnableHostConsoleCommands";

// Developer control operations.
enum class DeveloperOperation : std::uint32_t {
    ElementCount = 0,
    ElementAt = 1,
    TransformHook = 2,
    CanvasTriggerMode = 3,
    CanvasDiagnosticsFlag = 4,
    CanvasDiagnosticsCallback = 5,
};

} // namespace

CoreRetval Plugin::getProgramCount(ParameterCountData& data)
{
    data.count = 0;
    return CoreRetval::Success;
}

CoreRetval Plugin::getProgramName(void*)
{
    return CoreRetval::Unsupported;
}

CoreRetval Plugin::programQuery(void*)
{
    return CoreRetval::Unsupported;
}

bool Plugin::loadPresetData(std::span<const std::uint8_t> data, std::uint32_t presetFlags)
{
    return m_transform && m_transform->LoadPreset(data, presetFlags);
}

CoreRetval Plugin::vendorSpecificCall(std::uint32_t thread, std::uint32_t code, std::uint32_t size, void* data)
{
    if (code == kVendorCodeIgnored)
        return CoreRetval::Success;
    if (code == kVendorCodeConsoleCommand) {
        // Console lines can do anything the developer console can: off unless a developer turned
        // the channel on.
        if (!m_settings || !m_settings->GetBool(String(kConsoleCommandSetting), false))
            return CoreRetval::Unsupported;
        // The editor is the UI thread's, which may close it at any moment.
        if (thread != 1 || !m_editor)
            return CoreRetval::Failed;
        const char* text = static_cast<const char*>(data);
        return m_editor->ExecuteConsoleCommand(String(std::string(text ? text : "", text ? size : 0)))
                   ? CoreRetval::Success
                   : CoreRetval::Failed;
    }
    if (m_transform && m_transform->OnVendorSpecificCall(thread, static_cast<std::int32_t>(code), size, data))
        return CoreRetval::Success;
    if (thread == 1 && m_editor)
        return m_editor->OnHostVendorMessage(code, size, data) ? CoreRetval::Success : CoreRetval::Unsupported;
    return CoreRetval::Unsupported;
}

CoreRetval Plugin::araBindPluginExtension(ARABindPluginExtensionData& data)
{
    // Hosts may bind from any thread, and the dispatcher takes no lock for it. Neither plug-in
    // lock is taken either: the UI thread holds both for long (a state load, a reconfiguration),
    // and the extension is the binding's alone, with a lock of its own held only to swap it.
    bool expected = false;
    const bool marked = m_configuring.compare_exchange_strong(expected, true);
    struct Restore {
        std::atomic<bool>& flag;
        bool marked;
        // Only a mark of our own is taken back: another configuration in progress clears its own.
        ~Restore()
        {
            if (marked)
                flag.store(false);
        }
    } restore{m_configuring, marked};

    std::shared_ptr<PluginAraExtension> extension =
        GetDefinition().CreateAraExtension(data.documentControllerRef, data.knownRoles, data.assignedRoles);
    if (!extension)
        return CoreRetval::PresetLoadFailed;
    data.extensionInstance = extension->GetInstance();
    {
        const std::lock_guard lock(m_araExtensionLock);
        m_araExtension.swap(extension);
    }
    // The previous extension goes here, outside the lock.
    return CoreRetval::Success;
}

CoreRetval Plugin::developerControl(DeveloperControlData& data)
{
    DSP::DSPSet* set = GetDSPSet();
    switch (static_cast<DeveloperOperation>(data.operation)) {
    case DeveloperOperation::ElementCount:
        data.elementCount = set ? static_cast<std::uint32_t>(set->GetElementMap().size()) : 0;
        return CoreRetval::Success;
    case DeveloperOperation::ElementAt: {
        const std::size_t count = set ? set->GetElementMap().size() : 0;
        // A count that no longer matches means the caller's list of elements is stale.
        if (data.elementCount != count || data.elementIndex >= count)
            return CoreRetval::Unsupported;
        const auto entry = std::next(set->GetElementMap().begin(), data.elementIndex);
        ::PluginCore::WriteRecordText(data.elementName, sizeof data.elementName, entry->first);
        data.elementReference = reinterpret_cast<std::uint64_t>(entry->second.get());
        return CoreRetval::Success;
    }
    case DeveloperOperation::TransformHook:
        m_developerPointer = data.pointer2;
        m_developerValue = data.value2;
        m_developerFlag = data.flag2 != 0;
        return CoreRetval::Success;
    case DeveloperOperation::CanvasTriggerMode:
        UI::CanvasDiagnostics::SetTriggerMode(data.value3);
        return CoreRetval::Success;
    case DeveloperOperation::CanvasDiagnosticsFlag:
        UI::CanvasDiagnostics::SetEnabled(data.flag4 != 0);
        return CoreRetval::Success;
    case DeveloperOperation::CanvasDiagnosticsCallback:
        UI::CanvasDiagnostics::SetCallback(data.value5a, data.value5b);
        return CoreRetval::Success;
    }
    return CoreRetval::Unsupported;
}

std::uint32_t Plugin::transformQuery(std::uint32_t)
{
    return m_transform ? static_cast<std::uint32_t>(m_transform->TransformHook26()) : 0;
}

void Plugin::transformSetValue(float value)
{
    if (m_transform)
        m_transform->TransformHook27(value);
}

void Plugin::transformNotify()
{
    if (m_transform)
        m_transform->TransformHook28();
}

bool Plugin::transformExchange(TransformExchangeData& data)
{
    return m_transform && m_transform->TransformHook29(&data);
}
