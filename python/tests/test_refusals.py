"""What the package refuses, and what it leaves of its host process: labels out of range, file
names cut by a NUL byte, special files as inputs, the heap after loads, and the interpreter's
signal handlers."""
import ctypes
import os
import signal
import socket

import numpy as np
import pytest

import koralin


@pytest.mark.parametrize("label", [0, -1, -2**31, 65536, 70000, 200000, 2**31, 2**70])
def test_a_label_outside_1_to_65535_is_a_data_error_naming_it(label):
    data = np.zeros((4, 4, 4), np.uint8)
    data[1:3, 1:3, 1:3] = 5
    with pytest.raises(koralin.DataError, match=f"label {label} "):
        koralin.octant_table(data, labels=[5, label])
    assert [r["label"] for r in koralin.octant_table(data, labels=[65535, 1])] == [1, 65535]


def test_a_file_name_holding_a_nul_byte_is_refused_before_any_file_is_touched(tmp_path):
    whole = tmp_path / "a.scene"
    koralin.save(whole, np.ones((3, 3, 2), np.uint8))
    cut = str(whole) + "\0.other"
    with pytest.raises(ValueError, match="NUL"):
        koralin.save(cut, np.ones((3, 3, 2), np.uint8) * 2)
    with pytest.raises(ValueError, match="NUL"):
        koralin.load(cut)
    with pytest.raises(ValueError, match="NUL"):
        koralin.octant_table(np.ones((2, 2, 2), np.uint8), labels=True, names=cut)
    assert np.all(koralin.load(whole).data == 1)
    assert sorted(os.listdir(tmp_path)) == ["a.scene"]


@pytest.fixture
def special_files(tmp_path):
    """A FIFO without a writer, a folder, an endless device and a socket."""
    os.mkfifo(tmp_path / "fifo")
    (tmp_path / "folder").mkdir()
    server = socket.socket(socket.AF_UNIX)
    server.bind(str(tmp_path / "socket"))
    yield [tmp_path / "fifo", tmp_path / "folder", "/dev/zero", tmp_path / "socket"]
    server.close()


def test_special_files_are_refused_as_scenes_and_names_files(special_files):
    data = np.ones((2, 2, 2), np.uint8)
    for path in special_files:
        with pytest.raises(koralin.FileError, match=f"{path}: is not a regular file"):
            koralin.load(path)
        with pytest.raises(koralin.FileError, match=f"{path}: is not a regular file"):
            koralin.octant_table(data, labels=True, names=path)


def test_the_interpreters_signal_handlers_are_back_after_a_save(tmp_path):
    # A notebook kernel keeps Ctrl-C as KeyboardInterrupt between writes, and its own handlers.
    def on_term(*_):
        pass

    previous = signal.signal(signal.SIGTERM, on_term)
    try:
        koralin.save(tmp_path / "a.scene", np.ones((3, 3, 2), np.uint8))
        assert signal.getsignal(signal.SIGTERM) is on_term
        with pytest.raises(KeyboardInterrupt):
            os.kill(os.getpid(), signal.SIGINT)
            for _ in range(1000):  # the handler runs between two bytecodes
                pass
    finally:
        signal.signal(signal.SIGTERM, previous)
    assert sorted(os.listdir(tmp_path)) == ["a.scene"]


class _MallocInfo(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


def test_loads_give_back_the_memory_of_their_headers(tmp_path):
    libc = ctypes.CDLL(None)
    libc.mallinfo2.restype = _MallocInfo
    koralin.save(tmp_path / "a.scene", np.ones((5, 5, 4), np.uint8))
    for _ in range(50):  # the interpreter's own caches settle first
        koralin.load(tmp_path / "a.scene")
    before = libc.mallinfo2().uordblks
    for _ in range(1000):
        koralin.load(tmp_path / "a.scene")
    # A header kept by every load would hold about 200 bytes each.
    assert libc.mallinfo2().uordblks - before < 32 * 1024
