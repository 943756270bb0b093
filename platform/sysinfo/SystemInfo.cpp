#include "platform/sysinfo/SystemInfo.h"

#include <cpuid.h>
#include <execinfo.h>
#include <malloc.h>
#include <sched.h>

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <uuid/uuid.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace XqPlatform::SysInfo {
namespace {

std::string ReadWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Unquote(std::string v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const char quote = v.front();
        std::string out;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            if (quote == '"' && v[i] == '\\' && i + 2 < v.size())
                ++i;
            out += v[i];
        }
        return out;
    }
    return v;
}

} // namespace

OsRelease ParseOsRelease(const std::string& text)
{
    OsRelease r;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = Unquote(line.substr(eq + 1));
        if (key == "ID")
            r.id = value;
        else if (key == "VERSION_ID")
            r.versionId = value;
        else if (key == "PRETTY_NAME")
            r.prettyName = value;
    }
    if (r.id.empty())
        r.id = "linux";
    return r;
}

OsRelease ReadOsRelease()
{
    std::string text = ReadWholeFile("/etc/os-release");
    if (text.empty())
        text = ReadWholeFile("/usr/lib/os-release");
    OsRelease r = ParseOsRelease(text);
    utsname u{};
    if (::uname(&u) == 0) {
        r.sysname = u.sysname;
        r.kernelRelease = u.release;
        r.machine = u.machine;
    }
    return r;
}

std::string NativeMachine()
{
    utsname u{};
    return ::uname(&u) == 0 ? std::string(u.machine) : std::string();
}

std::string HostName()
{
    utsname u{};
    return ::uname(&u) == 0 ? std::string(u.nodename) : std::string();
}

const char* VersionPlatformName()
{
    return sizeof(void*) == 8 ? "LINUX64" : "LINUX32";
}

std::string OsVersionName(const OsRelease& os, const std::string& machine)
{
    std::string name = os.prettyName.empty() ? std::string("Linux") : os.prettyName;
    name += ' ';
    name += os.kernelRelease;
    if (machine == "x86_64")
        name += "|64";
    else if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686")
        name += "|32";
    else
        name += "|32/64?";
    return name;
}

std::string OsVersionName(bool native)
{
    return OsVersionName(ReadOsRelease(), native ? NativeMachine() : ProcessMachine());
}

std::string ProcessMachine()
{
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__i386__)
    return "i686";
#elif defined(__aarch64__)
    return "aarch64";
#else
    return NativeMachine();
#endif
}

unsigned AffinityProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

unsigned OnlineProcessorCount()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(n) : 0;
}

std::uint64_t TotalPhysicalMemory()
{
    struct sysinfo si {};
    if (::sysinfo(&si) != 0)
        return 0;
    return static_cast<std::uint64_t>(si.totalram) * (si.mem_unit ? si.mem_unit : 1);
}

namespace {

// A "Name:   123 kB" line of a procfs status file, in bytes; nothing when absent.
std::optional<std::uint64_t> ProcKilobytes(const char* file, const char* name)
{
    std::ifstream in(file);
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, length, name) != 0 || line.size() <= length || line[length] != ':')
            continue;
        std::uint64_t value = 0;
        const char* begin = line.c_str() + length + 1;
        while (*begin == ' ' || *begin == '\t')
            ++begin;
        const auto [end, error] = std::from_chars(begin, line.c_str() + line.size(), value);
        if (error != std::errc() || end == begin || value > (std::uint64_t{1} << 53))
            return std::nullopt;
        return value * 1024;
    }
    return std::nullopt;
}

} // namespace

std::uint64_t AvailableMemory()
{
    std::uint64_t available = ProcKilobytes("/proc/meminfo", "MemAvailable").value_or(0);
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = ProcKilobytes("/proc/self/status", "VmSize").value_or(0);
        const std::uint64_t room = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
        available = available == 0 ? room : std::min(available, room);
    }
    return available;
}

std::pair<std::string, std::string> ParseLocaleName(const std::string& name)
{
    // language[_territory][.codeset][@modifier]
    std::string base = name.substr(0, name.find_first_of(".@"));
    if (base.empty() || base == "C" || base == "POSIX")
        return {};
    const auto us = base.find('_');
    if (us == std::string::npos)
        return {base, {}};
    return {base.substr(0, us), base.substr(us + 1)};
}

std::pair<std::string, std::string> LocaleCodes()
{
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return ParseLocaleName(v);
    }
    return {};
}

std::string ParseMachineUuid(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    const std::string_view id(text.data() + first, last - first + 1);
    std::string digits;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (c == '-' && dashPlace && id.size() == 36)
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (digits.size() != 32 || digits.find_first_not_of('0') == std::string::npos ||
        digits.find_first_not_of('F') == std::string::npos)
        return {};
    return digits.substr(0, 8) + '-' + digits.substr(8, 4) + '-' + digits.substr(12, 4) + '-' +
           digits.substr(16, 4) + '-' + digits.substr(20);
}

std::string MachineUuid()
{
    for (const char* file : {"/etc/machine-id", "/sys/class/dmi/id/product_uuid"}) {
        // Both hold one line; a larger file is not an id.
        std::ifstream in(file, std::ios::binary);
        char buffer[128];
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0 || n == sizeof buffer)
            continue;
        std::string id = ParseMachineUuid(std::string(buffer, n));
        if (!id.empty())
            return id;
    }
    return {};
}

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::vector<std::string> CommandLineArguments()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

std::uint32_t ProcessId()
{
    return static_cast<std::uint32_t>(::getpid());
}

std::uint64_t ProcessStartTimeMicroseconds()
{
    // Field 22 of /proc/self/stat counts clock ticks since boot; "btime" of /proc/stat is the
    // boot time in seconds since 1970.
    const std::string stat = ReadWholeFile("/proc/self/stat");
    const auto close = stat.rfind(')'); // the command name may hold blanks and parentheses
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    unsigned long long startTicks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    const std::string procStat = ReadWholeFile("/proc/stat");
    const auto pos = procStat.find("\nbtime ");
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (startTicks == 0 || pos == std::string::npos || ticksPerSecond <= 0)
        return 0;
    const unsigned long long bootSeconds = std::strtoull(procStat.c_str() + pos + 7, nullptr, 10);
    if (bootSeconds == 0)
        return 0;
    return bootSeconds * 1000000ull +
           startTicks * 1000000ull / static_cast<unsigned long long>(ticksPerSecond);
}

std::uint64_t HeapBytesInUse()
{
    const struct mallinfo2 mi = ::mallinfo2();
    return static_cast<std::uint64_t>(mi.uordblks) + static_cast<std::uint64_t>(mi.hblkhd);
}

std::optional<std::string> CpuVendor()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return std::nullopt;
    char text[12];
    std::memcpy(text, &b, 4);
    std::memcpy(text + 4, &d, 4);
    std::memcpy(text + 8, &c, 4);
    return std::string(text, 12);
}

std::array<std::uint8_t, 16> CreateSequentialUuid()
{
    uuid_t made;
    // The safe form keeps identifiers of two processes apart through uuidd or the shared clock file.
    (void)uuid_generate_time_safe(made);
    std::array<std::uint8_t, 16> bytes;
    std::memcpy(bytes.data(), made, bytes.size());
    return bytes;
}

[[gnu::noinline]] std::size_t CaptureReturnAddresses(void** out, std::size_t capacity)
{
    if (capacity == 0)
        return 0;
    constexpr int kMaxFrames = 256;
    void* frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    std::size_t written = 0;
    for (int i = 1; i < n && written < capacity; ++i) // frame 0 is this function
        out[written++] = frames[i];
    return written;
}

} // namespace XqPlatform::SysInfo
