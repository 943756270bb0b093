/*
 * Works out which audio application the process runs in and answers questions about it from a
 * fixed table. GetHostApplication feeds lower-cased names to MatchHostApplication, which turns
 * them into a code, and that code is the row index into HostApplicationTable. The name, trait and
 * version queries go through GetHostApplication again on each call, so they repeat the look-up and
 * share no state beyond the constant table.
 */
#include "PluginCore/Plugin/HostApplication.h"

#include "XqBase/common/SystemInfo.h"

#include <string_view>

namespace XqPluginCore {

// Indexed directly by code, so row i must hold code i. A row inserted in the middle would shift
// the rows after it away from the numbers that MatchHostApplication returns and from constants
// such as kHostLive.
const std::array<HostApplicationRow, kHostApplicationCount> HostApplicationTable = {{
    {0, "Digital Performer", 1, 1, 0, 1},
    {1, "Pro Tools", 0, 1, 0, 1},
    {2, "Pro Tools", 0, 1, 0, 1},
    {3, "Media Composer 7", 0, 1, 0, 0},
    {4, "Media Composer 8", 0, 1, 0, 0},
    {5, "Cubase", 0, 0, 0, 1},
    {6, "Nuendo", 0, 0, 0, 1},
    {7, "Peak", 0, 0, 0, 1},
    {8, "Sample Editor", 0, 0, 0, 1},
    {9, "Wave Editor", 0, 0, 0, 1},
    {10, "SONAR", 0, 0, 0, 1},
    {11, "Wavelab", 0, 0, 0, 1},
    {12, "Sound Forge", 0, 0, 0, 1},
    {13, "Vegas", 1, 1, 0, 1},
    {14, "Audition", 0, 0, 0, 0},
    {15, "Premiere Pro", 1, 1, 0, 0},
    {16, "Soundtrack Pro", 0, 0, 0, 1},
    {17, "Logic Pro", 1, 1, 0, 1},
    {18, "Logic Express", 0, 0, 0, 1},
    {19, "Final Cut Pro", 1, 1, 0, 0},
    {20, "Live", 1, 1, 0, 1},
    {21, "Tracktion", 0, 0, 0, 1},
    {22, "Garageband", 0, 0, 0, 1},
    {23, "DSP Quattro", 0, 0, 0, 1},
    {24, "Reaper", 1, 1, 0, 1},
    {25, "Samplitude", 0, 1, 0, 1},
    {26, "Sequoia", 0, 1, 0, 1},
    {27, "Pyramix", 0, 1, 0, 1},
    {28, "Renoise", 0, 1, 0, 1},
    {29, "DaVinci Resolve", 1, 1, 0, 0},
    {30, "auval", 0, 1, 0, 1},
    {31, "solohooklet", 0, 1, 0, 1},
    {32, "VST Bridge 32", 0, 1, 0, 1},
    {33, "VST Bridge 64", 0, 1, 0, 1},
    {34, "gtest (unit tests)", 0, 1, 0, 1},
    {35, "Tessel", 0, 1, 0, 1},
    {36, "FL Studio", 1, 1, 0, 1},
    {37, "Reason", 0, 1, 0, 0},
    {38, "Studio One", 0, 1, 0, 0},
    {39, "Unknown", 0, 1, 0, 0},
}};

// Expects lower case: the tokens are lower case and the search is exact, so "Cubase" would fall
// through to 39 while "cubase 12" gives 5.
std::int64_t MatchHostApplication(const String& lowerCaseName)
{
    const std::string_view name(lowerCaseName.c_str(), lowerCaseName.size());
    auto has = [name](std::string_view token) { return name.find(token) != std::string_view::npos; };
    // Order matters: short tokens ("dp", "sam", "live", "fl") also match inside longer names, and
    // only the earlier tests protect the names they would shadow.
    if (has("dp") || has("digital performer"))
        return 0;
    // Both words may stand anywhere in the name, so "protools" and "pro tools" both give 2.
    if (has("pro") && has("tools"))
        return 2;
    if (has("dsm_server") || has("mediacomposer"))
        return 4;
    if (has("cubase"))
        return 5;
    if (has("nuendo"))
        return 6;
    if (has("peak"))
        return 7;
    // Comes before the "sam" test: "sample editor" contains "sam" and would otherwise be reported
    // as 25.
    if (has("sample") && has("editor"))
        return 8;
    if (has("wave") && has("editor"))
        return 9;
    if (has("sonar"))
        return 10;
    if (has("wavelab"))
        return 11;
    if (has("forge"))
        return 12;
    if (has("vegas"))
        return 13;
    if (has("audition"))
        return 14;
    if (has("premiere") && has("pro"))
        return 15;
    if (has("soundtrack") && has("pro"))
        return 16;
    if (has("logic") && has("pro"))
        return 17;
    if (has("logic") && has("express"))
        return 18;
    if (has("final") && has("cut"))
        return 19;
    if (has("live"))
        return 20;
    if (has("tracktion"))
        return 21;
    if (has("garageband"))
        return 22;
    if (has("quattro"))
        return 23;
    if (has("reaper"))
        return 24;
    // Reached by names such as "samplitude", which have "sam" but not "editor".
    if (has("sam"))
        return 25;
    if (has("sequoia"))
        return 26;
    if (has("pyramix"))
        return 27;
    if (has("renoise"))
        return 28;
    if (has("resolve"))
        return 29;
    if (has("auval") || has("auhostingcompatibilityservice"))
        return 30;
    if (has("hookletsa") || has("solohooklet"))
        return 31;
    if (has("vstbridge32"))
        return 32;
    if (has("vstbridge64"))
        return 33;
    if (has("otest") || has("unit tests") || has("xctest"))
        return 34;
    if (has("tessel"))
        return 35;
    // Two letters match in many words, so this stands behind the longer tokens above. A new token
    // containing "fl" has to be tested before this line.
    if (has("fl"))
        return 36;
    if (has("reason"))
        return 37;
    if (has("studio") && (has("one") || has("app")))
        return 38;
    return kHostUnknown;
}

namespace {

// The executable's file name without its extension.
String ExecutableBaseName()
{
    const String name = Util::GetModuleBaseName();
    const std::string_view text(name.c_str(), name.size());
    // Cuts at the last dot: "live 11.exe" becomes "live 11". A name without a dot, or with its
    // last dot in front as in ".host", is kept whole.
    const std::size_t dot = text.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : String(std::string(text.substr(0, dot)));
}

} // namespace

std::int64_t GetHostApplication()
{
    const std::int64_t byName = MatchHostApplication(ExecutableBaseName().ToLower());
    // The product description is read and matched only when the executable's name gave 39.
    if (byName != kHostUnknown)
        return byName;
    return MatchHostApplication(Util::GetProductDescription().ToLower());
}

std::optional<String> GetHostApplicationNameFor(std::int64_t code)
{
    // Code 39 has a row and a display name, but it is refused here together with codes outside the
    // table, so callers see an empty optional instead of "Unknown".
    if (code < 0 || code >= kHostUnknown)
        return std::nullopt;
    return String(HostApplicationTable[static_cast<std::size_t>(code)].displayName);
}

std::optional<String> GetHostApplicationName()
{
    return GetHostApplicationNameFor(GetHostApplication());
}

bool GetHostTraitC()
{
    const std::int64_t code = GetHostApplication();
    // Code 39 is accepted here, unlike in the name query: an unknown host takes its traits from
    // the last row.
    return code >= 0 && code < 40 && HostApplicationTable[static_cast<std::size_t>(code)].traitC != 0;
}

bool GetHostTraitD()
{
    const std::int64_t code = GetHostApplication();
    return code >= 0 && code < 40 && HostApplicationTable[static_cast<std::size_t>(code)].traitD != 0;
}

std::optional<String> GetHostApplicationVersion()
{
    if (GetHostTraitC())
        return std::nullopt;
    return Util::GetFileVersion();
}

} // namespace XqPluginCore
