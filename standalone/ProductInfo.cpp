/*
 * Builds the product constants on the first request and hands out the same object from then on.
 * The numbers are set first, the texts are formatted from them, and the application description is
 * copied from the finished fields, so the order of the assignments matters.
 */
#include "standalone/ProductInfo.h"

#include "platform/sysinfo/SystemInfo.h"

#include <fmt/format.h>

namespace Plumbline {

namespace {

ProductInfo MakeProductInfo()
{
    using String = XqCore::Private::String;
    ProductInfo info;
    info.majorVersion = XQ_VERSION_MAJOR;
    info.minorVersion = XQ_VERSION_MINOR;
    info.patchVersion = XQ_VERSION_PATCH;
    info.buildNumber = 886;
    info.platform = XqPlatform::SysInfo::VersionPlatformName();
    info.companyName = "Korvane";
    // Version 3.2.1 gives "30201". Minor and patch have to stay below 100 for the number to be
    // unique: 3.0.100 and 3.1.0 would both give "30100".
    info.versionNumber = fmt::format("{}", info.majorVersion * 10000 + info.minorVersion * 100 + info.patchVersion);
    info.referenceNumber = 44510;
    info.iconResource = 33;

    const std::string company = info.companyName.StdString();
    info.shortProductCode = fmt::format("VLT{}", info.majorVersion);
    info.applicationId = fmt::format("VLT{}APP", info.majorVersion);
    info.productName = fmt::format("Veltrane {}", info.majorVersion);
    info.fullProductName = fmt::format("{} {}", company, info.productName.StdString());
    info.version = fmt::format("{}.{}.{}", info.majorVersion, info.minorVersion, info.patchVersion);
    info.versionText = fmt::format("v{version}.{buildNumber}.{platform}", fmt::arg("version", info.version.StdString()),
                                   fmt::arg("buildNumber", info.buildNumber),
                                   fmt::arg("platform", info.platform.StdString()));
    info.buildInformation = fmt::format("{}{}", info.versionText.StdString(), "");
    // The application id carries the major version, so raising that moves the settings to a
    // different key, while a minor or patch change keeps them.
    info.settingsKey = fmt::format("SOFTWARE/{}/{}", company, info.applicationId.StdString());
    info.windowTitle = info.fullProductName;

    ApplicationDescription& d = info.applicationDescription;
    d.company = info.companyName;
    d.productCode = info.applicationId;
    // Takes the digits-only number, not the longer text that ProductInfo keeps under the same
    // field name.
    d.versionText = info.versionNumber;
    d.displayName = info.productName;
    d.buildNumber = info.buildNumber;
    d.secondNumber = info.referenceNumber;
    d.resourceType = String("XQRESEMBED");
    d.iconResourceId = info.iconResource;
    d.resourceFolder = String("/resources");
    d.layoutFolder = String("UI/Layout");
    d.bundleIdentifier = String("com.korvane.veltrane3.app");
    d.accessibilityEnabled = true;
    d.lastFlag = false;
    return info;
}

} // namespace

const ProductInfo& GetProductInfo()
{
    // The language runs this initialisation once even when several threads make the first call
    // together; the others wait until it is done.
    static const ProductInfo info = MakeProductInfo();
    return info;
}

} // namespace Plumbline
