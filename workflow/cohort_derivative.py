"""The files that make the output folder a BIDS derivative: its dataset_description.json, each
subject's table as TSV with a JSON sidecar of its columns, and the underlay's value range."""

import csv
import json
import os

from cohort_files import whole_file

# Percentiles of the image values that map onto the underlay's 16 bits: a few hot or negative
# voxels do not darken the picture.
ROBUST_PERCENTILES = (0.5, 99.5)

_MM = "mm"
_MM2 = "mm^2"
# The columns of octant_table, each with what it holds and its unit; a column the table gains
# later is described by its name until it is added here.
_COLUMNS = {
    "label": ("the label value; empty for the object as a whole", None),
    "name": ("the label's name from the lookup table", None),
    "level": ("the sector's level, 0 for the whole object", None),
    "sector": ("the sector's path: 0, then a child index 0-7 per level", None),
    "parent": ("the parent sector's path", None),
    "voxels": ("voxels of the sector", "voxels"),
    "mass": ("sum of the voxels' weights", None),
    "x": ("centre, world x (toward the right)", _MM),
    "y": ("centre, world y (toward anterior)", _MM),
    "z": ("centre, world z (toward superior)", _MM),
    "scale": ("root mean square distance from the centre", _MM),
    "l1": ("largest eigenvalue of the covariance", _MM2),
    "l2": ("middle eigenvalue of the covariance", _MM2),
    "l3": ("smallest eigenvalue of the covariance", _MM2),
    "length1": ("4 sqrt(l1)", _MM),
    "length2": ("4 sqrt(l2)", _MM),
    "length3": ("4 sqrt(l3)", _MM),
    "elongation": ("sqrt(l2 / l1)", None),
    "flatness": ("sqrt(l3 / l1)", None),
    "orient_margin": ("the smallest dot product's magnitude that decided the signs of the axes; "
                      "near 0 the numbering of the sector's children is fragile", None),
    "axes_degenerate": ("1 where two eigenvalues are equal and the axes in their plane are a "
                        "valid pair but no property of the object, else 0", None),
    "volume_mm3": ("voxels times the voxel's volume", "mm^3"),
    "mean": ("mean of a second image's values over the sector's voxels", None),
    "sd": ("population standard deviation of the second image's values", None),
    "min": ("smallest of the second image's values", None),
    "max": ("largest of the second image's values", None),
    "median": ("median of the second image's values", None),
}
for _c in "xyz":
    _COLUMNS[f"{_c}min"] = (f"smallest world {_c} of the sector's voxel centres", _MM)
    _COLUMNS[f"{_c}max"] = (f"largest world {_c} of the sector's voxel centres", _MM)
    _COLUMNS[f"w{_c}"] = (f"centre weighted by the second image's values, world {_c}", _MM)
for _axis in "123":
    for _c in "xyz":
        _COLUMNS[f"a{_axis}{_c}"] = (f"principal axis {_axis} (of l{_axis}), world {_c} component",
                                     None)


def column_description(column):
    text, unit = _COLUMNS.get(column, (f"octant_table column {column}", None))
    return {"Description": text, **({"Units": unit} if unit else {})}


def write_morph(table_csv, table_tsv, sidecar):
    """The octant table as BIDS tabular data: tab separated, "n/a" for an empty cell."""
    with open(table_csv, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    if not rows:
        raise ValueError(f"{table_csv}: empty table")
    with whole_file(table_tsv, encoding="utf-8") as f:
        f.writelines("\t".join(c if c else "n/a" for c in row) + "\n" for row in rows)
    with whole_file(sidecar, encoding="utf-8") as f:
        json.dump({c: column_description(c) for c in rows[0]}, f, indent=2)


def robust_range(image):
    """The low and high percentile of the finite values of a NIfTI image, high above low."""
    import nibabel  # only the job that draws needs these
    import numpy as np

    values = np.asanyarray(nibabel.load(image).dataobj)
    values = values[np.isfinite(values)]
    if values.size == 0:
        return 0.0, 1.0
    low, high = (float(v) for v in np.percentile(values, ROBUST_PERCENTILES))
    return low, high if high > low else low + 1.0


def write_description(output_dir, name, version, sources):
    description = {
        "Name": name,
        "BIDSVersion": "1.8.0",
        "DatasetType": "derivative",
        "GeneratedBy": [{"Name": "Koralin", "Version": version,
                         "Description": "octant tables, landmarks and pictures of each scan"}],
        "SourceDatasets": [{"URL": source} for source in sources],
    }
    with whole_file(os.path.join(output_dir, "dataset_description.json"), encoding="utf-8") as f:
        json.dump(description, f, indent=2)
