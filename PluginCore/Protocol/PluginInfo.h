#pragma once

#include <cstddef>
#include <cstdint>

// The product description the core returns for GetPluginInfo: 9436 bytes, little-endian. Texts are
// UTF-8 with a terminating NUL, cut on a character boundary; booleans are u32 holding 0 or 1.
// Reserved ranges are never written by the core.

// A four-character code: the first character in the most significant byte.
constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

inline constexpr std::size_t kPluginInfoChannelLayoutCount = 21;
inline constexpr std::size_t kPluginInfoMaxPairs = 15; // the sixteenth entry is the terminator

struct PluginInfo {
    char makerName[64];
    char makerFullName[256];
    char makerIdentifier[256];
    char productCodeText[64];
    char productName[64];
    char versionedProductName[256];
    std::uint32_t hasAraBlock;
    std::uint8_t araBlock[128]; // written only when present
    char versionText[64];
    std::uint32_t versionNumber; // MMmmpp above 9999, else Mmp0
    std::uint32_t buildNumber;
    std::uint32_t pluginId;
    std::uint32_t stateFormatVersion;
    std::uint32_t hasSeparateController;
    std::uint32_t capabilityA2;
    std::uint32_t isInstrument;
    std::uint32_t wantsMidiInput;
    std::uint32_t auxInputBusCount;
    std::uint32_t auxOutputBusCount;
    std::uint32_t sideChainMode;
    // mono, mono in / stereo out, stereo, LRC, LRS, LRCS, quad, 5.0, 5.1, 7.0, 7.0 SDDS, 7.1,
    // 7.1.2, 7.0.2, 7.1 SDDS, 7.0.4, 7.1.4, 9.0.6, 9.1.6 and two further layouts
    std::uint32_t channelLayouts[kPluginInfoChannelLayoutCount];
    std::uint32_t capabilityC1;
    std::uint32_t editorResizable;
    std::uint32_t reserved1292;
    std::uint32_t usesLogParameterMapping;
    std::uint32_t qmsMode;
    std::uint32_t defaultChannelConfig;
    char textT1[64];
    std::uint32_t hasNoAuxInputBuses;
    std::uint32_t capabilityC3;
    std::int32_t editorWidth;
    std::int32_t editorHeight;
    char textT2[1024];
    std::int32_t valueV3;
    std::uint32_t valueV4;
    char textT3[64];
    char textT4[1024];
    std::uint8_t reserved3508[52];
    std::uint32_t productCode;
    std::uint32_t subCategoryBits;
    char versionedProductName2[256];
    char makerNameVariants[1024];
    std::uint32_t makerCode;
    char productNameVariants[1024];
    char textT5[1024];
    std::uint8_t reserved6900[1024];
    std::uint32_t productCode2;
    std::uint32_t valueV6;
    std::uint32_t flagD2;
    std::uint32_t flagD2Again;
    std::uint32_t flagD1;
    std::uint32_t flagD3;
    std::uint32_t flagD4;
    std::uint32_t flagD5;
    std::uint32_t flagD6;
    std::uint32_t flagD7;
    std::uint32_t flagD8;
    std::uint32_t flagD9;
    std::uint32_t flagD10;
    std::uint32_t valuesW1to9[9];
    std::uint8_t reserved8012[4];
    std::uint32_t valuesW10to15[6];
    std::uint8_t reserved8040[8];
    std::uint32_t valuesW16to19[4];
    std::uint32_t flagD11;
    char textT6[64];
    char versionedProductNameText[64];
    std::uint32_t pairFirst[kPluginInfoMaxPairs + 1];
    std::uint32_t pairSecond[kPluginInfoMaxPairs + 1];
    std::uint32_t audioUnitType;
    std::uint32_t audioUnitManufacturer;
    std::uint32_t audioUnitSubtype;
    char audioUnitName[64];
    std::uint32_t manufacturerCode2;
    std::uint32_t productCode3;
    std::uint32_t valueV7;
    char textT7[1024];
};

static_assert(sizeof(PluginInfo) == 9436);
static_assert(offsetof(PluginInfo, makerFullName) == 64);
static_assert(offsetof(PluginInfo, makerIdentifier) == 320);
static_assert(offsetof(PluginInfo, productCodeText) == 576);
static_assert(offsetof(PluginInfo, productName) == 640);
static_assert(offsetof(PluginInfo, versionedProductName) == 704);
static_assert(offsetof(PluginInfo, hasAraBlock) == 960);
static_assert(offsetof(PluginInfo, araBlock) == 964);
static_assert(offsetof(PluginInfo, versionText) == 1092);
static_assert(offsetof(PluginInfo, versionNumber) == 1156);
static_assert(offsetof(PluginInfo, buildNumber) == 1160);
static_assert(offsetof(PluginInfo, pluginId) == 1164);
static_assert(offsetof(PluginInfo, stateFormatVersion) == 1168);
static_assert(offsetof(PluginInfo, hasSeparateController) == 1172);
static_assert(offsetof(PluginInfo, sideChainMode) == 1196);
static_assert(offsetof(PluginInfo, channelLayouts) == 1200);
static_assert(offsetof(PluginInfo, capabilityC1) == 1284);
static_assert(offsetof(PluginInfo, editorResizable) == 1288);
static_assert(offsetof(PluginInfo, usesLogParameterMapping) == 1296);
static_assert(offsetof(PluginInfo, qmsMode) == 1300);
static_assert(offsetof(PluginInfo, defaultChannelConfig) == 1304);
static_assert(offsetof(PluginInfo, textT1) == 1308);
static_assert(offsetof(PluginInfo, hasNoAuxInputBuses) == 1372);
static_assert(offsetof(PluginInfo, capabilityC3) == 1376);
static_assert(offsetof(PluginInfo, editorWidth) == 1380);
static_assert(offsetof(PluginInfo, editorHeight) == 1384);
static_assert(offsetof(PluginInfo, textT2) == 1388);
static_assert(offsetof(PluginInfo, valueV3) == 2412);
static_assert(offsetof(PluginInfo, valueV4) == 2416);
static_assert(offsetof(PluginInfo, textT3) == 2420);
static_assert(offsetof(PluginInfo, textT4) == 2484);
static_assert(offsetof(PluginInfo, reserved3508) == 3508);
static_assert(offsetof(PluginInfo, productCode) == 3560);
static_assert(offsetof(PluginInfo, subCategoryBits) == 3564);
static_assert(offsetof(PluginInfo, versionedProductName2) == 3568);
static_assert(offsetof(PluginInfo, makerNameVariants) == 3824);
static_assert(offsetof(PluginInfo, makerCode) == 4848);
static_assert(offsetof(PluginInfo, productNameVariants) == 4852);
static_assert(offsetof(PluginInfo, textT5) == 5876);
static_assert(offsetof(PluginInfo, reserved6900) == 6900);
static_assert(offsetof(PluginInfo, productCode2) == 7924);
static_assert(offsetof(PluginInfo, valueV6) == 7928);
static_assert(offsetof(PluginInfo, flagD2) == 7932);
static_assert(offsetof(PluginInfo, flagD2Again) == 7936);
static_assert(offsetof(PluginInfo, flagD1) == 7940);
static_assert(offsetof(PluginInfo, flagD3) == 7944);
static_assert(offsetof(PluginInfo, flagD5) == 7952);
static_assert(offsetof(PluginInfo, flagD6) == 7956);
static_assert(offsetof(PluginInfo, flagD8) == 7964);
static_assert(offsetof(PluginInfo, flagD9) == 7968);
static_assert(offsetof(PluginInfo, valuesW1to9) == 7976);
static_assert(offsetof(PluginInfo, valuesW10to15) == 8016);
static_assert(offsetof(PluginInfo, valuesW16to19) == 8048);
static_assert(offsetof(PluginInfo, flagD11) == 8064);
static_assert(offsetof(PluginInfo, textT6) == 8068);
static_assert(offsetof(PluginInfo, versionedProductNameText) == 8132);
static_assert(offsetof(PluginInfo, pairFirst) == 8196);
static_assert(offsetof(PluginInfo, pairSecond) == 8260);
static_assert(offsetof(PluginInfo, audioUnitType) == 8324);
static_assert(offsetof(PluginInfo, audioUnitManufacturer) == 8328);
static_assert(offsetof(PluginInfo, audioUnitSubtype) == 8332);
static_assert(offsetof(PluginInfo, audioUnitName) == 8336);
static_assert(offsetof(PluginInfo, manufacturerCode2) == 8400);
static_assert(offsetof(PluginInfo, productCode3) == 8404);
static_assert(offsetof(PluginInfo, valueV7) == 8408);
static_assert(offsetof(PluginInfo, textT7) == 8412);
