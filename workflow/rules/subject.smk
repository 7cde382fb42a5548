import json
import shlex
import sys

with open(config["subjects"], encoding="utf-8") as _subjects:
    FOLDERS = list(json.load(_subjects))

# A shell command, formatted by the engine: its paths quoted, and their braces doubled so that they
# stay text.
RUNNER = " ".join(
    shlex.quote(p).replace("{", "{{").replace("}", "}}")
    for p in (sys.executable, f"{workflow.basedir}/scripts/run_subject.py", config["config_file"])
)


rule all:
    input:
        [f"{folder}/koralin/result.json" for folder in FOLDERS],


# Every subject of a Slurm batch (--group-components subjects=N) shares one submission.
rule subject:
    output:
        "{folder}/koralin/result.json",
    wildcard_constraints:
        folder=r"sub-[A-Za-z0-9._-]+(/ses-[A-Za-z0-9._-]+)?",
    group:
        "subjects"
    threads: 1
    resources:
        mem_mb=config["resources"]["mem_mb"],
        runtime=config["resources"]["runtime"],
    shell:
        RUNNER + " {wildcards.folder:q}"
