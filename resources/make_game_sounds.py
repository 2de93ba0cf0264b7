#!/usr/bin/env python3
"""Synthesises the hidden game's four sounds with sox and encodes them with oggenc.

Usage: make_game_sounds.py --out DIR

Writes DIR/music.ogg (a short looping tune), DIR/flap.ogg, DIR/crash.ogg and DIR/start.ogg:
Ogg Vorbis, mono, 32000 Hz. Every step is repeatable (sox -R, a fixed Ogg serial number), so the
same tools give the same bytes. Each file is written under a temporary name and then moved.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

RATE = "32000"

# The tune: (note, beats) with a beat of 0.15 s; None is a rest. Eight bars of a bouncy line
# over a bass that walks the chords; the last bar leads back into the first, so it loops.
NOTE = {"C4": 261.63, "D4": 293.66, "E4": 329.63, "F4": 349.23, "G4": 392.00, "A4": 440.00,
        "B4": 493.88, "C5": 523.25, "D5": 587.33, "E5": 659.25, "G5": 783.99,
        "C3": 130.81, "F2": 87.31, "G2": 98.00, "A2": 110.00, "E3": 164.81, "D3": 146.83}
MELODY = [("E5", 1), ("G5", 1), ("E5", 1), ("C5", 1), ("D5", 2), ("G4", 2),
          ("C5", 1), ("E5", 1), ("D5", 1), ("C5", 1), ("A4", 2), (None, 2),
          ("F4", 1), ("A4", 1), ("C5", 1), ("A4", 1), ("G4", 2), ("E4", 2),
          ("D4", 1), ("F4", 1), ("A4", 1), ("B4", 1), ("C5", 2), ("G4", 2)] * 2
BASS = [("C3", 4), ("G2", 4), ("A2", 4), ("E3", 4), ("F2", 4), ("C3", 4), ("D3", 4), ("G2", 4)] * 2
BEAT = 0.15


def fail(text):
    sys.stderr.write("error: " + text + "\n")
    sys.exit(1)


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if r.returncode != 0:
        fail("%s failed: %s" % (" ".join(cmd), r.stderr.decode("utf-8", "replace").strip()))


def sox(*args):
    run(["sox", "-R", "-V1"] + list(args))


def sequence(work, name, notes, wave, volume):
    parts = []
    for i, (note, beats) in enumerate(notes):
        path = os.path.join(work, "%s%03d.wav" % (name, i))
        length = "%.3f" % (beats * BEAT)
        if note is None:
            sox("-n", "-r", RATE, "-c", "1", "-b", "16", path, "trim", "0", length)
        else:
            sox("-n", "-r", RATE, "-c", "1", "-b", "16", path, "synth", length, wave,
                "%.2f" % NOTE[note], "fade", "t", "0.005", length, "0.03", "vol", volume)
        parts.append(path)
    out = os.path.join(work, name + ".wav")
    sox(*parts, out)
    return out


def encode(wav, out):
    tmp = out + ".tmp"
    run(["oggenc", "-Q", "-q", "2", "--serial", "3217", "-o", tmp, wav])
    os.replace(tmp, out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    for tool, package in (("sox", "sox"), ("oggenc", "vorbis-tools")):
        if shutil.which(tool) is None:
            fail("%s is not installed (Debian package %s; scripts/install-deps.sh installs it)" %
                 (tool, package))
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=args.out) as work:
        melody = sequence(work, "melody", MELODY, "square", "0.22")
        bass = sequence(work, "bass", BASS, "triangle", "0.35")
        music = os.path.join(work, "music.wav")
        sox("-m", melody, bass, music, "gain", "-n", "-3")
        encode(music, os.path.join(args.out, "music.ogg"))

        flap = os.path.join(work, "flap.wav")
        sox("-n", "-r", RATE, "-c", "1", "-b", "16", flap, "synth", "0.12", "square", "380-920",
            "fade", "t", "0", "0.12", "0.06", "vol", "0.45")
        encode(flap, os.path.join(args.out, "flap.ogg"))

        crash = os.path.join(work, "crash.wav")
        sox("-n", "-r", RATE, "-c", "1", "-b", "16", crash, "synth", "0.45", "brownnoise",
            "synth", "0.45", "square", "amod", "180-40", "fade", "t", "0", "0.45", "0.35",
            "vol", "0.8")
        encode(crash, os.path.join(args.out, "crash.ogg"))

        notes = []
        for i, f in enumerate(("523.25", "659.25", "783.99", "1046.5")):
            p = os.path.join(work, "start%d.wav" % i)
            sox("-n", "-r", RATE, "-c", "1", "-b", "16", p, "synth", "0.08", "square", f,
                "fade", "t", "0.003", "0.08", "0.02", "vol", "0.4")
            notes.append(p)
        start = os.path.join(work, "start.wav")
        sox(*notes, start)
        encode(start, os.path.join(args.out, "start.ogg"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
