"""The cohort table: every subject's octant table under one header, led by the subject, its
session and the participant's data (participants.tsv, or a sheet's other columns)."""

import csv

from cohort_files import whole_file


def write_cohort_table(tables, participant_columns, participants, output):
    """tables: (Subject, its octant_table CSV) in the order of the rows; participants: subject
    label -> {column: value}."""
    header = None
    rows = []
    for subject, path in tables:
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            this_header = next(reader, None)
            if this_header is None:
                raise ValueError(f"{path}: empty table")
            if header is None:
                header = this_header
            elif this_header != header:
                raise ValueError(f"{path}: columns differ from the other subjects' tables")
            known = participants.get(subject.subject, {})
            data = [known.get(c, "") for c in participant_columns]
            lead = [subject.subject, subject.session, *data]
            rows += [lead + row for row in reader]
    with whole_file(output, newline="", encoding="utf-8") as f:
        writer = csv.writer(f, lineterminator="\n")
        # Without any subject there are no columns to copy: the table is the leading columns.
        writer.writerow(["subject", "session", *participant_columns, *(header or [])])
        writer.writerows(rows)
