/*
 * Writes one small model per variant with a Python script, then makes the resource manager look in
 * the folder that holds them. The first call of StandInModels::Get does this work and later calls
 * return the same object. A test therefore calls Get before it builds a separator from
 * StandInOptions, and checks that Error is empty.
 */
#pragma once

#include "ml/SpectralSourceSeparatorOptions.h"

#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// The runtime that scripts/setup installed and the stand-in separation models of the tests.
namespace XqStandIn {

inline std::string RuntimeFolder()
{
    return XqTest::ConfiguredPath("XQ_ONNXRUNTIME_DIR");
}

inline std::string RuntimeLibrary()
{
    return RuntimeFolder() + "/lib/libonnxruntime.so";
}

inline bool RuntimeInstalled()
{
    return std::filesystem::is_regular_file(RuntimeLibrary());
}

// GTEST_SKIP returns from the function it stands in, hence a macro: use it directly in a test body
// or SetUp, because in a helper it would leave just the helper.
#define SKIP_WITHOUT_RUNTIME()                                                                                   \
    if (!XqStandIn::RuntimeInstalled())                                                                                     \
    GTEST_SKIP() << "no ONNX runtime at " << XqStandIn::RuntimeLibrary() << ": scripts/setup could not install it"

// The stand-in models, written once per program into a folder that the resource manager consults
// ahead of the linked archive, as "models/standin_<variant>.onnx".
class StandInModels {
public:
    static StandInModels& Get()
    {
        static StandInModels models;
        return models;
    }
    const std::string& Error() const { return m_error; }
    std::string ModelPath(const std::string& variant) const { return m_folder.Join("models/standin_" + variant + ".onnx"); }

private:
    StandInModels()
    {
        std::filesystem::create_directories(m_folder.Join("models"));
        for (const char* variant : {"vocal", "renamed", "swapped", "fewer", "mid", "silent"}) {
            const auto result = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/python/standin_separation_model.py",
                                                      {ModelPath(variant), variant});
            // A failed variant does not end the loop, so Error names each one that failed along
            // with the script's own message.
            if (result.exitCode != 0)
                m_error += std::string(variant) + ": " + result.err;
        }
        auto& resources = Util::ResourceManager::Instance();
        resources.LoadModuleResources("XqResEmbed");
        resources.SetOverrideFolder(XqCore::Private::String(m_folder.Path().c_str()));
    }
    XqTest::TempFolder m_folder;
    std::string m_error;
};

// The path carries no suffix: "vocal" gives models/standin_vocal, while the file on disk is
// models/standin_vocal.onnx.
inline SourceSeparationTwo::SpectralSourceSeparatorOptions StandInOptions(const std::string& variant = "vocal")
{
    SourceSeparationTwo::SpectralSourceSeparatorOptions options;
    options.modelPath = "models/standin_" + variant;
    return options;
}

} // namespace XqStandIn
