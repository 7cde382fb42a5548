#!/usr/bin/env python3
"""The layer check on a small made-up tree: each case adds one include or link to a tree that
follows the rule, and the check must find the arrow exactly when the rule forbids it."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_rules  # noqa: E402

# One header or source for each kind of component, and the CMake lines that make the targets.
TREE = {
    "imagelib/imagelib.h": "",
    "imagelib/data.cpp": '#include "imagelib.h"\n',
    "imagelib/k_internal.h": "",
    "imagelib/tests/data_test.cpp": '#include "k_internal.h"\n#include "run_program.h"\n',
    "scene/scene_file.h": '#include "imagelib.h"\n',
    "scene/scene_file.cpp": '#include "scene_file.h"\n',
    "scene/CMakeLists.txt": "add_library(scene_file STATIC scene_file.cpp)\n"
    "target_link_libraries(scene_file PUBLIC imagelib)\n",
    "octant_axes/CMakeLists.txt": "add_library(octant_core STATIC\n  moments.cpp)\n"
    "add_library(octant_driver STATIC report.cpp)\n"
    "target_link_libraries(octant_driver PUBLIC octant_core imagelib)\n",
    "octant_axes/moments.h": '#include "row_scan.h"\n',
    "octant_axes/row_scan.h": "",
    "octant_axes/moments.cpp": '#include "moments.h"\n',
    "octant_axes/report.h": '#include "imagelib.h"\n#include "moments.h"\n',
    "octant_axes/read_scene.h": "",
    "octant_axes/landmark_image.h": "",
    "octant_axes/report.cpp": '#include "report.h"\n',
    "octant_axes/tests/report_test.cpp": '#include "report.h"\n#include "scene_file.h"\n',
    "octant_table/table_rows.cpp": '#include "moments.h"\n#include "scene_file.h"\n',
    "tools/morph/morph_scene.h": '#include "scene_file.h"\n',
    "tools/morph/main.cpp": '#include "morph_scene.h"\n#include "koralin_version.h"\n',
    "tools/morph/CMakeLists.txt": "add_library(morph_core STATIC main.cpp)\n"
    "target_link_libraries(morph_core PUBLIC scene_file)\n",
    "tools/scene_view/view.h": "",
    "tests/harness/run_program.h": "",
    "tests/support/test_scene.h": '#include "moments.h"\n',
    "packaging/koralin_version.h.in": '#include "close_stdout.h"\n',
    "cli/close_stdout.h": "",
    "packaging/CMakeLists.txt": "install(FILES ${imagelib_dir}/imagelib.h DESTINATION include)\n",
    "python/binding.h": "",
    "python/koralin_module.cpp": '#include "binding.h"\n#include "scene_file.h"\n',
    "fuzz/octant_axes_fuzzer.cpp": '#include "report.h"\n',
}

# (file, text added to it, whether the check must report it)
CASES = [
    ("tools/morph/main.cpp", '#include "report.h"\n', True),  # a program's internals
    ("tools/morph/main.cpp", '#include "moments.h"\n', False),  # the octant core
    ("tools/morph/main.cpp", '#include "view.h"\n', True),  # another tool
    ("tools/morph/main.cpp", '#include "../../octant_axes/report.h"\n', True),
    ("scene/scene_file.cpp", '#include "morph_scene.h"\n', True),  # a library into a tool
    ("scene/scene_file.cpp", '#include "report.h"\n', True),  # a library into a program
    ("imagelib/data.cpp", '#include "scene_file.h"\n', True),
    ("octant_axes/report.cpp", '#include "scene_file.h"\n', True),
    ("octant_axes/moments.cpp", '#include "imagelib.h"\n', True),  # the core and the format
    ("octant_axes/report.cpp", '#include "close_stdout.h"\n', False),  # what every program shares
    ("scene/scene_file.cpp", '#include "close_stdout.h"\n', True),
    ("cli/close_stdout.h", '#include "scene_file.h"\n', True),
    ("octant_axes/tests/report_test.cpp", '#include "test_scene.h"\n', False),  # shared helpers
    ("tests/support/test_scene.h", '#include "report.h"\n', True),
    ("octant_table/table_rows.cpp", '#include "read_scene.h"\n', False),  # a known exception
    ("octant_table/table_rows.cpp", '#include "landmark_image.h"\n', True),
    ("tools/morph/main.cpp", '#include "binding.h"\n', True),
    ("fuzz/octant_axes_fuzzer.cpp", '#include "binding.h"\n', True),
    ("tools/morph/morph_scene.h", '#include "k_internal.h"\n', True),  # the format's internals
    ("scene/CMakeLists.txt", "target_link_libraries(scene_file PRIVATE morph_core)\n", True),
    ("octant_axes/CMakeLists.txt", "target_link_libraries(octant_driver PUBLIC scene_file)\n",
     True),
]


def make_tree(root, extra_file=None, extra_text=""):
    for path, text in TREE.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text + (extra_text if path == extra_file else ""))


class LayerRules(unittest.TestCase):
    def test_a_tree_that_follows_the_rule_passes(self):
        with tempfile.TemporaryDirectory() as root:
            make_tree(root)
            self.assertEqual(layer_rules.forbidden_arrows(root), [])

    def test_each_forbidden_arrow_is_found(self):
        for path, text, forbidden in CASES:
            with self.subTest(path=path, text=text), tempfile.TemporaryDirectory() as root:
                make_tree(root, path, text)
                found = layer_rules.forbidden_arrows(root)
                self.assertEqual(len(found), 1 if forbidden else 0, found)


if __name__ == "__main__":
    unittest.main()
