// The links of PlumblineContextBase to other modules: the list of connectable modules, the user's
// selection, the three link modes and what the editor's views read of the current link.
#include "PluginCore/Context/PlumblineContextBase.h"

#include "PluginCore/ProductConstants.h"
#include "controller/FloatParam.h"
#include "dsp/chain/DSPSet.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace Context {

namespace {

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read it, also when the core was loaded after that handler was set.
const String& kBuiltIn = *new String("__builtin__");

// ASCII letters folded, then byte-wise with a shorter prefix first.
bool NameLess(const ConnectionSelection& a, const ConnectionSelection& b)
{
    // The views point into the names of the entries being compared, so nothing is copied during
    // the sort.
    const std::string_view x = a.name.View();
    const std::string_view y = b.name.View();
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The cast to unsigned char puts bytes from 0x80 up after ASCII whether or not plain char
        // is signed. Digits compare one at a time, so "EQ 10" sorts before "eq 2", because '1' is
        // below '2'.
        const auto cx = static_cast<unsigned char>(String::ToLowerChar(x[i]));
        const auto cy = static_cast<unsigned char>(String::ToLowerChar(y[i]));
        if (cx != cy)
            return cx < cy;
    }
    return x.size() < y.size();
}

} // namespace

String PlumblineContextBase::RemoteKeyPath(const Util::Uuid& instance, const String& key)
{
    return String("remote.%1.%2").Arg(Util::UuidToString(instance)).Arg(key);
}

// Rebuilds the list from the current publishers, then checks the selection against it again, so a
// refresh can move the selection to another entry or clear it.
void PlumblineContextBase::RefreshConnectionList()
{
    std::vector<ConnectionSelection> list;
    std::set<String> motherships;
    for (const IPCInterface::Publisher& publisher : m_ipc->GetPublishers()) {
        ConnectionSelection entry;
        entry.id = Util::UuidToString(publisher.uuid);
        entry.name = publisher.name;
        entry.kind = "spectrum";
        if (const std::optional<String> mothership = m_ipc->GetRemoteString(publisher.uuid, "veltrane2.mothershipUUID")) {
            entry.mothershipId = *mothership;
            // A module that names another instance as its mothership is an equalizer hosted there.
            // One that names itself, or nothing, stays a "spectrum" entry.
            if (!mothership->IsEmpty() && *mothership != entry.id) {
                motherships.insert(*mothership);
                entry.kind = "eq";
            }
        }
        list.push_back(std::move(entry));
    }
    // An instance that hosts an equalizer module listed separately is represented by that module.
    std::erase_if(list, [&](const ConnectionSelection& e) {
        // Needs the complete set, hence the separate pass after the loop. If A and B both give A
        // as mothership, B is listed as "eq" and A is removed. Once B is gone, nothing puts A in
        // the set and A shows up again.
        return !e.mothershipId.IsEmpty() && e.mothershipId == e.id && motherships.count(e.mothershipId);
    });
    std::sort(list.begin(), list.end(), NameLess);
    // The fixed entries go in after the sort so that they stay on top. The empty id is the one
    // ApplySelection takes as no link.
    list.insert(list.begin(), ConnectionSelection{"", "None", "", ""});
    if (m_builtInEQController)
        list.insert(list.begin() + 1, ConnectionSelection{kBuiltIn, "Built-in Equalizer", "", "eq"});
    // Has to come before ApplySelection, which searches the list held in this parameter and not
    // the local one.
    m_connectionList.SetValue(list);
    ApplySelection(m_selectedEQ.GetValue(), m_selectedMothership);
}

// Sets the selected id together with its mothership. An exact id match wins wherever it stands in
// the list, then the first entry with the same mothership, and failing both the selection is
// cleared. With an empty mothershipId there is no second step, so an id that is not listed ends as
// no selection.
void PlumblineContextBase::ApplySelection(const String& id, const String& mothershipId)
{
    // Neither of these two ids belongs to a publisher, so they are accepted without a search and
    // leave no mothership behind.
    if (id.IsEmpty() || id == kBuiltIn) {
        m_selectedMothership = String();
        m_selectedEQ.SetValue(id);
        return;
    }
    String mothership = mothershipId;
    std::optional<String> sameMothership;
    for (const ConnectionSelection& entry : m_connectionList.GetValue()) {
        if (entry.id == id) {
            if (mothership.IsEmpty())
                mothership = entry.mothershipId;
            // The mothership is stored before the id, so whatever reacts to the change of
            // m_selectedEQ already finds the matching value, which ConnectRemoteEQ reads.
            m_selectedMothership = mothership;
            m_selectedEQ.SetValue(id);
            return;
        }
        if (!sameMothership && !mothership.IsEmpty() && entry.mothershipId == mothership)
            sameMothership = entry.id;
    }
    if (sameMothership) {
        // The module was published again, under a new id, by the same host.
        m_selectedMothership = mothership;
        m_selectedEQ.SetValue(*sameMothership);
    } else {
        m_selectedMothership = String();
        m_selectedEQ.SetValue(String());
    }
}

// Mode 2 is the built-in equalizer and does not depend on the editor. Mode 1 is a remote peer and
// needs both an open editor and a connection. Anything else is mode 0, no link.
void PlumblineContextBase::UpdateLinkMode()
{
    std::int32_t mode = 0;
    if (m_selectedEQ.GetValue() == kBuiltIn)
        mode = 2;
    else if (m_editorOpen && m_eqConnection->GetConnectedPeer())
        mode = 1;
    SetLinkMode(mode);
}

// Undoes the old mode, then sets up the new one. There is no early return for an unchanged mode:
// passing 1 while in mode 1 drops the remote link and builds it afresh, which ReconnectLinks
// relies on.
void PlumblineContextBase::SetLinkMode(std::int32_t mode)
{
    if (m_linkMode == 1)
        DisconnectRemoteEQ();
    else if (m_linkMode == 2)
        m_outputGain.Link(nullptr);
    m_linkMode = mode;
    if (mode == 1) {
        ConnectRemoteSpectrum();
        ConnectRemoteEQ();
    } else if (mode == 2) {
        // Gives "dsp.Simple Gain.Gain(dB)". If the value tree has no such parameter, the mode is
        // still 2 but the output gain stays unlinked.
        const String path = fmt::format("dsp.{}.{}", "Simple Gain", "Gain(dB)");
        if (auto* gain = Controller::GetParam<Controller::FloatParam>(*m_valueTree, path)) {
            m_outputGain.Link(gain);
            m_outputGain.SetValue(gain->GetValue());
        }
    }
    // Emitted last, so that listeners receive the mode, key path and controller of the finished
    // link.
    m_connectionChanged.Emit(GetConnectionInfo());
}

// Can be called again without effect on the saved view state, since the second call finds no
// controller.
void PlumblineContextBase::DisconnectRemoteEQ()
{
    // The linked gain may be one of the values held in m_remotePaths, so the link is cut before
    // they are dropped.
    m_outputGain.Link(nullptr);
    m_remotePaths.reset();
    if (m_remoteEQController) {
        // Read before the controller is released and stored with the peer's id, so that
        // ConnectRemoteEQ gives it back only to a controller for the same peer.
        const std::optional<std::uint64_t> state = m_remoteEQController->GetViewState();
        if (state && m_eqConnection->GetConnectedPeer())
            m_lastRemoteGainState = RemoteGainState{*m_eqConnection->GetConnectedPeer(), *state};
    }
    m_remoteEQController.reset();
}

void PlumblineContextBase::ConnectRemoteSpectrum()
{
    const std::optional<Util::Uuid> target = m_eqConnection->GetConnectedPeer();
    if (!target)
        return;
    for (const PluginCore::RemoteKeyTriple& triple : PluginCore::kRemoteKeyTriples) {
        // The key sets are tried in order and the first one that resolves is used. The values are
        // read below by their position in this request: 1 is the spectrum type, 2 the output gain.
        // Reordering the keys means changing those indices too.
        std::optional<IPCInterface::Resolved> resolved = m_eqConnection->Subscribe(
            {{triple.audioKey, 9}, {triple.spectrumTypeKey, 1}, {triple.outputGainKey, 2}});
        if (!resolved)
            continue;
        m_remotePaths = RemotePaths{RemoteKeyPath(*target, triple.audioKey), std::move(resolved->values),
                                    std::move(resolved->subscriptions)};
        // Refers to the member because the vector in resolved has just been moved from.
        const std::vector<Controller::KVCAny>& values = m_remotePaths->values;
        m_remoteTrackable.reset();
        m_remoteTrackable.emplace();
        if (auto* remoteType = values[1].GetAs<Controller::EnumParam>()) {
            remoteType->GetValueChangedSignal().Connect(
                *m_remoteTrackable, [this](const unsigned int& value) { m_spectrumType.SetValue(value); });
            // The signal reports later changes only, so the peer's current type is copied once
            // here.
            m_spectrumType.SetValue(remoteType->GetValue());
        }
        if (auto* remoteGain = values[2].GetAs<Controller::FloatParam>()) {
            m_outputGain.Link(remoteGain);
            m_outputGain.SetValue(remoteGain->GetValue());
        }
        return;
    }
}

void PlumblineContextBase::ConnectRemoteEQ()
{
    const std::optional<Util::Uuid> target = m_eqConnection->GetConnectedPeer();
    if (!target)
        return;
    std::optional<String> pluginType;
    // Without a usable mothership id the plug-in type stays empty and the controller is requested
    // without it.
    const Util::Uuid mothership = Util::ParseUuid(m_selectedMothership.View());
    if (!mothership.is_nil())
        pluginType = m_ipc->GetRemoteString(mothership, "spectrogram.userVisiblePluginType");
    const ContextSubsystems& subsystems = GetContextSubsystems();
    // The hook is optional. When it is not set, mode 1 still carries the spectrum, with no remote
    // controller.
    if (subsystems.connectToRemoteEqualizer)
        m_remoteEQController = subsystems.connectToRemoteEqualizer(
            m_ipc, *target, [this] { return m_dspSet && IsProcessingAudio(); }, pluginType);
    if (!m_remoteEQController)
        return;
    if (m_lastRemoteGainState && m_lastRemoteGainState->target == *target)
        m_remoteEQController->SetViewState(m_lastRemoteGainState->value);
    else
        m_lastRemoteGainState.reset();
}

// Forces a rebuild even if the mode comes out the same.
void PlumblineContextBase::ReconnectLinks()
{
    DisconnectRemoteEQ();
    UpdateLinkMode();
}

// Built from the present link on each call. Mode 0 leaves the other fields at their defaults, and
// mode 1 has an empty key path when no key set could be subscribed.
ConnectionInfo PlumblineContextBase::GetConnectionInfo() const
{
    ConnectionInfo info;
    info.mode = m_linkMode;
    if (m_linkMode == 1) {
        info.meterKeyPath = m_remotePaths ? m_remotePaths->keyPath : String();
        info.controller = m_remoteEQController;
        info.samplingRate = GetRemoteSamplingRate();
    } else if (m_linkMode == 2) {
        info.meterKeyPath = fmt::format("meter.{}", "EQ");
        info.controller = m_builtInEQController;
        // The cast yields null for a null set as well as for another type, and m_samplingRate is
        // used in both cases.
        const auto* set = dynamic_cast<const DSP::DSPSet*>(m_dspSet);
        info.samplingRate = set ? set->GetSamplingRate() : m_samplingRate;
    }
    return info;
}

// Zero stands for an unknown rate, also when no peer is connected.
float PlumblineContextBase::GetRemoteSamplingRate() const
{
    const std::optional<Util::Uuid> target = m_eqConnection->GetConnectedPeer();
    if (!target)
        return 0.0f;
    const std::optional<float> rate = m_ipc->GetRemoteFloat(*target, "veltrane2.samplingRate");
    // Another instance's value: a rate that is not a finite positive number counts as absent.
    return rate && std::isfinite(*rate) && *rate > 0.0f ? *rate : 0.0f;
}

// No value means that there is no peer or that it publishes no colour. Text that cannot be parsed
// gives an opaque grey of 186/255, about 0.73. A parsed alpha is ignored: "#FF8000" becomes red
// 1.0, green about 0.5, blue 0 and alpha 1.0.
std::optional<PlumblineContextBase::Colour> PlumblineContextBase::GetRemoteSpectrumColour() const
{
    const std::optional<Util::Uuid> target = m_eqConnection->GetConnectedPeer();
    if (!target)
        return std::nullopt;
    const std::optional<String> text = m_ipc->GetRemoteString(*target, "veltrane2.spectrumColor");
    if (!text)
        return std::nullopt;
    const std::optional<std::uint32_t> colour = ParseColour(*text);
    if (!colour) {
        const float grey = 186.0f / 255.0f;
        return Colour{grey, grey, grey, 1.0f};
    }
    return Colour{static_cast<float>((*colour >> 16) & 0xFF) / 255.0f,
                  static_cast<float>((*colour >> 8) & 0xFF) / 255.0f, static_cast<float>(*colour & 0xFF) / 255.0f,
                  1.0f};
}

std::optional<std::uint32_t> PlumblineContextBase::ParseColour(const String& text)
{
    String digits = text.Trimmed();
    if (digits.StartsWith("#"))
        digits = digits.Mid(1);
    // Counted after the '#' is removed: six digits, or nine characters when one separator and two
    // alpha digits follow.
    if (digits.Length() != 6 && digits.Length() != 9)
        return std::nullopt;
    const auto pair = [&](unsigned int position) -> std::optional<std::uint32_t> {
        const XqCore::Private::checked_value<unsigned int> value = digits.Mid(position, 2u).ToUInt(16);
        // Holding each part to one byte keeps the shifted parts from overlapping in the result.
        if (!value.IsValid() || value.value > 0xFF)
            return std::nullopt;
        return value.value;
    };
    const auto red = pair(0);
    const auto green = pair(2);
    const auto blue = pair(4);
    const auto alpha = digits.Length() == 9 ? pair(7) : std::optional<std::uint32_t>(255);
    if (!red || !green || !blue || !alpha)
        return std::nullopt;
    // Six digits imply alpha 255, so "FF8000" gives 0xFFFF8000.
    return (*alpha << 24) | (*red << 16) | (*green << 8) | *blue;
}

} // namespace Context
