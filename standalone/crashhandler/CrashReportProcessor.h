#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the handler program does with the report folder: completes each report the crashed
// process left ("<stem>.crash") with symbolised frames and build ids into "<stem>.report", and
// sends finished reports once ("<stem>.sent" afterwards) when the user consented and an endpoint
// is configured. One thread; blocks on files and the network; allocates.
//
// A completed report is the crash report with, before its "end" line, one line per frame:
//   symbol 0x<address> <build id or -> <function>+0x<offset, or ?> <module file, or ?>
namespace Plumbline::CrashReports {

struct SymbolisedFrame {
    std::uint64_t address = 0;
    std::string module;   // the file mapped at the address; empty when none is
    std::string buildId;  // lower-case hexadecimal; empty when the file has none
    std::string function; // empty when no symbol covers the address
    std::uint64_t offset = 0;
};

// The frames of a crash report, named from the files of its module map.
std::vector<SymbolisedFrame> SymboliseReport(const std::string& report);
// The report with its symbol lines; nothing when it is not a crash report.
std::optional<std::string> CompleteReport(const std::string& report);

struct HandlerSettings {
    std::string database;
    std::string uploadUrl; // empty: nothing is sent
    std::string product;   // whose consent counts
    bool rateLimit = true; // at most one upload an hour
};

// Completes every report whose process has gone or whose writing ended, and removes the empty
// files of processes that have gone. Returns how many it completed.
int CompletePendingReports(const std::string& database);
// Sends the completed reports, oldest first, as a multipart POST with their annotations. Returns
// how many the endpoint accepted.
int UploadReports(const HandlerSettings& settings, std::int64_t nowSeconds);

// The body of the POST of one report, and its content type.
struct UploadBody {
    std::string contentType;
    std::string body;
};
UploadBody MakeUploadBody(const std::string& completedReport, const std::string& fileName);

} // namespace Plumbline::CrashReports
