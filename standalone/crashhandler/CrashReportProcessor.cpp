/*
 * Turns raw crash files into finished reports and posts them, with each file's extension as its
 * state: ".crash" as written by the crashed process, ".report" once completed, ".sent" once
 * accepted by the server. CompletePendingReports makes the first step through CompleteReport,
 * which adds the symbol lines that SymboliseReport works out from the frame addresses and the
 * module map. UploadReports makes the second, wrapping each report with MakeUploadBody. The two
 * passes share only the database directory, so a fresh crash goes out in the same round only when
 * completion runs before the upload.
 */
#include "standalone/crashhandler/CrashReportProcessor.h"

#include "platform/crash/CrashHandler.h"
#include "standalone/crashhandler/CrashReporter.h"

// Keeps the library's one-letter U() macro out of this file.
#define _TURN_OFF_PLATFORM_STRING
#include <cpprest/http_client.h>

#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace Plumbline::CrashReports {

namespace {

namespace fs = std::filesystem;

// In seconds, like the times it is compared with: after an upload at 10000 the next may start at
// 13600.
constexpr std::int64_t kUploadInterval = 3600;
constexpr const char* kLastUploadFile = "last-upload";

// A closing newline adds no empty line: "a\nend\n" gives "a" and "end", so CompleteReport can look
// for the end mark in the last element.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Takes "0x" and 1 to 16 lower-case digits, nothing before or after. The limit of 18 characters
// keeps the value within 64 bits, so the multiplication cannot overflow. "0x1f" gives 1 * 16 + 15
// = 31.
std::optional<std::uint64_t> ParseHex(const std::string& text)
{
    if (text.size() < 3 || text.compare(0, 2, "0x") != 0 || text.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

struct Module {
    std::string file;
    std::uint64_t base = 0;
};

// The files of the module map, each with the address where its start is mapped.
std::vector<Module> ModulesOf(const std::vector<std::string>& lines)
{
    std::vector<Module> modules;
    bool inMaps = false;
    for (const auto& line : lines) {
        if (line == "maps") {
            inMaps = true;
            continue;
        }
        if (!inMaps || line == "end")
            continue;
        std::istringstream in(line);
        std::string range, perms, offset, device, inode;
        // The five fields are split at blanks, but the path is the rest of the line, so a path
        // with blanks in it stays whole.
        if (!(in >> range >> perms >> offset >> device >> inode))
            continue;
        std::string file;
        std::getline(in, file);
        file.erase(0, file.find_first_not_of(' '));
        // Left out are anonymous mappings, names such as "[stack]", deleted files, whose path no
        // longer leads to what was mapped, and mappings at an offset other than zero, whose start
        // is not the start of the file.
        if (file.empty() || file.front() != '/' || file.find(" (deleted)") != std::string::npos || offset.find_first_not_of('0') != std::string::npos)
            continue;
        // The map writes its addresses without the "0x" that ParseHex demands. Of several mappings
        // of one file at offset zero, the first counts.
        const auto start = ParseHex("0x" + range.substr(0, range.find('-')));
        const bool known = std::any_of(modules.begin(), modules.end(), [&](const Module& m) { return m.file == file; });
        if (start && !known)
            modules.push_back({file, *start});
    }
    return modules;
}

// The demangler allocates its result with malloc, hence std::free. A name it cannot demangle, such
// as a plain C function's, comes back unchanged.
std::string Demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

struct DwflDeleter {
    void operator()(Dwfl* dwfl) const { dwfl_end(dwfl); }
};

// Blanks separate the fields of a symbol line, so "f(int, char)" is written as "f(int,_char)".
std::string WithoutBlanks(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// A missing or unreadable file gives 0, which counts as an upload at time zero.
std::int64_t LastUpload(const std::string& database)
{
    std::ifstream in(database + "/" + kLastUploadFile);
    std::int64_t seconds = 0;
    return in >> seconds ? seconds : 0;
}

// "<time>-<pid>[-n].crash": the process that wrote it.
pid_t WriterOf(const std::string& stem)
{
    // The conversion stops at the first character that is no digit, so "1700-42-1" gives 42.
    const auto dash = stem.find('-');
    if (dash == std::string::npos)
        return 0;
    return static_cast<pid_t>(std::atol(stem.c_str() + dash + 1));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name goes between quotes in a part's header: a quote or backslash would disturb the quoting,
// and a line break would end the header line.
std::string FormField(std::string name)
{
    for (char& c : name)
        if (c == '"' || c == '\r' || c == '\n' || c == '\\')
            c = '_';
    return name;
}

} // namespace

// Gives one entry per readable frame line, in the report's order. A frame that cannot be resolved
// keeps its address and leaves the other fields empty.
std::vector<SymbolisedFrame> SymboliseReport(const std::string& report)
{
    const auto lines = SplitLines(report);
    std::vector<SymbolisedFrame> frames;
    for (const auto& line : lines)
        if (line.rfind("frame ", 0) == 0)
            if (auto address = ParseHex(line.substr(6)))
                frames.push_back({*address, {}, {}, {}, 0});
    if (frames.empty())
        return frames;

    // Static because the Dwfl session keeps pointers to both rather than copies. The null path
    // selects libdwfl's default search for debug files.
    static char* debugInfoPath = nullptr;
    static const Dwfl_Callbacks callbacks = {dwfl_build_id_find_elf, dwfl_standard_find_debuginfo,
                                             dwfl_offline_section_address, &debugInfoPath};
    std::unique_ptr<Dwfl, DwflDeleter> dwfl(dwfl_begin(&callbacks));
    if (!dwfl)
        return frames;
    // Modules can be looked up by address only after the closing report call. The -1 lets libdwfl
    // open the file itself, and the false says that the base is where the file's start lies, not a
    // bias to add to its own addresses.
    dwfl_report_begin(dwfl.get());
    for (const auto& module : ModulesOf(lines))
        dwfl_report_elf(dwfl.get(), module.file.c_str(), module.file.c_str(), -1, module.base, false);
    dwfl_report_end(dwfl.get(), nullptr, nullptr);

    // A call can be the last instruction of its function, and its return address then belongs to
    // the next one. A return address of 0x1005 is therefore looked up as 0x1004; the first frame
    // is looked up as it stands.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SymbolisedFrame& frame = frames[i];
        // Return addresses point after their call; the call itself names the caller's line.
        const Dwarf_Addr lookup = i == 0 ? frame.address : frame.address - 1;
        Dwfl_Module* module = dwfl_addrmodule(dwfl.get(), lookup);
        if (!module)
            continue;
        const char* file = nullptr;
        dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, &file, nullptr);
        const char* name = dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        frame.module = file ? file : name ? name : "";
        const unsigned char* bits = nullptr;
        GElf_Addr vaddr = 0;
        const int length = dwfl_module_build_id(module, &bits, &vaddr);
        // High half first, so the byte 0xa3 becomes "a3". Without a build ID the length is not
        // positive and the text stays empty.
        for (int b = 0; b < length; ++b) {
            frame.buildId += "0123456789abcdef"[bits[b] >> 4];
            frame.buildId += "0123456789abcdef"[bits[b] & 15];
        }
        GElf_Off offset = 0;
        GElf_Sym symbol{};
        if (const char* function = dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr)) {
            frame.function = Demangled(function);
            // Gives back the byte taken off for the lookup: with the function at 0x1000 and a
            // return address of 0x1005, 4 + 1 = 5.
            frame.offset = offset + (frame.address - lookup);
        }
    }
    return frames;
}

// Refuses text without the expected first line. The end mark is taken off and written again last,
// so the symbol lines fall inside the report; a report that lacked it is marked as truncated
// before them.
std::optional<std::string> CompleteReport(const std::string& report)
{
    auto lines = SplitLines(report);
    if (lines.empty() || lines.front() != "veltrane-crash-report 1")
        return std::nullopt;
    const bool ended = lines.back() == "end";
    if (ended)
        lines.pop_back();
    std::ostringstream out;
    for (const auto& line : lines)
        out << line << '\n';
    if (!ended)
        out << "truncated\n";
    for (const auto& frame : SymboliseReport(report)) {
        // std::hex stays in force up to the function offset, until std::dec. The module comes last
        // because its path keeps its blanks.
        out << "symbol 0x" << std::hex << frame.address << ' ' << (frame.buildId.empty() ? "-" : frame.buildId) << ' ';
        if (frame.function.empty())
            out << '?';
        else
            out << WithoutBlanks(frame.function) << "+0x" << frame.offset;
        out << std::dec << ' ' << (frame.module.empty() ? "?" : frame.module) << '\n';
    }
    out << "end\n";
    return out.str();
}

int CompletePendingReports(const std::string& database)
{
    int completed = 0;
    std::error_code error;
    // Collected before any work, because the loop below adds and removes files in the same
    // directory.
    std::vector<fs::path> pending;
    for (const auto& entry : fs::directory_iterator(database, error))
        if (entry.is_regular_file() && entry.path().extension() == ".crash")
            pending.push_back(entry.path());
    std::sort(pending.begin(), pending.end());
    for (const auto& path : pending) {
        const std::string stem = path.stem().string();
        // Asked before the file is read. The other way round, a writer that finished and exited
        // between the two steps would leave a half-read report looking abandoned.
        const bool writerGone = !XqPlatform::Crash::ProcessExists(WriterOf(stem));
        const std::string content = ReadFile(path);
        if (content.empty()) {
            if (writerGone) // a run that ended without a crash and without removing its file
                fs::remove(path, error);
            continue;
        }
        const bool ended = content.size() >= 5 && content.compare(content.size() - 5, 5, "\nend\n") == 0;
        if (!ended && !writerGone)
            continue; // still being written
        const auto complete = CompleteReport(content);
        const fs::path target = path.parent_path() / (stem + ".report");
        // Text that CompleteReport refuses is kept as it is, under the same extension. The raw
        // file goes only after the write succeeded, so a failed write is tried again in the next
        // pass.
        if (XqPlatform::Crash::WritePrivateFile(target.string(), complete.value_or(content))) {
            fs::remove(path, error);
            ++completed;
        }
    }
    return completed;
}

UploadBody MakeUploadBody(const std::string& completedReport, const std::string& fileName)
{
    // The boundary must not occur in the report, or the body would be split there. The annotation
    // values are taken from the same text, so this search covers them too.
    std::string boundary = "veltrane-crash-report-boundary";
    while (completedReport.find(boundary) != std::string::npos)
        boundary += "-x";
    std::ostringstream body;
    for (const auto& line : SplitLines(completedReport)) {
        if (line.rfind("annotation ", 0) != 0)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // 11 is the length of "annotation ". In "annotation version=1.2" the first equals sign is
        // at 18, so the name is the 7 characters "version"; further equals signs stay in the
        // value.
        body << "--" << boundary << "\r\nContent-Disposition: form-data; name=\"" << FormField(line.substr(11, equals - 11))
             << "\"\r\n\r\n" << line.substr(equals + 1) << "\r\n";
    }
    body << "--" << boundary << "\r\nContent-Disposition: form-data; name=\"report\"; filename=\"" << FormField(fileName)
         << "\"\r\nContent-Type: text/plain\r\n\r\n" << completedReport << "\r\n--" << boundary << "--\r\n";
    return {"multipart/form-data; boundary=" + boundary, body.str()};
}

int UploadReports(const HandlerSettings& settings, std::int64_t nowSeconds)
{
    if (settings.uploadUrl.empty() || !CrashReportConsent(settings.product))
        return 0;
    std::error_code error;
    std::vector<fs::path> reports;
    for (const auto& entry : fs::directory_iterator(settings.database, error))
        if (entry.is_regular_file() && entry.path().extension() == ".report")
            reports.push_back(entry.path());
    std::sort(reports.begin(), reports.end());
    int sent = 0;
    for (const auto& path : reports) {
        // Read anew for each report, so with the rate limit a recorded upload ends the loop at the
        // next one: the difference is then 0.
        const std::int64_t last = LastUpload(settings.database);
        // A last upload that lies in the future, as after the clock was set back, does not hold
        // reports up.
        if (settings.rateLimit && nowSeconds >= last && nowSeconds - last < kUploadInterval)
            break;
        const UploadBody upload = MakeUploadBody(ReadFile(path), path.filename().string());
        bool accepted = false;
        // The client is made inside the try block as well, since a malformed address throws there.
        // The get() call blocks this thread until the answer or an error arrives.
        try {
            web::http::client::http_client_config config;
            config.set_timeout(std::chrono::seconds(30));
            web::http::client::http_client client(settings.uploadUrl, config);
            web::http::http_request request(web::http::methods::POST);
            request.set_body(upload.body, upload.contentType);
            const auto response = client.request(request).get();
            accepted = response.status_code() >= 200 && response.status_code() < 300;
        } catch (const std::exception&) {
            accepted = false;
        }
        if (!accepted)
            break; // tried again at the next wake-up or start
        // The new extension takes the report out of later listings while its content stays on
        // disk.
        fs::path sentPath = path;
        sentPath.replace_extension(".sent");
        fs::rename(path, sentPath, error);
        XqPlatform::Crash::WritePrivateFile(settings.database + "/" + kLastUploadFile, std::to_string(nowSeconds) + "\n");
        ++sent;
    }
    return sent;
}

} // namespace Plumbline::CrashReports
