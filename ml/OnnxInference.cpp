/*
 * Runs an ONNX model from the resource archive over spectrogram buffers, one step per Process
 * call. The constructor loads the runtime and calls Build, which checks options and model against
 * each other, makes the tensors over this object's vectors and binds them; an exception from Build
 * ends in the constructor as a failure text and an unusable instance. Process then copies the
 * input into the bound vector, runs the session, copies the result out and carries the recurrent
 * state over to the next step. A step that cannot run gives silence instead.
 */
#include "ml/OnnxInference.h"

#include "XqBase/Util/ResourceManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace SourceSeparationTwo {
namespace {

namespace CApi = OnnxRuntime::CApi;

[[noreturn]] void Unfit(const std::string& why)
{
    throw std::runtime_error(why);
}

std::string ShapeText(const std::vector<std::int64_t>& shape)
{
    std::string text;
    for (const std::int64_t d : shape)
        text += (text.empty() ? "" : " x ") + std::to_string(d);
    return text.empty() ? "(scalar)" : text;
}

// An empty shape gives 1, as a scalar holds one element. Build tests IsFixed first, so no factor
// is zero or negative.
std::int64_t ElementCount(const std::vector<std::int64_t>& shape)
{
    std::int64_t count = 1;
    for (const std::int64_t d : shape)
        count *= d;
    return count;
}

template <std::size_t N> int PositionOf(const std::array<std::int32_t, N>& layout, std::int32_t code)
{
    const auto it = std::find(layout.begin(), layout.end(), code);
    return it == layout.end() ? -1 : static_cast<int>(it - layout.begin());
}

// Both fields keep their defaults for something that is not a tensor, and CheckDeclared then
// refuses it by its element type.
struct Declared {
    int elementType = 0;
    std::vector<std::int64_t> shape;
};

// Asks a loaded model about its tensors. It borrows the session and the API, both of which outlive
// it inside Build, and releases neither.
class Session {
public:
    Session(const OnnxRuntime::Api& api, CApi::Session* session) : m_api(api), m_session(session)
    {
        m_api.Check<CApi::GetAllocatorWithDefaultOptions>(&m_allocator);
        m_api.Check<CApi::SessionGetInputCount>(m_session, &m_inputs);
        m_api.Check<CApi::SessionGetOutputCount>(m_session, &m_outputs);
    }
    std::size_t Inputs() const { return m_inputs; }
    std::size_t Outputs() const { return m_outputs; }

    std::string Name(bool input, std::size_t index) const
    {
        char* raw = nullptr;
        if (input)
            m_api.Check<CApi::SessionGetInputName>(m_session, index, m_allocator, &raw);
        else
            m_api.Check<CApi::SessionGetOutputName>(m_session, index, m_allocator, &raw);
        // The runtime allocated this string with the allocator it was handed, so the text is
        // copied and the original goes back to that allocator.
        std::string name = raw != nullptr ? raw : "";
        if (raw != nullptr)
            m_api.TakeMessage(m_api.Call<CApi::AllocatorFree>(m_allocator, raw));
        return name;
    }

    Declared Declaration(bool input, std::size_t index) const
    {
        CApi::TypeInfo* raw = nullptr;
        if (input)
            m_api.Check<CApi::SessionGetInputTypeInfo>(m_session, index, &raw);
        else
            m_api.Check<CApi::SessionGetOutputTypeInfo>(m_session, index, &raw);
        // The guard releases the type info on the early return and on a throw. The tensor info
        // below is a view into it and is not released by itself.
        const auto release = [this](CApi::TypeInfo* info) { m_api.Call<CApi::ReleaseTypeInfo>(info); };
        const std::unique_ptr<CApi::TypeInfo, decltype(release)> info(raw, release);
        const CApi::TensorTypeAndShapeInfo* tensor = nullptr;
        m_api.Check<CApi::CastTypeInfoToTensorInfo>(info.get(), &tensor);
        Declared declared;
        if (tensor == nullptr)
            return declared; // not a tensor
        m_api.Check<CApi::GetTensorElementType>(tensor, &declared.elementType);
        std::size_t rank = 0;
        m_api.Check<CApi::GetDimensionsCount>(tensor, &rank);
        declared.shape.resize(rank);
        m_api.Check<CApi::GetDimensions>(tensor, declared.shape.data(), rank);
        return declared;
    }

private:
    const OnnxRuntime::Api& m_api;
    CApi::Session* m_session;
    CApi::Allocator* m_allocator = nullptr;
    std::size_t m_inputs = 0;
    std::size_t m_outputs = 0;
};

std::string Where(bool input, std::size_t index, const std::string& name)
{
    return std::string(input ? "input " : "output ") + std::to_string(index) + " \"" + name + "\"";
}

// Demands an exact match, so a model that leaves a dimension open is refused: 1 x 2 x -1 does not
// equal 1 x 2 x 64.
void CheckDeclared(const Declared& declared, const std::vector<std::int64_t>& expected, const std::string& where)
{
    if (declared.elementType != CApi::kTensorElementFloat)
        Unfit(where + " is not a float tensor");
    if (declared.shape != expected)
        Unfit(where + " has the shape " + ShapeText(declared.shape) + ", not " + ShapeText(expected));
}

// The runtime reports an open dimension as -1. Zero is refused too, as Pack and Unpack divide by
// the frame count. An empty shape passes.
bool IsFixed(const std::vector<std::int64_t>& shape)
{
    return std::all_of(shape.begin(), shape.end(), [](std::int64_t d) { return d > 0; });
}

} // namespace

OnnxInference::OnnxInference(const SpectralSourceSeparatorOptions& options, std::int32_t skipWarmUpRun,
                             OnnxRuntime::Loader& loader)
    : m_options(options)
{
    const OnnxRuntime::Loader::Result loaded = loader.Load();
    m_api = loaded.api;
    if (m_api == nullptr) {
        m_failure = loaded.error;
    } else {
        try {
            Build(skipWarmUpRun);
            // Set last, once Build has returned, and not cleared later: a failed run is counted
            // but leaves the instance usable.
            m_usable.store(true);
        } catch (const std::exception& e) {
            m_failure = e.what();
            // Build may have stopped halfway, so the handles it stored are given back now; the
            // destructor's later call then finds them null.
            ReleaseAll();
        }
    }
    if (!m_failure.empty())
        OnnxRuntime::Log("the model \"" + m_options.modelPath + "\" cannot run: " + m_failure);
}

OnnxInference::~OnnxInference()
{
    ReleaseAll();
}

// Releases users before what they use: binding, tensors, session, environment. The tensors borrow
// the float vectors, which are destroyed after the destructor's body and so outlast them. Handles
// are nulled and lists emptied, so a second call does nothing.
void OnnxInference::ReleaseAll() noexcept
{
    if (m_api == nullptr)
        return;
    if (m_binding != nullptr)
        m_api->Call<CApi::ReleaseIoBinding>(m_binding);
    m_binding = nullptr;
    for (auto* list : {&m_inputValues, &m_outputValues}) {
        for (CApi::Value* value : *list)
            m_api->Call<CApi::ReleaseValue>(value);
        list->clear();
    }
    if (m_session != nullptr)
        m_api->Call<CApi::ReleaseSession>(m_session);
    m_session = nullptr;
    if (m_env != nullptr)
        m_api->Call<CApi::ReleaseEnv>(m_env);
    m_env = nullptr;
}

// Works from the options outwards: layouts and counts first, then session, tensor identities,
// shapes, buffers, binding and the warm-up run. The long-lived handles go into members as they are
// made, so ReleaseAll can find them if a later step throws.
void OnnxInference::Build(std::int32_t skipWarmUpRun)
{
    const OnnxRuntime::Api& api = *m_api;
    const SpectralSourceSeparatorOptions& o = m_options;

    // The layouts must hold every dimension that packing and unpacking address.
    m_inputPositions = {-1, PositionOf(o.inputLayout, kLayoutChannel), PositionOf(o.inputLayout, kLayoutBin),
                        PositionOf(o.inputLayout, kLayoutFrame), PositionOf(o.inputLayout, kLayoutPart)};
    m_outputPositions = {PositionOf(o.outputLayout, kLayoutStem), PositionOf(o.outputLayout, kLayoutChannel),
                         PositionOf(o.outputLayout, kLayoutBin), PositionOf(o.outputLayout, kLayoutFrame),
                         PositionOf(o.outputLayout, kLayoutPart)};
    const Positions& in = m_inputPositions;
    const Positions& out = m_outputPositions;
    // The input has no stem dimension, so its stem position stays -1 and is not tested.
    if (in.channel < 0 || in.bin < 0 || in.frame < 0 || in.part < 0)
        Unfit("the input layout lacks a channel, bin, frame or part dimension");
    if (out.stem < 0 || out.channel < 0 || out.bin < 0 || out.frame < 0 || out.part < 0)
        Unfit("the output layout lacks a stem, channel, bin, frame or part dimension");
    // The positions found above index into these shapes, so a shape has to list its dimensions in
    // the order of its layout.
    m_inputShape = SpectrogramInputShape(o);
    m_outputShape = SpectrogramOutputShape(o);
    if (!IsFixed(m_inputShape) || !IsFixed(m_outputShape))
        Unfit("the options give the spectrogram the shapes " + ShapeText(m_inputShape) + " and " +
              ShapeText(m_outputShape));
    if (o.stateInputIndices.size() != o.stateOutputIndices.size())
        Unfit("the options pair " + std::to_string(o.stateInputIndices.size()) + " state inputs with " +
              std::to_string(o.stateOutputIndices.size()) + " state outputs");

    api.Check<CApi::CreateEnv>(CApi::kLoggingLevelError, o.modelPath.c_str(), &m_env);

    auto& resources = Util::ResourceManager::Instance();
    resources.LoadModuleResources("XqResEmbed");
    const std::string resource = o.modelPath + ".onnx";
    const std::span<const std::byte> model = resources.Find(XqCore::Private::String(resource.c_str()));
    if (model.empty())
        Unfit("\"" + resource + "\" is not among the resources");
    api.Check<CApi::CreateSessionFromArray>(m_env, model.data(), model.size(), nullptr, &m_session);

    const Session session(api, m_session);
    const std::size_t pairs = o.stateInputIndices.size();
    if (session.Inputs() != 1 + pairs || session.Outputs() != 1 + pairs)
        Unfit("the model has " + std::to_string(session.Inputs()) + " inputs and " +
              std::to_string(session.Outputs()) + " outputs, the options " + std::to_string(1 + pairs) + " each");
    // Spectrogram first, then the state pairs: the order of the binding lists.
    std::vector<std::size_t> inputIndices{static_cast<std::size_t>(o.spectrogramInputIndex)};
    std::vector<std::size_t> outputIndices{static_cast<std::size_t>(o.spectrogramOutputIndex)};
    for (std::size_t i = 0; i < pairs; ++i) {
        inputIndices.push_back(static_cast<std::size_t>(o.stateInputIndices[i]));
        outputIndices.push_back(static_cast<std::size_t>(o.stateOutputIndices[i]));
    }
    // Sorted, the indices must read 0, 1, 2 and so on. {2, 0, 1} passes; {0, 0, 1} fails at place
    // 1, where 0 is found. As the count already equals the model's, passing means each tensor is
    // named exactly once.
    for (const auto* indices : {&inputIndices, &outputIndices}) {
        std::vector<std::size_t> sorted = *indices;
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (sorted[i] != i) // negative indices wrapped to huge values land here too
                Unfit("the options' tensor indices do not name each model tensor once");
        }
    }
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    for (std::size_t i = 0; i < inputIndices.size(); ++i) {
        inputNames.push_back(session.Name(true, inputIndices[i]));
        outputNames.push_back(session.Name(false, outputIndices[i]));
    }
    // Expected names are listed by model index, the actual names in binding order: with indices
    // {2, 0, 1}, names[0] is compared with expected[2]. An empty list turns the test off, and a
    // list too short counts as a mismatch.
    const auto checkNames = [](const std::vector<std::string>& expected, const std::vector<std::size_t>& indices,
                               const std::vector<std::string>& names, bool input) {
        if (expected.empty())
            return;
        for (std::size_t i = 0; i < indices.size(); ++i) {
            if (indices[i] >= expected.size() || expected[indices[i]] != names[i])
                Unfit(Where(input, indices[i], names[i]) + " is not the expected tensor \"" +
                      (indices[i] < expected.size() ? expected[indices[i]] : std::string()) + "\"");
        }
    };
    checkNames(o.inputNames, inputIndices, inputNames, true);
    checkNames(o.outputNames, outputIndices, outputNames, false);

    CheckDeclared(session.Declaration(true, inputIndices[0]), m_inputShape, Where(true, inputIndices[0], inputNames[0]));
    CheckDeclared(session.Declaration(false, outputIndices[0]), m_outputShape,
                  Where(false, outputIndices[0], outputNames[0]));
    std::vector<std::vector<std::int64_t>> stateShapes;
    for (std::size_t i = 1; i <= pairs; ++i) {
        const Declared declared = session.Declaration(true, inputIndices[i]);
        const std::string where = Where(true, inputIndices[i], inputNames[i]);
        if (!IsFixed(declared.shape))
            Unfit(where + " has no fixed shape (" + ShapeText(declared.shape) + ")");
        // Comparing the shape with itself leaves the element type as the one real test.
        CheckDeclared(declared, declared.shape, where);
        // Both ends of a pair need one shape, because Process copies the output state over the
        // input state element by element.
        CheckDeclared(session.Declaration(false, outputIndices[i]), declared.shape,
                      Where(false, outputIndices[i], outputNames[i]));
        stateShapes.push_back(declared.shape);
    }

    api.Check<CApi::CreateIoBinding>(m_session, &m_binding);
    CApi::MemoryInfo* rawMemory = nullptr;
    api.Check<CApi::CreateCpuMemoryInfo>(CApi::kDeviceAllocator, CApi::kMemTypeCpu, &rawMemory);
    const auto releaseMemory = [&api](CApi::MemoryInfo* info) { api.Call<CApi::ReleaseMemoryInfo>(info); };
    const std::unique_ptr<CApi::MemoryInfo, decltype(releaseMemory)> memory(rawMemory, releaseMemory);
    // Wraps the buffer without copying it, so the vector must have its final size before the call.
    // The length is in bytes: 1000 floats are 4000. The new handle joins a list that ReleaseAll
    // empties.
    const auto tensor = [&](std::vector<float>& buffer, const std::vector<std::int64_t>& shape,
                            std::vector<CApi::Value*>& into) {
        CApi::Value* value = nullptr;
        api.Check<CApi::CreateTensorWithDataAsValue>(memory.get(), buffer.data(), buffer.size() * sizeof(float),
                                                     shape.data(), shape.size(), CApi::kTensorElementFloat, &value);
        into.push_back(value);
    };

    m_input.assign(static_cast<std::size_t>(ElementCount(m_inputShape)), 0.0f);
    m_output.assign(static_cast<std::size_t>(ElementCount(m_outputShape)), 0.0f);
    tensor(m_input, m_inputShape, m_inputValues);
    tensor(m_output, m_outputShape, m_outputValues);
    m_stateInputs.resize(pairs);
    m_stateOutputs.resize(pairs);
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::size_t count = static_cast<std::size_t>(ElementCount(stateShapes[i]));
        m_stateInputs[i].assign(count, 0.0f);
        m_stateOutputs[i].assign(count, 0.0f);
        tensor(m_stateInputs[i], stateShapes[i], m_inputValues);
        tensor(m_stateOutputs[i], stateShapes[i], m_outputValues);
    }
    // Names and tensors were both listed spectrogram first, so the same i means the same tensor in
    // both.
    for (std::size_t i = 0; i < outputNames.size(); ++i)
        api.Check<CApi::BindOutput>(m_binding, outputNames[i].c_str(), m_outputValues[i]);
    for (std::size_t i = 0; i < inputNames.size(); ++i)
        api.Check<CApi::BindInput>(m_binding, inputNames[i].c_str(), m_inputValues[i]);
    // The views show the input side of the state, which the next run reads, so a caller that
    // writes through them changes what the model remembers.
    for (std::vector<float>& state : m_stateInputs)
        m_stateViews.emplace_back(state);

    // Zero asks for the warm-up. It runs on zeroed buffers, and its output states are not copied
    // back, so the recurrent states are still zero afterwards.
    if (skipWarmUpRun == 0) {
        api.Check<CApi::SynchronizeBoundInputs>(m_binding);
        api.Check<CApi::RunWithBinding>(m_session, nullptr, m_binding);
        api.Check<CApi::SynchronizeBoundOutputs>(m_binding);
    }
}

bool OnnxInference::Run() noexcept
{
    // Only the code is looked at: a message would allocate.
    const auto ok = [this](CApi::Status* status) {
        if (status == nullptr)
            return true;
        m_api->Call<CApi::ReleaseStatus>(status);
        return false;
    };
    return ok(m_api->Call<CApi::SynchronizeBoundInputs>(m_binding)) &&
           ok(m_api->Call<CApi::RunWithBinding>(m_session, nullptr, m_binding)) &&
           ok(m_api->Call<CApi::SynchronizeBoundOutputs>(m_binding));
}

namespace {

// Visits every position of a shape in row-major order (last dimension fastest) with its flat index.
template <typename Visit> void ForEachPosition(const std::vector<std::int64_t>& shape, Visit&& visit)
{
    // Holds at most 8 dimensions, so a longer shape must not be passed in.
    std::array<std::int64_t, 8> at{};
    const int rank = static_cast<int>(shape.size());
    std::int64_t total = 1;
    for (const std::int64_t d : shape)
        total *= d;
    for (std::int64_t flat = 0; flat < total; ++flat) {
        visit(flat, at);
        // Counts up like an odometer: for shape 2 x 3, after (0, 2) the last place returns to 0
        // and the carry gives (1, 0) at flat index 3.
        for (int d = rank - 1; d >= 0; --d) {
            if (++at[static_cast<std::size_t>(d)] < shape[static_cast<std::size_t>(d)])
                break;
            at[static_cast<std::size_t>(d)] = 0;
        }
    }
}

// Needs one non-null pointer per required buffer, unless the buffers have no samples, when the
// pointers are not followed.
template <typename T> bool HasBuffers(const InferenceBufferView<T>& view, std::uint64_t needed)
{
    if (view.bufferCount < needed || (needed != 0 && view.buffers == nullptr))
        return false;
    if (static_cast<std::uint32_t>(view.count) == 0)
        return true;
    for (std::uint64_t i = 0; i < needed; ++i) {
        if (view.buffers[i] == nullptr)
            return false;
    }
    return true;
}

// Clears the listed buffers, those beyond the needed number included. Null pointers are skipped,
// as this also runs on views that HasBuffers turned down.
void ZeroBuffers(const InferenceOutput& output)
{
    const std::uint32_t n = static_cast<std::uint32_t>(output.count);
    if (n == 0 || output.buffers == nullptr)
        return;
    for (std::uint64_t i = 0; i < output.bufferCount; ++i) {
        if (output.buffers[i] != nullptr)
            std::memset(output.buffers[i], 0, n * sizeof(float));
    }
}

} // namespace

void OnnxInference::Pack(const InferenceInput& input) noexcept
{
    // Bins the caller does not supply, and the skipped part of the top bin, keep this zero rather
    // than the last step's values.
    std::fill(m_input.begin(), m_input.end(), 0.0f);
    const Positions& p = m_inputPositions;
    const std::int64_t n = static_cast<std::uint32_t>(input.count);
    // The count is in floats, two per bin. With 4104 floats and 4 frames, 4104 / 2 / 4 = 513 bins
    // per frame, and frame 1, bin 2, part 1 is read from (1 * 513 + 2) * 2 + 1 = 1031.
    const std::int64_t binsPerFrame = (n / 2) / m_inputShape[static_cast<std::size_t>(p.frame)];
    const std::int64_t modelBins = m_inputShape[static_cast<std::size_t>(p.bin)];
    const std::int64_t bins = std::min(binsPerFrame, modelBins);
    ForEachPosition(m_inputShape, [&](std::int64_t flat, const std::array<std::int64_t, 8>& at) {
        const std::int64_t bin = at[static_cast<std::size_t>(p.bin)];
        const std::int64_t part = at[static_cast<std::size_t>(p.part)];
        if (bin >= bins)
            return;
        // The top bin of a real signal's spectrum has no imaginary part.
        if (bin == modelBins - 1 && part == 1)
            return;
        const float* source = input.buffers[at[static_cast<std::size_t>(p.channel)]];
        m_input[static_cast<std::size_t>(flat)] =
            source[(at[static_cast<std::size_t>(p.frame)] * binsPerFrame + bin) * 2 + part];
    });
}

void OnnxInference::Unpack(const InferenceOutput& output) noexcept
{
    // Output bins above the model's range are not written below and stay zero.
    ZeroBuffers(output);
    const Positions& p = m_outputPositions;
    const std::int64_t n = static_cast<std::uint32_t>(output.count);
    const std::int64_t binsPerFrame = (n / 2) / m_outputShape[static_cast<std::size_t>(p.frame)];
    const std::int64_t bins = std::min(binsPerFrame, m_outputShape[static_cast<std::size_t>(p.bin)]);
    const std::int64_t stems = m_outputShape[static_cast<std::size_t>(p.stem)];
    ForEachPosition(m_outputShape, [&](std::int64_t flat, const std::array<std::int64_t, 8>& at) {
        const std::int64_t bin = at[static_cast<std::size_t>(p.bin)];
        if (bin >= bins)
            return;
        // Buffers are grouped by channel, then stem: with 4 stems, channel 1 and stem 2 use buffer
        // 1 * 4 + 2 = 6.
        float* target = output.buffers[at[static_cast<std::size_t>(p.channel)] * stems +
                                       at[static_cast<std::size_t>(p.stem)]];
        target[(at[static_cast<std::size_t>(p.frame)] * binsPerFrame + bin) * 2 +
               at[static_cast<std::size_t>(p.part)]] = m_output[static_cast<std::size_t>(flat)];
    });
}

void OnnxInference::Process(const InferenceInput& input, const InferenceOutput& output) noexcept
{
    const Positions& in = m_inputPositions;
    const Positions& out = m_outputPositions;
    // The usable test must stay first: when the runtime did not load, the shapes are empty and the
    // positions -1, so indexing them would read out of bounds.
    const bool viewsFit =
        m_usable.load(std::memory_order_relaxed) &&
        HasBuffers(input, static_cast<std::uint64_t>(m_inputShape[static_cast<std::size_t>(in.channel)])) &&
        HasBuffers(output, static_cast<std::uint64_t>(m_outputShape[static_cast<std::size_t>(out.channel)] *
                                                      m_outputShape[static_cast<std::size_t>(out.stem)]));
    if (!viewsFit) {
        ZeroBuffers(output);
        return;
    }
    Pack(input);
    if (!Run()) {
        m_failedRuns.fetch_add(1, std::memory_order_relaxed);
        // The state copy below is skipped as well, so the next step goes on from the states it had
        // before this run.
        ZeroBuffers(output);
        return;
    }
    Unpack(output);
    // Copied rather than swapped, because the tensors and the state views hold the addresses of
    // these vectors' memory.
    for (std::size_t i = 0; i < m_stateInputs.size(); ++i)
        std::copy(m_stateOutputs[i].begin(), m_stateOutputs[i].end(), m_stateInputs[i].begin());
}

// Gives null for a backend other than 1. A returned object may still be unusable if its
// construction failed, so the caller has to ask IsUsable.
std::unique_ptr<SpectralSourceSeparatorInference> CreateInference(const SpectralSourceSeparatorOptions& options)
{
    if (options.backend != 1)
        return nullptr;
    return std::make_unique<OnnxInference>(options, 0);
}

} // namespace SourceSeparationTwo
