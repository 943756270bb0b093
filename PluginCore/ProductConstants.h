#pragma once

#include "XqBase/common/String.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

// Names of the product, the shared data multiplexer, the context's persisted keys, the remote key
// triples, value paths and the file-name rules of the reference controller. Built at load,
// read-only afterwards; any thread.
namespace PluginCore {

using XqCore::Private::String;

extern const String& kShortProductName; // "VLT3"
extern const String& kPluginShortName;  // the copy the plug-in definition returns
extern const String& kFullProductName;  // "Veltrane 3"

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read them, also when the core was loaded after that handler was set.
inline const String& kDataMuxName = *new String("KorvaneDataMux");

inline const String& kParamsHolderName = *new String("ParamsHolder");
inline const String& kGlobalUIKey = *new String("Global UI");
inline const String& kSelectedPluginKey = *new String("SelectedPluginUUID");
inline const String& kViewControllerStateKey = *new String("ViewControllerState");

// Keys of another instance's values that the context handles together.
struct RemoteKeyTriple {
    String audioKey;
    String spectrumTypeKey;
    String outputGainKey;
};
extern const std::vector<RemoteKeyTriple>& kRemoteKeyTriples;

extern const String& kMeterStreamPath; // "meter.Smooth Audio Streamer.SmoothAudioDataStream"
extern const String& kAltSoloPath;     // "dsp.Alt Solo"

extern const std::vector<String>& kAudioFileExtensions;         // lower case, compared exactly
extern const std::vector<String>& kForbiddenFileNameCharacters; // each replaced by "-"

// The text after the last "." of a file name (empty when there is none) equals one of the
// extensions exactly.
bool IsAcceptedAudioFileName(std::string_view fileName);
// A file name from a user-given name: every forbidden character becomes "-".
String FileNameFromUserName(const String& name);

} // namespace PluginCore
