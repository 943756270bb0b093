/*
 * Parses the module's hook-configuration text and fills the static information handed to the core.
 * ForEachEntry walks the entries and hands each key and value to a visitor. GetCoreConfig uses it
 * to pick out one value, and ApplyHookConfigText uses it to fill a hook's settings.
 * FillCoreStaticInfo joins the CoreConfig value, the cached short name and the format code in one
 * record.
 */
#include "hook/HookConfiguration.h"

#include "hook/CoreLoader.h"

#include <cstring>

namespace Hook {
namespace {

using XqCore::Private::String;

// Pieces between separators, empty ones kept; an empty text has none.
std::vector<String> Pieces(const String& text, char separator)
{
    // Handled apart so that an empty configuration means no entries, which ForEachEntry counts as
    // well formed.
    if (text.empty())
        return {};
    return text.Split(separator);
}

// Both sides are lowered, so "MONO" matches "mono". It serves for values as well as keys.
bool KeyIs(const String& key, const char* name)
{
    return key.ToLower() == String(name).ToLower();
}

// Splits one entry at ':'; false unless exactly two pieces result.
bool SplitEntry(const String& entry, String& key, String& value)
{
    // A value cannot hold a colon: "CoreConfig:a:b" gives three pieces and is refused. The outputs
    // are written only on success.
    const std::vector<String> pieces = entry.Split(':');
    if (pieces.size() != 2)
        return false;
    key = pieces[0].Trimmed();
    value = pieces[1].Trimmed();
    return true;
}

// Calls visit(key, value) for each "key:value" entry until it answers false; a malformed entry is
// reported and ends the walk. False when the walk was ended.
template <class Visit>
bool ForEachEntry(const String& hookConfiguration, Visit visit)
{
    for (const String& entry : Pieces(hookConfiguration, '|')) {
        String key;
        String value;
        if (!SplitEntry(entry, key, value)) {
            ShowFatalError(String("Invalid hook config string %1").Arg(entry));
            return false;
        }
        if (!visit(key, value))
            return false;
    }
    return true;
}

struct MediaPrefix {
    const char* prefix;
    std::uint32_t format;
};

// The order of the rows does not matter: "VST3-Synth" fails "VST-" at its fourth character, so no
// prefix hides another.
constexpr MediaPrefix kMediaPrefixes[] = {
    {"VST-", static_cast<std::uint32_t>(PluginFormat::VST)},
    {"VST3-", static_cast<std::uint32_t>(PluginFormat::VST3)},
    {"AU-", static_cast<std::uint32_t>(PluginFormat::AudioUnit)},
    {"DX-", static_cast<std::uint32_t>(PluginFormat::DirectX)},
};

String ReadShortNameResource()
{
    const auto resource = FindOwnModuleResource("XQHOOK", "SHORTNAME");
    if (!resource.data())
        return String();
    String name = TextBeforeNul(resource);
    // It travels with its NUL in a 1024-byte field.
    name.TruncateUtf8(kMaxShortNameBytes);
    return name;
}

} // namespace

// The static is initialised once, even with concurrent first callers. The exception is caught
// inside because one that escaped would leave the static unset and repeat the read on the next
// call; a failed read is instead kept as an empty name.
std::optional<String> GetShortName()
{
    static const String name = [] {
        try {
            return ReadShortNameResource();
        } catch (...) {
            return String();
        }
    }();
    if (name.empty())
        return std::nullopt;
    return name;
}

// Other keys are passed over without complaint. With a repeated CoreConfig the last one wins, and
// a malformed entry anywhere discards a value already found.
std::optional<String> GetCoreConfig(const String& hookConfiguration)
{
    String result;
    const bool wellFormed = ForEachEntry(hookConfiguration, [&](const String& key, const String& value) {
        if (KeyIs(key, "CoreConfig"))
            result = value;
        return true;
    });
    if (!wellFormed)
        return std::nullopt;
    // A value of 1023 bytes passes and one of 1024 is refused whole rather than cut.
    if (result.size() > kMaxCoreConfigBytes) {
        ShowFatalError(String("Core config string too long: %1").Arg(result));
        return std::nullopt;
    }
    return result;
}

// For "FixedChannelConfig:mono|Media:VST3-A,AU-B" and a VST3 hook, channelConfig becomes 0 and
// mediaNames holds just "A".
void ApplyHookConfigText(const String& hookConfiguration, std::uint32_t ownFormat, HookConfigSettings& settings)
{
    const bool wellFormed = ForEachEntry(hookConfiguration, [&](const String& key, const String& value) {
        if (KeyIs(key, "FixedChannelConfig")) {
            if (KeyIs(value, "mono")) {
                settings.channelConfig = kChannelConfigMono;
            } else if (KeyIs(value, "stereo")) {
                settings.channelConfig = kChannelConfigStereo;
            } else {
                ShowFatalError(String("Invalid hook config fixed channel config %1").Arg(value));
                return false;
            }
        } else if (KeyIs(key, "Media")) {
            const std::vector<String> items = Pieces(value, ',');
            if (items.empty())
                ShowFatalError(String("Invalid hook config media strings %1").Arg(value));
            // A later Media entry replaces the list of an earlier one.
            settings.mediaNames.clear();
            for (const String& item : items) {
                const MediaPrefix* found = nullptr;
                for (const MediaPrefix& prefix : kMediaPrefixes) {
                    if (item.StartsWith(prefix.prefix, false)) {
                        found = &prefix;
                        break;
                    }
                }
                if (!found) {
                    ShowFatalError(String("Invalid hook config media strings %1, unknown hook format").Arg(value));
                    // One unknown prefix costs that item alone; the rest of the list is still
                    // read.
                    continue;
                }
                if (found->format == ownFormat)
                    settings.mediaNames.push_back(item.Mid(static_cast<unsigned int>(std::strlen(found->prefix))));
            }
        } else if (!KeyIs(key, "CoreConfig")) {
            ShowFatalError(String("Invalid hook config string %1").Arg(key));
            return false;
        }
        return true;
    });
    if (!wellFormed)
        return;
    // A channel configuration the caller put in before the call also counts, so stereo fills in
    // only when nobody chose one.
    if (settings.channelConfig == kChannelConfigNone) {
        ShowFatalError("Hook config string should contain fixed channel config");
        settings.channelConfig = kChannelConfigStereo;
    }
}

void CopyTextField(char* field, unsigned int capacity, const String& text)
{
    // Without this test, capacity - 1 would wrap to the largest unsigned value.
    if (capacity == 0)
        return;
    String cut = text;
    // With capacity 4, "abcdef" is stored as "abc" and its NUL. Bytes after the NUL keep their old
    // content.
    cut.TruncateUtf8(capacity - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

bool FillCoreStaticInfo(CoreStaticInfoParams& info, const String& hookConfiguration, std::uint32_t format)
{
    // Read first, so a defective text leaves the record untouched.
    const std::optional<String> coreConfig = GetCoreConfig(hookConfiguration);
    if (!coreConfig)
        return false;
    CopyTextField(info.coreConfiguration, sizeof(info.coreConfiguration), *coreConfig);
    CopyTextField(info.moduleShortName, sizeof(info.moduleShortName), GetShortName().value_or(String()));
    info.pluginFormat = format;
    return true;
}

} // namespace Hook
