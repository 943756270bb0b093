"""Checks the built core library from outside, the way a module sees it: ctypes for the calls,
struct for the record layouts, nm for the exports. argv[1]: the library's path; argv[2]: the
checkout it was built from, whose location must not be a text of what the library loads."""
import ctypes
import math
import re
import struct
import subprocess
import sys

path = sys.argv[1]
lib = ctypes.CDLL(path)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


version = lib.PluginCoreInterfaceVersion
version.restype = ctypes.c_uint32
version.argtypes = []
check(version() == 1100, "PluginCoreInterfaceVersion() is %d" % version())

callback = lib.PluginCoreCallback
callback.restype = ctypes.c_int32
callback.argtypes = [ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_void_p]

word = ctypes.c_uint32(0)
# An address the core never handed out: these checks fail before anything is read through it.
fake_instance = ctypes.create_string_buffer(64)
cases = [
    ((1099, 0, 0, None, None), 1, "version 1099"),
    ((1099, 24, 0, ctypes.addressof(fake_instance), ctypes.addressof(word)), 1, "version 1099 with a record"),
    ((1100, 47, 0, None, None), 3, "selector 47 without an instance"),
    ((1100, 1000, 1, None, None), 3, "selector 1000"),
    ((1100, 24, 0, ctypes.addressof(fake_instance), ctypes.addressof(word)), 4, "ProcessBlock, no live instance"),
    ((1100, 8, 1, ctypes.addressof(fake_instance), None), 4, "DestroyInstance, no live instance"),
    ((1100, 9, 1, None, ctypes.addressof(word)), 4, "GetParameterCount without an instance"),
    ((1100, 0, 0, None, None), 5, "GetPluginInfo without a record"),
    ((1100, 1, 0, None, None), 5, "CreateInstance without a record"),
]
for args, expected, name in cases:
    result = callback(*args)
    check(result == expected, "%s gave %d, expected %d" % (name, result, expected))

# GetPluginInfo: a request whose output pointer is null gives 5 and writes nothing.
request = ctypes.create_string_buffer(2064)
check(callback(1100, 0, 0, None, ctypes.addressof(request)) == 5, "GetPluginInfo with a null output pointer")

info = ctypes.create_string_buffer(b"\xee" * 9436, 9436)
struct.pack_into("<I", request, 2048, 11)  # format: VST 3
struct.pack_into("<Q", request, 2056, ctypes.addressof(info))
check(callback(1100, 0, 0, None, ctypes.addressof(request)) == 0, "GetPluginInfo")
raw = info.raw


def text(offset, width):
    field = raw[offset:offset + width]
    end = field.find(b"\0")
    check(end >= 0, "text at %d has no NUL within %d bytes" % (offset, width))
    return field[:end].decode("utf-8")


def u32(offset):
    return struct.unpack_from("<I", raw, offset)[0]


def i32(offset):
    return struct.unpack_from("<i", raw, offset)[0]


def fourcc(code):
    return struct.unpack(">I", code.encode())[0]


expected_texts = {
    0: (64, "Korvane"), 64: (256, "Korvane, Inc."), 576: (64, "VLT3"), 640: (64, "Veltrane"),
    704: (256, "Veltrane 3"), 1092: (64, "3.0.0"), 1308: (64, ""), 3568: (256, "Veltrane 3"),
    3824: (1024, "Korvane\nXqkv\nXq"), 4852: (1024, "Veltrane 3\nVeltraneGauge3\nVeltrGauge3\nVelGau3"),
    8132: (64, "Veltrane 3"), 8336: (64, "Veltrane 3"), 8412: (1024, ""),
}
for offset, (width, value) in expected_texts.items():
    check(text(offset, width) == value, "text at %d is %r, expected %r" % (offset, text(offset, width), value))

expected_words = {
    960: 0, 1156: 30000, 1160: 886, 1164: 7411393, 1168: 0, 1172: 1, 1176: 0, 1180: 0, 1184: 0,
    1188: 0, 1192: 0, 1196: 0, 1284: 1, 1288: 1, 1292: 0, 1296: 1, 1300: 0, 1304: 1, 1372: 1,
    1376: 1, 2416: 1, 3560: fourcc("VLT3"), 3564: 16, 4848: fourcc("Xqkv"), 7924: fourcc("VLT3"),
    7928: 1, 7932: 0, 7936: 0, 7940: 1, 8064: 1, 8196: 0, 8260: 0, 8324: 0x61756678,
    8328: fourcc("Xqkv"), 8332: fourcc("VLT3"), 8400: fourcc("Xqkv"), 8404: fourcc("VLT3"), 8408: 0,
}
for offset, value in expected_words.items():
    check(u32(offset) == value, "word at %d is %d, expected %d" % (offset, u32(offset), value))
check(i32(2412) == -1, "value at 2412 is %d" % i32(2412))
check((i32(1380), i32(1384)) == (800, 600), "editor size %d x %d" % (i32(1380), i32(1384)))
layouts = struct.unpack_from("<21I", raw, 1200)
check(layouts == (1, 1, 1) + (0,) * 18, "channel layouts %r" % (layouts,))
for begin, end in ((3508, 3560), (6900, 7924), (8012, 8016), (8040, 8048), (964, 1092)):
    check(raw[begin:end] == b"\xee" * (end - begin), "bytes %d..%d were written" % (begin, end))

# Exactly the callback, the version and the resampler's interface are exported.
listing = subprocess.run(["nm", "-D", "-C", "--defined-only", path], capture_output=True, text=True, check=True)
exported = sorted(line.split(" ", 2)[2] for line in listing.stdout.splitlines() if line.count(" ") >= 2)
expected_exports = sorted([
    "PluginCoreCallback",
    "PluginCoreInterfaceVersion",
    "XqResampler::ComputeFilterParams(float)",
    "XqResampler::GetDefaultFilterParams()",
    "XqResampler::ResamplerEngine::Create(unsigned int, XqResampler::ResamplerEngine**, unsigned int, "
    "unsigned int, unsigned int, XqResampler::BufferingMode, unsigned int, XqResampler::FilterParams const&)",
    "XqResampler::ResamplerEngine::Destroy(XqResampler::ResamplerEngine*)",
])
check(exported == expected_exports, "exports are %r" % (exported,))

needed = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
linked = re.findall(r"\[(lib(?:avformat|avcodec|avutil|swresample)\.so[^\]]*)\]", needed)
check(not linked, "the core links %r" % (linked,))
# No GTK in the host's process: web pages run in the helper program.
toolkit = re.findall(r"\[(lib(?:gtk|gdk|webkit2gtk|javascriptcoregtk)[^\]]*)\]", needed)
check(not toolkit, "the core links %r" % (toolkit,))

# One instance's life, with the records packed here from their offsets rather than from the
# project's headers.
HOOK = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32,
                        ctypes.c_void_p, ctypes.c_void_p)
hook_selectors = []


def answer_core(version_, selector, thread, instance, data):
    hook_selectors.append(selector)
    if version_ != 1100:
        return 1
    if selector == 17 and data:  # processing setup: offline
        ctypes.memmove(data, struct.pack("<Iii", 1, 0, 2), 12)
        return 0
    if selector == 10 and data:  # the editor cannot be resized
        ctypes.memset(data, 0, 1)
        return 0
    if selector in (0, 1, 2, 3, 4, 5):
        return 0
    return 7


hook = HOOK(answer_core)
hook_instance = ctypes.create_string_buffer(16)
instance = ctypes.c_void_p(0)
params = ctypes.create_string_buffer(4144)
struct.pack_into("<QQ", params, 0, ctypes.cast(hook, ctypes.c_void_p).value, ctypes.addressof(hook_instance))
params[16:16 + len(path)] = path.encode()
struct.pack_into("<I", params, 2064 + 2048, 11)
struct.pack_into("<QfIII", params, 4120, ctypes.addressof(instance), 48000.0, 1, 0, 0)
check(callback(1100, 1, 1, None, ctypes.addressof(params)) == 0, "CreateInstance")
core = instance.value
check(core is not None, "CreateInstance wrote no instance")
if core:
    def call(selector, thread, data):
        return callback(1100, selector, thread, core, ctypes.addressof(data) if data is not None else None)

    for args, expected, name in [
        ((24, 1, None), 2, "ProcessBlock on thread 1"),
        ((9, 2, word), 2, "GetParameterCount on thread 2"),
        ((45, 1, None), 5, "LoadPresetData without a record"),
    ]:
        result = call(*args)
        check(result == expected, "%s gave %d, expected %d" % (name, result, expected))

    audio = ctypes.create_string_buffer(struct.pack("<fI", 48000.0, 1))
    check(call(18, 1, audio) == 0, "SetAudioConfiguration")
    check(call(6, 1, None) == 0, "PostInit")
    active = ctypes.create_string_buffer(struct.pack("<II", 1, 0))
    check(call(22, 1, active) == 0, "SetProcessingActive")

    frames = 256
    left = (ctypes.c_float * frames)(*[0.25] * frames)
    right = (ctypes.c_float * frames)(*[-0.25] * frames)
    channels = (ctypes.c_void_p * 2)(ctypes.addressof(left), ctypes.addressof(right))
    musical = ctypes.create_string_buffer(136)
    struct.pack_into("<dI", musical, 0, 120.0, 2)
    block = ctypes.create_string_buffer(360)
    struct.pack_into("<IxxxxQQ", block, 0, frames, ctypes.addressof(channels), ctypes.addressof(musical))
    for _ in range(4):
        check(call(24, 0, block) == 0, "ProcessBlock")
    samples = list(left) + list(right)
    check(all(abs(v) < 10 for v in samples), "processed samples out of range")
    # A host may give no buffer for a channel it does not want: silence in, nothing out.
    for missing in ((ctypes.addressof(left), None), (None, ctypes.addressof(right)), (None, None)):
        channels[0], channels[1] = missing
        for _ in range(4):
            check(call(24, 0, block) == 0, "ProcessBlock with channels %r" % (missing,))
    check(all(math.isfinite(v) and abs(v) < 10 for v in list(left) + list(right)),
          "samples out of range after blocks with a missing channel")

    # The media libraries load when a compressed file is first read, not with the core: a session
    # that reads none maps none of them (nor the dozens of libraries they bring).
    media = re.compile(r"/lib(avformat|avcodec|avutil|swresample)\.so")
    with open("/proc/self/maps") as maps:
        mapped = sorted({line.split()[-1] for line in maps if media.search(line)})
    check(not mapped, "a fresh instance maps %r" % (mapped,))

    value = ctypes.create_string_buffer(struct.pack("<If", 0xFFFFFFFF, 0.0))
    check(call(11, 1, value) == 6, "GetParameterValue with a bad index")

    chunk = ctypes.create_string_buffer(40)
    check(call(33, 1, chunk) == 0, "StateChunk size")
    size = struct.unpack_from("<I", chunk, 8)[0]
    check(size > 0, "state size 0")
    state = ctypes.create_string_buffer(max(size, 1))
    struct.pack_into("<I", chunk, 0, 3)
    struct.pack_into("<Q", chunk, 16, ctypes.addressof(state))
    check(call(33, 1, chunk) == 0 and chunk.raw[4] == 0, "StateChunk save")
    struct.pack_into("<I", chunk, 0, 5)
    struct.pack_into("<f", chunk, 24, 0.0)
    check(call(33, 1, chunk) == 0 and chunk.raw[4] == 0, "StateChunk compare")
    check(struct.unpack_from("<I", chunk, 32)[0] == 1, "the instance's state differs from what it just saved")

    check(call(7, 1, None) == 0, "Uninitialize")
    check(callback(1100, 8, 1, core, None) == 0, "DestroyInstance")
    # The host must not use a destroyed instance; if it does, the core answers "null instance".
    check(call(9, 1, word) == 4, "GetParameterCount after DestroyInstance")
    channels[0], channels[1] = ctypes.addressof(left), ctypes.addressof(right)
    check(call(24, 0, block) == 4, "ProcessBlock after DestroyInstance")
    check(callback(1100, 8, 1, core, None) == 4, "DestroyInstance twice")



def loaded_bytes(file_path):
    """The contents of the ELF sections that are loaded into memory (debug information is not)."""
    data = open(file_path, "rb").read()
    shoff, = struct.unpack_from("<Q", data, 0x28)
    entsize, count = struct.unpack_from("<HH", data, 0x3A)
    for i in range(count):
        kind, flags, _, offset, size = struct.unpack_from("<IQQQQ", data, shoff + i * entsize + 4)
        if flags & 2 and kind != 8:  # SHF_ALLOC, not SHT_NOBITS
            yield data[offset:offset + size]


# The checkout's location itself; the names of source files below it (in assertions and sanitizer
# records) depend on how the tree was compiled and are not what this looks for.
checkout = re.compile(re.escape(sys.argv[2].rstrip("/").encode()) + b"(?!/)")
check(not any(checkout.search(section) for section in loaded_bytes(path)),
      "the library holds the build's checkout path %s" % sys.argv[2])

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
