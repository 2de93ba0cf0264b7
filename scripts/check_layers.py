#!/usr/bin/env python3
"""Checks that every #include of the sources follows the layer arrows.

Each source folder is one layer; a file may include files of its own layer and of the layers its
row names. A new include against the arrows (a back-edge) fails the check with the file, the
line and the arrow it would add. Generated headers and system headers are not checked.
"""
import os
import re
import sys

# layer: layers it may include (besides itself). Deeper folders are their own layers.
FRAMEWORK = ["WDL/IPlug/util", "WDL/IPlug/plugin", "WDL/IPlug/drawing", "WDL/IPlug/gui"]
SHARED = ["WDL/IPlug/util", "WDL/IPlug/plugin", "meter/engine", "meter/core"]
GUI = FRAMEWORK + ["resources"]
# The analysis library: the reader and writer (io), the fitter (normalization), the job (job).
ANALYSIS = ["meter/analysis"]
ALLOWED = {
    "resources": [],
    "WDL/IPlug/util": [],
    "WDL/IPlug/plugin": ["WDL/IPlug/util"],
    "WDL/IPlug/drawing": ["WDL/IPlug/util", "resources"],
    "WDL/IPlug/gui": ["WDL/IPlug/util", "WDL/IPlug/plugin", "WDL/IPlug/drawing", "resources"],
    "WDL/IPlug/headless": GUI + ["WDL/IPlug/platform"],  # the text-entry editor it shares with the window
    # The GPU back end implements the drawing layer's GPU interfaces.
    "WDL/IPlug/gpu": ["WDL/IPlug/util", "WDL/IPlug/drawing", "resources"],
    "WDL/IPlug/platform": GUI + ["WDL/IPlug/gpu"],
    "meter/engine": ["WDL/IPlug/util", "WDL/IPlug/plugin"],
    "meter/core": ["WDL/IPlug/util", "WDL/IPlug/plugin", "meter/engine"],
    "meter/extras": SHARED + ["resources"],
    # The wrapped text box sits below the displays and controls that use it; the news panel,
    # update notice and game sit on the controls.
    "meter/extras/text": SHARED + GUI,
    "meter/extras/gui": SHARED + GUI + ["meter/extras", "meter/extras/text", "meter/gui/controls",
                                        "meter/gui/displays", "meter/presets"],
    "meter/presets": SHARED,
    "meter/gui/displays": SHARED + GUI + ["meter/extras/text"],
    # The history graphs draw their scales and texts with the displays library; the recalculation
    # spinner shares the controls' global look and spinner drawing (controls never include graphs).
    "meter/gui/displays/graphs": SHARED + GUI + ["meter/gui/displays", "meter/gui/controls"],
    "meter/gui/controls": SHARED + GUI + ["meter/gui/displays", "meter/presets", "meter/extras/text"],
    "meter/gui/menus": SHARED + GUI + ["meter/presets", "meter/gui/controls"],
    "meter/analysis": SHARED,
    "meter/analysis/panel": SHARED + GUI + ANALYSIS + ["meter/export", "meter/export/writers", "meter/gui/controls"],
    "meter/export/writers": SHARED + ANALYSIS + ["WDL/IPlug/drawing", "resources"],
    # The report page draws with the displays' and graphs' painters; the export panel's controls
    # build on the controls and menus.
    "meter/export": SHARED + GUI + ANALYSIS + ["meter/export/writers", "meter/gui/displays", "meter/gui/displays/graphs",
                                               "meter/gui/controls", "meter/gui/menus"],
    "cli": SHARED + ANALYSIS + ["meter/presets", "meter/export/writers"],
    # The window's layout places the controls of every GUI library.
    "meter/layout": SHARED + GUI + ANALYSIS + [
        "meter/gui/displays", "meter/gui/displays/graphs", "meter/gui/controls", "meter/gui/menus",
        "meter/presets", "meter/analysis/panel", "meter/export", "meter/export/writers", "meter/extras",
        "meter/extras/text", "meter/extras/gui"],
    # The meter class and the deliverables (their entry points) sit on top of everything.
    "meter": ["*"],
    "cli/main": ["*"],
    "app": ["*"],
    "formats/vst3": ["*"],
    "formats/vst2": ["*"],
    "WDL/IPlug/AAX": ["*"],
}
SOURCE_ROOTS = ["WDL", "meter", "cli", "app", "formats", "resources"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer of a path relative to the top folder: its longest listed folder prefix."""
    best = None
    for layer in ALLOWED:
        if path == layer or path.startswith(layer + "/"):
            if best is None or len(layer) > len(best):
                best = layer
    return best


def main(top):
    problems = []
    checked = 0
    for root in SOURCE_ROOTS:
        for folder, _, files in os.walk(os.path.join(top, root)):
            for name in files:
                if not name.endswith((".h", ".cpp", ".c", ".hpp")):
                    continue
                path = os.path.relpath(os.path.join(folder, name), top)
                source = layer_of(os.path.dirname(path))
                if source is None:
                    problems.append(f"{path}: folder has no layer in scripts/check_layers.py")
                    continue
                allowed = ALLOWED[source]
                with open(os.path.join(top, path), encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target_path = m.group(1)
                        if not os.path.exists(os.path.join(top, target_path)):
                            continue  # generated, or relative to the including file
                        checked += 1
                        target = layer_of(os.path.dirname(target_path))
                        if target is None or target == source or "*" in allowed:
                            continue
                        if target not in allowed:
                            problems.append(f"{path}:{number}: {source} -> {target} ({target_path})")
    for p in problems:
        print("layer check:", p)
    print(f"layer check: {checked} includes checked, {len(problems)} against the arrows")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
