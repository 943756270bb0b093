/*
 * Opens the runtime library at a configured path, checks that it serves the expected interface
 * level and keeps its function table for the process. A load runs from EnsureApiLoaded through one
 * shared Loader to LoadFrom, which hands over an Api once its last check has passed. Failures of
 * the load come back as text in the Result, while a failed runtime call later arrives as a Status
 * that Api turns into a message or an Exception.
 */
#include "ml/OnnxRuntime.h"

#include "dsp/chain/OnnxRuntimeLocation.h"
#include "platform/module/DynamicLibrary.h"
#include "platform/shell/FileSystem.h"

#include <cstdio>
#include <mutex>

namespace OnnxRuntime {
namespace {

// The oldest release that serves interface level 16.
constexpr int kMinimumMajor = 1;
constexpr int kMinimumMinor = 16;

// Compares numbers, not text: "1.9.0" gives 1 and 9 and is refused, while "1.16.3" passes. A text
// without two numbers, such as an empty one, counts as too old.
bool ServesLevel(const std::string& version)
{
    int major = 0;
    int minor = 0;
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2)
        return false;
    return major > kMinimumMajor || (major == kMinimumMajor && minor >= kMinimumMinor);
}

Loader::Result Failure(std::string error)
{
    return Loader::Result{nullptr, std::move(error)};
}

Loader::Result LoadFrom(const std::string& path, std::unique_ptr<Api>& out)
{
    if (path.empty())
        return Failure("the ONNX runtime's location is unknown");
    // Only an absolute path to a regular file: the location may come from a setting.
    if (path.front() != '/')
        return Failure("the ONNX runtime location \"" + path + "\" is not an absolute path");
    const auto status = XqPlatform::StatPath(path);
    if (!status || !status->isRegularFile)
        return Failure("no ONNX runtime library at \"" + path + "\"");

    XqPlatform::Module::DynamicLibrary library;
    if (!library.Open(path))
        return Failure("the ONNX runtime at \"" + path + "\" cannot be loaded: " + library.LastError());
    const auto getBase = reinterpret_cast<CApi::GetApiBaseFunction>(library.Symbol("OrtGetApiBase"));
    if (getBase == nullptr)
        return Failure("\"" + path + "\" is no ONNX runtime: it has no entry OrtGetApiBase");
    const CApi::ApiBase* base = getBase();
    if (base == nullptr || base->GetApi == nullptr || base->GetVersionString == nullptr)
        return Failure("the ONNX runtime at \"" + path + "\" gave no interface");
    const char* versionText = base->GetVersionString();
    const std::string version = versionText != nullptr ? versionText : "";
    // The runtime answers an unserved level with null; an older release may not even know the
    // level's table size, so its version is checked first.
    const void* table = ServesLevel(version) ? base->GetApi(CApi::kApiLevel) : nullptr;
    if (table == nullptr)
        return Failure("the ONNX runtime " + version + " at \"" + path + "\" does not serve interface level " +
                       std::to_string(CApi::kApiLevel));
    // The table lies inside the library, which must stay mapped after the local `library` is gone.
    library.KeepLoaded();
    // Written last, so a failed load leaves `out` empty and the next Load tries again.
    out = std::make_unique<Api>(static_cast<const void* const*>(table), version);
    return Loader::Result{out.get(), {}};
}

} // namespace

void Api::ThrowIfFailed(CApi::Status* status) const
{
    if (status == nullptr)
        return;
    // The code is read first because TakeMessage releases the status.
    const int code = Call<CApi::GetErrorCode>(status);
    std::string message = TakeMessage(status);
    throw Exception(message, code);
}

std::string Api::TakeMessage(CApi::Status* status) const
{
    if (status == nullptr)
        return {};
    const char* text = Call<CApi::GetErrorMessage>(status);
    // Copied before the release, since the text belongs to the status.
    std::string message = text != nullptr ? text : "";
    Call<CApi::ReleaseStatus>(status);
    return message;
}

Loader::Loader(std::function<std::string()> locate) : m_locate(std::move(locate)) {}

Loader::~Loader() = default;

Loader::Result Loader::Load()
{
    {
        std::shared_lock lock(m_lock);
        if (m_api)
            return Result{m_api.get(), {}};
    }
    // A shared lock cannot be upgraded, so it was dropped; another thread may have loaded in
    // between, hence the second test.
    std::unique_lock lock(m_lock);
    if (m_api)
        return Result{m_api.get(), {}};
    // Runs under the exclusive lock, so `m_locate` must not call Load on this loader: that would
    // deadlock.
    return LoadFrom(m_locate ? m_locate() : std::string(), m_api);
}

Loader& ProcessLoader()
{
    // The path is asked for at each attempt, so one stored before a load succeeds still counts;
    // afterwards a new one has no effect.
    static Loader loader([] { return GetLibraryPath(); });
    return loader;
}

Loader::Result EnsureApiLoaded()
{
    return ProcessLoader().Load();
}

void SetLibraryPath(std::string path)
{
    DSP::SetOnnxRuntimeLibraryPath(std::move(path));
}

std::string GetLibraryPath()
{
    return DSP::ResolveOnnxRuntimeLibraryPath();
}

void Log(const std::string& line)
{
    std::fprintf(stderr, "ONNX runtime: %s\n", line.c_str());
}

} // namespace OnnxRuntime
