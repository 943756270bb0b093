/*
 * Decides at launch whether crashes are reported and, if so, installs the crash handler with what
 * it needs. StartCrashReporter gets its configuration from MakeCrashReporterConfig, which tests
 * consent, the report folder and the handler program in that order and returns an invalid
 * configuration at the first failure. A valid one becomes the options and command-line arguments
 * given to XqPlatform::Crash::Install. The CrashReporter keeps the outcome, so its destructor
 * undoes only an install that succeeded.
 */
#include "standalone/crashhandler/CrashReporter.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "platform/crash/CrashHandler.h"
#include "platform/shell/FileSystem.h"
#include "platform/shell/KnownFolders.h"

#include <fmt/format.h>

namespace Plumbline {

namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

// Used alone for the maker-wide settings and, with "/<product>" appended, for those of one
// program.
constexpr const char* kMakerKey = "SOFTWARE/Korvane";

} // namespace

const char* CrashAnnotationName(CrashAnnotation annotation)
{
    switch (annotation) {
    case CrashAnnotation::Product: return "Product";
    case CrashAnnotation::ProductDisplay: return "ProductDisplay";
    case CrashAnnotation::Version: return "Version";
    case CrashAnnotation::URL: return "URL";
    case CrashAnnotation::UserID: return "UserID";
    case CrashAnnotation::Refcon: return "Refcon";
    }
    // Reached only by a value that is none of the enumerators, as each of them returns above.
    return "";
}

std::string FormatCrashVersion(const std::string& version, const std::string& build)
{
    // The build is compared as text: version "1.2" with build "0" gives "1.2.0dev", while build
    // "00" gives "1.2.00".
    return fmt::format("{}.{}{}", version, build, build == "0" ? "dev" : "");
}

std::string CrashUploadUrl(bool test)
{
    return test ? XQ_CRASH_TEST_UPLOAD_URL : XQ_CRASH_UPLOAD_URL;
}

bool CrashReportConsent(const std::string& product)
{
    // Read first because it is the default of the second lookup: a product's own false wins over a
    // maker-wide true.
    const bool makerWide = ConfigFileImpl(String(kMakerKey)).GetBool("EnableAnalytics", false);
    return ConfigFileImpl(String(fmt::format("{}/{}", kMakerKey, product))).GetBool("EnableAnalytics", makerWide);
}

std::optional<std::string> GetCrashDatabasePath(const std::string& product)
{
    auto state = XqPlatform::StateHomeFolder();
    // The product becomes a single folder name in the path. A slash would add levels, and ".."
    // would put the reports outside the Korvane folder.
    if (!state || product.empty() || product.find('/') != std::string::npos || product == "." || product == "..")
        return std::nullopt;
    return fmt::format("{}/Korvane/{}/Crash Reporter/db", *state, product);
}

std::optional<std::string> GetCrashHandlerPath()
{
    auto program = XqPlatform::ProgramFile();
    if (!program)
        return std::nullopt;
    const auto slash = program->rfind('/');
    if (slash == std::string::npos)
        return std::nullopt;
    // Keeps the trailing slash, so "/opt/a/bin/App" gives "/opt/a/bin/" and names can be appended
    // directly.
    const std::string folder = program->substr(0, slash + 1);
    const std::string beside = folder + kCrashHandlerProgram;
    // Installed, the program sits in bin/ and the handler in libexec/veltrane/ of the same prefix.
    const std::string installed = folder + "../libexec/veltrane/" + kCrashHandlerProgram;
    // The file beside the program wins when both exist. With neither, the path beside is still
    // returned, so a result doesn't prove that the handler exists; MakeCrashReporterConfig tests
    // that.
    if (!XqPlatform::StatPath(beside) && XqPlatform::StatPath(installed))
        return installed;
    return beside;
}

void EnsureCrashDatabaseFolder(const std::string& path)
{
    (void)XqPlatform::Crash::MakeReportFolder(path);
}

bool EnableCrashReportUploads(const std::string& path)
{
    return XqPlatform::Crash::MakeReportFolder(path);
}

CrashReporterConfig MakeCrashReporterConfig(const CrashReporterProductInfo& info)
{
    return MakeCrashReporterConfig(info, GetCrashHandlerPath());
}

CrashReporterConfig MakeCrashReporterConfig(const CrashReporterProductInfo& info,
                                            const std::optional<std::string>& handlerPath)
{
    CrashReporterConfig config;
    const std::string version = FormatCrashVersion(info.version, info.build);
    // Comes before the folder is made, so that without consent nothing is created on disk. The
    // early returns hand back a config whose valid is still false.
    if (!CrashReportConsent(info.product))
        return config;
    const bool analyticsTest = ConfigFileImpl(String("SOFTWARE/xqodev/config")).GetUInt("AnalyticsTest", 0) != 0;
    const std::string userId = ConfigFileImpl(String(kMakerKey)).GetString("UserID", String()).StdString();
    std::vector<std::string> arguments;
    if (!info.throttleUploads)
        arguments.emplace_back("--no-rate-limit");

    auto database = GetCrashDatabasePath(info.product);
    if (!database)
        return config;
    EnsureCrashDatabaseFolder(*database);
    if (!EnableCrashReportUploads(*database))
        return config;

    std::string uploadUrl = CrashUploadUrl(analyticsTest);
    std::map<std::string, std::string> annotations{
        {CrashAnnotationName(CrashAnnotation::Product), info.product},
        {CrashAnnotationName(CrashAnnotation::ProductDisplay), info.productDisplay},
        {CrashAnnotationName(CrashAnnotation::Version), version},
        {CrashAnnotationName(CrashAnnotation::URL), uploadUrl},
        {CrashAnnotationName(CrashAnnotation::UserID), userId},
        {CrashAnnotationName(CrashAnnotation::Refcon), info.refcon},
    };
    // The prefix keeps a server parameter from replacing a fixed annotation: "Version" is stored
    // as "ServerParameterPrefix_Version". Entries with an empty key or value are dropped.
    for (const auto& [key, value] : info.serverParameters)
        if (!key.empty() && !value.empty())
            annotations[kServerParameterPrefix + key] = value;
    annotations["format"] = kCrashReportFormat;

    // Only a regular file counts: it is run. Any failure of the test leaves reporting off.
    if (!handlerPath)
        return config;
    const auto status = XqPlatform::StatPath(*handlerPath);
    if (!status || !status->isRegularFile || XqPlatform::AccessPath(*handlerPath, XqPlatform::AccessMode::Read) != 0)
        return config;

    // Filled only after the last check, so an invalid config has empty fields. The URL can be
    // moved because the annotations already hold their own copy.
    config.databasePath = std::move(*database);
    config.handlerPath = *handlerPath;
    config.annotations = std::move(annotations);
    config.uploadUrl = std::move(uploadUrl);
    config.handlerArguments = std::move(arguments);
    config.valid = true;
    return config;
}

CrashReporter::~CrashReporter()
{
    // An inactive reporter installed nothing, so destroying it must leave the process's crash
    // handling alone.
    if (m_active)
        XqPlatform::Crash::Uninstall();
}

std::unique_ptr<CrashReporter> StartCrashReporter(const CrashReporterProductInfo& info)
{
    auto reporter = std::make_unique<CrashReporter>();
    const CrashReporterConfig config = MakeCrashReporterConfig(info);
    // Callers get an inactive reporter rather than null, so they can ask IsActive without a test
    // first.
    if (!config.valid)
        return reporter;
    XqPlatform::Crash::Options options;
    options.reportFolder = config.databasePath;
    options.annotations.assign(config.annotations.begin(), config.annotations.end());
    options.handlerProgram = config.handlerPath;
    // A user who started the program from a terminal learns where its report is.
    options.announceAs = "VeltraneApp";
    options.completedExtension = ".report";
    // The handler program ends with code 2 on an argument it doesn't know, so one added here must
    // also be parsed in its main.
    options.handlerArguments.push_back("--product=" + info.product);
    if (!config.uploadUrl.empty())
        options.handlerArguments.push_back("--url=" + config.uploadUrl);
    options.handlerArguments.insert(options.handlerArguments.end(), config.handlerArguments.begin(),
                                    config.handlerArguments.end());
    reporter->m_active = XqPlatform::Crash::Install(options);
    return reporter;
}

} // namespace Plumbline
