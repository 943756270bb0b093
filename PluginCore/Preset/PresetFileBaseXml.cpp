// The versioned XML layout of preset files: the writer and the reader with their checks.
#include "LegacyPresetFileHandlerBase.h"
#include "PresetFileBase.h"

#include "XqBase/common/Base64.h"

#include <charconv>
#include <cmath>
#include <type_traits>

namespace Preset {

using XqCore::Private::String;

namespace {

// C atoi's reading (leading number, 0 when there is none), without its overflow: saturates far
// beyond every 32-bit value, so range checks see the sign and the size.
long long AtoiValue(const String& text)
{
    // Skips the same white space as C isspace in the "C" locale, then takes one optional sign. "
    // -12abc" gives -12, and "abc" or an empty text gives 0, so a caller cannot tell a missing
    // number from a zero.
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    // Once the value reaches 2^40, further digits are consumed but no longer added, so it stays
    // below about 1.1e13 and cannot overflow. "4294967296" still comes out exact and fails a check
    // against 0xFFFFFFFF.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < (1ll << 40))
            value = value * 10 + (*p - '0');
    return negative ? -value : value;
}

// Fixed notation with six decimals, '.' whatever the locale; when that text would not read back
// as the same float, the shortest fixed text that does.
String FloatText(float value)
{
    const String sixDecimals = String::NumberDoublePoint(value);
    if (!std::isfinite(value))
        return sixDecimals;
    // The text is read back to see whether six decimals were enough. 0.5 gives "0.500000" and is
    // kept; 1e-7 gives "0.000000", which reads back as 0, so the shortest text "0.0000001" is used
    // instead.
    const checked_value<float> back = sixDecimals.ToFloat();
    if (back.valid && back.value == value)
        return sixDecimals;
    // 64 characters hold any finite float in fixed notation: the largest has 39 digits before the
    // point, and the smallest ones need about 50 characters, mostly zeros after it. That is why
    // the error code of to_chars is not examined.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return String(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)));
}

String BoolText(bool value)
{
    return String(value ? "1" : "0");
}

// A range that reports itself empty sets no limit, so the value passes through unchanged.
template <class T> T Clamped(T value, const value_range<T>& range)
{
    if (range.IsEmpty())
        return value;
    if (value < range.min)
        return range.min;
    if (value > range.max)
        return range.max;
    return value;
}

// A finite float from an attribute text; absent otherwise.
std::optional<float> FiniteFloat(const String& text)
{
    const checked_value<float> value = text.ToFloat();
    if (!value.valid || !std::isfinite(value.value))
        return std::nullopt;
    return value.value;
}

// A text that is no valid decimal number gives an absent version and not 0, so the support tests,
// which take an optional, can tell the two apart.
std::optional<std::uint32_t> VersionOf(const TiXmlElement& root, const char* name)
{
    const checked_value<unsigned int> value = AttributeText(root, name).ToUInt(10);
    if (!value.valid)
        return std::nullopt;
    return value.value;
}

PresetError Parse(const char* format)
{
    return ParseError(format);
}

PresetError Value(const char* format)
{
    return ValueError(format);
}

// WriteXml and ReadBookkeeping both loop over this list, so a name added here is written and read
// back without further changes. The texts live in mapAttributes under the same names.
constexpr const char* kBookkeeping[] = {"ReadOnly", "Comments", "LastUsed", "LastModified"};

} // namespace

// TinyXML returns null for a missing attribute. Callers see the same empty text for a missing
// attribute and for one that is present but empty.
String AttributeText(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return String(text ? text : "");
}

std::optional<SerializedParamValue> ParamValueFromText(const String& text)
{
    // The unsigned reading comes first, so the result follows the look of the text and not the
    // kind of the parameter: a bool written as "1" comes back as unsigned 1, while "0.500000"
    // comes back as a float.
    if (const checked_value<unsigned int> number = text.ToUInt(10); number.valid)
        return SerializedParamValue(number.value);
    if (const std::optional<float> value = FiniteFloat(text))
        return SerializedParamValue(*value);
    return std::nullopt;
}

// Builds the tree from the top down: root attributes, macros, one element per category, then the
// parameters and byte blocks, which are hung under their category. The category elements must
// exist before the last two steps, because those look them up by name. Each new node is handed
// over by LinkEndChild, after which the document owns and deletes it.
void PresetFileBase::WriteXml(TiXmlDocument& document, const Preset& preset)
{
    // ParseDocument refuses a document whose declaration does not say version 1.0, so the files
    // written here depend on this node.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", "yes"));
    auto* root = new TiXmlElement(GetRootElementName().c_str());
    document.LinkEndChild(root);
    root->SetAttribute("PresetVer", String::NumberUInt(GetParamsVersion()).c_str());
    root->SetAttribute("PluginVer", String::NumberUInt(GetPluginVersion()).c_str());
    root->SetAttribute("PluginBuild", String::NumberUInt(GetPluginBuild()).c_str());
    // The bookkeeping texts are set after this hook. SetAttribute replaces an existing value, so a
    // non-empty bookkeeping text wins over an attribute of the same name added by the hook.
    AddRootAttributes(*root);
    for (const char* name : kBookkeeping) {
        const auto it = mapAttributes.find(String(name));
        // An empty text is not written. Reading a missing attribute gives an empty text again, so
        // nothing is lost.
        if (it != mapAttributes.end() && !it->second.empty())
            root->SetAttribute(name, it->second.c_str());
    }

    // Without sliders the list element is left out altogether, which ReadSliders takes as success
    // with no sliders. The check boxes below follow the same rule.
    if (!preset.sliders.empty()) {
        auto* sliders = new TiXmlElement("Sliders");
        root->LinkEndChild(sliders);
        for (const HyperSlider& slider : preset.sliders) {
            auto* e = new TiXmlElement("Slider");
            sliders->LinkEndChild(e);
            e->SetAttribute("Name", slider.strName.c_str());
            e->SetAttribute("SliderID", String::NumberUInt(slider.iSliderID).c_str());
            e->SetAttribute("Min", FloatText(slider.fMin).c_str());
            e->SetAttribute("Max", FloatText(slider.fMax).c_str());
            e->SetAttribute("Default", FloatText(slider.fDefault).c_str());
            // The saved value goes to the file, not fCurrentValue; on reading, both fields are set
            // from this one attribute.
            e->SetAttribute("Value", FloatText(slider.fSavedValue).c_str());
            // ReadSliders accepts 0 to 3 here and fails the read on any other number, so a new
            // slider type needs a change on both sides.
            e->SetAttribute("Scale", String::NumberUInt(slider.iSliderType).c_str());
            e->SetAttribute("BiDirectional", BoolText(slider.bBiDirectional).c_str());
        }
    }
    if (!preset.checkBoxes.empty()) {
        auto* boxes = new TiXmlElement("CheckBoxes");
        root->LinkEndChild(boxes);
        for (const MacroCheckBox& box : preset.checkBoxes) {
            auto* e = new TiXmlElement("CheckBox");
            boxes->LinkEndChild(e);
            e->SetAttribute("Name", box.strName.c_str());
            e->SetAttribute("CheckboxID", String::NumberUInt(box.iCheckBoxID).c_str());
            e->SetAttribute("Value", BoolText(box.bSavedValue).c_str());
        }
    }

    // Borrowed pointers to the category elements by name; the document owns the elements.
    std::map<String, TiXmlElement*> categories;
    // A disabled category gets its element too, with Enabled set to "0", so its state is kept even
    // when its parameters are skipped below.
    for (const auto& [name, enabled] : preset.bActivePresetCategories) {
        auto* e = new TiXmlElement(name.c_str());
        root->LinkEndChild(e);
        e->SetAttribute("Enabled", BoolText(enabled).c_str());
        categories.emplace(name, e);
    }
    // Null for an empty or unknown category name. Callers then leave the entry out instead of
    // creating an element for it.
    auto categoryElement = [&](const String& category) -> TiXmlElement* {
        if (category.empty())
            return nullptr;
        const auto it = categories.find(category);
        return it == categories.end() ? nullptr : it->second;
    };

    for (const auto& [key, variant] : preset.params) {
        // The lambda is instantiated for each kind of parameter in the variant; T is the type of
        // its value, and the branches on T pick the comparison and the attributes that kind has. A
        // return inside ends the work for this parameter alone, like a continue in the loop.
        std::visit(
            [&, &key = key](const auto& param) {
                using T = std::decay_t<decltype(param.tValue.value)>;
                TiXmlElement* category = categoryElement(param.idPresetCategory);
                if (!category)
                    return;
                if (bSkipDisabledCategories && AttributeText(*category, "Enabled") == "0")
                    return;
                const T value = param.tValue.value;
                bool bound = false;
                bool differs = false;
                // Floats count as changed from a distance of 0.00001 on, which hides rounding
                // noise: with a default of 0.5, a value of 0.500004 is treated as the default and
                // 0.5001 is not.
                if constexpr (std::is_same_v<T, float>) {
                    bound = param.iSliderID.valid;
                    differs = std::fabs(value - param.defaultValue) >= 1e-5f;
                } else if constexpr (std::is_same_v<T, bool>) {
                    bound = param.iCheckBoxID.valid;
                    differs = value != param.defaultValue;
                } else {
                    differs = value != param.defaultValue;
                }
                // A value at its default is left out to keep the file small, unless a slider or
                // check box is bound to the parameter, because the binding would be lost with the
                // element.
                if (!differs && !bound)
                    return;
                auto* e = new TiXmlElement("Param");
                category->LinkEndChild(e);
                e->SetAttribute("ElementID", key.first.c_str());
                e->SetAttribute("ParamID", key.second.c_str());
                if constexpr (std::is_same_v<T, float>) {
                    if (bound) {
                        e->SetAttribute("SliderID", String::NumberUInt(param.iSliderID.value).c_str());
                        e->SetAttribute("Start", FloatText(param.tStartValue.value).c_str());
                        e->SetAttribute("End", FloatText(param.tEndValue.value).c_str());
                        e->SetAttribute("Scale", String::NumberUInt(param.iScaleType.value).c_str());
                    }
                    // Only the written text is clamped; the preset keeps its value. With a range
                    // of 0 to 1, a value of 1.2 goes out as "1.000000". The comparison with the
                    // default above used the unclamped value.
                    e->SetAttribute("Value", FloatText(Clamped(value, param.range)).c_str());
                } else if constexpr (std::is_same_v<T, bool>) {
                    if (bound) {
                        e->SetAttribute("CheckboxID", String::NumberUInt(param.iCheckBoxID.value).c_str());
                        e->SetAttribute("Invert", BoolText(param.bInvert.value).c_str());
                    }
                    e->SetAttribute("Value", BoolText(value).c_str());
                } else {
                    e->SetAttribute("Value", String::NumberUInt(Clamped(value, param.range)).c_str());
                }
            },
            variant);
    }

    // A block whose category has no element is left out alone; the later blocks still go out.
    for (const auto& [name, block] : preset.extraBytes) {
        // Unlike the parameters, blocks are not subject to bSkipDisabledCategories: a disabled
        // category still gets its bytes written.
        TiXmlElement* category = categoryElement(block.idPresetCategory);
        if (!category)
            continue;
        auto* e = new TiXmlElement("ExtraBytes");
        category->LinkEndChild(e);
        e->SetAttribute("ElementID", name.c_str());
        const std::vector<char> data = Util::Base64Encode(block.bytes);
        // The encoded vector carries no terminating NUL, so it is copied into a std::string to get
        // a C string for TinyXML.
        e->SetAttribute("Data", std::string(data.begin(), data.end()).c_str());
    }
}

void PresetFileBase::ReadBookkeeping(const XqTiXmlElement& root)
{
    // A missing attribute overwrites the held text with an empty one, so nothing from a previously
    // read file lingers. Other entries of mapAttributes are untouched.
    for (const char* name : kBookkeeping)
        mapAttributes[String(name)] = AttributeText(root, name);
}

// Takes the file type, version and analytics flag from the root, then picks one of three ways: a
// file accepted as current is read into a record, an older layout is read into presetData and
// turned into a record, and anything else gets an error naming the reason. Both successful ways
// end in takeDataFrom. The root's facts are stored before the file is accepted, so they change
// even when the result is an error.
PresetResult<> PresetFileBase::ParseDocument(const TiXmlDocument& document)
{
    const TiXmlElement* root = nullptr;
    String xmlVersion;
    // The first element becomes the root. The loop goes on after finding it, so the last
    // declaration among the top nodes decides the version; without one the version stays empty and
    // is refused below.
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        if (!root)
            root = node->ToElement();
        if (const TiXmlDeclaration* declaration = node->ToDeclaration())
            xmlVersion = String(declaration->Version() ? declaration->Version() : "");
    }
    if (!root)
        return Parse("Missing root element.");
    strFileType = String(root->Value());
    optParamsVersion = VersionOf(*root, "PresetVer");
    const std::optional<std::uint32_t> pluginVersion = VersionOf(*root, "PluginVer");
    bEnableAnalytics = AttributeText(*root, "EnableAnalytics") == "1";
    if (!(xmlVersion == "1.0"))
        return ParseError("Invalid xml version, %1. Expected %2.").AddTextArgument(xmlVersion).AddTextArgument(String("1.0"));

    // The current layout is tried first, so a file that would pass both tests is never treated as
    // an older one.
    if (AcceptsFile(*root)) {
        // Parameters, macros and byte blocks gather in this local record and reach the preset only
        // when the whole file was read. The category flags and bookkeeping texts are set directly
        // on this object during the read.
        SerializedPreset record;
        if (auto read = ReadCurrentXml(*root, record); !read)
            return read;
        takeDataFrom(record);
        return XqCore::success();
    }

    if (IsLegacyLayout(strFileType)) {
        // The older readers write straight into presetData, so the held preset is copied first.
        // Clearing bAssigned on each parameter makes the flag show, after the read, which ones
        // this file supplied.
        Preset kept = presetData;
        for (auto& [key, param] : presetData.params)
            std::visit([](auto& p) { p.bAssigned = false; }, param);
        bReadingLegacy = true;
        auto read = ReadXml(optParamsVersion.value_or(0), pluginVersion.value_or(0), *root);
        // Cleared before the result is looked at, so a failed read does not leave IsReadingLegacy
        // reporting true.
        bReadingLegacy = false;
        if (!read)
            return read;
        bConverted = true;
        // Swaps the roles: the values just read move to data, and the preset held before comes
        // back as the base that takeDataFrom works on.
        Preset data = std::move(presetData);
        presetData = std::move(kept);
        // The record carries no categories: the flags the file gave them are kept as read.
        presetData.bActivePresetCategories = data.bActivePresetCategories;
        // Parameters the file did not assign still carry the values held earlier. They are dropped
        // so that they are not passed on as if they came from the file.
        std::erase_if(data.params, [](const auto& entry) {
            return !std::visit([](const auto& p) { return p.bAssigned; }, entry.second);
        });
        SerializedPreset record(data);
        // Values without a matching parameter join the record too. emplace does not overwrite, so
        // a value already in the record wins, and the unmatched one then stays in
        // mapUnmatchedParams. erase returns the next position, which keeps the loop valid.
        for (auto it = mapUnmatchedParams.begin(); it != mapUnmatchedParams.end();) {
            if (record.parameters.emplace(it->first, it->second).second)
                it = mapUnmatchedParams.erase(it);
            else
                ++it;
        }
        optParamsVersion = 1;
        takeDataFrom(record);
        return XqCore::success();
    }

    // The separate tests are repeated one by one to name the first that fails: type, plug-in
    // version, params version. A missing version is reported as 0. The general message at the end
    // remains for a product whose own AcceptsFile refuses a file that passes all three.
    if (!IsFileTypeSupported(strFileType))
        return ParseError("Invalid preset file type, %1").AddTextArgument(strFileType);
    if (!IsPluginVersionSupported(pluginVersion))
        return ParseError("Invalid plugin version, %1").AddTextArgument(String::NumberUInt(pluginVersion.value_or(0)));
    if (!IsParamsVersionSupported(optParamsVersion))
        return ParseError("Invalid params version, %1").AddTextArgument(String::NumberUInt(optParamsVersion.value_or(0)));
    return Parse("Invalid preset file.");
}

bool PresetFileBase::AcceptsFile(const XqTiXmlElement& root)
{
    return IsParamsVersionSupported(VersionOf(root, "PresetVer")) &&
           IsPluginVersionSupported(VersionOf(root, "PluginVer")) && IsFileTypeSupported(String(root.Value()));
}

// Macros and category contents go to the caller's record, while the bookkeeping goes to
// mapAttributes. The first failing step ends the read, and what earlier steps put into the record
// stays there.
PresetResult<> PresetFileBase::ReadCurrentXml(const XqTiXmlElement& root, SerializedPreset& record)
{
    ReadBookkeeping(root);
    if (auto r = ReadSliders(root, record.sliders); !r)
        return r;
    if (auto r = ReadCheckBoxes(root, record.checkBoxes); !r)
        return r;
    return ReadCategories(root, record.parameters, record.extraBytes);
}

// Both version tests run before anything is changed. After that the macros go directly into
// presetData, and the handler reads the categories between its prepare and finish steps, whose
// order must be kept.
PresetResult<> PresetFileBase::ReadXml(std::uint32_t paramsVersion, std::uint32_t pluginVersion,
                                       const XqTiXmlElement& root)
{
    if (!IsLegacyParamsVersionSupported(paramsVersion))
        return ParseError("%1").AddTextArgument(
            DescribeParamsVersionError(String("Invalid params version, ") + String::NumberUInt(paramsVersion)));
    if (!IsLegacyPluginVersionSupported(pluginVersion))
        return ParseError("Invalid plugin version, %1").AddTextArgument(String::NumberUInt(pluginVersion));
    ReadBookkeeping(root);
    // The file's macros replace the ones held, as for the current layout.
    presetData.sliders.clear();
    presetData.checkBoxes.clear();
    if (auto r = ReadSliders(root, presetData.sliders); !r)
        return r;
    if (auto r = ReadCheckBoxes(root, presetData.checkBoxes); !r)
        return r;
    if (auto r = PrepareLegacyRead(root, pluginVersion); !r)
        return r;
    // The handler is used without a null test, so it must have been created, which Initialise
    // does, before an older file is read.
    if (auto r = pLegacyHandler->ReadLegacyCategories(root, pluginVersion); !r)
        return r;
    return FinishLegacyRead(pluginVersion);
}

// Appends the sliders in file order. One bad entry fails the whole read, with the earlier ones
// already in the vector.
PresetResult<> PresetFileBase::ReadSliders(const XqTiXmlElement& root, std::vector<HyperSlider>& sliders)
{
    // FirstChild matches the value of any kind of node, and a text or comment can have the value
    // "Sliders" as well, hence the ToElement test that follows.
    const TiXmlNode* node = root.FirstChild("Sliders");
    if (!node)
        return XqCore::success();
    const TiXmlElement* list = node->ToElement();
    if (!list)
        return Parse("Sliders was not a valid XML element.");
    for (const TiXmlNode* child = list->FirstChild("Slider"); child; child = child->NextSibling("Slider")) {
        const TiXmlElement* e = child->ToElement();
        if (!e)
            return Parse("Slider was not a valid XML element.");
        HyperSlider slider;
        slider.strName = AttributeText(*e, "Name");
        // Lenient reading: a missing ID counts as 0 and "12abc" as 12. The 64-bit result lets the
        // check catch "-1" and "4294967296" before the cast to 32 bits further down; "4294967295"
        // is the largest ID accepted.
        const long long id = AtoiValue(AttributeText(*e, "SliderID"));
        if (id < 0 || id > 0xFFFFFFFFll)
            return Parse("Invalid slider ID.");
        const String min = AttributeText(*e, "Min"), max = AttributeText(*e, "Max"), def = AttributeText(*e, "Default"),
                     value = AttributeText(*e, "Value");
        const long long scale = AtoiValue(AttributeText(*e, "Scale"));
        if (scale < 0 || scale > 3)
            return Parse("Invalid scale type.");
        const std::optional<float> fMin = FiniteFloat(min);
        if (!fMin)
            return Value("Invalid min.");
        const std::optional<float> fMax = FiniteFloat(max);
        if (!fMax)
            return Value("Invalid max.");
        const std::optional<float> fDefault = FiniteFloat(def);
        if (!fDefault)
            return Value("Invalid default.");
        const std::optional<float> fValue = FiniteFloat(value);
        if (!fValue)
            return Value("Invalid value.");
        slider.iSliderID = static_cast<std::uint32_t>(id);
        slider.iSliderType = static_cast<std::uint32_t>(scale);
        slider.fMin = *fMin;
        slider.fMax = *fMax;
        slider.fDefault = *fDefault;
        slider.fCurrentValue = slider.fSavedValue = *fValue;
        // Any non-zero number means true, so "2" is true, while the word "true" has no leading
        // number and reads as false.
        slider.bBiDirectional = AtoiValue(AttributeText(*e, "BiDirectional")) != 0;
        sliders.push_back(std::move(slider));
    }
    return XqCore::success();
}

PresetResult<> PresetFileBase::ReadCheckBoxes(const XqTiXmlElement& root, std::vector<MacroCheckBox>& checkBoxes)
{
    const TiXmlNode* node = root.FirstChild("CheckBoxes");
    if (!node)
        return XqCore::success();
    const TiXmlElement* list = node->ToElement();
    if (!list)
        return Parse("CheckBoxes was not a valid XML element.");
    for (const TiXmlNode* child = list->FirstChild("CheckBox"); child; child = child->NextSibling("CheckBox")) {
        const TiXmlElement* e = child->ToElement();
        if (!e)
            return Parse("Checkbox was not a valid XML element.");
        MacroCheckBox box;
        box.strName = AttributeText(*e, "Name");
        const long long id = AtoiValue(AttributeText(*e, "CheckboxID"));
        if (id < 0 || id > 0xFFFFFFFFll)
            return Parse("Invalid checkbox ID.");
        box.iCheckBoxID = static_cast<std::uint32_t>(id);
        // Stricter than BiDirectional of a slider: the text must be exactly "0" or "1", the two
        // BoolText writes. A missing attribute is an empty text and fails the read.
        const String value = AttributeText(*e, "Value");
        if (value == "0")
            box.bCurrentValue = box.bSavedValue = false;
        else if (value == "1")
            box.bCurrentValue = box.bSavedValue = true;
        else
            return Value("Invalid boolean value.");
        checkBoxes.push_back(std::move(box));
    }
    return XqCore::success();
}

PresetResult<> PresetFileBase::ReadCategories(const XqTiXmlElement& root, Parameters& parameters,
                                              ExtraBytesMap& blocks)
{
    // Walks the categories this object already holds, not the elements in the file, so an element
    // with an unknown name is ignored. The reference lets the loop update the flag in place.
    for (auto& [name, active] : presetData.bActivePresetCategories) {
        if (!active)
            continue;
        const TiXmlNode* node = root.FirstChild(name.c_str());
        if (!node) {
            if (IsCategoryRequired(name))
                return ParseError("Missing category: %1").AddTextArgument(name);
            continue;
        }
        const TiXmlElement* category = node->ToElement();
        if (!category)
            return Parse("Category was not a valid XML element.");
        // Anything but exactly "1", a missing attribute included, turns the category off. Its
        // parameters and blocks are read all the same.
        active = AttributeText(*category, "Enabled") == "1";
        if (auto r = ReadParams(*category, parameters); !r)
            return r;
        if (auto r = ReadExtraBytes(*category, blocks); !r)
            return r;
    }
    return XqCore::success();
}

PresetResult<> PresetFileBase::ReadParams(const XqTiXmlElement& category, Parameters& parameters)
{
    for (const TiXmlNode* child = category.FirstChild("Param"); child; child = child->NextSibling("Param")) {
        const TiXmlElement* e = child->ToElement();
        if (!e)
            return Parse("Parameter was not a valid XML element.");
        ParamKey key{AttributeText(*e, "ElementID"), AttributeText(*e, "ParamID")};
        const String text = AttributeText(*e, "Value");
        // An unreadable value skips this parameter and does not fail the file. If a key occurs
        // twice, even in two categories, the later value wins, since the categories share one map:
        // 0.2 followed by 0.7 leaves 0.7.
        if (std::optional<SerializedParamValue> value = ParamValueFromText(text))
            parameters.insert_or_assign(std::move(key), *value);
    }
    return XqCore::success();
}

PresetResult<> PresetFileBase::ReadExtraBytes(const XqTiXmlElement& category, ExtraBytesMap& blocks)
{
    const String categoryName(category.Value());
    for (const TiXmlNode* node = category.FirstChild("ExtraBytes"); node; node = NextExtraBytes(*node)) {
        const TiXmlElement* e = node->ToElement();
        if (!e)
            return Parse("Extra bytes was not a valid XML element.");
        const String data = AttributeText(*e, "Data");
        // The target is fetched before the data is examined, so with the default
        // GetExtraBytesTarget an entry exists even when the data is empty or cannot be decoded.
        ExtraBytes* target = GetExtraBytesTarget(blocks, categoryName, AttributeText(*e, "ElementID"));
        if (!target)
            continue;
        if (data.empty()) {
            target->bytes.clear();
            continue;
        }
        std::optional<std::vector<std::uint8_t>> decoded = Util::Base64Decode(data.View());
        // Data that is no valid Base64 leaves an empty block and the read goes on.
        target->bytes = decoded ? std::move(*decoded) : std::vector<std::uint8_t>();
    }
    return XqCore::success();
}

ExtraBytes* PresetFileBase::GetExtraBytesTarget(ExtraBytesMap& blocks, const String& category, const String& element)
{
    // A second block with the same element name gets the existing entry: the category of the first
    // stays, and the caller then replaces the bytes. The pointer refers to the entry inside the
    // map, so what the caller stores lands there directly.
    auto [it, added] = blocks.try_emplace(element);
    if (added)
        it->second.idPresetCategory = category;
    return &it->second;
}

const TiXmlElement* PresetFileBase::NextExtraBytes(const TiXmlNode& node)
{
    // Passes over siblings that are not elements, so with this default the ToElement test in
    // ReadExtraBytes can fail only for the first node.
    return node.NextSiblingElement("ExtraBytes");
}

// This and the three methods below forward to the legacy handler by default; being virtual, they
// let a product replace a single step of the older read. They too need the handler to exist.
PresetResult<> PresetFileBase::ReadLegacyParams(const XqTiXmlElement& category)
{
    return pLegacyHandler->ReadLegacyParams(category);
}

PresetResult<> PresetFileBase::ReadLegacyExtraBytes(const XqTiXmlElement& category)
{
    return pLegacyHandler->ReadLegacyExtraBytes(category);
}

PresetResult<> PresetFileBase::PrepareLegacyRead(const XqTiXmlElement& root, std::uint32_t pluginVersion)
{
    return pLegacyHandler->PrepareLegacyRead(root, pluginVersion);
}

PresetResult<> PresetFileBase::FinishLegacyRead(std::uint32_t pluginVersion)
{
    return pLegacyHandler->FinishLegacyRead(pluginVersion);
}

} // namespace Preset
