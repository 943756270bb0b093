"""Reads the crash reports a host process left (CrashReportPreload.so) and says whose crash it was.

Usage: crashes.py OURS_FOLDER REPORT...
       crashes.py OURS_FOLDER --hung PID
Prints the dying thread's frames as "file +offset" and a last line "verdict: ours" when any frame
of any report lies in a file under OURS_FOLDER (the installed bundle: the module, the core and the
libraries they bring), "verdict: host" when every frame lies in the host's or the system's files,
and "verdict: unknown" when no report holds a frame or a frame lies in no mapped file (a report cut
short, whose frames cannot all be told). Exits 0, 1 and 2 for host, ours and unknown.
A heap corruption that the C library detects inside a call from our code has our frame in the
stack, so it counts as ours.
With --hung, the process PID has stopped making progress: the frames of its main thread, which
runs the session, are read through the debugger and told as a report's are. The other threads are
not: the instances' own threads wait in our code whenever the host is busy elsewhere.
"""
import os
import re
import struct
import subprocess
import sys


def read_report(path):
    signal, thread, frames, maps = None, None, [], []
    with open(path, errors="replace") as report:
        in_maps = False
        for line in report:
            line = line.rstrip("\n")
            if in_maps:
                if line == "end":
                    break
                fields = line.split(maxsplit=5)
                if len(fields) == 6 and "-" in fields[0]:
                    start, end = (int(x, 16) for x in fields[0].split("-"))
                    maps.append((start, end, int(fields[2], 16), fields[5]))
            elif line.startswith("signal "):
                signal = line[len("signal "):]
            elif line.startswith("thread "):
                thread = line.split(maxsplit=2)[-1]
            elif line.startswith("frame "):
                frames.append(int(line.split()[1], 16))
            elif line == "maps":
                in_maps = True
    return signal, thread, frames, maps


def locate(address, maps):
    for start, end, offset, path in maps:
        if start <= address < end:
            return path, address - start + offset
    return None, address


def loads(file):
    """The loaded segments of an ELF64 file: (file offset, size, address) each."""
    with open(file, "rb") as elf:
        header = elf.read(64)
        if header[:5] != b"\x7fELF\x02":
            return []
        phoff, = struct.unpack_from("<Q", header, 32)
        phentsize, phnum = struct.unpack_from("<HH", header, 54)
        elf.seek(phoff)
        table = elf.read(phentsize * phnum)
    segments = []
    for i in range(phnum):
        kind, _, offset, address, _, size = struct.unpack_from("<IIQQQQ", table, i * phentsize)
        if kind == 1:
            segments.append((offset, size, address))
    return segments


def names(located):
    """Function names by file and offset, from each file's symbols where it has them."""
    found = {}
    by_file = {}
    for file, offset in located:
        if file:
            by_file.setdefault(file, set()).add(offset)
    for file, offsets in by_file.items():
        offsets = sorted(offsets)
        try:
            segments = loads(file)
            # addr2line takes the addresses the file was linked at, not offsets into it.
            addresses = [next((o - start + address for start, size, address in segments
                               if start <= o < start + size), o) for o in offsets]
            out = subprocess.run(["addr2line", "-f", "-C", "-e", file] + [hex(a) for a in addresses],
                                 capture_output=True, text=True, timeout=60).stdout.split("\n")
        except (OSError, subprocess.SubprocessError):
            continue
        for i, offset in enumerate(offsets):
            if 2 * i < len(out) and out[2 * i] not in ("", "??"):
                found[(file, offset)] = out[2 * i]
    return found


def read_maps(lines):
    maps = []
    for line in lines:
        fields = line.split(maxsplit=5)
        if len(fields) == 6 and "-" in fields[0]:
            start, end = (int(x, 16) for x in fields[0].split("-"))
            maps.append((start, end, int(fields[2], 16), fields[5].rstrip("\n")))
    return maps


def hung_main_thread(pid):
    """[(thread, frames, maps)] of the main thread of a live process, read through gdb; [] when it
    cannot attach."""
    with open(f"/proc/{pid}/maps") as f:
        maps = read_maps(f)
    try:
        out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-nx",
                              "-ex", "set print frame-info location-and-address",
                              "-ex", "thread apply all bt"],
                             capture_output=True, text=True, timeout=120).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    threads = []
    for line in out.split("\n"):
        if line.startswith("Thread "):
            threads.append((line.split("(", 1)[-1].rstrip("):"), [], maps))
        elif threads and re.match(r"#\d+\s+0x[0-9a-f]+ ", line):
            threads[-1][1].append(int(line.split()[1], 16))
    return [t for t in threads if f"(LWP {pid})" in t[0] and t[1]]


def main():
    ours = os.path.realpath(sys.argv[1]) + os.sep
    if sys.argv[2:3] == ["--hung"]:
        stacks = [("hung", thread, frames, maps) for thread, frames, maps in hung_main_thread(int(sys.argv[3]))]
    else:
        stacks = []
        for path in sys.argv[2:]:
            try:
                stacks.append(read_report(path))
            except (OSError, ValueError):
                continue
    verdict = None
    untold = False
    for signal, thread, frames, maps in stacks:
        if signal is None or not frames:
            continue
        print(f"crash: signal {signal} in thread {thread}" if signal != "hung" else f"hung: thread {thread}")
        verdict = verdict or "host"
        # Past the first, each frame is a return address: one byte back lies in the call.
        located = [locate(frame - (1 if i > 0 else 0), maps) for i, frame in enumerate(frames)]
        named = names(located)
        for file, offset in located:
            print(f"  {file or '?'} +0x{offset:x} {named.get((file, offset), '')}".rstrip())
            if file and os.path.realpath(file).startswith(ours):
                verdict = "ours"
            untold = untold or not file
    if untold and verdict != "ours":
        verdict = None
    print(f"verdict: {verdict or 'unknown'}")
    return {"host": 0, "ours": 1}.get(verdict, 2)


if __name__ == "__main__":
    sys.exit(main())
