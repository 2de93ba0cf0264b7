#!/usr/bin/env python3
"""Designs the default 124-tap true-peak interpolation filter and writes its C++ table.

The filter is a symmetric low-pass at four times the input rate (type II linear phase, so
entry m equals entry 123 - m). Sixteen of its 62 independent values are fixed: the four outer
taps and the twelve central ones. The remaining 52 are found by linear programming (a
minimax / equiripple fit on a dense frequency grid):

  * DC gain (sum of all taps) exactly 1.0077045729150138;
  * the DC gain of polyphase branch 0 (and 3) exactly 1.0067 / 4, so branches 1 and 2 get
    the rest (about 1.0087 / 4);
  * response exactly -5.2 dB at half the input sample rate, and equal to the DC gain at a
    quarter of it;
  * passband 0 .. 0.46 fs_in within +-0.13 dB;
  * minimise the largest stop-band magnitude from 0.56 fs_in to 2 fs_in (the 4x Nyquist).

Usage: python3 scripts/design_truepeak_filter.py [output.cpp]
(Debian: python3-numpy, python3-scipy; run with the system python3.)
Default output: meter/engine/TruePeakFilterTable.cpp next to this script's repository.
"""

import os
import sys

import numpy as np
from scipy.optimize import linprog

N = 124
HALF = N // 2
SUM = 1.0077045729150138
PHASE0_DC = 1.0067  # DC gain of branch 0 after the x4 interpolation gain
EDGE_DB = -5.2
PASS_EDGE = 0.46  # of the input sample rate
STOP_EDGE = 0.56
PASS_LO_DB = -0.13
PASS_HI_DB = 0.13

FIXED = {
    0: -0.000105969539521396,
    1: 0.000719541222447687,
    2: 0.00112284117488564,
    3: 0.00145387092381665,
    56: -0.053348143611438,
    57: -0.0283542243406122,
    58: 0.0330545616427983,
    59: 0.116643167422971,
    60: 0.196491995528491,
    61: 0.245155966844678,
}


def response_matrix(freqs_in):
    """Rows: |H| contributions of the 62 independent taps at frequencies given as a fraction
    of the input sample rate (the filter runs at 4x that rate)."""
    w = 2.0 * np.pi * np.asarray(freqs_in) / 4.0
    m = np.arange(HALF)
    return 2.0 * np.cos(np.outer(w, (N - 1) / 2.0 - m))


def design():
    free = [m for m in range(HALF) if m not in FIXED]
    fixed_idx = sorted(FIXED)
    fixed_val = np.array([FIXED[m] for m in fixed_idx])

    def split(a):
        return a[:, free], a[:, fixed_idx] @ fixed_val

    nf = len(free)
    # Variables: the free taps, then delta (stop-band bound).
    pass_f = np.linspace(0.0, PASS_EDGE, 400)
    stop_f = np.linspace(STOP_EDGE, 2.0, 2400)
    a_pass, c_pass = split(response_matrix(pass_f))
    a_stop, c_stop = split(response_matrix(stop_f))

    a_ub = []
    b_ub = []
    zero = np.zeros((len(pass_f), 1))
    # PASS_LO_DB <= |H| <= PASS_HI_DB (dB) in the passband.
    a_ub.append(np.hstack([a_pass, zero]))
    b_ub.append(10.0 ** (PASS_HI_DB / 20.0) - c_pass)
    a_ub.append(np.hstack([-a_pass, zero]))
    b_ub.append(-(10.0 ** (PASS_LO_DB / 20.0)) + c_pass)
    # |H| <= delta in the stop band.
    one = -np.ones((len(stop_f), 1))
    a_ub.append(np.hstack([a_stop, one]))
    b_ub.append(-c_stop)
    a_ub.append(np.hstack([-a_stop, one]))
    b_ub.append(c_stop)

    a_eq = []
    b_eq = []
    # Sum of all taps (twice the half).
    row = np.zeros(HALF)
    row[:] = 2.0
    a_eq.append(np.append(row[free], 0.0))
    b_eq.append(SUM - row[fixed_idx] @ fixed_val)
    # Branch 0: taps 4k (k = 0..30) of the full filter; in half-filter terms taps m with
    # m % 4 == 0 and mirrored taps 123 - m with (123 - m) % 4 == 0, i.e. m % 4 == 3.
    row = np.zeros(HALF)
    for m in range(HALF):
        if m % 4 == 0:
            row[m] += 1.0
        if (N - 1 - m) % 4 == 0:
            row[m] += 1.0
    a_eq.append(np.append(row[free], 0.0))
    b_eq.append(PHASE0_DC / 4.0 - row[fixed_idx] @ fixed_val)
    # Response at half the input rate.
    a_e, c_e = split(response_matrix([0.5]))
    a_eq.append(np.append(a_e[0], 0.0))
    b_eq.append(10.0 ** (EDGE_DB / 20.0) - c_e[0])

    # Response at a quarter of the input rate equal to the DC gain: a quarter-rate sine whose
    # peaks fall halfway between samples then reads about 0.1 dB below its true peak (the
    # nearest interpolated point is an eighth of a sample away from the crest).
    a_q, c_q = split(response_matrix([0.25]))
    a_eq.append(np.append(a_q[0], 0.0))
    b_eq.append(SUM - c_q[0])

    cost = np.zeros(nf + 1)
    cost[-1] = 1.0
    res = linprog(cost, A_ub=np.vstack(a_ub), b_ub=np.concatenate(b_ub),
                  A_eq=np.array(a_eq), b_eq=np.array(b_eq),
                  bounds=[(-1.0, 1.0)] * nf + [(0.0, None)], method="highs")
    if not res.success:
        raise SystemExit("design failed: " + res.message)

    half = np.zeros(HALF)
    half[fixed_idx] = fixed_val
    half[free] = res.x[:nf]
    taps = np.concatenate([half, half[::-1]])
    # Make the sum exact in double precision: the rounding error goes to the largest free tap
    # pair (two taps, so split it).
    err = SUM - float(np.sum(taps))
    big = max(free, key=lambda m: abs(half[m]))
    taps[big] += err / 2.0
    taps[N - 1 - big] += err / 2.0
    return taps


def report(taps):
    def mag_db(f):
        w = 2.0 * np.pi * np.asarray(f) / 4.0
        n = np.arange(N)
        h = np.abs(np.exp(-1j * np.outer(w, n)) @ taps)
        return 20.0 * np.log10(np.maximum(h, 1e-300))

    p = mag_db(np.linspace(0, PASS_EDGE, 2000))
    s = mag_db(np.linspace(STOP_EDGE, 2.0, 8000))
    print("sum           %.17g" % np.sum(taps), file=sys.stderr)
    print("branch DC     " + " ".join("%.6f" % (4 * np.sum(taps[p::4])) for p in range(4)), file=sys.stderr)
    print("passband dB   %.4f .. %.4f" % (p.min(), p.max()), file=sys.stderr)
    print("at 0.5 fs dB  %.4f" % mag_db([0.5])[0], file=sys.stderr)
    print("stop band dB  max %.2f" % s.max(), file=sys.stderr)
    print("max |tap|     %.6f" % np.max(np.abs(taps)), file=sys.stderr)


def write_cpp(taps, path):
    lines = [
        "// Generated by scripts/design_truepeak_filter.py; do not edit by hand.",
        "// Base values of the default 124-tap true-peak filter: a symmetric low-pass at four",
        "// times the input rate (entry m equals entry 123 - m), sum 1.0077045729150138, flat",
        "// passband to 0.46 fs, -5.2 dB at 0.5 fs, stop band from 0.56 fs.",
        '#include "meter/engine/TruePeakInterpolator.h"',
        "",
        "const double kTruePeakFullFilterBase[124] = {",
    ]
    for i in range(0, N, 3):
        chunk = ", ".join("%.17g" % t for t in taps[i:i + 3])
        lines.append("  " + chunk + ",")
    lines.append("};")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "meter", "engine", "TruePeakFilterTable.cpp")
    taps = design()
    report(taps)
    write_cpp(taps, out)


if __name__ == "__main__":
    main()
