#include "RegistryProbeRun.h"

#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Eight threads constructing the first Registries of a process at once: the library is loaded
// once and every thread uses the one set of entry points bound for it.
TEST(SharedDataMuxRegistryThreaded, FirstConstructionsOnEightThreadsLoadOnce)
{
    const XqTest::TempFolder settings;
    for (int run = 0; run < 5; ++run) {
        ContextTest::ProbeReport report =
            ContextTest::RunRegistryProbe(XqTest::ConfiguredPath("XQ_REGISTRY_PROBE"),
                                          {"threads", "--path", XqTest::ConfiguredPath("XQ_ScriptedMux")}, settings.Path());
        EXPECT_EQ(report["exit"], "0");
        EXPECT_EQ(report["loads"], "1");
        EXPECT_EQ(report["handles"], "8");
        EXPECT_EQ(report["ids"], "8");
        EXPECT_EQ(report["unbound"], "");
    }
}

} // namespace
