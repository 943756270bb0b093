// Only the thread-sanitized tree builds these: they prove that its ignore list still lets a race
// in our own code show when that code runs on one of the ONNX runtime's threads.
#if defined(__SANITIZE_THREAD__)

#include "ml/OnnxRuntime.h"
#include "ml/tests/StandInModels.h"

#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

namespace CApi = OnnxRuntime::CApi;
using CreateTensorAsValue = CApi::Entry<48, CApi::Status* (*)(CApi::Allocator*, const std::int64_t* shape,
                                                              std::size_t shapeLength, int elementType,
                                                              CApi::Value** out)>;
using RunAsyncCallback = void (*)(void* context, CApi::Value** outputs, std::size_t count, CApi::Status* status);
using RunAsync = CApi::Entry<260, CApi::Status* (*)(CApi::Session*, const CApi::RunOptions*, const char* const* inputNames,
                                                   const CApi::Value* const* inputs, std::size_t inputCount,
                                                   const char* const* outputNames, std::size_t outputCount,
                                                   CApi::Value** outputs, RunAsyncCallback, void* context)>;

// One identity node: the smallest model whose run the runtime hands to its own threads.
constexpr const char* kIdentityModel = R"(
import sys
import onnx
from onnx import TensorProto, helper
graph = helper.make_graph([helper.make_node("Identity", ["x"], ["y"])], "identity",
                          [helper.make_tensor_value_info("x", TensorProto.FLOAT, [4])],
                          [helper.make_tensor_value_info("y", TensorProto.FLOAT, [4])])
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)])
model.ir_version = 8
onnx.save(model, sys.argv[1])
)";

// Written by our callback on the runtime's thread and by the test's thread, on purpose without
// any order between them.
int g_writtenByBothThreads = 0;
std::atomic<bool> g_callbackWrote{false};

void OnRunFinished(void* context, CApi::Value** outputs, std::size_t, CApi::Status* status)
{
    const auto* api = static_cast<const OnnxRuntime::Api*>(context);
    g_writtenByBothThreads = 1;
    // Relaxed: tells the test's thread to go on without ordering the two writes.
    g_callbackWrote.store(true, std::memory_order_relaxed);
    api->Call<CApi::ReleaseStatus>(status);
    api->Call<CApi::ReleaseValue>(outputs[0]);
}

void RaceWithARunCallback(const std::string& modelPath)
{
    OnnxRuntime::Loader loader([] { return XqStandIn::RuntimeLibrary(); });
    const OnnxRuntime::Api* api = loader.Load().api;
    if (api == nullptr)
        std::exit(1);
    std::ifstream file(modelPath, std::ios::binary);
    const std::string model((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CApi::Env* env = nullptr;
    CApi::Session* session = nullptr;
    CApi::Allocator* allocator = nullptr;
    CApi::Value* input = nullptr;
    CApi::Value* output = nullptr;
    const std::int64_t shape[] = {4};
    const char* inputName = "x";
    const char* outputName = "y";
    api->Check<CApi::CreateEnv>(CApi::kLoggingLevelError, "race", &env);
    api->Check<CApi::CreateSessionFromArray>(env, model.data(), model.size(), nullptr, &session);
    api->Check<CApi::GetAllocatorWithDefaultOptions>(&allocator);
    api->Check<CreateTensorAsValue>(allocator, shape, 1, CApi::kTensorElementFloat, &input);
    api->Check<RunAsync>(session, nullptr, &inputName, &input, 1, &outputName, 1, &output, &OnRunFinished,
                         const_cast<OnnxRuntime::Api*>(api));
    while (!g_callbackWrote.load(std::memory_order_relaxed))
        std::this_thread::yield();
    g_writtenByBothThreads = 2;
    std::exit(0);
}

} // namespace

// The sanitizer ends a process with exit code 66 once it has reported a race.
TEST(OnnxRuntimeCallbackThreaded, ARaceInOurCallbackOnTheRuntimesThreadIsReported)
{
    SKIP_WITHOUT_RUNTIME();
    XqTest::TempFolder folder;
    const std::string modelPath = folder.Join("identity.onnx");
    const auto made = XqTest::RunPython(kIdentityModel, {modelPath});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RaceWithARunCallback(modelPath), ::testing::ExitedWithCode(66),
                "ThreadSanitizer: data race.*g_writtenByBothThreads");
}

#endif
