/*
 * Holds the shipped resource archive up against references made outside it. Both tests load the
 * "XqResEmbed" resources through the shared ResourceManager themselves, so neither depends on the
 * other having run first. The bytes that Find returns are then compared with what a Python script
 * prints: a list rebuilt from its rule, or digests of a shipped font and of the installed one. An
 * empty result from Find counts as "not in the archive".
 */
#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// The list of automatable parameters, rebuilt independently from its description: 65 rows of
// three TAB-separated fields, CR LF between rows and none after the last.
TEST(EmbeddedResources, AutomatableParameterListIsShippedByteForByte)
{
    // Host names count bands from 1 and parameter names from 0, so n = 1 with 'Dyn Mode' gives "EQ
    // B1 Dyn Mode", "EQ", "Band 0 DynamicsMode". The rows go out through sys.stdout.buffer because
    // Python's text layer could translate the line ends.
    auto expected = XqTest::RunPython(R"PY(
import sys
rows = ['EQ Bypass\tEQ\tBypass']
table = [('Enable', 'Enable'), ('Freq', 'Frequency'), ('Gain', 'Gain'), ('Q', 'Q'), ('Shape', 'Shape'),
         ('Threshold', 'Threshold'), ('is Static', 'IsStatic'), ('Dyn Mode', 'DynamicsMode')]
for n in range(1, 9):
    for host, param in table:
        rows.append('EQ B%d %s\tEQ\tBand %d %s' % (n, host, n - 1, param))
sys.stdout.buffer.write('\r\n'.join(rows).encode())
)PY");
    // Checked first, so a script that broke shows its own error text instead of a puzzling byte
    // mismatch.
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    ASSERT_TRUE(manager.IsLoaded());
    auto bytes = manager.Find(XqCore::Private::String("DSP/AutomatableParamList.txt"));
    ASSERT_FALSE(bytes.empty());
    // The string is built with its size, not up to a NUL, so a difference in length, such as one
    // CR LF too many at the end, fails as well.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), expected.out);
    // The packer's own files are not shipped.
    EXPECT_TRUE(manager.Find(XqCore::Private::String("CMakeLists.txt")).empty());
    EXPECT_TRUE(manager.Find(XqCore::Private::String("tests/EmbeddedResourcesTests.cpp")).empty());
}

// The text faces are Debian's files byte for byte (their SHA-256, computed by Python), and their
// licence texts ship with them.
TEST(EmbeddedResources, TextFacesAreDebiansFilesWithTheirLicences)
{
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    ASSERT_TRUE(manager.IsLoaded());
    XqTest::TempFolder temp;
    // The folder field is the name of a configured path, not a path itself; the installed file
    // there must have the same file name as the shipped one.
    const struct {
        const char* name;
        const char* folder;
    } faces[] = {{"Roboto-Regular.ttf", "XQ_ROBOTO_FOLDER"},
                 {"Roboto-Medium.ttf", "XQ_ROBOTO_FOLDER"},
                 {"Roboto-Italic.ttf", "XQ_ROBOTO_FOLDER"},
                 {"Roboto-Bold.ttf", "XQ_ROBOTO_FOLDER"},
                 {"RobotoCondensed-Regular.ttf", "XQ_ROBOTO_CONDENSED_FOLDER"},
                 {"DejaVuSansMono.ttf", "XQ_DEJAVU_FOLDER"}};
    for (const auto& face : faces) {
        SCOPED_TRACE(face.name);
        auto bytes = manager.Find(XqCore::Private::String(std::string("UI/fonts/") + face.name));
        // A lower bound that stops a missing or badly cut entry before anything is written or
        // hashed.
        ASSERT_GT(bytes.size(), 100000u);
        const std::string shipped = temp.Join(face.name);
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before Python opens it.
        std::ofstream(shipped, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
        auto digests = XqTest::RunPython("import hashlib, sys\n"
                                         "print(*(hashlib.sha256(open(p, 'rb').read()).hexdigest() for p in sys.argv[1:]))",
                                         {shipped, std::string(XqTest::ConfiguredPath(face.folder)) + "/" + face.name});
        ASSERT_EQ(digests.exitCode, 0) << digests.err;
        const auto blank = digests.out.find(' ');
        ASSERT_NE(blank, std::string::npos) << digests.out;
        // The script prints "first second" and a newline, so the blank sits at index 64, after the
        // first digest's hex digits. Only the second half carries the newline, hence the one added
        // to the first.
        EXPECT_EQ(digests.out.substr(0, blank) + "\n", digests.out.substr(blank + 1));
    }
    // An empty entry becomes an empty string, in which find returns npos, so a missing licence
    // fails the expectations below.
    const auto text = [&manager](const char* path) {
        auto bytes = manager.Find(XqCore::Private::String(path));
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    EXPECT_NE(text("Licenses/Roboto-NOTICE.txt").find("Apache License, Version 2.0"), std::string::npos);
    EXPECT_NE(text("Licenses/Roboto-NOTICE.txt").find("RobotoCondensed-Regular.ttf"), std::string::npos);
    EXPECT_NE(text("Licenses/DejaVu-LICENSE.txt").find("Permission is hereby granted"), std::string::npos);
}

} // namespace
