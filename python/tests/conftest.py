"""What the package's tests share: the built programs and a folder per test."""
import os
import pathlib
import subprocess

import pytest


@pytest.fixture
def program():
    """Runs a built program of the kit and returns its completed process."""
    bin_dir = pathlib.Path(os.environ["KORALIN_BIN_DIR"])

    def run(name, *args, check=True):
        return subprocess.run([str(bin_dir / name), *map(str, args)], capture_output=True,
                              text=True, check=check, timeout=120)

    return run
