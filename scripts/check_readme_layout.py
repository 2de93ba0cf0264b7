#!/usr/bin/env python3
"""Checks that the README's layout table names every library of the build, and no other.

The libraries are the `vtr_library(NAME ...)` calls of the CMake files (the meter's per-deliverable
object libraries stand in one row, with one of them as the example); the table's names are the
back-quoted `vtr_...` words of its rows. A library added without a row, or a row naming a library
that no longer exists, fails with its name.
"""
import os
import re
import sys

DECLARATION = re.compile(r'^\s*vtr_library\(\s*(vtr_[a-z0-9_]+)', re.MULTILINE)
METER_BUILD = re.compile(r'^\s*vtr_meter_build\(\s*(vtr_[a-z0-9_]+)', re.MULTILINE)
# Names of the CMake helpers themselves, which the table's text may quote.
HELPERS = {'vtr_library', 'vtr_meter_build'}
TABLE_NAME = re.compile(r'`(vtr_[a-z0-9_]+)`')


def built_libraries(top, pattern=DECLARATION):
    names = set()
    for folder, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if not d.startswith(('.', 'build'))]
        if 'CMakeLists.txt' in files:
            with open(os.path.join(folder, 'CMakeLists.txt'), encoding='utf-8') as f:
                names.update(pattern.findall(f.read()))
    return names


def table_libraries(top):
    with open(os.path.join(top, 'README.md'), encoding='utf-8') as f:
        text = f.read()
    start = text.index('| folder | what it holds | library |')
    end = text.find('\n\n', start)
    rows = text[start:end if end >= 0 else len(text)]
    return set(TABLE_NAME.findall(rows)) - HELPERS


def main(top):
    built = built_libraries(top)
    meter_builds = built_libraries(top, METER_BUILD)
    listed = table_libraries(top)
    missing = sorted(built - listed)
    if meter_builds and not listed & meter_builds:
        missing.append("of the meter class (" + ", ".join(sorted(meter_builds)) + ")")
    unknown = sorted(listed - built - meter_builds)
    for name in missing:
        print(f"README.md: the layout table has no row for the library {name}")
    for name in unknown:
        print(f"README.md: the layout table names {name}, which the build does not make")
    print(f"checked {len(built)} libraries against the layout table")
    return 1 if missing or unknown else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
