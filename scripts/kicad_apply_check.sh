#!/usr/bin/env bash
# Applies stack-ups to every KiCad board of a folder and checks what comes out:
#  1. the board's own stack-up, applied to it, gives the board back byte for byte;
#  2. a changed stack-up (every dielectric below the top one 10 % thicker, its permittivity
#     0.25 higher) applied to it reads back as exactly that stack-up;
#  3. no byte outside the stack-up block and the board thickness has changed.
# The boards are only read; the results go to a scratch folder that is removed afterwards.
#   scripts/kicad_apply_check.sh FOLDER [STAKWISE_CLI]
# STAKWISE_CLI defaults to build/src/stakwise-cli. Exit status 1 when a board fails a check.
set -u
folder=${1:?usage: kicad_apply_check.sh FOLDER [STAKWISE_CLI]}
tool=$(realpath "${2:-$(dirname "$0")/../build/src/stakwise-cli}")
command -v python3 >/dev/null || {
  echo "python3 is needed to change the stack-ups and compare the boards" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every DIEL line but the first (the space above the board): 10 % thicker, eps_r + 0.25.
change() {
  python3 - "$1" "$2" <<'EOF'
import re, sys
lines = open(sys.argv[1], encoding="utf-8", newline="").read().split("\r\n")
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
open(sys.argv[2], "w", encoding="utf-8", newline="").write("\r\n".join(lines))
EOF
}

# The board's bytes without its (setup (stackup ...)) block and the number in
# (general (thickness ...)): what applying must leave as it was.
compare_outside() {
  python3 - "$1" "$2" <<'EOF'
import sys

def outside(path):
    data = open(path, "rb").read()
    def end_of(start):
        depth, i, quoted = 0, start, False
        while i < len(data):
            c = data[i:i + 1]
            if quoted:
                if c == b"\\":
                    i += 1
                elif c == b'"':
                    quoted = False
            elif c == b'"':
                quoted = True
            elif c == b"(":
                depth += 1
            elif c == b")":
                depth -= 1
                if depth == 0:
                    return i + 1
            i += 1
        raise SystemExit(path + ": unbalanced")
    cut = []
    s = data.find(b"(stackup")
    if s >= 0:
        # With the blanks before it: a block added to a board goes in with a separator.
        a = s
        while a > 0 and data[a - 1:a] in (b" ", b"\t", b"\r", b"\n"):
            a -= 1
        cut.append((a, end_of(s)))
    g = data.find(b"(general")
    t = data.find(b"(thickness", g)
    if g >= 0 and 0 <= t < end_of(g):
        cut.append((t, end_of(t)))
    out, pos = b"", 0
    for a, b in sorted(cut):
        out += data[pos:a]
        pos = b
    return out + data[pos:]

a, b = outside(sys.argv[1]), outside(sys.argv[2])
if a != b:
    n = next(i for i in range(min(len(a), len(b))) if a[i] != b[i]) if a[:len(b)] != b[:len(a)] else min(len(a), len(b))
    print("bytes outside the stack-up block differ near", a[max(0, n - 40):n + 40])
    sys.exit(1)
EOF
}

failures=0
boards=0
for board in "$folder"/*.kicad_pcb; do
  [[ -f $board ]] || continue
  boards=$((boards + 1))
  name=$(basename "$board" .kicad_pcb)
  dir=$work/$name
  mkdir -p "$dir"
  problems=()
  if ! "$tool" convert "$board" "$dir/own.stak" 2>"$dir/convert.err"; then
    problems+=("cannot be read: $(cat "$dir/convert.err")")
  else
    "$tool" apply "$dir/own.stak" "$board" -o "$dir/own.kicad_pcb" >"$dir/own.report" 2>&1 ||
      problems+=("its own stack-up is refused: $(cat "$dir/own.report")")
    cmp -s "$board" "$dir/own.kicad_pcb" || problems+=("its own stack-up changes bytes")
    change "$dir/own.stak" "$dir/changed.stak"
    if "$tool" apply "$dir/changed.stak" "$board" -o "$dir/changed.kicad_pcb" \
      >"$dir/changed.report" 2>&1; then
      "$tool" convert "$dir/changed.kicad_pcb" "$dir/back.stak" 2>/dev/null ||
        problems+=("the changed board cannot be read")
      "$tool" diff "$dir/changed.stak" "$dir/back.stak" --tol 1e-6 >"$dir/diff.txt" 2>&1 ||
        problems+=("reads back differently: $(head -5 "$dir/diff.txt")")
      compare_outside "$board" "$dir/changed.kicad_pcb" >"$dir/outside.txt" ||
        problems+=("$(cat "$dir/outside.txt")")
    else
      problems+=("the changed stack-up is refused: $(cat "$dir/changed.report")")
    fi
  fi
  changes=$(sed -n '/^Changes:/,/^[A-Z]/p' "$dir/changed.report" 2>/dev/null | grep -c '^  ')
  if ((${#problems[@]} == 0)); then
    echo "ok   $name: identity byte for byte; $changes values changed, read back equal, bytes outside the block equal"
  else
    failures=$((failures + 1))
    for p in "${problems[@]}"; do echo "FAIL $name: $p"; done
  fi
done
echo "$boards boards, $failures failed"
((boards > 0 && failures == 0))
