#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Application.h"

#include <cstdint>

namespace Plumbline {

// The program's product and build constants. Made once, on first use, from the project's version
// and a few numbers and texts; unchanged afterwards. Any thread.
struct ProductInfo {
    using String = XqCore::Private::String;

    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;
    std::int32_t buildNumber = 0;
    String platform;
    String companyName;
    // The decimal digits of major * 10000 + minor * 100 + patch.
    String versionNumber;
    std::int32_t referenceNumber = 0;
    std::int32_t iconResource = 0;

    String shortProductCode; // VLT3
    String applicationId;    // VLT3APP
    String productName;      // Veltrane 3
    String fullProductName;  // Korvane Veltrane 3
    String version;          // 3.0.0
    String versionText;      // v3.0.0.886.LINUX64
    String buildInformation; // the version text and an empty suffix
    // The program's settings key, '/'-separated as the settings store takes it.
    String settingsKey;
    String windowTitle;
    ApplicationDescription applicationDescription;
};

const ProductInfo& GetProductInfo();

} // namespace Plumbline
