"""The extension koralin._koralin, built by the kit's own CMake build (the target _koralin) with
the interpreter that runs pip, so pip and `make` build it from one description; the wheel carries
the data dictionaries beside it, which the package finds with nothing set."""
import os
import pathlib
import re
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent
# pip builds in the source tree: its files stay in a folder of their own under build/.
PIP_BUILD = SOURCE / "build" / "pip"


def version():
    """The kit's one version, from the CMake project."""
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(Koralin VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(build_ext):
    def build_extension(self, ext):
        tree = PIP_BUILD / "cmake"
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(tree), "-DCMAKE_BUILD_TYPE=Release",
                        "-DKORALIN_TESTS=OFF", "-DKORALIN_SYSTEM_PYTHON3=" + sys.executable],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(tree), "--target", "_koralin", "-j",
                        str(os.cpu_count() or 1)], check=True, stdout=subprocess.DEVNULL)
        built = next((tree / "python" / "koralin").glob("_koralin*.so"), None)
        if built is None:
            sys.exit("the CMake build made no _koralin module: it needs pybind11-dev, "
                     "libnifti2-dev and a build without sanitizers")
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        dictionaries = target.parent / "FILES"
        shutil.rmtree(dictionaries, ignore_errors=True)
        shutil.copytree(SOURCE / "share" / "koralin" / "FILES", dictionaries)


PIP_BUILD.mkdir(parents=True, exist_ok=True)
setup(version=version(),
      ext_modules=[Extension("koralin._koralin", sources=[])],
      cmdclass={"build_ext": CMakeExtension},
      options={"build": {"build_base": str(PIP_BUILD)}, "egg_info": {"egg_base": str(PIP_BUILD)}})
