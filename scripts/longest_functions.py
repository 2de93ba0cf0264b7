#!/usr/bin/env python3
"""Lists the longest function bodies of the product code, longest first.

Usage: python3 scripts/longest_functions.py [COUNT] [FOLDER...]

COUNT is how many rows to print (15 by default); the folders default to the
product's own sources (everything git tracks outside tests/ and bench/).
Each row is "lines  file:first-last  name". Function extents come from
Universal Ctags (Debian's universal-ctags), whose "end" field marks the
closing line of a function definition.
"""
import json
import os
import subprocess
import sys

SOURCE_ENDINGS = (".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".mm")
NOT_PRODUCT = ("tests/", "bench/")


def product_files(root, folders):
    listed = subprocess.run(["git", "-C", root, "ls-files", "--", *folders],
                            check=True, capture_output=True, text=True).stdout.split("\n")
    return [path for path in listed
            if path.endswith(SOURCE_ENDINGS) and not path.startswith(NOT_PRODUCT)]


def function_extents(root, files):
    if not files:
        return []
    run = subprocess.run(["ctags", "--output-format=json", "--fields=+neKZ", "--kinds-c++=f",
                          "--kinds-c=f", "--language-force=C++", "-f", "-", "-L", "-"],
                         cwd=root, input="\n".join(files), check=True, capture_output=True,
                         text=True)
    extents = []
    for line in run.stdout.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or "end" not in tag:
            continue
        name = tag["name"]
        scope = "::".join(part for part in tag.get("scope", "").split("::")
                          if part and not part.startswith("__anon"))
        if scope:
            name = scope + "::" + name
        extents.append((tag["end"] - tag["line"] + 1, tag["path"], tag["line"], tag["end"], name))
    return extents


def main(argv):
    count = 15
    folders = []
    for arg in argv:
        if arg.isdigit():
            count = int(arg)
        else:
            folders.append(arg)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    extents = function_extents(root, product_files(root, folders))
    extents.sort(key=lambda e: (-e[0], e[1], e[2]))
    for lines, path, first, last, name in extents[:count]:
        print(f"{lines:5d}  {path}:{first}-{last}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
