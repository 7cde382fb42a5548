#!/usr/bin/env python3
"""Snakemake's cluster status command for Slurm: prints running, success or failed for a job id.

Asks the controller with scontrol, so no accounting database is needed. A job the controller has
already forgotten is asked of sacct where accounting runs; failing that it is taken as a success,
and Snakemake's own check of the job's output files decides."""

import subprocess
import sys

RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED",
           "REQUEUE_FED", "REQUEUE_HOLD", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED"}


def controller_state(job):
    found = subprocess.run(["scontrol", "show", "job", "-o", job], capture_output=True, text=True)
    if found.returncode != 0:
        return "" if "Invalid job id" in found.stderr else "RUNNING"  # a busy controller: ask again
    for field in found.stdout.split():
        if field.startswith("JobState="):
            return field.partition("=")[2]
    return "RUNNING"


def accounting_state(job):
    try:
        found = subprocess.run(["sacct", "-n", "-X", "-P", "-o", "State", "-j", job],
                               capture_output=True, text=True)
    except OSError:
        return ""
    lines = found.stdout.split() if found.returncode == 0 else []
    return lines[0] if lines else ""


def main():
    job = sys.argv[1].split(";")[0]  # --parsable prints "id" or "id;cluster"
    state = controller_state(job) or accounting_state(job) or "COMPLETED"
    state = state.split()[0].rstrip("+")  # sacct writes "CANCELLED by 0"
    if state == "COMPLETED":
        print("success")
    elif state in RUNNING:
        print("running")
    else:
        print("failed")


if __name__ == "__main__":
    main()
