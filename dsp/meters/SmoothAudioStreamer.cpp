/*
 * Passes the audio the element processes to a data stream helper, which publishes it through its
 * delegate. The constructor builds the helper and enters its delegate in the provider map; the
 * destructor takes the entry out again.
 */
#include "dsp/meters/SmoothAudioStreamer.h"

#include <algorithm>

namespace DSP::Meter {

SmoothAudioStreamer::SmoothAudioStreamer(ElementHost* host, float samplingRate, ChannelConfig config,
                                         XqCore::Private::String name)
    : ElementDispatcher(host, std::move(name), samplingRate, config)
{
    const std::uint32_t channels = std::min(GetNumChannels(), kMaxViewChannels);
    DataStreamHelper::Options options;
    options.NewMeterDelegate(this, {{0, "SmoothAudioDataStream"}}, {{0, channels}}, "SmoothAudioDataStream");
    m_helper = MakeDataStreamHelper(std::move(options));
    // Readers (and other instances) find the stream in the element's meter tree.
    MeterResultProviders()[m_helper->GetDelegate()->GetName()] = m_helper->GetDelegate();
    FinishParamRegistration();
}

SmoothAudioStreamer::~SmoothAudioStreamer()
{
    // Erased while the helper still exists: the key comes from its delegate, and members are
    // destroyed only after this body.
    MeterResultProviders().erase(m_helper->GetDelegate()->GetName());
}

void SmoothAudioStreamer::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    ElementHost* host = GetHost();
    // Stays empty without a host or a valid transport position, so the helper can tell "unknown"
    // from position 0.
    std::optional<std::int64_t> position;
    if (host != nullptr) {
        const ElementHost::Optional<std::int64_t> p = host->GetSamplePosition();
        if (p.IsValid()) {
            position = p.value;
        }
    }
    const MultichannelBufferView<float> view(m_helper->GetTotalChannels(), frames, channels);
    m_helper->ProcessCombinedStream(view, position);
}

} // namespace DSP::Meter
