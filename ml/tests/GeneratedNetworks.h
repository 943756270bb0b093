#pragma once

#include "XqBase/Util/NumpyArchive.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace XqTest {

// A weight archive with random weights and its check archive: input groups ("frames") and the
// outputs of a numpy/scipy forward pass of the same weights ("expected").
struct Generated {
    Util::NumpyArchive weights;
    Util::NumpyArchive check;
};

// Made once per network kind ("instrument", "vocal", "drum", "genre") and layout in a test binary.
inline const Generated& GeneratedNetwork(const std::string& kind, bool fortran = false)
{
    static TempFolder folder;
    static std::map<std::string, Generated> made;
    const std::string key = kind + (fortran ? "-fortran" : "");
    auto it = made.find(key);
    if (it == made.end()) {
        const std::string path = folder.Join(key + ".npz");
        std::vector<std::string> args = {kind, path};
        if (fortran) {
            args.push_back("--fortran");
        }
        const auto run = RunPythonFile(std::string(XqTest::TestDir()) + "/python/classifier_net.py", args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Generated g;
        auto weights = Util::NumpyArchive::LoadNpzFile(XqCore::Private::String(path));
        auto check = Util::NumpyArchive::LoadNpzFile(XqCore::Private::String(path + ".check.npz"));
        EXPECT_TRUE(weights && check);
        if (weights && check) {
            g.weights = std::move(weights).value();
            g.check = std::move(check).value();
        }
        it = made.emplace(key, std::move(g)).first;
    }
    return it->second;
}

} // namespace XqTest
