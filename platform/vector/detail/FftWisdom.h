#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// FFTW's planner and the measured plans ("wisdom") kept per machine in the user's cache folder.
namespace XqPlatform::Vector::detail {

// Held around every FFTW planner call (plans made or destroyed, wisdom imported or exported).
std::mutex& PlannerLock();

struct WisdomTexts {
    std::string single; // FFTW's single-precision wisdom
    std::string dual;   // and its double-precision wisdom
};

// The cache file: a header that names the format, the FFTW version and this machine's processor,
// then both texts with their lengths and checksums. Parsing refuses anything else, so a corrupt,
// truncated or foreign file reads as none.
std::string FormatWisdomFile(const WisdomTexts& texts);
std::optional<WisdomTexts> ParseWisdomFile(std::string_view bytes);

// Any thread but the audio thread; blocks on the file system.
std::optional<WisdomTexts> ReadWisdomFile(const std::string& path);
// Written beside the target and renamed over it, so readers see the old file or the new one.
bool WriteWisdomFile(const std::string& path, const WisdomTexts& texts);
// <cache folder>/Veltrane/fft-wisdom; none without a cache folder.
std::optional<std::string> WisdomFilePath();

// The measuring job's steps. ReadCachedWisdom reads the cache file (when valid) and hands it to
// FFTW; ImportKnownWisdom hands FFTW again what this process read or measured;
// KeepMeasuredWisdom takes FFTW's wisdom and writes the cache file.
void ReadCachedWisdom();
void ImportKnownWisdom();
void KeepMeasuredWisdom();

} // namespace XqPlatform::Vector::detail
