# Loads a layer properties file into a KLayout LayoutView and compares its layer list (name,
# source and fill colour, one tab-separated line each) with the expected file.
# klayout -b -r check_lyp.py -rd lyp=FILE.lyp -rd expected=FILE
import pya

view = pya.LayoutView()
view.load_layer_props(lyp)
got = []
it = view.begin_layers()
while not it.at_end():
    node = it.current()
    got.append("%s\t%s\t#%06x" % (node.name, node.source, node.fill_color & 0xFFFFFF))
    it.next()
with open(expected, encoding="utf-8") as f:
    want = [line for line in f.read().splitlines() if line]
if got != want:
    raise RuntimeError("the layer list differs:\n got  %r\n want %r" % (got, want))
print("%d layers as expected" % len(got))
