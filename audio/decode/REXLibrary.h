#pragma once

#include "XqBase/common/String.h"

#include <cstdint>

namespace Audio::Decode::REX {

// The REX shared library, bound by name while the program runs: one process-wide table of its
// fourteen entry points and a count of initialisations. Its version is the one its file carries
// after ".so." ("libREX.so.1.2.0"); a file without one counts as 0.0.0 and is refused.
// Any thread; the binding is guarded by one lock, and loading may block on the system's loader.
class Library {
public:
    using Handle = std::intptr_t;
    // Result codes.
    enum : std::int32_t {
        kOk = 1,
        kOutOfMemory = 100,
        kLoadFailed = 101, // also: unreadable path, a missing entry point, "Open" failing
        kTooOld = 102,
        kNotFound = 103,
        kTooNew = 104,
        kOperatingSystem = 109, // never on Linux
        kNotLoaded = 200,       // what every forwarding call answers without the library
        kAlreadyLoaded = 201,
    };

    struct Info {
        std::int32_t channels, sampleRate, sliceCount, reserved1, tempo, ppqLength, timeSignatureNumerator,
            timeSignatureDenominator, reserved2;
    };
    struct SliceInfo {
        std::int32_t position, length;
    };
    using CreateCallback = std::int32_t (*)(std::int32_t percentDone, void* userData);

    // The file names tried, the first before the second.
    static void SetFileNames(const XqCore::Private::String& preferred,
                             const XqCore::Private::String& fallback);
    static XqCore::Private::String GetLoadedPath();

    static std::int32_t Initialise();
    static void Release();
    static bool IsLoaded();

    static std::int32_t Create(Handle* handle, const char* bytes, std::int32_t size, CreateCallback callback,
                               void* userData);
    static void Delete(Handle* handle);
    static std::int32_t GetInfo(Handle handle, Info* info);
    static std::int32_t GetInfoFromBuffer(std::int32_t size, const char* bytes, Info* info);
    static std::int32_t GetCreatorInfo(Handle handle, std::int32_t size, void* creatorInfo);
    static std::int32_t GetSliceInfo(Handle handle, std::int32_t slice, SliceInfo* info);
    static std::int32_t SetOutputSampleRate(Handle handle, std::int32_t rate);
    static std::int32_t RenderSlice(Handle handle, std::int32_t slice, std::int32_t frames,
                                    float* outputs[2]);
    static std::int32_t StartPreview(Handle handle);
    static std::int32_t StopPreview(Handle handle);
    static std::int32_t RenderPreviewBatch(Handle handle, std::int32_t frames, float* outputs[2]);
    static std::int32_t SetPreviewTempo(Handle handle, std::int32_t tempo);
};

} // namespace Audio::Decode::REX
