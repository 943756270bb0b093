// A stand-in for the REX shared library: the fourteen entry points, a loop of two slices. A file
// that starts with "XQRX" describes its own loop instead: the nine values of the loop record, then
// a position and a length per slice (32-bit little-endian); a non-zero fourth value n makes the
// rendering of slice n - 1 fail. Slice i renders (i + 1) / 4 in every channel.
#include <cstdint>
#include <cstring>
#include <vector>

#define XQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_open = 0;
std::int32_t g_info[9] = {2, 44100, 2, 0, 120000, 61440, 4, 4, 0};
std::vector<std::int32_t> g_slices = {0, 1000, 30720, 1000};
} // namespace

XQ_EXPORT char Open()
{
    ++g_open;
    return 1;
}
XQ_EXPORT void Close()
{
    --g_open;
}
XQ_EXPORT std::int32_t REXCreate(std::intptr_t* handle, const char* bytes, std::int32_t size, void*, void*)
{
    if (size <= 0)
        return 3;
    const std::int32_t defaults[9] = {2, 44100, 2, 0, 120000, 61440, 4, 4, 0};
    std::memcpy(g_info, defaults, sizeof g_info);
    g_slices = {0, 1000, 30720, 1000};
    if (size >= 40 && std::memcmp(bytes, "XQRX", 4) == 0) {
        std::memcpy(g_info, bytes + 4, sizeof g_info);
        const std::int32_t values = (size - 40) / 4;
        g_slices.assign(static_cast<std::size_t>(values), 0);
        if (values > 0)
            std::memcpy(g_slices.data(), bytes + 40, static_cast<std::size_t>(values) * 4);
    }
    *handle = 42;
    return 1;
}
XQ_EXPORT void REXDelete(std::intptr_t* handle)
{
    *handle = 0;
}
XQ_EXPORT std::int32_t REXGetInfo(std::intptr_t handle, std::int32_t size, std::int32_t* info)
{
    if (handle != 42 || size != 36)
        return 2;
    for (int i = 0; i < 9; ++i)
        info[i] = g_info[i];
    return 1;
}
XQ_EXPORT std::int32_t REXGetInfoFromBuffer(std::int32_t, const char*, std::int32_t, void*)
{
    return 1;
}
XQ_EXPORT std::int32_t REXGetCreatorInfo(std::intptr_t, std::int32_t, void*)
{
    return 1;
}
XQ_EXPORT std::int32_t REXGetSliceInfo(std::intptr_t handle, std::int32_t slice, std::int32_t size,
                                       std::int32_t* info)
{
    if (handle != 42 || size != 8 || slice < 0 || std::size_t(slice) * 2 + 1 >= g_slices.size())
        return 2;
    info[0] = g_slices[std::size_t(slice) * 2];
    info[1] = g_slices[std::size_t(slice) * 2 + 1];
    return 1;
}
XQ_EXPORT std::int32_t REXSetOutputSampleRate(std::intptr_t, std::int32_t)
{
    return 1;
}
XQ_EXPORT std::int32_t REXRenderSlice(std::intptr_t, std::int32_t slice, std::int32_t frames, float* out[2])
{
    if (g_info[3] != 0 && slice == g_info[3] - 1)
        return 5;
    for (std::int32_t i = 0; i < frames; ++i)
        out[0][i] = out[g_info[0] > 1 ? 1 : 0][i] = static_cast<float>(slice + 1) * 0.25f;
    return 1;
}
XQ_EXPORT std::int32_t REXStartPreview(std::intptr_t)
{
    return 1;
}
XQ_EXPORT std::int32_t REXStopPreview(std::intptr_t)
{
    return 1;
}
XQ_EXPORT std::int32_t REXRenderPreviewBatch(std::intptr_t, std::int32_t, float**)
{
    return 1;
}
XQ_EXPORT std::int32_t REXSetPreviewTempo(std::intptr_t, std::int32_t)
{
    return 1;
}
// For the tests: how many initialisations the library has seen without a matching Close.
XQ_EXPORT int StandInOpenCount()
{
    return g_open;
}
