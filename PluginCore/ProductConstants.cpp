#include "PluginCore/ProductConstants.h"

#include <fmt/format.h>

namespace PluginCore {

namespace {
constexpr int kProductGeneration = 3;
} // namespace

const String kShortProductName = fmt::format("VLT{}", kProductGeneration);
const String kPluginShortName = kShortProductName;
const String kFullProductName = fmt::format("Veltrane {}", kProductGeneration);

const std::vector<RemoteKeyTriple> kRemoteKeyTriples = {
    {"veltrane2.audio", "veltrane2.spectrumType", "veltrane2.outputGain"},
};

const String kMeterStreamPath = fmt::format("meter.{}.{}", "Smooth Audio Streamer", "SmoothAudioDataStream");
const String kAltSoloPath = String("dsp.%1").Arg("Alt Solo");

const std::vector<String> kAudioFileExtensions = {"wav", "mp3", "m4a", "aiff", "aif", "flac", "ogg"};
const std::vector<String> kForbiddenFileNameCharacters = {"/", "\\", ":", "*", "?", "\"", "<", ">", "|"};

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
