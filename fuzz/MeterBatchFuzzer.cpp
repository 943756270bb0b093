// A meter message from another instance: delivered to a subscribed stream of each heavy result
// type, as the subscriber receives it; its elements decoded as every result type, and the whole
// message as each type and as a stream description.
#include "dsp/meters/MeterSubscriberSentry.h"
#include "messaging/MeterResultRecords.h"
#include "messaging/MeterStreamDescriptor.h"
#include "messaging/MeterSubscriber.h"

#include <cstdint>

namespace {

void DecodeEvery(array_ref<char> bytes)
{
    (void)MeterResults::DecodeResult<DSP::Meter::SingleValueResult>(bytes);
    (void)MeterResults::DecodeResult<DSP::Meter::Level::LevelResult>(bytes);
    (void)MeterResults::DecodeResult<DSP::Meter::SpectrumMeter::SpectrumMeterResult>(bytes);
    (void)MeterResults::DecodeResult<MeterResults::SimpleStereoLevelResult>(bytes);
    (void)MeterResults::DecodeResult<DSP::Meter::DataStreamResult>(bytes);
}

// One subscribed stream of result type R, with a reader, so that messages are unpacked.
template <class R> struct Stream {
    std::shared_ptr<RemoteKVC::MeterSubscriber<R>> subscriber =
        std::make_shared<RemoteKVC::MeterSubscriber<R>>(&MeterResults::DecodeResult<R>);
    std::shared_ptr<RemoteKVC::MeterSubscriptionData<R>> data = std::static_pointer_cast<RemoteKVC::MeterSubscriptionData<R>>(
        subscriber->CreateSubscriptionData(nullptr, array_ref<char>()));
    std::shared_ptr<void> reader = DSP::Meter::MeterSubscriberSentry::Make(&data->GetProvider());
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const array_ref<char> bytes(reinterpret_cast<const char*>(data), size);
    static Stream<DSP::Meter::Level::LevelResult> levels;
    static Stream<DSP::Meter::SpectrumMeter::SpectrumMeterResult> spectra;
    levels.data->ValueChanged(bytes);
    spectra.data->ValueChanged(bytes);
    // Each element read as it comes, however large a result it would build.
    if (const auto elements = RemoteKVC::ReadMeterBatch(bytes, 0))
        for (const std::string_view element : *elements)
            DecodeEvery(array_ref<char>(element.data(), element.size()));
    DecodeEvery(bytes);
    (void)MeterResults::DecodeStreamDescriptor(bytes);
    return 0;
}
