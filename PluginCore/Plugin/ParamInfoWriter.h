#pragma once

#include "PluginCore/Protocol/ParameterInfoRecords.h"
#include "XqBase/common/String.h"
#include "dsp/chain/AutomatableParamList.h"
#include "dsp/chain/HostParameterDescription.h"

#include <optional>
#include <span>

// One parameter's host record, written from its host description. Runs on the thread of the
// selector call under the plug-in's lock for that thread; touches only the caller's record.
namespace PluginCore {

// One parameter of the plug-in's automatable and full lists: module name, parameter name and
// host description.
using PluginParamEntry = DSP::AutomatableParam;

// The interface-language table of the plug-in definition, as parameter texts need it. The editor
// layer completes it; without one, texts go out as stored.
class ParamTextTranslation {
public:
    virtual ~ParamTextTranslation() = default;
    // The table's switch: off means no text is translated.
    virtual bool IsOn() const = 0;
    // The text itself when it has no translation.
    virtual XqCore::Private::String Translate(const XqCore::Private::String& text) const = 0;
};

// Fills one record (PluginParamInfo or PluginAuxParamInfo); bytes after a text's NUL and the
// reserved head are left as the caller handed them.
template <class Record> class ParamInfoWriter {
public:
    ParamInfoWriter(Record& record, const ParamTextTranslation* translation)
        : m_record(record), m_translation(translation)
    {
    }

    void Write(const DSP::HostParamDescription& description);
    void WriteFloat(const DSP::HostFloatParamDescription& description);
    void WriteBool(const DSP::HostBoolParamDescription& description);
    void WriteEnum(const DSP::HostEnumParamDescription& description);

private:
    void WriteCommon(const XqCore::Private::String& name, const DSP::ParamSpec& display);
    void WriteFlags(PluginParamType type);
    XqCore::Private::String Translated(const XqCore::Private::String& text) const;

    Record& m_record;
    const ParamTextTranslation* m_translation;
};

extern template class ParamInfoWriter<PluginParamInfo>;
extern template class ParamInfoWriter<PluginAuxParamInfo>;

// The full list's host name of an entry: "<module> <parameter>", every other field kept.
DSP::HostParamDescription QualifyAuxName(const PluginParamEntry& entry);

// Copies the text into a field of `capacity` bytes: cut to capacity - 1 bytes on a character
// boundary, NUL-terminated.
void WriteRecordText(char* field, std::size_t capacity, const XqCore::Private::String& text);

// The first entry of the list with the same module and parameter names (byte for byte).
std::optional<std::uint32_t> FindAutomatableIndex(std::span<const PluginParamEntry> automatable,
                                                  const XqCore::Private::String& moduleName,
                                                  const XqCore::Private::String& paramName);

// The records of the two lists. False (nothing written) when the count differs from the list.
bool WriteParamInfos(std::span<const PluginParamEntry> entries, std::span<PluginParamInfo> records,
                     const ParamTextTranslation* translation);
bool WriteAuxParamInfos(std::span<const PluginParamEntry> entries, std::span<const PluginParamEntry> automatable,
                        std::span<PluginAuxParamInfo> records, const ParamTextTranslation* translation);

} // namespace PluginCore
