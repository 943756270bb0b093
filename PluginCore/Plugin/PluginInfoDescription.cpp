/*
 * Fills the fixed-size description record of a plug-in from the product's definition.
 * GetDescription collects the definition, the host code and the host's trait and hands them to
 * FillPluginInfo, which writes the caller's record field by field and keeps no state of its own.
 * Texts are cut to the width of their field and flags become 0 or 1. Most values are copied as
 * they are; the default channel configuration and the editor size also depend on the host, and the
 * size on the plug-in format too.
 */
#include "PluginCore/Plugin/PluginInfoDescription.h"

#include "PluginCore/Plugin/HostApplication.h"
#include "PluginCore/Plugin/PluginCore.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginFactory.h"
#include "PluginCore/Protocol/PluginInfo.h"

#include <algorithm>
#include <cstring>

namespace XqPluginCore {

void CopyDescriptionText(char* field, std::size_t width, const String& text)
{
    // With no room even for the terminator nothing is written; width - 1 would otherwise wrap
    // round to a huge limit.
    if (width == 0)
        return;
    String cut = text;
    // One byte is kept for the NUL: with a width of 8, a 10-byte text is cut to at most 7 bytes,
    // or fewer if the cut would split a character.
    if (cut.size() > width - 1)
        cut.TruncateUtf8(static_cast<unsigned int>(width - 1));
    // Also stops at a NUL inside the text, so the field never holds bytes past its terminator.
    const std::size_t length = std::strlen(cut.c_str());
    std::memcpy(field, cut.c_str(), length);
    field[length] = '\0';
}

namespace {

// Accepts only real arrays, so the width is deduced from the field's type and cannot disagree with
// it.
template <std::size_t width> void CopyText(char (&field)[width], const String& text)
{
    CopyDescriptionText(field, width, text);
}

std::uint32_t Bool(bool value)
{
    return value ? 1u : 0u;
}

} // namespace

CoreRetval PluginCore::GetDescription(PluginInfoRequest& request)
{
    // The text comes from the caller and may lack a terminator; forcing the last byte makes later
    // string reads stop inside the array. This happens even if the call then returns NullData.
    request.staticInfo.coreConfiguration[sizeof request.staticInfo.coreConfiguration - 1] = '\0';
    const PluginDefinition& definition = PluginFactory::DefinitionInstance();
    if (!request.info)
        return CoreRetval::NullData;
    const std::int64_t host = GetHostApplication();
    FillPluginInfo(definition, request.staticInfo.pluginFormat, host, GetHostTraitD(), *request.info);
    return CoreRetval::Success;
}

void FillPluginInfo(const PluginDefinition& d, std::uint32_t format, std::int64_t host, bool hostTraitD,
                    PluginInfo& info)
{
    CopyText(info.makerName, d.GetMakerName());
    CopyText(info.makerFullName, d.GetMakerFullName());
    CopyText(info.makerIdentifier, d.GetMakerIdentifier());
    // The copy takes the full size of the record's array, so the definition's block must be at
    // least that long. Without a block only the flag is written and the bytes keep their old
    // content, so readers must test hasAraBlock first.
    if (const auto ara = d.GetAraBlock()) {
        info.hasAraBlock = 1;
        std::memcpy(info.araBlock, ara->data(), sizeof info.araBlock);
    } else {
        info.hasAraBlock = 0;
    }
    CopyText(info.productCodeText, d.GetProductCodeText());
    CopyText(info.productName, d.GetProductName());
    CopyText(info.versionedProductName, d.GetVersionedProductName());
    CopyText(info.textT3, d.GetTextT3());
    CopyText(info.versionText, d.GetVersionText());
    info.versionNumber = d.GetVersionNumber();
    info.buildNumber = d.GetBuildNumber();
    info.pluginId = d.GetPluginId();
    info.stateFormatVersion = d.GetStateFormatVersion();
    info.hasSeparateController = Bool(d.HasSeparateController());
    info.capabilityA2 = Bool(d.GetCapabilityA2());
    info.isInstrument = Bool(d.IsInstrument());
    info.wantsMidiInput = Bool(d.WantsMidiInput());
    info.qmsMode = d.GetQmsMode();
    info.auxInputBusCount = d.GetAuxInputBusCount();
    info.sideChainMode = d.GetSideChainMode();
    info.auxOutputBusCount = d.GetAuxOutputBusCount();
    CopyText(info.textT1, d.GetTextT1());
    // Layouts are numbered from 1 in the definition but stored from index 0: layout 1 lands in
    // channelLayouts[0].
    for (std::uint32_t layout = 1; layout <= kPluginInfoChannelLayoutCount; ++layout)
        info.channelLayouts[layout - 1] = Bool(d.SupportsChannelLayout(layout));
    info.capabilityC1 = Bool(d.GetCapabilityC1());
    info.editorResizable = Bool(d.IsEditorResizable());
    info.reserved1292 = 0;
    info.capabilityC3 = Bool(d.GetCapabilityC3());

    const std::uint32_t channelConfig = d.GetDefaultChannelConfig();
    // In the host kHostLive any other default is reported as 1: a 3 becomes 1 there and stays 3
    // elsewhere.
    info.defaultChannelConfig = (channelConfig != 1 && host == kHostLive) ? 1 : channelConfig;
    info.hasNoAuxInputBuses = Bool(d.HasNoAuxInputBuses());
    info.flagD11 = Bool(d.GetFlagD11());

    // Uses info.editorResizable, which must be filled in before this point. An editor that cannot
    // be resized gets the default size. A resizable VST editor in a host with trait D gets the
    // alternate size if the host code is 5, but the default size if it is 7.
    const bool alternateSize =
        info.editorResizable != 0 &&
        (format == static_cast<std::uint32_t>(PluginFormat::AAXAS) ||
         format == static_cast<std::uint32_t>(PluginFormat::AS) || !hostTraitD ||
         (format == static_cast<std::uint32_t>(PluginFormat::VST) && (host == 5 || host == 6 || host == 35)));
    info.editorWidth = alternateSize ? d.GetAlternateWidth() : d.GetDefaultWidth();
    info.editorHeight = alternateSize ? d.GetAlternateHeight() : d.GetDefaultHeight();

    CopyText(info.textT2, d.GetTextT2());
    info.valueV3 = d.GetValueV3();
    info.valueV4 = d.GetValueV4();
    CopyText(info.textT4, d.GetOptionalTextT4().value_or(String()));
    info.productCode = d.GetProductCode();
    info.subCategoryBits = d.GetSubCategoryBits();
    CopyText(info.versionedProductName2, d.GetVersionedProductName2());
    CopyText(info.makerNameVariants, d.GetMakerNameVariants());
    info.makerCode = d.GetMakerCode();
    CopyText(info.productNameVariants, d.GetProductNameVariants());
    CopyText(info.textT5, d.GetTextT5());
    info.productCode2 = d.GetProductCode2();
    info.flagD5 = Bool(d.GetFlagD5());
    info.valueV6 = d.GetValueV6();
    info.flagD1 = Bool(d.GetFlagD1());
    info.flagD2 = Bool(d.GetFlagD2());
    info.flagD3 = Bool(d.GetFlagD3());
    info.flagD4 = Bool(d.GetFlagD4());
    CopyText(info.textT6, d.GetTextT6());
    CopyText(info.versionedProductNameText, d.GetVersionedProductNameText());
    info.flagD6 = Bool(d.GetFlagD6());
    info.flagD7 = Bool(d.GetFlagD7());
    info.flagD10 = Bool(d.GetFlagD10());
    info.flagD9 = Bool(d.GetFlagD9());
    // Values 1 to 19 are spread over three arrays, each indexed from its own first number: value
    // 10 goes to valuesW10to15[0] and value 19 to valuesW16to19[3].
    for (std::uint32_t i = 1; i <= 9; ++i)
        info.valuesW1to9[i - 1] = d.GetValueW(i);
    for (std::uint32_t i = 10; i <= 15; ++i)
        info.valuesW10to15[i - 10] = d.GetValueW(i);
    for (std::uint32_t i = 16; i <= 19; ++i)
        info.valuesW16to19[i - 16] = d.GetValueW(i);

    const auto pairs = d.GetPairList();
    // Pairs beyond the limit are dropped. A zero pair ends the list, so both arrays need one slot
    // more than kPluginInfoMaxPairs: three pairs fill slots 0 to 2 and the end mark goes into slot
    // 3.
    const std::size_t pairCount = std::min(pairs.size(), kPluginInfoMaxPairs);
    for (std::size_t i = 0; i < pairCount; ++i) {
        info.pairFirst[i] = pairs[i].first;
        info.pairSecond[i] = pairs[i].second;
    }
    info.pairFirst[pairCount] = 0;
    info.pairSecond[pairCount] = 0;

    info.usesLogParameterMapping = Bool(d.UsesLogParameterMapping());
    info.flagD2Again = Bool(d.GetFlagD2Again());
    info.flagD8 = Bool(d.GetFlagD8());
    info.audioUnitType = d.GetAudioUnitType();
    info.audioUnitManufacturer = d.GetAudioUnitManufacturer();
    info.audioUnitSubtype = d.GetAudioUnitSubtype();
    CopyText(info.audioUnitName, d.GetAudioUnitName());
    info.manufacturerCode2 = d.GetManufacturerCode2();
    info.productCode3 = d.GetProductCode3();
    info.valueV7 = d.GetValueV7();
    CopyText(info.textT7, d.GetTextT7());
}

} // namespace XqPluginCore
