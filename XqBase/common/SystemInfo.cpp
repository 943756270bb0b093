/*
 * Answers questions about the system and the running process by calling the platform layer and
 * converting its results to String or fixed-width integers. Facts without a counterpart here get
 * constant answers, and the functions built on them use their fallbacks: GetProductDescription
 * ends up with the module name. CaptureCallStack does more work, cutting a raw stack walk down to
 * the caller's frames.
 */
#include "XqBase/common/SystemInfo.h"

#include "XqBase/common/detail/SystemInfoText.h"
#include "platform/sysinfo/SystemInfo.h"

#include <vector>

namespace Util {

namespace Sys = XqPlatform::SysInfo;
using XqCore::Private::String;

namespace detail {

std::int64_t RoundedMegabytes(std::uint64_t bytes)
{
    const float megabytes = static_cast<float>(bytes) / 1000000.0f;
    // Adding a half before the cast rounds to the nearest million: 1,700,000 bytes give 2.2 and
    // then 2, while 1,400,000 give 1.9 and then 1.
    return static_cast<std::int64_t>(megabytes + 0.5f);
}

} // namespace detail

String GetWindowsVersionName(bool native)
{
    return String(Sys::OsVersionName(native));
}

String GetBitnessName()
{
    return "LINUX64";
}

std::pair<String, String> GetLocaleCodes()
{
    // Each code keeps at most 8 characters.
    auto [language, country] = Sys::LocaleCodes();
    return {String(language.substr(0, 8)), String(country.substr(0, 8))};
}

int GetCoreCount()
{
    // Every online processor, not only those this process may run on: the count describes the machine.
    const unsigned n = Sys::OnlineProcessorCount();
    // A count of 0 from the platform layer is reported as 1, which keeps the result usable as a
    // divisor.
    return n == 0 ? 1 : static_cast<int>(n);
}

std::int64_t GetPhysicalMemory()
{
    return detail::RoundedMegabytes(Sys::TotalPhysicalMemory());
}

std::pair<std::int32_t, std::int32_t> GetScreenSize()
{
    return {0, 0};
}

String GetModuleBaseName()
{
    const std::string path = Sys::ExecutablePath();
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the whole path is kept. For
    // "/usr/bin/app" the last slash is at 8 and the name starts at 9.
    return String(path.substr(path.rfind('/') + 1));
}

String GetVersionResourceString(const String&)
{
    return String();
}

String GetProductDescription()
{
    String description = GetVersionResourceString("FileDescription");
    return description.IsEmpty() ? GetModuleBaseName() : description;
}

String GetFileVersion()
{
    String version = GetVersionResourceString("FileVersion");
    return version.IsEmpty() ? version : version.Replace(", ", ".");
}

bool GetWindowsVersionNumbers(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint32_t&, String&)
{
    return false;
}

std::uint32_t GetProcessId()
{
    return Sys::ProcessId();
}

std::uint64_t GetProcessStartTime()
{
    return Sys::ProcessStartTimeMicroseconds();
}

std::int64_t GetHeapBytesInUse()
{
    return static_cast<std::int64_t>(Sys::HeapBytesInUse());
}

std::optional<String> GetCPUVendor()
{
    auto vendor = Sys::CpuVendor();
    if (!vendor)
        return std::nullopt;
    return String(std::move(*vendor));
}

// Must not be inlined: the return address read below would then belong to a frame further out.
[[gnu::noinline]] unsigned CaptureCallStack(unsigned capacity, void** addresses, const void* stopAddress)
{
    if (capacity == 0 || !addresses)
        return 0;
    // The walk starts at the return into our caller; frames inside this function and the
    // capture layer come before it and are dropped.
    void* const callerReturn = __builtin_extract_return_addr(__builtin_return_address(0));
    // The 8 extra slots make room for the inner frames that are dropped, so they do not use up the
    // caller's capacity.
    std::vector<void*> frames(static_cast<std::size_t>(capacity) + 8);
    const std::size_t got = Sys::CaptureReturnAddresses(frames.data(), frames.size());
    std::size_t first = 0;
    while (first < got && frames[first] != callerReturn)
        ++first;
    // If the caller's return address is not in the walk, only the innermost frame is dropped. An
    // empty walk leaves just the null entry.
    if (first == got)
        first = got > 0 ? 1 : 0;
    unsigned stored = 0;
    // One slot stays free for the null entry: capacity 4 stores at most 3 addresses and returns 4.
    for (std::size_t i = first; i < got && stored + 1 < capacity; ++i) {
        addresses[stored++] = frames[i];
        if (frames[i] == stopAddress)
            break;
    }
    addresses[stored] = nullptr;
    return stored + 1;
}

} // namespace Util
