#!/usr/bin/env python3
"""Turns the control tables of a layout description (markdown) into the tab-separated tables
the layout tests read: one row per control with region, index in the region, class, rect
(l t r b), anchor codes, tooltip and the group role it belongs to.

usage: layout_tables_to_tsv.py DESCRIPTION.md "HEADING" REGION > out.tsv
Reads the section under the first heading line that starts with HEADING (up to the next
top-level heading); a table is taken when its header has a class or control column and a rect
column. The group of a table is the last `Name` ending in "Group" named in the paragraph before
the table (or in a cell's "in `NameGroup`" prefix)."""
import re
import sys

RECT = re.compile(r"\((-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?), (-?\d+(?:\.\d+)?)\)")
GROUP = re.compile(r"`(\w+Group)`")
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


def anchors_of(cell):
    if cell in ("-", "none", ""):
        return ""
    cell = cell.replace("control anchor", "").replace("group anchor", "")
    return ",".join(re.findall(r"\d+", cell.split(";")[0]))


def main():
    path, heading, region = sys.argv[1], sys.argv[2], sys.argv[3]
    lines = section(open(path, encoding="utf-8").read(), heading)
    index, group, header = 0, "", None
    for line in lines:
        if not line.startswith("|"):
            header = None
            found = GROUP.findall(line)
            if found:
                group = found[0]
            continue
        row = cells(line)
        if header is None:
            header = [h.lower() for h in row]
            continue
        if set(line) <= set("|-: "):
            continue
        names = {h: i for i, h in enumerate(header)}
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
        anchor_cell = row[names["anchors"]] if "anchors" in names else ""
        tip_cell = ""
        for h in ("tooltip", "tooltip, anchor", "tooltip, anchors, links", "anchor", "text or tooltip"):
            if h in names:
                tip_cell = row[names[h]]
                if h in ("tooltip, anchor", "tooltip, anchors, links", "anchor"):
                    anchor_cell = anchor_cell or tip_cell
        tip = QUOTED.search(tip_cell)
        tooltip = tip.group(1) if tip and not tip_cell.startswith("label") else ""
        if "text or tooltip" in names and tip_cell.startswith("label"):
            t = re.search(r'tooltip "((?:[^"\\]|\\.)*)"', tip_cell)
            tooltip = t.group(1) if t else ""
        if "text or tooltip" in names and cls.group(1) == "TextDraw":
            tooltip = ""
        print("\t".join([region, str(index), cls.group(1), *rect.groups(), anchors_of(anchor_cell), tooltip, row_group]))
        index += 1


if __name__ == "__main__":
    main()
