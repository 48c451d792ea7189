"""Reads Touchstone files with scikit-rf: LOSSY.s2p and PAIR.s4p must be passive and
reciprocal; LOSSLESS.s2p, referred to its line's own Z0, must have |S21| = 1, S11 = 0 and the
phase -2*pi*f*delay*length. Exits non-zero, naming the file, at the first failure.
usage: check_touchstone.py LOSSY.s2p PAIR.s4p LOSSLESS.s2p LOSSLESS.json LENGTH_MM"""
import json
import sys

import numpy as np
import skrf


def passive(network):
    # No port gives back more power than it takes: every singular value of S at most 1.
    worst = max(np.linalg.svd(s, compute_uv=False).max() for s in network.s)
    return worst <= 1 + 1e-9, worst


def reciprocal(network):
    return np.allclose(network.s, np.transpose(network.s, (0, 2, 1)), rtol=0, atol=1e-9)


def main(lossy_path, pair_path, lossless_path, json_path, length_mm):
    problems = []
    for path, ports in ((lossy_path, 2), (pair_path, 4)):
        network = skrf.Network(path)
        if network.nports != ports or len(network.f) < 2:
            problems.append(f"{path}: {network.nports} ports, {len(network.f)} frequencies")
            continue
        ok, worst = passive(network)
        if not ok:
            problems.append(f"{path}: not passive (largest singular value {worst})")
        if not reciprocal(network):
            problems.append(f"{path}: not reciprocal")
        # A lossy line loses: |S21| below 1 and falling with frequency.
        through = np.abs(network.s[:, 2 if ports == 4 else 1, 0])
        if not (through.max() < 1 and through[-1] < through[0]):
            problems.append(f"{path}: |S21| {through[0]} .. {through[-1]} shows no loss")
    figures = json.load(open(json_path))["single"]
    delay = figures["delay_ps_per_mm"] * 1e-12 * float(length_mm)
    network = skrf.Network(lossless_path)
    ok, worst = passive(network)
    if not ok:
        problems.append(f"{lossless_path}: not passive (largest singular value {worst})")
    if not reciprocal(network):
        problems.append(f"{lossless_path}: not reciprocal")
    s21 = network.s[:, 1, 0]
    if not np.allclose(np.abs(s21), 1, rtol=0, atol=1e-7):
        problems.append(f"{lossless_path}: |S21| {np.abs(s21).min()} .. {np.abs(s21).max()}, not 1")
    if not np.allclose(np.abs(network.s[:, 0, 0]), 0, rtol=0, atol=1e-7):
        problems.append(f"{lossless_path}: S11 is not 0 at its own Z0")
    expected = -2 * np.pi * network.f * delay
    miss = np.angle(s21 * np.exp(-1j * expected))
    if np.abs(miss).max() > 1e-6:
        problems.append(f"{lossless_path}: phase misses -2 pi f delay by {np.abs(miss).max()} rad")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
