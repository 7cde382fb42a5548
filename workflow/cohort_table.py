"""The cohort table: every subject's octant table under one header, with a first column subject."""

import csv
import os


def write_cohort_table(tables, output):
    """tables maps subject names to their octant_table CSV files, in the order of the rows."""
    header = None
    rows = []
    for subject, path in tables.items():
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            this_header = next(reader, None)
            if this_header is None:
                raise ValueError(f"{path}: empty table")
            if header is None:
                header = this_header
            elif this_header != header:
                raise ValueError(f"{path}: columns differ from the other subjects' tables")
            rows += [[subject] + row for row in reader]
    part = output + ".part"
    with open(part, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, lineterminator="\n")
        # Without any subject there are no columns to copy: the table is the subject column only.
        writer.writerow(["subject"] + (header or []))
        writer.writerows(rows)
    os.replace(part, output)
