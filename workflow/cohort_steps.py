"""The steps of one subject, in the order they run, and the record of how the subject's run ended.

A subject is one job: its steps run here one after the other, each program with its arguments as
a list (no shell), its messages in logs/<step>.log and its output written whole or not at all. The
job ends by writing result.json; a subject is done when that record says so for the same sources
and options, and every file it lists is there."""

import json
import os
import subprocess
from dataclasses import dataclass

import cohort_derivative
import cohort_inputs
from cohort_files import whole_file
from cohort_layout import log_file, subject_paths


@dataclass(frozen=True)
class Options:
    levels: int = 1
    table_options: tuple = ()  # more octant_table options, e.g. the sign rule of the axes


@dataclass(frozen=True)
class Step:
    name: str  # its log is logs/<name>.log
    outputs: tuple  # fields of SubjectPaths
    command: object  # (subject, paths, options) -> argv, or a function of them doing the step
    applies: object = None  # a test of the subject; None for every subject
    stdout: str = ""  # a field of SubjectPaths that receives the program's standard output


def _has_labels(subject):
    return bool(subject.labels)


def _has_bids_lookup(subject):
    return subject.names.endswith(".tsv")


def _names_file(subject, paths):
    return paths.names if _has_bids_lookup(subject) else subject.names


def _table_command(subject, paths, options):
    scene = paths.labels_scene if subject.labels else paths.mask
    argv = ["octant_table", scene, "--levels", str(options.levels), *options.table_options]
    if subject.labels:
        argv.append("--labels")
    if subject.names:
        argv += ["--names", _names_file(subject, paths)]
    return argv + ["-o", paths.octant_table]


def _picture_command(subject, paths, options):
    """A label map is drawn in its labels' colours with their names, and the colours are written
    too, so that the report's 3-D view shows each label as the picture does."""
    scene = paths.labels_scene if subject.labels else paths.mask
    argv = ["scene_view", scene, "-u", paths.underlay, "-l", paths.landmarks_scene,
            "-a", paths.axes_report]
    if subject.labels and subject.names:
        argv += ["--names", _names_file(subject, paths)]
    return argv + ["--write-colors", paths.colours, "-o", paths.picture]


STEPS = (
    Step("import_labels", ("labels_scene",), applies=_has_labels,
         command=lambda s, p, o: ["scene_import", "--nifti", s.labels, "--bits", "16",
                                  "-o", p.labels_scene]),
    Step("lookup", ("names",), applies=_has_bids_lookup,
         command=lambda s, p, o: lambda log: cohort_inputs.write_lookup(s.names, p.names)),
    # The object of the landmarks and the picture: every labelled voxel, or without a label map
    # every voxel of the image of at least 1.
    Step("import_mask", ("mask",),
         command=lambda s, p, o: ["scene_import", "--nifti", s.labels or s.image,
                                  "--threshold", "1", "-o", p.mask]),
    Step("table", ("octant_table",), command=_table_command),
    Step("morph", ("morph_table", "morph_sidecar"),
         command=lambda s, p, o: lambda log: cohort_derivative.write_morph(
             p.octant_table, p.morph_table, p.morph_sidecar)),
    Step("landmarks", ("landmarks_scene", "axes_report"), stdout="axes_report",
         command=lambda s, p, o: ["octant_axes", p.mask, str(o.levels), p.landmarks_scene, "-v"]),
    Step("export", ("landmarks",),
         command=lambda s, p, o: ["scene_export", p.landmarks_scene, "-o", p.landmarks]),
    Step("underlay", ("underlay",),
         command=lambda s, p, o: lambda log: _import_underlay(s, p, log)),
    Step("picture", ("picture", "colours"), command=_picture_command),
)


class StepFailed(Exception):
    pass


def _import_underlay(subject, paths, log):
    """The image as the picture's underlay. Whole numbers from 0 to 65535 are kept as they are
    (the picture's grey window is robust already); any other type, a float or signed scan, is
    scaled onto 16 bits from its robust range, so that it draws like any other and never fails
    its subject. The table does not depend on it."""
    plain = ["scene_import", "--nifti", subject.image, "--bits", "16"]
    if _run_program(plain + ["-o", paths.underlay], log) == 0:
        return
    try:
        low, high = cohort_derivative.robust_range(subject.image)
    except Exception:  # a file nibabel cannot read either: scene_import's message says why
        raise StepFailed("") from None
    scaled = plain + ["--rescale", repr(low), repr(high), "-o", paths.underlay]
    if _run_program(scaled, log) != 0:
        raise StepFailed("")


def _run_program(argv, log, stdout=subprocess.DEVNULL):
    log.flush()
    return subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=stdout, stderr=log).returncode


def labels_note(subject):
    """Where the label map came from, or that the subject falls back to the image's threshold."""
    if subject.labels:
        return subject.note or f"label map {subject.labels}"
    return f"{subject.note or 'no label map'}: the object is the threshold of the image"


def subject_steps(subject):
    return [s for s in STEPS if s.applies is None or s.applies(subject)]


def run_subject(subject, request, options):
    """Runs the subject's steps in the current folder (the output folder) and writes its record;
    returns the failure message, or "" when every step succeeded."""
    paths = subject_paths(subject)
    os.makedirs(paths.logs, exist_ok=True)
    made, failure = [], ""
    try:
        _write_log(log_file(subject, "inputs"), labels_note(subject))
        for source in filter(None, (subject.image, subject.labels, subject.names)):
            problem = cohort_inputs.source_problem(source)
            if problem:
                raise StepFailed(f"inputs: {problem}")
        for step in subject_steps(subject):
            _run_step(step, subject, paths, options)
            made += [getattr(paths, o) for o in step.outputs]
    except StepFailed as failed:
        failure = str(failed)
    _write_result(paths.result, {"request": request, "failed": failure or None,
                                 "files": [] if failure else made,
                                 "slurm_job": os.environ.get("SLURM_JOB_ID")})
    return failure


def _run_step(step, subject, paths, options):
    for output in step.outputs:
        os.makedirs(os.path.dirname(getattr(paths, output)), exist_ok=True)
    log_path = log_file(subject, step.name)
    command = step.command(subject, paths, options)
    with open(log_path, "w", encoding="utf-8") as log:
        try:
            if callable(command):
                command(log)
            else:
                _run_to(command, getattr(paths, step.stdout) if step.stdout else "", log)
            return
        except StepFailed:
            pass  # the program's own message is in the log
        except (OSError, UnicodeDecodeError, ValueError, cohort_inputs.CohortError) as error:
            print(error, file=log)
    raise StepFailed(f"{step.name} failed: {last_line(log_path) or 'no message'}")


def _run_to(argv, out, log):
    """Runs a program; its standard output, when kept, goes to out whole or not at all."""
    if not out:
        if _run_program(argv, log) != 0:
            raise StepFailed("")
        return
    with whole_file(out, "wb") as stdout:
        if _run_program(argv, log, stdout) != 0:
            raise StepFailed("")


def _write_log(path, text):
    with open(path, "w", encoding="utf-8") as log:
        if text:
            print(text, file=log)


def _write_result(path, record):
    with whole_file(path, encoding="utf-8") as f:
        json.dump(record, f)


def read_result(subject, root):
    try:
        with open(os.path.join(root, subject_paths(subject).result), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def subject_failure(subject, request, root):
    """None when the subject is done for this request; otherwise why not."""
    result = read_result(subject, root)
    if result is None:
        return _unfinished(subject, root)
    if result.get("failed"):
        return result["failed"]
    if result.get("request") != request:
        return "made from other sources or options: not run again yet"
    missing = [f for f in result.get("files", []) if not os.path.exists(os.path.join(root, f))]
    return f"{missing[0]}: missing" if missing else None


def _unfinished(subject, root):
    """The message of the last step that left a log, for a job that ended without its record
    (a run stopped at its first failure, a job killed by the cluster)."""
    for step in reversed(subject_steps(subject)):
        message = last_line(os.path.join(root, log_file(subject, step.name)))
        if message:
            return f"{step.name} failed: {message}"
    return "did not complete"


def last_line(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            lines = [line.strip() for line in log.read(1 << 20).splitlines() if line.strip()]
    except OSError:
        return ""
    return lines[-1] if lines else ""
