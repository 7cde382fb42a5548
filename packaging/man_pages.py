#!/usr/bin/env python3
"""Makes the manual pages from the README's program sections, so the two never drift apart.

Every `### name` or `#### name` heading under "## Programs" whose first block is an indented
synopsis is a program: its page in section 1 has that synopsis and the rest of the section as its
description. The section "## The image library" becomes the library's page in section 3. Each page
is written as Markdown and turned into roff by pandoc.

    man_pages.py README.md CHANGELOG OUTDIR   writes OUTDIR/<name>.<section> and a gzipped copy to
                                             install, and names each page on stdout
"""
import email.utils
import gzip
import pathlib
import re
import subprocess
import sys

LIBRARY_HEADING = "## The image library"
LIBRARY_PAGE = "imagelib"


def sections(lines):
    """(level, title, body lines) for every heading of the README, in order."""
    found = []
    for line in lines:
        heading = re.match(r"^(#{2,4}) (.+)$", line)
        if heading:
            found.append((len(heading.group(1)), heading.group(2).strip(), []))
        elif found:
            found[-1][2].append(line)
    return found


def split_synopsis(body):
    """The leading indented block of a section, dedented, and the lines after it."""
    start = 0
    while start < len(body) and not body[start].strip():
        start += 1
    end = start
    while end < len(body) and body[end].startswith("    "):
        end += 1
    return [line[4:] for line in body[start:end]], body[end:]


def summary_of(name, readme_lines, description):
    """The program's line in the README's table, else the first sentence of its section."""
    for line in readme_lines:
        row = re.match(r"^\| `" + re.escape(name) + r"` \| (.+) \|$", line)
        if row:
            return row.group(1)
    text = " ".join(line.strip() for line in description if line.strip())
    first = re.split(r"(?<=[.:])\s", text, maxsplit=1)[0]
    return re.sub(r"[`*]", "", first).rstrip(".:")


def release_of(changelog):
    """The version and the ISO date of the newest entry of the Debian changelog."""
    lines = changelog.read_text(encoding="utf-8").splitlines()
    version = re.match(r"^\S+ \(([^)]+)\)", lines[0]).group(1)
    signed = next(line for line in lines if line.startswith(" -- "))
    when = email.utils.parsedate_to_datetime(signed.split("  ", 1)[1])
    return version, when.date().isoformat()


def page_markdown(name, section, release, summary, synopsis, description):
    version, date = release
    title = f"% {name.upper()}({section}) Koralin {version} | Koralin manual\n% \n% {date}"
    out = [title, "", "# NAME", "", f"{name} - {summary}", "", "# SYNOPSIS", ""]
    for line in synopsis:
        out.append("    " + line)
    out += ["", "# DESCRIPTION", ""]
    out += [re.sub(r"^#{3,5} ", "## ", line) for line in description]
    out += ["", "# ENVIRONMENT", "",
            "`KORALIN_ENV` names the folder that holds the data dictionaries (`FILES/`); when it "
            "is unset, the program uses those of its own installation (`../share/koralin` from "
            "its folder).", "",
            "# SEE ALSO", "", "The README of Koralin, and the pages of the other Koralin programs."]
    return "\n".join(out) + "\n"


def to_roff(markdown):
    done = subprocess.run(["pandoc", "--standalone", "--from", "markdown-smart", "--to", "man"],
                          input=markdown, capture_output=True, text=True, check=True)
    # pandoc sets code in groff's own fonts V and C; CR is the portable name of the same face.
    roff = re.sub(r"\\f\[[VC]\]", r"\\f[CR]", done.stdout)
    # A paragraph macro right after a heading starts nothing.
    return re.sub(r"^(\.SH .*\n)\.PP\n", r"\1", roff, flags=re.M)


def main(argv):
    readme, outdir = pathlib.Path(argv[1]), pathlib.Path(argv[3])
    release = release_of(pathlib.Path(argv[2]))
    lines = readme.read_text(encoding="utf-8").splitlines()
    outdir.mkdir(parents=True, exist_ok=True)
    pages = []
    in_programs = False
    for level, title, body in sections(lines):
        if level == 2:
            in_programs = title == "Programs"
            if f"## {title}" == LIBRARY_HEADING:
                synopsis, description = split_synopsis(body)
                pages.append((LIBRARY_PAGE, 3, "the Koralin image library: scene headers and data",
                              synopsis, description))
            continue
        if not in_programs or not re.fullmatch(r"[a-z_]+", title):
            continue
        synopsis, description = split_synopsis(body)
        if not synopsis:
            continue
        pages.append((title, 1, summary_of(title, lines, description), synopsis, description))
    for name, section, summary, synopsis, description in pages:
        target = outdir / f"{name}.{section}"
        roff = to_roff(page_markdown(name, section, release, summary, synopsis, description))
        target.write_text(roff, encoding="utf-8")
        # No file name or time in the gzip header, so the same README makes the same package.
        with open(f"{target}.gz", "wb") as raw, gzip.GzipFile("", "wb", 9, raw, mtime=0) as packed:
            packed.write(roff.encode("utf-8"))
        print(target.name)


if __name__ == "__main__":
    main(sys.argv)
