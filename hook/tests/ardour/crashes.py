"""Reads the crash reports a host process left (CrashReportPreload.so) and says whose crash it was.

Usage: crashes.py OURS_FOLDER REPORT...
Prints the dying thread's frames as "file +offset" and a last line "verdict: ours" when any frame
of any report lies in a file under OURS_FOLDER (the installed bundle: the module, the core and the
libraries they bring), "verdict: host" when every frame lies in the host's or the system's files,
and "verdict: unknown" when no report holds a frame. Exits 0, 1 and 2 for host, ours and unknown.
A heap corruption that the C library detects inside a call from our code has our frame in the
stack, so it counts as ours.
"""
import os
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


def main():
    ours = os.path.realpath(sys.argv[1]) + os.sep
    verdict = None
    for path in sys.argv[2:]:
        signal, thread, frames, maps = read_report(path)
        if signal is None or not frames:
            continue
        print(f"crash: signal {signal} in thread {thread}")
        verdict = verdict or "host"
        for i, frame in enumerate(frames):
            # Past the first, each is a return address: one byte back lies in the call.
            file, offset = locate(frame - (1 if i > 0 else 0), maps)
            shown = file if file else "?"
            print(f"  {shown} +0x{offset:x}")
            if file and os.path.realpath(file).startswith(ours):
                verdict = "ours"
    print(f"verdict: {verdict or 'unknown'}")
    return {"host": 0, "ours": 1}.get(verdict, 2)


if __name__ == "__main__":
    sys.exit(main())
