#!/usr/bin/python3
"""A microstrip in openEMS (full-wave FDTD): Z0 and the effective permittivity at low frequency
from the simulated line's own voltage and current, for bench/line_openems_bench.sh.

The cross-section is the example board's top layer as the line calculator solves it with the
stack-up's top face as a lid (--above TOP): W um of PEC, T um thick, on H um of permittivity ER
over a PEC ground, air above up to a PEC lid LID um above the ground, PEC side walls WALL um
from the centre (where the calculator puts its own). A line of LENGTH um runs along y, fed at one end
through a resistor and closed by another at the other end. Voltage (ground to the trace's bottom
face) at three planes one cell apart and the current around the trace at the two planes between
give, whatever the reflections, the line's own
    beta = sqrt(-dU/dy * dI/dy / (U I)),   Z0 = sqrt(U dU/dy / (I dI/dy)),
the method of openEMS's own microstrip port (which draws the trace as a sheet, hence the probes
here). Prints one line per frequency: f, Re Z0, Im Z0, eeff = (beta c / omega)^2.

usage: line_openems_microstrip.py WORK_DIR [--res R] [--width W] [--freqs F1,F2,...]
  R scales the cross-section's mesh: 1 the coarse one, 2 every cell about half as large.
"""
import argparse
import os

import numpy as np

from CSXCAD import ContinuousStructure
from CSXCAD.SmoothMeshLines import SmoothMeshLines
from openEMS import openEMS
from openEMS.physical_constants import C0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("work")
    ap.add_argument("--res", type=float, default=1)
    ap.add_argument("--width", type=float, default=350)
    ap.add_argument("--thickness", type=float, default=35)
    ap.add_argument("--height", type=float, default=182.5)
    ap.add_argument("--er", type=float, default=4.35)
    ap.add_argument("--length", type=float, default=6000)
    ap.add_argument("--lid", type=float, default=1182.5, help="the lid, um above the ground")
    ap.add_argument("--wall", type=float, default=7270, help="the side walls, um from the centre")
    ap.add_argument("--freqs", default="1e9,1.5e9,2e9,2.5e9")
    ap.add_argument("--grading", type=float, default=1.3, help="largest ratio of neighbouring cells")
    a = ap.parse_args()
    freqs = np.array([float(f) for f in a.freqs.split(",")])
    unit = 1e-6
    W, T, H, L, B, LID = a.width, a.thickness, a.height, a.length, a.wall, a.lid
    r = a.res

    fdtd = openEMS(EndCriteria=1e-5, NrTS=600000)
    # 1 to 3 GHz (20 dB down at the band's edges): no static part, which would stay as a
    # static charge and spoil the voltages.
    fdtd.SetGaussExcite(2e9, 1e9)
    # The box of the calculator's cross-section: ground below, the lid above and the side walls
    # are PEC; the line's ends absorb.
    fdtd.SetBoundaryCond(["PEC", "PEC", "MUR", "MUR", "PEC", "PEC"])
    csx = ContinuousStructure()
    fdtd.SetCSX(csx)
    mesh = csx.GetGrid()
    mesh.SetDeltaUnit(unit)

    edge = 10 / r  # cells at the trace's corners
    far = 400 / r
    x = np.concatenate([[-B, B], np.linspace(-W / 2, W / 2, int(np.ceil(W / (40 / r))) + 1),
                        [-W / 2 - edge, W / 2 + edge]])
    x = SmoothMeshLines(np.unique(x), far, a.grading)
    z = np.concatenate([np.linspace(0, H, int(np.ceil(H / (30 / r))) + 1),
                        np.linspace(H, H + T, int(np.ceil(T / edge)) + 1), [H + T + edge, LID]])
    z = SmoothMeshLines(np.unique(z), far, a.grading)
    # Along the line the field changes slowly at these frequencies: the cells stay 250 um.
    y = np.linspace(0, L, int(np.ceil(L / 250)) + 1)
    mesh.SetLines("x", x)
    mesh.SetLines("y", y)
    mesh.SetLines("z", z)

    sub = csx.AddMaterial("substrate", epsilon=a.er)
    sub.AddBox([-B, 0, 0], [B, L, H], priority=0)
    pec = csx.AddMetal("trace")
    pec.AddBox([-W / 2, 0, H], [W / 2, L, H + T], priority=10)

    # Fed through a resistor one cell in from an end, a resistor across one cell from the other.
    y0, y1 = y[1], y[-2]
    exc = csx.AddExcitation("feed", exc_type=0, exc_val=[0, 0, -1])
    exc.AddBox([-W / 2, y0, 0], [W / 2, y0, H], priority=5)
    for name, yy in (("feed_R", y0), ("load_R", y1)):
        res = csx.AddLumpedElement(name, ny="z", caps=True, R=50)
        res.AddBox([-W / 2, yy, 0], [W / 2, yy, H], priority=5)

    # Probes in the middle of the line: U at lines k-1, k, k+1; I at the two half planes.
    k = int(np.argmin(np.abs(y - L / 2)))
    yu = y[k - 1:k + 2]
    yi = (yu[:2] + yu[1:]) / 2
    for n, yy in enumerate(yu):
        p = csx.AddProbe("ut%d" % n, p_type=0)
        p.AddBox([0, yy, 0], [0, yy, H])
    m = edge  # the current loop around the trace, a cell out
    for n, yy in enumerate(yi):
        p = csx.AddProbe("it%d" % n, p_type=1, norm_dir=1)
        p.AddBox([-W / 2 - m, yy, H - m], [W / 2 + m, yy, H + T + m])

    os.makedirs(a.work, exist_ok=True)
    cells = len(x) * len(y) * len(z)
    print("# mesh %d x %d x %d = %d cells; smallest cell %.2f um" %
          (len(x), len(y), len(z), cells, min(np.diff(x).min(), np.diff(z).min())), flush=True)
    fdtd.Run(a.work, cleanup=True, verbose=0)

    def spectrum(name):
        data = np.loadtxt(os.path.join(a.work, name), comments="%")
        t, v = data[:, 0], data[:, 1]
        dt = t[1] - t[0]
        return np.array([np.sum(v * np.exp(-2j * np.pi * f * t)) * dt for f in freqs])

    # Voltage probes are sampled at whole time steps, current probes half a step later: the
    # files carry their own times, so the transform of each uses them.
    U = [spectrum("ut%d" % n) for n in range(3)]
    I = [spectrum("it%d" % n) for n in range(2)]
    dy_u = (yu[2] - yu[0]) * unit
    dy_i = (yi[1] - yi[0]) * unit
    Et = U[1]
    dEt = (U[2] - U[0]) / dy_u
    Ht = (I[0] + I[1]) / 2
    dHt = (I[1] - I[0]) / dy_i
    beta = np.sqrt(-dEt * dHt / (Ht * Et))
    beta = np.where(beta.real < 0, -beta, beta)
    z0 = np.sqrt(Et * dEt / (Ht * dHt))
    z0 = np.where(z0.real < 0, -z0, z0)
    eeff = (beta.real * C0 / (2 * np.pi * freqs)) ** 2
    for f, zz, e in zip(freqs, z0, eeff):
        print("%.4g %.4f %.4f %.5f" % (f, zz.real, zz.imag, e))


if __name__ == "__main__":
    main()
