# Writes a small GDSII file with one box on every layer/datatype that a 2.5D script takes as
# input(layer, datatype).
# klayout -b -r make_gds.py -rd lyd25=FILE.lyd25 -rd gds=OUT.gds
import re
import pya

with open(lyd25, encoding="utf-8") as f:
    pairs = sorted(set(re.findall(r"input\((\d+), (\d+)\)", f.read())))
if not pairs:
    raise RuntimeError("no input(layer, datatype) in " + lyd25)
layout = pya.Layout()
layout.dbu = 0.001
top = layout.create_cell("TOP")
for k, (layer, datatype) in enumerate(pairs):
    box = pya.Box(k * 20000, 0, k * 20000 + 10000, 10000)
    top.shapes(layout.layer(int(layer), int(datatype))).insert(box)
layout.write(gds)
