#!/usr/bin/env python3
"""Turns the control tables of a layout description (markdown) into the tab-separated tables
the layout tests read: one row per control with region, index in the region, class, rect
(l t r b), anchor codes, tooltip and the group role it belongs to.

usage: layout_tables_to_tsv.py DESCRIPTION.md "HEADING" REGION DEFAULT_GROUP > out.tsv
Reads the section under the first heading line that starts with HEADING (up to the next
top-level heading); a table is taken when its header has a class or control column and a rect
column. The group of a table is the last `Name` ending in "Group" named in the paragraph before
the table (or in a cell's "in `NameGroup`" prefix); a paragraph that names no group gives
DEFAULT_GROUP."""
import re
import sys

RECT = re.compile(r"\((-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?)\)")
GROUP = re.compile(r"`((?!Control)\w+Group)`")
CLASS = re.compile(r"`(\w+)`")
QUOTED = re.compile(r'"((?:[^"\\]|\\.)*)"')


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def section(text, heading):
    out, inside = [], False
    for line in text.splitlines():
        if line.startswith("# "):
            if inside:
                break
            inside = line[2:].startswith(heading)
            continue
        if inside:
            out.append(line)
    return out


def anchors_of(cell, plain):
    """The anchor codes of a cell: a plain anchors column, or the "anchor(s) N, M" part of a
    mixed column."""
    if cell in ("-", "none", ""):
        return ""
    if not plain:
        m = re.search(r"anchors? (\d+(?:(?:, | and )\d+)*)", cell)
        return ",".join(re.findall(r"\d+", m.group(1))) if m else ""
    return ",".join(re.findall(r"\d+", cell.split(";")[0]))


def emit(region, index, cls, rect, anchors, tooltip, group):
    print("\t".join([region, str(index), cls, *[fmt(v) for v in rect], anchors, tooltip, group]))
    return index + 1


def fmt(v):
    f = float(v)
    return str(int(f)) if f == int(f) else str(f)


def rect_of(m):
    return [float(g) for g in m.groups()]


def readout_rows(region, index, row, group):
    """A readout row: the readout (30 high) and its caption below it; the first slots attach
    the caption first."""
    slot_group = GROUP.search(row[0]).group(1) if GROUP.search(row[0]) else group
    readout = rect_of(RECT.search(row[1]))
    caption_rect = rect_of(RECT.search(row[3]))
    tip = QUOTED.search(row[4]).group(1)
    caption_cls = CLASS.search(row[3]).group(1) if row[3].startswith("`") else "TextDraw"
    caption = (caption_cls, caption_rect, "9", "", slot_group)
    first = ("ReadoutText", readout, "9", tip, slot_group)
    items = [caption, first] if slot_group.startswith("Top") else [first, caption]
    if slot_group.startswith("Top"):
        index = emit(region, index, "VantrelTransparentWindow", [340, 50, 660, 555], "4", "", slot_group)
    elif slot_group in ("IntegratedReadoutsGroup", "DialReadoutsGroup") and row[1].startswith("(480, 120"):
        index = emit(region, index, "VantrelTransparentWindow", [340, 50, 660, 555], "4", "", slot_group)
    for it in items:
        index = emit(region, index, *it)
    return index


def bar_layout_rows(region, index, row):
    """A meter-bar layout: bars, scale numbers, the two line strips, the triangle, the range
    bracket, then the captions (the unit first in the M, D, S layout)."""
    group = GROUP.search(row[0]).group(1)
    bars, triangle = [], None
    for item in row[1].split(";"):
        m = CLASS.search(item)
        cls = m.group(1) if m else "LoudnessMeterBar"
        r = rect_of(RECT.search(item))
        tip = QUOTED.search(item).group(1)
        if cls == "MeterTriangle":
            triangle = (cls, r, "4", tip, group)
        else:
            bars.append((cls, r, "4", tip, group))
    other_cells = row[2]
    lines = [rect_of(m) for m in RECT.finditer(other_cells.split(";")[0])]
    lra = rect_of(RECT.search(other_cells.split("`LraMeter`")[1]))
    unit = rect_of(RECT.search(other_cells.split("unit")[1]))
    letters = [(m.group(1), rect_of(RECT.search(other_cells[m.end():]))) for m in re.finditer(r'"(\w)"', other_cells)]
    for b in bars:
        index = emit(region, index, *b)
    index = emit(region, index, "MeterText", [360, 50, 385, 475], "4", "", group)
    for l in lines:
        index = emit(region, index, "MeterLines", l, "4", "", group)
    if triangle:
        index = emit(region, index, *triangle)
    index = emit(region, index, "LraMeter", lra, "4", "", group)
    captions = [("TextDraw", r, "4", "", group) for _, r in letters]
    unit_row = ("TextDrawBelowMeter", unit, "8", "", group)
    for c in ([unit_row] + captions if len(letters) == 3 else captions + [unit_row]):
        index = emit(region, index, *c)
    return index


def switch_row(region, index, row, names):
    top = float(re.search(r"\d+", row[0]).group(0))
    group = GROUP.search(row[names["group"]]).group(1) if GROUP.search(row[names["group"]]) else "ViewPageGroup"
    tip = QUOTED.search(row[names["switch tooltip"]]).group(1)
    index = emit(region, index, "MaterialDesignSwitch", [255, top, 305, top + 30], "", tip, group)
    return emit(region, index, "TextDraw", [20, top, 195, top + 30], "", "", group)


def checkbox_row(region, index, cells_, group):
    rects = [rect_of(m) for m in RECT.finditer(cells_[1])]
    t = re.search(r'tooltip "((?:[^"\\]|\\.)*)"', cells_[-1])
    index = emit(region, index, "TextDraw", rects[0], "", "", group)
    return emit(region, index, "ParameterCheckbox", rects[1], "", t.group(1) if t else "", group)


def prose_controls(region, index, line, group):
    """Controls named in a sentence: "`Class` ... at (l, t, r, b)" with an optional tooltip."""
    g = GROUP.search(line)
    group = g.group(1) if g else group
    for m in re.finditer(r"`(\w+)`[^`]*? at (\(-?[\d.]+, -?[\d.]+, -?[\d.]+, -?[\d.]+\))", line):
        if m.group(1).endswith("Group"):
            continue
        rest = line[m.end():].split("`")[0]
        t = re.search(r'tooltip "((?:[^"\\]|\\.)*)"', rest)
        index = emit(region, index, m.group(1), rect_of(RECT.search(m.group(2))), "", t.group(1) if t else "", group)
    return index


def main():
    path, heading, region, default_group = sys.argv[1:5]
    lines = section(open(path, encoding="utf-8").read(), heading)
    index, group, header, last_tip = 0, default_group, None, ""
    for line in lines:
        if not line.startswith("|"):
            header = None
            found = GROUP.findall(line)
            if found:
                group = found[0]
            elif line.strip():
                group = default_group
            if line.startswith("then, in `"):
                index = prose_controls(region, index, line, group)
            continue
        row = cells(line)
        if header is None:
            header = [h.lower() for h in row]
            continue
        if set(line) <= set("|-: "):
            continue
        names = {h: i for i, h in enumerate(header)}
        if "readout rect" in names:
            index = readout_rows(region, index, row, group)
            continue
        if header[0].startswith("layout group"):
            index = bar_layout_rows(region, index, row)
            continue
        if "switch tooltip" in names:
            index = switch_row(region, index, row, names)
            continue
        if row[0].startswith("check-box row"):
            index = checkbox_row(region, index, row, group)
            continue
        cls_col = next((names[h] for h in header if h in ("class", "control")), None)
        rect_col = names.get("rect")
        if cls_col is None or rect_col is None:
            continue
        cls_cell = row[cls_col]
        row_group = group
        m = re.match(r"in `(\w+Group)`[^:]*:\s*(.*)", cls_cell)
        if m:
            row_group, cls_cell = m.group(1), m.group(2)
        cls = CLASS.search(cls_cell)
        rect = RECT.search(row[rect_col])
        if not cls or not rect:
            continue
        anchor_cell, plain = (row[names["anchors"]], True) if "anchors" in names else ("", False)
        tip_cell = ""
        for h in ("tooltip", "tooltip, anchor", "tooltip, anchors, links", "anchor", "text or tooltip"):
            if h in names:
                tip_cell = row[names[h]]
                if h != "tooltip" and h != "text or tooltip" and not plain:
                    anchor_cell = tip_cell
        tip = QUOTED.search(tip_cell)
        tooltip = tip.group(1) if tip else ""
        if tip_cell == "same tooltip":
            tooltip = last_tip
        if "text or tooltip" in names and cls.group(1) == "TextDraw":
            tooltip = ""
        if "tooltip, anchor" in names and "control anchor" in tip_cell:
            tooltip = ""
        if "in no group" in tip_cell:
            row_group = ""
        if "in `" in tip_cell:
            g = GROUP.search(tip_cell)
            row_group = g.group(1) if g else row_group
        last_tip = tooltip or last_tip
        index = emit(region, index, cls.group(1), rect_of(rect), anchors_of(anchor_cell, plain), tooltip, row_group)


if __name__ == "__main__":
    main()
