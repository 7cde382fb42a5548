"""Where a subject's results live in the output folder, a BIDS derivative dataset:

    dataset_description.json  cohort.csv  report.html
    sub-<s>/[ses-<t>/]anat/sub-<s>[_ses-<t>]_desc-octant_morph.tsv (and .json, its columns)
    sub-<s>/[ses-<t>/]anat/sub-<s>[_ses-<t>]_desc-landmarks_mask.nii.gz
    sub-<s>/figures/sub-<s>[_ses-<t>]_desc-octant_T1w.png
    sub-<s>/[ses-<t>/]koralin/   the programs' own files, each step's log, the subject's result

All paths are relative to the output folder."""

import os
from dataclasses import dataclass

TABLE = "cohort.csv"
REPORT = "report.html"
DESCRIPTION = "dataset_description.json"
WORK = ".koralin"  # the run's own files: configuration, subject list, lock, Slurm logs


@dataclass(frozen=True)
class SubjectPaths:
    folder: str  # sub-<s> or sub-<s>/ses-<t>
    result: str  # the record of the subject's run, written last
    logs: str  # a folder: <step>.log for each step
    labels_scene: str
    names: str
    mask: str
    octant_table: str  # octant_table's CSV
    axes_report: str  # octant_axes -v
    landmarks_scene: str
    underlay: str
    morph_table: str  # the derivative's table and its sidecar
    morph_sidecar: str
    landmarks: str
    picture: str
    colours: str  # the colours of the picture's labels, for the report's 3-D view


def subject_folder(subject):
    return f"sub-{subject.subject}" + (f"/ses-{subject.session}" if subject.session else "")


def subject_paths(subject):
    folder = subject_folder(subject)
    work = f"{folder}/koralin"
    anat = f"{folder}/anat/{subject.name}"
    return SubjectPaths(
        folder=folder,
        result=f"{work}/result.json",
        logs=f"{work}/logs",
        labels_scene=f"{work}/labels.IM0",
        names=f"{work}/names.txt",
        mask=f"{work}/mask.BIM",
        octant_table=f"{work}/octant_table.csv",
        axes_report=f"{work}/axes.txt",
        landmarks_scene=f"{work}/landmarks.BIM",
        underlay=f"{work}/underlay.IM0",
        morph_table=f"{anat}_desc-octant_morph.tsv",
        morph_sidecar=f"{anat}_desc-octant_morph.json",
        landmarks=f"{anat}_desc-landmarks_mask.nii.gz",
        picture=f"sub-{subject.subject}/figures/{subject.name}_desc-octant_T1w.png",
        colours=f"{work}/colours.txt",
    )


def log_file(subject, step_name):
    return os.path.join(subject_paths(subject).logs, f"{step_name}.log")
