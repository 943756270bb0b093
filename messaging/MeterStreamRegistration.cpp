/*
 * Builds the publishing and the subscribing side of the meter streams from one compile-time list
 * of result types. Types and wire names are matched by position alone, so a type and its name have
 * to be added, removed or moved together. Both registration functions walk that list through
 * ForEachType, which keeps the names equal at both ends.
 */
#include "messaging/MeterStreamRegistration.h"

#include "messaging/MeterPublish.h"
#include "messaging/MeterResultRecords.h"
#include "messaging/MeterSubscriber.h"
#include "messaging/Publisher.h"
#include "messaging/Subscriber.h"

#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>

namespace MeterResults {

namespace {

// In the order of kMeterStreamTypeNames.
using MeterStreamTypes =
    std::tuple<DSP::Meter::SingleValueResult, DSP::Meter::SpectrumMeter::SpectrumMeterResult,
               DSP::Meter::Level::LevelResult, SimpleStereoLevelResult, DSP::Meter::DataStreamResult>;

// The fold over the comma operator calls f once per index, left to right. Index 1, for example,
// gives SpectrumMeterResult with the name "SpectrumResult". The type arrives as an explicit
// template argument, hence the templated lambdas.
template <class F> void ForEachType(F&& f)
{
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (f.template operator()<std::tuple_element_t<I, MeterStreamTypes>>(
             std::string(kMeterStreamTypeNames[I])),
         ...);
    }
    (std::make_index_sequence<kMeterStreamTypeNames.size()>());
}

} // namespace

std::vector<std::pair<std::string, std::shared_ptr<RKVCLite::PublishDelegate>>> MakeMeterPublishDelegates()
{
    std::vector<std::pair<std::string, std::shared_ptr<RKVCLite::PublishDelegate>>> delegates;
    ForEachType([&]<class T>(const std::string& name) {
        const auto encoder = [](const T& result) { return EncodeResult(result); };
        if constexpr (std::is_same_v<T, DSP::Meter::SingleValueResult>) {
            // The single-value meters (loudness, correlation) provide the extended result; it
            // travels as its single-value part.
            delegates.emplace_back(
                name, std::make_shared<RKVCLite::MeterPublish<T, Plumbline::ExtendedSingleValueResult>>(encoder));
        } else {
            delegates.emplace_back(name, std::make_shared<RKVCLite::MeterPublish<T>>(encoder));
        }
    });
    return delegates;
}

void RegisterMeterPublishers(RemoteKVC::Publisher& publisher)
{
    for (auto& [name, delegate] : MakeMeterPublishDelegates())
        publisher.RegisterDelegate(name, std::move(delegate));
}

void RegisterMeterSubscribers(RemoteKVC::Subscriber& subscriber)
{
    ForEachType([&]<class T>(const std::string& name) {
        // Shared ownership is required here: MeterSubscriber calls shared_from_this for each
        // subscription it creates.
        subscriber.RegisterDelegate(name, std::make_shared<RemoteKVC::MeterSubscriber<T>>(&DecodeResult<T>),
                                    typeid(DSP::Meter::MeterResultProvider<T>), std::nullopt);
    });
}

} // namespace MeterResults
