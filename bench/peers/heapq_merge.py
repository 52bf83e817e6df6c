#!/usr/bin/env python3
"""The job done in Python, as a user would script it: a generator of entries per
day file, heapq.merge by time stamp, then a dict to drop repeated lines.
Same arguments and the same two files as vintrel: OUTPUT (no repeats) and
OUTPUT's .bak (the merge).

    heapq_merge.py BASE LAYOUT DAY OUTPUT
"""
import heapq
import os
import re
import sys

DATE = re.compile(rb"^\s*(\d{1,2})[./-](\d{1,2})[./-](\d{4})\s*$")
TIME = re.compile(rb"^\s*(\d{1,2}):(\d{2}):(\d{2})\s*$")


def sources(base, layout, day):
    for root, dirs, files in os.walk(base):
        dirs.sort()
        for name in sorted(files):
            stem, ext = os.path.splitext(name)
            if ext.lower() != ".log":
                continue
            hyphen = stem.find("-")
            date_part = (stem[:hyphen] if hyphen > 0 else stem).strip()
            if date_part != day:
                continue
            if layout == 0:
                system = os.path.basename(root)
            else:
                system = stem[hyphen + 1:].strip() if hyphen > 0 else ""
                system = system or stem
            yield os.path.join(root, name), system.encode()


def entries(path, system):
    with open(path, "rb") as f:
        for raw in f:
            line = raw.rstrip(b"\r\n")
            fields = line.split(b"\t", 2)
            if len(fields) < 3:
                continue
            d = DATE.match(fields[0])
            if not d:
                continue
            time_field, _, sub = fields[1].rpartition(b",")
            if not _:
                time_field, sub = fields[1], b""
            t = TIME.match(time_field)
            if not t:
                continue
            try:
                sub = int(sub)
            except ValueError:
                sub = 0
            key = (int(d[3]), int(d[2]), int(d[1]), int(t[1]), int(t[2]), int(t[3]), sub)
            yield key, system + b"\t" + line


def main():
    base, layout, day, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    output = os.path.join(base, out)
    merged = os.path.splitext(output)[0] + ".bak"
    streams = [entries(p, s) for p, s in sources(base, layout, day)]
    if not streams:
        print("No logfiles to merge found!", file=sys.stderr)
        return 1
    with open(merged, "wb", buffering=1 << 20) as f:
        f.write(b"Orlavi: Version 2, 3, 1, 0\r\n\r\nSystem Name\tDate\tTime\tDuration\tEvent\tState\t\r\n")
        for _, line in heapq.merge(*streams, key=lambda e: e[0]):
            f.write(line + b"\r\n")
    with open(merged, "rb") as f:
        unique = dict.fromkeys((line.strip() or b" ") for line in f)
    with open(output, "wb", buffering=1 << 20) as f:
        for line in unique:
            f.write(line + b"\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
