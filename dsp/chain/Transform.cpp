/*
 * Runs the set's modules over each audio block in a fixed order. The constructor stores a usable
 * runtime path, builds the set and then applies the owner's rate and layout. Setup passes through
 * the base class and afterwards refreshes a cached array of raw module pointers, which processing
 * walks without looking up names.
 */
#include "dsp/chain/Transform.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "dsp/blocks/AltSolo.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "dsp/chain/SimpleGain.h"
#include "dsp/eq/BandSolo.h"
#include "dsp/eq/EQElement.h"
#include "dsp/meters/CorrelationMeter.h"
#include "dsp/meters/CrestFactorMeter.h"
#include "dsp/meters/LoudnessMeter.h"
#include "dsp/meters/SmoothAudioStreamer.h"
#include "dsp/meters/VocalsLUFSDetector.h"

namespace DSP {

using XqCore::Private::String;

// These names must stay in step, position by position, with the pointers RefreshOrder writes.
const std::array<const char*, Transform::kNumModules>& Transform::ProcessingOrder()
{
    static const std::array<const char*, kNumModules> order = {
        DSPSet::kSystemAudioRecorder,
        DSPSet::kEQ,
        DSPSet::kCrestFactorMeter,
        DSPSet::kSmoothAudioStreamer,
        DSPSet::kAnalysisCircularAudioRecorder,
        DSPSet::kVocalsLUFSDetector,
        DSPSet::kLoudnessMeter,
        DSPSet::kPhaseMeter,
        DSPSet::kAltSolo,
        DSPSet::kBandSolo,
        DSPSet::kSimpleGain,
    };
    return order;
}

Transform::Transform(TransformOwner* plugin)
    : StudioTransformBase(plugin, std::vector<String>{String(DSP::kAutomatableParamListFile)})
{
    const String installPath = plugin->GetSettings().GetString("InstallPath", String());
    if (!installPath.empty()) {
        // A setting that names no usable library leaves the default location in force.
        std::string library = OnnxRuntimeLibraryPathFromInstallPath(installPath.StdString());
        // An empty result is not stored, so it does not clear a path set earlier in this process.
        if (!library.empty())
            SetOnnxRuntimeLibraryPath(std::move(library));
    }
    // The set must exist before a configuration is applied, because RefreshOrder dereferences it.
    m_set = std::make_unique<DSPSet>(plugin->GetElementHost(), 0);
    SetAudioConfiguration(plugin->GetSamplingRate(), plugin->GetChannelConfig());
}

Transform::~Transform()
{
    // Every module goes before the base's own members.
    m_order.fill(nullptr);
    m_set.reset();
}

void Transform::Setup(float samplingRate, ChannelConfig config)
{
    // Whatever the outcome, the order names the modules the set holds afterwards.
    struct Refresh {
        Transform* self;
        // Runs on normal return and on an exception alike; otherwise the array could keep pointers
        // to modules already replaced.
        ~Refresh() { self->RefreshOrder(); }
    } refresh{this};
    StudioTransformBase::Setup(samplingRate, config);
}

void Transform::RefreshOrder()
{
    const DSPSet& set = *m_set;
    // The array owns nothing; the set's slots keep the modules alive. An empty slot leaves a null
    // entry, which ProcessModules skips.
    m_order = {set.GetSystemAudioRecorder(),
               set.GetEQ(),
               set.GetCrestFactorMeter(),
               set.GetSmoothAudioStreamer(),
               set.GetAnalysisCircularAudioRecorder(),
               set.GetVocalsLUFSDetector(),
               set.GetLoudnessMeter(),
               set.GetPhaseMeter(),
               set.GetAltSolo(),
               set.GetBandSolo(),
               set.GetSimpleGain()};
}

void Transform::ProcessModules(std::uint32_t frames, float** channels)
{
    // A set whose replacement failed midway holds modules of two configurations.
    if (m_set->IsFailed())
        return;
    // All modules get the same buffers, so each sees what earlier ones wrote: the system recorder
    // comes before the EQ, and the meters after it but ahead of the solo stages and output gain.
    for (Element* module : m_order)
        if (module)
            ProcessModule(*module, frames, channels);
}

} // namespace DSP
