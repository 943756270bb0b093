#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"

#include "XqBase/common/Base64.h"
#include "controller/EnumParam.h"
#include "dsp/element/Element.h"

namespace Preset {

using XqCore::Private::String;

PresetResult<> LegacyPresetFileHandlerBase::PrepareLegacyRead(const XqTiXmlElement&, std::uint32_t)
{
    return XqCore::success();
}

PresetResult<> LegacyPresetFileHandlerBase::FinishLegacyRead(std::uint32_t)
{
    return XqCore::success();
}

PresetResult<String> LegacyPresetFileHandlerBase::ReadLegacyParamQualifier(const XqTiXmlElement&)
{
    return String();
}

PresetResult<> LegacyPresetFileHandlerBase::ReadLegacyCategories(const XqTiXmlElement& root, std::uint32_t)
{
    for (auto& [name, active] : pFile->presetData.bActivePresetCategories) {
        if (!active)
            continue;
        const TiXmlNode* node = root.FirstChild(name.c_str());
        if (!node) {
            if (pFile->IsLegacyCategoryRequired(name))
                return ParseError("Missing category: %1").AddTextArgument(name);
            active = false;
            continue;
        }
        const TiXmlElement* category = node->ToElement();
        if (!category)
            return PresetError(ParseError("Category was not a valid XML element."));
        active = AttributeText(*category, "Enabled") == "1";
        BeginLegacyCategory(name);
        if (auto r = pFile->ReadLegacyParams(*category); !r)
            return r;
        if (auto r = pFile->ReadLegacyExtraBytes(*category); !r)
            return r;
    }
    return XqCore::success();
}

PresetResult<const XqTiXmlElement*> LegacyPresetFileHandlerBase::RequireElement(const TiXmlNode* node,
                                                                                const String& expectedName)
{
    if (const TiXmlElement* element = node ? node->ToElement() : nullptr)
        return element;
    return ParseError("%1 was not a valid XML element.").AddTextArgument(expectedName);
}

PresetResult<String> LegacyPresetFileHandlerBase::ReadElementID(const XqTiXmlElement& element)
{
    String id = AttributeText(element, "ElementID");
    if (id.empty())
        return PresetError(ParseError("Invalid element ID."));
    return id;
}

PresetResult<String> LegacyPresetFileHandlerBase::ReadParamID(const XqTiXmlElement& element)
{
    String id = AttributeText(element, "ParamID");
    if (id.empty())
        return PresetError(ParseError("Invalid parameter ID."));
    return id;
}

PresetResult<> LegacyPresetFileHandlerBase::ReadLegacyParams(const XqTiXmlElement& category)
{
    for (const TiXmlNode* node = category.FirstChild("Param"); node; node = node->NextSiblingElement("Param")) {
        auto element = RequireElement(node, String("Param"));
        if (!element)
            return element.error();
        const TiXmlElement& param = *element.value();
        auto elementID = ReadElementID(param);
        if (!elementID)
            return elementID.error();
        auto qualifier = ReadLegacyParamQualifier(param);
        if (!qualifier)
            return qualifier.error();
        auto paramID = ReadParamID(param);
        if (!paramID)
            return paramID.error();
        const String text = AttributeText(param, "Value");
        const checked_value<float> asFloat = text.ToFloat();
        const float value = asFloat.valid ? asFloat.value : 0.0f;
        const bool flag = text == "1";
        const std::int32_t number = static_cast<std::int32_t>(text.ToUInt(10).value);

        const std::optional<std::int32_t> legacyID =
            FindLegacyParam(qualifier.value(), elementID.value(), paramID.value());
        // One parameter this product no longer knows is skipped; the others of the category
        // still load.
        if (!legacyID)
            continue;
        const bool direct = IsDirectLegacyParam(legacyID);
        const std::optional<std::int32_t> target = MapLegacyParam(*legacyID);
        if (!target) {
            OnUnmappedLegacyParam(*legacyID);
            continue;
        }
        if (direct) {
            ApplyLegacyValue(*target, value, flag, number);
            continue;
        }
        const String paramName = GetTargetParamName(*target);
        pFile->SetParamValue(GetTargetElementName(*target), paramName, text);
    }
    return XqCore::success();
}

PresetResult<> LegacyPresetFileHandlerBase::ReadLegacyExtraBytes(const XqTiXmlElement& category)
{
    for (const TiXmlNode* node = category.FirstChild("ExtraBytes"); node;
         node = node->NextSiblingElement("ExtraBytes")) {
        auto element = RequireElement(node, String("ExtraBytes"));
        if (!element)
            return element.error();
        const String data = AttributeText(*element.value(), "Data");
        auto elementID = ReadElementID(*element.value());
        if (!elementID)
            return elementID.error();
        std::vector<std::uint8_t> bytes;
        if (!data.empty())
            if (auto decoded = Util::Base64Decode(data.View()))
                bytes = std::move(*decoded);
        const std::optional<String> name = GetLegacyExtraBytesName(elementID.value());
        if (!name)
            continue;
        if (ApplyLegacyExtraBytes(*name, bytes))
            continue;
        // Only blocks the preset already carries are replaced; others are skipped.
        if (ExtraBytes* block = FindExtraBytes(*name))
            block->bytes = std::move(bytes);
    }
    return XqCore::success();
}

void LegacyPresetFileHandlerBase::GetParamValue(const String& element, const String& param, float& value) const
{
    pFile->GetParamValue(element, param, value);
}
void LegacyPresetFileHandlerBase::GetParamValue(const String& element, const String& param, bool& value) const
{
    pFile->GetParamValue(element, param, value);
}
void LegacyPresetFileHandlerBase::GetParamValue(const String& element, const String& param, std::int32_t& value) const
{
    pFile->GetParamValue(element, param, value);
}
void LegacyPresetFileHandlerBase::SetParamValue(const String& element, const String& param, float value)
{
    pFile->SetParamValue(element, param, value);
}
void LegacyPresetFileHandlerBase::SetParamValue(const String& element, const String& param, bool value)
{
    pFile->SetParamValue(element, param, value);
}
void LegacyPresetFileHandlerBase::SetParamValue(const String& element, const String& param, std::uint32_t value)
{
    pFile->SetParamValue(element, param, value);
}
void LegacyPresetFileHandlerBase::SetExtraBytes(const String& element, std::vector<std::uint8_t> bytes)
{
    pFile->SetExtraBytes(element, std::move(bytes));
}

void LegacyPresetFileHandlerBase::SetTargetParamValue(std::int32_t target, const String& text)
{
    const String param = GetTargetParamName(target);
    pFile->SetParamValue(GetTargetElementName(target), param, text);
}
void LegacyPresetFileHandlerBase::SetTargetParamValue(std::int32_t target, float value)
{
    const String param = GetTargetParamName(target);
    pFile->SetParamValue(GetTargetElementName(target), param, value);
}
void LegacyPresetFileHandlerBase::SetTargetParamValue(std::int32_t target, bool value)
{
    const String param = GetTargetParamName(target);
    pFile->SetParamValue(GetTargetElementName(target), param, value);
}
void LegacyPresetFileHandlerBase::SetTargetParamValue(std::int32_t target, std::uint32_t value)
{
    const String param = GetTargetParamName(target);
    pFile->SetParamValue(GetTargetElementName(target), param, value);
}

ExtraBytes* LegacyPresetFileHandlerBase::FindExtraBytes(const String& element)
{
    const auto it = pFile->presetData.extraBytes.find(element);
    return it == pFile->presetData.extraBytes.end() ? nullptr : &it->second;
}

void LegacyPresetFileHandlerBase::AddExtraBytes(const String& element, ExtraBytes block)
{
    pFile->presetData.extraBytes.try_emplace(element, std::move(block));
}

std::map<String, std::uint32_t>
LegacyPresetFileHandlerBase::GetEnumValueIndices(PresetDSPInterfaceBase& provider, std::int32_t target,
                                                 const std::vector<std::optional<String>>& names) const
{
    std::map<String, std::uint32_t> indices;
    const ElementMap& elements = provider.GetElementMap();
    const auto it = elements.find(GetTargetElementName(target));
    if (it == elements.end() || !it->second)
        return indices;
    Controller::EnumParam* controller = it->second->GetEnumController(GetTargetParamName(target));
    if (!controller)
        return indices;
    const value_range<unsigned int> range = controller->GetValueRange();
    for (const std::optional<String>& entry : names) {
        const String name = entry.value_or(String());
        if (range.IsEmpty())
            break;
        for (std::uint64_t v = range.min; v <= range.max; ++v) {
            if (controller->GetValueName(static_cast<unsigned int>(v)) == name) {
                indices.try_emplace(name, static_cast<std::uint32_t>(v));
                break;
            }
        }
    }
    return indices;
}

std::uint32_t LegacyPresetFileHandlerBase::ConvertLegacyEnumValue(
    std::uint32_t legacyValue, PresetDSPInterfaceBase& provider, std::int32_t target,
    const std::map<std::uint32_t, std::uint32_t>& positions, const std::vector<std::optional<String>>& names) const
{
    const auto at = positions.find(legacyValue);
    const std::uint32_t position = at == positions.end() ? 0 : at->second;
    if (position >= names.size())
        return 0;
    const std::map<String, std::uint32_t> indices = GetEnumValueIndices(provider, target, names);
    const auto found = indices.find(names[position].value_or(String()));
    return found == indices.end() ? 0 : found->second;
}

} // namespace Preset
