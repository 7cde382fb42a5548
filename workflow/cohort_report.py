"""The cohort's HTML report, to open from disk with no network: a summary page beside the
subjects' folders (each subject's figures, group plots of every label's measures across subjects,
the failures and the versions), and in report/ a page per subject (its picture, an interactive 3-D
view, its landmarks and table rows, its logs) with its landmarks as viewer objects."""

import base64
import csv
import gzip
import hashlib
import html
import json
import os
import shutil
import statistics
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

import cohort_markups
import cohort_plots
from cohort_files import whole_file
from cohort_layout import TABLE, log_file, subject_paths
from cohort_steps import subject_steps

PROGRAMS = ("scene_import", "octant_table", "octant_axes", "scene_export", "scene_view")
PAGES = "report"  # the folder of the subject pages, beside the summary
# The 3-D viewer, bundled from npm when the kit is built; without it the pages say so.
VIEWER = Path(__file__).resolve().parent / "report" / "niivue.js"
# Labels whose plots the summary shows at first: those of the most subjects, the largest by
# median volume among them.
SHOWN_LABELS = 4
# Labels named in the summary row of an atlas subject.
LARGEST_LABELS = 3
WHOLE_OBJECT = "object"  # the label key of a subject without a label map


@dataclass(frozen=True)
class Versions:
    koralin: str  # the version text of the Koralin build
    snakemake: str
    scheduler: str  # "local cores", or the Slurm version the jobs went through


@dataclass(frozen=True)
class LabelRow:
    """A label's whole-object row (sector 0) of a subject's octant table."""
    number: str  # the label's number, or WHOLE_OBJECT
    name: str
    volume: float  # mm^3 where the table has them, else voxels
    centre: tuple  # world mm
    elongation: float
    flatness: float
    mean: float  # of the image's values, where the table has them (octant_table --image)

    @property
    def key(self):
        """What the group plots gather across subjects: the number with the name, as subjects
        of different atlases may give one number to different regions."""
        return self.number if not self.name else f"{self.number} {self.name}"


def _float(text):
    return float(text) if text not in ("", None) else float("nan")


def read_table(subject):
    """(every row of the subject's octant table as a dict, its label rows, the volume's unit)."""
    with open(subject_paths(subject).octant_table, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    unit = "mm³" if rows and "volume_mm3" in rows[0] else "voxels"
    column = "volume_mm3" if unit == "mm³" else "voxels"
    labels = [LabelRow(r["label"] or WHOLE_OBJECT, r["name"], _float(r[column]),
                       (_float(r["x"]), _float(r["y"]), _float(r["z"])), _float(r["elongation"]),
                       _float(r["flatness"]), _float(r.get("mean")))
              for r in rows if r["sector"] == "0"]
    return rows, labels, unit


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
img { max-width: 360px; height: auto; display: block; }
img.whole { max-width: 100%; }
.failed td { background: #fde8e8; }
.outlier { color: #b00; font-weight: bold; }
svg.strip { background: #fafafa; border: 1px solid #ddd; margin: 2px; }
svg.strip .title { font-size: 11px; fill: #333; }
svg.strip .tick { font-size: 9px; fill: #666; }
svg.strip .tick.end { text-anchor: end; }
svg.strip .axis { stroke: #999; }
svg.strip .median { stroke: #6a6; stroke-dasharray: 3 2; }
svg.strip .pt { fill: #4a7ab5; fill-opacity: 0.75; }
svg.strip .pt.out { fill: #d33; stroke: #700; stroke-width: 1.5; }
svg.strip .pt.hl { fill: #ff9800; fill-opacity: 1; stroke: #000; stroke-width: 2; r: 6; }
svg.strip .pt.out.hl { fill: #d33; }
.label-plots { margin: 0.5em 0 1em; }
.label-plots h3 { margin: 0.3em 0; font-size: 1em; }
#labels { columns: 4; max-width: 70em; }
#viewer-box { width: 100%; max-width: 960px; height: 600px; background: #000; }
pre { background: #f4f4f4; padding: 0.5em; max-height: 20em; overflow: auto; }
"""

# Picking a subject outlines its points in every plot (the page's address may name it as
# #highlight=<subject>); the label boxes show and hide the labels' plots.
_PLOT_SCRIPT = """
function koralinHighlight(subject) {
  document.querySelectorAll("circle.pt").forEach(function (c) {
    c.classList.toggle("hl", c.getAttribute("data-subject") === subject);
    if (c.getAttribute("data-subject") === subject) c.parentNode.appendChild(c);
  });
  var choice = document.getElementById("highlight");
  if (choice) choice.value = subject;
}
function koralinShowLabels() {
  var shown = {};
  document.querySelectorAll("#labels input").forEach(function (box) {
    shown[box.value] = box.checked;
  });
  document.querySelectorAll("div.label-plots").forEach(function (plots) {
    plots.hidden = !shown[plots.getAttribute("data-label")];
  });
}
document.addEventListener("DOMContentLoaded", function () {
  var choice = document.getElementById("highlight");
  if (choice) choice.addEventListener("change", function () { koralinHighlight(choice.value); });
  document.querySelectorAll("#labels input").forEach(function (box) {
    box.addEventListener("change", koralinShowLabels);
  });
  koralinShowLabels();
  var asked = /highlight=([^&]*)/.exec(location.hash);
  if (asked) koralinHighlight(decodeURIComponent(asked[1]));
});
"""


def _cell(value, numeric=False, css=""):
    classes = " ".join(c for c in ("n" if numeric else "", css) if c)
    attribute = f' class="{classes}"' if classes else ""
    return f"<td{attribute}>{html.escape(str(value))}</td>"


def _page(title, body, script=""):
    return "\n".join([
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8">',
        f"<title>{html.escape(title)}</title>",
        f"<style>{_STYLE}</style>",
        f"<script>{script}</script>" if script else "",
        "</head><body>",
        *body,
        "</body></html>",
    ]) + "\n"


def _write(path, text):
    """Writes the file whole, and only when its text changes: a run that changes nothing leaves
    the report's files as they were."""
    try:
        if Path(path).read_text(encoding="utf-8") == text:
            return
    except (OSError, UnicodeDecodeError):
        pass
    with whole_file(path, encoding="utf-8") as f:
        f.write(text)


def _newer(made, source):
    """True when the file made exists and is no older than source."""
    try:
        return os.path.getmtime(made) >= os.path.getmtime(source)
    except OSError:
        return False


def _page_name(subject_name):
    return f"{PAGES}/{subject_name}.html"


def _label_title(key):
    return "whole object" if key == WHOLE_OBJECT else key


# The measures plotted for each label: (title, unit or None for the table's volume unit, value).
_MEASURES = (
    ("volume", None, lambda r: r.volume),
    ("centre x", "mm", lambda r: r.centre[0]),
    ("centre y", "mm", lambda r: r.centre[1]),
    ("centre z", "mm", lambda r: r.centre[2]),
    ("elongation", "", lambda r: r.elongation),
    ("mean intensity", "", lambda r: r.mean),  # only where the tables have it
)


def _group_plots(tables, units):
    """The plots section: a highlight choice, a box per label, and per label a strip per
    measure. tables: subject name -> its label rows. Returns (HTML lines, outliers: subject ->
    [(label title, measure)])."""
    by_label = {}
    for subject, rows in tables.items():
        for r in rows:
            by_label.setdefault(r.key, {})[subject] = r
    unit = units.pop() if len(units) == 1 else "voxels or mm³"

    def order(key):
        number = key.partition(" ")[0]
        return (key != WHOLE_OBJECT, int(number) if number.isdigit() else 0, key)

    keys = sorted(by_label, key=order)
    median_volume = {k: statistics.median(r.volume for r in by_label[k].values()) for k in keys}
    shown = set(sorted(keys, key=lambda k: (-len(by_label[k]), -median_volume[k]))[:SHOWN_LABELS])
    outliers = {}
    lines = ["<h2>Group plots</h2>",
             "<p>Each label's measures across the subjects, a point per subject; red points lie "
             f"beyond a robust z of {cohort_plots.OUTLIER_Z:g} (distance from the median over "
             "1.4826 median absolute deviations), the dashed line is the median. Volume in "
             f"{html.escape(unit)}, centre in world mm, elongation as the square root of the "
             "second eigenvalue over the first.</p>",
             '<p><label>Highlight a subject: <select id="highlight"><option value="">none'
             "</option>",
             *(f'<option value="{html.escape(s, quote=True)}">{html.escape(s)}</option>'
               for s in tables),
             "</select></label></p>",
             "<details><summary>Labels shown</summary><div id=\"labels\">",
             *(f'<label><input type="checkbox" value="{html.escape(k, quote=True)}"'
               f'{" checked" if k in shown else ""}> {html.escape(_label_title(k))}'
               "</label><br>" for k in keys),
             "</div></details>"]
    for key in keys:
        rows = by_label[key]
        strips = []
        for measure, measure_unit, value in _MEASURES:
            points = [(s, value(r)) for s, r in rows.items() if value(r) == value(r)]
            if not points:
                continue
            zs = cohort_plots.robust_z([v for _, v in points])
            for (subject, _), z in zip(points, zs):
                if cohort_plots.is_outlier(z):
                    outliers.setdefault(subject, []).append((_label_title(key), measure))
            title = f"{measure} ({unit if measure_unit is None else measure_unit})" \
                if measure_unit != "" else measure
            strips.append(cohort_plots.strip_plot(title, points, zs))
        lines += [f'<div class="label-plots" data-label="{html.escape(key, quote=True)}"'
                  f'{"" if key in shown else " hidden"}>',
                  f"<h3>{html.escape(_label_title(key))} ({len(rows)} subject"
                  f'{"" if len(rows) == 1 else "s"})</h3>',
                  *strips, "</div>"]
    return lines, outliers


def _number(v, digits=2):
    return f"{v:.{digits}f}" if v == v else ""


def _threshold_text(subject):
    """A subject without a label map, and why none was taken (no map found, for instance)."""
    return f"threshold of the image ({subject.note})" if subject.note else "threshold of the image"


def _outliers_by_measure(flagged):
    """measure -> the labels in which the subject is an outlier, from [(label, measure)]."""
    by_measure = {}
    for label, measure in flagged:
        by_measure.setdefault(measure, []).append(label)
    return by_measure


def _outlier_text(flagged):
    """Per measure the labels in which the subject is an outlier, named up to three."""
    by_measure = _outliers_by_measure(flagged)
    return "; ".join(f"{measure}: {', '.join(labels)}" if len(labels) <= 3
                     else f"{measure}: {len(labels)} labels"
                     for measure, labels in by_measure.items())


def _summary_row(subject, rows, unit, outliers):
    picture = html.escape(subject_paths(subject).picture, quote=True)
    page = html.escape(_page_name(subject.name), quote=True)
    total = sum(r.volume for r in rows)
    if subject.labels:
        largest = sorted(rows, key=lambda r: -r.volume)[:LARGEST_LABELS]
        found = len(rows)
        described = "; ".join(f"{_label_title(r.key)} ({r.volume:.0f} {unit})" for r in largest)
    else:
        whole = rows[0]
        found = ""
        described = (f"centre ({', '.join(_number(v) for v in whole.centre)}) mm, elongation "
                     f"{_number(whole.elongation, 3)}, flatness {_number(whole.flatness, 3)}")
    flags = _outlier_text(outliers.get(subject.name, []))
    cells = [
        f'<td><a href="{page}">{html.escape(subject.name)}</a></td>',
        _cell(os.path.basename(subject.image)),
        _cell(os.path.basename(subject.labels) if subject.labels else _threshold_text(subject)),
        _cell(found, True),
        _cell(f"{total:.0f}", True),
        _cell(described),
        _cell(flags, css="outlier" if flags else ""),
        f'<td><a href="{page}"><img src="{picture}" alt="{html.escape(subject.name)}"></a></td>',
    ]
    return "<tr>" + "".join(cells) + "</tr>"


def write_report(done, failed, versions, output):
    """done: the subjects that completed; failed: subject name -> message. Writes the summary
    at output and the subject pages in the folder PAGES beside it."""
    top = os.path.dirname(output) or "."
    tables, units = {}, set()
    for subject in done:
        rows, labels, unit = read_table(subject)
        tables[subject.name] = (rows, labels, unit)
        units.add(unit)
    plots, outliers = _group_plots({n: t[1] for n, t in tables.items()}, set(units))
    head = ("subject", "image", "label map", "labels found", "total volume", "largest labels, or "
            "the object's shape", "outliers (measure: labels)", "picture")
    body = [
        "<h1>Koralin cohort report</h1>",
        f"<p>{len(done)} subjects done, {len(failed)} failed. "
        f'The rows of every subject are in <a href="{TABLE}">{TABLE}</a>. '
        f"Made {html.escape(time.strftime('%Y-%m-%d %H:%M %Z'))}.</p>",
        "<h2>Subjects</h2>",
        "<p>Per subject: the labels its table found, their total volume and the largest of them "
        "(for a subject without a label map, the non-zero voxels of its image as one object: its "
        "centre in world mm, elongation and flatness as the square roots of the second and third "
        "eigenvalue over the first), the measures in which it is an outlier (and of which labels; "
        "its page lists them all), and its picture. "
        "The subject's name opens its page.</p>",
        "<table><tr>" + "".join(f"<th>{h}</th>" for h in head) + "</tr>",
        *(_summary_row(s, tables[s.name][1], tables[s.name][2], outliers) for s in done),
        "</table>",
        *plots,
    ]
    if failed:
        body += [
            "<h2>Failed subjects</h2>",
            "<table><tr><th>subject</th><th>message</th></tr>",
            *(f'<tr class="failed">{_cell(name)}{_cell(why)}</tr>'
              for name, why in sorted(failed.items())),
            "</table>",
        ]
    body += [
        "<h2>Versions</h2>",
        "<table><tr><th>part</th><th>version</th><th>file</th><th>SHA-256 (first 16)</th></tr>",
        f"<tr>{_cell('Koralin')}{_cell(versions.koralin)}<td></td><td></td></tr>",
        *("<tr>" + "".join(map(_cell, p)) + "</tr>" for p in program_versions()),
        f"<tr>{_cell('Snakemake')}{_cell(versions.snakemake)}<td></td><td></td></tr>",
        f"<tr>{_cell('jobs ran on')}{_cell(versions.scheduler)}<td></td><td></td></tr>",
        "</table>",
    ]
    pages = os.path.join(top, PAGES)
    os.makedirs(pages, exist_ok=True)
    if VIEWER.exists() and not _newer(os.path.join(pages, VIEWER.name), VIEWER):
        with open(VIEWER, "rb") as source, whole_file(os.path.join(pages, VIEWER.name), "wb") as f:
            shutil.copyfileobj(source, f)
    for subject in done:
        write_subject_page(subject, tables[subject.name][0], outliers.get(subject.name, []), pages)
    _write(output, _page("Koralin cohort report", body, _PLOT_SCRIPT))


def _embedded_volume(path):
    """The NIfTI file's bytes for the page, gzip-compressed (niivue reads either), in base64."""
    data = Path(path).read_bytes()
    if data[:2] != b"\x1f\x8b":
        data = gzip.compress(data, mtime=0)
    return base64.b64encode(data).decode("ascii")


def _colour_map(path):
    """niivue's label colour map from the colour lookup scene_view wrote for the picture, so both
    show a label alike."""
    lookup = {"I": [0], "R": [0], "G": [0], "B": [0], "A": [0], "labels": [""]}
    with open(path, encoding="utf-8") as f:
        for line in f:
            value, name, red, green, blue = line.split()[:5]
            for field, v in zip("IRGBA", (value, red, green, blue, 255)):
                lookup[field].append(int(v))
            lookup["labels"].append(name)
    return lookup


# Builds the 3-D view from the data script beside the page: the scan in grey, the label map in
# the picture's colours, the sector centres and axes as a connectome in world mm.
_VIEW_SCRIPT = """
async function koralinView(data) {
  var status = document.getElementById("viewer-status");
  try {
    // Always a 3-D rendering beside the three slices (1: niivue's SHOW_RENDER.ALWAYS).
    var nv = new niivue.Niivue({ backColor: [0, 0, 0, 1], show3Dcrosshair: true,
      multiplanarShowRender: 1 });
    await nv.attachToCanvas(document.getElementById("viewer"));
    var scan = await niivue.NVImage.loadFromBase64({ base64: data.scan, name: data.scanName });
    nv.addVolume(scan);
    if (data.labels) {
      var labels = await niivue.NVImage.loadFromBase64({ base64: data.labels,
        name: data.labelsName, opacity: 0.6 });
      labels.setColormapLabel(data.colours);
      nv.addVolume(labels);
    }
    nv.loadConnectome(data.connectome);
    nv.setSliceType(nv.sliceTypeMultiplanar);
    status.textContent = "drag to turn, scroll to zoom; the sector centres are spheres and the " +
      "principal axes lines";
    document.body.setAttribute("data-viewer", "drawn");
  } catch (e) {
    status.textContent = "the 3-D view cannot be drawn: " + e;
    throw e;
  }
}
"""


def _write_view_data(subject, paths, connectome, path):
    """The 3-D view's data script: the scan and label map as stored, the label colours of the
    picture, the landmarks' connectome."""
    view = {"scanName": os.path.basename(subject.image) + ("" if subject.image.endswith(".gz")
                                                          else ".gz"),
            "scan": _embedded_volume(subject.image), "connectome": connectome}
    if subject.labels:
        view.update(labelsName=os.path.basename(subject.labels) + (
            "" if subject.labels.endswith(".gz") else ".gz"),
            labels=_embedded_volume(subject.labels),
            colours=_colour_map(paths.colours))
    _write(path, f"koralinView({json.dumps(view)});\n")


def write_subject_page(subject, rows, outliers, pages):
    """The subject's page and beside it its 3-D view's data and its landmarks as markups files."""
    name = subject.name
    paths = subject_paths(subject)
    up = "../"
    sectors = cohort_markups.read_sectors(paths.axes_report)
    markups_file, connectome_file = f"{name}.mrk.json", f"{name}.connectome.json"
    connectome = cohort_markups.connectome(sectors, name)
    _write(os.path.join(pages, markups_file),
           cohort_markups.json_text(cohort_markups.markups(sectors, name)))
    _write(os.path.join(pages, connectome_file), cohort_markups.json_text(connectome))
    data_file = f"{name}.view.js"
    # The scan and the label map are read and encoded again only after the subject ran again.
    if not _newer(os.path.join(pages, data_file), paths.result):
        _write_view_data(subject, paths, connectome, os.path.join(pages, data_file))

    picture = html.escape(up + paths.picture, quote=True)
    body = [f'<p><a href="{up}report.html">cohort report</a></p>',
            f"<h1>{html.escape(name)}</h1>",
            f"<p>Image {html.escape(subject.image)}; "
            + (f"label map {html.escape(subject.labels)}" if subject.labels
               else "no label map: the non-zero voxels of the image as one object") + ".</p>"]
    if outliers:
        body.append(f'<p class="outlier">An outlier in {html.escape(_outlier_text(outliers))}.</p>')
        body += [f"<details><summary>The labels in which it is an outlier in {html.escape(m)}"
                 f"</summary><p>{html.escape('; '.join(labels))}</p></details>"
                 for m, labels in _outliers_by_measure(outliers).items()]
    body += ["<h2>Picture</h2>",
             f'<a href="{picture}"><img class="whole" src="{picture}" alt="{html.escape(name)}">'
             "</a>",
             "<h2>3-D view</h2>"]
    if VIEWER.exists():
        body += ['<p id="viewer-status">loading the 3-D view</p>',
                 '<div id="viewer-box"><canvas id="viewer"></canvas></div>',
                 f'<script src="{VIEWER.name}"></script>', f"<script>{_VIEW_SCRIPT}</script>",
                 f'<script src="{html.escape(data_file, quote=True)}"></script>']
    else:
        body.append("<p>This kit was built without the 3-D viewer (npm's @niivue/niivue).</p>")
    body += ["<h2>Landmarks</h2>",
             "<p>The centres of the sectors and the principal axes of the whole object and of its "
             f"level-1 sectors from its octant_axes report, as a 3D Slicer markups file "
             f'(<a href="{html.escape(markups_file, quote=True)}">{html.escape(markups_file)}</a>: '
             "a point list and a line per axis, RAS mm) and as a niivue connectome "
             f'(<a href="{html.escape(connectome_file, quote=True)}">'
             f"{html.escape(connectome_file)}</a>).</p>",
             "<table><tr><th>level</th><th>sector</th><th>centre (mm)</th>"
             "<th>eigenvalues (mm²)</th><th>first axis</th></tr>",
             *("<tr>" + _cell(s.level, True) + _cell(s.index, True)
               + _cell(", ".join(f"{v:.2f}" for v in s.centre), True)
               + _cell(", ".join(f"{v:.1f}" for v in s.eigenvalues), True)
               + _cell(", ".join(f"{v:.3f}" for v in s.axes[0]), True) + "</tr>"
               for s in sectors),
             "</table>",
             "<h2>Table rows</h2>",
             f"<p>The whole of each label (sector 0); the sectors of levels 1 and deeper are below "
             f'and in <a href="{html.escape(up + paths.morph_table, quote=True)}">'
             "its octant table</a>.</p>"]
    body += _rows_table([r for r in rows if r["sector"] == "0"])
    deeper = [r for r in rows if r["level"] == "1"]
    if deeper:
        body += ["<details><summary>Level-1 sectors</summary>", *_rows_table(deeper),
                 "</details>"]
    body.append("<h2>Logs</h2>")
    for step in ["inputs", *(s.name for s in subject_steps(subject))]:
        try:
            text = Path(log_file(subject, step)).read_text(encoding="utf-8", errors="replace")
        except FileNotFoundError:
            continue
        body.append(f"<h3>{html.escape(step)}</h3>"
                    f"<pre>{html.escape(text.strip()) or '(nothing written)'}</pre>")
    _write(os.path.join(pages, f"{name}.html"), _page(f"{name}: Koralin cohort report", body))


_ROW_COLUMNS = ("label", "name", "level", "sector", "voxels", "volume_mm3", "x", "y", "z", "scale",
                "elongation", "flatness", "mean", "sd", "median")


def _rows_table(rows):
    if not rows:
        return []
    columns = [c for c in _ROW_COLUMNS if any(r.get(c) for r in rows)]
    numeric = set(columns) - {"name", "sector"}
    return ["<table><tr>" + "".join(f"<th>{c}</th>" for c in columns) + "</tr>",
            *("<tr>" + "".join(_cell(r[c], c in numeric) for c in columns) + "</tr>"
              for r in rows),
            "</table>"]
