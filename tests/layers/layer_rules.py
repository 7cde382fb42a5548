#!/usr/bin/env python3
"""Checks that every #include and every target link of the tree follows the layer rule.

Usage: layer_rules.py SOURCE_DIR

Each source file and CMake target belongs to a component (imagelib, scene, the octant core,
octant_axes, octant_table, branching, utilities/<program>, tools/<tool>, python, ...), and each
component is of a kind: the format, a library, a program, a companion tool, the binding, test code
or support code (fuzz harnesses, benchmarks). KIND_MAY_USE and COMPONENT_MAY_USE say what a
component may include or link besides itself. Prints every forbidden arrow and exits 1 when there
is one.
"""

import os
import re
import sys

# What each kind of component may use besides itself: kinds, or components by name.
KIND_MAY_USE = {
    "format": set(),
    "library": {"format"},
    "program": {"format", "library", "version", "cli"},
    "tool": {"format", "library", "version", "cli"},
    "binding": {"format", "library", "octant_table"},
    "harness": set(),
    "test_support": {"format", "library", "harness"},
    "suite": {"harness", "version", "cli"},
    "version": {"cli"},
    "cli": set(),
}
# The octant core knows nothing of the file format, and octant_axes stands on the image library
# and its own core alone.
COMPONENT_MAY_USE = {
    "octant_core": set(),
    "octant_axes": {"format", "octant_core", "version", "cli"},
}

# Arrows the tree still has, each with the headers it may reach, so that no further one creeps in:
# octant_table reads its scene with octant_axes's reader and takes the world frame from its
# report (docs/architecture.md says why they stay).
KNOWN_EXCEPTIONS = {
    ("octant_table", "octant_axes"): {"read_scene.h", "report.h", "slice_reads.h"},
}

SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".h", ".hpp", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIPPED_FOLDERS = re.compile(r"^(build.*|demo-out|__pycache__|\..*)$")


def component_of(path, core):
    """(component, kind) of a file given relative to the root, "/"-separated."""
    parts = path.split("/")
    top = parts[0]
    owner = "/".join(parts[:2]) if top in ("tools", "utilities", "bench") else top
    if path == "packaging/koralin_version.h.in":
        return "version", "version"
    if top == "tests":
        name = "/".join(parts[:2])
        kinds = {"tests/harness": "harness", "tests/support": "test_support"}
        return name, kinds.get(name, "suite")
    if top in ("fuzz", "bench"):
        return owner, "support"
    if top == "packaging":
        return "packaging", "suite"
    if "tests" in parts[1:-1]:
        return owner + "/tests", "tests"
    if top == "cli":
        return "cli", "cli"
    if path in core:
        return "octant_core", "library"
    kinds = {"imagelib": "format", "scene": "library", "python": "binding", "tools": "tool"}
    return owner, kinds.get(top, "program")


def installed_format_headers(root):
    """The image library's public headers: those packaging/CMakeLists.txt installs."""
    text = read(os.path.join(root, "packaging", "CMakeLists.txt"))
    return set(re.findall(r"\$\{imagelib_dir\}/([A-Za-z0-9_]+\.h)\b", text))


def may_use(source, source_kind, target, target_kind, header, format_headers):
    """Whether source may include header (None: link a target) of component target; outside the
    image library and its tests, only its format_headers are seen."""
    if target == source:
        return True
    if (target == "imagelib" and header is not None and header not in format_headers
            and source != "imagelib/tests"):
        return False
    if target_kind == "binding":
        return False
    if (source, target) in KNOWN_EXCEPTIONS:
        if header is None or header in KNOWN_EXCEPTIONS[(source, target)]:
            return True
    if source_kind == "support":
        return target_kind != "tests"
    if source_kind == "tests":
        # A component's tests reach its internals, make fixtures with the libraries and the
        # harness, and use whatever the component may.
        owner = source[: -len("/tests")]
        if target == owner or target_kind in ("harness", "test_support", "format", "library",
                                              "version", "cli"):
            return True
        owner_kind = component_of(owner + "/x", set())[1]
        return may_use(owner, owner_kind, target, target_kind, header, format_headers)
    allowed = COMPONENT_MAY_USE.get(source, KIND_MAY_USE[source_kind])
    return target in allowed or target_kind in allowed


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def tree_files(root):
    """Every file below root, relative and "/"-separated, without build folders and hidden ones."""
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root).replace(os.sep, "/")
        prefix = "" if rel == "." else rel + "/"
        dirs[:] = [d for d in dirs if not SKIPPED_FOLDERS.match(d)]
        for name in files:
            yield prefix + name


def header_name(path):
    return os.path.basename(path[: -len(".in")] if path.endswith(".in") else path)


def core_sources(root):
    """The sources of the octant_core target, as octant_axes/CMakeLists.txt names them."""
    text = read(os.path.join(root, "octant_axes", "CMakeLists.txt"))
    match = re.search(r"add_library\(\s*octant_core\s+STATIC\s+([^)]*)\)", text)
    return {"octant_axes/" + name for name in match.group(1).split()} if match else set()


def core_files(root, files):
    """The core's sources and every header of octant_axes/ that they include, directly or not."""
    core = core_sources(root)
    headers = {header_name(f): f for f in files if f.startswith("octant_axes/")}
    todo = list(core | {f[:-4] + ".h" for f in core if f[:-4] + ".h" in files})
    found = set()
    while todo:
        f = todo.pop()
        if f in found:
            continue
        found.add(f)
        for name in INCLUDE.findall(read(os.path.join(root, f))):
            if os.path.basename(name) in headers:
                todo.append(headers[os.path.basename(name)])
    return found


def include_arrows(root, files, core):
    """(file, component, kind, header's file, header's component, header's kind) for every include
    of a header of the tree outside the including file's component."""
    by_name = {}
    for f in files:
        if f.endswith((".h", ".hpp", ".h.in")):
            by_name.setdefault(header_name(f), []).append(f)
    for f in sorted(files):
        source, source_kind = component_of(f, core)
        for name in INCLUDE.findall(read(os.path.join(root, f))):
            beside = os.path.normpath(os.path.join(os.path.dirname(f), name)).replace(os.sep, "/")
            candidates = [beside] if beside in files else by_name.get(os.path.basename(name), [])
            if not candidates:
                continue  # a system or external header
            same_folder = [c for c in candidates if os.path.dirname(c) == os.path.dirname(f)]
            header = (same_folder or candidates)[0]
            target, target_kind = component_of(header, core)
            if target != source:
                yield f, source, source_kind, header, target, target_kind


TARGET_MAKERS = re.compile(
    r"\b(add_library|add_executable|pybind11_add_module|koralin_cli_tests)\(\s*([A-Za-z0-9_]+)")
LINKS = re.compile(r"\btarget_link_libraries\(\s*([A-Za-z0-9_]+)([^)]*)\)", re.S)


def target_components(root, cmake_files, core):
    """Every target the tree makes, with (component, kind) of the folder that makes it."""
    targets = {}
    for f in cmake_files:
        for maker, name in TARGET_MAKERS.findall(read(os.path.join(root, f))):
            folder = os.path.dirname(f)
            if not folder:
                continue
            if name == "octant_core":
                targets[name] = ("octant_core", "library")
            elif maker == "koralin_cli_tests" or name.endswith("_tests"):
                targets[name] = component_of(folder + "/tests/x", core)
            else:
                targets[name] = component_of(folder + "/x", core)
    return targets


def link_arrows(root, cmake_files, core):
    targets = target_components(root, cmake_files, core)
    for f in cmake_files:
        for name, items in LINKS.findall(read(os.path.join(root, f))):
            if name not in targets:
                continue
            source, source_kind = targets[name]
            for item in items.split():
                if item in targets and targets[item][0] != source:
                    yield f, name, source, source_kind, item, *targets[item]


def forbidden_arrows(root):
    every_file = list(tree_files(root))
    files = {f for f in every_file if f.endswith(SOURCE_ENDINGS)}
    cmake_files = [f for f in every_file if f.endswith(("CMakeLists.txt", ".cmake"))]
    core = core_files(root, files)
    format_headers = installed_format_headers(root)
    found = []
    for f, source, source_kind, header, target, target_kind in include_arrows(root, files, core):
        if not may_use(source, source_kind, target, target_kind, header_name(header),
                       format_headers):
            found.append(f"{f} ({source}) includes {header} ({target})")
    for f, name, source, source_kind, item, target, target_kind in link_arrows(
            root, cmake_files, core):
        if not may_use(source, source_kind, target, target_kind, None, format_headers):
            found.append(f"{f}: {name} ({source}) links {item} ({target})")
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    found = forbidden_arrows(sys.argv[1])
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} arrow(s) against the layer rule (see docs/architecture.md)")
        return 1
    print("every include and target link follows the layer rule")
    return 0


if __name__ == "__main__":
    sys.exit(main())
