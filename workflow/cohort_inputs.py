"""The subjects of a cohort, read from a sheet (CSV or TSV) or from a BIDS-style folder."""

import csv
import os
import re
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Subject:
    name: str
    image: str  # absolute paths; labels and names may be empty
    labels: str = ""
    names: str = ""


class CohortError(Exception):
    """A cohort that cannot be run; the text is the whole message for the user."""


# Subject names become folder names and Snakemake wildcards: no separators, no hidden folders.
_SUBJECT_NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
_NIFTI = (".nii", ".nii.gz")


def read_cohort(source):
    """Subjects of a sheet file or of a BIDS folder, in the sheet's order or by name."""
    path = Path(source)
    if path.is_dir():
        subjects = _read_bids(path)
    elif path.is_file():
        subjects = _read_sheet(path)
    else:
        raise CohortError(f"{source}: no such file or folder")
    if not subjects:
        raise CohortError(f"{source}: no subjects")
    _check_names(source, subjects)
    return subjects


def _read_sheet(path):
    try:
        text = path.read_text(encoding="utf-8-sig")
    except (OSError, UnicodeDecodeError) as error:
        raise CohortError(f"{path}: cannot be read ({error})") from None
    header = text.partition("\n")[0]
    tabbed = path.suffix.lower() == ".tsv" or ("\t" in header and "," not in header)
    rows = csv.DictReader(text.splitlines(), delimiter="\t" if tabbed else ",")
    columns = [c.strip() for c in rows.fieldnames or []]
    for needed in ("subject", "image"):
        if needed not in columns:
            raise CohortError(f"{path}: no '{needed}' column (the sheet needs subject and image)")
    rows.fieldnames = columns
    base = path.absolute().parent
    subjects = []
    for line, row in enumerate(rows, start=2):
        cell = {k: (v or "").strip() for k, v in row.items() if k is not None}
        if not any(cell.values()):
            continue
        if not cell["image"]:
            raise CohortError(f"{path}:{line}: subject '{cell['subject']}' has no image")
        if cell.get("names") and not cell.get("labels"):
            raise CohortError(f"{path}:{line}: subject '{cell['subject']}' has names but no labels")
        subjects.append(
            Subject(
                cell["subject"],
                _absolute(base, cell["image"]),
                _absolute(base, cell.get("labels", "")),
                _absolute(base, cell.get("names", "")),
            )
        )
    return subjects


def _absolute(base, value):
    return os.path.normpath(base / value) if value else ""


def _strip_nifti(name):
    for suffix in sorted(_NIFTI, key=len, reverse=True):
        if name.endswith(suffix):
            return name[: -len(suffix)]
    return None


def _read_bids(root):
    """One subject per `*_T1w` image of sub-*/anat or sub-*/ses-*/anat, named by its entities."""
    root = root.absolute()
    subjects = []
    anat_folders = sorted(root.glob("sub-*/anat")) + sorted(root.glob("sub-*/ses-*/anat"))
    for anat in anat_folders:
        files = sorted(p.name for p in anat.iterdir() if p.is_file())
        for image in files:
            stem = _strip_nifti(image)
            if stem is None or not stem.endswith("_T1w"):
                continue
            entities = stem[: -len("_T1w")]
            maps = [f for f in files if f.startswith(entities + "_") and _is_dseg(f)]
            if len(maps) > 1:
                raise CohortError(f"{anat}: more than one label map for {image}: {', '.join(maps)}")
            labels = str(anat / maps[0]) if maps else ""
            lookup = anat / (_strip_nifti(maps[0]) + ".tsv") if maps else None
            names = str(lookup) if lookup and lookup.is_file() else ""
            subjects.append(Subject(entities, str(anat / image), labels, names))
    return sorted(subjects, key=lambda s: s.name)


def _is_dseg(name):
    stem = _strip_nifti(name)
    return stem is not None and stem.endswith("_dseg")


def write_lookup(bids_table, output):
    """The `<value> <name>` lines of a BIDS lookup table (`index` and `name` columns); blanks in a
    name become underscores, so the name stays one word."""
    with open(bids_table, newline="", encoding="utf-8-sig") as f:
        rows = csv.DictReader(f, delimiter="\t")
        if not {"index", "name"} <= set(rows.fieldnames or []):
            raise CohortError(f"{bids_table}: no 'index' and 'name' columns")
        lines = [f"{r['index'].strip()} {'_'.join(r['name'].split())}\n" for r in rows]
    part = output + ".part"
    with open(part, "w", encoding="utf-8") as f:
        f.writelines(lines)
    os.replace(part, output)


def _check_names(source, subjects):
    seen = set()
    for s in subjects:
        if not _SUBJECT_NAME.fullmatch(s.name):
            raise CohortError(
                f"{source}: subject name '{s.name}' must be letters, digits, '.', '_' or '-'"
            )
        if s.name in seen:
            raise CohortError(f"{source}: subject '{s.name}' appears twice")
        seen.add(s.name)
