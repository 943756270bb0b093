#include "PluginCore/Plugin/DSPState.h"
#include "PluginCore/Plugin/HostApplication.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/StateChunk.h"
#include "XqBase/Util/Uuid.h"
#include "controller/ContextBase.h"
#include "dsp/chain/DSPSet.h"

#include <span>
#include <utility>

// Session state: the state tree, its typed JSON text and the zlib chunk around it. Everything here
// runs on the UI thread under the UI lock (the reconfiguring thread holds both locks).

namespace {

using String = XqCore::Private::String;
using PluginCore::StateChunk;

constexpr const char* kDSPStateKey = "DSP State";
constexpr const char* kContextStateKey = "Context State";
constexpr const char* kSessionUuidKey = "Session UUID";
constexpr const char* kMajorVersionKey = "Major Version";
constexpr const char* kMinorVersionKey = "Minor Version";
constexpr const char* kProToolsDefaultKey = "PT Default State";
constexpr std::uint32_t kMajorVersion = 1;
constexpr std::uint32_t kMinorVersion = 1;
// The session identifier is written and read only in this mode of the definition.
constexpr std::uint32_t kSessionIdentifierInState = 2;

const Util::DictionaryValue* Find(const Util::Dictionary& tree, const char* key)
{
    const auto it = tree.find(String(key));
    return it == tree.end() ? nullptr : &it->second;
}

std::span<const std::uint8_t> ChunkBytes(std::uint32_t size, const std::uint8_t* chunk)
{
    return chunk ? std::span<const std::uint8_t>(chunk, size) : std::span<const std::uint8_t>();
}

// The DSP and context branches, then the keys every saved tree carries: the session identifier
// (when the definition keeps it in the state) and the format version.
Util::Dictionary StateTreeOf(Util::Dictionary dsp, Util::Dictionary context, std::uint32_t sessionMode,
                             const Util::Uuid& session)
{
    Util::Dictionary tree;
    tree[String(kDSPStateKey)] = Util::DictionaryValue(std::move(dsp));
    tree[String(kContextStateKey)] = Util::DictionaryValue(std::move(context));
    if (sessionMode == kSessionIdentifierInState)
        tree[String(kSessionUuidKey)] = Util::DictionaryValue(Util::UuidToString(session));
    tree[String(kMajorVersionKey)] = Util::DictionaryValue(kMajorVersion);
    tree[String(kMinorVersionKey)] = Util::DictionaryValue(kMinorVersion);
    return tree;
}

} // namespace

Plugin::StateTree Plugin::buildStateTree(std::uint32_t thread)
{
    if (thread == 0)
        return buildDSPState();
    // The DSP branch is built before the context branch.
    StateTree dsp = buildDSPState();
    StateTree tree = StateTreeOf(std::move(dsp), buildContextState(),
                                 GetDefinition().GetSessionIdentifierMode(), m_sessionUuid);
    if (XqPluginCore::GetHostApplication() == XqPluginCore::kHostProTools)
        tree[String(kProToolsDefaultKey)] = Util::DictionaryValue(false);
    return tree;
}

Plugin::StateTree Plugin::buildPresetTree()
{
    StateTree dsp = buildDSPPresetState();
    return StateTreeOf(std::move(dsp), buildContextPresetState(), GetDefinition().GetSessionIdentifierMode(),
                       m_sessionUuid);
}

Plugin::StateTree Plugin::buildDSPState()
{
    DSP::DSPSet* set = GetDSPSet();
    return set ? DSP::GetDSPState(*set) : StateTree();
}

Plugin::StateTree Plugin::buildDSPPresetState()
{
    DSP::DSPSet* set = GetDSPSet();
    return set ? DSP::GetDefaultDSPState(*set) : StateTree();
}

Plugin::StateTree Plugin::buildContextState()
{
    return m_context ? m_context->GetUIState() : StateTree();
}

Plugin::StateTree Plugin::buildContextPresetState()
{
    return m_context ? m_context->GetDefaultUIState() : StateTree();
}

Plugin::String Plugin::serializeStateTree(const StateTree& tree)
{
    return StateChunk::Serialize(tree);
}

std::optional<Plugin::StateTree> Plugin::parseStateTree(std::span<const std::uint8_t> text)
{
    return StateChunk::Parse(text);
}

std::vector<std::uint8_t> Plugin::compressText(const String& text)
{
    return StateChunk::Compress(text.StdString());
}

std::uint32_t Plugin::getChunkSize(const String& text)
{
    return StateChunk::GetSize(text.StdString());
}

bool Plugin::writeChunk(const String& text, std::uint32_t capacity, std::uint8_t* buffer)
{
    if (!buffer)
        return false;
    return StateChunk::Write(text.StdString(), std::span<std::uint8_t>(buffer, capacity));
}

std::uint32_t Plugin::getStateSize(std::uint32_t thread)
{
    if (thread > 1)
        return 0;
    if (DSP::DSPSet* set = GetDSPSet())
        set->PollParamChanges();
    return getChunkSize(serializeStateTree(buildStateTree(thread)));
}

std::uint32_t Plugin::getPresetChunkSize()
{
    if (DSP::DSPSet* set = GetDSPSet())
        set->PollParamChanges();
    return getChunkSize(serializeStateTree(buildPresetTree()));
}

bool Plugin::savePresetChunk(std::uint32_t capacity, std::uint8_t* buffer)
{
    return writePresetChunk(capacity, buffer);
}

bool Plugin::writePresetChunk(std::uint32_t capacity, std::uint8_t* buffer)
{
    return writeChunk(serializeStateTree(buildPresetTree()), capacity, buffer);
}

bool Plugin::saveState(std::uint32_t capacity, std::uint8_t* buffer, std::uint32_t thread)
{
    if (m_transform)
        m_transform->OnBeforeSaveState();
    return writeState(capacity, buffer, thread);
}

bool Plugin::writeState(std::uint32_t capacity, std::uint8_t* buffer, std::uint32_t thread)
{
    if (thread > 1)
        return false;
    return writeChunk(serializeStateTree(buildStateTree(thread)), capacity, buffer);
}

bool Plugin::loadState(std::uint32_t size, const std::uint8_t* chunk, std::uint32_t formatVersion,
                       std::uint32_t thread)
{
    // Nothing is touched unless the chunk inflates completely and, in the current format, its text
    // is a typed dictionary. The typed reader takes a document whole or not at all (one value of
    // the wrong type voids it), so such a state fails as a whole and the host keeps its own copy.
    std::optional<std::vector<std::uint8_t>> text = StateChunk::Inflate(ChunkBytes(size, chunk));
    if (!text)
        return false;
    const bool older = formatVersion < GetDefinition().GetFirstCurrentStateVersion();
    std::optional<StateTree> tree;
    if (!older) {
        tree = parseStateTree(*text);
        if (!tree)
            return false;
    }
    // A large state holds its text and its tree at once only while it is parsed.
    text.reset();

    if (m_editor)
        m_editor->OnStateWillLoad();
    if (DSP::DSPSet* set = GetDSPSet())
        set->PollParamChanges();

    const bool result = older ? applyOlderStateData(size, chunk, formatVersion)
                              : applyStateTreeData(std::move(*tree), thread);

    if (m_transform)
        m_transform->OnStateLoaded();
    if (DSP::DSPSet* set = GetDSPSet())
        set->EmitStateLoaded();
    HistoryChanged();
    if (m_editor)
        m_editor->OnStateLoaded();
    return result;
}

bool Plugin::applyOlderStateData(std::uint32_t size, const std::uint8_t* chunk, std::uint32_t)
{
    return m_transform && m_transform->LoadOlderState(ChunkBytes(size, chunk));
}

bool Plugin::applyStateData(std::span<const std::uint8_t> text, std::uint32_t thread)
{
    std::optional<StateTree> tree = parseStateTree(text);
    return tree && applyStateTreeData(std::move(*tree), thread);
}

bool Plugin::applyStateTreeData(StateTree tree, std::uint32_t thread)
{
    const Util::DictionaryValue* major = Find(tree, kMajorVersionKey);
    if (!major || !major->GetUInt()) {
        applyLegacyTree(tree);
        return true;
    }
    // A tree of a later major version is not understood: nothing of it is applied.
    if (*major->GetUInt() != kMajorVersion)
        return true;
    if (thread == 1)
        applyStateTree(std::move(tree));
    else if (thread == 0)
        applyDSPState(tree);
    return true;
}

void Plugin::applyLegacyTree(const StateTree& tree)
{
    DSP::DSPSet* set = GetDSPSet();
    if (!set)
        return;
    std::vector<DSP::ElementParamData> records = DSP::ReadElementParamData(tree);
    DSP::ApplyElementParamData(*set, records);
}

void Plugin::applyStateTree(StateTree tree)
{
    applyDSPState(tree);
    applyContextState(tree);
    if (GetDefinition().GetSessionIdentifierMode() != kSessionIdentifierInState)
        return;
    if (const Util::DictionaryValue* uuid = Find(tree, kSessionUuidKey)) {
        // A malformed text gives the nil identifier; a value of another type counts as missing.
        if (const String* text = uuid->GetString())
            m_sessionUuid = Util::ParseUuid(text->StdString());
    }
}

void Plugin::applyDSPState(const StateTree& tree)
{
    DSP::DSPSet* set = GetDSPSet();
    const Util::DictionaryValue* state = Find(tree, kDSPStateKey);
    if (!set || !state || !state->GetDictionary())
        return;
    DSP::SetDSPState(*set, *state->GetDictionary());
}

void Plugin::applyContextState(const StateTree& tree)
{
    const Util::DictionaryValue* context = Find(tree, kContextStateKey);
    if (!m_context || !context || !context->GetDictionary())
        return;
    const Util::DictionaryValue* proTools = Find(tree, kProToolsDefaultKey);
    if (proTools && proTools->GetBool() && *proTools->GetBool())
        m_context->SetUIStateFromHostDefault(*context->GetDictionary());
    else
        m_context->SetUIState(*context->GetDictionary());
}

bool Plugin::compareState(std::uint32_t size, const std::uint8_t* chunk, float tolerance, bool& same)
{
    same = true;
    const auto text = StateChunk::Inflate(ChunkBytes(size, chunk));
    if (!text)
        return false;
    const std::optional<StateTree> tree = parseStateTree(*text);
    DSP::DSPSet* set = GetDSPSet();
    if (!tree || !set) {
        same = false;
        return false;
    }
    // The DSP part of a complete tree is its "DSP State"; a tree without a version (a processing
    // thread's save or an older one) is the DSP part itself; a later version cannot be compared.
    const Util::DictionaryValue* major = Find(*tree, kMajorVersionKey);
    const StateTree* dsp = &*tree;
    if (major && major->GetUInt()) {
        const Util::DictionaryValue* state = Find(*tree, kDSPStateKey);
        if (*major->GetUInt() != kMajorVersion || !state || !state->GetDictionary()) {
            same = false;
            return false;
        }
        dsp = state->GetDictionary();
    }
    set->PollParamChanges();
    same = DSP::CompareDSPState(*set, *dsp, tolerance);
    return true;
}

bool Plugin::loadLegacyChunk(std::uint32_t size, const std::uint8_t* data)
{
    const bool loaded = m_transform && m_transform->LoadLegacyChunk(size, data);
    if (m_transform)
        m_transform->OnStateLoaded();
    if (DSP::DSPSet* set = GetDSPSet())
        set->EmitStateLoaded();
    return loaded;
}
