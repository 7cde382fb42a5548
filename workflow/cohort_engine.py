"""Snakemake's life under koralin_cohort: the configuration it gets as a file, the lock of the
output folder, and a run that ends within seconds of an interrupt, whatever the engine does."""

import fcntl
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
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


@dataclass
class Run:
    """This run's hold on the output folder: its own files in folder (configuration, subject
    list), and the open lock files, which the system releases when the run ends however it ends."""

    folder: Path
    locks: tuple
    subject_folders: tuple  # the subjects this run may write


def hold_output_folder(output_dir, subject_folders, whole):
    """Locks the output folder: the whole of it for a run of every subject or the group level,
    else shared with other runs of other subjects (participant runs of a site's cluster jobs).
    A live run in the way is named; while no run is alive, what dead ones left is cleared."""
    runs = work_folder(output_dir) / "runs"
    runs.mkdir(parents=True, exist_ok=True)
    folder_lock = open(work_folder(output_dir) / "lock", "a+", encoding="utf-8")
    if _try_lock(folder_lock, fcntl.LOCK_EX):
        if clear_engine_lock(output_dir):
            print(f"koralin_cohort: {output_dir}: cleared the lock of an earlier run that ended "
                  "without releasing it", file=sys.stderr)
        for dead in runs.iterdir():
            shutil.rmtree(dead, ignore_errors=True)
        if not whole:
            fcntl.flock(folder_lock, fcntl.LOCK_SH)
    elif whole or not _try_lock(folder_lock, fcntl.LOCK_SH):
        live = ", ".join(f"process {pid}" for pid, _ in _live_runs(runs)) or "a process"
        folder_lock.close()
        raise EngineError(f"{output_dir}: in use by another koralin_cohort run ({live}); "
                          "wait for it to end or stop it")
    else:
        wanted = set(subject_folders)
        for pid, theirs in _live_runs(runs):
            clash = sorted(wanted & theirs)
            if clash:
                folder_lock.close()
                raise EngineError(f"{output_dir}: {clash[0]} is being run by another "
                                  f"koralin_cohort run (process {pid}); wait for it to end")
    mine = runs / str(os.getpid())
    mine.mkdir(exist_ok=True)
    run_lock = open(mine / "lock", "w", encoding="utf-8")
    fcntl.flock(run_lock, fcntl.LOCK_EX)
    _write_json(mine / "folders.json", list(subject_folders))
    return Run(mine, (folder_lock, run_lock), tuple(subject_folders))


def release_output_folder(run):
    shutil.rmtree(run.folder, ignore_errors=True)
    for lock in run.locks:
        lock.close()


def _try_lock(lock, kind):
    try:
        fcntl.flock(lock, kind | fcntl.LOCK_NB)
        return True
    except BlockingIOError:
        return False


def _live_runs(runs):
    """(process id, subject folders) of each other run still holding its lock; the files of a
    dead one are removed."""
    live = []
    for folder in sorted(runs.iterdir()):
        if not (folder / "folders.json").exists():
            continue  # a run that has not taken its lock yet
        try:
            with open(folder / "lock", encoding="utf-8") as lock:
                if _try_lock(lock, fcntl.LOCK_EX):
                    shutil.rmtree(folder, ignore_errors=True)
                    continue
            with open(folder / "folders.json", encoding="utf-8") as f:
                live.append((folder.name, set(json.load(f))))
        except (OSError, ValueError):
            continue  # a run just ending
    return live


def clear_engine_lock(output_dir, subject_folders=None):
    """Removes Snakemake's lock files: all of them while no run of ours is alive, else those of
    the engine of a run whose subjects are subject_folders (its files, one per line, are theirs)."""
    locks = Path(output_dir) / ".snakemake" / "locks"
    found = sorted(locks.glob("*.lock")) if locks.is_dir() else []
    if subject_folders is not None:
        found = [f for f in found if _locks_only(f, subject_folders)]
    for f in found:
        f.unlink(missing_ok=True)
    return bool(found)


def _locks_only(lock_file, subject_folders):
    try:
        paths = lock_file.read_text(encoding="utf-8").split("\n")
    except (OSError, UnicodeDecodeError):
        return False
    paths = [p for p in paths if p]
    return bool(paths) and all(p.rpartition("/koralin/")[0] in subject_folders for p in paths)


def write_config(run, config):
    """The engine's configuration as a file: values are never typed on its command line, where
    they would be read as YAML."""
    path = run.folder / "config.json"
    _write_json(path, {**config, "config_file": str(path)})
    return path


def write_subjects(run, entries):
    path = run.folder / "subjects.json"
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


def run_engine(command, output_dir, run):
    """Runs Snakemake in a session of its own and waits for it. An interrupt (Ctrl-C, or SIGTERM to
    this process or its whole group) is passed on once to the engine and its jobs; if they have not
    ended STOP_SECONDS later they are killed, and the lock they leave is cleared. Raises
    Interrupted after an interrupt. The engine inherits the run's locks, so that they stay held
    while it lives, even if this process is killed."""
    process = subprocess.Popen(command, start_new_session=True, stdin=subprocess.DEVNULL,
                               pass_fds=tuple(lock.fileno() for lock in run.locks))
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
        clear_engine_lock(output_dir, set(run.subject_folders))
        raise Interrupted(128 + interrupt["number"])
    return status


def _signal_group(pid, number):
    try:
        os.killpg(pid, number)
    except ProcessLookupError:
        pass
