"""Opens an HTML page in headless Debian chromium: does it load without errors, does every picture
load, and is a screenshot of it more than one flat colour."""

import os
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

from PIL import Image

# Put first in the page's head: records script errors and resources that fail, then, once the
# page has loaded, writes the verdict into the title, which --dump-dom shows.
_PROBE = """<script>
var koralinErrors = [];
window.addEventListener("error", function (e) {
  koralinErrors.push(e.target && e.target.src ? "cannot load " + e.target.src : String(e.message));
}, true);
window.addEventListener("load", function () {
  var images = Array.prototype.slice.call(document.images);
  var loaded = images.filter(function (i) { return i.complete && i.naturalWidth > 0; }).length;
  document.title = "CHECK images " + loaded + "/" + images.length + " errors " +
    koralinErrors.length + " " + koralinErrors.join(" | ");
});
</script>"""


def chromium():
    return shutil.which("chromium")


def _browser(profile, *arguments):
    command = [chromium(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               f"--user-data-dir={profile}"]
    if os.getuid() == 0:
        command.append("--no-sandbox")  # chromium refuses to run as root inside its sandbox
    return subprocess.run(command + list(arguments), capture_output=True, text=True, timeout=120)


def check_page(page):
    """(images loaded, images, errors, screenshot has content) for the HTML file page."""
    page = Path(page).resolve()
    probe = page.with_name(".browser-check-" + page.name)
    text = page.read_text(encoding="utf-8")
    probe.write_text(text.replace("<head>", "<head>" + _PROBE, 1), encoding="utf-8")
    try:
        with tempfile.TemporaryDirectory() as profile:
            dom = _browser(profile, "--virtual-time-budget=10000", "--dump-dom", probe.as_uri())
        verdict = re.search(r"<title>CHECK images (\d+)/(\d+) errors (\d+) ?(.*?)</title>",
                            dom.stdout)
        if verdict is None:
            raise AssertionError(f"the page did not finish loading: {dom.stderr[-2000:]}")
        with tempfile.TemporaryDirectory() as profile:
            shot = Path(profile) / "shot.png"
            _browser(profile, "--window-size=1280,1600", f"--screenshot={shot}", page.as_uri())
            with Image.open(shot) as image:
                colours = image.convert("RGB").getcolors(maxcolors=1 << 24)
    finally:
        probe.unlink()
    loaded, images, errors = (int(verdict.group(i)) for i in (1, 2, 3))
    return loaded, images, errors, verdict.group(4), len(colours) > 16
