#include "FakeCoreHarness.h"

#include "hook/CoreLoader.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

// Every plug-in hook of this test program loads the stand-in core: the module's loader gets a
// "PATH" resource naming it before anything uses the loader, and the stand-in answers from then on.
const bool g_moduleEnvironment = [] {
    HookTest::FakeCore::Instance();
    Hook::CoreLoaderEnvironment environment;
    environment.findResource = [](std::string_view type, std::string_view name) -> std::span<const std::byte> {
        static const std::string path = std::string(XqTest::ConfiguredPath("XQ_HOOK_FAKECORE")) + '\0';
        if (type == "XQCORE" && name == "PATH")
            return {reinterpret_cast<const std::byte*>(path.data()), path.size()};
        return {};
    };
    environment.moduleFolder = [] { return XqCore::Private::String("/nonexistent"); };
    environment.shortName = [] { return std::optional<XqCore::Private::String>(); };
    return Hook::SetModuleCoreLoaderEnvironment(std::move(environment));
}();

} // namespace
