// The audio component's side that is not audio: parameters, state, the link with the edit
// controller, host identification, the core's requests and the metadata and ARA entry points.
#include "hook/ModuleState.h"
#include "hook/VST3BusLayouts.h"
#include "hook/VST3EditController.h"
#include "hook/VST3Message.h"
#include "hook/VST3Plugin.h"
#include "hook/VST3Vst2StateReader.h"

#include "hook/detail/VST3ControllerEvents.h"
#include "hook/detail/VST3PeerLink.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace Hook {

namespace Layouts = VST3BusLayouts;

namespace {

// Offsets handed to DescriptionU32 with the core's description. A non-zero word at the first
// switches on the table's logMapping argument; a word of 0 or 2 at the second makes query answer 0
// to everything.
constexpr std::uint32_t kLogMappingOffset = 1296;
constexpr std::uint32_t kQmsModeOffset = 1300;
// More parameters than any product has; a larger count from the core is cut here.
constexpr std::uint32_t kMaxCoreParameters = 8192;

// Holds an atomic flag true for the length of a scope. The destructor clears it on early returns
// and exceptions too. It stores false rather than the previous value, so two guards on the same
// flag must not be nested.
struct Flag {
    std::atomic<bool>& flag;
    explicit Flag(std::atomic<bool>& f) : flag(f) { flag.store(true, std::memory_order_relaxed); }
    ~Flag() { flag.store(false, std::memory_order_relaxed); }
};

} // namespace

// Builds the table that the parameter methods below look ids up in. WantsMidi is read here, so
// m_instrument and m_midiInput must have their final values before the call.
void VST3Plugin::BuildParameterTable()
{
    // The limit applies before anything is allocated: a core that reports 10000 parameters gets a
    // table built from the first 8192.
    const std::uint32_t count = std::min(PluginHook::GetParameterCount(), kMaxCoreParameters);
    std::vector<PluginParamInfo> records(count);
    // An empty vector may return a null data pointer, which memset must not be given even for a
    // length of zero.
    if (count != 0) {
        std::memset(records.data(), 0, records.size() * sizeof(PluginParamInfo));
        GetParameterInfos(count, records.data());
    }
    const bool logMapping = Layouts::DescriptionU32(GetDescription(), kLogMappingOffset) != 0;
    m_parameters = VST3ParameterTable(records, logMapping, WantsMidi());
}

Vst3::tresult VST3Plugin::GetParameterInfo(Vst3::int32 index, Vst3::ParameterInfo& info) const
{
    // Tested before the cast, which would turn -1 into 4294967295.
    if (index < 0)
        return Vst3::kInvalidArgument;
    return m_parameters.FillInfo(static_cast<std::uint32_t>(index), info) ? Vst3::kResultOk : Vst3::kResultFalse;
}

Vst3::tresult VST3Plugin::GetParameterText(Vst3::ParamID index, Vst3::ParamValue normalized, Vst3::String128 text) const
{
    // The table does the formatting. When it has no text for the id and value, or the host passes
    // no buffer, the result is kResultFalse and nothing is written.
    const std::optional<String> value = m_parameters.Text(index, normalized);
    if (!value || !text)
        return Vst3::kResultFalse;
    VST3ParameterTable::ToString128(*value, text);
    return Vst3::kResultOk;
}

// An id outside the table reads as 1.0. A MIDI-controller id reads as 0.0 without asking the core,
// since its changes are queued as events and not set as core parameters. Other ids are read from
// the core as plain values and normalized by the table.
Vst3::ParamValue VST3Plugin::GetParameterNormalized(Vst3::ParamID index)
{
    if (index >= m_parameters.Size())
        return 1.0;
    if (m_parameters.IsMidiController(index))
        return 0.0;
    const float plain = GetParameterValue(ThreadArgument(), index);
    return m_parameters.PlainToNormalized(index, plain);
}

Vst3::ParamValue VST3Plugin::NormalizedToPlain(Vst3::ParamID index, Vst3::ParamValue value) const
{
    return m_parameters.NormalizedToPlain(index, value);
}

Vst3::ParamValue VST3Plugin::PlainToNormalized(Vst3::ParamID index, Vst3::ParamValue value) const
{
    return m_parameters.PlainToNormalized(index, value);
}

bool VST3Plugin::SetParameterFromHost(Vst3::ParamID id, Vst3::ParamValue normalized)
{
    // NaN and infinities are stopped here, before they can reach the conversions or the core.
    if (!std::isfinite(normalized) || id >= m_parameters.Size())
        return false;
    // Ids from CoreCount upwards are MIDI controllers, and the packing takes their position after
    // the core's parameters: with 100 core parameters, id 130 is passed as 30. The subtraction
    // cannot wrap because id is at least CoreCount here.
    if (WantsMidi() && id >= m_parameters.CoreCount()) {
        const std::optional<std::uint32_t> word = Layouts::PackControllerChange(id - m_parameters.CoreCount(), normalized);
        if (!word)
            return false;
        // Only queued at this point; the result is that of Push, so true does not mean the core
        // has seen the event yet.
        return m_controllerEvents->Push({*word, 0});
    }
    const float plain = static_cast<float>(m_parameters.NormalizedToPlain(id, normalized));
    return SetParameterValue(ThreadArgument(), id, plain) == CoreRetval::Success;
}

Vst3::tresult VST3Plugin::getState(Vst3::IBStream* stream)
{
    try {
        if (!stream)
            return Vst3::kInvalidArgument;
        std::vector<std::uint8_t> blob;
        if (!getPluginState(blob))
            return Vst3::kResultFalse;
        // The stream's write takes a signed 32-bit length, so a larger blob is refused before the
        // narrowing cast below.
        if (blob.size() > static_cast<std::size_t>(INT32_MAX))
            return Vst3::kResultFalse;
        Vst3::int32 written = 0;
        const auto size = static_cast<Vst3::int32>(blob.size());
        // The blob goes out in a single call, and a short write counts as failure even when the
        // stream reports success, because a cut-off state could not be restored.
        if (stream->write(blob.data(), size, &written) != Vst3::kResultOk || written != size)
            return Vst3::kResultFalse;
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

// Takes everything from the stream's current position to its end, unwraps a VST 2 container if
// there is one, and gives the payload to the core. setState calls it with the hook mutex held and
// m_stateLoading set.
Vst3::tresult VST3Plugin::ReadState(Vst3::IBStream* stream)
{
    Vst3::int64 position = 0, end = 0;
    // The length is found by seeking to the end and back, so the position must be restored before
    // reading. With position 16 and end 1040, 1024 bytes are read.
    if (stream->tell(&position) != Vst3::kResultOk || stream->seek(0, Vst3::IBStream::kIBSeekEnd, &end) != Vst3::kResultOk ||
        stream->seek(position, Vst3::IBStream::kIBSeekSet, nullptr) != Vst3::kResultOk)
        return Vst3::kResultFalse;
    const Vst3::int64 rest = end - position;
    // Nothing left to read is a success and leaves the current state as it is.
    if (rest <= 0)
        return Vst3::kResultOk;
    if (rest > kMaxStateBytes)
        return Vst3::kResultFalse;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rest));
    std::size_t got = 0;
    while (got < bytes.size()) {
        Vst3::int32 read = 0;
        // The cast cannot overflow, because kMaxStateBytes is 268435456, below the 32-bit signed
        // limit.
        const auto want = static_cast<Vst3::int32>(bytes.size() - got);
        // Streams may deliver less than asked, so the loop continues until the buffer is full. A
        // successful read of zero bytes has to fail or the loop would never end, and a count above
        // the request would push got past the buffer.
        if (stream->read(bytes.data() + got, want, &read) != Vst3::kResultOk || read <= 0 || read > want)
            return Vst3::kResultFalse;
        got += static_cast<std::size_t>(read);
    }

    std::span<const std::uint8_t> payload(bytes);
    // Data that does not parse as a VST 2 state goes to the core unchanged. Data that does parse
    // but holds no usable payload is an error; the container itself is not passed on.
    if (const std::optional<VST3Vst2StateReader::State> vst2 = VST3Vst2StateReader::Parse(payload)) {
        const std::optional<VST3Vst2StateReader::Bytes> found = VST3Vst2StateReader::FindPayload(*vst2);
        if (!found)
            return Vst3::kResultFalse;
        payload = *found;
    }
    return setPluginState(payload.data(), payload.size()) ? Vst3::kResultOk : Vst3::kResultFalse;
}

Vst3::tresult VST3Plugin::setState(Vst3::IBStream* stream)
{
    try {
        if (!stream)
            return Vst3::kInvalidArgument;
        std::lock_guard lock(GetHookMutex());
        // Declared after the lock, so it is destroyed first and the flag is cleared while the
        // mutex is still held. While it is set, OnParameterGesture forwards nothing to the host.
        Flag loading(m_stateLoading);
        return ReadState(stream);
    } catch (...) {
        return Vst3::kInternalError;
    }
}

void VST3Plugin::SendPluginPointer()
{
    // With several base classes, the address of the VST3RegisteredObject part can differ from
    // this. The cast fixes which base the number stands for, and the receiver must turn it back
    // into that same type.
    const auto address = reinterpret_cast<std::uintptr_t>(static_cast<VST3RegisteredObject*>(this));
    SendAddressMessage(m_hostContext.get(), m_peer.get(), Detail::kPluginPointerMessage, address);
}

void VST3Plugin::ReleaseControllerLink()
{
    Detail::Unlink(GetHookMutex(), m_controller);
}

// Returns null when no controller is linked. Otherwise the caller owns a reference and must give
// it back with ReleaseReference, as LinkedComponentHandler and ResizeEditor do.
VST3EditController* VST3Plugin::AcquireController()
{
    return Detail::AcquireLinked(GetHookMutex(), m_controller);
}

Vst3::IPtr<Vst3::IComponentHandler> VST3Plugin::LinkedComponentHandler()
{
    VST3EditController* controller = AcquireController();
    if (!controller)
        return {};
    // The smart pointer keeps its own reference to the handler, so the controller can be released
    // before the handler is used.
    Vst3::IPtr<Vst3::IComponentHandler> handler = controller->ComponentHandler();
    controller->ReleaseReference();
    return handler;
}

Vst3::tresult VST3Plugin::connect(Vst3::IConnectionPoint* other)
{
    try {
        if (!other)
            return Vst3::kInvalidArgument;
        const Vst3::tresult result = Detail::KeepPeer(m_peer, other);
        // Must follow KeepPeer, since the message is sent through m_peer.
        SendPluginPointer();
        return result;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::notify(Vst3::IMessage* message)
{
    try {
        if (!message)
            return Vst3::kInvalidArgument;
        // Only a live controller that this module made is linked.
        VST3RegisteredObject* found = Detail::AcquireAnnouncedObject(message, Detail::kControllerPointerMessage,
                                                                     VST3RegisteredObject::Kind::Controller);
        // A message that yields no controller is still answered with kResultOk and leaves the link
        // alone.
        if (!found)
            return Vst3::kResultOk;
        // The cast relies on Kind::Controller having been requested above. The component's own
        // pointer is sent back only when Relink returns true.
        if (Detail::Relink(GetHookMutex(), m_controller, static_cast<VST3EditController*>(found)))
            SendPluginPointer();
        return Vst3::kResultOk;
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3::tresult VST3Plugin::disconnect(Vst3::IConnectionPoint* other)
{
    try {
        ReleaseControllerLink();
        return Detail::ForgetPeer(m_peer, other);
    } catch (...) {
        return Vst3::kInternalError;
    }
}

Vst3HostKind VST3Plugin::DetectHostName(const std::u16string& name)
{
    std::string narrow;
    narrow.reserve(name.size());
    // Only the low byte of each UTF-16 unit is kept, which is enough for the ASCII tokens below;
    // U+0141, for example, becomes "a".
    for (char16_t unit : name)
        narrow.push_back(XqCore::Private::String::ToLowerChar(static_cast<char>(unit & 0xFF)));
    struct Token {
        const char* text;
        Vst3HostKind kind;
    };
    // Tokens must be lower case, since the name has been lowered. They match anywhere in the name
    // and the first hit in this order wins. "wavelab 8" matches none of them and gives kHostOther.
    static const Token kTokens[] = {{"nuendo", kHostNuendo},
                                    {"fruity wrapper", kHostFLStudioWrapper},
                                    {"wavelab 7", kHostWaveLab7},
                                    {"audition", kHostAudition},
                                    {"reaper", kHostReaper}};
    for (const Token& token : kTokens)
        if (narrow.size() >= std::strlen(token.text) && narrow.find(token.text) != std::string::npos)
            return token.kind;
    return kHostOther;
}

Vst3HostKind VST3Plugin::DetectHost(Vst3::IHostApplication* host)
{
    if (!host)
        return kHostOther;
    Vst3::String128 name{};
    if (host->getName(name) != Vst3::kResultOk)
        return kHostOther;
    // A host may fill all 128 units without a terminator, and the string constructor below reads
    // up to the first zero.
    name[127] = 0;
    return DetectHostName(std::u16string(name));
}

std::int32_t VST3Plugin::VendorSpecificToHost(std::uint32_t, std::uint32_t code, std::uint32_t, const void*)
{
    return code == 0x70400003u || code == 0x70400004u ? 7 : 5;
}

void VST3Plugin::GetHostInfo(HostInfoData& data)
{
    // The base class fills the structure first; the name is replaced only when the host has given
    // one.
    PluginHook::GetHostInfo(data);
    {
        std::lock_guard lock(GetHookMutex());
        if (!m_hostAppName.empty()) {
            data.nameLength = m_hostAppName.size();
            // This borrows the string's buffer, so the pointer is good only until m_hostAppName
            // changes.
            data.name = m_hostAppName.c_str();
        }
    }
    data.flag = m_hostInterface.load(std::memory_order_relaxed) ? 1 : 0;
}

// Forwards a core gesture to the host: kind 0 begins an edit, 1 carries a value, 2 ends the edit.
// Other kinds, unknown indexes and MIDI-controller ids are ignored. The InGesture mark in the
// table links the separate calls.
void VST3Plugin::OnParameterGesture(std::uint32_t kind, std::uint32_t index, float value)
{
    try {
        Vst3::IPtr<Vst3::IComponentHandler> handler = LinkedComponentHandler();
        if (!handler)
            return;
        std::lock_guard lock(GetHookMutex());
        if (!IsValid() || !m_parameters.Find(index) || m_parameters.IsMidiController(index))
            return;
        const bool loading = m_stateLoading.load(std::memory_order_relaxed);
        switch (kind) {
        case 0:
            if (!loading) {
                handler->beginEdit(index);
                m_parameters.SetInGesture(index, true);
            }
            break;
        case 1: {
            if (!std::isfinite(value) || loading)
                break;
            // The core reports plain values, while performEdit expects normalized ones.
            const double n = m_parameters.PlainToNormalized(index, value);
            if (m_parameters.InGesture(index)) {
                handler->performEdit(index, n);
            } else {
                // A value that arrives outside a gesture gets its own begin and end, because VST 3
                // expects performEdit to lie between the two.
                handler->beginEdit(index);
                handler->performEdit(index, n);
                handler->endEdit(index);
            }
            break;
        }
        case 2:
            if (!loading) {
                m_parameters.SetInGesture(index, false);
                handler->endEdit(index);
            }
            break;
        default:
            break;
        }
    } catch (...) {
    }
}

// Calls from other threads are dropped entirely, including the new value. The latency is stored
// before restartComponent because a host may ask for it again from inside that call.
void VST3Plugin::OnLatencyChanged(std::uint32_t thread, std::uint32_t samples)
{
    if (thread != kUIThread)
        return;
    m_latency.store(samples, std::memory_order_relaxed);
    try {
        if (Vst3::IPtr<Vst3::IComponentHandler> handler = LinkedComponentHandler())
            handler->restartComponent(Vst3::kLatencyChanged);
    } catch (...) {
    }
}

bool VST3Plugin::CanResizeEditor(CanResizeEditorData& data)
{
    data.canResize = 1;
    return true;
}

bool VST3Plugin::ResizeEditor(const ResizeEditorData& data)
{
    try {
        VST3EditController* controller = AcquireController();
        if (!controller)
            return false;
        // Holds the view while the raw pointer below is in use, so it must stay in scope until the
        // resize is done.
        Vst3::IPtr<Vst3::IPlugView> keep;
        VST3AttachedView* view = controller->SingleAttachedView(keep);
        bool done = false;
        if (view) {
            const Vst3::ViewRect current = view->CurrentRect();
            const float scale = view->ContentScale();
            Vst3::ViewRect rect = current;
            // The core's size is multiplied by the view's content scale and truncated, with the
            // top left corner kept: 800 by 600 at scale 1.5 asks for 1200 by 900, and a width of
            // 333 at 1.25 gives 416.
            rect.right = current.left + static_cast<Vst3::int32>(static_cast<float>(data.width) * scale);
            rect.bottom = current.top + static_cast<Vst3::int32>(static_cast<float>(data.height) * scale);
            // The core asks again for the size the host has just set; hosts that apply a request
            // at once would answer with the same size again, for ever.
            done = (rect.getWidth() == current.getWidth() && rect.getHeight() == current.getHeight()) ||
                   view->RequestResize(rect);
        }
        // Gives back the reference from AcquireController, after the last call on the view.
        controller->ReleaseReference();
        return view != nullptr && done;
    } catch (...) {
        return false;
    }
}

bool VST3Plugin::QueryTransport(std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t, std::int32_t*)
{
    // The answer is left unwritten, so a caller must not read it after false.
    return false;
}

void VST3Plugin::GetProcessingSetup(bool& flag, std::int32_t& first, std::int32_t& second)
{
    flag = true;
    first = 0;
    second = 2;
}

Vst3::int32 VST3Plugin::query(Vst3::uint32 opcode, Vst3::uint32 size, void* data)
{
    // The upper 16 bits choose the category and the lower 16 the item: 0x4F71000C is category
    // 0x4F710000, item 12.
    const Vst3::uint32 category = opcode & 0xFFFF0000u;
    const Vst3::uint32 sub = opcode & 0xFFFFu;
    if (category != 0x4F710000u && category != 0x4F510000u && category != 0x6F710000u)
        return 0;
    const std::uint32_t mode = Layouts::DescriptionU32(GetDescription(), kQmsModeOffset);
    if (mode == 0 || mode == 2)
        return 0;
    if (category == 0x4F710000u) { // "Oq"
        if (!data)
            return 0;
        // Items 12 and 13 need 4 bytes of room and item 32 needs 8; a smaller buffer gives 0 and
        // stays untouched. The values are copied with memcpy because the caller's pointer need not
        // be aligned.
        if (sub == 12 || sub == 13) {
            if (size < 4)
                return 0;
            const std::uint32_t zero = 0;
            std::memcpy(data, &zero, 4);
            return 1;
        }
        if (sub == 32) {
            if (size < 8)
                return 0;
            const std::uint64_t one = 1;
            std::memcpy(data, &one, 8);
            return 1;
        }
        return 0;
    }
    if (category == 0x4F510000u) { // "OQ"
        if (sub != 12 && sub != 13 && sub != 32)
            return 0;
        // A known item is answered with 1 even without a buffer; the details are written only if
        // all 9 bytes fit. The first 8 hold the size the "Oq" category requires for that item, 8
        // for item 32 and 4 for the others. The last byte is 1 only for item 32, the one item "oq"
        // accepts.
        if (data && size >= 9) {
            const std::uint64_t value = sub == 32 ? 8 : 4;
            const std::uint8_t flag = sub == 32 ? 1 : 0;
            std::memcpy(data, &value, 8);
            std::memcpy(static_cast<std::uint8_t*>(data) + 8, &flag, 1);
        }
        return 1;
    }
    // The size must be exactly 8 here, and the data is neither read nor changed.
    return sub == 32 && data && size == 8 ? 1 : 0; // "oq"
}

const ARA::ARAFactory* VST3Plugin::getFactory()
{
    try {
        return m_araEnabled ? static_cast<const ARA::ARAFactory*>(GetAraFactoryInfo()) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const ARA::ARAPlugInExtensionInstance* VST3Plugin::bindToDocumentController(ARA::ARADocumentControllerRef)
{
    // Binding without roles always yields no instance; only the variant with roles can bind.
    return nullptr;
}

const ARA::ARAPlugInExtensionInstance* VST3Plugin::bindToDocumentControllerWithRoles(
    ARA::ARADocumentControllerRef documentControllerRef, ARA::ARAPlugInInstanceRoleFlags knownRoles,
    ARA::ARAPlugInInstanceRoleFlags assignedRoles)
{
    try {
        // One successful binding per component: later calls get null.
        if (!m_araEnabled || m_araBound)
            return nullptr;
        ARABindPluginExtensionData data{};
        data.documentControllerRef = documentControllerRef;
        data.knownRoles = static_cast<std::uint32_t>(knownRoles);
        data.assignedRoles = static_cast<std::uint32_t>(assignedRoles);
        if (AraBindPluginExtension(data) != CoreRetval::Success)
            return nullptr;
        // Set only after the core has accepted, so a failed attempt can be repeated.
        m_araBound = true;
        return static_cast<const ARA::ARAPlugInExtensionInstance*>(data.extensionInstance);
    } catch (...) {
        return nullptr;
    }
}

} // namespace Hook
