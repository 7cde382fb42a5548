"""Where a subject's results live, and whether a subject's run is complete or why it is not."""

import os
from dataclasses import dataclass

TABLE = "cohort.csv"
REPORT = "report.html"


def has_labels(subject):
    return bool(subject.labels)


def has_bids_lookup(subject):
    """A BIDS lookup table (`*_dseg.tsv`: a header, then index and name columns), which
    octant_table cannot read as it is."""
    return subject.names.endswith(".tsv")


@dataclass(frozen=True)
class Step:
    name: str  # the Snakemake rule, and its log file logs/<name>.log
    outputs: tuple  # file names in the subject's folder
    applies: object = None  # a test of the subject; None for every subject


# In the order they run, so the first incomplete step of a subject is the one that failed.
STEPS = (
    Step("import_image", ("image.IM0",)),
    Step("import_labels", ("labels.IM0",), has_labels),
    Step("lookup", ("names.txt",), has_bids_lookup),
    Step("import_mask", ("mask.BIM",)),
    Step("table", ("octant_table.csv",)),
    Step("landmarks", ("landmarks.BIM", "axes.txt")),
    Step("export", ("landmarks.nii.gz",)),
    Step("picture", ("picture.png",)),
)


def subject_file(subject_name, file_name):
    return f"{subject_name}/{file_name}"


def log_file(subject_name, step_name):
    return f"{subject_name}/logs/{step_name}.log"


def subject_steps(subject):
    return [s for s in STEPS if s.applies is None or s.applies(subject)]


def subject_outputs(subject):
    return [subject_file(subject.name, f) for s in subject_steps(subject) for f in s.outputs]


def subject_sources(subject):
    return [p for p in (subject.image, subject.labels, subject.names) if p]


def subject_failure(subject, root):
    """None when every result of the subject exists and is newer than its sources; otherwise the
    message of the step that failed (its log's last non-empty line), or why nothing ran."""
    sources = subject_sources(subject)
    newest_source = max((os.path.getmtime(p) for p in sources if os.path.exists(p)), default=0)
    for step in subject_steps(subject):
        outputs = [os.path.join(root, subject_file(subject.name, f)) for f in step.outputs]
        if all(os.path.exists(p) and os.path.getmtime(p) >= newest_source for p in outputs):
            continue
        message = _last_line(os.path.join(root, log_file(subject.name, step.name)))
        if message:
            return f"{step.name} failed: {message}"
        missing = [p for p in sources if not os.path.exists(p)]
        return f"{missing[0]}: no such file" if missing else f"{step.name} did not complete"
    return None


def _last_line(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            lines = [line.strip() for line in log if line.strip()]
    except OSError:
        return ""
    return lines[-1] if lines else ""
