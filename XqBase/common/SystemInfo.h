#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>
#include <utility>

// Facts about the operating system, the machine, the user's locale and the running process.
// Stateless; any thread. They read files and allocate, so none is for the audio thread.
namespace Util {

// "<os-release ID><VERSION_ID>b<kernel release>" and a bitness suffix ("|64", "|32" or
// "|32/64?") from the machine's architecture (native) or the one this process runs as.
XqCore::Private::String GetWindowsVersionName(bool native = false);
// The build's platform name.
XqCore::Private::String GetBitnessName();
// ISO 639 language and ISO 3166 country of the user's locale (LC_ALL, LC_MESSAGES, LANG);
// empty texts when the locale names none.
std::pair<XqCore::Private::String, XqCore::Private::String> GetLocaleCodes();
// Logical processors of the system; at least 1.
int GetCoreCount();
// Total physical memory in millions of bytes, rounded.
std::int64_t GetPhysicalMemory();
// (height, width) of the desktop in 96-dpi units; (0, 0) while no display layer exists.
std::pair<std::int32_t, std::int32_t> GetScreenSize();
// File name, with extension, of the process's executable; empty when unknown.
XqCore::Private::String GetModuleBaseName();
// Programs carry no version resource here: always empty.
XqCore::Private::String GetVersionResourceString(const XqCore::Private::String& name);
// The "FileDescription" version value, else GetModuleBaseName().
XqCore::Private::String GetProductDescription();
// The executable's file version; empty without a version resource (always, here).
XqCore::Private::String GetFileVersion();
// The legacy version query does not exist here: false, outputs untouched.
bool GetWindowsVersionNumbers(std::uint32_t& major, std::uint32_t& minor, std::uint32_t& build,
                              std::uint32_t& platformId, XqCore::Private::String& servicePack);
std::uint32_t GetProcessId();
// Creation time of the process in microseconds since 1970-01-01 00:00 UTC; 0 when unknown.
std::uint64_t GetProcessStartTime();
// Bytes in the C library heap's busy blocks; a diagnostic.
std::int64_t GetHeapBytesInUse();
// The 12-character vendor identification of the processor.
std::optional<XqCore::Private::String> GetCPUVendor();

// The frame of the calling code, the start of a stack walk.
[[gnu::always_inline]] inline void* GetFramePointer()
{
    return __builtin_frame_address(0);
}

// Return addresses of the calling code, innermost first: at most capacity - 1 of them, ending
// after `stopAddress` when it is met, followed by a null entry. Returns the entries written,
// the null entry included (0 only when capacity is 0).
unsigned CaptureCallStack(unsigned capacity, void** addresses, const void* stopAddress);

} // namespace Util
