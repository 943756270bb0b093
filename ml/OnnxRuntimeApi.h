#pragma once

#include <cstddef>
#include <cstdint>

// The part of the ONNX runtime's C interface that this project calls, declared here because the
// runtime is loaded at run time and comes without headers. The runtime hands out one table of
// function pointers per interface level; each entry below is addressed by its fixed position in
// that table (positions never move between releases, new entries are only appended).
namespace OnnxRuntime::CApi {

struct Status;
struct Env;
struct Session;
struct SessionOptions;
struct IoBinding;
struct Value;
struct MemoryInfo;
struct TypeInfo;
struct TensorTypeAndShapeInfo;
struct RunOptions;
struct Allocator;

inline constexpr std::uint32_t kApiLevel = 16;
inline constexpr int kLoggingLevelError = 3;
inline constexpr int kTensorElementFloat = 1;
inline constexpr int kDeviceAllocator = 0;
inline constexpr int kMemTypeCpu = -1;

// What "OrtGetApiBase" returns.
struct ApiBase {
    const void* (*GetApi)(std::uint32_t level);
    const char* (*GetVersionString)();
};
using GetApiBaseFunction = const ApiBase* (*)();

// Entries of the table, by position, with their signatures.
template <std::size_t Position, typename Signature> struct Entry {
    static constexpr std::size_t position = Position;
    using Function = Signature;
};

using CreateStatus = Entry<0, Status* (*)(int code, const char* message)>;
using GetErrorCode = Entry<1, int (*)(const Status*)>;
using GetErrorMessage = Entry<2, const char* (*)(const Status*)>;
using CreateEnv = Entry<3, Status* (*)(int loggingLevel, const char* logId, Env** out)>;
using CreateSessionFromArray = Entry<8, Status* (*)(const Env*, const void* data, std::size_t length,
                                                    const SessionOptions*, Session** out)>;
using SessionGetInputCount = Entry<30, Status* (*)(const Session*, std::size_t* out)>;
using SessionGetOutputCount = Entry<31, Status* (*)(const Session*, std::size_t* out)>;
using SessionGetInputTypeInfo = Entry<33, Status* (*)(const Session*, std::size_t index, TypeInfo** out)>;
using SessionGetOutputTypeInfo = Entry<34, Status* (*)(const Session*, std::size_t index, TypeInfo** out)>;
using SessionGetInputName = Entry<36, Status* (*)(const Session*, std::size_t index, Allocator*, char** out)>;
using SessionGetOutputName = Entry<37, Status* (*)(const Session*, std::size_t index, Allocator*, char** out)>;
using CreateTensorWithDataAsValue =
    Entry<49, Status* (*)(const MemoryInfo*, void* data, std::size_t bytes, const std::int64_t* shape,
                          std::size_t shapeLength, int elementType, Value** out)>;
using CastTypeInfoToTensorInfo = Entry<55, Status* (*)(const TypeInfo*, const TensorTypeAndShapeInfo** out)>;
using GetTensorElementType = Entry<60, Status* (*)(const TensorTypeAndShapeInfo*, int* out)>;
using GetDimensionsCount = Entry<61, Status* (*)(const TensorTypeAndShapeInfo*, std::size_t* out)>;
using GetDimensions = Entry<62, Status* (*)(const TensorTypeAndShapeInfo*, std::int64_t* out, std::size_t length)>;
using CreateCpuMemoryInfo = Entry<69, Status* (*)(int allocatorType, int memType, MemoryInfo** out)>;
using AllocatorFree = Entry<76, Status* (*)(Allocator*, void*)>;
using GetAllocatorWithDefaultOptions = Entry<78, Status* (*)(Allocator** out)>;
using ReleaseEnv = Entry<92, void (*)(Env*)>;
using ReleaseStatus = Entry<93, void (*)(Status*)>;
using ReleaseMemoryInfo = Entry<94, void (*)(MemoryInfo*)>;
using ReleaseSession = Entry<95, void (*)(Session*)>;
using ReleaseValue = Entry<96, void (*)(Value*)>;
using ReleaseTypeInfo = Entry<98, void (*)(TypeInfo*)>;
using RunWithBinding = Entry<133, Status* (*)(Session*, const RunOptions*, const IoBinding*)>;
using CreateIoBinding = Entry<134, Status* (*)(Session*, IoBinding** out)>;
using ReleaseIoBinding = Entry<135, void (*)(IoBinding*)>;
using BindInput = Entry<136, Status* (*)(IoBinding*, const char* name, const Value*)>;
using BindOutput = Entry<137, Status* (*)(IoBinding*, const char* name, const Value*)>;
using SynchronizeBoundInputs = Entry<202, Status* (*)(IoBinding*)>;
using SynchronizeBoundOutputs = Entry<203, Status* (*)(IoBinding*)>;

} // namespace OnnxRuntime::CApi
