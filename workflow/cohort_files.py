"""Files of the cohort written whole or not at all."""

import contextlib
import os


@contextlib.contextmanager
def whole_file(path, mode="w", **open_arguments):
    """An open file under a temporary name beside path, renamed to path once written; when writing
    fails (a full disk, an interrupt) nothing is left."""
    part = f"{path}.part"
    try:
        with open(part, mode, **open_arguments) as f:
            yield f
        os.replace(part, path)
    finally:
        if os.path.exists(part):
            os.unlink(part)
