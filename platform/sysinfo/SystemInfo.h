#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <utility>

// Facts about the operating system, the machine and the running process, read from Linux
// sources (uname, /etc/os-release, sysinfo, procfs, the environment, mallinfo2, CPUID).
// Every function may be called from any thread; none keeps state. They read files and may
// allocate, so they are not for the audio thread.
namespace XqPlatform::SysInfo {

struct OsRelease {
    std::string sysname;       // uname: "Linux"
    std::string kernelRelease; // uname: "6.1.0-18-amd64"
    std::string machine;       // uname: "x86_64"
    std::string id;            // os-release ID ("linux" when absent)
    std::string versionId;     // os-release VERSION_ID (may be empty)
    std::string prettyName;    // os-release PRETTY_NAME (may be empty)
};

// /etc/os-release, else /usr/lib/os-release, together with uname.
OsRelease ReadOsRelease();
// The fields of os-release text (KEY=value lines, values optionally quoted); exposed for tests.
OsRelease ParseOsRelease(const std::string& text);

// Processor architecture names as uname reports them: the kernel's (native) or the one this
// process was built for.
std::string NativeMachine();
// The machine's network node name (uname); empty when unknown.
std::string HostName();
std::string ProcessMachine();

// The platform word of the product's version texts: "LINUX64" for a 64-bit build, else "LINUX32".
const char* VersionPlatformName();
// The operating system's name in the version texts of the plug-in and the program: os-release's
// PRETTY_NAME ("Linux" without one), a blank and the kernel release, then "|64" for a 64-bit x86
// architecture, "|32" for a 32-bit one and "|32/64?" for any other. native: the kernel's
// architecture, else the one this process was built for.
std::string OsVersionName(bool native);
// The same text from given facts; exposed for tests.
std::string OsVersionName(const OsRelease& os, const std::string& machine);

// Processors in this process's affinity mask; 0 when it cannot be read.
unsigned AffinityProcessorCount();
// Processors the system has online (whatever this process may use); 0 when unknown.
unsigned OnlineProcessorCount();
// Total physical memory in bytes; 0 when unknown.
std::uint64_t TotalPhysicalMemory();
// Memory this process could still take, in bytes: what the system reports available (MemAvailable),
// less where this process's address-space limit ends first; 0 when unknown.
std::uint64_t AvailableMemory();
// (language, country) of the user's locale from LC_ALL, LC_MESSAGES or LANG ("de_AT.UTF-8"
// gives ("de", "AT")); empty texts for the C/POSIX locale or when unset.
std::pair<std::string, std::string> LocaleCodes();
std::pair<std::string, std::string> ParseLocaleName(const std::string& name);

// The machine's identity as UUID text (36 characters, upper-case hexadecimal, '-' after bytes 3,
// 5, 7 and 9): /etc/machine-id, else the DMI product UUID (most systems let only root read it);
// empty when neither holds a well-formed id.
std::string MachineUuid();
// The UUID text of such a file's content: 32 hexadecimal digits, in the 8-4-4-4-12 form or not,
// surrounded by blanks or not. Empty for anything else and for the all-zero and all-one ids that
// firmware writes when it has none.
std::string ParseMachineUuid(const std::string& text);

// Absolute path of the running executable (/proc/self/exe); empty when unknown.
std::string ExecutablePath();
// The running program's arguments, its own name first (/proc/self/cmdline); empty when unknown.
std::vector<std::string> CommandLineArguments();
std::uint32_t ProcessId();
// Start of this process in microseconds since 1970-01-01 UTC; 0 when unknown.
std::uint64_t ProcessStartTimeMicroseconds();
// Bytes in blocks that the C library's allocator has handed out and not taken back.
std::uint64_t HeapBytesInUse();
// The 12-character CPUID vendor text; nothing on processors without CPUID.
std::optional<std::string> CpuVendor();

// A new time-based (version 1) identifier from libuuid, in its standard byte order; unique across
// processes of the machine, which share the generator's clock sequence.
std::array<std::uint8_t, 16> CreateSequentialUuid();

// Return addresses of the calling code, innermost first, without this function's own frame:
// at most `capacity` entries into `out`; returns the number written.
std::size_t CaptureReturnAddresses(void** out, std::size_t capacity);

} // namespace XqPlatform::SysInfo
