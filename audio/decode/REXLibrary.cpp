/*
 * Loads the REX shared library at run time and passes calls through to it. One process-wide
 * Binding, guarded by its lock, holds the module, its function pointers and a use count.
 * Initialise loads the library when none is loaded and otherwise only counts; each kOk or
 * kAlreadyLoaded is owed one Release, and the last Release closes the library and drops it. The
 * forwarding functions fetch their pointer under the same lock, so with no library loaded they
 * answer kNotLoaded, while Delete does nothing.
 */
#include "audio/decode/REXLibrary.h"

#include "platform/module/DynamicLibrary.h"
#include "platform/module/ModulePath.h"

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace Audio::Decode::REX {

namespace {

using XqCore::Private::String;
using Handle = Library::Handle;

// The enum below indexes this list and Binding::entries, so all three must keep the same order and
// length.
constexpr std::array<const char*, 14> kEntryPoints = {"Open",
                                                      "Close",
                                                      "REXCreate",
                                                      "REXDelete",
                                                      "REXGetInfo",
                                                      "REXGetInfoFromBuffer",
                                                      "REXGetCreatorInfo",
                                                      "REXGetSliceInfo",
                                                      "REXSetOutputSampleRate",
                                                      "REXRenderSlice",
                                                      "REXStartPreview",
                                                      "REXStopPreview",
                                                      "REXRenderPreviewBatch",
                                                      "REXSetPreviewTempo"};
enum Entry {
    kOpen,
    kClose,
    kCreate,
    kDelete,
    kGetInfo,
    kGetInfoFromBuffer,
    kGetCreatorInfo,
    kGetSliceInfo,
    kSetOutputSampleRate,
    kRenderSlice,
    kStartPreview,
    kStopPreview,
    kRenderPreviewBatch,
    kSetPreviewTempo
};

struct Binding {
    // Recursive, since it is held during calls into the library: a callback on the same thread can
    // enter these functions without a deadlock.
    std::recursive_mutex lock;
    String preferred = "libREX Shared Library Beta.so";
    String fallback = "libREX Shared Library.so";
    std::unique_ptr<XqPlatform::Module::DynamicLibrary> module;
    String path;
    std::int32_t count = 0;
    std::array<void*, 14> entries{};
};

Binding& State()
{
    static Binding binding;
    return binding;
}

struct Version {
    int major = 0, minor = 0, build = 0;
};

// "name.so.1.2.0" gives 1.2.0; anything else 0.0.0.
Version VersionOfFile(const std::string& path)
{
    const std::string name = std::filesystem::path(path).filename().string();
    Version v;
    const auto at = name.rfind(".so.");
    if (at == std::string::npos)
        return v;
    int* fields[] = {&v.major, &v.minor, &v.build};
    std::size_t i = at + 4;
    for (int* field : fields) {
        int value = 0;
        bool digits = false;
        // The limit keeps a long number from overflowing: of 1234567 it reads 123456, and as the
        // next character is then not a dot, parsing ends there.
        while (i < name.size() && name[i] >= '0' && name[i] <= '9' && value < 100000) {
            value = value * 10 + (name[i++] - '0');
            digits = true;
        }
        // A field without digits stays 0, as do those after it: "name.so.1.x" gives 1.0.0.
        if (!digits)
            break;
        *field = value;
        if (i >= name.size() || name[i] != '.')
            break;
        ++i;
    }
    return v;
}

// F has to match the entry's real signature, as the cast checks nothing. The result is null while
// no library is loaded.
template <class F> F Entry(Entry which)
{
    return reinterpret_cast<F>(State().entries[which]);
}

// The caller holds the lock. The pointers are cleared along with the module, since they lead into
// its code.
void Forget(Binding& b)
{
    b.entries.fill(nullptr);
    b.module.reset();
    b.path = String();
    b.count = 0;
}

} // namespace

void Library::SetFileNames(const String& preferred, const String& fallback)
{
    // Takes effect at the next load; a library that is already loaded stays in use.
    std::lock_guard guard(State().lock);
    State().preferred = preferred;
    State().fallback = fallback;
}

String Library::GetLoadedPath()
{
    std::lock_guard guard(State().lock);
    return State().path;
}

bool Library::IsLoaded()
{
    std::lock_guard guard(State().lock);
    return State().module != nullptr;
}

std::int32_t Library::Initialise()
{
    Binding& b = State();
    std::lock_guard guard(b.lock);
    if (b.module) {
        ++b.count;
        return kAlreadyLoaded;
    }
    auto module = std::make_unique<XqPlatform::Module::DynamicLibrary>();
    // The fallback is tried only when the preferred name fails, so if both fail the error text
    // below is about the fallback.
    if (!module->Open(b.preferred.StdString()) && !module->Open(b.fallback.StdString())) {
        // The loader's words for the last failure tell a missing file from a broken one.
        const std::string& why = module->LastError();
        if (why.find("No such file") != std::string::npos)
            return kNotFound;
        if (why.find("Cannot allocate memory") != std::string::npos)
            return kOutOfMemory;
        return kLoadFailed;
    }
    void* open = module->Symbol("Open");
    // The file itself, behind the links that name it.
    std::error_code error;
    const std::string loaded = open ? XqPlatform::ModulePathOfAddress(open) : std::string();
    // The version is read from the file name, so links have to be resolved first: a link ending in
    // plain ".so" would show none.
    const std::string path =
        loaded.empty() ? std::string() : std::filesystem::canonical(loaded, error).string();
    if (path.empty() || error)
        return kLoadFailed;
    const Version version = VersionOfFile(path);
    if (version.major >= 2)
        return kTooNew;
    // Minor and build form one number that must exceed 1000: 1.1.0 gives 1000 and is too old,
    // 1.1.1 gives 1001 and passes. A name without a version reads as 0.0.0 and is too old as well.
    if (version.major != 1 || version.minor * 1000 + version.build <= 1000)
        return kTooOld;
    for (std::size_t i = 0; i < kEntryPoints.size(); ++i) {
        b.entries[i] = module->Symbol(kEntryPoints[i]);
        if (!b.entries[i]) {
            // A partly filled table must not stay behind, because the forwarding functions test
            // only their own pointer, not the module.
            b.entries.fill(nullptr);
            return kLoadFailed;
        }
    }
    b.module = std::move(module);
    // A result of 0 from the library's Open means failure; the binding is then undone without
    // calling Close.
    if (Entry<char (*)()>(kOpen)() == 0) {
        Forget(b);
        return kLoadFailed;
    }
    b.path = path.c_str();
    b.count = 1;
    return kOk;
}

void Library::Release()
{
    Binding& b = State();
    std::lock_guard guard(b.lock);
    if (b.count <= 0)
        return;
    if (--b.count > 0)
        return;
    // Close has to run before Forget, which clears its pointer and drops the module it lives in.
    Entry<void (*)()>(kClose)();
    Forget(b);
}

// Makes up a whole function body. The lock is held through the call, so calls from different
// threads run one at a time. The commas of the function type sit inside parentheses and so don't
// split the macro's arguments.
#define XQ_REX_FORWARD(entry, type, ...)                                                                     \
    std::lock_guard guard(State().lock);                                                                     \
    auto* function = Entry<type>(entry);                                                                     \
    return function ? function(__VA_ARGS__) : kNotLoaded

std::int32_t Library::Create(Handle* handle, const char* bytes, std::int32_t size, CreateCallback callback,
                             void* userData)
{
    XQ_REX_FORWARD(kCreate, std::int32_t(*)(Handle*, const char*, std::int32_t, CreateCallback, void*),
                   handle, bytes, size, callback, userData);
}

void Library::Delete(Handle* handle)
{
    // Written out because there is no status to return. A null pointer or a handle of 0 is
    // ignored.
    std::lock_guard guard(State().lock);
    if (auto* function = Entry<void (*)(Handle*)>(kDelete); function && handle && *handle != 0)
        function(handle);
}

std::int32_t Library::GetInfo(Handle handle, Info* info)
{
    XQ_REX_FORWARD(kGetInfo, std::int32_t(*)(Handle, std::int32_t, Info*), handle, std::int32_t(sizeof(Info)),
                   info);
}

std::int32_t Library::GetInfoFromBuffer(std::int32_t size, const char* bytes, Info* info)
{
    // Takes the size before the bytes, the reverse of Create, and needs no handle.
    XQ_REX_FORWARD(kGetInfoFromBuffer, std::int32_t(*)(std::int32_t, const char*, std::int32_t, Info*), size,
                   bytes, std::int32_t(sizeof(Info)), info);
}

std::int32_t Library::GetCreatorInfo(Handle handle, std::int32_t size, void* creatorInfo)
{
    XQ_REX_FORWARD(kGetCreatorInfo, std::int32_t(*)(Handle, std::int32_t, void*), handle, size, creatorInfo);
}

std::int32_t Library::GetSliceInfo(Handle handle, std::int32_t slice, SliceInfo* info)
{
    XQ_REX_FORWARD(kGetSliceInfo, std::int32_t(*)(Handle, std::int32_t, std::int32_t, SliceInfo*), handle,
                   slice, std::int32_t(sizeof(SliceInfo)), info);
}

std::int32_t Library::SetOutputSampleRate(Handle handle, std::int32_t rate)
{
    XQ_REX_FORWARD(kSetOutputSampleRate, std::int32_t(*)(Handle, std::int32_t), handle, rate);
}

std::int32_t Library::RenderSlice(Handle handle, std::int32_t slice, std::int32_t frames, float* outputs[2])
{
    // outputs holds two channel pointers; the REX decoder sets both, even for mono.
    XQ_REX_FORWARD(kRenderSlice, std::int32_t(*)(Handle, std::int32_t, std::int32_t, float**), handle, slice,
                   frames, outputs);
}

std::int32_t Library::StartPreview(Handle handle)
{
    XQ_REX_FORWARD(kStartPreview, std::int32_t(*)(Handle), handle);
}

std::int32_t Library::StopPreview(Handle handle)
{
    XQ_REX_FORWARD(kStopPreview, std::int32_t(*)(Handle), handle);
}

std::int32_t Library::RenderPreviewBatch(Handle handle, std::int32_t frames, float* outputs[2])
{
    XQ_REX_FORWARD(kRenderPreviewBatch, std::int32_t(*)(Handle, std::int32_t, float**), handle, frames,
                   outputs);
}

std::int32_t Library::SetPreviewTempo(Handle handle, std::int32_t tempo)
{
    // The tempo is passed on as given, with no conversion or range check.
    XQ_REX_FORWARD(kSetPreviewTempo, std::int32_t(*)(Handle, std::int32_t), handle, tempo);
}

#undef XQ_REX_FORWARD

} // namespace Audio::Decode::REX
