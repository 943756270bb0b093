/*
 * Connects a plug-in instance to the module that hosts it. Each request to the host fills a small
 * record on the stack and passes it through CallHost to one stored hook, which runs beforeHostCall
 * and afterHostCall around the module's callback. Replies come back in the same record, and most
 * queries accept them only when the hook returns 0. The code also hands out the UI and processing
 * locks as movable guards, parses the language override and passes debug bytes to a replaceable
 * sink. An instance is registered at the end of construction and unregistered first in
 * destruction.
 */
#include "PluginCore/Plugin/PluginCore.h"

#include "PluginCore/Plugin/InstanceRegistry.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginFactory.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace XqPluginCore {

namespace {

// A fixed text field of a record as text: up to the first NUL, never past the field.
String FieldText(const char* field, std::size_t width)
{
    // The search stops at the field's width, so a full field without a NUL gives all its
    // characters: "ab" and a NUL in an 8-byte field gives length 2, eight letters give 8.
    const void* end = std::memchr(field, 0, width);
    const std::size_t length = end ? static_cast<const char*>(end) - field : width;
    return String(std::string(field, length));
}

bool EqualsIgnoringAsciiCase(const String& a, const char* b)
{
    return a.ToLower() == String(b).ToLower();
}

} // namespace

// Works on its own copy of staticInfo, so the terminators written below do not touch the caller's
// record. A null definition falls back to the factory's, and a null hookCallback leaves m_hookCall
// empty.
PluginCore::PluginCore(PluginHookCallbackFn hookCallback, PluginHookInstance* hookInstance,
                       const String& corePath, const CoreStaticInfoParams& staticInfo,
                       const PluginDefinition* definition)
    : m_staticInfo(staticInfo),
      m_definition(definition ? definition : &PluginFactory::DefinitionInstance()),
      m_processingLock("Processing Context Lock"),
      m_uiLock(std::make_shared<Util::PausableRecursiveMutex>()),
      m_hookInstance(hookInstance),
      m_corePath(corePath),
      m_pluginFormat(staticInfo.pluginFormat)
{
    // The module's texts are fixed fields; never read past them.
    m_staticInfo.coreConfiguration[sizeof m_staticInfo.coreConfiguration - 1] = '\0';
    m_staticInfo.moduleShortName[sizeof m_staticInfo.moduleShortName - 1] = '\0';
    if (hookCallback) {
        // The wrapper captures this, so the instance must stay at its address while the hook can
        // be called. The callback's result is held until afterHostCall has run.
        m_hookCall = [this, hookCallback](std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                          PluginHookInstance* instance, void* data) {
            beforeHostCall(version, selector, thread);
            const std::int32_t result = hookCallback(version, selector, thread, instance, data);
            afterHostCall();
            return result;
        };
    }
    m_language = ParseLanguageOverride(
        FieldText(m_staticInfo.coreConfiguration, sizeof m_staticInfo.coreConfiguration));
    // The core entry answers only for listed instances; CreateInstance refuses one that is not.
    (void)InstanceRegistry::Register(this);
}

PluginCore::~PluginCore()
{
    // The destructor body runs before the members are destroyed, so the instance leaves the
    // registry while its locks and hook still exist.
    InstanceRegistry::Unregister(this);
}

// Reports "not the same" for whatever bytes it is given, while the call itself returns true.
bool PluginCore::compareState(std::uint32_t, const std::uint8_t*, float, bool& same)
{
    same = false;
    return true;
}

void PluginCore::beforeHostCall(std::uint32_t, std::uint32_t, std::uint32_t) {}
void PluginCore::afterHostCall() {}
void PluginCore::debugTransportReceive(std::span<const std::uint8_t>) {}
void PluginCore::preProcessBuses(std::uint32_t, float** const*) {}
void PluginCore::postProcessBuses(std::uint32_t, float** const*) {}
void PluginCore::onHostEvents(std::uint32_t, const std::uint32_t*, const std::uint32_t*) {}
bool PluginCore::loadLegacyChunk(std::uint32_t, const std::uint8_t*)
{
    return false;
}

// The source is emptied, so only one guard unlocks a mutex.
PluginCore::ThreadLock::ThreadLock(ThreadLock&& other) noexcept
    : m_ui(std::exchange(other.m_ui, nullptr)), m_processing(std::exchange(other.m_processing, nullptr))
{
}

PluginCore::ThreadLock& PluginCore::ThreadLock::operator=(ThreadLock&& other) noexcept
{
    // Without this test, self-assignment would release the lock the guard should keep.
    if (this != &other) {
        Release();
        m_ui = std::exchange(other.m_ui, nullptr);
        m_processing = std::exchange(other.m_processing, nullptr);
    }
    return *this;
}

// Each pointer is cleared before its unlock, so a second Release does nothing.
void PluginCore::ThreadLock::Release()
{
    if (m_ui)
        std::exchange(m_ui, nullptr)->unlock();
    if (m_processing)
        std::exchange(m_processing, nullptr)->unlock();
}

// Only kUIThread selects the UI lock; any other value gets the processing lock.
PluginCore::ThreadLock PluginCore::LockForThread(std::uint32_t thread)
{
    if (thread != kUIThread)
        return LockProcessing();
    ThreadLock lock;
    m_uiLock->lock();
    // Stored only after lock() has returned, so a guard never unlocks a mutex it did not get. The
    // pointer is not owning: the mutex must outlive the guard.
    lock.m_ui = m_uiLock.get();
    return lock;
}

PluginCore::ThreadLock PluginCore::LockProcessing()
{
    ThreadLock lock;
    m_processingLock.lock();
    lock.m_processing = &m_processingLock;
    return lock;
}

// The position in the table becomes the enum value, so its order must match InterfaceLanguage:
// "DE" matches index 2. The whole code must match, so "en-US" gives no value.
std::optional<InterfaceLanguage> PluginCore::ParseLanguageCode(const String& code)
{
    static constexpr const char* codes[] = {"en", "ja", "de", "fr", "it", "es", "ko", "zh"};
    for (std::size_t i = 0; i < std::size(codes); ++i)
        if (EqualsIgnoringAsciiCase(code, codes[i]))
            return static_cast<InterfaceLanguage>(i);
    return std::nullopt;
}

// The first "lang:" item decides, even when its code is unknown: "x|LANG:fr" gives index 3, but
// "lang:xx|lang:de" gives no value.
std::optional<InterfaceLanguage> PluginCore::ParseLanguageOverride(const String& configuration)
{
    for (const String& item : configuration.Split('|')) {
        if (item.size() < 5 || !EqualsIgnoringAsciiCase(item.Left(5), "lang:"))
            continue;
        return ParseLanguageCode(String(std::string(item.c_str() + 5, item.size() - 5)));
    }
    return std::nullopt;
}

// An empty sink leaves next null, which removes the current one. Bytes sent between the two locked
// steps find no sink and are dropped.
void PluginCore::SetDebugTransportSink(DebugTransportSink sink)
{
    std::shared_ptr<const DebugTransportSink> next;
    if (sink)
        next = std::make_shared<const DebugTransportSink>(std::move(sink));
    std::shared_ptr<const DebugTransportSink> previous;
    {
        std::lock_guard guard(m_sinkLock);
        // Only the pointer moves under the lock; the reset below comes after it, so a sink's
        // destructor can use this object's sink functions without deadlock.
        previous = std::exchange(m_debugTransportSink, nullptr);
    }
    // The old sink goes before the new one is stored.
    previous.reset();
    std::lock_guard guard(m_sinkLock);
    m_debugTransportSink = std::move(next);
}

bool PluginCore::HasDebugTransportSink() const
{
    std::lock_guard guard(m_sinkLock);
    return m_debugTransportSink != nullptr;
}

void PluginCore::SendDebugTransport(std::span<const std::uint8_t> bytes)
{
    std::shared_ptr<const DebugTransportSink> sink;
    {
        std::lock_guard guard(m_sinkLock);
        // The copied pointer keeps the sink alive through the call, even if another one is
        // installed meanwhile.
        sink = m_debugTransportSink;
    }
    // Called without the lock: the module may replace the sink from inside its receive function.
    if (sink)
        (*sink)(bytes);
}

// Returns the hook's code unchanged. Callers pass records on their own stack, so data is valid
// only until the call returns.
std::int32_t PluginCore::CallHost(HookCallbackSelector selector, std::uint32_t thread, void* data)
{
    // An empty function object throws std::bad_function_call: a core built without a module.
    return m_hookCall(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(selector), thread, m_hookInstance,
                      data);
}

void PluginCore::SendParameterGesture(std::uint32_t kind, std::uint32_t index, float value)
{
    ParameterGestureData data{kind, index, value};
    CallHost(HookCallbackSelector::ParameterGesture, kUIThread, &data);
}

std::int32_t PluginCore::NotifyUICodeTokenA()
{
    return CallHost(HookCallbackSelector::UICodeTokenA, kUIThread, nullptr);
}

std::int32_t PluginCore::NotifyUICodeTokenB()
{
    return CallHost(HookCallbackSelector::UICodeTokenB, kUIThread, nullptr);
}

bool PluginCore::HostCanResizeEditor()
{
    // Starts zeroed, so a host that leaves the record untouched counts as "no".
    CanResizeEditorData data{};
    CallHost(HookCallbackSelector::CanResizeEditor, kUIThread, &data);
    return data.canResize != 0;
}

void PluginCore::RequestEditorResize(int width, int height)
{
    const PluginDefinition& definition = GetDefinition();
    FitToAspectRatio(definition, width, height);
    // The minimum is applied last and wins over a smaller maximum: 500 with maximum 300 and
    // minimum 400 becomes 300, then 400. A missing limit is skipped.
    auto clampMaxThenMin = [](int value, std::optional<std::int32_t> minimum, std::optional<std::int32_t> maximum) {
        if (maximum)
            value = std::min(value, *maximum);
        if (minimum)
            value = std::max(value, *minimum);
        return value;
    };
    ResizeEditorData data{clampMaxThenMin(width, definition.GetMinimumWidth(), definition.GetMaximumWidth()),
                          clampMaxThenMin(height, definition.GetMinimumHeight(), definition.GetMaximumHeight())};
    CallHost(HookCallbackSelector::ResizeEditor, kUIThread, &data);
}

void PluginCore::SendLatencyChanged(std::uint32_t thread, std::uint32_t samples)
{
    LatencyChangedData data{samples};
    CallHost(HookCallbackSelector::LatencyChanged, thread, &data);
}

std::int32_t PluginCore::RequestHostRefresh()
{
    return CallHost(HookCallbackSelector::HostRefresh, kUIThread, nullptr);
}

std::int32_t PluginCore::QueryHostFlag(std::uint32_t thread)
{
    std::uint32_t answer = 0;
    return CallHost(HookCallbackSelector::QueryHostFlag, thread, &answer);
}

// On failure the three outputs keep the caller's values.
bool PluginCore::GetProcessingSetup(bool& flag, int& first, int& second)
{
    ProcessingSetupData data{};
    if (CallHost(HookCallbackSelector::GetProcessingSetup, kProcessingThread, &data) != 0)
        return false;
    // Only exactly 1 counts as set, unlike the other flags here, which accept any non-zero value.
    flag = data.flag == 1;
    first = data.first;
    second = data.second;
    return true;
}

std::optional<float> PluginCore::GetHostFloatA()
{
    HostFloatData data{};
    if (CallHost(HookCallbackSelector::GetHostFloatA, kUIThread, &data) != 0)
        return std::nullopt;
    return data.value;
}

std::optional<float> PluginCore::GetHostFloatB()
{
    HostFloatData data{};
    if (CallHost(HookCallbackSelector::GetHostFloatB, kUIThread, &data) != 0)
        return std::nullopt;
    return data.value;
}

// One successful query refreshes the cached name, version and flag together; a failed one leaves
// them as they were.
bool PluginCore::QueryHostInfo()
{
    HostInfoData data{};
    if (CallHost(HookCallbackSelector::GetHostInfo, kUIThread, &data) != 0)
        return false;
    // The length comes from the record, so the name needs no terminating NUL.
    m_hostInfo.name = data.name ? String(std::string(data.name, data.nameLength)) : String();
    // Zero means no version was given, so an earlier one is kept.
    if (data.value != 0.0f)
        m_hostInfo.version = data.value;
    m_hostInfo.flag = data.flag != 0;
    return true;
}

String PluginCore::GetHostName()
{
    // An empty name is not remembered as an answer: the host is asked again on each call until it
    // gives one.
    if (m_hostInfo.name.IsEmpty())
        QueryHostInfo();
    return m_hostInfo.name;
}

std::optional<float> PluginCore::GetHostVersion()
{
    if (!m_hostInfo.version)
        QueryHostInfo();
    return m_hostInfo.version;
}

std::optional<bool> PluginCore::GetHostFlag()
{
    if (!m_hostInfo.flag)
        QueryHostInfo();
    return m_hostInfo.flag;
}

// No value means the call failed or no name is present; a present name with null text gives an
// empty string instead.
std::optional<String> PluginCore::GetHostTrackName()
{
    TrackNameData data{};
    if (CallHost(HookCallbackSelector::GetTrackName, kUIThread, &data) != 0 || data.present == 0)
        return std::nullopt;
    return data.text ? String(std::string(data.text, data.length)) : String();
}

std::optional<std::uint64_t> PluginCore::GetHostOptionalValue()
{
    HostOptionalValueData data{};
    if (CallHost(HookCallbackSelector::GetHostOptionalValue, kUIThread, &data) != 0)
        return std::nullopt;
    // The separate present flag lets a value of 0 count as a real answer.
    if (data.present == 0)
        return std::nullopt;
    return data.value;
}

// A longer offer is cut to the record's field and a shorter one leaves the rest zero. True needs
// both a successful call and the host's answer flag.
bool PluginCore::SendMouseOffer(std::span<const std::uint8_t> offer)
{
    HostMouseOfferData data{};
    // Indices, their count and the modifier words: all 156 bytes before the answer flag.
    std::memcpy(data.offer, offer.data(), std::min<std::size_t>(offer.size(), sizeof data.offer));
    return CallHost(HookCallbackSelector::OfferMouseEvent, kUIThread, &data) == 0 && data.answered != 0;
}

bool PluginCore::QueryTransport(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint64_t value,
                                bool& answered, std::int32_t& answer)
{
    TransportQueryData data{};
    data.a = a;
    data.b = b;
    data.c = c;
    data.value = value;
    if (CallHost(HookCallbackSelector::QueryTransport, kProcessingThread, &data) != 0)
        return false;
    // A successful call may still carry no answer, so callers should read answer only when
    // answered is true.
    answered = data.answered != 0;
    answer = data.answer;
    return true;
}

// The payload is passed by pointer, not copied, so it must stay valid for the whole call.
std::int32_t PluginCore::SendVendorSpecific(std::uint32_t code, std::uint32_t size, const void* data)
{
    VendorSpecificToHostData record{code, size, data};
    return CallHost(HookCallbackSelector::VendorSpecificToHost, kUIThread, &record);
}

} // namespace XqPluginCore
