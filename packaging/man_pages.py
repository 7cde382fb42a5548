#!/usr/bin/env python3
"""Makes the manual pages from the reference pages in docs/, so the two never drift apart.

Every `docs/programs/<name>.md` is a program: its first block, indented, is the synopsis of its
page in section 1, and the rest is the description. `docs/library.md` becomes the library's page
in section 3. A program's one-line summary is its row of the README's program table. Each page is
written as Markdown and turned into roff by pandoc.

    man_pages.py DOCS README.md CHANGELOG OUTDIR   writes OUTDIR/<name>.<section> and a gzipped
                                                  copy to install, and names each page on stdout
"""
import email.utils
import gzip
import pathlib
import re
import subprocess
import sys

LIBRARY_PAGE = "imagelib"


def page_body(path):
    """The lines of a reference page after its title."""
    lines = path.read_text(encoding="utf-8").splitlines()
    return lines[1:] if lines and lines[0].startswith("# ") else lines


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
    out += [re.sub(r"^#{2,4} ", "## ", line) for line in description]
    out += ["", "# ENVIRONMENT", "",
            "`KORALIN_ENV` names the folder that holds the data dictionaries (`FILES/`); when it "
            "is unset, the program uses those of its own installation (`../share/koralin` from "
            "its folder).", "",
            "# SEE ALSO", "",
            "The README of Koralin, its docs/ folder, and the pages of the other Koralin programs."]
    return "\n".join(out) + "\n"


def to_roff(markdown):
    done = subprocess.run(["pandoc", "--standalone", "--from", "markdown-smart", "--to", "man"],
                          input=markdown, capture_output=True, text=True, check=True)
    # pandoc sets code in groff's own fonts V and C; CR is the portable name of the same face.
    roff = re.sub(r"\\f\[[VC]\]", r"\\f[CR]", done.stdout)
    # A paragraph macro right after a heading starts nothing.
    return re.sub(r"^(\.S[HS] .*\n)\.PP\n", r"\1", roff, flags=re.M)


def main(argv):
    docs, readme, outdir = pathlib.Path(argv[1]), pathlib.Path(argv[2]), pathlib.Path(argv[4])
    release = release_of(pathlib.Path(argv[3]))
    table = readme.read_text(encoding="utf-8").splitlines()
    outdir.mkdir(parents=True, exist_ok=True)
    synopsis, description = split_synopsis(page_body(docs / "library.md"))
    pages = [(LIBRARY_PAGE, 3, "the Koralin image library: scene headers and data", synopsis,
              description)]
    for page in sorted((docs / "programs").glob("*.md")):
        synopsis, description = split_synopsis(page_body(page))
        pages.append((page.stem, 1, summary_of(page.stem, table, description), synopsis,
                      description))
    for name, section, summary, synopsis, description in pages:
        target = outdir / f"{name}.{section}"
        roff = to_roff(page_markdown(name, section, release, summary, synopsis, description))
        target.write_text(roff, encoding="utf-8")
        # No file name or time in the gzip header, so the same pages make the same package.
        with open(f"{target}.gz", "wb") as raw, gzip.GzipFile("", "wb", 9, raw, mtime=0) as packed:
            packed.write(roff.encode("utf-8"))
        print(target.name)


if __name__ == "__main__":
    main(sys.argv)
