#include "RegistryProbeRun.h"

#include "platform/registry/Registry.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

namespace fs = std::filesystem;
namespace Reg = XqPlatform::Registry;
using ContextTest::ProbeReport;
using ContextTest::RunRegistryProbe;

constexpr const char* kLibrary = "libXqDataMux.so";

struct SettingValue {
    std::uint32_t type;
    std::string text;
};

// One process's surroundings: the probe in a folder of its own ("core", with or without the
// library beside it), a folder "mux" holding the library, and the two settings hives.
class ProbeLayout {
public:
    explicit ProbeLayout(bool libraryBesideCore)
    {
        fs::create_directories(Core());
        fs::create_directories(Mux());
        // The probe finds its own file through the loader; a hard link keeps it cheap.
        std::error_code error;
        fs::create_hard_link(XqTest::ConfiguredPath("XQ_REGISTRY_PROBE"), Probe(), error);
        if (error)
            fs::copy_file(XqTest::ConfiguredPath("XQ_REGISTRY_PROBE"), Probe());
        fs::copy_file(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"), Mux() + "/" + kLibrary);
        if (libraryBesideCore)
            fs::copy_file(XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY"), Core() + "/" + kLibrary);
    }

    std::string Root() const { return m_temp.Path(); }
    std::string Core() const { return m_temp.Join("core"); }
    std::string Mux() const { return m_temp.Join("mux"); }
    std::string Probe() const { return Core() + "/RegistryProbe"; }

    // "$ROOT", "$CORE" and "$MUX" in `text` replaced by those folders.
    std::string Expand(std::string text) const
    {
        for (const auto& [token, folder] : {std::pair<std::string, std::string>{"$ROOT", Root()},
                                            {"$CORE", Core()}, {"$MUX", Mux()}})
            for (std::size_t at; (at = text.find(token)) != std::string::npos;)
                text.replace(at, token.size(), folder);
        return text;
    }

    void Set(const char* hive, const SettingValue& value) const
    {
        // UTF-16LE with its terminating NUL, as string values are stored.
        std::vector<std::uint8_t> bytes;
        for (char c : Expand(value.text))
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), 0});
        bytes.insert(bytes.end(), {0, 0});
        ASSERT_TRUE(Reg::Store(m_temp.Join(hive), true)
                        .SetValue({"SOFTWARE", "Korvane", "SharedDataMux3"}, "SharedLibraryPath", value.type, bytes));
    }

private:
    XqTest::TempFolder m_temp;
};

struct LocateCase {
    const char* name;
    std::optional<SettingValue> user;
    std::optional<SettingValue> machine;
    bool libraryBesideCore;
    std::vector<std::string> arguments;
    const char* folder;      // where the probe runs, empty: the test's own folder
    const char* libraryPath; // the loader's search path, empty: none
    const char* expectedPath;
    bool loaded;
};

constexpr std::uint32_t kString = Reg::Type::String;

// The first Registry of a process: which file it loads, from the settings, the default location
// beside the module holding the code, or the bare name through the loader's search order.
TEST(SharedDataMuxRegistry, LocatesTheLibraryOncePerProcess)
{
    const std::vector<LocateCase> cases = {
        {"no value in either hive", {}, {}, true, {}, "", "", "$CORE/libXqDataMux.so", true},
        {"a folder in the machine hive", {}, SettingValue{kString, "$MUX"}, true, {}, "", "", "$MUX/libXqDataMux.so", true},
        {"a folder with a trailing slash", {}, SettingValue{kString, "$MUX/"}, true, {}, "", "", "$MUX/libXqDataMux.so",
         true},
        {"the file itself in the user hive", SettingValue{kString, "$MUX/libXqDataMux.so"}, {}, false, {}, "", "",
         "$MUX/libXqDataMux.so", true},
        {"an empty user value stops the search", SettingValue{kString, ""}, SettingValue{kString, "$MUX"}, true, {}, "",
         "", "$CORE/libXqDataMux.so", true},
        {"a value of another type", SettingValue{Reg::Type::ExpandString, "$MUX"}, {}, true, {}, "", "",
         "$CORE/libXqDataMux.so", true},
        {"a relative path", SettingValue{kString, "mux"}, {}, true, {}, "$ROOT", "", "$CORE/libXqDataMux.so", true},
        {"a missing file", SettingValue{kString, "$ROOT/nowhere/libXqDataMux.so"}, {}, true, {}, "", "",
         "$CORE/libXqDataMux.so", true},
        {"a missing file and none beside the core", SettingValue{kString, "$ROOT/nowhere/libXqDataMux.so"}, {}, false,
         {}, "", "", kLibrary, false},
        // The bare name is never looked up in the current folder, only through the loader's path.
        {"a present but empty path", {}, {}, true, {"--empty-path"}, "$MUX", "", kLibrary, false},
        {"the bare name on the loader's path", {}, {}, false, {"--empty-path"}, "", "$MUX", kLibrary, true},
        {"a given path that names no file", {}, {}, true, {"--path", "$ROOT/nowhere.so"}, "", "", kLibrary, false},
        {"a given relative file made absolute", {}, {}, false, {"--path", "mux/libXqDataMux.so"}, "$ROOT", "",
         "$MUX/libXqDataMux.so", true},
    };
    for (const LocateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeLayout layout(c.libraryBesideCore);
        if (c.user)
            layout.Set("user", *c.user);
        if (c.machine)
            layout.Set("machine", *c.machine);
        std::vector<std::string> arguments{"locate"};
        for (const std::string& argument : c.arguments)
            arguments.push_back(layout.Expand(argument));
        ProbeReport report = RunRegistryProbe(layout.Probe(), arguments, layout.Root(), layout.Expand(c.folder),
                                              layout.Expand(c.libraryPath));
        EXPECT_EQ(report["exit"], "0");
        EXPECT_EQ(report["path"], layout.Expand(c.expectedPath));
        EXPECT_EQ(report["loaded"], c.loaded ? "1" : "0");
        EXPECT_EQ(report["handle"], c.loaded ? "1" : "0");
        if (c.loaded)
            EXPECT_NE(report["mapped"].find(fs::path(layout.Expand(c.expectedPath)).filename().string()),
                      std::string::npos);
        else
            EXPECT_EQ(report["mapped"], "");
    }
}

// After a failed load a library put at the default location changes nothing for later Registries.
TEST(SharedDataMuxRegistry, FailedLoadIsNotTriedAgain)
{
    const ProbeLayout layout(false);
    ProbeReport report = RunRegistryProbe(
        layout.Probe(), {"locate", "--then-install", layout.Mux() + "/" + kLibrary, layout.Core() + "/" + kLibrary},
        layout.Root());
    EXPECT_EQ(report["exit"], "0");
    EXPECT_EQ(report["path"], kLibrary);
    EXPECT_EQ(report["loaded"], "0");
    EXPECT_EQ(report["second.handle"], "0");
    EXPECT_EQ(report["second.sources"], "0");
    EXPECT_EQ(report["second.subscribe"], "0");
    EXPECT_EQ(report["second.mapped"], "");
}

// Every operation against stand-in libraries: what reaches the library, the conversions of what
// comes back, the neutral results and what the callbacks pass on.
TEST(SharedDataMuxRegistry, OperationsAgainstStandInLibraries)
{
    using Expected = std::map<std::string, std::string>;
    const Expected scripted = {
        {"exit", "0"},
        {"handle", "1"},
        {"unbound", ""},
        {"source", "11"},
        {"rate", "48000.000000"},
        {"channels", "6"},
        {"sink", "12"},
        // (a, 1), (b, 2), (a, 3) and a null key: the later a wins, the null key reads as empty.
        {"properties", ":n,a:3,b:2"},
        {"sources", ""},
        {"heapGrowth", "0"},
        {"subscribe", "1"},
        {"input", "1"},
        {"audio", "8192/2/4294967301/data/on"},
        // The null message name reads as empty; the message whose handler threw stays inside.
        {"messages", "hello:abc,:"},
        {"escaped", "0"},
        // The settle, then the subscription event codes 0 to 3; sink event code 3 is dropped.
        {"events", "other,e0,e1,e2,other"},
        {"sinkEvents", "added:11,removed:11,event2:11"},
        {"nullSink", "survived"},
        {"unsubscribe", "1"},
    };
    const Expected inert = {
        {"exit", "0"},       {"handle", "0"},    {"unbound", ""},    {"source", "none"},    {"rate", "0.000000"},
        {"channels", "0"},   {"sink", "none"},   {"properties", ""}, {"sources", ""},       {"subscribe", "0"},
        {"input", "0"},      {"calls", "0"},     {"audio", ""},      {"messages", ""},      {"events", ""},
        {"sinkEvents", ""},  {"unsubscribe", "0"},
    };
    const Expected zeroIds = {{"exit", "0"}, {"handle", "1"}, {"source", "none"}, {"sink", "none"}};
    const Expected withoutUnsubscribe = {
        {"exit", "0"},
        {"handle", "1"},
        {"unbound", "Unsubscribe"},
        {"source", "1"},
        {"rate", "48000.000000"},
        {"channels", "6"},
        {"sink", "1"},
        {"properties", "k:v"},
        {"sources", "1"},
        {"heapGrowth", "0"},
        {"subscribe", "1"},
        {"input", "1"},
        {"audio", "8192/2/4294967301/data/on"},
        {"messages", "hello:abc"},
        {"escaped", "0"},
        {"events", "other"},
        {"unsubscribe", "0"},
    };
    const std::vector<std::pair<const char*, const Expected*>> cases = {
        {"XQ_ScriptedMux", &scripted},
        {"XQ_ScriptedMuxNullRegistry", &inert},
        {"XQ_ScriptedMuxZeroIds", &zeroIds},
        {"XQ_MuxWithoutUnsubscribe", &withoutUnsubscribe},
    };
    const XqTest::TempFolder settings;
    for (const auto& [library, expected] : cases) {
        SCOPED_TRACE(library);
        ProbeReport report = RunRegistryProbe(XqTest::ConfiguredPath("XQ_REGISTRY_PROBE"),
                                              {"operations", "--path", XqTest::ConfiguredPath(library)}, settings.Path());
        for (const auto& [key, value] : *expected)
            EXPECT_EQ(report[key], value) << key;
    }
}

} // namespace
