#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace RKVCLite {
class PublishDelegate;
} // namespace RKVCLite

namespace RemoteKVC {
class Publisher;
class Subscriber;
} // namespace RemoteKVC

// The five meter result types that travel between instances, under the names both ends match
// them by, in registration order: single value, spectrum, level, stereo level, data stream.
namespace MeterResults {

inline constexpr std::array<std::string_view, 5> kMeterStreamTypeNames = {
    "SingleValueResult", "SpectrumResult", "LevelResult", "SimpleStereoLevelResult", "DataStreamResult"};

// A publishing binding per type with its record encoder, under the type's name, in the order above.
std::vector<std::pair<std::string, std::shared_ptr<RKVCLite::PublishDelegate>>> MakeMeterPublishDelegates();
// Registers those bindings (an earlier registration of a name stays).
void RegisterMeterPublishers(RemoteKVC::Publisher& publisher);
// A subscribing binding per type with its record decoder, for the type's provider class.
void RegisterMeterSubscribers(RemoteKVC::Subscriber& subscriber);

} // namespace MeterResults
