// A byte stream read by a script that comes from the input itself: every value kind, strings,
// seeks and skips, in any byte order, each value written on to a second stream. Failures are the
// stream's own exception, never a crash or a read outside the bytes.
#include "XqBase/Util/ByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

namespace {

// Reads one value of the kind `op` names from `in` and writes it to `out`.
void Step(Util::DataStream& in, Util::DataStream& out, unsigned op)
{
    switch (op % 16) {
    case 0: out << in.ReadDouble(); break;
    case 1: out << in.ReadFloat(); break;
    case 2: out << in.ReadULong(); break;
    case 3: out << in.ReadLong(); break;
    case 4: out << in.ReadUInt64(); break;
    case 5: out << in.ReadInt64(); break;
    case 6: out << in.ReadUInt(); break;
    case 7: out << in.ReadInt(); break;
    case 8: out << in.ReadUShort(); break;
    case 9: out << in.ReadShort(); break;
    case 10: out << in.ReadUChar(); break;
    case 11: out << in.ReadBool(); break;
    case 12: {
        XqCore::Private::String text;
        in >> text;
        out << text;
        break;
    }
    case 13: {
        std::vector<char> bytes(in.ReadUChar());
        in >> bytes;
        out << bytes;
        break;
    }
    case 14: in.Skip(in.ReadUChar()); break;
    default: in.Seek(in.ReadUShort()); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    // The first byte is the byte order, the second half of the rest the script.
    const int32_t order = data[0] % 3;
    const size_t half = (size - 1) / 2;
    const std::span<const uint8_t> payload(data + 1, half);
    const std::span<const uint8_t> script(data + 1 + half, size - 1 - half);

    Util::ByteStream in(payload);
    in.SetByteOrder(order);
    Util::ByteStream out;
    out.SetByteOrder(order);
    try {
        for (const uint8_t op : script) {
            Step(in, out, op);
            (void)in.AtEnd();
            (void)in.Remaining();
        }
    } catch (const Util::Exception::DataStreamIO&) {
        // A failed read is the stream's answer to short or damaged input.
    }
    return 0;
}
