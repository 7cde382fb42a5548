"""The subjects of a cohort, read from a sheet (CSV or TSV) or from a BIDS folder, with the label
maps found for them and the participants' data to join onto the cohort table.

Everything read here is data: an ID or a file name is never given to a shell, and an ID that
cannot name a folder of the output is refused with a message naming it."""

import csv
import io
import os
import re
import stat
from dataclasses import dataclass, field
from pathlib import Path

from cohort_files import whole_file

_NIFTI = (".nii.gz", ".nii")
# An ID names a folder and files of the output: letters, digits, '.', '_', '-', not starting with
# '.' or '-', and short enough that the longest file name made of it fits the usual 255 bytes.
_ID = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
_LONGEST_ID = 100
# Sheet columns that describe the scans; any other column is the participant's data.
_SCAN_COLUMNS = ("subject", "session", "image", "labels", "names")


class CohortError(Exception):
    """A cohort that cannot be run at all; the text is the whole message for the user."""


class _Ambiguous(Exception):
    """More than one label map fits a scan: the subject is refused rather than a map guessed."""


@dataclass(frozen=True)
class Subject:
    subject: str  # the label, without "sub-"
    session: str  # the label, without "ses-"; empty when the scan has no session
    image: str  # absolute paths; labels and names may be empty
    labels: str = ""
    names: str = ""
    note: str = ""  # how the label map was found, or why there is none

    @property
    def name(self):
        """The scan's entities, as BIDS writes them at the start of its file names."""
        return f"sub-{self.subject}" + (f"_ses-{self.session}" if self.session else "")


@dataclass(frozen=True)
class Rejected:
    name: str  # the ID as given
    reason: str


@dataclass
class Cohort:
    subjects: list  # Subject, in the sheet's order or by name
    rejected: list = field(default_factory=list)  # Rejected: rows that fail alone, never run
    participant_columns: list = field(default_factory=list)
    participants: dict = field(default_factory=dict)  # subject label -> {column: value}


@dataclass(frozen=True)
class Selection:
    participants: tuple = ()  # labels to keep (with or without "sub-"); empty for all
    sessions: tuple = ()
    labels_dir: str = ""  # a derivatives folder searched for label maps


def read_cohort(source, selection=Selection()):
    path = Path(source)
    try:
        kind = os.stat(path).st_mode
    except OSError as error:
        raise CohortError(f"{source}: {_reason(error, 'no such file or folder')}") from None
    if stat.S_ISDIR(kind):
        cohort = _read_bids(path.absolute(), selection)
    elif stat.S_ISREG(kind):
        cohort = _read_sheet(path, selection)
    else:
        raise CohortError(f"{source}: not a sheet file or a folder")
    cohort.subjects, duplicates = _first_of_each(cohort.subjects)
    cohort.rejected += duplicates
    if not cohort.subjects and not cohort.rejected:
        raise CohortError(f"{source}: no subjects" + (" selected" if _selects(selection) else ""))
    return cohort


def _reason(error, missing):
    return missing if isinstance(error, FileNotFoundError) else error.strerror


def _selects(selection):
    return bool(selection.participants or selection.sessions)


def _selected(selection, subject, session):
    wanted = {_strip(p, "sub-") for p in selection.participants}
    sessions = {_strip(s, "ses-") for s in selection.sessions}
    return (not wanted or subject in wanted) and (not sessions or session in sessions)


def _strip(label, prefix):
    return label[len(prefix):] if label.startswith(prefix) else label


def _id_problem(kind, value):
    if not _ID.fullmatch(value):
        return (f"{kind} '{value}' must be letters, digits, '.', '_' or '-', "
                "not starting with '.' or '-'")
    if len(value) > _LONGEST_ID:
        return f"{kind} '{value[:20]}...' is longer than {_LONGEST_ID} characters"
    return ""


def _first_of_each(subjects):
    seen, kept, duplicates = set(), [], []
    for s in subjects:
        if s.name in seen:
            duplicates.append(Rejected(s.name, f"{s.name} appears more than once"))
        else:
            seen.add(s.name)
            kept.append(s)
    return kept, duplicates


def source_problem(path):
    """Why an input file cannot be read as a scan, or "": a symbolic link is followed to a file
    only, and a loop is refused."""
    try:
        resolved = os.path.realpath(path, strict=True)
        kind = os.stat(resolved).st_mode
    except OSError as error:
        if error.errno == 40:  # ELOOP
            return f"{path}: a loop of symbolic links"
        return f"{path}: {_reason(error, 'no such file')}"
    return "" if stat.S_ISREG(kind) else f"{path}: not a regular file"


# Sheets


def _read_sheet(path, selection):
    try:
        with open(path, encoding="utf-8-sig", newline="") as f:
            text = f.read(64 << 20)  # a sheet of 10,000 rows is a few MB; a device is not read on
    except (OSError, UnicodeDecodeError) as error:
        raise CohortError(f"{path}: cannot be read ({error})") from None
    header = text.partition("\n")[0]
    tabbed = path.suffix.lower() == ".tsv" or ("\t" in header and "," not in header)
    rows = csv.reader(io.StringIO(text), delimiter="\t" if tabbed else ",")
    columns = [c.strip() for c in next(rows, [])]
    for needed in ("subject", "image"):
        if needed not in columns:
            raise CohortError(f"{path}: no '{needed}' column (the sheet needs subject and image)")
    base = path.absolute().parent
    maps = _label_map_index(selection.labels_dir) if selection.labels_dir else {}
    extra = [c for c in columns if c and c not in _SCAN_COLUMNS]
    cohort = Cohort([], participant_columns=extra)
    for line, values in enumerate(rows, start=2):
        cell = {c: v.strip() for c, v in zip(columns, values)}
        if not any(cell.values()):
            continue
        subject = _strip(cell["subject"], "sub-")
        session = _strip(cell.get("session", ""), "ses-")
        if not _selected(selection, subject, session):
            continue
        problem = _row_problem(cell, subject, session)
        if problem:
            name = cell["subject"] or f"line {line}"
            cohort.rejected.append(Rejected(name, f"line {line}: {problem}"))
            continue
        labels = _absolute(base, cell.get("labels", ""))
        names = _absolute(base, cell.get("names", ""))
        note = ""
        if not labels and selection.labels_dir:
            try:
                labels, names, note = _derivative_labels(maps, subject, session)
            except _Ambiguous as error:
                cohort.rejected.append(Rejected(cell["subject"], f"line {line}: {error}"))
                continue
        cohort.subjects.append(
            Subject(subject, session, _absolute(base, cell["image"]), labels, names, note))
        cohort.participants.setdefault(subject, {c: cell.get(c, "") for c in extra})
    return cohort


def _row_problem(cell, subject, session):
    problem = _id_problem("subject", subject)
    if not problem and session:
        problem = _id_problem("session", session)
    if not problem and not cell["image"]:
        problem = "no image"
    if not problem and cell.get("names") and not cell.get("labels"):
        problem = "names but no labels"
    return problem


def _absolute(base, value):
    return os.path.normpath(base / value) if value else ""


# BIDS folders


def _nifti_stem(name):
    for suffix in _NIFTI:
        if name.endswith(suffix):
            return name[: -len(suffix)]
    return None


def _entities(stem):
    """The key-value entities and the suffix of a BIDS file name stem."""
    parts = stem.split("_")
    pairs = dict(p.split("-", 1) for p in parts[:-1] if "-" in p)
    return pairs, parts[-1]


def _folders(parent, pattern):
    """Sub-folders matching a name pattern; linked folders are not followed."""
    try:
        entries = sorted(os.scandir(parent), key=lambda e: e.name)
    except OSError:
        return []
    return [Path(e.path) for e in entries
            if e.is_dir(follow_symlinks=False) and re.fullmatch(pattern, e.name)]


def _files(folder):
    try:
        return sorted(e.name for e in os.scandir(folder) if not e.is_dir(follow_symlinks=False))
    except OSError:
        return []


def _anat_folders(root):
    for subject_folder in _folders(root, r"sub-.+"):
        yield from ((subject_folder, a) for a in _folders(subject_folder, "anat"))
        for session_folder in _folders(subject_folder, r"ses-.+"):
            yield from ((subject_folder, a) for a in _folders(session_folder, "anat"))


def _read_bids(root, selection):
    """One subject per `*_T1w` image of sub-*/anat or sub-*/ses-*/anat, named by its entities."""
    maps = _label_map_index(selection.labels_dir or root / "derivatives")
    cohort = _read_participants(root)
    for _, anat in _anat_folders(root):
        files = _files(anat)
        for image in files:
            stem = _nifti_stem(image)
            if stem is None or not stem.endswith("_T1w"):
                continue
            entities, _ = _entities(stem)
            subject, session = entities.get("sub", ""), entities.get("ses", "")
            if not _selected(selection, subject, session):
                continue
            name = stem[: -len("_T1w")]
            problem = _id_problem("subject", subject)
            if not problem and session:
                problem = _id_problem("session", session)
            if problem:
                cohort.rejected.append(Rejected(name, problem))
                continue
            try:
                labels, names, note = _label_map(anat, files, name)
                if not labels:
                    labels, names, note = _derivative_labels(maps, subject, session)
            except _Ambiguous as error:
                cohort.rejected.append(Rejected(name, str(error)))
                continue
            cohort.subjects.append(
                Subject(subject, session, str(anat / image), labels, names, note))
    cohort.subjects.sort(key=lambda s: s.name)
    return cohort


def _label_map(anat, files, prefix):
    """The `<prefix>[_desc-...]_dseg.nii[.gz]` beside the image and its lookup table."""
    maps = [f for f in files
            if f.startswith(prefix + "_") and (_nifti_stem(f) or "").endswith("_dseg")]
    if len(maps) > 1:
        raise _Ambiguous(f"more than one label map: {', '.join(maps)}")
    if not maps:
        return "", "", ""
    return str(anat / maps[0]), _lookup_for(anat, maps[0]), f"label map {maps[0]}"


def _label_map_index(labels_dir):
    """The label maps of a derivatives folder by (sub, ses), read once for the whole cohort: a
    `*_dseg.nii[.gz]` whose entities are sub, ses and desc only. Linked folders are not entered."""
    index = {}
    for root, folders, files in os.walk(labels_dir):
        folders[:] = sorted(f for f in folders if not os.path.islink(os.path.join(root, f)))
        for f in sorted(files):
            stem = _nifti_stem(f)
            if stem is None:
                continue
            entities, suffix = _entities(stem)
            if suffix == "dseg" and "sub" in entities and set(entities) <= {"sub", "ses", "desc"}:
                scan = (entities["sub"], entities.get("ses", ""))
                index.setdefault(scan, []).append(Path(root) / f)
    return index


def _derivative_labels(index, subject, session):
    """The label map of the subject (and session) in a derivatives folder's index, its lookup
    table and a note of where it came from; ambiguous when there are several."""
    found = index.get((subject, session), [])
    if len(found) > 1:
        raise _Ambiguous("more than one label map: " + ", ".join(str(p) for p in found))
    if not found:
        return "", "", "no label map found"
    return str(found[0]), _lookup_for(found[0].parent, found[0].name), f"label map {found[0]}"


def _lookup_for(folder, map_name):
    """The map's own `*_dseg.tsv`, else the dataset's `desc-<d>_dseg.tsv` or `dseg.tsv` at the top
    of the dataset holding it (the folder above sub-*)."""
    own = folder / (_nifti_stem(map_name) + ".tsv")
    if own.is_file():
        return str(own)
    top = next((p.parent for p in folder.parents if p.name.startswith("sub-")), None)
    desc = _entities(_nifti_stem(map_name))[0].get("desc")
    for name in ([f"desc-{desc}_dseg.tsv"] if desc else []) + ["dseg.tsv"]:
        if top is not None and (top / name).is_file():
            return str(top / name)
    return ""


def _read_participants(root):
    """participants.tsv of the dataset: participant_id, then the columns to join."""
    path = root / "participants.tsv"
    cohort = Cohort([])
    if not path.is_file():
        return cohort
    try:
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(io.StringIO(f.read(64 << 20)), delimiter="\t"))
    except (OSError, UnicodeDecodeError) as error:
        raise CohortError(f"{path}: cannot be read ({error})") from None
    if not rows or rows[0][:1] != ["participant_id"]:
        raise CohortError(f"{path}: the first column must be participant_id")
    cohort.participant_columns = [c.strip() for c in rows[0][1:]]
    for values in rows[1:]:
        if values and values[0].strip():
            cohort.participants[_strip(values[0].strip(), "sub-")] = {
                c: (values[i + 1].strip() if i + 1 < len(values) else "")
                for i, c in enumerate(cohort.participant_columns)}
    return cohort


def write_lookup(bids_table, output):
    """The `<value> <name>` lines of a BIDS lookup table (`index` and `name` columns); blanks in a
    name become underscores, so the name stays one word."""
    with open(bids_table, newline="", encoding="utf-8-sig") as f:
        rows = csv.DictReader(io.StringIO(f.read(16 << 20)), delimiter="\t")
        if not {"index", "name"} <= set(rows.fieldnames or []):
            raise CohortError(f"{bids_table}: no 'index' and 'name' columns")
        lines = [f"{r['index'].strip()} {'_'.join(r['name'].split())}\n" for r in rows]
    with whole_file(output, encoding="utf-8") as f:
        f.writelines(lines)
