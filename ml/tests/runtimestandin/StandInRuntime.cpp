// Libraries that are not a usable ONNX runtime, for the loader's failure paths. Built twice:
// with XQ_STANDIN_HAS_ENTRY the entry exists but serves only an old interface level; without it
// the library has no entry at all.
#include <cstdint>

namespace {

struct ApiBase {
    const void* (*GetApi)(std::uint32_t level);
    const char* (*GetVersionString)();
};

const void* NoTable(std::uint32_t)
{
    return nullptr;
}

const char* OldVersion()
{
    return "1.14.1";
}

const ApiBase kBase{&NoTable, &OldVersion};

} // namespace

#ifdef XQ_STANDIN_HAS_ENTRY
extern "C" __attribute__((visibility("default"))) const ApiBase* OrtGetApiBase()
{
    return &kBase;
}
#else
extern "C" __attribute__((visibility("default"))) const void* NotTheRuntime()
{
    return &kBase;
}
#endif
