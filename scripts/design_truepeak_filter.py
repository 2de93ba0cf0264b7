#!/usr/bin/env python3
"""Designs the default 124-tap true-peak interpolation filter and writes its C++ table.

The filter is a low-pass at four times the input rate, split into four phases of 31 taps
(entry 4k + p is tap k of phase p). What matters for a true-peak reading is each phase on its
own: a phase is a fractional-delay filter that reads the signal at one point between two
input samples, so a crest that falls on that point must come out at its true height. Hence:

  * The prototype is symmetric about entry 61 (entry m equals entry 122 - m; entry 123 is 0),
    so the phases read at exactly 0, 1/4, 1/2 and 3/4 of a sample: phase 1 on the sample,
    phases 0 and 2 a quarter of a sample either side, phase 3 halfway. A crest on the sample,
    a quarter or half a sample away then meets an interpolated point exactly.
  * Every phase, as a complex response against its ideal delay, stays within PASS_DB of
    0 dB (magnitude and phase) from DC up to PASS_EDGE of the input rate.
  * No phase rises above 0 dB by more than about PASS_DB between PASS_EDGE and half the
    input rate either, so content near the Nyquist frequency is never read high.
  * DC gain (sum of all taps) exactly 1 and the response exactly one half (-6.02 dB) at half
    the input rate: there a phase's output is the sum of two equal images, so the on-sample
    phase reads exactly 0 dB at the Nyquist frequency.
  * At least STOP_DB dB of attenuation from STOP_EDGE of the input rate up to twice it (the
    4x Nyquist).
  * Within these, the largest coefficient (times 4) is minimised: it is what a lone full-scale
    sample after silence reads, so it keeps the overshoot on impulses small.

The constraints are linear in the taps, so this is one linear programme on a dense frequency
grid.

Usage: python3 scripts/design_truepeak_filter.py [output.cpp]
       python3 scripts/design_truepeak_filter.py --report-table   (the committed table's response)
(Debian: python3-numpy, python3-scipy; run with the system python3.)
Default output: meter/engine/TruePeakFilterTable.cpp next to this script's repository.
"""

import os
import sys

import numpy as np
from scipy.optimize import linprog

N = 124
TAPS = 31          # per phase
CENTRE = 61        # the prototype is symmetric about this entry
INDEPENDENT = 62   # entries 0..61; 62..122 mirror them, 123 is 0
DC_GAIN = 1.0
EDGE_GAIN = 0.5   # at half the input rate: the two images that meet there add up to 1
PASS_EDGE = 0.40   # of the input rate
PASS_DB = 0.01     # each phase within +-PASS_DB of 0 dB up to PASS_EDGE
STOP_EDGE = 0.56
STOP_DB = 65.0
ANGLES = 64


def mirror_matrix():
    """h = B @ x for the 62 independent values x."""
    b = np.zeros((N, INDEPENDENT))
    for m in range(N - 1):
        b[m, m if m <= CENTRE else 2 * CENTRE - m] = 1.0
    return b


def prototype_amplitude(freqs_in, b):
    """Rows: real amplitude (linear phase removed) of the 124-entry prototype at frequencies
    given as a fraction of the input rate; the filter runs at four times that rate."""
    w = 2.0 * np.pi * np.asarray(freqs_in) / 4.0
    return np.cos(np.outer(w, np.arange(N) - CENTRE)) @ b


def phase_delay(p):
    """Delay in input samples at which phase p reads the signal. The interpolator applies
    4 h[4k + p] to the sample 30 - k samples old."""
    return (TAPS - 1) - (CENTRE - p) / 4.0


def phase_response(p, freqs_in, taps):
    """Complex response of phase p (with the x4 gain) at the given frequencies."""
    w = 2.0 * np.pi * np.asarray(freqs_in)
    k = np.arange(TAPS)
    return np.exp(-1j * np.outer(w, (TAPS - 1) - k)) @ (4.0 * taps[p::4][:TAPS])


def phase_matrix(p, freqs_in, b):
    """Real and imaginary rows of phase p's response times exp(j w delay) (1 when ideal)."""
    w = 2.0 * np.pi * np.asarray(freqs_in)
    k = np.arange(TAPS)
    e = 4.0 * np.exp(-1j * np.outer(w, (TAPS - 1) - k)) * np.exp(1j * np.outer(w, np.full(TAPS, phase_delay(p))))
    pick = np.zeros((TAPS, N))
    for kk in range(TAPS):
        pick[kk, 4 * kk + p] = 1.0
    m = e @ pick @ b
    return m.real, m.imag


def design():
    b = mirror_matrix()
    eps = 1.0 - 10.0 ** (-PASS_DB / 20.0)
    pass_f = np.linspace(0.0, PASS_EDGE, 400)
    stop_f = np.linspace(STOP_EDGE, 2.0, 2400)

    a_ub = []
    b_ub = []
    zero = np.zeros((len(pass_f), 1))
    # Phase 2 is phase 0 mirrored (its deviation is the conjugate), phases 1 and 3 are
    # symmetric themselves (no imaginary part): phases 0, 1 and 3 cover all four. A complex
    # deviation of at most eps keeps the magnitude within PASS_DB.
    for p in (0, 1, 3):
        re, im = phase_matrix(p, pass_f, b)
        limit = eps if p != 0 else eps / np.sqrt(2.0)
        a_ub += [np.hstack([re, zero]), np.hstack([-re, zero])]
        b_ub += [np.full(len(pass_f), 1.0 + limit), np.full(len(pass_f), -(1.0 - limit))]
        if p == 0:
            a_ub += [np.hstack([im, zero]), np.hstack([-im, zero])]
            b_ub += [np.full(len(pass_f), limit), np.full(len(pass_f), limit)]
    # From PASS_EDGE to half the input rate no phase may amplify: a phase that rises there
    # reads content near the Nyquist frequency high. The circle |G| <= 1 + eps is approximated
    # by the polygon of ANGLES tangents around it (at most 1 / cos(pi / ANGLES) beyond it).
    top_f = np.linspace(PASS_EDGE, 0.5, 200)
    zero_t = np.zeros((len(top_f), 1))
    for p in (0, 1, 3):
        re, im = phase_matrix(p, top_f, b)
        if p == 0:
            bound = 1.0 + eps
            for a in np.arange(ANGLES) * (2.0 * np.pi / ANGLES):
                a_ub.append(np.hstack([np.cos(a) * re + np.sin(a) * im, zero_t]))
                b_ub.append(np.full(len(top_f), bound))
        else:
            a_ub += [np.hstack([re, zero_t]), np.hstack([-re, zero_t])]
            b_ub += [np.full(len(top_f), 1.0 + eps), np.full(len(top_f), 1.0 + eps)]
    # |H| <= 10^(-STOP_DB / 20) in the stop band.
    stop = prototype_amplitude(stop_f, b)
    delta = 10.0 ** (-STOP_DB / 20.0)
    a_ub += [np.hstack([stop, np.zeros((len(stop_f), 1))]), np.hstack([-stop, np.zeros((len(stop_f), 1))])]
    b_ub += [np.full(len(stop_f), delta), np.full(len(stop_f), delta)]
    # |x_i| <= t for the last variable t, the one minimised.
    eye = np.eye(INDEPENDENT)
    col = -np.ones((INDEPENDENT, 1))
    a_ub += [np.hstack([eye, col]), np.hstack([-eye, col])]
    b_ub += [np.zeros(INDEPENDENT), np.zeros(INDEPENDENT)]

    a_eq = [np.append(prototype_amplitude([0.0], b)[0], 0.0),
            np.append(prototype_amplitude([0.5], b)[0], 0.0)]
    b_eq = [DC_GAIN, EDGE_GAIN]

    cost = np.zeros(INDEPENDENT + 1)
    cost[-1] = 1.0
    res = linprog(cost, A_ub=np.vstack(a_ub), b_ub=np.concatenate(b_ub),
                  A_eq=np.array(a_eq), b_eq=np.array(b_eq),
                  bounds=[(-1.0, 1.0)] * INDEPENDENT + [(0.0, None)], method="highs")
    if not res.success:
        raise SystemExit("design failed: " + res.message)

    half = res.x[:INDEPENDENT].copy()
    # Make the sum exact in double precision: the rounding error goes to the centre entry,
    # which appears once.
    for _ in range(4):
        taps = b @ half
        err = DC_GAIN - float(np.sum(taps))
        if err == 0.0:
            break
        half[CENTRE] += err
    return b @ half


def report(taps, out=sys.stderr):
    def mag_db(f):
        w = 2.0 * np.pi * np.asarray(f) / 4.0
        h = np.abs(np.exp(-1j * np.outer(w, np.arange(N))) @ taps)
        return 20.0 * np.log10(np.maximum(h, 1e-300))

    pf = np.linspace(0.0, PASS_EDGE, 4001)
    s = mag_db(np.linspace(STOP_EDGE, 2.0, 14401))
    print("sum              %.17g" % np.sum(taps), file=out)
    print("phase DC gain    " + " ".join("%.6f" % (4.0 * np.sum(taps[p::4])) for p in range(4)), file=out)
    for p in range(4):
        g = 20.0 * np.log10(np.abs(phase_response(p, pf, taps)))
        print("phase %d dB       %+.4f .. %+.4f up to %.2f fs" % (p, g.min(), g.max(), PASS_EDGE), file=out)
    tf = np.linspace(PASS_EDGE, 0.5, 1001)
    top = max(float(np.max(20.0 * np.log10(np.abs(phase_response(p, tf, taps))))) for p in range(4))
    print("phases dB        max %+.4f from %.2f to 0.5 fs" % (top, PASS_EDGE), file=out)
    print("at 0.5 fs dB     %.4f" % mag_db([0.5])[0], file=out)
    print("stop band dB     max %.2f from %.2f fs" % (s.max(), STOP_EDGE), file=out)
    print("max |4 x tap|    %.6f" % (4.0 * np.max(np.abs(taps))), file=out)


def write_cpp(taps, path):
    lines = [
        "// Generated by scripts/design_truepeak_filter.py; do not edit by hand.",
        "// Base values of the default 124-tap true-peak filter: a low-pass at four times the",
        "// input rate, symmetric about entry 61 (entry m equals entry 122 - m, entry 123 is 0) so",
        "// that its phases read at 0, 1/4, 1/2 and 3/4 of a sample; sum 1; every phase within",
        "// +-%.2f dB of 0 dB up to %.2f fs and none above it to 0.5 fs, -6.02 dB at 0.5 fs, at" % (PASS_DB, PASS_EDGE),
        "// least %.0f dB down from %.2f fs." % (STOP_DB, STOP_EDGE),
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
    if len(sys.argv) > 1 and sys.argv[1] == "--report-table":
        # Reads the committed table back and reports its response.
        src = open(os.path.join(root, "meter", "engine", "TruePeakFilterTable.cpp")).read()
        body = src[src.index("{") + 1:src.rindex("}")]
        report(np.array([float(v) for v in body.replace("\n", " ").split(",") if v.strip()]), sys.stdout)
        return
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "meter", "engine", "TruePeakFilterTable.cpp")
    taps = design()
    report(taps)
    write_cpp(taps, out)


if __name__ == "__main__":
    main()
