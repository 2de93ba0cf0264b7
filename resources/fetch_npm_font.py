#!/usr/bin/env python3
"""Fetches one font file out of a pinned npm package and checks it by its SHA-256.

Usage: fetch_npm_font.py --package NAME --version V --member PATH_IN_PACKAGE --sha256 HEX
                         --cache DIR --out FILE

The package is fetched with `npm pack` (npm's own registry client) into a folder of the build
tree; the member is taken out of the tarball without extracting anything else and written to
FILE only when its SHA-256 is the pinned one. A checked FILE from an earlier build is kept as it
is, so a build without network works once the font has been fetched in that build folder. With
neither, the build stops with a message that says what to do.
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile


def sha256_of(data):
    return hashlib.sha256(data).hexdigest()


def fail(text):
    sys.stderr.write("error: " + text + "\n")
    sys.exit(1)


def write_atomically(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--package", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--member", required=True)
    ap.add_argument("--sha256", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--npm", default="npm")
    args = ap.parse_args()
    want = args.sha256.lower()

    # A checked copy of an earlier build needs no network.
    if os.path.isfile(args.out):
        with open(args.out, "rb") as f:
            if sha256_of(f.read()) == want:
                return 0

    spec = "%s@%s" % (args.package, args.version)
    if shutil.which(args.npm) is None:
        fail("cannot fetch the font %s: npm is not installed (install Debian's npm package; "
             "scripts/install-deps.sh does)" % spec)
    os.makedirs(args.cache, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=args.cache) as work:
        cmd = [args.npm, "pack", spec, "--pack-destination", work,
               "--cache", os.path.join(args.cache, "npm-cache"), "--silent", "--no-fund",
               "--no-audit", "--ignore-scripts"]
        try:
            run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=300, check=False)
        except subprocess.TimeoutExpired:
            fail("cannot fetch the font %s: npm pack did not finish within 300 s "
                 "(is the npm registry reachable?)" % spec)
        tarballs = [n for n in os.listdir(work) if n.endswith(".tgz")]
        if run.returncode != 0 or len(tarballs) != 1:
            detail = run.stderr.decode("utf-8", "replace").strip().splitlines()
            fail("cannot fetch the font %s with npm pack (exit code %d%s); the build needs the "
                 "npm registry once per build folder (is it reachable?)" %
                 (spec, run.returncode, (": " + detail[-1]) if detail else ""))
        with tarfile.open(os.path.join(work, tarballs[0]), "r:gz") as tar:
            try:
                member = tar.getmember("package/" + args.member)
            except KeyError:
                fail("the package %s has no file %s" % (spec, args.member))
            if not member.isfile() or member.size > (16 << 20):
                fail("the package %s holds no usable %s" % (spec, args.member))
            data = tar.extractfile(member).read()
    got = sha256_of(data)
    if got != want:
        fail("the font %s from %s has SHA-256 %s, expected %s; refusing to embed it" %
             (args.member, spec, got, want))
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    write_atomically(args.out, data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
