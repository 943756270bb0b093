/*
 * Drives the core library through its host entry to check that a session's target curves and blend
 * amount come back after save and load. A saved chunk goes to Python as hex, which either prints
 * the three values or returns a chunk with new ones, and that is decoded and loaded into another
 * instance. Saving from that instance and printing again shows what it really took in.
 */
#include "PluginCore/Plugin/tests/HexText.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Python reads the chunk (little-endian text length, then the zlib stream of the typed JSON),
// prints the target list's saved state, and with replacements given writes the chunk anew.
XqTest::PythonResult TargetListState(const std::vector<std::uint8_t>& chunk, const std::string& replace = "")
{
    // The replacement is one argument split at commas, so it must hold exactly three fields and no
    // path may contain a comma. A failed length check or a missing key raises in Python, so
    // callers test the exit code before using the output.
    return XqTest::RunPython(R"(
import sys, struct, zlib, json
data = bytes.fromhex(sys.stdin.read().strip())
n, = struct.unpack_from('<I', data, 0)
text = zlib.decompress(data[4:])
assert len(text) == n
tree = json.loads(text.decode('utf-8'))
state = tree['Context State']['Value']['ViewControllerState']['Value']
if len(sys.argv) > 1:
    primary, secondary, amount = sys.argv[1].split(',')
    state['Primary Curve Path'] = {'Type': 'String', 'Value': primary}
    state['Secondary Curve Path'] = {'Type': 'String', 'Value': secondary}
    state['Target Blend Amount'] = {'Type': 'Float', 'Value': float(amount)}
    text = json.dumps(tree).encode('utf-8')
    print((struct.pack('<I', len(text)) + zlib.compress(text)).hex())
else:
    print(state['Primary Curve Path']['Value'], state['Secondary Curve Path']['Value'],
          state['Target Blend Amount']['Value'], sep='|')
)",
                             replace.empty() ? std::vector<std::string>{} : std::vector<std::string>{replace},
                             PluginTest::Hex(chunk));
}

std::vector<std::uint8_t> FromHex(const std::string& text)
{
    std::vector<std::uint8_t> out;
    // Python's print ends the hex with a newline, which stops the loop: "1f00\n" gives the bytes
    // 0x1f and 0x00. Testing i + 1 keeps empty text from underflowing and drops an odd last digit.
    for (std::size_t i = 0; i + 1 < text.size() && text[i] != '\n'; i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// The chosen targets and the blend amount travel with the session through the core entry.
TEST(SessionStateThreaded, TargetSelectionAndBlendSurviveSaveAndLoad)
{
    (void)XqTest::IsolatedRegistryRoots();
    std::ostringstream log;
    CoreHost host(XqTest::ConfiguredPath("XQ_CORE_LIBRARY"), log);
    const std::uint32_t formatVersion = host.Describe().stateFormatVersion;

    // Declared outside the block because the first instance is destroyed before the second is
    // made; only these bytes pass between them.
    std::vector<std::uint8_t> edited;
    {
        CoreHost::Instance first(host, 48000.0f, 2);
        const XqTest::PythonResult fresh = TargetListState(first.SaveState());
        ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
        EXPECT_EQ(fresh.out, "factory::AllPurpose|factory::AllPurpose|50.0\n");
        const XqTest::PythonResult rewritten =
            TargetListState(first.SaveState(), "factory::Pop,factory::Rock,30");
        ASSERT_EQ(rewritten.exitCode, 0) << rewritten.err;
        edited = FromHex(rewritten.out);
    }
    CoreHost::Instance second(host, 48000.0f, 2);
    second.LoadState(edited, formatVersion);
    const XqTest::PythonResult restored = TargetListState(second.SaveState());
    ASSERT_EQ(restored.exitCode, 0) << restored.err;
    // The script turned "30" into a float, so it prints as 30.0.
    EXPECT_EQ(restored.out, "factory::Pop|factory::Rock|30.0\n");

    // A path that names nothing leaves that target as it was.
    const XqTest::PythonResult unknown = TargetListState(second.SaveState(), "factory::Nothing,Nobody,30");
    ASSERT_EQ(unknown.exitCode, 0) << unknown.err;
    second.LoadState(FromHex(unknown.out), formatVersion);
    EXPECT_EQ(TargetListState(second.SaveState()).out, "factory::Pop|factory::Rock|30.0\n");
}

} // namespace
