"""The report's group plots: one measure of one label across subjects as an inline SVG strip,
each subject a point, outliers by robust z marked."""

import html
import math
import statistics
import zlib

OUTLIER_Z = 3.0  # robust z beyond which a subject is flagged
_MAD_TO_SD = 1.4826  # the median absolute deviation of a normal sample times this is its SD
# The least spread, against the median: subjects alike to rounding (the same data under affines
# stored in single precision) are not told apart as outliers.
_LEAST_SPREAD = 1e-6
_WIDTH, _HEIGHT, _MARGIN = 300, 64, 14


def robust_z(values):
    """(value - median) / (1.4826 * median absolute deviation) for each value, the spread taken
    as at least a millionth of the median; with no spread at all, 0 for the values at the median
    and infinite for the others. None each for fewer than three values, where nothing can be told
    apart."""
    if len(values) < 3:
        return [None] * len(values)
    middle = statistics.median(values)
    spread = max(_MAD_TO_SD * statistics.median(abs(v - middle) for v in values),
                 _LEAST_SPREAD * abs(middle))
    if spread == 0:
        return [0.0 if v == middle else math.copysign(math.inf, v - middle) for v in values]
    return [(v - middle) / spread for v in values]


def is_outlier(z):
    return z is not None and abs(z) > OUTLIER_Z


def _jitter(subject):
    """A fixed vertical offset for the subject's point, so equal values stay apart and every
    report of the same cohort is drawn alike."""
    return (zlib.crc32(subject.encode("utf-8")) % 1000) / 1000 - 0.5


def _number(v):
    return f"{v:.4g}"


def strip_plot(title, points, zs):
    """An SVG strip of points [(subject, value)] and their robust z: the median as a line, each
    subject a circle (class "pt", data-subject its name, a tooltip), outliers also of class
    "out"."""
    values = [v for _, v in points]
    low, high = min(values), max(values)
    # Values alike to rounding are drawn as one, in the middle.
    flat = high - low <= _LEAST_SPREAD * max(abs(low), abs(high))
    inner = _WIDTH - 2 * _MARGIN

    def x_of(v):
        return _MARGIN + inner * (0.5 if flat else (v - low) / (high - low))

    middle = _HEIGHT / 2 + 4
    parts = [f'<svg class="strip" viewBox="0 0 {_WIDTH} {_HEIGHT}" width="{_WIDTH}" '
             f'height="{_HEIGHT}" role="img" aria-label="{html.escape(title, quote=True)}">',
             f'<text x="{_MARGIN}" y="11" class="title">{html.escape(title)}</text>',
             f'<line x1="{_MARGIN}" x2="{_WIDTH - _MARGIN}" y1="{_HEIGHT - 10}" '
             f'y2="{_HEIGHT - 10}" class="axis"/>',
             f'<text x="{_MARGIN}" y="{_HEIGHT - 1}" class="tick">{_number(low)}</text>',
             f'<text x="{_WIDTH - _MARGIN}" y="{_HEIGHT - 1}" class="tick end">{_number(high)}'
             "</text>"]
    if values:
        m = x_of(statistics.median(values))
        parts.append(f'<line x1="{m:.1f}" x2="{m:.1f}" y1="16" y2="{_HEIGHT - 10}" '
                     'class="median"/>')
    for (subject, v), z in zip(points, zs):
        flag = " out" if is_outlier(z) else ""
        z_text = ("" if z is None else f", robust z {z:.1f}" if math.isfinite(z)
                  else ", off the rest")
        parts.append(f'<circle class="pt{flag}" data-subject="{html.escape(subject, quote=True)}" '
                     f'cx="{x_of(v):.1f}" cy="{middle + 14 * _jitter(subject):.1f}" r="4">'
                     f"<title>{html.escape(subject)}: {_number(v)}{z_text}</title></circle>")
    parts.append("</svg>")
    return "".join(parts)
