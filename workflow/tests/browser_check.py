"""Opens an HTML page in headless Debian chromium: does it load without errors, does every picture
load, and is a screenshot of it more than one flat colour; what a page's plots and 3-D view show."""

import html
import json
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


def _probed_dom(page, probe_script, fragment, *arguments):
    """The DOM chromium dumps of a copy of page (beside it, so its links hold) with probe_script
    put first in its head."""
    page = Path(page).resolve()
    probe = page.with_name(".browser-check-" + page.name)
    text = page.read_text(encoding="utf-8")
    probe.write_text(text.replace("<head>", "<head>" + probe_script, 1), encoding="utf-8")
    try:
        with tempfile.TemporaryDirectory() as profile:
            return _browser(profile, *arguments, "--dump-dom", probe.as_uri() + fragment)
    finally:
        probe.unlink()


def check_page(page):
    """(images loaded, images, errors, screenshot has content) for the HTML file page."""
    page = Path(page).resolve()
    dom = _probed_dom(page, _PROBE, "", "--virtual-time-budget=10000")
    verdict = re.search(r"<title>CHECK images (\d+)/(\d+) errors (\d+) ?(.*?)</title>",
                        dom.stdout)
    if verdict is None:
        raise AssertionError(f"the page did not finish loading: {dom.stderr[-2000:]}")
    colours = screenshot(page, 1280, 1600).getcolors(maxcolors=1 << 24)
    loaded, images, errors = (int(verdict.group(i)) for i in (1, 2, 3))
    return loaded, images, errors, verdict.group(4), len(colours) > 16


# Like _PROBE, and console errors too; once the page has loaded and its 3-D view (if any) has
# been drawn or has failed, the title holds a JSON record of what the page shows.
_STATE_PROBE = """<script>
var koralinErrors = [];
window.addEventListener("error", function (e) {
  koralinErrors.push(e.target && e.target.src ? "cannot load " + e.target.src : String(e.message));
}, true);
window.addEventListener("unhandledrejection", function (e) {
  koralinErrors.push(String(e.reason));
});
(function () {
  var error = console.error;
  console.error = function () {
    koralinErrors.push(Array.prototype.join.call(arguments, " "));
    error.apply(console, arguments);
  };
})();
function koralinRect(element) {
  if (!element) return null;
  var r = element.getBoundingClientRect();
  return [r.left + window.scrollX, r.top + window.scrollY, r.width, r.height];
}
function koralinState() {
  var images = Array.prototype.slice.call(document.images);
  var strips = Array.prototype.slice.call(document.querySelectorAll("svg.strip")).filter(
    function (s) { return s.getBoundingClientRect().width > 0; });
  document.title = "STATE " + JSON.stringify({
    images: images.length,
    loaded: images.filter(function (i) { return i.complete && i.naturalWidth > 0; }).length,
    errors: koralinErrors,
    plots: strips.length,
    plotsWithPoints: strips.filter(function (s) { return s.querySelector("circle.pt"); }).length,
    firstPlot: koralinRect(strips[0]),
    highlighted: document.querySelectorAll("circle.pt.hl").length,
    viewer: document.body.getAttribute("data-viewer"),
    canvas: koralinRect(document.querySelector("canvas"))
  });
}
window.addEventListener("load", function () {
  var waited = 0;
  (function wait() {
    var drawn = !document.querySelector("canvas") || document.body.getAttribute("data-viewer");
    if (drawn || waited++ > 300) koralinState(); else setTimeout(wait, 100);
  })();
});
</script>"""


def page_state(page, fragment=""):
    """What the page shows once loaded: a dict of images and loaded (counts), errors (script,
    console and loading errors), plots and plotsWithPoints (visible strip plots), firstPlot and
    canvas (page rectangles [left, top, width, height] or None), highlighted (points), viewer
    (the 3-D view's state, None when it has not finished)."""
    dom = _probed_dom(page, _STATE_PROBE, fragment, "--virtual-time-budget=60000",
                      "--window-size=1280,1600")
    state = re.search(r"<title>STATE (.*?)</title>", dom.stdout, re.DOTALL)
    if state is None:
        raise AssertionError(f"the page did not finish loading: {dom.stderr[-2000:]}")
    return json.loads(html.unescape(state.group(1)))


def screenshot(page, width, height, fragment=""):
    """The page as chromium draws it in a window of that size, an RGB PIL image."""
    with tempfile.TemporaryDirectory() as profile:
        shot = Path(profile) / "shot.png"
        _browser(profile, "--virtual-time-budget=60000", f"--window-size={width},{height}",
                 f"--screenshot={shot}", Path(page).resolve().as_uri() + fragment)
        with Image.open(shot) as image:
            return image.convert("RGB")
