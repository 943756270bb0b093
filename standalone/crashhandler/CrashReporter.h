#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Whether and how the program reports its crashes: only with the user's analytics consent, into
// the report folder under the user's state folder, with the handler program found beside the
// program's own file. Runs once on the UI thread at launch; blocks on the settings and the file
// system and allocates.
namespace Plumbline {

struct CrashReporterProductInfo {
    std::string product; // annotation Product, report folder name, the program's settings key
    std::string version;
    std::string build;   // "0" marks a development build
    std::string productDisplay;
    std::string refcon;
    std::map<std::string, std::string> serverParameters;
    bool throttleUploads = true; // false adds "--no-rate-limit"
};

struct CrashReporterConfig {
    std::string databasePath;
    std::string handlerPath;
    std::map<std::string, std::string> annotations;
    std::string uploadUrl; // empty: reports stay on disk
    std::vector<std::string> handlerArguments;
    bool valid = false; // the other fields are meaningless while false
};

enum class CrashAnnotation { Product, ProductDisplay, Version, URL, UserID, Refcon };
const char* CrashAnnotationName(CrashAnnotation annotation);
inline constexpr const char* kServerParameterPrefix = "ServerParameterPrefix_";
// The format that the handler writes its reports in, named by the annotation "format".
inline constexpr const char* kCrashReportFormat = "veltrane-crash-report-1";
inline constexpr const char* kCrashHandlerProgram = "veltrane-crash-handler";

// "{version}.{build}" with "dev" after a build of exactly "0".
std::string FormatCrashVersion(const std::string& version, const std::string& build);
// The upload endpoint the build was configured with (empty unless given): the test one for the
// developer setting "AnalyticsTest".
std::string CrashUploadUrl(bool test);
// "EnableAnalytics" of the program's own key, else of the maker-wide key; false when neither.
bool CrashReportConsent(const std::string& product);

// <state folder>/Korvane/<product>/Crash Reporter/db; nothing without a state folder.
std::optional<std::string> GetCrashDatabasePath(const std::string& product);
// The handler program beside the running program's file, or where the install step puts it
// (libexec/veltrane/ beside the program's bin/) when only that exists; nothing when the program's
// file is unknown.
std::optional<std::string> GetCrashHandlerPath();
// Makes the folder and its parents (mode 0700); failures are ignored.
void EnsureCrashDatabaseFolder(const std::string& path);
// The report folder exists (made when missing), is a folder of ours and takes new files.
bool EnableCrashReportUploads(const std::string& path);

CrashReporterConfig MakeCrashReporterConfig(const CrashReporterProductInfo& info);
// The same with the handler program's location given (nothing: none).
CrashReporterConfig MakeCrashReporterConfig(const CrashReporterProductInfo& info,
                                            const std::optional<std::string>& handlerPath);

// Holds the installed crash handler for the program's lifetime; removes it when destroyed.
class CrashReporter {
public:
    CrashReporter() = default;
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    bool IsActive() const { return m_active; }

private:
    friend std::unique_ptr<CrashReporter> StartCrashReporter(const CrashReporterProductInfo&);
    bool m_active = false;
};

// Always returns a reporter; it is active only with a valid configuration.
std::unique_ptr<CrashReporter> StartCrashReporter(const CrashReporterProductInfo& info);

} // namespace Plumbline
