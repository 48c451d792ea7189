#!/usr/bin/env bash
# Has KiCad itself load the boards stakwise-cli writes: for every board of a folder, the board
# with a changed stack-up applied (every dielectric below the top one 10 % thicker, its
# permittivity 0.25 higher) and the minimal board `convert` makes of that stack-up. Each is
# loaded with KiCad's pcbnew Python module; its board thickness and copper count must be the
# ones in the file, KiCad must find its stack-up, and the board KiCad saves again from what it
# read must read back as the same stack-up.
# A board newer than the installed KiCad is skipped (KiCad refuses it), and so is the whole check
# when there is no pcbnew module (exit status 77). PYTHON names the Python that has the module,
# when neither python3 nor /usr/bin/python3 does.
#   scripts/kicad_pcbnew_check.sh [FOLDER] [STAKWISE_CLI]
# FOLDER defaults to tests/data/kicad, STAKWISE_CLI to build/src/stakwise-cli.
set -u
here=$(dirname "$0")
folder=${1:-$here/../tests/data/kicad}
tool=$(realpath "${2:-$here/../build/src/stakwise-cli}")

# KiCad's module is built for the system's Python, which another python3 on PATH may hide.
kicad_python=''
for candidate in "${PYTHON:-}" python3 /usr/bin/python3; do
  if [[ -n $candidate ]] && "$candidate" -c 'import pcbnew' 2>/dev/null; then
    kicad_python=$candidate
    break
  fi
done
if [[ -z $kicad_python ]]; then
  echo "skipped: KiCad's pcbnew Python module is not installed (Debian: apt-get install kicad)"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

boards=()
for board in "$folder"/*.kicad_pcb; do
  [[ -f $board ]] || continue
  name=$(basename "$board" .kicad_pcb)
  "$tool" convert "$board" "$work/$name.stak" 2>/dev/null || {
    echo "FAIL $name: stakwise-cli cannot read it"
    continue
  }
  # Every DIEL line but the first: 10 % thicker, eps_r + 0.25.
  python3 - "$work/$name.stak" <<'EOF'
import sys
path = sys.argv[1]
lines = open(path, encoding="utf-8", newline="").read().split("\r\n")
first = True
for i, line in enumerate(lines):
    if not line.startswith("DIEL "):
        continue
    if first:
        first = False
        continue
    head, name = line.split('"', 1)
    f = head.split()
    f[1] = repr(float(f[1]) * 1.1)
    f[2] = repr(float(f[2]) + 0.25)
    lines[i] = " ".join(f) + ' "' + name
open(path, "w", encoding="utf-8", newline="").write("\r\n".join(lines))
EOF
  "$tool" apply "$work/$name.stak" "$board" -o "$work/$name.applied.kicad_pcb" >/dev/null &&
    boards+=("$work/$name.applied.kicad_pcb")
  "$tool" convert "$work/$name.stak" "$work/$name.minimal.kicad_pcb" 2>/dev/null &&
    boards+=("$work/$name.minimal.kicad_pcb")
done

"$kicad_python" - "${boards[@]}" <<'EOF'
import os, re, sys
import pcbnew

# The newest board version each KiCad release reads.
NEWEST = {6: 20211014, 7: 20221018, 8: 20240108, 9: 20241229}
build = pcbnew.GetBuildVersion()
major = int(re.match(r"\(?(\d+)", build).group(1))
newest = NEWEST.get(major, 99999999)
print("pcbnew", build)
failed = 0
for path in sys.argv[1:]:
    name = os.path.basename(path)
    text = open(path, encoding="utf-8").read()
    version = int(re.search(r"\(version (\d+)\)", text).group(1))
    thickness = float(re.search(r"\(general\s*\(thickness ([0-9.]+)\)", text).group(1))
    layers = text[text.index("(layers"):]
    coppers = len(set(re.findall(r'\(\d+ "([^"]*\.Cu)"', layers[:layers.index("(setup")])))
    if version > newest:
        print("skip %s: board version %d is newer than KiCad %d reads" % (name, version, major))
        continue
    try:
        board = pcbnew.LoadBoard(path)
        if board is None:
            raise RuntimeError("no board")
    except Exception as e:
        print("FAIL %s: KiCad cannot load it: %s" % (name, e))
        failed += 1
        continue
    settings = board.GetDesignSettings()
    got_thickness = pcbnew.ToMM(settings.GetBoardThickness())
    got_coppers = board.GetCopperLayerCount()
    problems = []
    if abs(got_thickness - thickness) > 1e-6:
        problems.append("thickness %g mm, the file says %g mm" % (got_thickness, thickness))
    if got_coppers != coppers:
        problems.append("%d copper layers, the file has %d" % (got_coppers, coppers))
    if not settings.m_HasStackup:
        problems.append("KiCad found no stack-up in it")
    # KiCad writes the board again from what it read: the shell reads that back and compares.
    pcbnew.SaveBoard(path[:-len(".kicad_pcb")] + ".saved.kicad_pcb", board)
    if problems:
        failed += 1
        print("FAIL %s: %s" % (name, "; ".join(problems)))
    else:
        print("ok   %s: %g mm, %d copper layers" % (name, got_thickness, got_coppers))
print("%d boards, %d failed" % (len(sys.argv) - 1, failed))
sys.exit(1 if failed else 0)
EOF
status=$?

# The stack-up of each board KiCad saved again is the one written: KiCad read every value.
for saved in "$work"/*.saved.kicad_pcb; do
  [[ -f $saved ]] || continue
  written=${saved%.saved.kicad_pcb}.kicad_pcb
  name=$(basename "$written")
  "$tool" convert "$written" "$work/written.stak" 2>/dev/null &&
    "$tool" convert "$saved" "$work/saved.stak" 2>/dev/null &&
    "$tool" diff "$work/written.stak" "$work/saved.stak" --tol 1e-9 >"$work/diff.txt" 2>&1
  if (($? == 0)); then
    echo "ok   $name: saved again by KiCad, its stack-up reads back the same"
  else
    echo "FAIL $name: saved again by KiCad, its stack-up reads back otherwise: $(head -3 "$work/diff.txt")"
    status=1
  fi
done
exit $status
