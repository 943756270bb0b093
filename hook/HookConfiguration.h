#pragma once

#include "PluginCore/Protocol/CoreRecords.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>
#include <vector>

// The module's short name and its hook-configuration text: entries "key:value" separated by "|"
// (keys CoreConfig, FixedChannelConfig, Media; ASCII case ignored). Defects are shown in a
// "Fatal Error" box on the calling thread and never stop a plug-in from being created.
namespace Hook {

inline constexpr std::uint32_t kChannelConfigMono = 0;
inline constexpr std::uint32_t kChannelConfigStereo = 1;
// No configuration chosen; never a real one.
inline constexpr std::uint32_t kChannelConfigNone = 43;
inline constexpr unsigned int kMaxCoreConfigBytes = 1023;
inline constexpr unsigned int kMaxShortNameBytes = 1023;

// The "XQHOOK"/"SHORTNAME" resource of this module, read once per process; none when empty or
// absent. Any thread.
std::optional<XqCore::Private::String> GetShortName();

// The CoreConfig value of a configuration text (empty without the key); none after a reported
// defect. Any thread.
std::optional<XqCore::Private::String> GetCoreConfig(const XqCore::Private::String& hookConfiguration);

// What the configuration sets on one plug-in hook.
struct HookConfigSettings {
    std::uint32_t channelConfig = kChannelConfigNone;
    std::vector<XqCore::Private::String> mediaNames;
};

// Applies the text to `settings` for a hook of format `ownFormat`. Entries before a defect stay
// applied; a hook left without a channel configuration gets stereo (with a box) unless parsing
// stopped early.
void ApplyHookConfigText(const XqCore::Private::String& hookConfiguration, std::uint32_t ownFormat,
                         HookConfigSettings& settings);

// Fills the static information the core receives with the description query and the instance
// creation; false (and nothing sent by the caller) when the CoreConfig value is defective.
bool FillCoreStaticInfo(CoreStaticInfoParams& info, const XqCore::Private::String& hookConfiguration,
                        std::uint32_t format);

// Copies a text with its NUL into a fixed field of `capacity` bytes, cut on a UTF-8 boundary.
void CopyTextField(char* field, unsigned int capacity, const XqCore::Private::String& text);

} // namespace Hook
