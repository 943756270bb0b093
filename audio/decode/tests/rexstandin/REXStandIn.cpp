// A stand-in for the REX shared library: the fourteen entry points, a loop of two slices.
#include <cstdint>

#define XQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int g_open = 0;
}

XQ_EXPORT char Open()
{
    ++g_open;
    return 1;
}
XQ_EXPORT void Close()
{
    --g_open;
}
XQ_EXPORT std::int32_t REXCreate(std::intptr_t* handle, const char*, std::int32_t size, void*, void*)
{
    if (size <= 0)
        return 3;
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
    const std::int32_t values[9] = {2, 44100, 2, 0, 120000, 61440, 4, 4, 0};
    for (int i = 0; i < 9; ++i)
        info[i] = values[i];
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
    if (handle != 42 || size != 8 || slice < 0 || slice > 1)
        return 2;
    info[0] = slice * 30720;
    info[1] = 1000;
    return 1;
}
XQ_EXPORT std::int32_t REXSetOutputSampleRate(std::intptr_t, std::int32_t)
{
    return 1;
}
XQ_EXPORT std::int32_t REXRenderSlice(std::intptr_t, std::int32_t slice, std::int32_t frames, float* out[2])
{
    for (std::int32_t i = 0; i < frames; ++i)
        out[0][i] = out[1][i] = static_cast<float>(slice + 1) * 0.25f;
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
