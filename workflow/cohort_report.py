"""The cohort's HTML report: one self-standing page (no outside scripts, styles or fonts) beside
the subjects' folders, whose pictures it shows by relative links."""

import csv
import hashlib
import html
import math
import os
import re
import shutil
import subprocess
import time
from dataclasses import dataclass

from cohort_layout import TABLE, subject_paths

PROGRAMS = ("scene_import", "octant_table", "octant_axes", "scene_export", "scene_view")


@dataclass(frozen=True)
class Versions:
    koralin: str  # the version text of the Koralin build
    snakemake: str
    scheduler: str  # "local cores", or the Slurm version the jobs went through


@dataclass(frozen=True)
class Figures:
    labels: int  # distinct labels of the table; 0 when the object is a threshold of the image
    voxels: int
    centre: tuple  # of the whole object, world mm
    scale: float
    elongation: float
    flatness: float


def subject_figures(subject):
    """The main figures of a subject, from its octant table and its octant_axes report."""
    paths = subject_paths(subject)
    labels, voxels = set(), 0
    with open(paths.octant_table, newline="", encoding="utf-8") as f:
        for row in csv.DictReader(f):
            if row["sector"] == "0":
                labels.add(row["label"])
                voxels += int(row["voxels"])
    with open(paths.axes_report, encoding="utf-8") as f:
        report = f.read()
    centre = _numbers(report, "Center")
    eigen = _numbers(report, "Eigenvalues")
    shape = [math.sqrt(e / eigen[0]) if eigen[0] > 0 else math.nan for e in eigen[1:]]
    return Figures(
        len(labels - {""}), voxels, tuple(centre), _numbers(report, "Scale Measure")[0], *shape
    )


def _numbers(report, item):
    """The numbers of the first line of an item (the whole object comes first)."""
    match = re.search(rf"^{item}\s*-> *[({{]?([^)}}\n]*)", report, re.MULTILINE)
    if match is None:
        raise ValueError(f"no {item} line in the octant_axes report")
    return [float(v) for v in match.group(1).split(",")]


def program_versions():
    """(program, its --version answer, its path, the SHA-256 of the file) of each program the
    steps ran, as found on PATH."""
    found = []
    for program in PROGRAMS:
        path = shutil.which(program)
        if path is None:
            found.append((program, "", "not found", ""))
            continue
        answer = subprocess.run([path, "--version"], capture_output=True, text=True, timeout=30)
        first = answer.stdout.partition("\n")[0].strip()
        version = first if answer.returncode == 0 and "(Koralin)" in first else ""
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        found.append((program, version, path, digest[:16]))
    return found


_STYLE = """
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eee; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
img { max-width: 480px; height: auto; display: block; }
.failed td { background: #fde8e8; }
"""


def _cell(value, numeric=False):
    css = ' class="n"' if numeric else ""
    return f"<td{css}>{html.escape(str(value))}</td>"


def _threshold_text(subject):
    """A subject without a label map, and why none was taken (no map found, for instance)."""
    return f"threshold of the image ({subject.note})" if subject.note else "threshold of the image"


def _subject_row(subject):
    f = subject_figures(subject)
    picture = html.escape(subject_paths(subject).picture, quote=True)
    centre = ", ".join(f"{v:.2f}" for v in f.centre)
    cells = [
        _cell(subject.name),
        _cell(os.path.basename(subject.image)),
        _cell(os.path.basename(subject.labels) if subject.labels else _threshold_text(subject)),
        _cell(f.labels if subject.labels else "", True),
        _cell(f.voxels, True),
        _cell(f"({centre})", True),
        _cell(f"{f.scale:.2f}", True),
        _cell(f"{f.elongation:.3f}", True),
        _cell(f"{f.flatness:.3f}", True),
        f'<td><a href="{picture}"><img src="{picture}" alt="{html.escape(subject.name)}"></a></td>',
    ]
    return "<tr>" + "".join(cells) + "</tr>"


def write_report(done, failed, versions, output):
    """done: the subjects that completed; failed: subject name -> message."""
    head = (
        "subject", "image", "label map", "labels", "voxels", "centre (mm)", "scale (mm)",
        "elongation", "flatness", "picture",
    )
    lines = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        "<title>Koralin cohort report</title>",
        f"<style>{_STYLE}</style></head><body>",
        "<h1>Koralin cohort report</h1>",
        f"<p>{len(done)} subjects done, {len(failed)} failed. "
        f'The rows of every subject are in <a href="{TABLE}">{TABLE}</a>. '
        f"Made {html.escape(time.strftime('%Y-%m-%d %H:%M %Z'))}.</p>",
        "<h2>Subjects</h2>",
        "<p>Figures of the whole object (every labelled voxel, or the non-zero voxels of the image): "
        "centre in world millimetres, scale as the root mean square distance from the centre, "
        "elongation and flatness as the square roots of the second and third eigenvalue over "
        "the first.</p>",
        "<table><tr>" + "".join(f"<th>{h}</th>" for h in head) + "</tr>",
        *(_subject_row(s) for s in done),
        "</table>",
    ]
    if failed:
        lines += [
            "<h2>Failed subjects</h2>",
            "<table><tr><th>subject</th><th>message</th></tr>",
            *(
                f'<tr class="failed">{_cell(name)}{_cell(why)}</tr>'
                for name, why in sorted(failed.items())
            ),
            "</table>",
        ]
    lines += [
        "<h2>Versions</h2>",
        "<table><tr><th>part</th><th>version</th><th>file</th><th>SHA-256 (first 16)</th></tr>",
        f"<tr>{_cell('Koralin')}{_cell(versions.koralin)}<td></td><td></td></tr>",
        *("<tr>" + "".join(map(_cell, p)) + "</tr>" for p in program_versions()),
        f"<tr>{_cell('Snakemake')}{_cell(versions.snakemake)}<td></td><td></td></tr>",
        f"<tr>{_cell('jobs ran on')}{_cell(versions.scheduler)}<td></td><td></td></tr>",
        "</table>",
        "</body></html>",
    ]
    part = output + ".part"
    with open(part, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(part, output)
