#!/usr/bin/env python3
"""Checks that what the meter computes for its window reaches it.

Two kinds of link fail when nothing outside tests/ uses them:
- a field of the shared models (meter/core/MeterModels.h) that no code reads: written only
  (`x.field = ...`) or not named at all;
- a setter (`Set...`) of a control the layout builder keeps (the members of MeterLayoutControls
  in meter/layout/MeterLayout.h) that no code calls besides its own definition.

A half-built link (the meter computes a value, the control that shows it is never told) passes
each half's unit tests; this check sees it. Prints each missing link with the file where it is
declared and exits 1 when there is one.
"""
import os
import re
import sys

SOURCE_DIRS = ["meter", "app", "cli", "formats", "WDL"]
EXTENSIONS = (".h", ".cpp")
MODELS = "meter/core/MeterModels.h"
LAYOUT = "meter/layout/MeterLayout.h"

# Links still open, each with what it waits for; the check names them but does not fail on
# them. A link listed here that has gained its reader fails the check, so that it leaves the list.
OPEN = {}


def read_sources(root):
    sources = {}
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith(EXTENSIONS):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    # Comments never count as readers or callers.
                    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
                    text = re.sub(r"//[^\n]*", " ", text)
                    sources[os.path.relpath(path, root)] = text
    return sources


def struct_bodies(text):
    """(name, body) of every struct or class defined in text (the outermost braces)."""
    for match in re.finditer(r"\b(?:struct|class)\s+(\w+)[^;{]*\{", text):
        depth, i = 1, match.end()
        while depth and i < len(text):
            depth += {"{": 1, "}": -1}.get(text[i], 0)
            i += 1
        yield match.group(1), text[match.end():i - 1]


def model_fields(text):
    """(struct, field) of every data member of the model structs."""
    fields = []
    for struct, body in struct_bodies(text):
        # Member functions' bodies are not members.
        flat, depth = [], 0
        for ch in body:
            if ch == "{":
                depth += 1
                if depth == 1:
                    flat.append("{}")
                continue
            if ch == "}":
                depth -= 1
                continue
            if depth == 0:
                flat.append(ch)
        for statement in "".join(flat).split(";"):
            statement = statement.strip()
            if not statement or "(" in statement.split("=")[0] or statement.startswith(("enum", "static", "using", "public", "private")):
                continue
            if "{}" in statement and "=" not in statement and not re.search(r"\w+\s*\{\}", statement):
                continue
            name = re.match(r".*?(\w+)\s*(?:=.*|\{.*\})?$", statement, re.S)
            if name:
                fields.append((struct, name.group(1)))
    return fields


def is_read(field, sources):
    """Whether some source reads field: a use that is neither a plain assignment to it nor an
    atomic store. The model's own functions (MeterModels.cpp) count."""
    use = re.compile(r"(?:\.|->|\b)\s*" + field + r"\b(?!\s*=[^=])(?!\s*\.\s*store\s*\()")
    member = re.compile(r"(?:\.|->)\s*" + field + r"\b(?!\s*=[^=])(?!\s*\.\s*store\s*\()")
    for path, text in sources.items():
        if path == MODELS:
            continue
        if (use if path == MODELS.replace(".h", ".cpp") else member).search(text):
            return True
    return False


def kept_controls(text):
    """Classes of the controls MeterLayoutControls holds."""
    for struct, body in struct_bodies(text):
        if struct == "MeterLayoutControls":
            return sorted(set(re.findall(r"^\s*(?:std::shared_ptr<)?(\w+)>?\*?\s+\w+\s*(?:=\s*nullptr)?;", body, re.M))
                          - {"IControl", "ControlGroup", "std", "float", "int", "bool"})
    return []


def class_setters(name, sources):
    """(header, setter) of each Set... member function that class name declares."""
    found = []
    for path, text in sources.items():
        if not path.endswith(".h"):
            continue
        for struct, body in struct_bodies(text):
            if struct != name:
                continue
            for setter in sorted(set(re.findall(r"\b(Set\w+)\s*\(", body))):
                found.append((path, setter))
    return found


def is_called(setter, cls, sources):
    """Whether some source calls setter besides the class's own declaration and definition."""
    call = re.compile(r"(?<![:\w])" + setter + r"\s*\(")
    definition = re.compile(r"\b(?:void|bool|int)\s+(?:\w+::)?" + setter + r"\s*\(")
    for text in sources.values():
        for line in text.splitlines():
            if call.search(line) and not definition.search(line):
                return True
    return False


def main(root):
    sources = read_sources(root)
    missing = []
    for struct, field in model_fields(sources[MODELS]):
        if not is_read(field, sources):
            missing.append(f"{MODELS}: {struct}::{field} has no reader outside tests/")
    for cls in kept_controls(sources[LAYOUT]):
        for header, setter in class_setters(cls, sources):
            if not is_called(setter, cls, sources):
                missing.append(f"{header}: {cls}::{setter} has no caller outside tests/")
    failing = []
    for line in missing:
        name = line.split(": ", 1)[1].split(" has ", 1)[0]
        if name in OPEN:
            print(f"open link (listed): {line} ({OPEN[name]})")
        else:
            failing.append(line)
    found = {line.split(": ", 1)[1].split(" has ", 1)[0] for line in missing}
    for name in sorted(set(OPEN) - found):
        failing.append(f"{name} is listed as open but has its reader or caller now: take it off the list")
    for line in failing:
        print(line)
    return 1 if failing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
