#!/usr/bin/env python3
"""One subject's job: run_subject.py CONFIG_FILE FOLDER, in the output folder.

The subject's record (sources, request) is read from the subject list the wrapper wrote,
so no name or path of the cohort passes through a command line. Exits 1 on a failed subject only
when the run stops at the first failure; otherwise the failure is in the subject's record, and the
other subjects of a batch go on."""

import json
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from cohort_inputs import Subject  # noqa: E402
from cohort_steps import Options, run_subject  # noqa: E402


def main():
    # Stopped with its run, the job still removes what it was writing.
    signal.signal(signal.SIGTERM, lambda number, _frame: sys.exit(128 + number))
    config_file, folder = sys.argv[1], sys.argv[2]
    with open(config_file, encoding="utf-8") as f:
        config = json.load(f)
    with open(config["subjects"], encoding="utf-8") as f:
        entry = json.load(f)[folder]
    options = Options(config["levels"], tuple(config["table_options"]))
    failure = run_subject(Subject(**entry["subject"]), entry["request"], options)
    if failure:
        print(f"koralin_cohort: {folder}: {failure}", file=sys.stderr)
    return 1 if failure and not config["keep_going"] else 0


if __name__ == "__main__":
    sys.exit(main())
