/*
 * Fills the fixed-size parameter records that the host reads. Write picks the function for the
 * description's kind, which sets the range, default and labels and then passes through WriteFlags
 * and WriteCommon for the shared fields. WriteParamInfos does this for the automatable list.
 * WriteAuxParamInfos does it for the full list with module-qualified names, then corrects the
 * automatable fields by looking each entry up in the automatable list.
 */
#include "PluginCore/Plugin/ParamInfoWriter.h"

#include <fmt/format.h>

#include <cstring>

namespace PluginCore {

using XqCore::Private::String;

namespace {

// Field sizes in bytes, including the NUL. They have to match the arrays in the records, since
// WriteRecordText trusts the capacity it is given.
constexpr std::size_t kTextField = 1024;
constexpr std::size_t kLabelsField = 4096;

std::uint32_t KindCode(const DSP::ParamSpec& display)
{
    // Codes 0 to 24 pass unchanged; 25 and above become kPluginParamNoKind.
    return display.typeCode <= 24 ? display.typeCode : kPluginParamNoKind;
}

} // namespace

void WriteRecordText(char* field, std::size_t capacity, const String& text)
{
    if (capacity == 0)
        return;
    String cut = text;
    cut.TruncateUtf8(static_cast<unsigned int>(capacity - 1));
    const char* bytes = cut.c_str();
    // Measured up to the first NUL, so a text with an embedded NUL ends there.
    const std::size_t length = std::strlen(bytes);
    std::memcpy(field, bytes, length);
    field[length] = '\0';
}

template <class Record> String ParamInfoWriter<Record>::Translated(const String& text) const
{
    // A null table and a table that is switched off both leave the text as stored.
    if (m_translation && m_translation->IsOn())
        return m_translation->Translate(text);
    return text;
}

template <class Record> void ParamInfoWriter<Record>::Write(const DSP::HostParamDescription& description)
{
    switch (description.index()) {
    case 0:
        WriteFloat(std::get<0>(description));
        break;
    case 1:
        WriteBool(std::get<1>(description));
        break;
    default:
        WriteEnum(std::get<2>(description));
        break;
    }
}

template <class Record> void ParamInfoWriter<Record>::WriteFlags(PluginParamType type)
{
    m_record.type = static_cast<std::uint32_t>(type);
    // Both automatable fields start as 1 for each kind of parameter; WriteAuxParamInfos overwrites
    // them afterwards.
    m_record.automatable = 1;
    m_record.automatableAgain = 1;
    m_record.zero = 0;
}

template <class Record>
void ParamInfoWriter<Record>::WriteFloat(const DSP::HostFloatParamDescription& description)
{
    // The record is the caller's memory and may hold old bytes, so the label text is emptied
    // explicitly for kinds without labels.
    m_record.valueLabels[0] = '\0';
    WriteFlags(PluginParamType::Float);
    m_record.minimum = description.minimum;
    m_record.maximum = description.maximum;
    m_record.defaultValue = description.defaultValue;
    WriteCommon(description.name, description.display);
}

template <class Record>
void ParamInfoWriter<Record>::WriteBool(const DSP::HostBoolParamDescription& description)
{
    m_record.valueLabels[0] = '\0';
    WriteFlags(PluginParamType::Bool);
    m_record.minimum = 0.0f;
    m_record.maximum = 1.0f;
    m_record.defaultValue = description.defaultValue ? 1.0f : 0.0f;
    WriteCommon(description.name, description.display);
}

template <class Record>
void ParamInfoWriter<Record>::WriteEnum(const DSP::HostEnumParamDescription& description)
{
    // Counted in 64 bits: the range 0 to 4294967295 has 4294967296 values, which would wrap to 0
    // in 32 bits. A range of 2 to 5 expects 4 labels; an inverted range expects 0, so no label
    // list fits it.
    const std::uint64_t expected = description.minimum <= description.maximum
                                       ? std::uint64_t{description.maximum} - description.minimum + 1
                                       : 0;
    // A count that does not match the range is a fault of the parameter's definition: the host
    // then numbers the values itself.
    if (!description.labels.empty() && description.labels.size() == expected) {
        String joined;
        for (std::size_t i = 0; i < description.labels.size(); ++i) {
            if (i != 0)
                joined += String("\t");
            // Each label is translated before joining, so the table is asked for single labels.
            // "Off" and "On" become "Off", a tab and "On", in value order starting at the minimum.
            joined += Translated(description.labels[i]);
        }
        // A joined text longer than 4095 bytes is cut, which can drop the last labels.
        WriteRecordText(m_record.valueLabels, kLabelsField, joined);
    } else {
        m_record.valueLabels[0] = '\0';
    }
    WriteFlags(PluginParamType::Enum);
    m_record.minimum = static_cast<float>(description.minimum);
    m_record.maximum = static_cast<float>(description.maximum);
    m_record.defaultValue = static_cast<float>(description.defaultValue);
    WriteCommon(description.name, description.display);
}

template <class Record>
void ParamInfoWriter<Record>::WriteCommon(const String& name, const DSP::ParamSpec& display)
{
    // The name goes through translation, the units go out as stored.
    WriteRecordText(m_record.name, kTextField, Translated(name));
    WriteRecordText(m_record.units, kTextField, display.units);
    m_record.displayNumber = static_cast<std::int32_t>(display.kind);
    m_record.displayFlag = display.displaySetting ? 1u : 0u;
    m_record.kindCode = KindCode(display);
}

// The member templates are defined in this file and declared extern in the header, so another
// record type needs its own instantiation here.
template class ParamInfoWriter<PluginParamInfo>;
template class ParamInfoWriter<PluginAuxParamInfo>;

DSP::HostParamDescription QualifyAuxName(const PluginParamEntry& entry)
{
    DSP::HostParamDescription qualified = entry.description;
    // Module "EQ" and parameter "Gain" give "EQ Gain". Translation happens later, on this joined
    // name.
    const String name(fmt::format("{} {}", entry.moduleName.StdString(), entry.paramName.StdString()));
    std::visit([&name](auto& d) { d.name = name; }, qualified);
    return qualified;
}

std::optional<std::uint32_t> FindAutomatableIndex(std::span<const PluginParamEntry> automatable,
                                                  const String& moduleName, const String& paramName)
{
    // A linear search; the position found is the index that the full list's records report.
    for (std::size_t i = 0; i < automatable.size(); ++i) {
        if (automatable[i].moduleName == moduleName && automatable[i].paramName == paramName)
            return static_cast<std::uint32_t>(i);
    }
    return std::nullopt;
}

bool WriteParamInfos(std::span<const PluginParamEntry> entries, std::span<PluginParamInfo> records,
                     const ParamTextTranslation* translation)
{
    // Checked before the first write, so a wrong count leaves the records untouched.
    if (records.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i)
        ParamInfoWriter<PluginParamInfo>(records[i], translation).Write(entries[i].description);
    return true;
}

bool WriteAuxParamInfos(std::span<const PluginParamEntry> entries, std::span<const PluginParamEntry> automatable,
                        std::span<PluginAuxParamInfo> records, const ParamTextTranslation* translation)
{
    if (records.size() != entries.size())
        return false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PluginAuxParamInfo& record = records[i];
        ParamInfoWriter<PluginAuxParamInfo>(record, translation).Write(QualifyAuxName(entries[i]));
        // Has to follow Write, which sets both automatable fields to 1. The look-up uses the
        // entry's separate names, not the qualified one.
        if (const auto index = FindAutomatableIndex(automatable, entries[i].moduleName, entries[i].paramName)) {
            record.automatable = 1;
            record.automatableAgain = 1;
            record.automatableIndex = *index;
        } else {
            // automatableIndex keeps the caller's bytes here, so it has a meaning only while
            // automatable is 1.
            record.automatable = 0;
            record.automatableAgain = 0;
        }
    }
    return true;
}

} // namespace PluginCore
