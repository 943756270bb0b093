#include "PluginCore/ProductConstants.h"

#include <fmt/format.h>

namespace PluginCore {

namespace {
constexpr int kProductGeneration = 3;
} // namespace

// The containers and texts below are made on the heap and never destroyed: instances that a
// host ends from an exit handler still read them, also when the core was loaded after that
// handler was set.
const String& kShortProductName = *new String(fmt::format("VLT{}", kProductGeneration));
const String& kPluginShortName = *new String(kShortProductName);
const String& kFullProductName = *new String(fmt::format("Veltrane {}", kProductGeneration));

const std::vector<RemoteKeyTriple>& kRemoteKeyTriples = *new std::vector<RemoteKeyTriple>{
    {"veltrane2.audio", "veltrane2.spectrumType", "veltrane2.outputGain"},
};

const String& kMeterStreamPath =
    *new String(fmt::format("meter.{}.{}", "Smooth Audio Streamer", "SmoothAudioDataStream"));
const String& kAltSoloPath = *new String(String("dsp.%1").Arg("Alt Solo"));

const std::vector<String>& kAudioFileExtensions =
    *new std::vector<String>{"wav", "mp3", "m4a", "aiff", "aif", "flac", "ogg"};
const std::vector<String>& kForbiddenFileNameCharacters =
    *new std::vector<String>{"/", "\\", ":", "*", "?", "\"", "<", ">", "|"};

bool IsAcceptedAudioFileName(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    for (const String& accepted : kAudioFileExtensions) {
        if (accepted.View() == extension)
            return true;
    }
    return false;
}

String FileNameFromUserName(const String& name)
{
    std::string text(name.View());
    for (const String& forbidden : kForbiddenFileNameCharacters) {
        const char c = forbidden.View()[0];
        for (char& ch : text) {
            if (ch == c)
                ch = '-';
        }
    }
    return String(text);
}

} // namespace PluginCore
