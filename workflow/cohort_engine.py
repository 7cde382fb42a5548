"""Snakemake's life under koralin_cohort: the configuration it gets as a file, the lock of the
output folder, and a run that ends within seconds of an interrupt, whatever the engine does."""

import fcntl
import json
import os
import shlex
import signal
import subprocess
import sys
import time
from pathlib import Path

from cohort_files import whole_file
from cohort_layout import WORK

# After an interrupt the engine has this long to stop its jobs and release its lock; then it and
# its jobs are killed, and the lock it leaves is cleared here.
STOP_SECONDS = 8


class EngineError(Exception):
    """The run cannot start; the text is the whole message for the user."""


class Interrupted(Exception):
    """The run was stopped by a signal; args[0] is the exit status, 128 + the signal's number."""


STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


def stop_on_signals():
    """Before the engine starts, an interrupt simply ends the run."""

    def interrupted(number, _frame):
        raise Interrupted(128 + number)

    for number in STOP_SIGNALS:
        signal.signal(number, interrupted)


def work_folder(output_dir):
    return Path(output_dir) / WORK


def hold_output_folder(output_dir):
    """Locks the output folder for this process (released by the system when it ends, however it
    ends), clearing the engine's lock of a run that died. Returns the open lock file."""
    path = work_folder(output_dir) / "lock"
    lock = open(path, "a+", encoding="utf-8")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        lock.seek(0)
        holder = lock.read().strip() or "unknown"
        lock.close()
        raise EngineError(f"{output_dir}: in use by another koralin_cohort run (process {holder}); "
                          "wait for it to end or stop it") from None
    lock.seek(0)
    lock.truncate()
    lock.write(f"{os.getpid()}\n")
    lock.flush()
    if clear_engine_lock(output_dir):
        print(f"koralin_cohort: {output_dir}: cleared the lock of an earlier run that ended "
              "without releasing it", file=sys.stderr)
    return lock


def clear_engine_lock(output_dir):
    """Removes Snakemake's lock files; only called while no engine of ours runs there."""
    locks = Path(output_dir) / ".snakemake" / "locks"
    found = list(locks.glob("*.lock")) if locks.is_dir() else []
    for f in found:
        f.unlink(missing_ok=True)
    return bool(found)


def write_config(output_dir, config):
    """The engine's configuration as a file: values are never typed on its command line, where
    they would be read as YAML."""
    path = work_folder(output_dir) / "config.json"
    _write_json(path, {**config, "config_file": str(path)})
    return path


def write_subjects(output_dir, entries):
    path = work_folder(output_dir) / "subjects.json"
    _write_json(path, entries)
    return path


def _write_json(path, value):
    with whole_file(path, encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False)


def slurm_options(output_dir, batch, cores, resources, jobs):
    """Generic cluster submission, a batch of subjects a job, its subjects `cores` at a time (the
    job asks for that many cores and their memory, and the time of its subjects in turn): needs
    sbatch and scontrol only."""
    logs = work_folder(output_dir) / "slurm"
    logs.mkdir(parents=True, exist_ok=True)
    submit = (
        "sbatch --parsable --job-name=koralin-batch-{jobid}"
        " --cpus-per-task={threads} --mem={resources.mem_mb} --time={resources.runtime}"
        f" --output={shlex.quote(str(logs))}/%j.log"
    )
    status_script = Path(__file__).with_name("slurm_status.py")
    status = " ".join(map(shlex.quote, (sys.executable, str(status_script))))
    return [
        "--cluster", submit,
        "--cluster-status", status,
        "--cluster-cancel", "scancel",
        "--group-components", f"subjects={batch}",
        "--jobs", str(jobs),
        "--cores", str(cores),
        "--resources", f"mem_mb={cores * resources['mem_mb']}",
        "--latency-wait", "60",
        "--max-status-checks-per-second", "2",
    ]


def run_engine(command, output_dir, lock):
    """Runs Snakemake in a session of its own and waits for it. An interrupt (Ctrl-C, or SIGTERM to
    this process or its whole group) is passed on once to the engine and its jobs; if they have not
    ended STOP_SECONDS later they are killed, and the lock they leave is cleared. Raises
    Interrupted after an interrupt. The engine inherits the output folder's lock, so that the
    folder stays locked while it lives, even if this process is killed."""
    process = subprocess.Popen(command, start_new_session=True, stdin=subprocess.DEVNULL,
                               pass_fds=(lock.fileno(),))
    interrupt = {}  # the first signal's number and time

    def stop(number, _frame):
        if not interrupt:
            interrupt.update(number=number, at=time.monotonic())
            _signal_group(process.pid, number)

    previous = {n: signal.signal(n, stop) for n in STOP_SIGNALS}
    try:
        while True:
            try:
                status = process.wait(timeout=0.2)
                break
            except subprocess.TimeoutExpired:
                if interrupt and time.monotonic() - interrupt["at"] > STOP_SECONDS:
                    _signal_group(process.pid, signal.SIGKILL)
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
    if interrupt:
        _signal_group(process.pid, signal.SIGKILL)  # any job the engine left behind
        clear_engine_lock(output_dir)
        raise Interrupted(128 + interrupt["number"])
    return status


def _signal_group(pid, number):
    try:
        os.killpg(pid, number)
    except ProcessLookupError:
        pass
