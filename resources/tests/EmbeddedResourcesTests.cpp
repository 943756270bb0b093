#include "XqBase/Util/ResourceManager.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

namespace {

// The list of automatable parameters, rebuilt independently from its description: 65 rows of
// three TAB-separated fields, CR LF between rows and none after the last.
TEST(EmbeddedResources, AutomatableParameterListIsShippedByteForByte)
{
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
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    ASSERT_TRUE(manager.IsLoaded());
    auto bytes = manager.Find(XqCore::Private::String("DSP/AutomatableParamList.txt"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), expected.out);
    // The packer's own files are not shipped.
    EXPECT_TRUE(manager.Find(XqCore::Private::String("CMakeLists.txt")).empty());
    EXPECT_TRUE(manager.Find(XqCore::Private::String("tests/EmbeddedResourcesTests.cpp")).empty());
}

} // namespace
