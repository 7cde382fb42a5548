"""A subject's sector centres and principal axes, read from its verbose octant_axes report, as
objects that viewers open: a 3D Slicer markups file (a point list of the centres and a line per
axis, RAS millimetres) and the node and edge form that niivue draws as a connectome."""

import json
import math
import re
from dataclasses import dataclass

# Each axis is drawn two standard deviations to either side of its centre, as scene_view draws it.
AXIS_REACH = 2.0
# The axes of the whole object (level 0) and of its first sectors (level 1); deeper sectors are
# centres only, as in the picture.
AXES_LEVELS = 2
_SCHEMA = ("https://raw.githubusercontent.com/slicer/slicer/master/Modules/Loadable/Markups/"
           "Resources/Schema/markups-schema-v1.0.3.json#")


@dataclass(frozen=True)
class Sector:
    level: int
    index: int
    centre: tuple  # world mm (RAS)
    eigenvalues: tuple
    axes: tuple  # three unit vectors, the first along the largest eigenvalue

    @property
    def name(self):
        return f"L{self.level}S{self.index}"

    def axis_ends(self, k):
        """The two ends of axis k, AXIS_REACH standard deviations either side of the centre."""
        half = AXIS_REACH * math.sqrt(max(0.0, self.eigenvalues[k]))
        return tuple(tuple(c + s * half * a for c, a in zip(self.centre, self.axes[k]))
                     for s in (-1, 1))


_BLOCK = re.compile(r"^Level (\d+) sector (\d+)$")
_ITEM = re.compile(r"^(Center|Eigenvalues|Eigenvector [123])\s*-> *[({]([^)}]*)[)}]$")


def read_sectors(path):
    """The sectors of a verbose octant_axes report, in its order. Raises ValueError for a block
    that lacks one of its items."""
    sectors, block = [], None

    def close():
        if block is None:
            return
        missing = {"Center", "Eigenvalues", "Eigenvector 1", "Eigenvector 2", "Eigenvector 3"}
        missing -= block.keys()
        if missing:
            raise ValueError(f"{path}: level {block['level']} sector {block['index']} has no "
                             f"{sorted(missing)[0]} line")
        sectors.append(Sector(block["level"], block["index"], block["Center"],
                              block["Eigenvalues"],
                              tuple(block[f"Eigenvector {k}"] for k in (1, 2, 3))))

    with open(path, encoding="utf-8") as report:
        for line in report:
            line = line.strip()
            if (start := _BLOCK.match(line)) is not None:
                close()
                block = {"level": int(start.group(1)), "index": int(start.group(2))}
            elif block is not None and (item := _ITEM.match(line)) is not None:
                block[item.group(1)] = tuple(float(v) for v in item.group(2).split(","))
    close()
    return sectors


def _point(name, position, description=""):
    return {"id": name, "label": name, "description": description, "associatedNodeID": "",
            "position": [round(v, 6) for v in position],
            "orientation": [-1, 0, 0, 0, -1, 0, 0, 0, 1],
            "selected": True, "locked": True, "visibility": True, "positionStatus": "defined"}


def markups(sectors, subject):
    """The 3D Slicer markups document: the centres as one point list, each axis of levels 0 and
    1 as a line between its two ends."""
    def node(kind, name, points):
        return {"type": kind, "name": name, "coordinateSystem": "RAS", "coordinateUnits": "mm",
                "locked": True, "controlPoints": points, "measurements": [],
                "display": {"visibility": True, "opacity": 1.0}}

    items = [node("Fiducial", f"{subject} sector centres",
                  [_point(s.name, s.centre, f"level {s.level} sector {s.index}")
                   for s in sectors])]
    for s in sectors:
        if s.level < AXES_LEVELS:
            for k in range(3):
                a, b = s.axis_ends(k)
                ends = [_point(f"{s.name}a{k + 1}-", a), _point(f"{s.name}a{k + 1}+", b)]
                items.append(node("Line", f"{subject} {s.name} axis {k + 1}", ends))
    return {"@schema": _SCHEMA, "markups": items}


def connectome(sectors, subject):
    """niivue's connectome: a node per centre (larger and warmer for shallower levels) and per
    end of an axis of levels 0 and 1, an edge along each such axis (first axis widest)."""
    names, xs, ys, zs, colours, sizes = [], [], [], [], [], []

    def add(name, position, colour, size):
        names.append(name)
        for values, v in zip((xs, ys, zs), position):
            values.append(round(v, 6))
        colours.append(colour)
        sizes.append(size)
        return len(names) - 1

    pairs = []
    for s in sectors:
        add(s.name, s.centre, max(0, 4 - s.level), max(1, 4 - s.level))
    for s in sectors:
        if s.level < AXES_LEVELS:
            for k in range(3):
                a, b = s.axis_ends(k)
                ends = (add(f"{s.name}a{k + 1}-", a, 0, 0), add(f"{s.name}a{k + 1}+", b, 0, 0))
                pairs.append((ends, 6 - 2 * k if s.level == 0 else 3))
    n = len(names)
    edges = [0] * (n * n)
    for (i, j), weight in pairs:
        edges[i * n + j] = edges[j * n + i] = weight
    return {"name": f"{subject} sectors", "nodeColormap": "warm", "nodeColormapNegative": "winter",
            "nodeMinColor": 0, "nodeMaxColor": 4, "nodeScale": 2, "edgeColormap": "warm",
            "edgeColormapNegative": "winter", "edgeMin": 2, "edgeMax": 6, "edgeScale": 0.5,
            "legendLineThickness": 0, "showLegend": False,
            "nodes": {"names": names, "X": xs, "Y": ys, "Z": zs, "Color": colours, "Size": sizes},
            "edges": edges}


def json_text(document):
    return json.dumps(document, indent=1) + "\n"
