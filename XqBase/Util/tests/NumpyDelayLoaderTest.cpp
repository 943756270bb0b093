/*
 * Writes a compressed numpy archive with Python, places it in the override folder of a resource
 * manager and lets a delayed loader fetch it. Eight threads ask one loader at once, while a
 * counter in the lookup callback shows how often the bytes were requested. Two more loaders take
 * the manager itself instead of a callback, one for the same path and one for a path that has no
 * resource.
 */
#include "XqBase/Util/NumpyDelayLoader.h"

#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using XqCore::Private::String;

TEST(NumpyDelayLoaderThreaded, LoadsOnceFromTheResourceManagerForAllThreads)
{
    XqTest::TempFolder folder;
    std::filesystem::create_directories(folder.Join("Referencing/DSP"));
    const auto py = XqTest::RunPython("import sys, numpy as np\n"
                                      "np.savez_compressed(sys.argv[1], mu=np.arange(4, dtype='<f4'), "
                                      "layer0_W=np.ones((2, 3)))",
                                      {folder.Join("Referencing/DSP/gparamsBN8.0.npz")});
    ASSERT_EQ(py.exitCode, 0) << py.err;

    Util::ResourceManager manager;
    // The override folder stands in front of the module's own archive.
    manager.SetOverrideFolder(String(folder.Path()));
    // Must come before the first lookup: a manager with nothing loaded finds nothing, even in its
    // override folder.
    manager.LoadModuleResources("XqResEmbed");
    std::atomic<int> lookups{0};
    Util::NumpyDelayLoader loader(
        [&](const String& path) {
            ++lookups;
            return manager.Find(path);
        },
        "Referencing/DSP/gparamsBN8.0.npz");
    EXPECT_EQ(loader.GetName().StdString(), "NumpyDelayLoader - Referencing/DSP/gparamsBN8.0.npz");
    EXPECT_EQ(lookups.load(), 0); // nothing before first use

    // Each thread writes only its own slot, so the vector needs no lock; the joins make the slots
    // readable here.
    std::vector<const Util::NumpyArchive*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            const auto& archive = loader.Get();
            if (archive) {
                seen[i] = archive.value().get();
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(lookups.load(), 1);
    ASSERT_NE(seen[0], nullptr);
    for (auto* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
    const auto mu = seen[0]->Get("mu");
    ASSERT_TRUE(mu);
    EXPECT_EQ(mu.value().get().GetFloatData()[3], 3.0f);
    // ones((2, 3)) is float64 by default, so this asks for float data of a double array: 2 * 3 = 6
    // values, not bytes.
    EXPECT_EQ(seen[0]->Find("layer0_W")->GetFloatData().size(), 6u);

    Util::NumpyDelayLoader viaManager(manager, "Referencing/DSP/gparamsBN8.0.npz");
    ASSERT_TRUE(viaManager.Get());
    EXPECT_TRUE(*viaManager.Get().value() == *seen[0]);

    Util::NumpyDelayLoader missing(manager, "Referencing/DSP/instrument_classifier_params.npz");
    ASSERT_FALSE(missing.Get());
    EXPECT_EQ(missing.Get().error().GetFormattedMessage().StdString(), "Error reading file data.");
}

} // namespace
