#!/usr/bin/env python3
"""Reads the sample headers that KWriteHeader writes with pydicom, an independent parser of
implicit-VR big-endian items, and checks every tag, value length, value and group length.

Usage: pydicom_check.py WRITER DICTIONARY_DIR WORK_DIR
WRITER is the write_sample_header program: WRITER KIND PATH writes the sample header of KIND.
Exits 0 when every header matches, 1 on a mismatch, 77 (skipped) without pydicom.
"""
import os
import struct
import subprocess
import sys

SKIPPED = 77

try:
    from pydicom.filereader import data_element_generator
except ImportError:
    print("pydicom is not installed; skipped")
    sys.exit(SKIPPED)


def text(s):
    value = s.encode("ascii")
    return value + b" " if len(value) % 2 else value


def short(v):
    return struct.pack(">h", v)


def shorts(vs):
    return struct.pack(">%dh" % len(vs), *vs)


def ints(vs):
    return struct.pack(">%di" % len(vs), *vs)


def real(v):
    return text("%e" % v)


def reals(vs):
    return text("\\".join("%e" % v for v in vs))


def labels(names):
    return text("\\".join(names))


# The sample headers of write_sample_header.cpp, field by field in dictionary order.
GENERAL = [
    text("KORALIN1.0"), text("2024.01.15"), text("10:30:00"), None,  # data_type is per kind
    text("ID42"), text("ident-01"), text("ident-02"), text("ident-03"), text("ident-04"),
    text("ident-05"), text("priv01"), text("priv02"), text("pstring1"), text("pstring2"),
    text("patient1"), text("patient2"), real(1.5), reals([120.0, 2.5]), real(-0.25),
    real(1000.0), text("acq-text"), real(3.0), text("rel1"), text("rel2"),
    shorts([2, 0, 8]), shorts([1, 0, 8]), shorts([1, 0, 8]), shorts([1, 0, 8]),
    shorts([5, 9]), shorts([1]), shorts([2]), shorts([3]),
]

SCENE = [
    short(4),
    reals([1, 2, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]),
    labels(["x", "y", "z", "time"]),
    shorts([1, 2, 3, 4]), short(1), shorts([4]), reals([0.0]), reals([255.0]), short(1),
    shorts([0]), short(8), shorts([0, 7]), short(2), short(1), shorts([4, 3]),
    shorts([2, 2, 3]), reals([0.5, 0.75]), reals([0, 10, 0, 1, 0, 1, 2]),
    text("scene-sample"),
]

STRUCTURE = [
    short(3), short(2),
    reals([0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 5, 5, 1, 0, 0, 0, 1, 0, 0, 0, 1]),
    labels(["xx", "yy", "zz"]), shorts([3, 3, 3]), labels(["bones", "skin"]),
    ints([100000, 7]), ints([3, 4]), short(2), short(1), shorts([1, 2]), shorts([5]),
    reals([0, 0, -1, -2]), reals([10, 20, 30, 40]), short(1), shorts([1]), short(16),
    shorts([0, 7, 8, 15]), short(1), shorts([0]), short(8), shorts([0, 7]), shorts([5]),
    reals([0.5, 0.5]), reals([0, 1, 2, 3, 4]), short(2), shorts([1, 2]), reals([1, 1, 2, 2]),
    reals([0, 9, 0, 9, 0, 9, 1, 8, 1, 8, 1, 8]), reals([10.5, 20.25]), reals([5, 6]),
    reals([0, -1]), text("structures"),
]

DISPLAY = [
    short(2), shorts([3, 3]), short(1), reals([0]), reals([255]), short(1), shorts([0]),
    short(8), shorts([0, 7]), short(2), short(1), short(2), shorts([64, 32]), reals([1, 1]),
    text("render"), shorts([1, 2]), text("displays"),
]

# kind: (data type, dictionary file, part fields, part group, data item)
KINDS = {
    "scene": (0, "SCENE_V1.0.SPC", SCENE, 0x0029, (0x7FE0, 0x0010)),
    "structure": (110, "STRUCTURE_V1.0.SPC", STRUCTURE, 0x002B, (0x8001, 0x8000)),
    "display": (200, "DISPLAY_V1.0.SPC", DISPLAY, 0x002D, (0x8021, 0x8000)),
}

# The general field before which each group opens.
GENERAL_GROUP_STARTS = {10: 0x0009, 14: 0x0010, 16: 0x0018, 22: 0x0020, 24: 0x0028}


def read_dictionary(path):
    entries = []
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2:
                entries.append((int(words[0], 16), int(words[1], 16)))
    return entries


def group_length(group):
    return [(group, 0x0000), None]  # value filled in from the items that follow


def expected_items(kind, dictionary):
    data_type, _, part, part_group, data_item = KINDS[kind]
    general = list(GENERAL)
    general[3] = short(data_type)
    items = [[(0x0000, 0x0000), ints([12])], [(0x0000, 0x0001), ints([0])],
             group_length(0x0008), [(0x0008, 0x0001), ints([0])]]
    for i, value in enumerate(general):
        if i in GENERAL_GROUP_STARTS:
            items.append(group_length(GENERAL_GROUP_STARTS[i]))
        items.append([dictionary[i], value])
    for group in (0x0029, 0x002B, 0x002D):
        items.append(group_length(group))
        if group == part_group:
            items.extend([dictionary[32 + i], value] for i, value in enumerate(part))
    items.append([(data_item[0], 0x0000), ints([0])])  # patched only when the file is closed
    items.append([data_item, b""])
    for i, (tag, value) in enumerate(items):
        if value is None:
            following = [v for t, v in items[i + 1:] if t[0] == tag[0]]
            items[i][1] = ints([sum(8 + len(v) for v in following)])
    return [(tag, value) for tag, value in items]


def read_items(path):
    with open(path, "rb") as f:
        return [((e.tag.group, e.tag.elem), e.length, e.value or b"")
                for e in data_element_generator(f, is_implicit_VR=True, is_little_endian=False)]


def hex_tag(tag):
    return "(%04x,%04x)" % tag


def check(kind, writer, dictionary_dir, work_dir):
    dictionary = read_dictionary(os.path.join(dictionary_dir, KINDS[kind][1]))
    path = os.path.join(work_dir, "pydicom_check_%s.hdr" % kind)
    subprocess.run([writer, kind, path], check=True)
    found = read_items(path)
    wanted = expected_items(kind, dictionary)
    errors = []
    if len(found) != len(wanted):
        errors.append("%d items read, %d expected" % (len(found), len(wanted)))
    for (tag, length, value), (want_tag, want_value) in zip(found, wanted):
        if tag != want_tag:
            errors.append("item %s where %s was expected" % (hex_tag(tag), hex_tag(want_tag)))
            break
        if length != len(want_value) or value != want_value:
            errors.append("%s: length %d value %r, expected length %d value %r"
                          % (hex_tag(tag), length, value, len(want_value), want_value))
    size = os.path.getsize(path)
    if size != sum(8 + length for _, length, _ in found):
        errors.append("file of %d bytes holds more than its items" % size)
    for error in errors:
        print("%s: %s" % (kind, error))
    return not errors


def main():
    writer, dictionary_dir, work_dir = sys.argv[1:4]
    results = [check(kind, writer, dictionary_dir, work_dir) for kind in KINDS]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
