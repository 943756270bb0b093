/*
 * Builds instrument, vocal and drum networks from a weight archive. The three Create functions
 * differ only in the network type they pass to one shared template, which makes the network and
 * then loads its arrays under the names that type declares.
 */
#include "ml/BandConvNeuralNet.h"

namespace {

template <class Net>
XqCore::expected<std::shared_ptr<Net>, Util::NumpyError> CreateLoaded(const Util::NumpyArchive& archive,
                                                                       int32_t numOutputs)
{
    // Checked before construction, because the constructor sizes the output layer and the
    // probabilities with this count.
    if (numOutputs < 1) {
        return Util::NumpyError(0, "A classifier needs at least one class.");
    }
    auto net = std::make_shared<Net>(numOutputs);
    // On a failed load the half-filled network dies with its pointer, so a caller gets either a
    // loaded network or the error.
    if (auto r = net->Load(archive, Net::kArrays); !r) {
        return r.error();
    }
    return net;
}

// The order is the contract: weights then bias, from the band convolution through the square one
// to the softmax output.
constexpr NeuralNet::BandConvArrayNames kNamedArrays{{"layer0_W", "layer0_b", "layer1_W", "layer1_b", "layer2_W",
                                                      "layer2_b", "layer3_W", "layer3_b", "layer4_W", "layer4_b"}};

} // namespace

namespace InstrumentClassifier {

const NeuralNet::BandConvArrayNames InstrumentClassifierNeuralNet::kArrays = kNamedArrays;

XqCore::expected<std::shared_ptr<InstrumentClassifierNeuralNet>, Util::NumpyError>
InstrumentClassifierNeuralNet::Create(const Util::NumpyArchive& archive, int32_t numOutputs)
{
    return CreateLoaded<InstrumentClassifierNeuralNet>(archive, numOutputs);
}

} // namespace InstrumentClassifier

namespace VocalClassifier {

const NeuralNet::BandConvArrayNames VocalClassifierNeuralNet::kArrays = kNamedArrays;

XqCore::expected<std::shared_ptr<VocalClassifierNeuralNet>, Util::NumpyError>
VocalClassifierNeuralNet::Create(const Util::NumpyArchive& archive, int32_t numOutputs)
{
    return CreateLoaded<VocalClassifierNeuralNet>(archive, numOutputs);
}

} // namespace VocalClassifier

namespace DrumClassifier {

const NeuralNet::BandConvArrayNames DrumClassifierNeuralNet::kArrays{
    {"arr_0", "arr_1", "arr_2", "arr_3", "arr_4", "arr_5", "arr_6", "arr_7", "arr_8", "arr_9"}};

XqCore::expected<std::shared_ptr<DrumClassifierNeuralNet>, Util::NumpyError>
DrumClassifierNeuralNet::Create(const Util::NumpyArchive& archive, int32_t numOutputs)
{
    return CreateLoaded<DrumClassifierNeuralNet>(archive, numOutputs);
}

} // namespace DrumClassifier
